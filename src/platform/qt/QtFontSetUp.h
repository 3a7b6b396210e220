#pragma once

namespace tallisk::platform {

// Sets up what the first text measured would otherwise wait for: the font library's configuration,
// the toolkit's list of families and the default Japanese font with its fallbacks, all of them
// shared by every thread.  Safe on another thread beside the main one (the toolkit guards its font
// database), so that text measured meanwhile is measured as it would be without; needs a
// QGuiApplication.
void SetUpFonts();

}  // namespace tallisk::platform

#pragma once
#include <thread>

namespace tallisk::platform {

// Sets the fonts up on another thread while the program waits to open its first board: the font
// library's configuration, the toolkit's list of families and the default Japanese font with its
// fallbacks.  All of these are shared by every thread, and the first text the board measures would
// otherwise wait for them.  The toolkit guards its font database, so text measured on the main
// thread meanwhile is measured as it would be without.  Needs a QGuiApplication for its whole life;
// the thread is joined when the object goes.
class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

private:
    std::thread thread_;
};

}  // namespace tallisk::platform

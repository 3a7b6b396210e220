#pragma once
// The commands of scripts that reach the board outside the part properties: @Draw stamps a part
// into the page layer, Load opens another board in a new instance of the program, @GetImage reads
// one pixel of an image part, @GetBackImage and @GetViewImage measure the colours of a small disc
// of the board around a point of a part.  Each pushes one integer result.
#include <cstdint>
#include <string>

namespace tallisk {

class TObj;

// Installs the handlers of these commands into the machine's handler table (once at start-up).
void RegisterDrawCommandHandlers();

// The largest disc radius that @GetBackImage and @GetViewImage sample; larger radii are taken as
// this one, so that a script cannot ask for a picture larger than memory.
inline constexpr std::int32_t kMaxSampleRadius = 1024;

// Load: opens the board document `name` (relative names lie in the folder of `part`'s board) in a
// new instance of the program with the extra parameters, through the launch queue.  Only board
// documents (".jpeg", ".bhn") are opened; every refusal is a line in the message window.
void LoadBoardDocument(TObj* part, const std::string& name, const std::string& parameters);

}  // namespace tallisk

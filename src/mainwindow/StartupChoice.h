#pragma once
// The start-up's decisions that need no window: the size of a new board and the new-board tokens
// of the command line.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tallisk {

// A new board takes the monitor's size, divided by 2, 3, ... (up to 99) until neither side
// exceeds 2048; 800 x 600 without a monitor size.
void NewBoardSizeFor(std::int32_t monitorWidth, std::int32_t monitorHeight, std::int32_t& width,
                     std::int32_t& height);

// What "*****" on the command line asks for: a width, a height and a title after "***** ".  The
// size counts only when both numbers are above 0; the title is the rest of the line.
struct TNewBoardRequest {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::string Title;
};
TNewBoardRequest ParseNewBoardRequest(const std::string& commandLine);

// "****" and "*****" start new boards; "*****" may carry a size and title.
inline bool IsNewBoardToken(const std::string& path) { return path == "****" || path == "*****"; }

// A board that asks for its password: `stored` is the header's password field (a digest, or the
// password itself in older boards).  `ask` shows the password dialog and gives the typed text, or
// nothing when the user gave up; a wrong password asks again.  True when the board may open.  The
// password is never taken from the command line, where other users of the machine could read it.
bool BoardPasswordAccepted(const std::string& stored, const std::function<std::optional<std::string>()>& ask);

}  // namespace tallisk

#pragma once
// Saving at exit: the choice offered when the window closes with the drawing tools on, and the
// file name a board without one gets when it is saved without asking.
#include <cstdint>
#include <string>

namespace tallisk {

class TObj;

// 1 "保存して、終了", 0 "保存なしで、終了", -1 closed without a choice.
std::int32_t AskSaveBeforeExit();

// `folder` (a setting: "./" and "../" count from the program's folder, empty is the desktop) +
// the date and weekday, created when missing, + the board's name, a blank, the time and ".jpeg".
// Empty when the folder cannot be made.
std::string AutoSavePath(const std::string& folder, const TObj* board);

}  // namespace tallisk

#pragma once
// Saving at exit: the file name a board without one gets when it is saved without asking.
#include <string>

namespace tallisk {

class TObj;

// `folder` (a setting: "./" and "../" count from the program's folder, empty is the desktop) +
// the date and weekday, created when missing, + the board's name, a blank, the time and ".jpeg".
// A board that kept the name every part without one gets is named after `documentPath`, its
// file, as its prints and exports are.  Empty when the folder cannot be made.
std::string AutoSavePath(const std::string& folder, const TObj* board, const std::string& documentPath);

}  // namespace tallisk

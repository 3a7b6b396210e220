#pragma once
#include <string>

namespace tallisk {

// The board password bound to this computer, as written into a board's saved-password side file
// and searched for in it: the SHA-256 of the computer name and the password, in lower-case hex.
// The same password on the same computer always gives the same text; it cannot be turned back.
std::string ScramblePasswordForMachine(const std::string& password);
// The same for a given computer name.
std::string ScramblePasswordForMachine(const std::string& password, const std::string& computerName);

}  // namespace tallisk

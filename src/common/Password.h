#pragma once
#include <string>

namespace tallisk {

// The board password bound to this computer, as written into a board's saved-password side file
// and searched for in it: the SHA-256 of the computer name and the password, in lower-case hex.
// The same password on the same computer always gives the same text; it cannot be turned back.
std::string ScramblePasswordForMachine(const std::string& password);
// The same for a given computer name.
std::string ScramblePasswordForMachine(const std::string& password, const std::string& computerName);

// A board's password as it is stored (in the settings record and the container header's 31-byte
// field): a salted slow digest, "$P1$" followed by 11 characters of salt and 16 of digest
// (PBKDF2-HMAC-SHA256, base64url).  Hashing a digest again returns it unchanged; an empty password
// stays empty (no password).
std::string HashBoardPassword(const std::string& password);
bool IsBoardPasswordDigest(const std::string& stored);
// Whether `password` opens a board whose stored password is `stored`: its digest, or for boards
// written before digests the password in clear.  An empty stored password asks for nothing.
bool CheckBoardPassword(const std::string& password, const std::string& stored);
// The digest of `password` with the given salt text (as the stored form carries it), and the salt
// of a stored digest (empty for anything else).  Two machines that share only the salt derive the
// same key from the same password.
std::string DigestPasswordWithSalt(const std::string& password, const std::string& salt);
std::string BoardPasswordSalt(const std::string& stored);
// A new random salt text of the stored form's length.
std::string NewPasswordSalt();

}  // namespace tallisk

#pragma once
// The board lock: a board that asks for its password before it is used.
#include <string>

#include "kinds/TextBackgroundFile.h"

namespace tallisk {

class TObj;

// What the lock asks about: the dialog's caption, the board's stored password (its digest, or the
// password itself in boards written before digests) and where the saved-password file goes.
struct TBoardLockQuestion {
    std::string Title;
    std::string Stored;
    std::string SavePath;
};

// The question of the board lock: a board brought in that asks for its password before it may be
// used.  Owned by the board dialogs' input dialog; until it is installed every board that asks is
// refused.
class TBoardLockPromptNone;
class TBoardLockPrompt {
public:
    using None = TBoardLockPromptNone;
    virtual ~TBoardLockPrompt() = default;
    // Asks until the typed password opens the board or the user gives up; true when it opened.
    // When the user asks for it, the saved-password file is written (WriteSavedPassword).
    virtual bool AskPassword(const TBoardLockQuestion& question) = 0;
};
class TBoardLockPromptNone : public TBoardLockPrompt {
public:
    bool AskPassword(const TBoardLockQuestion&) override { return false; }
};
TBoardLockPrompt& BoardLockPrompt();

// True when the opened board may be used: it asks for no password, the password saved beside its
// file on this computer opens it, or the user typed the right one.
bool UnlockBoard(TObj& opened);

// The saved-password file of a board file: beside it, "<name without extension>_Password.txt".
std::string SavedPasswordPath(const std::string& boardPath);
// The file's three lines in the system code page: what it is, the computer's name, and the stored
// password bound to this computer one way (it opens this board here and nothing else).
std::string SavedPasswordText(const std::string& stored, const std::string& computerName);
// Writes the file for this computer, readable by the user alone; false when it could not be written.
bool WriteSavedPassword(const std::string& path, const std::string& stored);
// The file's first 8191 bytes hold the stored password bound to this computer.
bool SavedPasswordOpens(const std::string& path, const std::string& stored);

// The same lock for a board document loaded as a text part's background.
class TBackgroundBoardUnlock final : public TBackgroundBoardLock {
public:
    bool UnlockBoard(TObj& board) override { return tallisk::UnlockBoard(board); }
};

}  // namespace tallisk

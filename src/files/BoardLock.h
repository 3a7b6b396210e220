#pragma once
// The board lock: a board that asks for its password before it is used.
#include <string>

#include "kinds/TextBackgroundFile.h"

namespace tallisk {

class TObj;

// The question of the board lock: a board brought in that asks for its password before it may be
// used.  Owned by the board dialogs' input dialog; until it is installed every board that asks is
// refused.
class TBoardLockPromptNone;
class TBoardLockPrompt {
public:
    using None = TBoardLockPromptNone;
    virtual ~TBoardLockPrompt() = default;
    // The password the user typed, or false when the user gave up.
    virtual bool AskPassword(const std::string& title, std::string& password) = 0;
};
class TBoardLockPromptNone : public TBoardLockPrompt {
public:
    bool AskPassword(const std::string&, std::string&) override { return false; }
};
TBoardLockPrompt& BoardLockPrompt();

// True when the opened board may be used: it asks for no password, the password saved beside its
// file on this computer opens it, or the user typed the right one.
bool UnlockBoard(TObj& opened);

// The same lock for a board document loaded as a text part's background.
class TBackgroundBoardUnlock final : public TBackgroundBoardLock {
public:
    bool UnlockBoard(TObj& board) override { return tallisk::UnlockBoard(board); }
};

}  // namespace tallisk

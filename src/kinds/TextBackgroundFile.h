#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/FileDialogs.h"

// A text part's background picture read from a file: the frame dialog loads it into its preview
// copy as a new child, and OK hands the children the records name over to the part.

namespace tallisk {

class TObj;

// The board lock of a board document loaded as a background: the same question the import asks.
// Owner: the files subsystem.
class TBackgroundBoardLockNone;
class TBackgroundBoardLock {
public:
    using None = TBackgroundBoardLockNone;
    virtual ~TBackgroundBoardLock() = default;
    // True when the board, which asks for its password, may be used.
    virtual bool UnlockBoard(TObj& board) = 0;
};
class TBackgroundBoardLockNone : public TBackgroundBoardLock {
public:
    bool UnlockBoard(TObj& /*board*/) override { return false; }
};
TBackgroundBoardLock& BackgroundBoardLock();

// The open dialog that asks for a background file.
platform::FileDialogRequest BackgroundFileRequest();

// The part a background file holds: the root of a board document (".bhn", ".jpg", ".jpeg"), an
// image part of the picture (".bmp", ".dib", ".png", and a ".jpg" or ".jpeg" that is no board, or
// a board that forbids being imported), or an image part with a page per frame (".gif"), named
// after the file.  A board that asks for its password is used only once unlocked.  Null after an
// error box when the file cannot be read or is of no such kind.
std::unique_ptr<TObj> LoadBackgroundFile(const std::string& path);

// A copy of `background` becomes a child of `owner`: a locked, local 32 x 32 thumbnail at the
// bottom edge of a part `height` high, dragged by mode 4 unless it has a drag mode.  The child.
TObj* AddBackgroundChild(TObj& owner, TObj& background, std::int32_t height);

// For each of the target's frame records that names a background part the target lacks (names
// compared ignoring case) while `source` has it: a copy of that child joins the target on its
// current page, and on a running board it starts running there.
void CopyBackgroundChildren(TObj& target, TObj& source);

}  // namespace tallisk

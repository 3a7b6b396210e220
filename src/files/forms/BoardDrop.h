#pragma once
// Drops from other programs and other windows onto the board: files go the file road, pictures,
// links and texts become parts, a part dragged out of another window comes over whole.
#include <QPoint>
#include <cstdint>

#include "platform/ServiceSlot.h"

class QMimeData;

namespace tallisk {

struct TImportContext;
struct TOpenContext;

// Owner: the main window.  Its drop list and import state, and the number other windows know it by.
class TDropWindowNone;
class TDropWindow {
public:
    using None = TDropWindowNone;
    virtual ~TDropWindow() = default;
    // Null while the window shows no board.
    virtual TImportContext* DropImportContext() = 0;
    virtual TOpenContext* DropOpenContext() = 0;
    virtual std::uint64_t DropWindowNumber() = 0;
};
class TDropWindowNone : public TDropWindow {
public:
    TImportContext* DropImportContext() override { return nullptr; }
    TOpenContext* DropOpenContext() override { return nullptr; }
    std::uint64_t DropWindowNumber() override { return 0; }
};
inline TDropWindow& DropWindow() { return platform::SlotOf<TDropWindow>().Get(); }

// The page of the page list a drop lands on (negative: no page under the pointer).
struct TPageDropTarget {
    std::int32_t Page = -1;
};

// The data names a part this window itself drags out.
bool IsOwnPartDrag(const QMimeData& data);
// Whether the data holds anything the board takes: a drag may enter.
bool BoardTakesDrop(const QMimeData& data);
// Hands a drop to the board, which takes it in its next update (the drop list's command): at
// client point `at` of the main window, or, with a page target, on that page of the page list at
// `at` from the page's centre (y down).  False when nothing was taken.
bool HandleBoardDrop(const QMimeData& data, QPoint at, const TPageDropTarget* pageTarget = nullptr);

}  // namespace tallisk

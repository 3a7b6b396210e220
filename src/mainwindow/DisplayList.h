#pragma once
// The display list: one item per shown part in drawing order, with the part's bounds in board
// coordinates and the transform between board and local coordinates, kept in step with the part
// tree by the repaint pass and read by every hit test.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/Rect.h"
#include "parts/ObjMatrix.h"

namespace tallisk {

class TObj;

struct TDisplayItem {
    // Null once the part was forgotten; readers skip such items.
    TObj* Part = nullptr;
    std::int32_t OrderStamp = 0;
    IntRect Bounds;
    // ToLocal (board point -> local point, m0..m5) then ToBoard (local -> board, m6..m11); the
    // constant terms of ToBoard are the board position of the part's centre.
    TObjMatrix Transform;
    bool Seen = false;
};

class TDisplayList {
public:
    std::vector<std::unique_ptr<TDisplayItem>> DisplayItems;
    // Four integers per rectangle in board coordinates; an entry whose left equals its right is void.
    std::vector<std::int32_t> DirtyRects;
    std::int32_t OrderCounter = 0;
    // The board rectangle of the run engine's focus part and its children as last repainted.
    IntRect FocusFrameRect;
    TObj* ShownPart = nullptr;
    // The drawing engine shows connectors: items grow by their connector squares.
    bool ShowConnectors = false;

    // Start of a repaint pass: counter 0, no dirty rectangles, nothing seen yet.
    void BeginPass();
    // Brings the items of `part` and its shown children in step; returns the next position.
    std::int32_t MarkPartTree(TObj& part, bool dirty, std::int32_t position);
    std::int32_t SyncDisplayItem(TObj& part, bool dirty, std::int32_t position);
    // A dirty rectangle that touches the focus frame repaints the whole frame; the frame is then
    // forgotten until the repaints set it again.
    void AddFocusFrameRepaint();
    // Drops unseen items (their bounds become dirty), merges the dirty rectangles and hands each
    // merged rectangle, in board coordinates, to `repaint`.
    void FlushDirtyRects(const std::function<void(const IntRect&)>& repaint);
    void ClearRedrawFlags();
    // Items of the part and of everything below it lose their part.
    void ForgetPart(const TObj* part);
    void Clear();
    void AppendDirty(const IntRect& r);

    // The item of `part` in the list itself, searched from the top; null when it has none.
    TDisplayItem* FindItem(const TObj* part) const;

private:
    void ComputeItem(TDisplayItem& item, TObj& part, std::int32_t focusGrowth);
};

// The list a query walks: the display list with null items dropped, and for parts whose content
// changed since the last repaint pass their children as temporary items, so that a query right
// after a change already finds them.  The temporary items go with the object.
class TExpandedList {
public:
    explicit TExpandedList(const TDisplayList& list);
    const std::vector<TDisplayItem*>& Items() const { return items_; }

private:
    void ExpandChildItems(TObj& part, std::size_t& position);

    const TDisplayList& list_;
    std::vector<TDisplayItem*> items_;
    std::vector<std::unique_ptr<TDisplayItem>> temporary_;
};

}  // namespace tallisk

#pragma once
// Hit tests and the other questions about which part lies under a point, answered from the
// display list (with the parts changed since the last repaint expanded), never by walking the
// part tree.  Points are in board coordinates unless said otherwise.
#include <cstdint>
#include <vector>

namespace tallisk {

class TObj;
class TConnector;
class TDisplayList;

// Zone codes of HitTestParts.
enum THitZone : std::int16_t {
    ZoneNone = 0,
    ZoneBody = 1,
    ZoneTable = 10,
    ZoneFirstConnector = 12,
};

// What the queries ask of table/graph parts, tool parts and figures.  A part of another kind
// answers no (display type -1).
bool TableHasInputEnabled(TObj& table);
// An input display lies under the local point; `shown`: the table is the shown board itself.
bool TableIsInteractiveAt(TObj& table, std::int32_t x, std::int32_t y, bool shown);
bool TableHasButtonDisplay(TObj& table);
std::int32_t TableFirstDisplayType(TObj& table);
bool TableAcceptsDroppedParts(TObj& table);
// The hit code a tool part's handle map gives at the local point (origin at the centre, y down):
// 0 not hit, 1 move, 6 turn, 8 scale, 3 turn and scale.
std::int32_t ToolHitCodeAt(TObj& tool, std::int32_t x, std::int32_t y);
// A figure part that is a single straight line.
bool FigureIsLine(const TObj& figure);

// The window and engine state a query depends on.
struct THitContext {
    TObj* Focus = nullptr;
    // The slide-click mode with the arrow tool: every hit test answers none.
    bool SlideClickArrow = false;
    bool DragMoved = false;
    bool ScissorsTool = false;
    // The engine's shape-pen figure under construction, and the zoom factor of a recording overlay.
    TObj* ConnectorPart = nullptr;
    double ConnectorScale = 1.0;
    // Handle sizes of the focus frame drawn last.
    std::int32_t FrameHandleWidth = 0;
    std::int32_t FrameHandleHeight = 0;
};

// The part the pointer acts on and where on it the point lies (`zone`).  With a connector (a
// port being dragged) the candidates are the ports' possible targets.
TObj* HitTestParts(const TDisplayList& list, const THitContext& context, double x, double y,
                   std::int16_t& zone, TConnector* connector, bool exact);
TObj* FindDropTargetPart(const TDisplayList& list, TObj* dragged, double x, double y, bool nibble);
TObj* PartAtPoint(const TDisplayList& list, double x, double y, bool textAndTablesOnly);
TObj* PartUnderFocusPart(const TDisplayList& list, TObj* focus, double x, double y);
// The board point lies in the part's box grown by `margin` (0: at least the handle size); false
// for a part the display list does not show.
bool PartHasPoint(const TDisplayList& list, const TObj* part, double x, double y, std::int32_t margin);
// Client coordinates.
bool IsOverFocusPart(const TDisplayList& list, TObj* focus, std::int32_t x, std::int32_t y);
TObj* FindPartAboveOrBelow(const TDisplayList& list, TObj* part, bool above);
std::vector<TObj*> FindPartsCentredIn(const TDisplayList& list, TObj* part);

}  // namespace tallisk

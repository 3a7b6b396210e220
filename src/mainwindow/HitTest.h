#pragma once
// Hit tests and the other questions about which part lies under a point, answered from the
// display list (with the parts changed since the last repaint expanded), never by walking the
// part tree.  Points are in board coordinates unless said otherwise.
#include <cstdint>
#include <vector>

#include "platform/ServiceSlot.h"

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

// What the queries ask of table/graph parts and tool parts.  Table parts answer from their kind
// data (a part of another kind answers no and display type -1); the tool kind installs its
// answers, until then tool images are never hit.
class THitKindQueries {
public:
    virtual ~THitKindQueries() = default;
    virtual bool TableHasInputEnabled(TObj& table);
    // An input display lies under the local point; `shown`: the table is the shown board itself.
    virtual bool TableIsInteractiveAt(TObj& table, std::int32_t x, std::int32_t y, bool shown);
    virtual bool TableHasButtonDisplay(TObj& table);
    virtual std::int32_t TableFirstDisplayType(TObj& table);
    virtual bool TableAcceptsDroppedParts(TObj& table);
    // The alpha class of the tool image's pixel at the local point: 0 none, 2/3/4 alpha 255/254/253,
    // 1 any other alpha.
    virtual std::int32_t ToolHitCodeAt(TObj& /*tool*/, std::int32_t /*x*/, std::int32_t /*y*/) { return 0; }
    // Figure parts: the figure kind (2 a line).
    virtual std::int32_t FigureKind(TObj& /*figure*/) { return 0; }
};
inline THitKindQueries& HitKindQueries() { return platform::SlotOf<THitKindQueries>().Get(); }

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

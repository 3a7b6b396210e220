// What the part tree does with a part's connectors: positions, passing changes, lookups,
// adding and deleting, relinking copies.
#include <algorithm>
#include <cmath>

#include "common/Globals.h"
#include "common/NumberText.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/ObjInternal.h"
#include "parts/ObjMatrix.h"
#include "parts/Services.h"

namespace tallisk {

using namespace parts_internal;

// Climbs from the part to the root, because a connector on an ancestor may take its value from a
// part deeper down. A connector passes the change on only when it has links and the value part
// found under it is the origin itself.
void TObj::PropagateThroughConnectors(TObj& part, TObj& origin, std::int32_t code) {
    for (TObj* current = &part; current; current = current->Parent) {
        for (std::size_t i = 0; i < current->Connectors.size(); ++i) {
            TConnector& connector = *current->Connectors[i];
            // PushBusy stops a loop of links: if passing the change leads back into this method,
            // the connector that is still sending is skipped. It must be cleared again on each way
            // out of the block below, or the connector would stay silent from then on.
            if (connector.Kind == 2 || connector.VarIndex != -1 || connector.PushBusy) continue;
            connector.PushBusy = true;
            if (!connector.Links.empty() &&
                MachineServices().FindValuePartUnder(connector, *current) == &origin) {
                std::vector<TConnector*> visited;
                // Works on a copy, so the loop stays valid when passing the change alters the
                // connector's own list. The visited list is shared by all links of one connector
                // and starts empty for the next.
                const std::vector<TConnector*> links = connector.Links;
                for (TConnector* linked : links) {
                    if (linked) MachineServices().PassChange(*linked, origin, code, visited);
                }
            }
            connector.PushBusy = false;
        }
    }
}

// Runs in two passes: the absolute positions of all connectors are refreshed before the first
// linked port is moved, so the hook does not meet a stale position on this part.
void TObj::UpdateConnectorPositions(TObj& part, TObj* sender) {
    if (part.Connectors.empty()) return;
    for (const auto& connector : part.Connectors) connector->UpdateAbsolutePosition();
    const bool dragged = SimMainServices().DraggedPart() == &part;
    for (std::size_t i = 0; i < part.Connectors.size(); ++i) {
        TConnector& connector = *part.Connectors[i];
        // While the part is being dragged, only kinds divisible by 5 move their linked ports:
        // kinds 0 and 5 go on, kind 2 is skipped. Its own position was still refreshed above.
        if (dragged && connector.Kind % 5 != 0) continue;
        ConnectorFlowHooks().MoveLinkedPorts(connector, sender);
    }
}

// Goes depth first through the current page of each part, so nested children are updated before
// the child that holds them. The result counts the placements on this part's page only, empty ones
// included and deeper levels left out; a page out of range gives 0.
std::int32_t TObj::UpdatePageConnectorPositions(TObj& part, TObj* sender) {
    if (part.CurPage < 0 || part.CurPage >= part.PageCount()) return 0;
    auto& list = part.PageList[static_cast<std::size_t>(part.CurPage)].Placements;
    std::vector<TObj*> children;
    // The children are gathered first because the calls below may change the placement list while
    // it is being walked.
    for (const auto& placement : list) children.push_back(placement->Child);
    for (TObj* child : children) {
        if (!child) continue;
        UpdatePageConnectorPositions(*child, sender);
        UpdateConnectorPositions(*child, sender);
    }
    return static_cast<std::int32_t>(children.size());
}

void TObj::UnlinkConnectors(TObj& part, TObj* sender) {
    // Unlinking may shorten the list, so the walk runs backwards and tests the index again before
    // each use.
    for (std::size_t i = part.Connectors.size(); i-- > 0;) {
        if (i < part.Connectors.size()) part.Connectors[i]->UnlinkAll(sender);
    }
}

// Keeps a link only when the other connector's owner has the same parent as this part, so links
// join siblings. Each child is then judged against its own parent. Only the lists on this side are
// edited; the other connector's list is not touched.
void TObj::DropForeignConnectorLinks(TObj& part) {
    for (const auto& connector : part.Connectors) {
        auto& links = connector->Links;
        for (std::size_t i = links.size(); i-- > 0;) {
            TConnector* other = links[i];
            if (!other || !other->Owner || other->Owner->Parent != part.Parent)
                links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (const auto& child : part.Children) DropForeignConnectorLinks(*child);
}

IntRect TObj::DrawConnector(TObj& part, TImg& image, std::int32_t index, const TObjMatrix& transform,
                            double viewScale) {
    if (index < 0 || static_cast<std::size_t>(index) >= part.Connectors.size()) return {};
    return MachineServices().DrawConnector(*part.Connectors[static_cast<std::size_t>(index)], image,
                                           transform, viewScale);
}

// An index of -1 deletes all connectors, any other value only the one at that place. The undo
// record comes first because it needs the list as it was. An index that matches nothing still
// records undo and marks the part dirty.
void TObj::DeleteConnectors(TObj& part, std::int32_t index, TObj* sender) {
    if (part.Connectors.empty()) return;
    ChangeHub().RecordConnectorUndo(part, sender);
    for (std::size_t i = part.Connectors.size(); i-- > 0;) {
        if (index != -1 && static_cast<std::int32_t>(i) != index) continue;
        if (i >= part.Connectors.size()) continue;
        TConnector* connector = part.Connectors[i].get();
        // The variable is released and the links are cut while the connector is still in the list;
        // erasing it destroys the object.
        if (connector->VarIndex >= 0) connector->SetVariableIndex(-1);
        connector->UnlinkAll(sender);
        // Unlinking reaches other folders, which may already have changed the list.
        if (i < part.Connectors.size() && part.Connectors[i].get() == connector)
            part.Connectors.erase(part.Connectors.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (!part.VarList.empty()) {
        // The remaining connectors look up their variables again by name, not by the index they
        // held before.
        for (const auto& connector : part.Connectors)
            connector->BindVariableByName(connector->GetVariableName());
    }
    ChangeHub().NotifyConnectorChanged(part, sender);
    SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
}

// A connector is unused when it has kind ConnectAuto, no variable and no links. One deletion may
// remove more than one entry, so the size is tested on each turn.
void TObj::DeleteUnusedConnectors(TObj& part, TObj* sender) {
    for (std::size_t i = part.Connectors.size(); i-- > 0;) {
        if (part.Connectors.empty()) return;
        if (i >= part.Connectors.size()) continue;
        const TConnector& connector = *part.Connectors[i];
        if (connector.Kind == ConnectAuto && connector.VarIndex == -1 && connector.Links.empty())
            DeleteConnectors(part, static_cast<std::int32_t>(i), sender);
    }
}

// The new connector has neither links nor a variable, so the next call removes it again unless it
// has been linked or bound by then. Unused connectors therefore do not pile up.
void TObj::AddConnectorAt(TObj& part, double x, double y, TObj* sender) {
    for (std::size_t i = part.Connectors.size(); i-- > 0;) {
        if (i >= part.Connectors.size()) continue;
        const TConnector& connector = *part.Connectors[i];
        if (connector.Kind == ConnectAuto && connector.Links.empty() && connector.VarIndex == -1)
            DeleteConnectors(part, static_cast<std::int32_t>(i), sender);
    }
    ChangeHub().RecordConnectorUndo(part, sender);
    DeleteUnusedConnectors(part, sender);
    TObjMatrix m;
    // The transform is taken relative to the parent, or to the part itself when it has none, so x
    // and y must be given in that frame. The inverse turns them into the local position that is
    // stored and that follows the part when it moves.
    part.GetTransformedBounds(part.Parent ? part.Parent : &part, 1.0, 1.0, &m);
    auto connector = std::make_unique<TConnector>();
    connector->Kind = ConnectAuto;
    connector->Owner = &part;
    connector->RelX = m.InverseX(x, y);
    connector->RelY = m.InverseY(x, y);
    connector->Radius = 10;
    part.Connectors.push_back(std::move(connector));
    ChangeHub().NotifyConnectorChanged(part, sender);
    // The absolute position is worked out only after the connector is in the list; the hit tests
    // below measure from it.
    UpdateConnectorPositions(part, nullptr);
    SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
}

namespace {

// Compares squared distances and returns null when nothing is in reach. Both tests are strict, so
// of two equally near connectors the earlier one wins.
template <class Accept>
TConnector* NearestConnector(TObj& part, double x, double y, std::int32_t margin, Accept accept) {
    TConnector* winner = nullptr;
    double best = 1e100;
    for (const auto& connector : part.Connectors) {
        if (!accept(*connector)) continue;
        const double dx = x - connector->AbsX;
        const double dy = y - connector->AbsY;
        const double d2 = dx * dx + dy * dy;
        // With margin 5 and radius 10 the reach is 15. A point 9 and 12 away has d2 = 81 + 144 =
        // 225, which equals 15 * 15 and so is a miss.
        const double reach = static_cast<double>(margin) + connector->Radius;
        if (reach * reach > d2 && d2 < best) {
            best = d2;
            winner = connector.get();
        }
    }
    return winner;
}

}  // namespace

TConnector* TObj::FindConnectorAt(TObj& part, double x, double y, std::int32_t margin) {
    return NearestConnector(part, x, y, margin, [](const TConnector&) { return true; });
}

TConnector* TObj::FindConnectorAtNotKinds2And4(TObj& part, double x, double y, std::int32_t margin) {
    return NearestConnector(part, x, y, margin,
                            [](const TConnector& c) { return c.Kind != 2 && c.Kind != 4; });
}

TConnector* TObj::FindConnectorAtKinds0And5(TObj& part, double x, double y, std::int32_t margin) {
    return NearestConnector(part, x, y, margin, [](const TConnector& c) { return c.Kind % 5 == 0; });
}

// Answers only for a part with exactly two endpoint connectors. The result is 0 or 1, the place
// among the endpoints and not the index in Connectors. The caller must set best to the largest
// squared distance it accepts; it is lowered on a hit, so it can be carried from part to part to
// find the nearest.
std::int32_t TObj::FindEndpointConnectorAt(TObj& part, double x, double y, const TObjMatrix& transform,
                                           std::int32_t& best) {
    if (part.CountEndpointConnectors() != 2) return -1;
    // The handle grows with the display setting: 100 gives a reach of 24, 150 gives 36.
    const double handle = DisplayPercent * 24 / 100;
    std::int32_t result = -1;
    std::int32_t number = 0;
    for (const auto& connector : part.Connectors) {
        if (connector->Kind != Deform && connector->Kind != DeformRotate) continue;
        // Rounds to the nearest whole pixel, halves upwards: 10.5 becomes 11 and -10.5 becomes
        // -10.
        const double vx = std::floor(transform.ForwardX(connector->RelX, connector->RelY) + 0.5);
        const double vy = std::floor(transform.ForwardY(connector->RelX, connector->RelY) + 0.5);
        const double d2 = (vx - x) * (vx - x) + (vy - y) * (vy - y);
        if (handle * handle > d2 && d2 <= best) {
            best = TruncToInt32(d2);
            result = number;
        }
        ++number;
    }
    return result;
}

std::int32_t TObj::CountEndpointConnectors() const {
    std::int32_t count = 0;
    for (const auto& connector : Connectors) {
        if (connector->Kind == Deform || connector->Kind == DeformRotate) ++count;
    }
    return count;
}

// Looks only at this part's own link lists, so a link held only on the other side is not found.
bool TObj::IsLinkedTo(const TObj* other) const {
    for (const auto& connector : Connectors) {
        for (const TConnector* linked : connector->Links) {
            if (linked && linked->Owner == other) return true;
        }
    }
    return false;
}

// Rebuilds among the copies the links that the sources have among themselves. With pairs A, A2, B,
// B2 and a link from connector 0 of A to connector 1 of B, connector 0 of A2 is linked to
// connector 1 of B2. Connectors are matched by index, so a copy must keep their order.
void TObj::RelinkCopiedConnectors(const std::vector<TObj*>& pairs) {
    // Only the even positions hold source parts; their copies follow them.
    auto copyOf = [&](const TObj* source) -> TObj* {
        for (std::size_t b = 0; b + 1 < pairs.size(); b += 2) {
            if (pairs[b] == source) return pairs[b + 1];
        }
        return nullptr;
    };
    for (std::size_t a = 0; a + 1 < pairs.size(); a += 2) {
        TObj* source = pairs[a];
        TObj* copy = pairs[a + 1];
        if (!source || !copy) continue;
        const std::size_t n = std::min(source->Connectors.size(), copy->Connectors.size());
        for (std::size_t j = 0; j < n; ++j) {
            for (TConnector* linked : source->Connectors[j]->Links) {
                if (!linked || !linked->Owner) continue;
                TObj* otherCopy = copyOf(linked->Owner);
                // A link to a part that was not copied is left out, so a copy does not attach
                // itself to the originals.
                if (!otherCopy) continue;
                const int k = linked->IndexInOwner();
                if (k >= 0 && static_cast<std::size_t>(k) < otherCopy->Connectors.size())
                    AddLink(*copy->Connectors[j], otherCopy->Connectors[static_cast<std::size_t>(k)].get());
            }
        }
    }
}

}  // namespace tallisk

/*
 * Answers which part of a display list lies at a point and, for HitTestParts, which zone of it.
 * Later items lie above earlier ones, so the point searches walk the expanded list from its end
 * and meet the topmost part first. Each item's transform takes the point into the part's own
 * coordinates, whose origin is the part's centre. HitTestParts filters the candidates, scores them
 * by distance and then derives the zone from the winner; the other searches take the parts that
 * pass a plain point test or their own conditions.
 */
#include "mainwindow/HitTest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/Globals.h"
#include "imaging/Image.h"
#include "kinds/DrawObjData.h"
#include "kinds/ToolObjData.h"
#include "mainwindow/DisplayList.h"
#include "mainwindow/MainWindowState.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/Services.h"
#include "run/RunUnits.h"
#include "tables/TableObjData.h"

namespace tallisk {

namespace {

// Larger than any pixel distance but smaller than the initial best, so a part without a pixel near
// the point can still win when nothing better is found.
constexpr std::int32_t kNoPixelTest = 1'000'000;
constexpr std::int32_t kPenalty = 1'000'000;
// Even a part with no near pixel and one penalty, 2,000,000 together, stays below this and can be
// chosen.
constexpr std::int32_t kInitialBest = 0x10000000;
constexpr std::int32_t kProbeRadius = 16;
// 16 * 16 / 4 = 64, the square of 8 pixels.
constexpr std::int32_t kOnThePart = kProbeRadius * kProbeRadius / 4;

struct TLocal {
    double x = 0;
    double y = 0;
};

TLocal ToLocal(const TDisplayItem& item, double x, double y) {
    return {item.Transform.InverseX(x, y), item.Transform.InverseY(x, y)};
}

bool HasPoint(const TDisplayList& list, const TDisplayItem& item, double x, double y, std::int32_t margin) {
    const TLocal p = ToLocal(item, x, y);
    return item.Part->HitTest(list.ShownPart, p.x, p.y, margin, item.Transform);
}

bool IsTable(const TObj* part) { return part && part->Kind == KindTable; }
std::int32_t DragMode(const TObj& part) { return part.Settings.Bytes[6] & 0x0F; }

// Squared distance from the probe's centre to the nearest opaque pixel of the candidate drawn
// alone into a 32 x 32 image around the point; 0 as soon as one lies closer than 8.
std::int32_t PixelDistance(const TDisplayList& list, TDisplayItem& item, double x, double y) {
    // Rounds down rather than toward zero, so that -0.5 falls in pixel -1 and not in pixel 0.
    const auto cx = static_cast<std::int32_t>(std::floor(x));
    const auto cy = static_cast<std::int32_t>(std::floor(y));
    const IntRect box{cx - kProbeRadius, cy - kProbeRadius, cx + kProbeRadius, cy + kProbeRadius};
    TImg probe(box);
    if (!probe.HasBuffer()) return kNoPixelTest;
    item.Part->DrawForHitTest(probe, box, item.Transform, list.ShownPart, ViewScaleX, ViewScaleY);
    // The top byte is alpha, and any value but 0 counts as a hit. The centre is tested first to
    // spare the scan.
    if (probe.Row(kProbeRadius)[kProbeRadius] >> 24) return 0;
    std::int32_t best = kNoPixelTest;
    for (std::int32_t j = 0; j < 2 * kProbeRadius; ++j) {
        const std::uint32_t* row = probe.Row(j);
        for (std::int32_t i = 0; i < 2 * kProbeRadius; ++i) {
            if (!(row[i] >> 24)) continue;
            const std::int32_t d =
                (i - kProbeRadius) * (i - kProbeRadius) + (j - kProbeRadius) * (j - kProbeRadius);
            // Drops the corners of the square, so the result is 0, a value from 64 to 256, or
            // kNoPixelTest. A pixel 7 across and 3 down gives 58 and so 0; one 8 across gives 64
            // and is kept as a distance.
            if (d > kProbeRadius * kProbeRadius) continue;
            if (d < kOnThePart) return 0;
            best = std::min(best, d);
        }
    }
    return best;
}

// The eight box zones of the answer at its own local point.
std::int16_t BoxZone(const TObj& part, const TDisplayItem& item, const TLocal& p,
                     const THitContext& context) {
    const auto& v = item.Transform.m;
    const double sx = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    const double sy = std::sqrt(v[3] * v[3] + v[4] * v[4]);
    const double mx = context.FrameHandleWidth * sx;
    const double my = context.FrameHandleHeight * sy;
    // The inner box, inside which the answer is the body. A width of 100 with mx 5 gives 90, from
    // -45 to 45.
    auto iw = static_cast<std::int32_t>(part.Width - 2 * mx);
    auto ih = static_cast<std::int32_t>(part.Height - 2 * my);
    // A two-point line can be almost flat, so its body zone gets at least two handle sizes each
    // way; otherwise the edge zones would leave little to grab.
    if (part.Kind == KindDraw && FigureIsLine(part)) {
        const std::int32_t h = HandleSize();
        iw = std::max(iw, static_cast<std::int32_t>(2 * h * sx));
        ih = std::max(ih, static_cast<std::int32_t>(2 * h * sy));
    }
    // A part narrower than two handles would give a negative size and put the right limit left of
    // the left one.
    iw = std::max(iw, 0);
    ih = std::max(ih, 0);
    const std::int32_t il = -(iw / 2), it = -(ih / 2), ir = il + iw, ib = it + ih;
    // The outer box differs from the inner one only for small parts. Width 12 with mx 5 gives an
    // inner box from -1 to 1 and an outer one from -5 to 5, and the strip between them is shared
    // out in `side`.
    const auto ow = static_cast<std::int32_t>(std::max<double>(iw, 2 * mx));
    const auto oh = static_cast<std::int32_t>(std::max<double>(ih, 2 * my));
    const std::int32_t ol = -(ow / 2), ot = -(oh / 2), orr = ol + ow, ob = ot + oh;
    const double x = p.x, y = p.y;
    // Corner or edge on one side: `corner1` toward minimum y, `corner2` toward maximum y.
    auto side = [&](bool outside, std::int16_t corner1, std::int16_t corner2, std::int16_t edge,
                    double innerX) -> std::int16_t {
        // Corners lie beyond the outer box in both directions. Inside the strip, the direction in
        // which the point is further past the inner box wins: 2 past the top and 3 past the left
        // gives the left edge, and a tie gives 8.
        if (y <= it) {
            if (y < ot) return outside ? corner1 : 8;
            if (outside) return edge;
            return std::abs(y - it) < std::abs(x - innerX) ? edge : 8;
        }
        if (y >= ib) {
            if (y > ob) return outside ? corner2 : 9;
            if (outside) return edge;
            return std::abs(y - ib) < std::abs(x - innerX) ? edge : 9;
        }
        return edge;
    };
    if (x <= il) return side(x < ol, 2, 4, 3, il);
    if (x >= ir) return side(x > orr, 5, 7, 6, ir);
    if (y <= it) return 8;
    if (y >= ib) return 9;
    return ZoneBody;
}

const TDisplayItem* ItemOf(const std::vector<TDisplayItem*>& items, const TObj* part) {
    // A part that occurs more than once is answered by its last item, the one the backward walks
    // meet first.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if ((*it)->Part == part) return *it;
    return nullptr;
}

}  // namespace

bool TableHasInputEnabled(TObj& table) { return table.KindData && table.KindData->HasInputEnabled(); }

bool TableIsInteractiveAt(TObj& table, std::int32_t x, std::int32_t y, bool shown) {
    TTableObjData* data = TableData(table);
    return data && data->HitTest(x, y, shown);
}

bool TableHasButtonDisplay(TObj& table) {
    const TTableObjData* data = TableData(table);
    return data && data->HasButtonDisplay();
}

std::int32_t TableFirstDisplayType(TObj& table) {
    const TTableObjData* data = TableData(table);
    // -1 marks a part without table data, apart from display type 0, which FindDropTargetPart
    // looks for.
    return data ? data->FirstDisplayType() : -1;
}

bool TableAcceptsDroppedParts(TObj& table) {
    const TTableObjData* data = TableData(table);
    return data && data->AcceptsDrop();
}

std::int32_t ToolHitCodeAt(TObj& tool, std::int32_t x, std::int32_t y) {
    auto* data = tool.Kind == KindTool ? dynamic_cast<TToolObjData*>(tool.KindData.get()) : nullptr;
    // 0 means that the tool is not hit, also for a part that is no tool.
    return data ? TToolObjData::HitCodeForZone(data->HitZone(x, y)) : 0;
}

bool FigureIsLine(const TObj& figure) {
    const auto* data =
        figure.Kind == KindDraw ? dynamic_cast<const TDrawObjData*>(figure.KindData.get()) : nullptr;
    return data && data->Points.size() == 2;
}

TObj* HitTestParts(const TDisplayList& list, const THitContext& context, double x, double y,
                   std::int16_t& zone, TConnector* connector, bool exact) {
    // `zone` is left as the caller set it on this path.
    if (context.SlideClickArrow) return nullptr;
    const TExpandedList expanded(list);
    const auto& items = expanded.Items();
    const std::int32_t h = HandleSize();
    TObj* focus = context.Focus;
    TObj* owner = connector ? connector->Owner : nullptr;
    // A connector whose owner is missing or has no parent is dropped, and the search goes on as
    // one for a plain point.
    if (connector && (!owner || !owner->Parent)) connector = nullptr;

    TObj* best = nullptr;
    std::int32_t bestDistance = kInitialBest;
    bool bestIsCandidate = false;
    bool toolAnswer = false;
    std::int16_t toolZone = 0;
    bool focusAnswer = false;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        TDisplayItem& item = **it;
        TObj* candidate = item.Part;
        if (!candidate->Parent) continue;
        TObj* level = candidate;  // the candidate's ancestor among the port owner's siblings
        if (connector) {
            // A connector looks only among the other parts inside its owner's parent: not the
            // parent itself, and nothing within the owner.
            if (candidate == owner->Parent || !owner->Parent->ContainsPart(candidate) ||
                owner->ContainsPart(candidate))
                continue;
            while (level->Parent && level->Parent != owner->Parent) level = level->Parent;
            // An owner without endpoint connectors passes over a sibling that has some and lies
            // above it.
            if (owner->CountEndpointConnectors() == 0 && level->CountEndpointConnectors() > 0 &&
                owner->GetZOrder(-1) < level->GetZOrder(-1))
                continue;
        }
        // A local part that clips takes part only directly under the shown part or, without a
        // connector, as the focus part or its child.
        if (candidate->Local && candidate->Clip && candidate->Parent != list.ShownPart &&
            (connector || (candidate != focus && candidate->Parent != focus)))
            continue;
        const TLocal p = ToLocal(item, x, y);
        // The focus part wins as soon as the walk reaches it, whatever score a part above it has,
        // and the handle-size margin lets its handles be caught outside its box.
        if (candidate == focus) {
            if (!candidate->HitTest(list.ShownPart, p.x, p.y, h, item.Transform)) continue;
            best = candidate;
            bestIsCandidate = true;
            focusAnswer = true;
            break;
        }
        std::int32_t margin = 1;
        if (connector) {
            // With radius 6, handle size 8 and scale 2 the margin is 12, or 28 in the wider case
            // below.
            margin = static_cast<std::int32_t>(connector->Radius * context.ConnectorScale);
            if (level->CountEndpointConnectors() == 0 && (connector->Kind == 1 || connector->Kind == 3) &&
                owner == context.ConnectorPart)
                margin = static_cast<std::int32_t>((h + connector->Radius) * context.ConnectorScale);
        }
        if (!candidate->HitTest(list.ShownPart, p.x, p.y, margin, item.Transform)) continue;
        // The candidate is the part under the point, and `acting` is the part that answers for it.
        // They can differ when ResolvePointerTarget chooses; a null skips the candidate.
        TObj* acting = nullptr;
        if (connector || context.ScissorsTool)
            acting = candidate;
        else if (exact)
            acting = candidate->Local && !candidate->Clip ? nullptr : candidate;
        else
            acting = SimMainUnits().ResolvePointerTarget(list.ShownPart, candidate);
        if (!acting) continue;

        std::int32_t d = kNoPixelTest;
        // These cases go by the box alone: 0 inside it, otherwise kNoPixelTest.
        if (!connector && (context.DragMoved || candidate == focus || (focus && candidate->Parent == focus) ||
                           context.ScissorsTool || candidate->Kind == KindControl)) {
            // Pixels are compared only when the acting part has a mouse mode, a drag mode from 1
            // to 5 or, as a table, enabled input. Any other part keeps kNoPixelTest and so gives
            // way to a part with a real distance.
            d = candidate->HitTest(list.ShownPart, p.x, p.y, 0, item.Transform) ? 0 : kNoPixelTest;
        } else if (!(acting->GetMouseMode() == 0 && !(IsTable(acting) && TableHasInputEnabled(*acting)) &&
                     (DragMode(*acting) == 0 || DragMode(*acting) > 5))) {
            d = PixelDistance(list, item, x, y);
        }
        if (candidate->Kind == KindTool) {
            const std::int32_t code =
                ToolHitCodeAt(*candidate, static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y));
            // Where a tool reports no hit, the walk goes on to the parts below; any other code
            // ends it at once.
            if (code == 0) continue;
            best = acting;
            toolAnswer = true;
            toolZone = static_cast<std::int16_t>(code);
            bestIsCandidate = acting == candidate;
            break;
        }
        if (connector) {
            // For a connector the box distance replaces the score. The climb stops at the first
            // table or sibling of the owner, and a connector of kind 1 or 3 there puts the
            // candidate behind those without one.
            d = candidate->DistanceToBox(p.x, p.y, item.Transform);
            for (TObj* up = candidate; up; up = up->Parent) {
                if (up->Parent == owner->Parent || IsTable(up)) {
                    if (std::any_of(up->Connectors.begin(), up->Connectors.end(),
                                    [](const auto& c) { return c->Kind == 1 || c->Kind == 3; }))
                        d += kPenalty;
                    break;
                }
            }
        }
        // Local parts that do not clip fall behind the others unless they belong to the focus
        // part.
        if (!context.ScissorsTool && candidate->Local && !candidate->Clip && candidate != focus &&
            !(focus && candidate->Parent == focus))
            d += kPenalty;
        // The parts in a table come before it in this walk, so `best` may already be one of them.
        // The table takes over if it has a button display or if the point fails that part's test
        // with margin -1; otherwise the inner part stays.
        if (best && IsTable(candidate) && !candidate->ContainsPart(focus) && candidate->ContainsPart(best)) {
            const TDisplayItem* bestItem = ItemOf(items, best);
            if (TableHasButtonDisplay(*candidate) || !bestItem || !HasPoint(list, *bestItem, x, y, -1)) {
                best = acting;
                bestIsCandidate = acting == candidate;
            }
            continue;
        }
        // A container does not replace its own part found within 16 pixels (256 squared), but
        // lends it the better score: a child at 100 in a container at 0 goes on with 0, which no
        // lower part can undercut.
        if (best && candidate->ContainsPart(best) && bestDistance <= 256) {
            bestDistance = std::min(bestDistance, d);
            continue;
        }
        // On equal scores the part found first, which is the upper one, stays.
        if (d < bestDistance) {
            best = acting;
            bestDistance = d;
            bestIsCandidate = acting == candidate;
        }
    }
    if (!best) {
        zone = ZoneNone;
        return nullptr;
    }
    // A focus part skips the tool zone and gets box zones, so that its handles keep working.
    if (toolAnswer && best != focus) {
        zone = toolZone;
        return best;
    }
    const TDisplayItem* item = ItemOf(items, best);
    // The acting part may have no item of its own in the list, and without a transform only the
    // body can be answered.
    if (!item) {
        zone = ZoneBody;
        return best;
    }
    const TLocal p = ToLocal(*item, x, y);
    // Applies only when the table itself was hit, not when it answers for a part inside it.
    if (IsTable(best) && !focus && !connector && bestIsCandidate &&
        TableIsInteractiveAt(*best, static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y),
                             best == list.ShownPart)) {
        zone = ZoneTable;
        return best;
    }
    zone = BoxZone(*best, *item, p, context);
    // A connector at the point outranks the box zone; index 2, for example, becomes
    // ZoneFirstConnector + 2.
    if (!best->Connectors.empty() && best != focus) {
        TObjMatrix fresh;
        best->GetTransformedBounds(list.ShownPart, ViewScaleX, ViewScaleY, &fresh);
        std::int32_t nearest = kInitialBest;
        const std::int32_t index = TObj::FindEndpointConnectorAt(*best, x, y, fresh, nearest);
        if (index >= 0) zone = static_cast<std::int16_t>(ZoneFirstConnector + index);
    }
    // While the board runs, only the focus part keeps its edge and connector zones. Tool and table
    // zones have already returned above.
    if (BoardRunning && best != focus) zone = ZoneBody;
    (void)focusAnswer;
    return best;
}

TObj* FindDropTargetPart(const TDisplayList& list, TObj* dragged, double x, double y, bool nibble) {
    const TExpandedList expanded(list);
    const auto& items = expanded.Items();
    TObj* answer = nullptr;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        TObj* part = (*it)->Part;
        // Leaves out fully transparent parts and the dragged part with its contents, which could
        // otherwise become its own target.
        if (part->Alpha == 0 || (dragged && dragged->ContainsPart(part))) continue;
        if (dragged) {
            if (nibble) {
                // In this mode the topmost part under the point with one of these parent modes is
                // the answer, table or not.
                const std::int32_t parentMode = part->GetMouseParentMode();
                if (parentMode != 5 && parentMode != 7 && parentMode != 15) continue;
                if (HasPoint(list, **it, x, y, 0)) return part;
                continue;
            }
            if (!IsTable(part) || !TableAcceptsDroppedParts(*part) || !HasPoint(list, **it, x, y, 0))
                continue;
        } else if (!IsTable(part) || !TableAcceptsDroppedParts(*part) || TableFirstDisplayType(*part) != 0) {
            // Without a dragged part the point is not tested: any accepting table of first display
            // type 0 qualifies.
            continue;
        }
        // The topmost match is the fallback; a lower match in mouse mode 2 replaces it and ends
        // the walk.
        if (!answer) {
            answer = part;
        } else if (part->GetMouseMode() == 2) {
            return part;
        }
    }
    return answer;
}

TObj* PartAtPoint(const TDisplayList& list, double x, double y, bool textAndTablesOnly) {
    const TExpandedList expanded(list);
    const auto& items = expanded.Items();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        TObj* part = (*it)->Part;
        if (part->Local) continue;
        if (textAndTablesOnly && part->Kind != KindText && part->Kind != KindTable) continue;
        if (HasPoint(list, **it, x, y, 0)) return part;
    }
    return nullptr;
}

TObj* PartUnderFocusPart(const TDisplayList& list, TObj* focus, double x, double y) {
    if (!focus) return nullptr;
    const TExpandedList expanded(list);
    const auto& items = expanded.Items();
    bool belowFocus = false;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        TObj* part = (*it)->Part;
        if (part == focus) belowFocus = true;
        // Parts above the focus part count only if they lie inside it; from the focus part
        // downward all are considered.
        if (!belowFocus && !focus->ContainsPart(part)) continue;
        if (part->ContainsPart(focus) || IsPenOrBucket(part->Kind)) continue;
        if (!HasPoint(list, **it, x, y, 0)) continue;
        TObj* climbed = part;
        // Climbs to a child of the focus part, a sibling of it, or a part directly under the root,
        // so a hit deep in a group answers with the group.
        while (climbed->Parent && climbed->Parent != focus && climbed->Parent != focus->Parent &&
               climbed->Parent->Parent)
            climbed = climbed->Parent;
        if (!(climbed->Local && !climbed->Clip)) return climbed;
        // A local part that does not clip is accepted only within the focus part's parent, or
        // within the focus part itself when that parent is the root.
        TObj* home = focus->Parent && focus->Parent->Parent ? focus->Parent : focus;
        if (home->ContainsPart(climbed)) return climbed;
    }
    return nullptr;
}

bool PartHasPoint(const TDisplayList& list, const TObj* part, double x, double y, std::int32_t margin) {
    const TDisplayItem* item = part ? list.FindItem(part) : nullptr;
    return item && HasPoint(list, *item, x, y, margin);
}

bool IsOverFocusPart(const TDisplayList& list, TObj* focus, std::int32_t x, std::int32_t y) {
    // The view origin turns window coordinates into those of the list, and the margin takes in the
    // handles around the box.
    return PartHasPoint(list, focus, x + ViewOriginX, y + ViewOriginY, HandleSize());
}

TObj* FindPartAboveOrBelow(const TDisplayList& list, TObj* part, bool above) {
    const TExpandedList expanded(list);
    const auto& items = expanded.Items();
    const auto own =
        std::find_if(items.begin(), items.end(), [&](const TDisplayItem* i) { return i->Part == part; });
    if (own == items.end()) return nullptr;
    TObj* answer = nullptr;
    if (above) {
        // The two directions ask different questions: upward, whose centre lies in this part;
        // downward, which part contains this part's centre.
        for (auto it = own + 1; it != items.end() && !answer; ++it) {
            const double ox = (*it)->Transform.m[8], oy = (*it)->Transform.m[11];
            if (HasPoint(list, **own, ox, oy, 0)) answer = (*it)->Part;
        }
    } else {
        const double ox = (*own)->Transform.m[8], oy = (*own)->Transform.m[11];
        // The reverse iterator starts at the item just before `own`, so the nearest lower part is
        // tried first.
        for (auto it = std::make_reverse_iterator(own); it != items.rend() && !answer; ++it)
            if (HasPoint(list, **it, ox, oy, 0)) answer = (*it)->Part;
    }
    return answer == list.ShownPart ? nullptr : answer;
}

std::vector<TObj*> FindPartsCentredIn(const TDisplayList& list, TObj* part) {
    std::vector<TObj*> result;
    const TExpandedList expanded(list);
    const auto& items = expanded.Items();
    const TDisplayItem* own = ItemOf(items, part);
    if (!own) return result;
    for (const TDisplayItem* item : items) {
        TObj* other = item->Part;
        if (part->ContainsPart(other) || !other->Parent) continue;
        const TLocal p = ToLocal(*own, item->Transform.m[8], item->Transform.m[11]);
        // The origin is the centre, so a width of 100 accepts centres from -50 to 50, both
        // included.
        if (std::abs(p.x) > part->Width / 2.0 || std::abs(p.y) > part->Height / 2.0) continue;
        bool covered = false;
        // Skips a part when it or an ancestor is already listed, so a group is not followed by its
        // own members.
        for (TObj* up = other; up && up->Parent && !covered; up = up->Parent)
            covered = std::find(result.begin(), result.end(), up) != result.end();
        if (!covered) result.push_back(other);
    }
    return result;
}

}  // namespace tallisk

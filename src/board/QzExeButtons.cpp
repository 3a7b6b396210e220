// The on-board button bar: where its buttons lie along an edge of the view, when it shows and
// hides, which button a point hits and where the bar goes when its dialog button is dropped.
#include <algorithm>
#include <cmath>

#include "board/BoardGeometry.h"
#include "board/BoardNeighbours.h"
#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/TimeOfDay.h"
#include "imaging/Cursor.h"
#include "imaging/Image.h"
#include "kinds/TextObjData.h"
#include "parts/Services.h"
#include "platform/Cursors.h"

namespace tallisk {

namespace {

// Far outside the view, so no point in the view falls on a rectangle parked here.
constexpr std::int32_t kOffView = -100000;

// Positions 9 to 11 lie along the bottom edge and 12 to 14 along the top; the rest run down the
// left or right edge.
bool IsHorizontalBar(std::int32_t position) { return position >= 9 && position <= 14; }
// These positions show the same buttons on both the left and right edges, the left copy in
// ButtonRects and the right one in ButtonRects2.
bool IsTwoSidedBar(std::int32_t position) { return position == 4 || position == 5 || position == 8; }

// The side of a button and the length of the bar for `n` slots along a length `length`.
void BarMetrics(std::int32_t barSize, std::int32_t n, std::int32_t length, std::int32_t percent,
                std::int32_t& side, std::int32_t& bar) {
    n = std::max(n, 1);
    // Sizes above 8 scale with the edge: length 1000, n 10 and size 14 give 100 * 5 / 10 = 50 a
    // side and a bar of 500. The floor of 16 can push the bar past the edge, hence the check that
    // follows.
    if (barSize > 8) {
        side = std::max(length / n * (19 - barSize) / 10, 16);
        bar = n * side;
        if (bar >= length) {
            bar = length;
            side = length / n;
        }
    } else {
        // Sizes up to 8 are fixed and follow the display percent: size 3 at 100 percent gives 55.
        // If n such buttons don't fit, the bar takes the full length and the side shrinks to
        // length / n.
        side = (70 - 5 * barSize) * percent / 100;
        bar = n * side;
        if (length < bar) {
            bar = length;
            side = length / n;
        }
    }
    // length / n is 0 when there are more slots than pixels, and a zero scale would leave
    // ButtonMatrix with nothing to invert.
    if (side <= 0) side = 1;
}

// The button image (50 x 50 from its top-left corner) onto a square of side `side` at (x, y).
TObjMatrix ButtonMatrix(double scale, double x, double y) {
    // Elements 6 and 10 hold the scale, 8 and 11 the offset. They must be set before SolveInverse,
    // which works from them.
    TObjMatrix m = TObjMatrix::Identity();
    m.m[6] = scale;
    m.m[8] = x;
    m.m[10] = scale;
    m.m[11] = y;
    m.SolveInverse();
    return m;
}

// `count` must not exceed ButtonPositions; callers clamp it first. With a count of 0 the result is
// the default rectangle.
IntRect UnionOf(const std::array<IntRect, TQzExeDM::ButtonPositions>& rects, std::int32_t count) {
    IntRect all;
    for (std::int32_t i = 0; i < count; ++i) all = UnionNonEmpty(all, rects[static_cast<std::size_t>(i)]);
    return all;
}

// Whether the point lies on the bar's side of its inner edge; `first` and `second` are the bar's
// first two rectangles.
bool InBarZone(const IntRect& first, const IntRect& second, std::int32_t x, std::int32_t y,
               std::int32_t width, std::int32_t height) {
    // Different tops mean a vertical bar. Only the coordinate across the bar is tested, so the
    // zone runs along the whole edge, not just beside the buttons. In a view 1000 wide, a first
    // button with left 940 makes every x from 940 on part of the zone.
    if (first.top != second.top) {
        return first.left >= width / 2 ? x >= first.left : x <= first.right;
    }
    return first.top >= height / 2 ? y >= first.top : y <= first.bottom;
}

// Descends through children of any kind, but at each level only through the page currently
// showing, so recordings on other pages keep their flags. A part whose CurPage is out of range
// ends its branch.
void RecordPartsDirtyOnPage(TObj& part) {
    if (part.CurPage < 0 || part.CurPage >= part.PageCount()) return;
    for (const auto& placement : part.PageList[static_cast<std::size_t>(part.CurPage)].Placements) {
        TObj* child = placement->Child;
        if (!child) continue;
        if (child->Kind == KindRecording) TObj::SetDirtyFlags(*child, DirtyAll);
        RecordPartsDirtyOnPage(*child);
    }
}

}  // namespace

// Fills in the standard order of 14 buttons; entries past `count` are 0.
void TQzExeDM::DefaultToolButtons(std::array<std::int32_t, 100>& list, std::int32_t& count) {
    static constexpr std::int32_t kDefault[] = {
        ToolDialog, ToolZoom, ToolRecord, ToolUndo, ToolRedo,     ToolScissors,   ToolArrow,
        ToolEraser, 6,        7,          8,        ToolPrevPage, ToolPageNumber, ToolNextPage};
    list.fill(0);
    std::copy(std::begin(kDefault), std::end(kDefault), list.begin());
    count = static_cast<std::int32_t>(std::size(kDefault));
}

// Recomputes the pressed states, button size, transforms and rectangles from the bar's settings.
// While the bar is hidden the rectangles keep their last values, which ToolButtonAt relies on.
void TQzExeDM::LayoutToolButtons() {
    if (!ViewImage) return;
    DrawZoomButton(-1);
    const std::int32_t count = std::clamp(ButtonCount, 0, ButtonPositions);
    const auto oldRects = ButtonRects;
    // Pressed states are rebuilt from ActiveTool here, so a value given through SetButtonPressed
    // lasts only until the next layout.
    for (std::int32_t i = 0; i < ButtonPositions; ++i)
        ButtonPressed[static_cast<std::size_t>(i)] =
            i < count && ButtonIds[static_cast<std::size_t>(i)] == ActiveTool ? 1 : 0;

    TBoardWindowServices& window = BoardWindowServices();
    IntRect area = ViewImage->PlaceRect;
    if (window.WindowMode() == 2 && Board && Board->GetPageKind(Board->CurPage) == 1) {
        const IntRect usable = window.UsableClientRect();
        if (!usable.IsEmpty()) area = usable;
    }
    const std::int32_t position = BarPosition;
    const std::int32_t length = IsHorizontalBar(position) ? area.Width() : area.Height();
    // One slot more than there are buttons: with the half-button offset `h` this leaves about half
    // a button free at each end of the bar.
    const std::int32_t n = count + 1;
    std::int32_t s = 0, d = 0;
    BarMetrics(BarSize, n, length, DisplayPercent, s, d);
    ButtonSize = s;

    const TObjMatrix unit = ButtonMatrix(1, 1, 1);
    ButtonTransforms.fill(unit);
    ButtonTransforms2.fill(unit);
    if (position < 0 || count == 0) {
        // With no position or no buttons, the rectangles are parked off the view but keep their
        // side.
        for (IntRect& r : ButtonRects) r = {-10000, -10000, -10000 + s, -10000 + s};
    } else if (ButtonsShown) {
        const std::int32_t h = s / 2;
        for (std::int32_t k = 0; k < count; ++k) {
            std::int32_t x = 0, y = 0;
            if (position <= 5) {
                // Odd positions count down from the top edge, even ones up from the bottom. For an
                // area from 0 to 1000 with 9 buttons of 55, n is 10, d 550 and h 27: the first
                // button starts at 27 or at 1000 - 550 + 27 = 477.
                y = position % 2 ? area.top + k * d / n + h : area.bottom - (n - k) * d / n + h;
                x = position <= 1 ? area.right - s : area.left;
            } else if (position <= 8) {
                // Positions 6 to 8 centre the bar on the edge; max keeps it from starting above
                // the area when it is longer than the space.
                y = area.top + std::max(0, (area.bottom - area.top - d) / 2) + k * d / n + h;
                x = position == 6 ? area.right - s : area.left;
            } else {
                const std::int32_t m = (position - 9) % 3;
                // The remainder picks the alignment: 0 right, 1 left, 2 centred. With the area
                // from 0 to 1000, n 10 and s 55, start is 450, 0 or 225, and half a button is then
                // added.
                const std::int32_t start = m == 0   ? area.right - n * s
                                           : m == 1 ? 0
                                                    : (area.right - (area.left + n * s)) / 2;
                x = area.left + k * s + std::max(0, start + h);
                y = position >= 12 ? area.top : area.bottom - s;
            }
            const auto i = static_cast<std::size_t>(k);
            ButtonRects[i] = {x, y, x + s, y + s};
            // 0.02 is 1 / 50, the image being 50 wide: a side of 55 gives a scale of 1.1.
            ButtonTransforms[i] = ButtonMatrix(s * 0.02, x, y);
            if (IsTwoSidedBar(position)) {
                const std::int32_t x2 = area.right - s;
                ButtonRects2[i] = {x2, y, x2 + s, y + s};
                ButtonTransforms2[i] = ButtonMatrix(s * 0.02, x2, y);
            } else {
                // An empty rectangle marks the second side as unused; UpdateButtonVisibility tests
                // for that before it looks at a second zone.
                ButtonRects2[i] = {kOffView, kOffView, kOffView, kOffView};
            }
        }
        if (count > 2) {
            // A little more to hit than to see, outwards at the bar's two ends and across it.
            const std::int32_t g = s / 10;
            // Runs after the transforms are built, so the pictures keep their size. Along the bar
            // only the outer ends grow, which keeps neighbours from overlapping. The direction is
            // read before any rectangle changes.
            const auto grow = [&](std::array<IntRect, ButtonPositions>& rects) {
                const bool horizontal = rects[0].top == rects[1].top;
                for (std::int32_t k = 0; k < count; ++k) {
                    IntRect& r = rects[static_cast<std::size_t>(k)];
                    if (horizontal) {
                        r.top -= g;
                        r.bottom += g;
                        if (k == 0) r.left -= g;
                        if (k == count - 1) r.right += g;
                    } else {
                        r.left -= g;
                        r.right += g;
                        if (k == 0) r.top -= g;
                        if (k == count - 1) r.bottom += g;
                    }
                }
            };
            grow(ButtonRects);
            if (IsTwoSidedBar(position)) grow(ButtonRects2);
        }
    }
    // Repaints only if the first set of rectangles moved; callers that change something else must
    // invalidate for themselves.
    if (ButtonRects != oldRects) InvalidateBoardRect(ViewImage->PlaceRect);
}

// An unforced hide leaves the rectangles in place, so the next-page button can still be hit; a
// forced one moves both sets off the view.
void TQzExeDM::ShowToolButtons(bool shown, bool force) {
    const std::int32_t count = std::clamp(ButtonCount, 0, ButtonPositions);
    IntRect first, second;
    if (ButtonsShown != shown) {
        ButtonsShown = shown;
        if (shown)
            ButtonsShownTime = MsOfDay();
        else
            CloseMiniPanel();
        // The area is taken before LayoutToolButtons can move the rectangles, so the place the bar
        // occupied gets repainted.
        if (ViewImage) {
            first = UnionOf(ButtonRects, count);
            second = UnionOf(ButtonRects2, count);
        }
        MarkRecordPartsDirty(Board);
    }
    if (!first.IsEmpty()) InvalidateBoardRect(first);
    if (!second.IsEmpty()) InvalidateBoardRect(second);
    // Drops the flag that shortens the hide timeout to one second in UpdateButtonVisibility.
    if (force) BarDisplay &= ~0x100;
    if (shown || !force) {
        LayoutToolButtons();
        return;
    }
    // A forced hide takes the buttons off the view entirely, the next-page button included.
    for (auto* rects : {&ButtonRects, &ButtonRects2})
        for (IntRect& r : *rects)
            r = {kOffView, kOffView, kOffView + static_cast<std::int32_t>(r.Width()),
                 kOffView + static_cast<std::int32_t>(r.Height())};
}

// Handles three timeouts in turn: the idle cursor, the mini panel and the bar itself. Nothing here
// waits; each call compares the current time with stored ones.
void TQzExeDM::UpdateButtonVisibility() {
    if (!ViewImage) return;
    TBoardWindowServices& window = BoardWindowServices();
    const std::int32_t now = MsOfDay();
    std::int32_t px = 0, py = 0;
    window.PointerClientPoint(px, py);
    const bool inView = px >= 0 && py >= 0 && px < ViewWidth && py < ViewHeight;

    if (CursorAutoHide && !SimMainServices().FocusPart() && inView && !window.MouseButtonHeld()) {
        const std::int32_t moved = window.LastPointerMoveTime();
        platform::CursorService& cursors = platform::Cursors();
        if (moved >= 0 && MsBetween(now, moved) > 1000 && CURHIDE && cursors.ShownCursor() != CURHIDE)
            cursors.ShowCursor(CURHIDE);
    }
    // Zero means no countdown is running. Kinds 4 and 6 stay for 10 seconds, the others for 3.
    if (MiniPanelTime != 0) {
        const std::int32_t timeout = MiniPanelKind == 4 || MiniPanelKind == 6 ? 10000 : 3000;
        if (MsBetween(now, MiniPanelTime) >= timeout) {
            MiniPanelTime = 0;
            CloseMiniPanel();
        }
    }
    // The low byte is the display mode; in modes 0 and 1 the bar neither hides nor appears by
    // itself.
    const std::int32_t mode = BarDisplay & 0xFF;
    if (mode <= 1 || BoardSettingsDialog().SettingsDialogShown()) return;
    // A press in progress restarts the countdown, so the bar can't vanish under it.
    if (PressFlags != 0) {
        ButtonsShownTime = now;
        return;
    }
    // Mode 2 gives 1000 ms, mode 3 gives 3000 and mode 4 gives 5000, unless the 0x100 flag sets
    // one second.
    const std::int32_t timeout = (BarDisplay & 0x100) ? 1000 : 2000 * mode - 3000;
    bool zone = false;
    // The next-page button doesn't count as the zone: it works while the bar is hidden, and
    // turning pages with it must not bring the bar back.
    if (inView && ToolButtonAt(px, py) != ToolNextPage) {
        zone = InBarZone(ButtonRects[0], ButtonRects[1], px, py, ViewWidth, ViewHeight) ||
               (!ButtonRects2[0].IsEmpty() &&
                InBarZone(ButtonRects2[0], ButtonRects2[1], px, py, ViewWidth, ViewHeight));
    }
    if (!zone) {
        if (ButtonsShown && MsBetween(now, ButtonsShownTime) > timeout) ShowToolButtons(false, false);
        return;
    }
    if (!ButtonsShown) ShowToolButtons(true, false);
    // Stamped on every call with the pointer in the zone, so the countdown starts when the pointer
    // leaves.
    ButtonsShownTime = now;
}

void TQzExeDM::RefreshToolButtons() {
    BuildToolButtonImages();
    LayoutToolButtons();
    const std::int32_t count = std::clamp(ButtonCount, 0, ButtonPositions);
    // LayoutToolButtons repaints only when rectangles move, so new images in unchanged places need
    // this invalidation.
    InvalidateBoardRect(UnionNonEmpty(UnionOf(ButtonRects, count), UnionOf(ButtonRects2, count)));
}

// A focus part lying over the bar takes the point first. In mode 1 a hidden bar has no buttons to
// hit at all.
std::int32_t TQzExeDM::ToolButtonAt(std::int32_t x, std::int32_t y) const {
    if (BoardWindowServices().IsOverFocusPart(x, y)) return ToolNone;
    if (!ButtonsShown && (BarDisplay & 0xFF) == 1) return ToolNone;
    for (std::int32_t i = 0; i < std::min(ButtonCount, ButtonPositions); ++i) {
        const auto k = static_cast<std::size_t>(i);
        // A bar hidden by its timeout still turns pages where the next-page button was.
        if (!ButtonsShown && ButtonIds[k] != ToolNextPage) continue;
        if (ButtonRects[k].Contains(x, y) || ButtonRects2[k].Contains(x, y)) return ButtonIds[k];
    }
    return ToolNone;
}

// Unlike ToolButtonAt, this ignores a hidden bar completely, its next-page button included.
bool TQzExeDM::IsOnToolButton(std::int32_t x, std::int32_t y) const {
    if (!ButtonsShown || BoardWindowServices().IsOverFocusPart(x, y)) return false;
    for (std::int32_t i = 0; i < std::min(ButtonCount, ButtonPositions); ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (ButtonRects[k].Contains(x, y) || ButtonRects2[k].Contains(x, y)) return true;
    }
    return false;
}

// Gives the first match if an id occurs twice, and -1 if the bar doesn't have it.
std::int32_t TQzExeDM::ButtonIndexOf(std::int32_t id) const {
    for (std::int32_t i = 0; i < std::min(ButtonCount, ButtonPositions); ++i)
        if (ButtonIds[static_cast<std::size_t>(i)] == id) return i;
    return -1;
}

std::int32_t TQzExeDM::IsButtonPressed(std::int32_t id) const {
    const std::int32_t i = ButtonIndexOf(id);
    return i < 0 ? 0 : ButtonPressed[static_cast<std::size_t>(i)];
}

// A negative value toggles between 0 and 1. An id not on the bar, or a value already set, causes
// no repaint.
void TQzExeDM::SetButtonPressed(std::int32_t id, std::int32_t value) {
    const std::int32_t i = ButtonIndexOf(id);
    if (i < 0) return;
    std::int32_t& state = ButtonPressed[static_cast<std::size_t>(i)];
    if (state == value) return;
    state = value < 0 ? 1 - state : value;
    InvalidateButton(id);
}

void TQzExeDM::InvalidateButton(std::int32_t id) {
    const std::int32_t i = ButtonIndexOf(id);
    if (i < 0) return;
    InvalidateBoardRect(ButtonRects[static_cast<std::size_t>(i)]);
    InvalidateBoardRect(ButtonRects2[static_cast<std::size_t>(i)]);
}

// Finds the one-sided position whose anchor is nearest the drop point, then chooses the new
// position from that and the current one. Without buttons or a view image the position stays as it
// is.
std::int32_t TQzExeDM::MoveBarNear(std::int32_t x, std::int32_t y) {
    if (ButtonCount <= 0 || !ViewImage) return BarPosition;
    const IntRect area = ViewImage->PlaceRect;
    const std::int32_t n = std::min(ButtonCount, ButtonPositions);
    std::array<std::int32_t, 15> ax{}, ay{};
    std::int32_t s = 0;
    for (std::int32_t p = 0; p < 15; ++p) {
        std::int32_t d = 0;
        BarMetrics(BarSize, n, IsHorizontalBar(p) ? area.Width() : area.Height(), 100, s, d);
        const auto i = static_cast<std::size_t>(p);
        // The anchor is the second button of each bar.
        if (p <= 5) {
            // With n 10, a bar of 550 and an area from 0 to 1000, the anchor is at 55 for odd
            // positions and at 1000 - 495 = 505 for even ones.
            ay[i] = p % 2 ? area.top + d / n : area.bottom - d * (n - 1) / n;
            ax[i] = p <= 1 ? area.right - s : area.left;
        } else if (p <= 8) {
            ay[i] = area.top + d / n + std::max(0, (area.bottom - area.top - d) / 2);
            ax[i] = p == 6 ? area.right - s : area.left;
        } else {
            const std::int32_t m = (p - 9) % 3;
            const std::int32_t start = m == 0   ? area.right - n * s
                                       : m == 1 ? 0
                                                : (area.right - (area.left + n * s)) / 2;
            ax[i] = area.left + s + std::max(0, start);
            ay[i] = p >= 12 ? area.top : area.bottom - s;
        }
    }
    // Shifted by half a button so that the drop point, taken as a button's centre, compares with
    // the anchors' top-left corners. 64 bits keep the squared distances from overflowing.
    const std::int64_t px = x - s / 2, py = y - s / 2;
    std::int32_t nearest = 0;
    std::int64_t best = INT64_MAX;
    for (std::int32_t p = 0; p < 15; ++p) {
        // Two-sided positions share their anchors with 2, 3 and 7, so they can't be told apart by
        // distance; the switch below reaches them instead.
        if (IsTwoSidedBar(p)) continue;
        const std::int64_t dx = px - ax[static_cast<std::size_t>(p)],
                           dy = py - ay[static_cast<std::size_t>(p)];
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = p;
        }
    }
    // Dropping on the bar's own edge makes it two-sided; dropping on one side of a two-sided bar
    // moves it to the other side.
    const std::int32_t p = BarPosition;
    std::int32_t result = nearest;
    switch (nearest) {
        case 0:
            // From 0, a drop near 0 gives 4, on both sides; another drop there gives 2, the left
            // side alone. From 5 or 8 the bar stays two-sided and only changes its alignment.
            result = p == 0 || p == 5 || p == 8 ? 4 : p == 4 ? 2 : 0;
            break;
        case 1:
            result = p == 1 || p == 4 || p == 8 ? 5 : p == 5 ? 3 : 1;
            break;
        case 2:
            result = p == 2 || p == 5 || p == 8 ? 4 : p == 4 ? 0 : 2;
            break;
        case 3:
            result = p == 3 || p == 4 || p == 8 ? 5 : p == 5 ? 1 : 3;
            break;
        case 6:
            result = p == 6 || p == 4 || p == 5 ? 8 : p == 8 ? 7 : 6;
            break;
        case 7:
            result = p == 7 || p == 4 || p == 5 ? 8 : p == 8 ? 6 : 7;
            break;
        default:
            // Only the horizontal positions 9 to 14 get here. They have no two-sided form, so a
            // drop on the bar's own place turns it into the vertical two-sided 4.
            result = nearest == p ? 4 : nearest;
            break;
    }
    if (result != BarPosition) {
        BarPosition = result;
        LayoutToolButtons();
        // Going from 2 to 4 leaves ButtonRects unchanged and only adds the right side, which
        // LayoutToolButtons wouldn't repaint.
        InvalidateBoardRect(ViewImage->PlaceRect);
    }
    return result;
}

void TQzExeDM::MarkRecordPartsDirty(TObj* part) {
    if (part) RecordPartsDirtyOnPage(*part);
}

// Takes the part's bounds at the view's scale and shifts them by the origin, cut to whole pixels.
// Without a part or a board the result is a default rectangle.
IntRect TQzExeDM::PartScreenRect(TObj* part, bool small) {
    if (!part || !Board) return {};
    const TBoardViewTransform view = BoardWindowServices().ViewTransform();
    IntRect r = part->GetTransformedBounds(Board, view.ScaleX, view.ScaleY, nullptr);
    const std::int32_t ox = TruncInt(view.OriginX), oy = TruncInt(view.OriginY);
    r = {r.left - ox, r.top - oy, r.right - ox, r.bottom - oy};
    // With `small`, a part is reduced to a 32 x 32 square about its centre; text keeps its full
    // bounds unless its data is marked Reserved. Bounds of 100 to 200 across and 40 to 60 down
    // become 134 to 166 and 34 to 66.
    bool square = small && part->Kind != KindText;
    if (small && part->Kind == KindText) {
        const auto* text = dynamic_cast<const TTextObjData*>(part->KindData.get());
        square = text && text->Reserved;
    }
    if (square) {
        const std::int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        r = {cx - 16, cy - 16, cx + 16, cy + 16};
    }
    return r;
}

void TQzExeDM::FullScreenMItemClick() { BoardWindowServices().ToggleFullScreen(); }

}  // namespace tallisk

// The mini panel: a short row of buttons above the point where a gesture ended, offering to
// switch the tool, to act on the selected part, or on pages.  This unit decides when it opens,
// what kind it is, where its buttons lie and how the view draws them; the choices are in
// QzExeMiniPanelChoice.cpp.
#include <algorithm>

#include "board/BoardGeometry.h"
#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/TimeOfDay.h"
#include "imaging/Cursor.h"
#include "imaging/Image.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// Left edges of the buttons, in button widths of 50 from the anchor: the six-button row keeps the
// first three places of the five-button row.
constexpr std::int32_t kButtonLefts[7][6] = {{},
                                             {-25},
                                             {-50, 0},
                                             {-75, -25, 25},
                                             {-100, -50, 0, 50},
                                             {-125, -75, -25, 25, 75},
                                             {-125, -75, -25, 25, 75, 125}};

}  // namespace

// The mode sits in the low four bits, and the high bits are masked off: 0x23 gives 3 and is
// movable, 0x26 gives 6 and is not.
bool IsMovable(const TObj& part) {
    const std::int32_t mode = part.Settings.Bytes[6] & 0x0F;
    return mode >= 1 && mode <= 5;
}

// A table that accepts input but has no stored click mode reports 1, so the panel shows it with
// icon 23 instead of icon 19. A stored mode other than 0 is returned unchanged.
std::uint8_t ClickModeOf(const TObj& part) {
    const std::uint8_t mode = part.Settings.Bytes[5];
    if (mode == 0 && part.Kind == KindTable && part.KindData && part.KindData->HasInputEnabled()) return 1;
    return mode;
}

// The answer chooses between five and six buttons for the selected part. The board itself has no
// parent and so counts as having no content.
bool TQzExeDM::PageHasContent(const TObj* part) const {
    if (!part || !part->Parent) return false;
    if (part->Parent->Parent) return true;  // inside another part
    // The range test on CurPage protects the index into PageList below.
    if (part->Children.empty() || part->CurPage < 0 || part->CurPage >= part->PageCount()) return false;
    for (const auto& placement : part->PageList[static_cast<std::size_t>(part->CurPage)].Placements) {
        const TObj* child = placement->Child;
        if (!child) continue;
        const bool plain =
            child->Kind == KindPen || child->Kind == KindPaint || (child->Kind == KindDraw && child->Lock);
        // Pen strokes, paint and locked drawings do not count as content; one child of another
        // sort, such as an unlocked drawing, is enough.
        if (!plain) return true;
    }
    return false;
}

// The order of the tests matters: an open menu or a running drag rules the panel out, an open
// panel or keypad is left alone, and a selected part goes before the choice by tool.
void TQzExeDM::PopupMiniPanel(TObj* part, std::int32_t x, std::int32_t y) {
    TBoardWindowServices& window = BoardWindowServices();
    if (window.OpenMenuShown()) return;
    if (BoardTransfer().DragDropRunning()) {
        CloseMiniPanel();
        return;
    }
    if (MiniPanelKind != 0 || KeypadKind != 0) return;
    TObj* selected = SimMainServices().FocusPart();
    // With a part selected, a point on it, on something inside it, or on no part opens the part
    // panel, however long the press lasted. A point on some other part falls through to the tool
    // panel.
    if (selected && (!part || selected->ContainsPart(part))) {
        SnapshotLayer();
        ShowMiniPanel(6, x, y);
        return;
    }
    const std::int32_t pressed = window.LastPressTime(), released = window.LastReleaseTime();
    // A press held longer than TapMs opens no tool panel. A negative time skips the test.
    if (pressed >= 0 && released >= 0 && MsBetween(released, pressed) > TapMs) return;
    SnapshotLayer();
    std::int32_t kind = 2;
    // The arrow opens the panel on an empty place, since a point on a part returns here. Pen slots
    // get kind 3 and the remaining tools keep kind 2.
    if (ActiveTool == ToolArrow) {
        if (part) return;
        const bool overlay =
            BoardWindowModes().TransparentMode() && Board && Board->GetPageKind(Board->CurPage) == 1;
        kind = overlay ? 1 : 2;
    } else if (IsPenSlot(ActiveTool)) {
        kind = 3;
    }
    ShowMiniPanel(kind, x, y);
}

// The work goes in stages: decide whether the kind is allowed, note the anchor, keep the stroke or
// region, then lay out the buttons. A refusal in the first stage leaves the panel's fields
// untouched.
void TQzExeDM::ShowMiniPanel(std::int32_t kind, std::int32_t x, std::int32_t y) {
    if (kind == 11 || (BoardWindowModes().SlideShowRunning() && ActiveTool == ToolArrow)) return;
    const bool partKinds = kind == 4 || kind == 5 || kind == 6 || kind == 8;
    if (partKinds) {
        // The two flags work in opposite senses: bit 0x04 set blocks the kinds about parts and
        // regions, while the other kinds need bit 0x40 to be set.
        if (UiFlags & 0x04) return;
        if (kind == 4 && !SelectByPen) return;
        if ((kind == 5 || kind == 8) && StandaloneProgramMode) return;
    } else if (!(UiFlags & 0x40)) {
        return;
    }
    // The lowest bit keeps the stored time from being 0, at a cost of at most one millisecond:
    // midnight is stored as 1 and 2000 as 2001.
    MiniPanelTime = MsOfDay() | 1;
    MiniPanelX = x;
    MiniPanelY = y;
    MiniPanelAnchorRect = GestureRect;
    // This return comes after the time and anchor are stored but before MiniPanelKind is set, so
    // no panel opens although those values are new.
    if (kind == 3 && NoCursorChange && !(HideCursorWhileDrawing && PressCursor != CURHIDE)) return;

    SavedStrokeRect = {};
    SavedStrokeWidth = SavedStrokeHeight = 0;
    if ((kind == 4 || kind == 5) && WorkPlane && LayerPixels && ViewWidth > 0 && ViewHeight > 0) {
        // The straight line from the press to the release closes the stroke into a region.
        double ax = 0, ay = 0, bx = 0, by = 0;
        ViewToBoard(PointerX, PointerY, ax, ay);
        ViewToBoard(LastPointX, LastPointY, bx, by);
        // The factors turn board coordinates into layer coordinates. A layer 800 wide under a view
        // 1600 wide gives 1, and a layer as wide as the view gives 2.
        const double sx = 2.0 * LayerWidth / ViewWidth, sy = 2.0 * LayerHeight / ViewHeight;
        MarkStrokePath(TruncInt(ax * sx), TruncInt(ay * sy), TruncInt(bx * sx), TruncInt(by * sy));
        // The region is a copy of the work plane, so later work on the plane does not change it.
        // The copy must follow MarkStrokePath or the closing line would be missing.
        RegionBuffer = NewLayerBuffer(LayerWidth, LayerHeight, true);
        // The pixel count is formed in 64 bits, so a large layer can't overflow the product.
        if (RegionBuffer)
            std::copy_n(WorkPlane.get(), static_cast<std::size_t>(std::int64_t{LayerWidth} * LayerHeight),
                        RegionBuffer.get());
        RegionWidth = LayerWidth;
        RegionHeight = LayerHeight;
        RegionRect = GestureRect;
    }
    if ((kind >= 2 && kind <= 6) || kind == 9) SaveStrokeDiff(false);
    // A non-zero kind is what marks the panel as open for closing, hit tests and drawing.
    MiniPanelKind = kind;
    MiniPanelOldRect = GestureRect;
    MiniPanelHot = -1;

    const bool overlay =
        BoardWindowModes().TransparentMode() && Board && Board->GetPageKind(Board->CurPage) == 1;
    std::int32_t n = 1;
    if (kind == 6) n = PageHasContent(SimMainServices().FocusPart()) ? 6 : 5;
    if (kind == 8) n = 3;
    if (kind == 5) n = 2;
    // Over the transparent board these kinds gain a second button, which PaintMiniPanelButton puts
    // first in the row.
    if (kind >= 1 && kind <= 3 && overlay) n = 2;
    MiniPanelCount = n;

    // The buttons take the size of the bar's buttons.
    const double sx = ButtonTransforms[0].m[6] > 0 ? ButtonTransforms[0].m[6] : 1.0;
    const double sy = ButtonTransforms[0].m[10] > 0 ? ButtonTransforms[0].m[10] : 1.0;
    const std::int32_t bw = TruncInt(50 * sx), bh = TruncInt(50 * sy);
    const std::int32_t half = TruncInt(n * 50 * sx / 2);
    // The row starts 100 scaled units above the point, so near the top edge it is moved down to 0
    // and sideways towards the middle, clear of the pointer. At scale 1 with two buttons in a view
    // 1000 wide, x = 300 moves by 50 + 100 to 450.
    if (y - 100 * sy < 0) {
        y = TruncInt(100 * sy);
        const std::int32_t aside = TruncInt(n * 50 * sx / 2 + 100 * sx);
        x += x < ViewWidth / 2 ? aside : -aside;
    }
    // The row is then pushed back inside the view: with half = 50 and a width of 1000, x = 960
    // becomes 950. The right edge is handled last, so it wins when the row is wider than the view.
    if (x - half < 0) x = half;
    if (x + half > ViewWidth) x = ViewWidth - half;
    const std::int32_t top = TruncInt(y - 100 * sy);
    // Slot 9 holds the bounds of the buttons and slot 8 the wider frame. The old bounds are read
    // before being replaced, so both the old and the new place are repainted.
    const IntRect old = MiniPanelRects[9];
    IntRect all;
    for (std::int32_t i = 0; i < 8; ++i) {
        IntRect& r = MiniPanelRects[static_cast<std::size_t>(i)];
        if (i >= n) {
            r = {};
            continue;
        }
        // The table is unscaled: with two buttons at scale 1.5 the left edges are x - 75 and x,
        // and at a width of 75 the buttons touch without a gap.
        const std::int32_t left = x + TruncInt(kButtonLefts[n][i] * sx);
        r = {left, top, left + bw, top + bh};
        all = UnionNonEmpty(all, r);
    }
    if (!old.IsEmpty()) InvalidateBoardRect(old);
    MiniPanelRects[9] = all;
    InvalidateBoardRect(all);
    // The frame reaches from the buttons to the anchor, the point the panel was opened at, so the
    // pointer can go from there to a button that was pushed aside from the top edge.
    const std::int32_t margin = TruncInt(25 * sx);
    // MiniPanelX and MiniPanelY still hold the point as it was passed in, while x and y may have
    // been shifted by the edge handling.
    MiniPanelRects[8] =
        UnionRect(InflateRect(all, margin, margin),
                  InflateRect({MiniPanelX, MiniPanelY, MiniPanelX + 1, MiniPanelY + 1}, margin, margin));
}

void TQzExeDM::CloseMiniPanel() {
    if (MiniPanelKind == 0) return;
    // The bounds are needed for the repaint, so this has to come before they are cleared below.
    if (!MiniPanelRects[9].IsEmpty()) InvalidateBoardRect(MiniPanelRects[9]);
    MiniPanelKind = 0;
    MiniPanelCount = 0;
    MiniPanelHot = -1;
    MiniPanelOldRect = MiniPanelRects[9] = MiniPanelRects[8] = {};
}

// An open keypad counts as the panel too. For the panel itself the buttons are tested, not the
// frame around them.
bool TQzExeDM::IsOnMiniPanel(std::int32_t x, std::int32_t y) const {
    if (KeypadKind != 0 && KeypadImage && KeypadImage->PlaceRect.Contains(x, y)) return true;
    if (MiniPanelKind == 0) return false;
    for (std::int32_t i = 0; i < std::min(MiniPanelCount, 8); ++i)
        if (MiniPanelRects[static_cast<std::size_t>(i)].Contains(x, y)) return true;
    return false;
}

// The kind and the index select the picture, so code that acts on a choice has to count the
// buttons in this same order.
void TQzExeDM::PaintMiniPanelButton(TImg& picture, std::int32_t i, bool pressed) {
    const auto buttonImage = [&](std::int32_t tool) {
        const std::int32_t index = ButtonImageIndex(tool, pressed);
        const TImg* image = index >= 0 ? ButtonImages[static_cast<std::size_t>(index)].get() : nullptr;
        if (image && image->HasBuffer()) image->DrawOnto(picture, picture.PlaceRect, 255);
    };
    const auto icon = [&](std::int32_t n) { DrawToolIcon(picture, n, pressed); };
    const bool two = MiniPanelCount == 2;
    // When the last pen has no button on the bar, the first pen stands in for it.
    const std::int32_t pen = ButtonIndexOf(LastPenSlot) >= 0 ? LastPenSlot : ToolPenFirst;
    switch (MiniPanelKind) {
        case 3:
            if (two && i == 0)
                buttonImage(ToolArrow);
            else
                icon(6);
            break;
        case 4:
            icon(i == 0 ? 8 : 6);
            break;
        case 5:
            icon(i == 0 ? 18 : 24);
            break;
        case 6: {
            TObj* part = SimMainServices().FocusPart();
            if (!part) break;
            const bool six = MiniPanelCount == 6;
            // The five-button row lacks icon 17, so the front button moves from place 4 to place 3
            // and the last one from 5 to 4.
            const std::int32_t front = six ? 4 : 3;
            if (i == 0) {
                icon(IsMovable(*part) ? 16 : 15);
            } else if (i == 1) {
                const std::uint8_t v = ClickModeOf(*part);
                // Mode 0 gives icon 19, modes 1 to 15 give icon 23, and 16 or more give icon 20.
                icon(v == 0 ? 19 : v >= 16 ? 20 : 23);
            } else if (i == 2) {
                icon(38);
            } else if (i == 3 && six) {
                icon(17);
            } else if (i == front) {
                if (IsMovable(*part)) {
                    icon(part->IsTopmost() ? 14 : 39);
                } else {
                    // Drawing into the background: the front icon turned over.
                    TImg back(50, 50);
                    DrawToolIcon(back, 14, pressed);
                    // The colour to replace is sampled before the flip, because afterwards row 12
                    // holds what was row 37.
                    const std::uint32_t sample = back.Row(12)[12];
                    // Half of the rows are enough, since each swap settles two; going through all
                    // 50 would turn the picture back again.
                    for (std::int32_t y = 0; y < 25; ++y)
                        for (std::int32_t x = 0; x < 50; ++x) std::swap(back.Row(y)[x], back.Row(49 - y)[x]);
                    for (std::int32_t y = 0; y < 50; ++y)
                        for (std::int32_t x = 0; x < 50; ++x)
                            if (back.Row(y)[x] == sample) back.Row(y)[x] = 0xFF00C000u;
                    back.DrawOnto(picture, picture.PlaceRect, 255);
                }
            } else {
                icon(22);
            }
            break;
        }
        case 8:
            icon(i == 0 ? 27 : i == 1 ? 28 : 22);
            break;
        case 9:
            buttonImage(NextPenSlot);
            break;
        case 11:
            PaintButtonGlyph(pressed ? 9 : 0, picture);
            break;
        default:
            if (two && i == 0) {
                if (MiniPanelKind == 1)
                    icon(0);
                else
                    buttonImage(ToolArrow);
            } else {
                buttonImage(pen);
            }
            break;
    }
}

void TQzExeDM::DrawMiniPanel(TImg& image, const IntRect& rect) {
    if (MiniPanelKind == 0) return;
    TObjMatrix first = ButtonTransforms[0];
    if (first.m[6] <= 0 || first.m[10] <= 0) first = TObjMatrix::Identity();
    // The lower bound of 1 keeps the panel faintly drawn even when the idle alpha is 0.
    const std::int32_t alpha = std::clamp(IdleButtonAlpha, 1, 255);
    for (std::int32_t i = 0; i < std::min(MiniPanelCount, 8); ++i) {
        const IntRect& r = MiniPanelRects[static_cast<std::size_t>(i)];
        const IntRect part = Intersect(r, rect);
        if (part.IsEmpty()) continue;
        TImg picture(50, 50);
        if (!picture.HasBuffer()) continue;
        picture.Fill(0xC0FFFFFFu);
        PaintMiniPanelButton(picture, i, i == MiniPanelHot);
        // Clearing the four corner pixels takes the sharp corners off the white plate.
        for (const auto& [x, y] : {std::pair{0, 0}, {49, 0}, {0, 49}, {49, 49}}) picture.Row(y)[x] = 0;
        // The button keeps the bar's scale and takes its own position. SolveInverse must run after
        // the position is set, because the drawing call works from the inverse.
        TObjMatrix m = first;
        m.m[8] = r.left;
        m.m[11] = r.top;
        m.SolveInverse();
        picture.DrawTransformed(image, part, m.Inverse(), alpha, -25, -25);
    }
}

}  // namespace tallisk

// Tables as controls: the check box, checked from a value of 1, and the push button, 1 only while
// pressed, both showing the first cell.
#include <algorithm>

#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"
#include "tables/TableInternal.h"
#include "tables/TableObjData.h"
#include "tables/TableServices.h"

namespace tallisk {

namespace {

// The control's rectangle: the margin rectangle less a pixel on every side.
IntRect ControlRect(const IntRect& m) { return {m.left + 1, m.top + 1, m.right - 1, m.bottom - 1}; }

}  // namespace

// Paints from back to front: the wall, the mark for the state, then the frame. The state comes
// from column 0 and row 0 of the table, whatever rows the display shows, though a display with no
// rows draws nothing.
void TTableObjData::DrawCheckBox(TImg& image, const IntRect& margins, const TTableSettings& s,
                                 const TTableDisplay& d, const std::vector<std::int32_t>* /*rows*/,
                                 std::int32_t n) {
    const IntRect r = ControlRect(margins);
    AddDrawnRect(r);
    if (r.Width() <= 0 || r.Height() <= 0 || n == 0 || colcount == 0) return;
    const bool checked = LeadingDecimalNumber(CellText(0, 0)) >= 1;
    DrawDisplayWall(image, d, r, -1);
    // The box includes its right and bottom edge.
    const IntRect box{r.left, r.top, r.right + 1, r.bottom + 1};
    TObj* child = d.imgtype >= 2 ? FindChild(d.imgname) : nullptr;
    if (d.imgtype == 1) {
        image.FillRect(box, (checked ? d.imgcolore : d.imgcolors) | 0xFF000000u);
    } else if (child) {
        const std::int32_t pages = child->PageCount();
        TImg look(static_cast<std::int32_t>(r.Width()), static_cast<std::int32_t>(r.Height()));
        // With two or more pages, page 0 is the unchecked look and page 1 the checked one. A
        // single page is a mark drawn for the checked state alone, and the frame is still added
        // around it.
        if (pages > 1) {
            child->RenderPage(child, look, checked ? 1 : 0, 1.0, 1.0);
        } else if (checked) {
            child->RenderPage(child, look, 0, 1.0, 1.0);
        }
        look.DrawOnto(image, box, 255);
        // A two-state picture is the whole look.
        if (pages > 1) return;
    } else if (checked) {
        image.FillRect(box, 0xFF000000u);
    }
    // A frame is drawn even for a width of 0 or less, as one pixel, because the offsets below need
    // a positive width.
    const std::int32_t f = s.framelinewidth > 0 ? s.framelinewidth : 1;
    const std::int64_t x0 = std::int64_t{r.left} - image.PlaceRect.left;
    const std::int64_t y0 = std::int64_t{r.top} - image.PlaceRect.top;
    const std::int64_t W = r.Width();
    const std::int64_t H = r.Height();
    auto line = [&](std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb) {
        DrawStyledLine(image, static_cast<std::int32_t>(xa), static_cast<std::int32_t>(ya),
                       static_cast<std::int32_t>(xb), static_cast<std::int32_t>(yb), f, s.framelinetype,
                       s.framelinecolor | 0xFF000000u);
    };
    // Moves the lines inwards so that thick ones stay within the box. A width of 5 puts them 2
    // pixels in on every side; a width of 4 puts them 2 in at the top and left and 1 in at the
    // bottom and right. With a width of 1 they lie on the edges themselves.
    line(x0, y0 + f / 2, x0 + W, y0 + f / 2);
    line(x0, y0 + H - (f - 1) / 2, x0 + W, y0 + H - (f - 1) / 2);
    line(x0 + f / 2, y0, x0 + f / 2, y0 + H);
    line(x0 + W - (f - 1) / 2, y0, x0 + W - (f - 1) / 2, y0 + H);
}

// The state comes from the first cell unless a button hold is running, in which case the hold
// decides. The wall is chosen by that state, and the bevel is laid over it.
void TTableObjData::DrawPushButton(TImg& image, const IntRect& margins, const TTableSettings& /*s*/,
                                   const TTableDisplay& d, const std::vector<std::int32_t>* /*rows*/,
                                   std::int32_t n) {
    const IntRect r = ControlRect(margins);
    AddDrawnRect(r);
    if (r.Width() <= 0 || r.Height() <= 0 || n == 0 || colcount == 0) return;
    bool pressed = LeadingDecimalNumber(CellText(0, 0)) >= 1;
    if (HeldButton != 0) {
        // A value change stays visible for ten run steps, even when the value returned at once.
        TableServices().AddHeldTable(Owner());
        // This replaces the cell's state altogether, so during a hold the button can look pressed
        // while the cell is already back at 0.
        pressed = HeldButtonDown > 0;
    }
    // The last argument is the state, 1 for pressed and 0 for released; the check box and the
    // charts pass -1 because their wall has no states.
    DrawDisplayWall(image, d, r, pressed ? 1 : 0);
    if (d.imgsize <= 0) return;
    const std::int32_t f = d.imgsize;
    // The top byte is cleared because line() adds kBevelAlpha with an OR; bits left over from the
    // wall colour would change the bevel's alpha.
    const std::uint32_t c1 = d.wallcolor1 & 0x00FFFFFFu;
    const std::uint32_t c2 = d.wallcolor2 & 0x00FFFFFFu;
    const std::uint32_t shadow = MixPercent(c1, c2, pressed ? 60 : 80);
    // light is mixed from shadow, not from c2, so shadow has to be computed first. Both use other
    // percentages while pressed, which changes the bevel along with the wall.
    const std::uint32_t light = MixPercent(c1, shadow, pressed ? 40 : 60);
    constexpr std::uint32_t kBevelAlpha = 0xC0000000u;
    const std::int64_t x0 = std::int64_t{r.left} - image.PlaceRect.left;
    const std::int64_t y0 = std::int64_t{r.top} - image.PlaceRect.top;
    const std::int64_t W = r.Width();
    const std::int64_t H = r.Height();
    auto line = [&](std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb, std::int32_t width,
                    std::uint32_t colour) {
        DrawStyledLine(image, static_cast<std::int32_t>(xa), static_cast<std::int32_t>(ya),
                       static_cast<std::int32_t>(xb), static_cast<std::int32_t>(yb), width, 1,
                       colour | kBevelAlpha);
    };
    // Moves the thick shadow lines in from the bottom and right edges by half their width: 1 pixel
    // for a width of 4, 2 for a width of 5.
    const std::int64_t e = (f - 1) / 2;
    line(x0, y0 + H - e, x0 + W, y0 + H - e, f, shadow);
    line(x0 + W - e, y0, x0 + W - e, y0 + H, f, shadow);
    // The light edges are built from single lines, each one pixel shorter than the last, which
    // cuts their far ends at a slant. For f = 3 the top lines are W, W - 1 and W - 2 long. They
    // follow the shadow, so they lie over it where the two meet.
    for (std::int64_t i = 0; i < f; ++i) {
        line(x0, y0 + i, x0 + W - i, y0 + i, 1, light);
        line(x0 + i, y0, x0 + i, y0 + H - i, 1, light);
    }
}

}  // namespace tallisk

// Drawing a table part: the cached picture on a page, and the dispatcher that lays out the
// margins, the background and each display.
#include <algorithm>

#include "container/VFile.h"
#include "imaging/Animeffect.h"
#include "imaging/Image.h"
#include "imaging/Resample.h"
#include "kinds/KindStorage.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "tables/TableObjData.h"

namespace tallisk {

// Finds the part's picture in one of three ways: drawn anew when it is stale, taken from the cache
// when that has the right size, or read from the project file. An active animation effect is then
// applied to this copy, so the cache keeps the plain picture.
void TTableObjData::Draw(TImg& destination, const IntRect& /*clip*/, const TObjMatrix& transform,
                         std::int32_t alpha, double /*viewScaleX*/, double /*viewScaleY*/,
                         TObj* /*reference*/) {
    if (alpha <= 0 || !destination.HasBuffer()) return;
    TObj& owner = Owner();
    const std::int32_t w = owner.Width;
    const std::int32_t h = owner.Height;
    if (w <= 0 || h <= 0) return;
    const IntRect rect = CentredRect(w, h);
    std::unique_ptr<TImg> picture;
    TVFile* cache = PictureStream();
    if (ImageStale) {
        picture = std::make_unique<TImg>(rect);
        RenderToCache(picture.get());
    } else if (cache && cache->GetSize() == std::int64_t{w} * 4 * h) {
        picture = std::make_unique<TImg>(*cache, rect, rect);
    } else {
        if (!owner.Root || !owner.Root->PFile) return;
        TVFile stored(owner.Root->PFile.get(), KindFileName(owner, "1"));
        picture = ReadPictureFile(stored, w, h);
        // Fills the cache so that the next call can take the branch above and need not read the
        // project file.
        if (cache) picture->WritePixels(*cache, false);
    }
    picture->SourceFile = nullptr;
    if (const std::int32_t effect = owner.GetActiveAnimEffect(); effect != 0 && AnimEffectDM) {
        const double progress = owner.GetEffectProgress();
        // At the very start of an effect the picture is left as it is, since a progress of
        // practically zero skips the transition.
        if (progress > 1e-8)
            AnimEffectDM->DrawTransition(*picture, nullptr, owner.GetAnimEffect(), progress,
                                         &owner.TransitionState);
    }
    DrawImageTransformed(*picture, destination, destination.PlaceRect, transform.Inverse(), alpha, 0, 0);
}

// Draws the background and then the displays in list order, so later ones lie over earlier ones.
// Before each renderer runs, the loop sets the members it reads, such as Horizontal, FirstRow and
// LastCol; the chart methods therefore depend on being called from here. The result is the fault
// text, empty on success.
std::string TTableObjData::DrawDisplays(TImg& image) {
    Drawing = true;
    DrawnPagePos = Owner().PagePos;
    // Starts empty and is widened by AddDrawnRect as the renderers run, so it ends as the area
    // covering all displays.
    DrawnRect = {};
    DrawFault.clear();
    const IntRect margins = MarginRect(image.PlaceRect);
    DrawBackground(image, Settings);
    for (const auto& held : Displays) {
        const TTableDisplay& d = *held;
        ColorPerItem = d.changecolor1 && d.disptype != 5;
        ColorPerSeries = d.changecolor2 != 0;
        Horizontal = d.horzdisp && d.disptype <= 3;
        const ShownRange range = ComputeShownRange(d);
        FirstRow = range.firstRow;
        LastRow = range.lastRow;
        FirstCol = range.firstCol;
        LastCol = range.lastCol;
        SelectColumn = range.selectColumn;
        // The setting counts from 1, with 0 for no name column: 3 means column 2. A number beyond
        // the present columns also gives -1.
        NameColumn = d.colname >= 1 && d.colname <= colcount ? d.colname - 1 : -1;
        const std::int64_t shown = std::int64_t{LastRow} - FirstRow + 1;
        // An empty range of exactly 0 rows goes on, so that the renderer can still record its
        // rectangle; a negative one skips the display.
        if (shown < 0) continue;
        std::vector<std::int32_t> list;
        const std::vector<std::int32_t>* rows = nullptr;
        auto n = static_cast<std::int32_t>(shown);
        if (SelectColumn >= 0) {
            for (std::int32_t row = FirstRow; row <= LastRow; ++row) {
                if (RowPasses(SelectColumn, row)) list.push_back(row);
            }
            // rows points to the list even when no row passes, so a null pointer means an
            // unfiltered, continuous run from FirstRow. n must be taken from the same list, since
            // ShownRow indexes it unchecked.
            rows = &list;
            n = static_cast<std::int32_t>(list.size());
        }
        using Renderer =
            void (TTableObjData::*)(TImg&, const IntRect&, const TTableSettings&, const TTableDisplay&,
                                    const std::vector<std::int32_t>*, std::int32_t);
        // The position in this table is the display type. The type numbers in ControlEnabled,
        // CaptionsForType and KeepScaleRoom rely on this order, so new renderers belong at the
        // end.
        static constexpr Renderer kRenderers[] = {
            &TTableObjData::DrawGrid,      &TTableObjData::DrawLineChart, &TTableObjData::DrawAreaChart,
            &TTableObjData::DrawBarChart,  &TTableObjData::DrawPieChart,  &TTableObjData::DrawBubbleChart,
            &TTableObjData::DrawTimeChart, &TTableObjData::DrawCheckBox,  &TTableObjData::DrawPushButton};
        if (d.disptype >= 0 && d.disptype < static_cast<std::int32_t>(std::size(kRenderers)))
            (this->*kRenderers[d.disptype])(image, margins, Settings, d, rows, n);
        // A fault stops the remaining displays but still passes through the reset of Drawing
        // below. What has been painted so far stays on the image.
        if (!DrawFault.empty()) break;
    }
    Drawing = false;
    return DrawFault;
}

// Types up to 5 are colour fills, while higher ones name a child part. If that child is not found,
// nothing is drawn.
void TTableObjData::DrawBackground(TImg& image, const TTableSettings& s) {
    if (!image.HasBuffer() || s.backtype == 0) return;
    const IntRect& p = image.PlaceRect;
    if (s.backtype <= 5) {
        FillWall(image, p, s.backtype, s.backcolor1 & 0x00FFFFFFu, s.backcolor2 & 0x00FFFFFFu);
    } else if (TObj* back = FindChild(s.backname)) {
        DrawChildFitted(*back, image, {p.left, p.top, p.right - 1, p.bottom - 1}, -1);
    }
}

// Margins count in half percents, rounded to the nearest pixel: 10 on a width of 400 is (4000 +
// 100) / 200 = 20. The right and bottom edges move in by one more pixel, so even without margins
// they name the last pixel instead of the one after it. The sums are made in 64 bits and clamped
// to the 32-bit range.
IntRect TTableObjData::MarginRect(const IntRect& r) const {
    const std::int64_t w = r.Width();
    const std::int64_t h = r.Height();
    auto part = [](std::int64_t size, std::int32_t margin) { return (size * margin + 100) / 200; };
    auto at = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return {at(r.left + part(w, MarginLeft)), at(r.top + part(h, MarginTop)),
            at(r.right - (part(w, MarginRight) + 1)), at(r.bottom - (part(h, MarginBottom) + 1))};
}

// Positions are percentages of the margin rectangle, with the end measured back from the far edge.
// On a width of 500, a start of 10 and an end of 90 take 50 pixels from either side. A value of 0
// or less leaves its edge alone. A start beyond the end gives a negative width, which BeginChart
// turns away.
IntRect TTableObjData::DisplayRect(const IntRect& m, const TTableDisplay& d) const {
    const std::int64_t w = m.Width();
    const std::int64_t h = m.Height();
    std::int64_t left = m.left;
    std::int64_t right = m.right;
    std::int64_t top = m.top;
    std::int64_t bottom = m.bottom;
    if (d.xdispspos > 0) left = m.left + (d.xdispspos * w + 50) / 100;
    if (d.xdispepos > 0) right = m.right - (w * (100 - d.xdispepos) + 50) / 100;
    if (d.ydispspos > 0) top = m.top + (d.ydispspos * h + 50) / 100;
    if (d.ydispepos > 0) bottom = m.bottom - (h * (100 - d.ydispepos) + 50) / 100;
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right),
            static_cast<std::int32_t>(bottom)};
}

// Grows DrawnRect to cover r as well. The first rectangle is copied rather than merged, because
// merging with the empty start value would stretch the area to the origin.
void TTableObjData::AddDrawnRect(const IntRect& r) {
    if (r.IsEmpty()) return;
    if (DrawnRect.IsEmpty()) {
        DrawnRect = r;
        return;
    }
    DrawnRect = {std::min(DrawnRect.left, r.left), std::min(DrawnRect.top, r.top),
                 std::max(DrawnRect.right, r.right), std::max(DrawnRect.bottom, r.bottom)};
}

}  // namespace tallisk

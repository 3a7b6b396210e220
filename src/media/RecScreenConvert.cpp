// The recording stream becomes pages of an image part: whole pictures where much of the area
// changed, small patch parts over the last whole picture where little did, a cursor part with
// one page per cursor shape and, when chosen, a mouse part that shows the buttons.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "container/File.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "kinds/ImageObjData.h"
#include "media/RecScreenCore.h"
#include "media/Soundobjdata.h"
#include "media/Wave.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

// Largest width or height for which patch parts are used. ChangedRowBands compares no rows beyond
// it, so StorePageImage must store larger areas whole, or changes further down would be missed.
constexpr std::int32_t kMaxBandRows = 4096;

// Null when the part has no kind data or data of another kind, so callers test the result before
// use.
TImageObjData* ImageData(TObj& part) { return dynamic_cast<TImageObjData*>(part.KindData.get()); }

// Compares whole rows byte by byte, alpha included. Both images need the same width, as the length
// comes from `a` alone.
bool RowsDiffer(const TImg& a, const TImg& b, std::int32_t y) {
    return std::memcmp(a.Row(y), b.Row(y), static_cast<std::size_t>(a.Width) * 4) != 0;
}

// Appends a copy of page `index` (the last page): all placements, or with `keepA` only those of
// `keepA` and `keepB`.
void AppendPageCopy(TObj& part, std::int32_t index, const TObj* keepA, const TObj* keepB) {
    TPageEntry entry;
    entry.Text = "\t";
    entry.Text += part.GetPageName(index);
    // With `keepA` null the filter is off and `keepB` has no effect. Placements are cloned, so the
    // two pages hold separate placement objects that refer to the same children.
    for (const auto& placement : part.PageList[static_cast<std::size_t>(index)].Placements)
        if (!keepA || placement->Child == keepA || (keepB && placement->Child == keepB))
            entry.Placements.push_back(std::make_unique<TPlacement>(*placement));
    if (TImageObjData* data = ImageData(part)) data->InsertPage(index, index);
    part.PageList.push_back(std::move(entry));
    part.AssignPageIds();
    // Inserting an entry in front of itself gives both pages the same value: times {100, 40} with
    // index 1 become {100, 40, 40}. A list too short to hold `index` is left alone.
    if (part.PageTimes && static_cast<std::int32_t>(part.PageTimes->size()) > index)
        part.PageTimes->insert(part.PageTimes->begin() + index,
                               (*part.PageTimes)[static_cast<std::size_t>(index)]);
    if (part.PageEffects && static_cast<std::int32_t>(part.PageEffects->size()) > index)
        part.PageEffects->insert(part.PageEffects->begin() + index,
                                 (*part.PageEffects)[static_cast<std::size_t>(index)]);
    part.AdjustChildPageRefs(-1, index + 1);
}

// A 32 x 32 page per cursor shape; the table's serials become hotspot codes (x x 100 + y, -1 for
// no cursor).
std::vector<std::int32_t> BuildCursorPages(TObj& cursorPart, const std::vector<TRecCursorEntry>& cursors) {
    // The result runs parallel to the pages: entry i belongs to page i and to cursor serial i.
    // ConvertRecording relies on this when it uses one cursor index for both the hotspot and the
    // page.
    std::vector<std::int32_t> hotspots;
    TImageObjData* data = ImageData(cursorPart);
    for (std::size_t i = 0; i < cursors.size(); ++i) {
        TImg picture(32, 32);
        const auto& shape = cursors[i].Shape;
        if (shape) {
            // A hotspot at 5, 12 becomes 512, which ConvertRecording takes apart again with / 100
            // and % 100. This works only while HotY stays below 100.
            hotspots.push_back(shape->HotX * 100 + shape->HotY);
            for (std::int32_t y = 0; y < 32; ++y)
                for (std::int32_t x = 0; x < 32; ++x) {
                    std::uint32_t pixel = 0;
                    // Shapes larger than 32 x 32 are cut at the right and bottom; smaller ones
                    // leave the rest of the page clear.
                    if (x < shape->Width && y < shape->Height) {
                        const std::uint32_t p = shape->Argb[static_cast<std::size_t>(y) * shape->Width + x];
                        const std::uint32_t a = p >> 24;
                        // Drawn over white; where the cursor shows nothing the page is clear.
                        auto over = [a](std::uint32_t c) { return (c * a + 255 * (255 - a) + 127) / 255; };
                        if (a)
                            pixel = 0xFF000000u | over(p >> 16 & 0xFF) << 16 | over(p >> 8 & 0xFF) << 8 |
                                    over(p & 0xFF);
                    }
                    picture.Row(y)[x] = pixel;
                }
        } else {
            hotspots.push_back(-1);
        }
        // The new part's own first page takes the first shape. Later shapes need a page appended
        // before their picture can be set on it.
        if (i > 0) AppendPageCopy(cursorPart, cursorPart.PageCount() - 1, nullptr, nullptr);
        if (data) data->SetPageImage(static_cast<std::int32_t>(i), &picture, nullptr);
    }
    return hotspots;
}

// The built-in mouse under `parent`: a page per button state (bit 0 left, 1 right, 2 middle).
TObj* BuiltInMousePart(TObj& parent) {
    auto* mouse = new TObj(&parent, "ﾏｳｽ", KindImage, -1);
    constexpr std::int32_t w = 24, h = 36;
    mouse->SetSize(w, h, nullptr);
    TImageObjData* data = ImageData(*mouse);
    // The page number is the button bits themselves, so left and right together are page 3, and
    // ConvertRecording can hand the recorded buttons straight to SetPagePos.
    for (std::int32_t buttons = 0; buttons < 8; ++buttons) {
        TImg picture(w, h);
        // The drawing calls get coordinates offset by the corner of PlaceRect; `box` adds that
        // offset so the shapes below can count from 0.
        const IntRect& at = picture.PlaceRect;
        auto box = [&at](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
            return IntRect{at.left + l, at.top + t, at.left + r, at.top + b};
        };
        // The dark ellipse comes first and the light one, a pixel smaller on each side, goes over
        // it, which leaves a dark outline. The pressed marks come last so that they stay visible.
        picture.FillEllipse(box(0, 0, w, h), 0xFF404040u);
        picture.FillEllipse(box(1, 1, w - 1, h - 1), 0xFFF0F0F0u);
        picture.FillRect(box(1, 13, w - 1, 14), 0xFF404040u);
        picture.FillRect(box(w / 2, 1, w / 2 + 1, 13), 0xFF404040u);
        const std::uint32_t pressed = 0xFFE03020u;
        if (buttons & 1) picture.FillRect(box(3, 3, w / 2 - 1, 12), pressed);
        if (buttons & 2) picture.FillRect(box(w / 2 + 2, 3, w - 3, 12), pressed);
        if (buttons & 4) picture.FillRect(box(w / 2 - 2, 4, w / 2 + 3, 10), pressed);
        if (buttons > 0) AppendPageCopy(*mouse, buttons - 1, nullptr, nullptr);
        if (data) data->SetPageImage(buttons, &picture, nullptr);
    }
    return mouse;
}

// Pixels of recorded rows into the current frame.
void ConvertRows(const std::uint8_t* rows, std::int32_t first, std::int32_t last, std::int32_t pitch,
                 std::int32_t bits, TImg& frame) {
    // `rows` begins with row `first`, not with row 0 of the frame, and both ends of the range are
    // included. Rows are `pitch` bytes apart, whatever part of that the pixels fill.
    for (std::int32_t y = first; y <= last; ++y) {
        const std::uint8_t* src = rows + std::int64_t{y - first} * pitch;
        std::uint32_t* dst = frame.Row(y);
        for (std::int32_t x = 0; x < frame.Width; ++x) {
            if (bits == 24) {
                const std::uint8_t* p = src + 3 * x;
                // The three bytes are blue, green, red: 01 02 03 becomes 0xFF030201.
                dst[x] = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
            } else {
                std::uint32_t v;
                std::memcpy(&v, src + 4 * x, 4);
                // Alpha is forced to opaque because the later row comparison looks at all four
                // bytes; differing alpha in the recording would otherwise count as a changed
                // picture.
                dst[x] = v | 0xFF000000u;
            }
        }
    }
}

// Chooses for a page between a whole picture and patch parts. The caller keeps `base`, the last
// whole picture, and passes the same image each time. Patches leave it untouched, so a later frame
// is compared with that whole picture and not with the previous page; its patches must therefore
// cover all differences by themselves.
class TPageMaker {
public:
    TPageMaker(TObj& part, std::int32_t w, std::int32_t h) : part_(part), w_(w), h_(h) {}

    // True when the frame becomes the page's own picture (the base is then the frame); false when
    // patch parts were placed on page `a` instead.
    bool StorePageImage(std::int32_t a, const TImg& frame, TImg& base) {
        // An oversize area is treated like the first page each time, so it is stored whole.
        if (w_ > kMaxBandRows || h_ > kMaxBandRows) a = 0;
        if (a == 0) {
            std::memcpy(base.Pixels.get(), frame.Pixels.get(), static_cast<std::size_t>(w_) * h_ * 4);
            counter_ = 0;
            return true;
        }
        const std::vector<TRowBand> bands = ChangedRowBands(frame, base);
        std::int64_t changed = 0;
        for (const TRowBand& band : bands)
            changed += std::int64_t{band.Bottom - band.Top} * (band.Right - band.Left);
        // The count is of band rectangles, not of single changed pixels. In a 100 x 100 area,
        // bands covering 5000 pixels are enough to store the whole picture.
        if (changed >= std::int64_t{w_} * h_ / 2) {
            std::memcpy(base.Pixels.get(), frame.Pixels.get(), static_cast<std::size_t>(w_) * h_ * 4);
            return true;
        }
        std::vector<const TObj*> placedNow;
        for (const TRowBand& band : bands) {
            // One pixel of margin is added on each side, held inside the area. Columns 11 up to 20
            // grow to 10 up to 21, which is 11 wide; rounded up to even that is 12, and the
            // minimum makes it 16.
            const std::int32_t top = std::max(0, band.Top - 1), bottom = std::min(h_, band.Bottom + 1);
            const std::int32_t left = std::max(0, band.Left - 1), right = std::min(w_, band.Right + 1);
            const std::int32_t pw = std::max(16, (right - left + 1) / 2 * 2);
            const std::int32_t ph = std::max(16, (bottom - top + 1) / 2 * 2);
            TImg patch(pw, ph);
            for (std::int32_t y = top; y < bottom; ++y)
                std::memcpy(patch.Row(y - top), frame.Row(y) + left,
                            static_cast<std::size_t>(right - left) * 4);
            // Positions are those of the patch's centre, measured from the area's centre with y
            // growing upwards. In a 640 x 480 area a 16 x 16 patch at left 100, top 50 gets x = 8
            // + 100 - 320 = -212 and y = 240 - 8 - 50 = 182.
            const double x = pw / 2 + left - w_ / 2;
            const double yy = h_ / 2 - ph / 2 - top;
            // A patch already made for an earlier page is placed again if one matches, so content
            // that comes and goes at one spot does not add a new part each time.
            TObj* used = Reuse(a, patch, x, yy, placedNow);
            if (!used) {
                used = new TObj(&part_, "Image_" + std::to_string(counter_++), KindImage, -1);
                used->Settings.DragByte() = 0;
                used->SetSize(pw, ph, nullptr);
                if (TImageObjData* data = ImageData(*used)) data->SetPageImage(0, &patch, nullptr);
            }
            placedNow.push_back(used);
            used->SetX(x);
            used->SetY(yy);
        }
        return false;
    }

private:
    // Looks from the newest child backwards for one with the same kind, size, position and
    // picture, and adds a placement for it to page `a`. Null tells the caller to make a new part.
    TObj* Reuse(std::int32_t a, const TImg& patch, double x, double y,
                const std::vector<const TObj*>& placedNow) {
        // Only failed picture comparisons count towards the limit of three; children ruled out by
        // kind, size or position do not use it up.
        std::int32_t failed = 0;
        for (auto it = part_.Children.rbegin(); it != part_.Children.rend() && failed < 3; ++it) {
            TObj& child = **it;
            if (std::find(placedNow.begin(), placedNow.end(), &child) != placedNow.end()) continue;
            if (child.Kind != KindImage || child.Width != patch.Width || child.Height != patch.Height)
                continue;
            // Exact comparison of doubles works here, as both coordinates come from whole-number
            // arithmetic in StorePageImage.
            if (child.X != x || child.Y != y) continue;
            TImageObjData* data = ImageData(child);
            if (!data || !data->PageEqualsImage(0, patch)) {
                ++failed;
                continue;
            }
            auto placement = std::make_unique<TPlacement>();
            placement->Child = &child;
            placement->X = x;
            placement->Y = y;
            part_.PageList[static_cast<std::size_t>(a)].Placements.push_back(std::move(placement));
            child.ApplyPlacement(nullptr);
            return &child;
        }
        return nullptr;
    }

    TObj& part_;
    std::int32_t w_, h_;
    // Number for the next patch name. It returns to 0 with the first page or an oversize one, and
    // runs on past other whole pictures.
    std::int32_t counter_ = 0;
};

}  // namespace

// Gathers differing rows into bands, cuts tall bands, then finds the columns of each piece. Bottom
// and Right lie one past the last changed row and column. Equal images give an empty list, for
// which StorePageImage places no patch. `base` must have the frame's width and at least as many
// rows as are compared.
std::vector<TRowBand> ChangedRowBands(const TImg& frame, const TImg& base) {
    const std::int32_t w = frame.Width, h = std::min(frame.Height, kMaxBandRows);
    std::vector<TRowBand> bands;
    bool open = false;
    for (std::int32_t y = 0; y < h; ++y) {
        const bool differs = RowsDiffer(frame, base, y);
        if (differs && !open) {
            // At most 16 unchanged rows since the last band: that band goes on.
            if (!bands.empty() && y - bands.back().Bottom <= 16)
                bands.back().Bottom = y + 1;
            else
                bands.push_back({y, y + 1, 0, 0});
            open = true;
        } else if (differs) {
            bands.back().Bottom = y + 1;
        } else {
            open = false;
        }
    }
    std::vector<TRowBand> split;
    for (TRowBand band : bands) {
        // A band of 100 rows becomes pieces of 32, 32 and 36. Cutting only above 48 keeps the last
        // piece at 17 rows or more, so no thin strip is left over.
        while (band.Bottom - band.Top > 48) {
            split.push_back({band.Top, band.Top + 32, 0, 0});
            band.Top += 32;
        }
        split.push_back(band);
    }
    for (TRowBand& band : split) {
        // The limits start crossed and move outwards. A row is searched only outside the range
        // found so far, as a difference inside it could not widen the piece.
        std::int32_t left = w, right = 0;
        for (std::int32_t y = band.Top; y < band.Bottom; ++y) {
            const std::uint32_t* a = frame.Row(y);
            const std::uint32_t* b = base.Row(y);
            for (std::int32_t x = 0; x < left; ++x)
                if (a[x] != b[x]) {
                    left = x;
                    break;
                }
            for (std::int32_t x = w - 1; x >= right; --x)
                if (a[x] != b[x]) {
                    right = x + 1;
                    break;
                }
        }
        band.Left = std::min(left, right);
        band.Right = right;
    }
    return split;
}

// Replays the records into `frame` and the cursor variables and makes a page when a time slot ends
// with something changed. Records with equal SlotTime are gathered first, so one page shows their
// joint result. An area without width or height leaves the part as it was.
void ConvertRecording(TObj& part, TVFile& stream, const TRecConversion& c) {
    const std::int32_t w = c.Area.Width(), h = c.Area.Height();
    if (w <= 0 || h <= 0) return;
    static const std::vector<TRecCursorEntry> kNoCursors;
    const std::vector<TRecCursorEntry>& cursors = c.Cursors ? *c.Cursors : kNoCursors;
    // The list needs its entry for page 0 first, because AppendPageCopy only extends a list that
    // exists.
    if (!part.PageTimes) part.PageTimes = std::vector<std::int32_t>{part.Settings.DefaultPageTime()};
    const std::int32_t size = stream.GetSize();
    stream.Seek(0);
    const std::int32_t pitch = RecRowPitch(c.BitsPerPixel, w);
    std::vector<std::uint8_t> rows;

    // The cursor part.
    TObj* cursorPart = new TObj(&part, "CursorImg", KindImage, -1);
    cursorPart->Clip = true;
    cursorPart->Settings.StepAnim() = 1;
    cursorPart->SetSize(32, 32, nullptr);
    if (c.CursorDisplay >= 1 && c.CursorDisplay <= 4) {
        cursorPart->SetScaleX(c.CursorDisplay);
        cursorPart->SetScaleY(c.CursorDisplay);
    }
    const std::vector<std::int32_t> hotspots = BuildCursorPages(*cursorPart, cursors);

    // The mouse part.
    TObj* mousePart = nullptr;
    // Choices 3 and 4 show the mouse at double size; values outside 1 to 4 make no mouse part, and
    // the loop then ignores button changes.
    if (c.MousePart >= 1 && c.MousePart <= 4) {
        mousePart = BuiltInMousePart(part);
        if (c.MousePart >= 3) {
            mousePart->SetScaleX(2.0);
            mousePart->SetScaleY(2.0);
        }
        mousePart->Clip = true;
        mousePart->Settings.DragByte() = 4;
        mousePart->Settings.StepAnim() = 1;
    }

    TImg frame(w, h);
    // Areas for which no rows have been recorded yet show as opaque black.
    frame.Fill(0xFF000000u);
    TImg base(w, h);
    TPageMaker maker(part, w, h);
    std::int32_t page = 0, lastElapsed = 0;
    std::int32_t cursorIndex = 0, cursorX = 0, cursorY = 0, buttons = 0;
    std::int32_t keptIndex = -1, keptX = -1, keptY = -1, keptButtons = -1;
    std::int32_t hx = 0, hy = 0;
    // `imageChanged` starts true so that the first page made stores a whole picture even when its
    // slot held only a cursor record. Until then `base` has nothing to compare with.
    bool imageChanged = true, changed = false;
    const bool showCursor = c.CursorDisplay >= 1 && c.CursorDisplay <= 4;

    TRecRecord record;
    if (!ReadRecRecord(stream, record)) return;
    // Page times are counted from the first record, so the recording need not start at time 0.
    const std::int32_t firstTime = record.SlotTime;
    std::int32_t slotTime = firstTime;
    for (;;) {
        // A false answer stops the conversion but keeps the pages made so far, and the parts still
        // get their final settings after the loop. The 64-bit product keeps long streams from
        // overflowing.
        if (c.Progress && size > 0 &&
            !c.Progress(static_cast<std::int32_t>(std::int64_t{stream.GetPosition()} * 100 / size)))
            break;
        if (record.Code == RecEndCode) break;
        if (record.Code == RecRowsCode) {
            const std::int32_t first = record.Fields[0], last = record.Fields[1];
            // Rows outside the area end the conversion like an unknown record.
            if (first < 0 || last < first || last >= h) break;
            rows.resize(static_cast<std::size_t>(last - first + 1) * pitch);
            // The remaining length is checked before reading, so a stream cut off within the rows
            // ends the conversion without changing the frame.
            if (size - stream.GetPosition() < static_cast<std::int32_t>(rows.size()) ||
                stream.Read(rows.data(), static_cast<std::int32_t>(rows.size())) !=
                    static_cast<std::int32_t>(rows.size()))
                break;
            ConvertRows(rows.data(), first, last, pitch, c.BitsPerPixel, frame);
            imageChanged = changed = true;
        } else if (record.Code == RecCursorCode) {
            cursorIndex = record.Fields[0];
            cursorX = record.Fields[1];
            cursorY = record.Fields[2];
            buttons = record.Fields[3];
            // A cursor record that repeats the last state makes no page. Button changes count only
            // when there is a mouse part to show them.
            if ((showCursor || mousePart) && (cursorIndex != keptIndex || cursorX != keptX ||
                                              cursorY != keptY || (mousePart && buttons != keptButtons))) {
                keptIndex = cursorIndex;
                keptX = cursorX;
                keptY = cursorY;
                keptButtons = buttons;
                changed = true;
            }
        } else {
            break;
        }
        // The next record is read before the page is made, since its time tells when this slot
        // ends. A failed read counts as the end, so the slot gathered last still becomes a page.
        if (!ReadRecRecord(stream, record)) record.Code = RecEndCode;
        if (record.Code != RecEndCode && record.SlotTime == slotTime) continue;
        slotTime = record.SlotTime;
        const std::int32_t elapsed = slotTime - firstTime;
        if (!changed) continue;

        // After a picture change the copy keeps just the cursor and mouse, because the old patches
        // are replaced by a new set against `base`. Otherwise the picture is the same and the
        // patches must stay.
        if (page > 0) AppendPageCopy(part, page - 1, imageChanged ? cursorPart : nullptr, mousePart);
        // A page lasts until the next record's time. Time from a slot without changes is carried
        // to the next page made: if the last page ended at 50 and the next one ends at 200, that
        // one gets 150.
        part.SetPageTime(page, elapsed - lastElapsed);
        lastElapsed = elapsed;
        part.SetPagePos(page);
        if (imageChanged && maker.StorePageImage(page, frame, base))
            if (TImageObjData* data = ImageData(part)) data->SetPageImage(page, &base, nullptr);
        // A shape without a cursor, or an index outside the table, keeps the previous hotspot.
        if (cursorIndex >= 0 && cursorIndex < static_cast<std::int32_t>(hotspots.size()) &&
            hotspots[static_cast<std::size_t>(cursorIndex)] != -1) {
            hx = hotspots[static_cast<std::size_t>(cursorIndex)] / 100;
            hy = hotspots[static_cast<std::size_t>(cursorIndex)] % 100;
        }
        cursorPart->SetPagePos(cursorIndex);
        const double sx = cursorPart->GetScaleX(), sy = cursorPart->GetScaleY();
        // The scaled hotspot is taken off to find the picture's corner, then half the scaled size
        // leads to its centre. With x 200, hotspot 5, scale 2, area left 100 and width 640 this is
        // 200 - 10 - 100 - 320 = -230, plus 32 = -198.
        cursorPart->SetX(std::trunc(cursorX - sx * hx - c.Area.left - w / 2) + 32 * sx * 0.5);
        cursorPart->SetY(std::trunc(h / 2 - (cursorY - sy * hy - c.Area.top)) - 32 * sy * 0.5);
        if (mousePart) {
            const double wx = (cursorX - c.Area.left) - w / 2, wy = h / 2 - (cursorY - c.Area.top);
            const double msx = mousePart->GetScaleX(), msy = mousePart->GetScaleY();
            if (buttons == static_cast<std::int32_t>(mousePart->PagePos) || page == 0) {
                if (buttons != static_cast<std::int32_t>(mousePart->PagePos)) mousePart->SetPagePos(buttons);
            } else {
                // The buttons changed after the first page: the page just made keeps the old state
                // for no time, and a copy shows the new one for the slot's time.
                const std::int32_t time = part.GetPageTime(page);
                // If page 4 had 80, it now has 0 and its copy, page 5, gets 80, so the total
                // length stays the same. The time is read beforehand because the copy takes over
                // the 0.
                part.SetPageTime(page, 0);
                AppendPageCopy(part, page, nullptr, nullptr);
                ++page;
                part.SetPagePos(page);
                part.SetPageTime(page, time);
                mousePart->SetPagePos(buttons);
            }
            // The mouse's top left corner sits at the cursor position: at scale 1 its centre is 12
            // to the right and 18 below, y growing upwards.
            mousePart->SetX(wx + mousePart->Width * msx * 0.5);
            mousePart->SetY(wy - mousePart->Height * msy * 0.5);
        }
        ++page;
        changed = imageChanged = false;
        if (record.Code == RecEndCode) break;
    }
    // The cursor part exists even when it is not to be shown, because the page copies above name
    // it as the placement to keep.
    if (showCursor)
        cursorPart->SetZOrder(0x8000, 100000, nullptr);
    else
        cursorPart->Local = true;
    if (mousePart) mousePart->SetZOrder(0x8000, 100000, nullptr);
}

std::unique_ptr<TObj> StillImagePart(const platform::Bitmap& desktop, const platform::ScreenRect& area) {
    auto part = std::make_unique<TObj>(nullptr, "Image", KindImage, -1);
    const std::int32_t w = area.Width(), h = area.Height();
    part->SetSize(w, h, nullptr);
    TImg picture(w, h);
    for (std::int32_t y = 0; y < h; ++y) {
        const std::int32_t sy = y + area.top;
        for (std::int32_t x = 0; x < w; ++x) {
            const std::int32_t sx = x + area.left;
            std::uint32_t p = 0;
            // The area may reach beyond the desktop, also to negative coordinates; pixels there
            // become opaque black instead of being read.
            if (sx >= 0 && sy >= 0 && sx < desktop.Width && sy < desktop.Height) p = desktop.Row32(sy)[sx];
            picture.Row(y)[x] = p | 0xFF000000u;
        }
    }
    if (TImageObjData* data = ImageData(*part)) data->SetPageImage(0, &picture, nullptr);
    return part;
}

// Sets the playback options and, when there is sound, puts a cover page in front and adds a sound
// part holding the encoded recording. Without sound it stops after the options, and the pages stay
// as they are.
void FinishRecordedPart(TObj& part, const std::optional<TRecSoundFormat>& sound,
                        const std::vector<std::uint8_t>& pcm) {
    part.SetPagePos(0);
    part.SetAnimCount(1);
    part.Settings.AutoZeroPage() = 1;
    if (part.PageCount() > 1) part.Settings.AnimModeCode() = 3;
    if (!sound) return;
    // The cover page: a copy of page 0 in front of it.
    TPageEntry cover;
    cover.Text = "\t";
    for (const auto& placement : part.PageList.front().Placements)
        cover.Placements.push_back(std::make_unique<TPlacement>(*placement));
    // The image data, page list, times and effects all gain an entry at the front, so that index n
    // still means the same page in each of them.
    if (TImageObjData* data = ImageData(part)) data->InsertPage(0, 0);
    part.PageList.insert(part.PageList.begin(), std::move(cover));
    part.AssignPageIds();
    if (part.PageTimes && !part.PageTimes->empty())
        part.PageTimes->insert(part.PageTimes->begin(), part.PageTimes->front());
    if (part.PageEffects && !part.PageEffects->empty())
        part.PageEffects->insert(part.PageEffects->begin(), part.PageEffects->front());
    TObj* soundPart = new TObj(&part, "Sound", KindSound, 1);
    soundPart->SetSize(32, 32, nullptr);
    soundPart->Local = true;
    soundPart->Settings.DispAnim() = 1;
    soundPart->Settings.AutoZeroPage() = 1;
    TWaveFormat format;
    format.Channels = static_cast<std::uint16_t>(sound->Channels);
    format.SamplesPerSec = static_cast<std::uint32_t>(sound->Rate);
    format.BitsPerSample = static_cast<std::uint16_t>(sound->Bits);
    format.BlockAlign = static_cast<std::uint16_t>(sound->BlockAlign());
    format.AvgBytesPerSec = static_cast<std::uint32_t>(sound->BytesPerSecond());
    TPFile* scratchContainer = FileM ? FileM->ScratchPFile() : nullptr;
    TSoundObjData* data = SoundDataOf(*soundPart);
    // Without a scratch container or a target stream the sound part is still added, but no samples
    // are stored in it.
    if (scratchContainer && data && data->Stream()) {
        TVFile raw(scratchContainer, "*RecSound");
        // The scratch stream has a fixed name, so it is emptied before use and again after
        // encoding; otherwise old samples could be encoded too, and the raw copy would stay
        // behind.
        raw.Clear();
        if (!pcm.empty()) raw.Write(pcm.data(), static_cast<std::int32_t>(pcm.size()));
        data->Stream()->Clear();
        TWaveM::EncodePcm(format, raw, *data->Stream());
        raw.Clear();
    }
    soundPart->SetY(0);
}

}  // namespace tallisk

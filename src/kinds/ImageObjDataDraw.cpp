// Image parts on screen and in bulk: drawing the current page through the part's transform with
// the page-change transition, the content bounds, re-fitting and re-rendering every page, single
// pixels for scripts, and storing the pages at a lower quality.
#include <algorithm>
#include <cmath>
#include <limits>
#include <list>
#include <string>
#include <vector>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/NumberText.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Animeffect.h"
#include "imaging/Image.h"
#include "imaging/Resample.h"
#include "kinds/ImageObjData.h"
#include "kinds/KindStorage.h"
#include "kinds/SmoothSampling.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"

namespace tallisk {

namespace {

// Draws image parts from the cheapest source at hand and rewrites their pages in bulk. Draw takes
// the edit image if there is one, then a page kept in memory, then a section read from the page
// stream, and places it by plain copying or by resampling. The kept pages of all image parts share
// one memory budget and one list ordered by last use, which the drawn-page methods keep in step.
// Resize, Transform and the recompressing methods read a page completely before they replace its
// stream, and then release or reopen what was derived from the old content.
IntRect Shifted(const IntRect& r, std::int64_t dx, std::int64_t dy) {
    const auto clamp = [](std::int64_t v) {
        // The sums are made in 64 bits and then clamped, so a far shift ends at the 32-bit limit
        // instead of wrapping: 10 + 3000000000 gives 2147483647.
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    return {clamp(r.left + dx), clamp(r.top + dy), clamp(r.right + dx), clamp(r.bottom + dy)};
}

// An empty rectangle is not treated specially: uniting with {0, 0, 0, 0} would pull the origin
// into the result, which is why GetBounds tracks its first hit separately.
IntRect Unite(const IntRect& a, const IntRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

bool Covers(const IntRect& outer, const IntRect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// The whole-pixel rectangle around points, one pixel wider on every side; false for points that
// are not finite.
bool SpanOf(const double* xs, const double* ys, int n, IntRect& out) {
    double x0 = xs[0], x1 = xs[0], y0 = ys[0], y1 = ys[0];
    for (int i = 0; i < n; ++i) {
        // This check has to come before min and max, which would silently pass over a NaN.
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return false;
        x0 = std::min(x0, xs[i]);
        x1 = std::max(x1, xs[i]);
        y0 = std::min(y0, ys[i]);
        y1 = std::max(y1, ys[i]);
    }
    // Rounding goes outwards and adds a pixel for the neighbours that resampling may touch: 2.3 to
    // 7.1 becomes 1 to 9.
    out = {TruncToInt32(std::floor(x0) - 1), TruncToInt32(std::floor(y0) - 1),
           TruncToInt32(std::ceil(x1) + 1), TruncToInt32(std::ceil(y1) + 1)};
    return true;
}

// One value of a stream of at most 4 bytes.
std::uint32_t OneValue(TVFile& stream) {
    // The bytes start at zero, so an empty stream reads as 0, which is transparent. The lowest
    // byte comes first: 10 20 30 FF in hex gives 0xFF302010.
    std::uint8_t b[4] = {};
    stream.Seek(0);
    stream.Read(b, 4);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// The pages that image parts keep for drawing, the most recently drawn first, and the bytes they
// hold together.
struct DrawnPages {
    std::list<TImageObjData*> order;
    // This equals the sum of BytesOf over the listed parts' kept pages; KeepDrawnPage adds to it
    // and TakeDrawnPage subtracts.
    std::int64_t bytes = 0;
};

// Never destroyed: a part that outlives the program's statics still takes its page off the list.
DrawnPages& AllDrawn() {
    static DrawnPages* pages = new DrawnPages;
    return *pages;
}

// One page may use at most a quarter of this, 32 MiB, so 4096 x 2048 pixels at 4 bytes each just
// fit.
constexpr std::int64_t kDrawnPagesBudget = 128LL * 1024 * 1024;

std::int64_t BytesOf(const TImg& image) { return std::int64_t{image.Width} * image.Height * 4; }

}  // namespace

// The copy counts only while it comes from the same extent list, that list is still attached and
// unchanged, and the part has kept its size. On any mismatch the answer is null, and the caller
// decides whether to drop the copy.
const TImg* TImageObjData::KeptDrawnPage(TVFile& page) {
    // The stream's extent list changes its count on every write, by any stream on its name.
    if (drawn_.Pixels && &drawn_.Source->Extents == &page.Extents() && !drawn_.Source->Detached &&
        drawn_.Source->Version == drawn_.Version && drawn_.Pixels->Width == PageWidth() &&
        drawn_.Pixels->Height == PageHeight()) {
        DrawnPages& all = AllDrawn();
        // Splicing moves the entry to the front without invalidating its iterator, so Place stays
        // usable.
        all.order.splice(all.order.begin(), all.order, drawn_.Place);
        return drawn_.Pixels.get();
    }
    return nullptr;
}

// A copy that no longer fits is dropped even when `read` is false, so its memory does not stay in
// the budget.
const TImg* TImageObjData::DrawnPage(TVFile& page, bool read) {
    if (const TImg* kept = KeptDrawnPage(page)) return kept;
    DropDrawnPage();
    if (!read || std::int64_t{PageWidth()} * PageHeight() * 4 > kDrawnPagesBudget / 4) return nullptr;
    const IntRect full = CentredRect(PageWidth(), PageHeight());
    return KeepDrawnPage(page, std::make_unique<TImg>(page, full, full));
}

const TImg* TImageObjData::KeepDrawnPage(TVFile& page, std::unique_ptr<TImg> pixels) {
    DropDrawnPage();
    const std::int64_t bytes = BytesOf(*pixels);
    // A page without memory, above the size limit or without a bound stream is not kept; the
    // caller gets null and the pixels are freed.
    if (!pixels->HasBuffer() || bytes > kDrawnPagesBudget / 4 || !page.Container() || !page.IsBound())
        return nullptr;
    std::shared_ptr<ExtentList> source = page.Container()->FindExtentList(page.Name());
    if (!source) return nullptr;
    pixels->SourceFile = nullptr;
    // Pages are dropped from the least recently drawn end until the new one fits. This part's own
    // page was dropped at the top, so the loop cannot meet it.
    DrawnPages& all = AllDrawn();
    while (!all.order.empty() && all.bytes + bytes > kDrawnPagesBudget) all.order.back()->DropDrawnPage();
    // The version is taken before the pointer is moved, since `source` is null afterwards.
    drawn_.Version = source->Version;
    drawn_.Source = std::move(source);
    drawn_.Pixels = std::move(pixels);
    all.order.push_front(this);
    drawn_.Place = all.order.begin();
    all.bytes += bytes;
    return drawn_.Pixels.get();
}

void TImageObjData::DropDrawnPage() { TakeDrawnPage(); }

std::unique_ptr<TImg> TImageObjData::TakeDrawnPage() {
    if (!drawn_.Pixels) return nullptr;
    DrawnPages& all = AllDrawn();
    // The size has to be subtracted while the pixels are still here to be measured.
    all.bytes -= BytesOf(*drawn_.Pixels);
    all.order.erase(drawn_.Place);
    std::unique_ptr<TImg> pixels = std::move(drawn_.Pixels);
    // Resetting the record also clears Place, which refers to the erased list entry.
    drawn_ = Drawn{};
    return pixels;
}

void TImageObjData::Draw(TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha,
                         double /*viewScaleX*/, double /*viewScaleY*/, TObj* /*reference*/) {
    Draw(image, clip, transform, alpha);
}

void TImageObjData::DrawTransition(TImg& section, const IntRect& localRect) {
    TObj& owner = Owner();
    // A page change is under way when the position lies past the current page, such as 2.25 on
    // page 2. The negated comparison also returns on NaN.
    if (!(owner.PagePos - CurrentPage() > 1e-8) || owner.GetActiveAnimEffect() == 0) return;
    const double progress = owner.GetEffectProgress();
    if (!(progress > 1e-8) || !AnimEffectDM) return;
    const std::int32_t word = owner.GetAnimEffect();
    // With a single page there is nothing to enter, so the effect runs on the section alone.
    if (owner.PageCount() == 1) {
        AnimEffectDM->DrawTransition(section, nullptr, word, progress, &owner.TransitionState);
        return;
    }
    TVFile& next = GetPageFile(owner.GetNextPage(), false);
    // The entering page is read over the same local rectangle as `section`, so the two match pixel
    // for pixel.
    TImg entering(next, CentredRect(PageWidth(), PageHeight()), localRect);
    AnimEffectDM->DrawTransition(section, &entering, word, progress, &owner.TransitionState);
}

void TImageObjData::Draw(TImg& target, const IntRect& clip, const TObjMatrix& transform,
                         std::int32_t opacity) {
    if (opacity <= 0 || !target.HasBuffer()) return;
    const IntRect r = Intersect(clip, target.PlaceRect);
    if (r.IsEmpty()) return;
    const std::int32_t w = PageWidth();
    const std::int32_t h = PageHeight();
    if (w <= 0 || h <= 0) return;
    const std::int32_t hw = w / 2;
    const std::int32_t hh = h / 2;
    const IntRect full = CentredRect(w, h);
    const IntRect part{0, 0, w, h};

    // Without a page change under way, the page is drawn from the copy kept in memory, read whole
    // when the drawing needs at least half of it; otherwise only the part drawn is read.  A stored
    // page is drawn from its decoded pixels without its decoded stream being written.
    const bool changing = Owner().PagePos - CurrentPage() > 1e-8 && Owner().GetActiveAnimEffect() != 0;
    // This stays null only when the edit image or `decoded` supplies the pixels, and both are
    // tested before `page` is dereferenced.
    TVFile* page = nullptr;
    const TImg* decoded = nullptr;
    if (!EditImage) {
        if (!changing && KeepDrawnPages) decoded = DecodedForDrawing(CurrentPage());
        if (!decoded) {
            page = &GetPageFile(CurrentPage(), false);
            // A transparent page draws nothing, unless an effect is active that may bring in the
            // next page.
            if (page->GetSize() <= 4 && (OneValue(*page) >> 24) == 0 && Owner().GetActiveAnimEffect() == 0)
                return;
        }
    }
    // With a 1000 x 800 page, a source of 500 x 800 is exactly half and has the whole page read;
    // 300 x 400 uses a page already kept but does not read one. During a change the answer is
    // null, because the transition draws into its section and must not alter a kept page.
    auto kept = [&](const IntRect& source) -> const TImg* {
        if (decoded) return decoded;
        if (!page || changing || !KeepDrawnPages) return nullptr;
        return DrawnPage(*page, source.Width() * source.Height() * 2 >= std::int64_t{w} * h);
    };

    const auto& m = transform.m;
    const double tx = m[2];
    const double ty = m[5];
    // The limit on the translation keeps the casts below in range. A NaN translation fails these
    // tests and ends at SpanOf in the general path.
    const bool axisAligned = m[0] == 1 && m[1] == 0 && m[3] == 0 && m[4] == 1 && std::abs(tx) < 1e9 &&
                             std::abs(ty) < 1e9 && tx == std::floor(tx) && ty == std::floor(ty);
    if (axisAligned) {
        // Whole-pixel placement: pixels are copied, never resampled.
        const auto ox = static_cast<std::int64_t>(hw + tx);
        const auto oy = static_cast<std::int64_t>(hh + ty);
        // `source` counts from the page's top left corner: with w = 100 and tx = -30, ox is 20, so
        // target column 0 shows page column 20.
        IntRect source = Intersect(Shifted(r, ox, oy), part);
        // The edit image may differ in size from the part; only the area they share is drawn.
        if (EditImage) source = Intersect(source, IntRect{0, 0, EditImage->Width, EditImage->Height});
        if (source.IsEmpty()) return;
        const IntRect dest = Shifted(source, -ox, -oy);
        if (EditImage) {
            EditImage->DrawRegionOnto(target, dest, opacity,
                                      std::int64_t{source.top} * EditImage->Width + source.left);
            return;
        }
        if (const TImg* whole = kept(source)) {
            whole->DrawRegionOnto(target, dest, opacity, std::int64_t{source.top} * w + source.left);
            return;
        }
        const IntRect local = Shifted(source, -hw, -hh);
        TImg section(*page, full, local);
        DrawTransition(section, local);
        section.DrawOnto(target, dest, opacity);
        return;
    }

    double xs[4], ys[4];
    const double cx[4] = {double(r.left), double(r.right), double(r.left), double(r.right)};
    const double cy[4] = {double(r.top), double(r.top), double(r.bottom), double(r.bottom)};
    for (int i = 0; i < 4; ++i) {
        // The corners of the target area are taken back into the page, and their span is the part
        // of the page that can show.
        xs[i] = transform.InverseX(cx[i], cy[i]) + w * 0.5;
        ys[i] = transform.InverseY(cx[i], cy[i]) + h * 0.5;
    }
    IntRect source;
    if (!SpanOf(xs, ys, 4, source)) return;
    source = Intersect(source, part);
    if (source.IsEmpty()) return;
    const IntRect local = Shifted(source, -hw, -hh);
    // For an odd size the whole-number half is half a pixel short: with w = 101 the page's left
    // edge is at -50.5 but local.left is -50. One more pixel on each side covers that difference.
    const IntRect grown = {local.left - (w & 1), local.top - (h & 1), local.right + (w & 1),
                           local.bottom + (h & 1)};
    const double gx[4] = {double(grown.left), double(grown.right), double(grown.left), double(grown.right)};
    const double gy[4] = {double(grown.top), double(grown.top), double(grown.bottom), double(grown.bottom)};
    for (int i = 0; i < 4; ++i) {
        xs[i] = transform.ForwardX(gx[i], gy[i]);
        ys[i] = transform.ForwardY(gx[i], gy[i]);
    }
    IntRect dest;
    if (!SpanOf(xs, ys, 4, dest)) return;
    // Mapping the source forward again limits the work to target pixels it can reach, which
    // matters when the page is much smaller than the clip.
    dest = Intersect(dest, r);
    if (dest.IsEmpty()) return;
    if (EditImage) {
        EditImage->DrawTransformed(target, dest, transform.Inverse(), opacity, hw + EditImage->PlaceRect.left,
                                   hh + EditImage->PlaceRect.top);
        return;
    }
    if (const TImg* whole = kept(source)) {
        // The page's pixels under the source rectangle, drawn as the section read from the stream.
        const TPixelWindow window{whole->Row(source.top) + source.left, w, local};
        DrawWindowTransformed(window, target, dest, transform.Inverse(), opacity, 0, 0);
        return;
    }
    TImg section(*page, full, local);
    // The transition runs before the transform, so the effect is turned and scaled along with the
    // page.
    DrawTransition(section, local);
    section.DrawTransformed(target, dest, transform.Inverse(), opacity, 0, 0);
}

IntRect TImageObjData::GetBounds() {
    const IntRect full = CentredRect(PageWidth(), PageHeight());
    IntRect result{};
    bool any = false;
    for (std::int32_t i = 0; i < PageStreamCount(); ++i) {
        // An empty page repeats an earlier one and cannot add to the bounds.
        if (pages_[static_cast<std::size_t>(i)]->GetSize() == 0) continue;
        TVFile& stream = GetPageFile(i, false);
        IntRect bounds{};
        if (stream.GetSize() <= 4) {
            if (OneValue(stream) >> 24) bounds = full;
        } else {
            const TImg picture(stream, full, full);
            bounds = picture.OpaqueBounds();
        }
        if (bounds.IsEmpty()) continue;
        result = any ? Unite(result, bounds) : bounds;
        any = true;
        // Once the bounds fill the page, the remaining pages cannot change the result and are not
        // read.
        if (Covers(result, full)) break;
    }
    return result;
}

void TImageObjData::Resize(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                           TObj* /*sender*/) {
    const IntRect n{left, top, right, bottom};
    // The old box comes from the part's present size, so this must run before the owner takes the
    // new one; otherwise both boxes match and nothing is re-fitted.
    const IntRect old = CentredRect(PageWidth(), PageHeight());
    if (n == old || n.IsEmpty()) return;
    for (std::int32_t i = 0; i < PageStreamCount(); ++i) {
        if (pages_[static_cast<std::size_t>(i)]->GetSize() == 0) continue;
        TVFile& stream = GetPageFile(i, false);
        TImg picture(stream, old, n);
        picture.SourceFile = nullptr;
        // Without memory for the new page the old one stays as it is rather than being lost.
        if (!picture.HasBuffer()) continue;
        // The picture is already in memory, so both the stream it was read from and the page's own
        // stream can be emptied. The page is raw afterwards, whatever form it had.
        stream.Clear();
        TVFile& own = *pages_[static_cast<std::size_t>(i)];
        own.Clear();
        picture.FullRect = n;
        picture.WritePixels(own, false);
        picture.SourceFile = nullptr;
    }
    ReleaseDecodedPages(-1);
    // An edit image is discarded here, not stored.
    EditImage.reset();
    pixelCache_.reset();
}

void TImageObjData::Transform(const TObjMatrix& transform, std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return;
    const SmoothSampling smooth;
    TImg work(width, height);
    // The single work image is checked before any page is touched, so a lack of memory here leaves
    // every page as it was.
    if (!work.HasBuffer()) return;
    const IntRect old = CentredRect(PageWidth(), PageHeight());
    const TDrawMatrix inverse = transform.Inverse();
    for (std::int32_t i = 0; i < PageStreamCount(); ++i) {
        if (pages_[static_cast<std::size_t>(i)]->GetSize() == 0) continue;
        TVFile& stream = GetPageFile(i, false);
        TImg picture(stream, old, old);
        picture.SourceFile = nullptr;
        if (!picture.HasBuffer()) continue;
        stream.Clear();
        // The work image is reused, so the previous page has to be wiped or it would show through
        // transparent areas.
        work.Fill(0);
        picture.DrawTransformed(work, work.PlaceRect, inverse, 255, 0, 0);
        TVFile& own = *pages_[static_cast<std::size_t>(i)];
        own.Clear();
        work.FullRect = work.PlaceRect;
        work.WritePixels(own, false);
        work.SourceFile = nullptr;
    }
    ReleaseDecodedPages(-1);
    // The cached pixels belong to the picture before the bake.
    pixelCache_.reset();
}

std::uint32_t TImageObjData::GetPixel(std::int32_t x, std::int32_t y) {
    const TImg* image = nullptr;
    if (EditImage) {
        // Dropping the cache here makes the page be read afresh once the edit image is gone.
        pixelCache_.reset();
        image = EditImage.get();
    } else {
        const std::int32_t page = CurrentPage();
        // Only the page number is compared; when a page's pixels change under the same number,
        // DropPixelCache has to be called.
        if (!pixelCache_ || pixelCachePage_ != page) {
            const IntRect full = CentredRect(PageWidth(), PageHeight());
            pixelCache_ = std::make_unique<TImg>(GetPageFile(page, false), full, full);
            pixelCache_->SourceFile = nullptr;
            pixelCachePage_ = page;
        }
        image = pixelCache_.get();
    }
    if (!image->HasBuffer() || image->Width <= 0 || image->Height <= 0) return 0;
    // Points outside take the nearest edge pixel: in a 100 pixel wide image, x = -5 reads column 0
    // and x = 250 reads column 99.
    x = std::clamp(x, 0, image->Width - 1);
    y = std::clamp(y, 0, image->Height - 1);
    return image->Row(y)[x];
}

void TImageObjData::DropPixelCache() {
    pixelCache_.reset();
    pixelCachePage_ = -1;
}

void TImageObjData::FlushEditImage() {
    if (!EditImage) return;
    // This has to run before page 0 is written, because it moves the old current picture there.
    KeepCurrentPageOnly();
    // Page 0 must hold exactly the part's size, or it would read as a stored picture.
    if (EditImage->Width != PageWidth() || EditImage->Height != PageHeight())
        EditImage->ResizeCanvas(PageWidth(), PageHeight());
    EditImage->PlaceRect = CentredRect(EditImage->Width, EditImage->Height);
    EditImage->FullRect = EditImage->PlaceRect;
    if (EditImage->HasBuffer()) EditImage->WritePixels(GetPageFile(0, false), false);
    EditImage.reset();
}

void TImageObjData::DropEditImage() { EditImage.reset(); }

void TImageObjData::Recompress(std::int32_t quality) { RecompressPages(quality); }

void TImageObjData::RecompressPages(std::int32_t quality) {
    // Pixels written into decoded streams have to go back to their pages first, or the old picture
    // would be encoded.
    ReleaseDecodedPages(-1);
    const std::int32_t w = PageWidth();
    const std::int32_t h = PageHeight();
    for (std::int32_t i = 0; i < PageStreamCount(); ++i) {
        TVFile& stream = *pages_[static_cast<std::size_t>(i)];
        if (stream.GetSize() <= 4) continue;
        if (IsEncoded(stream)) {
            const std::int32_t stored = StoredPictureQuality(stream);
            // A page stored at 60 is left alone when 80 is asked for, while one stored at 90 is
            // encoded again. A quality of 0 or less does not count as known, so such a page is
            // encoded again too.
            if (stored > 0 && quality >= stored) continue;
        }
        std::unique_ptr<TImg> picture = ReadPictureFile(stream, w, h);
        // A picture that cannot be held in memory keeps its present form.
        if (picture->HasBuffer()) picture->SaveStored(stream, quality);
    }
    TObj& owner = Owner();
    if (owner.Kind == KindImage) {
        owner.Kind = KindImage8;
        // Only the two marker bits change: an option word of 5 becomes 4 | 2 = 6. This mark is the
        // lasting one, unlike the one WriteExportPages sets.
        owner.OptionWord = static_cast<std::uint16_t>((owner.OptionWord & ~kFormatMask) | kEncodedForGood);
    }
}

bool TImageObjData::WriteExportPages(std::int32_t quality, std::vector<std::string>& names) {
    // The edit image and the pixels in decoded streams have to reach the pages first, as the
    // copies are made from the page streams.
    FlushEditImage();
    ReleaseDecodedPages(-1);
    TObj& owner = Owner();
    const std::int32_t count = PageStreamCount();
    bool written = Container() != nullptr;
    for (std::int32_t i = 0; i < count && written; ++i) {
        TVFile& stream = *pages_[static_cast<std::size_t>(i)];
        if (stream.GetSize() <= 4) continue;
        // Progress is reported from the eleventh page on; page index 10 of 40 shows 25. When
        // UpdateProgress answers true the loop ends with `written` still true, and the pages not
        // reached keep their full pictures.
        if (i >= 10 &&
            UpdateProgress("画像ﾃﾞｰﾀ保存中 - " + owner.Name, static_cast<int>(std::int64_t{i} * 100 / count)))
            break;
        if (IsEncoded(stream)) {
            const std::int32_t stored = StoredPictureQuality(stream);
            if (stored > 0 && quality >= stored) continue;
        }
        written = WriteExportPage(i, quality, names);
    }
    // Reopening comes before the relabelling below, because it turns a part marked as relabelled
    // back into kind 1.
    ReopenPageFiles();
    // A part that was already kind 8 keeps its option word, so it is not taken back to kind 1
    // after the save.
    if (owner.Kind == KindImage)
        owner.OptionWord = static_cast<std::uint16_t>((owner.OptionWord & ~kFormatMask) | kRelabelledForSave);
    owner.Kind = KindImage8;
    return written;
}

bool TImageObjData::WriteExportPage(std::int32_t n, std::int32_t quality, std::vector<std::string>& names) {
    auto& page = pages_[static_cast<std::size_t>(n)];
    // The first callback reads the full picture through the open page stream; the second lets go
    // of that stream, so the reader must not be used after it.
    const bool replaced = ReplaceWithExportCopy(
        *Container(), PageName(n), [&] { return ReadPictureFile(*page, PageWidth(), PageHeight()); }, quality,
        names, [&] { page.reset(); });
    // After a successful exchange the name leads to the copy, so the page is opened again by name.
    // On failure WriteExportPages still reopens the streams at its end.
    if (replaced) page = OpenPage(n);
    return replaced;
}

}  // namespace tallisk

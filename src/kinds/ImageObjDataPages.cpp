// The page streams of image parts: naming, reading, writing, inserting, deleting and moving pages
// so that a page that repeats the page before it costs no storage and never changes its picture
// behind the user's back.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "kinds/ImageObjData.h"
#include "kinds/KindStorage.h"
#include "parts/Obj.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

namespace {

// Leaves a zero integer in the stream instead of emptying it, because an empty page stream means
// "repeat the page before". Four bytes are also too few for IsEncoded, so such a page is never
// sent to the decoder.
void WriteTransparentValue(TVFile& stream) {
    stream.Clear();
    stream.Seek(0);
    stream.WriteInt(0);
}

bool ReadExactly(TVFile& stream, std::int32_t at, void* buffer, std::int32_t n) {
    stream.Seek(at);
    return stream.Read(buffer, n) == n;
}

}  // namespace

TImageKindServices& ImageKindServices() { return platform::SlotOf<TImageKindServices>().Get(); }

void SetImageKindServices(TImageKindServices* services) {
    platform::SlotOf<TImageKindServices>().installed = services;
}

// pages_ and decoded_ run in parallel: the entry at an index in one belongs to the same index in
// the other, so code that adds, removes or moves an entry must do it in both.
TImageObjData::TImageObjData(TObj& owner) : TKindData(owner) {
    owner.OptionWord = 0;
    for (std::int32_t n = 0; n < owner.PageCount(); ++n) {
        pages_.push_back(OpenPage(n));
        decoded_.emplace_back();
    }
}

// The picture kept for drawing is looked up by its stream, and the streams go away with this
// object, so it is dropped first.
TImageObjData::~TImageObjData() { DropDrawnPage(); }

// The root's container wins over the part's own. The result can be null, which is why the renaming
// code tests it.
TPFile* TImageObjData::Container() const {
    const TObj& owner = Owner();
    if (owner.Root && owner.Root->PFile) return owner.Root->PFile.get();
    return owner.PFile.get();
}

// The page number is part of the name, so a change in page order has to rename the files and then
// reopen the streams.
std::string TImageObjData::PageName(std::int32_t n) const { return KindFileName(Owner(), std::to_string(n)); }

std::int32_t TImageObjData::PageWidth() const { return Owner().Width; }
std::int32_t TImageObjData::PageHeight() const { return Owner().Height; }

std::int32_t TImageObjData::CurrentPage() const {
    const double pos = Owner().PagePos;
    // Written as a negated test so that NaN also gives page 0. The upper limit keeps the cast
    // within range; 2.7 becomes page 2.
    if (!(pos >= 0) || pos >= 2147483647.0) return 0;
    return static_cast<std::int32_t>(pos);
}

std::unique_ptr<TVFile> TImageObjData::OpenPage(std::int32_t n) const {
    return std::make_unique<TVFile>(Container(), PageName(n));
}

// With two streams open, a request for page 4 opens 2, 3 and 4; a negative n opens none. Growing
// decoded_ can move its entries, so don't hold a Decoded reference across this call.
void TImageObjData::EnsureStreams(std::int32_t n) {
    while (n >= PageStreamCount()) {
        pages_.push_back(OpenPage(PageStreamCount()));
        decoded_.emplace_back();
    }
}

TVFile* TImageObjData::DecodedStream(std::int32_t n) {
    Decoded& d = decoded_[static_cast<std::size_t>(n)];
    return d.Own ? d.Own.get() : pages_[static_cast<std::size_t>(n)].get();
}

// For a 10 x 5 page, 200 bytes are raw pixels and up to 4 bytes are an empty page or a single
// value. Any other size is taken as encoded, so the answer depends on the part's current size.
bool TImageObjData::IsEncoded(TVFile& stream) {
    const std::int64_t size = stream.GetSize();
    return size > 4 && size != std::int64_t{PageWidth()} * 4 * PageHeight();
}

std::unique_ptr<TImg> TImageObjData::ReadStream(TVFile& stream) {
    auto image = ReadPictureFile(stream, PageWidth(), PageHeight());
    image->SourceFile = nullptr;
    return image;
}

// Finds the stream whose content page n shows. With sizes 900, 0, 0, page 2 leads to stream 0. The
// walk stops at page 0 even when that is empty, and the stream for n must already be open.
std::int32_t TImageObjData::ShownPageStream(std::int32_t n) {
    std::int32_t s = n;
    while (s > 0 && pages_[static_cast<std::size_t>(s)]->GetSize() == 0) --s;
    return s;
}

std::unique_ptr<TImg> TImageObjData::DecodeStoredPage(TVFile& page) {
    auto image = std::make_unique<TImg>(IntRect{});
    image->LoadStoredAs(page, CentredRect(PageWidth(), PageHeight()));
    // The full rectangle follows from where loading placed the picture; DecodedForDrawing compares
    // both rectangles with the page's before it relies on the pixels.
    image->FullRect = image->PlaceRect;
    return image;
}

// Returns a stream of unencoded content for page n: its decoded copy if it has one, else that of
// the page it repeats, decoding only when needed. Without expand the stream may belong to an
// earlier page, so writing to it would change that page too. A decoded copy lasts only until its
// page is released.
TVFile& TImageObjData::GetPageFile(std::int32_t n, bool expand) {
    if (n < 0) n = 0;
    if (expand) ExpandRepeatedPage(n);
    EnsureStreams(n);
    if (decoded_[static_cast<std::size_t>(n)].IsSet()) return *DecodedStream(n);
    const std::int32_t s = ShownPageStream(n);
    Decoded& d = decoded_[static_cast<std::size_t>(s)];
    if (d.IsSet()) return *DecodedStream(s);
    TVFile& page = *pages_[static_cast<std::size_t>(s)];
    if (!IsEncoded(page)) {
        // Raw content needs no second stream; Self records that the page stream itself serves as
        // the decoded one.
        d.Self = true;
        return page;
    }
    // Pixels decoded for drawing are written as they are rather than decoded again.
    std::unique_ptr<TImg> image = TakeDecodedForDrawing(s);
    if (!image) image = DecodeStoredPage(page);
    // The copy is named after the page that holds the content, so all repeats share it. ReleaseOne
    // builds the same name to clear it away.
    auto own = std::make_unique<TVFile>(Container(), PageName(s) + "i");
    own->Clear();
    // The flag adds a mark byte after the pixels: a 10 x 5 page gives 201 bytes, not 200.
    // ReleaseOne relies on this to tell an untouched copy from an edited one.
    image->WritePixels(*own, true);
    d.Own = std::move(own);
    // Drawing reads a page it decodes next: the decoded pixels are kept for it when the stream took
    // all of them.
    if (d.Own->GetSize() == std::int64_t{PageWidth()} * 4 * PageHeight() + 1)
        KeepDrawnPage(*d.Own, std::move(image));
    return *d.Own;
}

// Lets drawing use decoded pixels without writing a decoded stream. The returned picture is
// borrowed. Null sends the caller to the stream instead: a decoded stream is already in use, the
// page isn't encoded, or the pixels don't fill it exactly.
const TImg* TImageObjData::DecodedForDrawing(std::int32_t n) {
    if (n < 0) n = 0;
    EnsureStreams(n);
    if (decoded_[static_cast<std::size_t>(n)].IsSet()) return nullptr;
    const std::int32_t s = ShownPageStream(n);
    Decoded& d = decoded_[static_cast<std::size_t>(s)];
    if (d.IsSet()) return nullptr;
    TVFile& page = *pages_[static_cast<std::size_t>(s)];
    // Drawing only notes that a picture was kept. If the lookup no longer finds it for this
    // stream, the note is cleared and the page is decoded again.
    if (d.Drawing) {
        if (const TImg* kept = KeptDrawnPage(page)) return kept;
        d.Drawing = false;
    }
    if (!IsEncoded(page)) return nullptr;
    std::unique_ptr<TImg> image = DecodeStoredPage(page);
    // Only pixels that the decoded stream would hold whole stand in for it; anything else is
    // written to the stream as before.
    const IntRect full = CentredRect(PageWidth(), PageHeight());
    if (!image->HasBuffer() || image->PlaceRect != full || image->FullRect != full ||
        image->Width != PageWidth() || image->Height != PageHeight())
        return nullptr;
    const TImg* kept = KeepDrawnPage(page, std::move(image));
    d.Drawing = kept != nullptr;
    return kept;
}

// Hands over the kept picture so GetPageFile needn't decode the page twice. TakeDrawnPage isn't
// told which page is meant, so the lookup first confirms that the kept picture is this one's. The
// note is cleared either way.
std::unique_ptr<TImg> TImageObjData::TakeDecodedForDrawing(std::int32_t s) {
    Decoded& d = decoded_[static_cast<std::size_t>(s)];
    if (!d.Drawing) return nullptr;
    d.Drawing = false;
    if (!KeptDrawnPage(*pages_[static_cast<std::size_t>(s)])) return nullptr;
    return TakeDrawnPage();
}

// Ends the decoded state of one page, saving edits first. Callers run it before they look at a
// page's size, since the write-back can change that size. An index without an entry is ignored.
void TImageObjData::ReleaseOne(std::int32_t n) {
    if (n < 0 || n >= static_cast<std::int32_t>(decoded_.size())) return;
    Decoded& d = decoded_[static_cast<std::size_t>(n)];
    if (d.Own) {
        // Pixels an editor wrote into the decoded copy (it lost its mark byte) go back to the page.
        const std::int64_t size = d.Own->GetSize();
        // For a 10 x 5 page, 201 bytes still carry the mark and are dropped, while 200 bytes, or a
        // single 4-byte value, are copied back. The copy must happen before the clearing below.
        if (size == 4 || size == std::int64_t{PageWidth()} * 4 * PageHeight())
            d.Own->CopyTo(*pages_[static_cast<std::size_t>(n)]);
        d.Own->Clear();
        d.Own.reset();
    }
    // Pixels decoded for drawing go as a written decoded stream would.
    if (d.Drawing && KeptDrawnPage(*pages_[static_cast<std::size_t>(n)])) DropDrawnPage();
    d.Drawing = false;
    d.Self = false;
    TPFile* container = Container();
    const std::string name = PageName(n) + "i";
    // Also clears a decoded file left under this name when the object holds no decoded stream for
    // the page.
    if (container && container->HasFile(name)) {
        TVFile stale(container, name);
        stale.Clear();
    }
}

void TImageObjData::ReleaseDecodedPages(std::int32_t n) {
    if (n != -1) {
        ReleaseOne(n);
        return;
    }
    DropDrawnPage();
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(decoded_.size()); ++i) ReleaseOne(i);
}

// Gives page n content of its own before it is changed, and the page after it as well, since that
// one may be repeating n. With A, empty, empty, B, expanding page 1 gives A, A, A, B. Passing -1
// expands the whole part.
void TImageObjData::ExpandRepeatedPage(std::int32_t n) {
    const std::int32_t count = PageStreamCount();
    if (n == -1) {
        if (count == 0) return;
        ReleaseOne(0);
        // Page 0 has no page before it to copy, so an empty one becomes a transparent value.
        if (pages_[0]->GetSize() == 0) WriteTransparentValue(*pages_[0]);
        std::int32_t last = 0;
        for (std::int32_t i = 1; i < count; ++i) {
            ReleaseOne(i);
            if (pages_[static_cast<std::size_t>(i)]->GetSize() == 0) {
                pages_[static_cast<std::size_t>(last)]->CopyTo(*pages_[static_cast<std::size_t>(i)]);
            } else {
                // Only a page that had its own content becomes the new source: A, empty, B, empty
                // turns into A, A, B, B.
                last = i;
            }
        }
        return;
    }
    if (n < 0 || n >= count) return;
    TVFile& page = *pages_[static_cast<std::size_t>(n)];
    ReleaseOne(n);
    if (page.GetSize() == 0) {
        bool found = false;
        // Each earlier page is released before its size is read, so an edit still held in its
        // decoded copy is found and copied too.
        for (std::int32_t k = n - 1; k >= 0; --k) {
            ReleaseOne(k);
            if (pages_[static_cast<std::size_t>(k)]->GetSize() != 0) {
                pages_[static_cast<std::size_t>(k)]->CopyTo(page);
                found = true;
                break;
            }
        }
        if (!found) WriteTransparentValue(page);
    }
    // Later empty pages need no copy of their own: they now repeat page n + 1, which holds the old
    // picture.
    if (n + 1 < count) {
        TVFile& next = *pages_[static_cast<std::size_t>(n + 1)];
        ReleaseOne(n + 1);
        if (next.GetSize() == 0) {
            ReleaseOne(n);
            if (page.GetSize() == 0) {
                WriteTransparentValue(next);
            } else {
                page.CopyTo(next);
            }
        }
    }
}

// The reverse of expanding: a page equal to its reference page is emptied. With -1, A, A, B, B
// becomes A, empty, B, empty. A single n is compared only with what the page before it shows; the
// page after n is left alone.
void TImageObjData::CompactRepeatedPages(std::int32_t n) {
    ReleaseDecodedPages(n);
    const std::int32_t count = PageStreamCount();
    std::int32_t first, last;
    if (n == -1) {
        first = 0;
        last = count - 2;
    } else {
        // Page 0 can't repeat anything, so there is nothing to compact for it.
        if (n <= 0 || n >= count) return;
        first = last = n - 1;
    }
    // A part with fewer than two streams has no pair to compare.
    if (first > last) return;
    std::int32_t reference = first;
    while (reference > 0 && pages_[static_cast<std::size_t>(reference)]->GetSize() == 0) --reference;
    for (std::int32_t i = first; i <= last; ++i) {
        TVFile& next = *pages_[static_cast<std::size_t>(i + 1)];
        if (next.SameContent(*pages_[static_cast<std::size_t>(reference)])) {
            ReleaseOne(i);
            next.Clear();
        } else {
            reference = i + 1;
        }
    }
}

void TImageObjData::WriteRaw(std::int32_t n, TImg& image) {
    // Writing without the mark byte leaves exactly width x height x 4 bytes, which IsEncoded
    // recognises as raw when the picture has the page's size.
    image.PlaceRect = CentredRect(image.Width, image.Height);
    image.FullRect = image.PlaceRect;
    image.WritePixels(*pages_[static_cast<std::size_t>(n)], false);
    image.SourceFile = nullptr;
}

void TImageObjData::SetPageImage(std::int32_t page, const TImg& image, TObj* sender) {
    SetPageImage(page, &image, sender);
}

// Replaces a page's picture; a negative n means the current page. A null image leaves the page
// empty, so it shows the page before it.
void TImageObjData::SetPageImage(std::int32_t n, const TImg* image, TObj* sender) {
    if (n < 0) n = CurrentPage();
    EnsureStreams(n);
    // Must come before the clearing: if page 2 repeats page 1 and page 1 is set, page 2 first
    // receives the old picture.
    ExpandRepeatedPage(n);
    ReleaseDecodedPages(n);
    pages_[static_cast<std::size_t>(n)]->Clear();
    pixelCache_.reset();
    if (!image) return;

    const std::int32_t w = PageWidth();
    const std::int32_t h = PageHeight();
    if (image->Width == w && image->Height == h) {
        // A picture of the page's size is written as it is, without a copy of its own (each frame
        // of an animation comes this way).
        image->WriteWholePixels(*pages_[static_cast<std::size_t>(n)]);
        CompactRepeatedPages(n);
        EditImage.reset();
        pixelCache_.reset();
        return;
    }
    // The caller's image is const and resizing the canvas would alter it, so the work is done on a
    // copy.
    TImg copy(*image);
    // Each side takes the larger value: a 120 x 50 image on a 100 x 80 page asks for 120 x 80.
    const std::int32_t W = std::max(w, copy.Width);
    const std::int32_t H = std::max(h, copy.Height);
    if (W == w && H == h) {
        copy.ResizeCanvas(w, h);
        WriteRaw(n, copy);
    } else {
        // The part grows to take the image (re-fitting the other pages); it never shrinks.  The
        // part tree limits the size, so the image is fitted to what the part became.
        Owner().SetSize(W, H, sender);
        // The page size is read again because SetSize may not have granted W x H. The stream is
        // cleared again too, as re-fitting may have written to it.
        copy.ResizeCanvas(PageWidth(), PageHeight());
        pages_[static_cast<std::size_t>(n)]->Clear();
        WriteRaw(n, copy);
    }
    CompactRepeatedPages(n);
    EditImage.reset();
    pixelCache_.reset();
}

// With source equal to the position, an empty page goes in after it and so repeats it at no cost.
// Otherwise the new page goes in at the position, as a copy of the source or transparent when the
// source is out of range.
void TImageObjData::InsertPage(std::int32_t position, std::int32_t source) {
    TPFile* container = Container();
    const std::int32_t p = std::max(position, 0);
    // Pages before the insert position (and the repeated page itself) need their streams.
    EnsureStreams(source == p ? p : p - 1);
    const std::int32_t count = PageStreamCount();
    if (source == p) {
        // Renaming runs from the end so that no name is still taken: inserting after page 1 of
        // four renames 3 to 4, then 2 to 3.
        for (std::int32_t i = count - 1; i >= p + 1; --i)
            if (container) container->RenameFile(PageName(i), PageName(i + 1));
        auto stream = OpenPage(p + 1);
        stream->Clear();
        pages_.insert(pages_.begin() + p + 1, std::move(stream));
        decoded_.insert(decoded_.begin() + p + 1, Decoded{});
    } else {
        const bool copy = source >= 0 && source < count;
        if (copy) ExpandRepeatedPage(source);
        // The page now at p will follow the new one. If it were left empty, it would start
        // repeating the inserted picture.
        ExpandRepeatedPage(p);
        // The object that held the source page keeps its content through the renames.
        TVFile* from = copy ? pages_[static_cast<std::size_t>(source)].get() : nullptr;
        for (std::int32_t i = count - 1; i >= p; --i)
            if (container) container->RenameFile(PageName(i), PageName(i + 1));
        auto stream = OpenPage(p);
        if (from) {
            from->CopyTo(*stream);
        } else {
            WriteTransparentValue(*stream);
        }
        pages_.insert(pages_.begin() + p, std::move(stream));
        decoded_.insert(decoded_.begin() + p, Decoded{});
    }
    ReopenPageFiles();
}

void TImageObjData::DeletePage(std::int32_t n) {
    const std::int32_t count = PageStreamCount();
    if (n < 0 || n >= count) return;
    // Gives the following page its own copy, which would otherwise lose its picture when this one
    // is cleared.
    ExpandRepeatedPage(n);
    ReleaseDecodedPages(n);
    decoded_.erase(decoded_.begin() + n);
    pages_[static_cast<std::size_t>(n)]->Clear();
    pages_.erase(pages_.begin() + n);
    if (TPFile* container = Container()) {
        // Here the renames run upwards into the gap: deleting page 1 of four renames 2 to 1, then
        // 3 to 2.
        for (std::int32_t i = n; i < count - 1; ++i) container->RenameFile(PageName(i + 1), PageName(i));
    }
    pixelCache_.reset();
    ReopenPageFiles();
}

// Here to is the index the page has afterwards: moving 1 to 3 turns A, B, C, D into A, C, D, B.
void TImageObjData::MovePage(std::int32_t from, std::int32_t to) {
    const std::int32_t top = std::max(from, to);
    if (from < 0 || to < 0 || from == to) return;
    EnsureStreams(top);
    // A repeat depends on its neighbour, so all pages get their own content before the order
    // changes. This also releases all decoded copies, so a fresh Decoded entry can go in below.
    ExpandRepeatedPage(-1);
    auto moved = std::move(pages_[static_cast<std::size_t>(from)]);
    pages_.erase(pages_.begin() + from);
    pages_.insert(pages_.begin() + to, std::move(moved));
    decoded_.erase(decoded_.begin() + from);
    decoded_.insert(decoded_.begin() + to, Decoded{});
    if (TPFile* container = Container()) {
        // A name holding "*" is never saved, so an interrupted move cannot leave it in a document.
        const std::string parked = PageName(from) + "*";
        container->RenameFile(PageName(from), parked);
        // For a move from 1 to 3, file 1 is parked, 2 becomes 1, 3 becomes 2, and the parked file
        // becomes 3. Each rename fills the name just vacated.
        if (from < to) {
            for (std::int32_t i = from; i < to; ++i) container->RenameFile(PageName(i + 1), PageName(i));
        } else {
            for (std::int32_t i = from; i > to; --i) container->RenameFile(PageName(i - 1), PageName(i));
        }
        container->RenameFile(parked, PageName(to));
    }
    pixelCache_.reset();
    ReopenPageFiles();
}

// Call this once the files have their final names: each stream is opened again by its index, and
// the decoded state tied to the old streams is forgotten.
void TImageObjData::ReopenPageFiles() {
    for (Decoded& d : decoded_) {
        d.Own.reset();
        d.Self = false;
        d.Drawing = false;
    }
    for (std::int32_t i = 0; i < PageStreamCount(); ++i) pages_[static_cast<std::size_t>(i)] = OpenPage(i);
    TObj& owner = Owner();
    if ((owner.OptionWord & kFormatMask) == kRelabelledForSave) owner.Kind = KindImage;
}

// Moves the shown content to page 0 and empties the rest, which then repeat it. With sizes 900, 0,
// 700, 0, 0 and current page 4, stream 2 is copied. The copy must come before the clearing.
void TImageObjData::KeepCurrentPageOnly() {
    ReleaseDecodedPages(-1);
    std::int32_t c = CurrentPage();
    EnsureStreams(c);
    while (c > 0 && pages_[static_cast<std::size_t>(c)]->GetSize() == 0) --c;
    if (c != 0) pages_[static_cast<std::size_t>(c)]->CopyTo(*pages_[0]);
    for (std::int32_t i = 1; i < PageStreamCount(); ++i) pages_[static_cast<std::size_t>(i)]->Clear();
    pixelCache_.reset();
    TObj::SetDirtyFlags(Owner(), Owner().DirtyFlags | DirtyAll);
}

// Tells whether pages i and j show the same picture, working from stored streams. With j at -1,
// the target page is used, or the next page if there is none.
bool TImageObjData::PagesMatch(std::int32_t i, std::int32_t j) {
    const std::int32_t count = Owner().PageCount();
    if (count <= 1) return true;
    if (i < 0 || i >= count) return false;
    EnsureStreams(count - 1);
    if (j == -1) {
        const std::int32_t target = Owner().TargetPage();
        j = target < 0 ? i + 1 : target;
    }
    const auto size = [&](std::int32_t k) { return pages_[static_cast<std::size_t>(k)]->GetSize(); };
    const auto nearestAtOrBefore = [&](std::int32_t k) {
        while (k > 0 && size(k) == 0) --k;
        return k;
    };
    // A j past the last page is compared with page 0.
    std::int32_t b = 0;
    if (j < count && j > i) {
        b = -1;
        for (std::int32_t k = j; k > i; --k) {
            if (size(k) != 0) {
                b = k;
                break;
            }
        }
        // All pages after i up to j are empty, so they repeat i and match without a comparison.
        if (b < 0) return true;
    } else if (j < count) {
        b = nearestAtOrBefore(std::max(j, 0));
    }
    const std::int64_t raw = std::int64_t{PageWidth()} * 4 * PageHeight();
    // The last test compares stored streams, so raw pages go through recompression first. The
    // final sizes are read only after both calls, because those may change them.
    if (size(b) > 4 && size(b) == raw) RecompressPages(100);
    std::int32_t a = i;
    while (a >= 0 && size(a) == 0) --a;
    TVFile& streamB = *pages_[static_cast<std::size_t>(b)];
    // No content at or before page i means it shows nothing, so only a transparent page matches
    // it.
    if (a < 0) return IsTransparentPage(streamB, streamB.GetSize());
    if (size(a) > 4 && size(a) == raw) RecompressPages(100);
    TVFile& streamA = *pages_[static_cast<std::size_t>(a)];
    const std::int32_t sizeA = streamA.GetSize();
    const std::int32_t sizeB = streamB.GetSize();
    // Transparency can be stored as a 4-byte value or in encoded form, which a plain comparison of
    // the streams would call different.
    if (sizeA < 32 && sizeB < 32 && IsTransparentPage(streamA, sizeA) && IsTransparentPage(streamB, sizeB))
        return true;
    return streamA.SameContent(streamB);
}

bool TImageObjData::IsTransparentPage(TVFile& stream, std::int32_t size) {
    if (size < 4) return true;
    std::uint8_t head[4] = {};
    if (!ReadExactly(stream, 0, head, 4)) return false;
    // For a single value, the fourth byte is the alpha.
    if (size == 4) return head[3] == 0;
    // Only streams with one of these two markers have their alpha checked; any other long stream
    // counts as not transparent. The alpha data is looked for from byte 4 after 'q' and from byte
    // 7 after 'r'.
    if (head[0] != 0 || head[1] != 0 || (head[3] != 'q' && head[3] != 'r')) return false;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    if (!ReadExactly(stream, 0, data.data(), size)) return false;
    const std::size_t start = head[3] == 'q' ? 4 : 7;
    return !StoredAlphaPlaneHasInk(data.data(), data.size(), start, std::int64_t{PageWidth()} * PageHeight());
}

bool TImageObjData::SameFirstPage(TImageObjData& other) {
    EnsureStreams(0);
    other.EnsureStreams(0);
    return pages_[0]->SameContent(*other.pages_[0]);
}

// Compares decoded pixels, not stored bytes. A 300 x 300 image is 360000 bytes, read as five
// pieces of 65536 and one of 32320. An image without a buffer, or a short read, counts as
// different.
bool TImageObjData::PageEqualsImage(std::int32_t n, const TImg& image) {
    if (!image.HasBuffer()) return false;
    TVFile& stream = GetPageFile(n, false);
    const std::int64_t bytes = std::int64_t{image.Width} * image.Height * 4;
    const std::int64_t size = stream.GetSize();
    if (size != bytes && size != bytes + 1) return false;
    // The pixels are compared; a trailing mark byte is no picture content.
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(image.Pixels.get());
    std::vector<std::uint8_t> chunk(65536);
    for (std::int64_t at = 0; at < bytes;) {
        const auto piece = static_cast<std::int32_t>(std::min<std::int64_t>(bytes - at, 65536));
        if (!ReadExactly(stream, static_cast<std::int32_t>(at), chunk.data(), piece)) return false;
        if (std::memcmp(chunk.data(), pixels + at, static_cast<std::size_t>(piece)) != 0) return false;
        at += piece;
    }
    return true;
}

void TImageObjData::SaveBeforeWrite(bool /*skipFigure*/) {
    DropPixelCache();
    FlushEditImage();
    // Released last, so that anything the flush leaves in a decoded copy also goes back to its
    // page.
    ReleaseDecodedPages(-1);
}

void TImageObjData::PrepareFilesForCopy() { SaveBeforeWrite(false); }

std::int32_t TImageObjData::CopySuffixLimit() const { return Owner().PageCount() - 1; }

void TImageObjData::TakeOverFromCopy(const TKindData& source, bool /*snapshot*/) {
    const auto* image = dynamic_cast<const TImageObjData*>(&source);
    // The copy gets an edit image of its own. A source of another kind, or one without an edit
    // image, changes nothing here.
    if (image && image->EditImage) EditImage = std::make_unique<TImg>(*image->EditImage);
}

// Reads the page fitted to the requested size, without expanding repeats. The caller owns the
// result, which is detached from the stream, and must expect null when no pixel buffer came about.
std::unique_ptr<TImg> TImageObjData::ReadPageImage(std::int32_t page, std::int32_t width,
                                                   std::int32_t height) {
    TVFile& stream = GetPageFile(page, false);
    auto image =
        std::make_unique<TImg>(stream, CentredRect(PageWidth(), PageHeight()), CentredRect(width, height));
    image->SourceFile = nullptr;
    if (!image->HasBuffer()) return nullptr;
    return image;
}

}  // namespace tallisk

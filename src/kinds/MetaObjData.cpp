// Metafile parts: the metafile in "!0", rendered at the part's size into "!1" (stored) and "!2"
// (raw pixels for drawing), mirrored by the part's option bits.
#include "kinds/MetaObjData.h"

#include <algorithm>
#include <cmath>

#include "common/Globals.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Animeffect.h"
#include "imaging/Image.h"
#include "kinds/KindStorage.h"
#include "kinds/Kinds.h"
#include "kinds/PictureRects.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "platform/Files.h"
#include "platform/Metafile.h"

namespace tallisk {

namespace {

constexpr std::int32_t kMaxLoadSide = 10000;

std::unique_ptr<TKindData> MakeMetaData(TObj& owner) { return std::make_unique<TWMFObjData>(owner); }

// Part files are handled with the origin at the top left, while ReadPictureFile returns a picture
// centred on the origin; callers switch the rectangles with this box.
IntRect TopLeftBox(const TObj& part) { return {0, 0, part.Width, part.Height}; }

// Null without a container, which every caller has to check. The suffix comes without the "!",
// which KindFileName adds.
std::unique_ptr<TVFile> OpenPartFile(const TObj& part, const char* suffix) {
    if (!part.Root || !part.Root->PFile) return nullptr;
    return std::make_unique<TVFile>(part.Root->PFile.get(), KindFileName(part, suffix));
}

std::string ReadAll(TVFile& file) {
    std::string bytes(static_cast<std::size_t>(std::max(0, file.GetSize())), '\0');
    file.Seek(0);
    if (!bytes.empty())
        bytes.resize(
            static_cast<std::size_t>(file.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()))));
    return bytes;
}

// The page transition of the part's current page, when one is under way.
void ApplyTransition(TObj& part, TImg& picture) {
    if (part.GetActiveAnimEffect() == 0 || !AnimEffectDM) return;
    const double progress = part.GetEffectProgress();
    if (progress > 1e-8)
        AnimEffectDM->DrawTransition(picture, nullptr, part.GetAnimEffect(), progress, &part.TransitionState);
}

}  // namespace

void RegisterMetaKind() { RegisterKindData(KindWmf, &MakeMetaData); }

TWMFObjData::TWMFObjData(TObj& owner)
    : TKindData(owner),
      MirroredX((owner.OptionWord & kMirrorX) != 0),
      MirroredY((owner.OptionWord & kMirrorY) != 0) {
    ReopenFiles();
}

TWMFObjData::~TWMFObjData() = default;

// Only the raw stream is opened at once. The other is dropped, and the next method that needs it
// opens it on the container then in use.
void TWMFObjData::ReopenFiles() {
    raw_ = OpenPartFile(Owner(), "2");
    lasting_.reset();
}

// Finds the smallest value from 1 that no entry has in its low 16 bits, the same bits Render
// compares: low words 1, 2 and 4 give 3. With all 299 candidates taken it returns 300 unchecked.
std::uint32_t TWMFObjData::PaletteKey(const std::vector<std::uint32_t>& palette) {
    for (std::uint32_t k = 1; k < 300; ++k) {
        const bool taken = std::any_of(palette.begin(), palette.end(),
                                       [k](std::uint32_t rgb) { return (rgb & 0xFFFF) == k; });
        if (!taken) return k;
    }
    return 300;
}

// Plays the metafile at the part's current size and refreshes both renderings. The mark is cleared
// first, so a rendering that fails is not tried again on every draw.
void TWMFObjData::Render() {
    TObj& part = Owner();
    RenderPending = false;
    if (!raw_) return;
    raw_->Clear();
    const std::unique_ptr<TVFile> source = OpenPartFile(part, "0");
    platform::Metafile metafile;
    if (source) metafile.Load(ReadAll(*source));

    platform::Bitmap bitmap;
    // A side of zero is rendered as one pixel, since the bitmap needs some area.
    if (!bitmap.Create(std::max(part.Width, 1), std::max(part.Height, 1))) return;
    // A palette picture is played over a key colour that none of its entries uses, which then
    // turns transparent (so do the edges that blend with it).  Others play onto transparent
    // pixels, so that no colour of the picture is lost to a key.
    const bool keyed = !metafile.Palette().empty();
    const std::uint32_t key = keyed ? PaletteKey(metafile.Palette()) : 0;
    if (keyed)
        for (std::int32_t y = 0; y < bitmap.Height; ++y)
            std::fill_n(bitmap.Row32(y), bitmap.Width, 0xFF000000u | key);
    platform::CurrentMetafileService().Paint(bitmap, metafile.Play(bitmap.Width, bitmap.Height));

    TImg image(bitmap.Width, bitmap.Height);
    if (!image.HasBuffer()) return;
    for (std::int32_t y = 0; y < bitmap.Height; ++y) {
        // Mirroring happens while copying, so the kept metafile stays as loaded: in a width of 4,
        // column 0 reads column 3.
        const std::uint32_t* from = bitmap.Row32(MirroredY ? bitmap.Height - 1 - y : y);
        std::uint32_t* to = image.Row(y);
        for (std::int32_t x = 0; x < bitmap.Width; ++x) {
            std::uint32_t pixel = from[MirroredX ? bitmap.Width - 1 - x : x];
            // With a key, transparency is all or nothing: the key becomes 0 and every other pixel
            // is made opaque.
            if (keyed) pixel = (pixel & 0xFFFF) == key ? 0u : (pixel | 0xFF000000u);
            to[x] = pixel;
        }
    }
    image.PlaceRect = image.FullRect = {0, 0, image.Width, image.Height};
    if (!lasting_) lasting_ = OpenPartFile(part, "1");
    if (lasting_) {
        lasting_->Clear();
        image.SaveStored(*lasting_, 100);
    }
    image.WritePixels(*raw_, false);
}

void TWMFObjData::RenderIfMarked() {
    if (RenderPending) Render();
}

// A raw file of the right length is taken as current, 800 bytes for a 20 x 10 part. Otherwise it
// is refilled from the stored rendering, which spares playing the metafile again after a save has
// emptied the cache.
void TWMFObjData::EnsureRawRendering() {
    const TObj& part = Owner();
    if (!raw_ || raw_->GetSize() == std::int64_t{part.Width} * 4 * part.Height) return;
    if (!lasting_) lasting_ = OpenPartFile(part, "1");
    if (!lasting_) return;
    const std::unique_ptr<TImg> picture = ReadPictureFile(*lasting_, part.Width, part.Height);
    picture->PlaceRect = picture->FullRect = TopLeftBox(part);
    picture->WritePixels(*raw_, false);
}

void TWMFObjData::Draw(TImg& target, const IntRect& /*clip*/, const TObjMatrix& transform, std::int32_t alpha,
                       double /*viewScaleX*/, double /*viewScaleY*/, TObj* /*reference*/) {
    TObj& part = Owner();
    const std::int32_t w = part.Width, h = part.Height;
    if (alpha == 0 || w <= 0 || h <= 0 || !raw_) return;
    // A pending rendering comes first, because it rewrites the stored picture that
    // EnsureRawRendering would read.
    if (RenderPending) Render();
    EnsureRawRendering();
    const IntRect box = TopLeftBox(part);
    const IntRect r = target.PlaceRect;
    if (IsWholePixelShift(transform)) {
        // Only the visible rectangle is read from the raw rendering.
        const std::int64_t dx = RoundShift(w / 2 + transform.m[2]), dy = RoundShift(h / 2 + transform.m[5]);
        const IntRect source = Intersect(Shifted(r, dx, dy), box);
        if (source.IsEmpty()) return;
        TImg section(*raw_, box, source);
        ApplyTransition(part, section);
        const IntRect dest = Shifted(source, -dx, -dy);
        section.PlaceRect = dest;
        section.DrawOnto(target, dest, alpha);
        return;
    }
    IntRect source, dest;
    if (!TransformedDrawRects(r, transform, w, h, source, dest)) return;
    TImg section(*raw_, box, source);
    ApplyTransition(part, section);
    section.DrawTransformed(target, dest, transform.Inverse(), alpha, w * 0.5, h * 0.5);
}

// An empty path takes the metafile from the clipboard. A width of 0 means the metafile's own size
// for both sides, whatever height was passed.
bool TWMFObjData::LoadMetafile(const std::string& path, std::int32_t width, std::int32_t height) {
    TObj& part = Owner();
    platform::Metafile metafile;
    const std::string bytes =
        path.empty() ? platform::CurrentMetafileService().ClipboardMetafile() : platform::ReadWholeFile(path);
    // Parsed before any file is emptied, so unreadable data leaves the part's present picture
    // alone.
    if (!metafile.Load(bytes)) return false;
    const std::unique_ptr<TVFile> kept = OpenPartFile(part, "0");
    if (!kept || !raw_) return false;
    raw_->Clear();
    kept->Clear();
    kept->Write(metafile.Bytes().data(), static_cast<std::int32_t>(metafile.Bytes().size()));
    width = std::min(width, kMaxLoadSide);
    height = std::min(height, kMaxLoadSide);
    if (width != 0) {
        part.Width = width;
        part.Height = height;
    } else {
        part.Width = metafile.Width();
        part.Height = metafile.Height();
    }
    // Needs the new width and height already set on the part, as it renders at that size.
    Render();
    part.MarkDirty();
    return true;
}

std::unique_ptr<TImg> TWMFObjData::GetImage() {
    const TObj& part = Owner();
    if (RenderPending) Render();
    EnsureRawRendering();
    auto image = std::make_unique<TImg>(TopLeftBox(part));
    if (raw_ && image->HasBuffer()) image->ReadPixels(*raw_, TopLeftBox(part));
    image->SourceFile = nullptr;
    return image;
}

void TWMFObjData::StoreImage(const TImg& image) {
    const TObj& part = Owner();
    if (!raw_) return;
    // The caller's image is const, so the rectangles are moved on a copy.
    TImg copy(image);
    copy.PlaceRect = copy.FullRect = {0, 0, copy.Width, copy.Height};
    copy.WritePixels(*raw_, false);
    // The lasting copy too: "!2" is only a cache, emptied before every save.
    if (!lasting_) lasting_ = OpenPartFile(part, "1");
    if (lasting_) {
        lasting_->Clear();
        copy.SaveStored(*lasting_, 100);
    }
}

// Changes caused by the part that the text service is applying are ignored. Others only set the
// mark; the work waits for the next method that needs the picture, so several changes cost one
// rendering.
void TWMFObjData::MarkChanged(TObj* sender) {
    TObj& part = Owner();
    if (sender && sender == TextShareServices().ApplyingPart()) return;
    RenderPending = true;
    TextShareServices().QueueObjForSend(part);
}

// Changes only the flags and the option word; the pixels follow when Render runs, as ToggleFlip
// does at once.
void TWMFObjData::ToggleMirror(bool horizontal, bool vertical) {
    TObj& part = Owner();
    if (horizontal) MirroredX = !MirroredX;
    if (vertical) MirroredY = !MirroredY;
    // Only the two mirror bits are the picture's; the other bits of the word stay as they are.
    part.OptionWord = static_cast<std::uint16_t>((part.OptionWord & ~(kMirrorX | kMirrorY)) |
                                                 (MirroredX ? kMirrorX : 0) | (MirroredY ? kMirrorY : 0));
}

void TWMFObjData::ToggleFlip(bool flipX, bool flipY) {
    ToggleMirror(flipX, flipY);
    Render();
}

bool TWMFObjData::FlushForSave(std::int32_t /*quality*/, std::vector<std::string>& /*names*/) {
    // Must come before the cache is emptied, so that the stored rendering the save keeps is up to
    // date.
    if (RenderPending) Render();
    if (raw_) raw_->Clear();
    return true;
}

void TWMFObjData::Recompress(std::int32_t /*quality*/) {
    if (raw_) raw_->Clear();
}

void TWMFObjData::Reload() {
    if (raw_) raw_->Clear();
}

// The edges are not used: Render takes the size from the part when it runs.
void TWMFObjData::Resize(std::int32_t /*left*/, std::int32_t /*top*/, std::int32_t /*right*/,
                         std::int32_t /*bottom*/, TObj* sender) {
    MarkChanged(sender);
}

// The stream stays owned by this object and is gone after ReopenFiles, so callers must not hold on
// to it. Null without a container.
TVFile* TWMFObjData::PictureStream() {
    if (RenderPending) Render();
    if (!lasting_) lasting_ = OpenPartFile(Owner(), "1");
    return lasting_.get();
}

}  // namespace tallisk

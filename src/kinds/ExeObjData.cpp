// Execution parts: the picture in "!0" with its working image and pixel cache, the kind data
// hooks (refit, bounds, bake, saves, recompression) and the link mark of shortcut targets.
#include "kinds/ExeObjData.h"

#include <algorithm>
#include <cmath>

#include "common/Globals.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "kinds/ExeServices.h"
#include "kinds/KindStorage.h"
#include "kinds/Kinds.h"
#include "kinds/SmoothSampling.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

std::unique_ptr<TKindData> MakeExeData(TObj& owner) { return std::make_unique<TExeObjData>(owner); }

// Pixel coordinates from the top-left corner, used for loading and storing. Resize, GetBounds and
// Transform also use a rectangle centred on the part, so the two must not be mixed.
IntRect TopLeftBox(const TObj& part) { return {0, 0, part.Width, part.Height}; }

// The link mark: 11 x 11 cells of 2 x 2 pixels, "*" black, "+" grey, blank white.
constexpr const char* kLinkMark[11] = {
    "++++++++++*", "+         *", "+   ****  *", "+    ***  *", "+   ****  *", "+  *** *  *",
    "+  **     *", "+  *      *", "+   *     *", "+         *", "***********",
};

// The rectangle `rect` (in the picture's place coordinates) of a picture, copied out.
std::unique_ptr<TImg> CutOut(const TImg& picture, const IntRect& rect) {
    auto out = std::make_unique<TImg>(rect);
    if (!out->HasBuffer() || !picture.HasBuffer()) return out;
    // Only the overlap is copied. For a 100 x 50 picture at the origin and a rect of 80,40 to
    // 120,60, the overlap is 80,40 to 100,50, and its 20 pixel rows land from row 0, column 0 of
    // the result.
    const IntRect common = Intersect(rect, picture.PlaceRect);
    for (std::int32_t y = common.top; y < common.bottom; ++y) {
        const std::uint32_t* from =
            picture.Row(y - picture.PlaceRect.top) + (common.left - picture.PlaceRect.left);
        std::copy(from, from + common.Width(), out->Row(y - rect.top) + (common.left - rect.left));
    }
    return out;
}

}  // namespace

void RegisterExeKind() { RegisterKindData(KindExe, &MakeExeData); }

TExeObjData::TExeObjData(TObj& owner) : TKindData(owner) { ReopenFiles(); }

// Devices are released only while the board runs, and only the one that belongs to the current
// mode.
TExeObjData::~TExeObjData() {
    TObj& part = Owner();
    if (BoardRunning) {
        if (Mode == ModeCamera) ExeCameraClient().HandleCameraObj(8, *this);
        if (Mode == ModeSerial) ExeSerialModule().ClosePort(part);
    }
}

std::string TExeObjData::FrameFileName(std::int32_t n) const {
    return KindFileName(Owner(), "rec" + std::to_string(n));
}

// Without a board container PictureFile stays null. The other methods check for that and then load
// an image with no stored content or skip the write.
void TExeObjData::ReopenFiles() {
    PictureFile.reset();
    TObj& part = Owner();
    if (part.Root && part.Root->PFile)
        PictureFile = std::make_unique<TVFile>(part.Root->PFile.get(), KindFileName(part, "0"));
}

// Reads the stored picture, never WorkingImage, so a method that needs the live state calls
// FlushLiveImage first. As a side effect it updates Quality, which later stores use.
std::unique_ptr<TImg> TExeObjData::LoadImage(const IntRect& rect) {
    const TObj& part = Owner();
    std::unique_ptr<TImg> image;
    if (!PictureFile) {
        image = std::make_unique<TImg>(rect);
    } else if (IsRawPictureSize(PictureFile->GetSize(), part.Width, part.Height)) {
        image = std::make_unique<TImg>(*PictureFile, TopLeftBox(part), rect);
        // The image keeps no source file, as callers such as Recompress go on to clear and rewrite
        // that same file.
        image->SourceFile = nullptr;
        Quality = 100;
    } else {
        std::int32_t quality = 0;
        // A compressed picture is decoded whole even when only a part of it is wanted; the
        // rectangle is cut out afterwards.
        const std::unique_ptr<TImg> whole = ReadPictureFile(*PictureFile, part.Width, part.Height, &quality);
        whole->PlaceRect = TopLeftBox(part);
        image = rect == whole->PlaceRect && whole->HasBuffer() ? std::make_unique<TImg>(*whole)
                                                               : CutOut(*whole, rect);
        Quality = quality;
    }
    image->FullRect = image->PlaceRect;
    // A quality outside 10..100 is taken as 100, so the 0 that stands when none is reported
    // becomes 100.
    if (Quality < 10 || Quality > 100) Quality = 100;
    // A camera part with nothing visible in its picture gets a half-transparent grey instead. This
    // changes only the loaded image, not the file.
    if (Mode == ModeCamera && image->HasBuffer() && image->Width > 0 && image->Height > 0 &&
        image->IsFullyTransparent())
        image->Fill(0x80808080u);
    return image;
}

// Does nothing without a file or a pixel buffer. The quality is the one the last LoadImage found,
// unless it was set elsewhere.
void TExeObjData::StorePicture(TImg& image) {
    if (PictureFile && image.HasBuffer()) image.SaveStored(*PictureFile, Quality);
}

// A null image stores the present picture again. The caller's image is copied, so fitting it to
// the part's size does not alter it.
void TExeObjData::SetImage(const TImg* image) {
    TObj& part = Owner();
    std::unique_ptr<TImg> own;
    TImg* picture = nullptr;
    if (!image) {
        own = LoadImage(TopLeftBox(part));
        picture = own.get();
    } else if (image->Width != part.Width || image->Height != part.Height) {
        own = std::make_unique<TImg>(*image);
        own->ResizeCanvas(part.Width, part.Height);
        picture = own.get();
    } else {
        own = std::make_unique<TImg>(*image);
        picture = own.get();
    }
    StorePicture(*picture);
    // Both in-memory copies show the old picture. WorkingImage in particular takes precedence in
    // GetPixel and would be written over the new picture at the next flush.
    DropPixelCache();
    WorkingImage.reset();
    TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
}

// Draws a black frame and the link mark on a copy, lays it over the board's background colour and
// stores the result. Without an image it starts from the stored picture. Unlike SetImage it sets
// no dirty flags.
void TExeObjData::AddShortcutMark(const TImg* image) {
    TObj& part = Owner();
    std::unique_ptr<TImg> marked = image ? std::make_unique<TImg>(*image) : LoadImage(TopLeftBox(part));
    if (!marked->HasBuffer() || !PictureFile) return;
    const std::int32_t w = marked->Width, h = marked->Height;
    for (std::int32_t x = 0; x < w; ++x) marked->Row(0)[x] = marked->Row(h - 1)[x] = 0xFF000000u;
    for (std::int32_t y = 0; y < h; ++y) marked->Row(y)[0] = marked->Row(y)[w - 1] = 0xFF000000u;
    // The mark takes 11 cells of 2 pixels, 22 rows in all, and is left out of lower pictures. A
    // narrow picture cuts it off on the right.
    if (h >= 22) {
        for (std::int32_t row = 0; row < 22; ++row) {
            for (std::int32_t column = 0; column < 22 && column < w; ++column) {
                const char cell = kLinkMark[row / 2][column / 2];
                // The mark sits in the bottom-left corner: with h = 32 it covers rows 10 to 31,
                // and rows 10 and 11 both come from mark row 0.
                marked->Row(h - 22 + row)[column] = cell == '*'   ? 0xFF000000u
                                                    : cell == '+' ? 0xFF808080u
                                                                  : 0xFFFFFFFFu;
            }
        }
    }
    const std::uint32_t background =
        part.Root && part.Root->PFile ? part.Root->PFile->Header.BackgroundColor() : 0xFFFFFFu;
    TImg result(*marked);
    // Starting from an opaque fill means the transparent places of the picture take on the
    // background colour.
    result.Fill(0xFF000000u | (background & 0xFFFFFFu));
    // The image passed in may carry another position, so both rectangles are made equal before
    // drawing.
    marked->PlaceRect = result.PlaceRect;
    marked->DrawOnto(result, result.PlaceRect, 255);
    result.FullRect = result.PlaceRect;
    result.WritePixels(*PictureFile, false);
    DropPixelCache();
    WorkingImage.reset();
}

// Throws the working image away unsaved; FlushLiveImage is the one that stores it first.
void TExeObjData::DropImageCache() { WorkingImage.reset(); }

// Writes the working image back and releases it, after which the file is the only current copy.
// Without a working image the file is not touched.
void TExeObjData::FlushLiveImage() {
    if (!WorkingImage) return;
    if (PictureFile) PictureFile->Clear();
    StorePicture(*WorkingImage);
    WorkingImage.reset();
}

// Must run while the part still has its old size, because current is derived from it. The new box
// is given in the old picture's centred coordinates: moving only the left edge out by 10 adds 10
// columns on the left and leaves the old pixels where they were.
void TExeObjData::Resize(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                         TObj* /*sender*/) {
    TObj& part = Owner();
    const IntRect box{left, top, right, bottom};
    const IntRect current = CentredRect(part.Width, part.Height);
    if (box != current && !box.IsEmpty() && PictureFile) {
        std::unique_ptr<TImg> old = LoadImage(TopLeftBox(part));
        // Without memory for the picture the old one stays as it is rather than being lost.
        if (old->HasBuffer()) {
            // The picture is first written back as plain pixels, since the next line reads the new
            // box straight out of the file and a compressed picture could not be read that way.
            old->WritePixels(*PictureFile, false);
            TImg refitted(*PictureFile, current, box);
            refitted.SourceFile = nullptr;
            refitted.ResizeCanvas(static_cast<std::int32_t>(box.Width()),
                                  static_cast<std::int32_t>(box.Height()));
            StorePicture(refitted);
        }
    }
    // The refit was made from the stored picture, so both in-memory copies are out of date in size
    // and content.
    WorkingImage.reset();
    PixelCache.reset();
    if (BoardRunning && Mode == ModeCamera) ExeCameraClient().HandleCameraObj(5, *this);
}

IntRect TExeObjData::GetBounds() {
    const TObj& part = Owner();
    std::unique_ptr<TImg> picture = LoadImage(TopLeftBox(part));
    // Shifts the picture to the part's centre, so the bounds come out in the same centred
    // coordinates Resize works with.
    picture->PlaceRect = CentredRect(part.Width, part.Height);
    return picture->OpaqueBounds();
}

// Bakes the matrix into the pixels and stores a picture of the new size. If memory runs out for
// either image, the stored picture stays as it was.
void TExeObjData::Transform(const TObjMatrix& k, std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return;
    // Held in a named variable so that it lives until the function returns and covers the drawing
    // below.
    const SmoothSampling smooth;
    // LoadImage reads the file, so changes in the working image have to be stored first or they
    // would be lost from the result.
    FlushLiveImage();
    TObj& part = Owner();
    std::unique_ptr<TImg> old = LoadImage(TopLeftBox(part));
    old->PlaceRect = CentredRect(part.Width, part.Height);
    TImg baked(width, height);
    if (!old->HasBuffer() || !baked.HasBuffer()) return;
    old->DrawTransformed(baked, baked.PlaceRect, k.Inverse(), 255, 0, 0);
    StorePicture(baked);
    PixelCache.reset();
}

void TExeObjData::SaveBeforeWrite(bool /*skipFigure*/) {
    DropPixelCache();
    FlushLiveImage();
}

bool TExeObjData::FlushForSave(std::int32_t quality, std::vector<std::string>& names) {
    TObj& part = Owner();
    if (!PictureFile) return true;
    const std::int64_t size = PictureFile->GetSize();
    // A compressed picture is kept unless a lower quality is asked for: with Quality at 80, a
    // request for 90 returns here and one for 70 goes on. Raw pictures and files of at most 4
    // bytes are always replaced.
    if (size > 4 && !IsRawPictureSize(size, part.Width, part.Height) && quality >= Quality) return true;
    TPFile* container = PictureFile->Container();
    // The container and name are taken beforehand because the last callback destroys PictureFile
    // during the replacement. The file object is opened again afterwards.
    const std::string name = PictureFile->Name();
    const bool replaced = ReplaceWithExportCopy(
        *container, name, [&] { return LoadImage(TopLeftBox(part)); }, quality, names,
        [&] { PictureFile.reset(); });
    if (!PictureFile) PictureFile = std::make_unique<TVFile>(container, name);
    return replaced;
}

void TExeObjData::Recompress(std::int32_t quality) {
    // Quality is only ever lowered: from 90, a request for 75 rewrites the picture and one for 95
    // does nothing.
    if (!PictureFile || quality >= Quality) return;
    std::unique_ptr<TImg> picture = LoadImage(TopLeftBox(Owner()));
    if (!picture->HasBuffer()) return;
    // The picture must be loaded before this point, as clearing removes its only stored copy.
    PictureFile->Clear();
    picture->SaveStored(*PictureFile, quality);
}

std::uint32_t TExeObjData::GetPixel(std::int32_t x, std::int32_t y) {
    const TImg* image = nullptr;
    if (WorkingImage) {
        // While a working image exists the cache is dropped, so it cannot return old pixels once
        // the working image is gone.
        PixelCache.reset();
        image = WorkingImage.get();
    } else {
        if (!PixelCache) PixelCache = LoadImage(TopLeftBox(Owner()));
        image = PixelCache.get();
    }
    // Checked before clamping, because a width of 0 would give an upper limit of -1, which
    // std::clamp does not allow.
    if (!image->HasBuffer() || image->Width <= 0 || image->Height <= 0) return 0;
    // Positions outside take the nearest edge pixel: with a width of 100, -3 reads column 0 and
    // 120 reads column 99.
    x = std::clamp(x, 0, image->Width - 1);
    y = std::clamp(y, 0, image->Height - 1);
    return image->Row(y)[x];
}

void TExeObjData::DropPixelCache() { PixelCache.reset(); }

// Flushes first so that the reader sees the current picture. The pointer stays owned by this
// object, may be null, and is no longer valid after ReopenFiles or a replacement in FlushForSave.
TVFile* TExeObjData::PictureStream() {
    FlushLiveImage();
    return PictureFile.get();
}

// Data of another kind is ignored. The working image is copied in full, so the two parts can
// change theirs independently; if the source has none, this part keeps its own.
void TExeObjData::TakeOverFromCopy(const TKindData& source, bool /*snapshot*/) {
    const auto* other = dynamic_cast<const TExeObjData*>(&source);
    if (!other) return;
    Live = other->Live;
    if (other->WorkingImage) WorkingImage = std::make_unique<TImg>(*other->WorkingImage);
}

}  // namespace tallisk

// Execution parts on screen: the picture drawn through the part's transform, the live camera
// picture with its control overlay, and the frames a running recording stores while it draws.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/Colors.h"
#include "common/MsgBox.h"
#include "common/NumberText.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "kinds/ExeObjData.h"
#include "kinds/ExeServices.h"
#include "kinds/PictureRects.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/TextRaster.h"

namespace tallisk {

namespace {

// Draws an execution part into a target image and, while a camera part records, stores frames as a
// side effect of drawing. Draw clips the request and hands it to DrawLive or DrawPicture. DrawLive
// works on WorkingImage: it lets CaptureFrame store the picture first, then blends the overlay
// from BuildOverlay into it, draws it and puts the covered pixels back, and that order must stay.
// DrawPicture leaves the picture unchanged and can read just the section it needs. NextCapture,
// RecordingStart and RecordingInterval hold the recording's schedule from one draw to the next.
IntRect TopLeftBox(const TObj& part) { return {0, 0, part.Width, part.Height}; }

IntRect Inset(const IntRect& r, std::int32_t a, std::int32_t b) {
    return {r.left + a, r.top + b, r.right - a, r.bottom - b};
}

// 64 screen pixels at the part's own scale, in the part's pixels.
std::int32_t ButtonSize(double scale) {
    const double s = std::abs(scale);
    // Scale 1 gives 64, scale 2 gives 32 and scale 0.5 gives 128, so a button keeps its size on
    // screen. A zero or NaN scale gives 1, and a scale of 0.001 would give 64000 and is held at
    // 10000.
    if (!(s > 0) || !std::isfinite(64 / s)) return 1;
    return static_cast<std::int32_t>(std::clamp<long long>(std::llround(64 / s), 1, 10000));
}

// The recording text: "録画" and the frame position, more decimals for longer intervals.
std::string RecordingText(const TExeObjData& data, std::uint32_t now) {
    if (data.StoredFrames() >= TExeObjData::MaxFrames)
        return "録画終了 " + std::to_string(TExeObjData::MaxFrames);
    const double interval = data.RecordingInterval;
    // The position counts intervals since the start. Run time has 100 steps a second, so an
    // interval of 5 is 500 steps, and start 200 with now 1450 gives 2.5.
    const double position = (static_cast<double>(now) - data.RecordingStart) / (interval * 100);
    // Up to an interval of 100000 the last decimal stands for at most one second, such as 0.1 of
    // 10 seconds or 0.01 of 100 seconds.
    const int decimals = interval <= 10      ? 1
                         : interval <= 100   ? 2
                         : interval <= 1000  ? 3
                         : interval <= 10000 ? 4
                                             : 5;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, position);
    return std::string("録画") + buffer;
}

std::unique_ptr<TImg> RecordingOverlay(const TExeObjData& data, const TObj& part) {
    const std::int32_t th = ButtonSize(part.ScaleY);
    const std::string text = RecordingText(data, ExeRunServices().SimTime().value_or(0));
    platform::TextRaster& raster = platform::CurrentTextRaster();
    platform::FontSpec font;
    font.Name = platform::kDefaultJapaneseFont;
    font.Height = th * 2;
    platform::CoverageMask coverage;
    if (!coverage.Create(std::max(1, part.Width) * 2, th * 2, 1)) return nullptr;
    raster.DrawMask(coverage, font, text, th / 8, 0);
    const double tw = raster.Measure(font, text).Width;
    const double scale = std::abs(part.ScaleY) > 0 ? std::abs(part.ScaleY) : 1;
    // The text was measured at double height, so its width is halved together with a margin: 200
    // at scale 1 gives (200 + 32) / 2 = 116.
    const std::int32_t iw =
        static_cast<std::int32_t>(std::clamp<long long>(std::llround(tw + 32 / scale) / 2, 1, 20000));
    auto image = std::make_unique<TImg>(iw, th);
    if (!image->HasBuffer()) return nullptr;
    image->Fill(0xE0E0E0E0u);
    const MonoBitmap mask{coverage.Width, coverage.Height, static_cast<int>(coverage.Stride()),
                          coverage.Bits};
    // The black copy must go in before the red one, which lies 2 further up and left and so gets a
    // dark shadow.
    image->BlendMask2x(mask, 0xFF000000u, 6, 6, iw, th, false);
    image->BlendMask2x(mask, 0xC0FF0000u, 4, 4, iw, th, false);
    return image;
}

}  // namespace

// Null means the picture is drawn plain: the part is no camera, is not on the open board, or has a
// single page and is not recording. Recording is tested first and so wins over the page state.
std::unique_ptr<TImg> TExeObjData::BuildOverlay() {
    const TObj& part = Owner();
    if (Mode != ModeCamera) return nullptr;
    TObj* board = MainWindowServices().OpenBoard();
    if (!board || (board != &part && !board->ContainsPart(&part))) return nullptr;
    std::int32_t state = 0;
    if (Recording())
        state = 3;
    else if (part.PageCount() != 1)
        state = part.CurPage != 0 ? 2 : 1;
    if (state == 0) return nullptr;
    if (state == 3) return RecordingOverlay(*this, part);

    const std::int32_t w = ButtonSize(part.ScaleX), h = ButtonSize(part.ScaleY);
    const std::int32_t top = -(h / 2);
    auto image = std::make_unique<TImg>(2 * w, h);
    if (!image->HasBuffer()) return nullptr;
    // The buttons are laid out around the origin: at 64 x 64 the left one spans -64 to 0, the
    // right one 0 to 64, and both run from -32 to 32.
    const IntRect left{-w, top, 0, top + h};
    const IntRect right{0, top, w, top + h};
    image->FillRect(Inset(left, w / 10, h / 10), 0xE0E0E0E0u);
    if (state == 1) {
        // Frozen picture: the pause bars.
        const std::int32_t barTop = top + h / 5, barHeight = h - (h * 2) / 5;
        // With w = 64 the bars start at -48 and -29 and are 12 wide, which centres the pair in the
        // left button.
        for (const std::int32_t x : {w * 5 / 20 - w, w * 11 / 20 - w})
            image->FillRect({x, barTop, x + w / 5, barTop + barHeight}, 0xE0FF0000u);
    } else {
        // Live picture: the record button.
        image->FillEllipse(Inset(left, w / 5, h / 5), 0xE0FF0000u);
    }
    image->FillRect(Inset(right, w / 10, h / 10), 0xE0E0E0E0u);
    image->FillRect(Inset(right, w / 5, h / 5), 0xE0008000u);
    return image;
}

void TExeObjData::CaptureFrame() {
    const std::optional<std::uint32_t> now = ExeRunServices().SimTime();
    TObj& part = Owner();
    if (!now || !WorkingImage || !FrameSizes || !part.Root || !part.Root->PFile) return;
    const auto t = static_cast<std::int32_t>(*now);
    // Repaints before the due tick store nothing, so drawing often does not add frames.
    if (t < NextCapture) return;
    // At the limit no frame is written, but the schedule below still moves on.
    if (StoredFrames() < MaxFrames) {
        TVFile frame(part.Root->PFile.get(), FrameFileName(StoredFrames()));
        std::int32_t w = WorkingImage->Width, h = WorkingImage->Height;
        if (w == RecordingWidth && h == RecordingHeight) {
            WorkingImage->SaveStored(frame, 100);
        } else {
            TImg scaled(RecordingWidth, RecordingHeight, *WorkingImage);
            scaled.SaveStored(frame, 100);
            w = scaled.Width;
            h = scaled.Height;
        }
        // Height sits above the low 16 bits: 640 x 480 becomes 480 * 65536 + 640 = 31457920. Sizes
        // and ticks grow together, so entry n of both lists belongs to the same frame.
        FrameSizes->push_back(h * 65536 + w);
        FrameTicks->push_back(t);
    }
    const double step = RecordingInterval * 100;
    const double e = static_cast<double>(t) - RecordingStart;
    // The next due tick lies on the grid that starts at RecordingStart, so a late draw does not
    // delay later frames and missed slots are skipped. With interval 2, start 150 and t = 560,
    // step is 200, e is 410, and the result is 3 * 200 + 150 = 750.
    NextCapture = static_cast<std::int32_t>(std::llround((std::floor(e / step) + 1) * step)) + RecordingStart;
}

void TExeObjData::Draw(TImg& target, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha,
                       double /*viewScaleX*/, double /*viewScaleY*/, TObj* /*reference*/) {
    const TObj& part = Owner();
    if (alpha <= 0 || !target.HasBuffer() || part.Width <= 0 || part.Height <= 0) return;
    const IntRect r = Intersect(clip, target.PlaceRect);
    if (r.IsEmpty()) return;
    if (Live)
        DrawLive(target, r, transform, alpha);
    else
        DrawPicture(target, r, transform, alpha);
}

void TExeObjData::DrawLive(TImg& target, const IntRect& r, const TObjMatrix& transform, std::int32_t alpha) {
    const TObj& part = Owner();
    const std::int32_t w = part.Width, h = part.Height;
    if (!WorkingImage) WorkingImage = LoadImage(TopLeftBox(part));
    if (!WorkingImage->HasBuffer()) return;
    // This must come before the overlay is blended in, or the stored frames would show the buttons
    // or the recording text.
    if (Mode == ModeCamera && Recording()) CaptureFrame();

    // The pump stays suppressed until the covered pixels are back; a return added in between would
    // skip ResumeMessagePump.
    SuppressMessagePump();
    const std::unique_ptr<TImg> overlay = BuildOverlay();
    OverlayWidth = overlay ? overlay->Width : 0;
    OverlayHeight = overlay ? overlay->Height : 0;
    TImg& picture = *WorkingImage;
    // The overlay is blended into the working image for this draw only: the covered pixels are
    // kept and put back afterwards.
    std::unique_ptr<TImg> covered;
    IntRect band{};
    // An overlay that is not smaller than the picture in both directions is left out, though its
    // size is still noted above.
    if (overlay && overlay->Width < picture.Width && overlay->Height < picture.Height) {
        // The band is the bottom left corner: a 640 x 480 picture placed at (-320, -240) with a
        // 128 x 64 overlay gives (-320, 176) to (-192, 240).
        band = {picture.PlaceRect.left, picture.PlaceRect.top + picture.Height - overlay->Height,
                picture.PlaceRect.left + overlay->Width, picture.PlaceRect.top + picture.Height};
        covered = std::make_unique<TImg>(band);
        for (std::int32_t y = 0; y < overlay->Height; ++y) {
            const std::uint32_t* from = picture.Row(band.top - picture.PlaceRect.top + y);
            std::copy(from, from + overlay->Width, covered->Row(y));
        }
        overlay->PlaceRect = band;
        overlay->DrawOnto(picture, band, 128);
    }

    if (!HasIdentityLinearPart(transform)) {
        picture.DrawTransformed(target, r, transform.Inverse(), alpha, w * 0.5, h * 0.5);
    } else {
        // The translation is added to get from target to part coordinates, so going back to the
        // target subtracts it.
        const std::int64_t dx = RoundShift(transform.m[2]), dy = RoundShift(transform.m[5]);
        const IntRect box = CentredRect(w, h);
        const IntRect local = Intersect(Shifted(r, dx, dy), box);
        if (!local.IsEmpty())
            picture.DrawRegionOnto(target, Shifted(local, -dx, -dy), alpha,
                                   std::int64_t{local.top - box.top} * w + (local.left - box.left));
    }

    if (covered && covered->HasBuffer()) {
        for (std::int32_t y = 0; y < covered->Height; ++y) {
            const std::uint32_t* from = covered->Row(y);
            std::copy(from, from + covered->Width, picture.Row(band.top - picture.PlaceRect.top + y));
        }
    }
    ResumeMessagePump();
}

void TExeObjData::DrawPicture(TImg& target, const IntRect& r, const TObjMatrix& transform,
                              std::int32_t alpha) {
    const TObj& part = Owner();
    const std::int32_t w = part.Width, h = part.Height;
    if (!HasIdentityLinearPart(transform)) {
        IntRect source, dest;
        if (!TransformedDrawRects(r, transform, w, h, source, dest)) return;
        // The whole picture is loaded and kept here, so later draws, turned or not, use it from
        // memory.
        if (!WorkingImage) WorkingImage = LoadImage(TopLeftBox(part));
        WorkingImage->DrawTransformed(target, dest, transform.Inverse(), alpha, w * 0.5, h * 0.5);
        return;
    }
    // Half the size is added because source counts from the picture's top left corner, while the
    // transform works from its centre.
    const std::int64_t dx = RoundShift(w / 2 + transform.m[2]), dy = RoundShift(h / 2 + transform.m[5]);
    const IntRect source = Intersect(Shifted(r, dx, dy), TopLeftBox(part));
    if (source.IsEmpty()) return;
    const IntRect dest = Shifted(source, -dx, -dy);
    if (WorkingImage) {
        WorkingImage->DrawRegionOnto(target, dest, alpha,
                                     std::max<std::int64_t>(0, std::int64_t{w} * source.top + source.left));
        return;
    }
    // Without a working image only the pixels drawn are read.
    const std::unique_ptr<TImg> section = LoadImage(source);
    // The section was read by its place in the picture; it has to be moved to dest before it is
    // drawn.
    section->PlaceRect = dest;
    section->DrawOnto(target, dest, alpha);
}

}  // namespace tallisk

// The GIF writer: one palette for the whole run, a frame whenever the picture changed, each frame
// shown until the next change.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "common/MsgBox.h"
#include "container/MemoryStream.h"
#include "files/FilePaths.h"
#include "imaging/CompressColor.h"
#include "imaging/GIFImage.h"
#include "imaging/Image.h"
#include "media/ExportBoard.h"
#include "media/SaveImageCore.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

// Closes the file when an exception ends the export before Close; unique_ptr skips it for a null
// file.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The frame waiting for its display time: its rectangle and palette indices.
struct TPendingFrame {
    IntRect Rect;
    std::vector<std::uint8_t> Indices;
};

// Builds the GIF strictly in order: the caller's header bytes, one image per WriteFrame, then the
// trailer in Close. A failed open, write or close throws.
class TGifFile {
public:
    TGifFile(const std::string& path, bool transparent, std::int32_t colours)
        : file_(std::fopen(path.c_str(), "wb")), transparent_(transparent), colours_(colours) {
        if (!file_) throw std::runtime_error("cannot create " + path);
    }
    void Write(const std::vector<std::uint8_t>& bytes) { Write(bytes.data(), bytes.size()); }
    void WriteFrame(const TPendingFrame& frame, std::int32_t delay) {
        TFrameInfo info;
        info.iiLeft = frame.Rect.left;
        info.iiTop = frame.Rect.top;
        info.iiWidth = frame.Rect.Width();
        info.iiHeight = frame.Rect.Height();
        info.iiDelay = delay;
        info.iiTransparent = transparent_;
        info.iiTransparentColorIndex = 0;
        // A transparent frame is cleared before the next one, which therefore has to bring its
        // whole visible picture; an opaque one stays and the next covers just what changed.
        // GifFrameRect picks its rectangle to match, so the two must change together.
        info.iiDisposalMethod = transparent_ ? TDisposalType::dtToBackground : TDisposalType::dtDoNothing;
        info.iiData = frame.Indices.data();
        info.iiColorUsed = std::max(colours_, 1);
        TSaveInfo save;
        save.siNumFrames = 1;
        save.siFrames[0] = &info;
        TMemoryStream stream;
        if (!Gifimage::SaveToStream(stream, save)) throw std::runtime_error("GIF frame");
        Write(stream.Data(), static_cast<std::size_t>(stream.Size()));
    }
    void Close() {
        const std::uint8_t trailer = 0x3B;
        Write(&trailer, 1);
        // Buffered data may fail to reach the disk as late as here, so the result is checked. The
        // release keeps the deleter from closing the file twice.
        if (std::fclose(file_.release()) != 0) throw std::runtime_error("GIF close");
    }

private:
    void Write(const void* data, std::size_t size) {
        if (size && std::fwrite(data, 1, size, file_.get()) != size) throw std::runtime_error("GIF write");
    }
    std::unique_ptr<std::FILE, FileCloser> file_;
    bool transparent_;
    std::int32_t colours_;
};

// Colours that appear only later in the run still find a near palette entry: 64 levels of red,
// green and blue (0, 85, 170, 255 each).
void AddColourRamp(TCompressColorF& colours, TImg& frame) {
    // The base-4 digits of k pick the levels: k = 27 has digits 3, 2, 1 for red, green and blue,
    // giving 255, 170, 85.
    auto ramp = [](std::int64_t k) {
        const std::uint32_t r = (k % 4) * 255 / 3, g = (k / 4 % 4) * 255 / 3, b = (k / 16 % 4) * 255 / 3;
        return 0xFF000000u | r << 16 | g << 8 | b;
    };
    // From 256 pixels on, the frame serves as scratch space and the ramp counts with as many
    // pixels as one page. Its picture is lost, so the caller must render again before using it.
    if (std::int64_t{frame.Width} * frame.Height >= 256) {
        std::uint32_t* pixels = frame.Row(0);
        for (std::int64_t p = 0; p < std::int64_t{frame.Width} * frame.Height; ++p) pixels[p] = ramp(p % 64);
        colours.AddImage(frame.Width, frame.Height, pixels);
        return;
    }
    std::uint32_t row[64];
    for (int k = 0; k < 64; ++k) row[k] = ramp(k);
    colours.AddImage(64, 1, row);
}

}  // namespace

void SaveAnimatedGif(TExportBoard& exported, const TGifRequest& request, TExportRun& run, bool& error) {
    BeginProgress("画像ﾌｧｲﾙ保存 - " + exported.Board().Name, true);
    UpdateProgress("", -1);
    const bool animated = request.Animated, transparent = request.Transparent;
    if (animated) {
        exported.CopyIfRunning();
        exported.HideMediaParts();
    }
    TObj& board = exported.Board();
    const std::int32_t width = std::max(request.Width, 1), height = std::max(request.Height, 1);
    const std::uint32_t background = OpaqueBackgroundOf(board);
    const std::uint32_t fill = transparent ? 0u : background;
    TImg frame(width, height), previous(width, height);
    if (!frame.HasBuffer() || !previous.HasBuffer()) throw std::runtime_error("no memory for the frames");
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const double sx = board.Width > 0 ? static_cast<double>(width) / board.Width : 1.0;
    const double sy = board.Height > 0 ? static_cast<double>(height) / board.Height : 1.0;
    const std::int64_t total = ExportTotalTime(board);
    // A still picture is one frame whatever the board's page times say.
    const std::int64_t T = animated ? total : std::max<std::int64_t>(total, 1);

    TCompressColorF colours;
    colours.Init();
    // Dithering comes before counting, so the palette is built from the same kind of pixels that
    // MapImage later gets.
    auto renderPage = [&](std::int32_t page) {
        frame.Fill(fill);
        board.RenderPage(&board, frame, page < 0 ? -1.0 : page, sx, sy);
        if (transparent) DitherAlpha(frame);
        colours.AddImage(width, height, frame.Row(0));
    };
    if (animated) {
        // The palette goes into the header ahead of the frames, so its colours are gathered from
        // the pages before the run begins.
        for (std::int32_t page = 0; page < board.PageCount(); ++page) renderPage(page);
        AddColourRamp(colours, frame);
    } else {
        renderPage(-1);
    }
    std::uint8_t palette[768] = {};
    const std::int32_t count = colours.MakePalette(palette, transparent);

    std::string path = request.Path;
    if (FileExtension(path).empty()) path += ".gif";
    TGifFile file(path, transparent, count);
    // The number of frames is not known yet; 2 stands for "animated" and lets GifHeader add the
    // loop block.
    file.Write(GifHeader(width, height, palette, count, animated ? 2 : 1, request.LoopCount));

    // The run is ended however the loop ends, a failed write included.
    struct RunScope {
        TExportRun* run;
        ~RunScope() {
            if (run) run->End();
        }
    } scope{animated ? &run : nullptr};
    if (animated) run.Begin(board);
    // At most 100 fps keeps the step at 10 ms or more, so r moves on in each pass and no frame
    // gets a zero delay. 30 fps gives a step of 33 ms.
    const std::int32_t step = 1000 / std::clamp(request.Fps, 1, 100);
    std::int64_t t = 0, r = 0, p = 0, n = 0;
    TPendingFrame pending;
    TBoardChange change;
    while (t < T) {
        if (change.Take(board)) {
            frame.Fill(fill);
            RenderExportFrame(board, frame, sx, sy, animated);
            if (transparent) DitherAlpha(frame);
            // `previous` holds the last picture kept, not the last one rendered, so a slow fade
            // adds up until it passes the threshold of SameFrame.
            if (n == 0 || !SameFrame(frame, previous)) {
                // A frame's delay is known once its successor appears, so the pending frame is
                // written here and the new one takes its place.
                if (n > 0) file.WriteFrame(pending, static_cast<std::int32_t>(r - p));
                pending.Rect =
                    n == 0 ? IntRect{0, 0, width, height} : GifFrameRect(frame, previous, transparent);
                std::copy(frame.Row(0), frame.Row(0) + indices.size(), previous.Row(0));
                colours.MapImage(width, height, frame.Row(0), indices.data(), transparent);
                pending.Indices.clear();
                // The indices cover the full canvas; the pending frame keeps just the rows and
                // columns of its rectangle.
                for (std::int32_t y = pending.Rect.top; y < pending.Rect.bottom; ++y) {
                    const std::uint8_t* row = indices.data() + static_cast<std::size_t>(y) * width;
                    pending.Indices.insert(pending.Indices.end(), row + pending.Rect.left,
                                           row + pending.Rect.right);
                }
                ++n;
                p = r;
            }
        }
        PumpMessages();
        t += step;
        // Times are cut to 10 ms, the unit of GIF delays, while t keeps the exact sum so that the
        // error does not grow: steps of 33 give r = 30, 60, 90, 130.
        r = t / 10 * 10;
        if (!animated) break;
        if (UpdateProgress("GIF保存 (ファイル出力中） ",
                           static_cast<int>(std::min<std::int64_t>(t, T) * 90 / T))) {
            // A cancel leaves the loop but not the function: the pending frame and the trailer are
            // still written, so the file is complete up to that point.
            error = true;
            break;
        }
        // Moves the board to r, the time at which a picture taken in the next pass starts to show.
        run.Advance(static_cast<std::int32_t>(r));
    }
    if (animated) run.End();
    // The run has ended normally; the scope must not end it again.
    scope.run = nullptr;
    // The last picture has no successor and is shown up to the time the loop reached. A still gets
    // one step here, its r being at least 10.
    if (n > 0 && p < r) file.WriteFrame(pending, static_cast<std::int32_t>(r - p));
    file.Close();
    colours.Release();
    exported.ShowMediaParts();
    BeginProgress("", false);
}

}  // namespace tallisk

/*
 * Reads GIF data through giflib for a caller that takes the frames one row at a time. A source,
 * either an open file or a caller's memory block, hands giflib its bytes through a callback and
 * tracks the position. Both passes rewind the source before opening a decoder on it, so the same
 * source can serve one after the other. The scan walks the records and skips the pixel data, while
 * the reading pass decodes rows and passes them to a sink. Control values come in an extension
 * ahead of their image, so the reading pass holds them until the next image and then clears them.
 */
#include "kinds/ImageObjDataGif.h"

#include <gif_lib.h>

#include <algorithm>
#include <vector>

#include "platform/Files.h"

namespace tallisk {

struct TGifSource::FileHolder {
    platform::File file;
};

// Defined here, where FileHolder is complete, because the unique_ptr must be able to destroy it;
// the header only declares the type.
TGifSource::TGifSource() = default;
TGifSource::TGifSource(TGifSource&&) noexcept = default;
TGifSource& TGifSource::operator=(TGifSource&&) noexcept = default;
TGifSource::~TGifSource() = default;

TGifSource TGifSource::FromFile(const std::string& path) {
    TGifSource source;
    auto holder = std::make_unique<FileHolder>();
    holder->file = platform::File::Open(path, platform::Access::Read, platform::ShareMode::Read,
                                        platform::Disposition::OpenExisting);
    // The holder is kept only when the file opened, so a null file_ is what makes Ok false.
    if (holder->file.IsOpen()) {
        source.size_ = std::max<std::int64_t>(holder->file.Size(), 0);
        source.file_ = std::move(holder);
    }
    return source;
}

TGifSource TGifSource::FromMemory(const std::uint8_t* data, std::size_t size) {
    TGifSource source;
    // The bytes are not copied, so the caller must keep them alive as long as the source is read.
    source.data_ = data;
    source.size_ = data ? static_cast<std::int64_t>(size) : 0;
    return source;
}

bool TGifSource::Ok() const { return file_ != nullptr || data_ != nullptr; }

int TGifSource::Read(std::uint8_t* buffer, int n) {
    if (n <= 0 || position_ >= size_) return 0;
    // Near the end the count shrinks: with size 10 and position 8, a request for 5 bytes yields 2.
    const std::int64_t count = std::min<std::int64_t>(n, size_ - position_);
    std::int64_t got = 0;
    if (data_) {
        std::copy_n(data_ + position_, count, buffer);
        got = count;
    } else if (file_) {
        // A negative result counts as no bytes, which leaves the position where it was.
        got = std::max<std::int64_t>(file_->file.ReadAt(position_, buffer, count), 0);
    }
    position_ += got;
    return static_cast<int>(got);
}

namespace {

int ReadFromSource(GifFileType* gif, GifByteType* buffer, int n) {
    // UserData is the pointer given to DGifOpen, so the source must stay at the same address while
    // the handle is open.
    return static_cast<TGifSource*>(gif->UserData)->Read(buffer, n);
}

// The decoder handle, closed whichever way the reading ends.
class GifHandle {
public:
    explicit GifHandle(TGifSource& source) {
        int error = 0;
        gif_ = DGifOpen(&source, &ReadFromSource, &error);
    }
    ~GifHandle() {
        if (gif_) {
            int error = 0;
            DGifCloseFile(gif_, &error);
        }
    }
    // A copy would close the same decoder twice.
    GifHandle(const GifHandle&) = delete;
    GifHandle& operator=(const GifHandle&) = delete;
    GifFileType* get() const { return gif_; }

private:
    GifFileType* gif_ = nullptr;
};

// Reads past the rest of the current image's data without decoding it.
bool SkipImageData(GifFileType* gif) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    // The data blocks must be consumed up to the terminator, where giflib gives a null block,
    // because the next record starts right after it.
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
    while (block) {
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
    }
    return true;
}

// The control and looping values an extension carries.
struct Extensions {
    bool hasControl = false;
    std::int32_t packed = 0;
    std::int32_t delay = 0;
    std::int32_t transparent = 0;
    std::optional<std::int32_t> loop;
};

// Reads one extension with all its sub-blocks.  Each block starts with its length byte.
bool ReadExtension(GifFileType* gif, Extensions& found, bool wantLoop) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    // Byte 0 is the block's length, so the values start at byte 1. The first control block is kept
    // until the caller clears hasControl.
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && !found.hasControl) {
        found.hasControl = true;
        found.packed = block[1];
        // Low byte first: bytes 10 and 1 give 10 + 256 = 266 hundredths of a second.
        found.delay = block[2] | block[3] << 8;
        found.transparent = block[4];
    }
    const bool application = code == APPLICATION_EXT_FUNC_CODE && block;
    bool first = true;
    while (block) {
        // The first block identifies the application, so the count is sought only in later ones. A
        // block of 3, 1, 5, 0 gives 5, and the first count found is kept.
        if (!first && application && wantLoop && !found.loop && block[0] >= 3 && block[1] == 1)
            found.loop = block[2] | block[3] << 8;
        first = false;
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
    return true;
}

// Row order of an interlaced image: every 8th row from 0, every 8th from 4, every 4th from 2,
// every 2nd from 1.
std::vector<std::int32_t> RowOrder(std::int32_t height, bool interlaced) {
    std::vector<std::int32_t> order;
    // The height must not be negative, since the cast would turn it into a huge size; the caller
    // asks only for heights above zero.
    order.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (std::int32_t y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    static constexpr std::int32_t kStart[4] = {0, 4, 2, 1};
    static constexpr std::int32_t kStep[4] = {8, 8, 4, 2};
    // For height 10 the passes give 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    for (int pass = 0; pass < 4; ++pass)
        for (std::int32_t y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
    return order;
}

}  // namespace

bool ScanGif(TGifSource& source, TGifSummary& summary) {
    summary = {};
    if (!source.Ok()) return false;
    source.Rewind();
    GifHandle handle(source);
    GifFileType* gif = handle.get();
    if (!gif) return false;
    summary.ScreenWidth = gif->SWidth;
    summary.ScreenHeight = gif->SHeight;
    Extensions found;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        // Data that breaks off after the header still counts as a success, with the values
        // gathered so far.
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return true;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) return true;
            ++summary.FrameCount;
            // The frame is counted before its data is skipped, so a last frame that is cut short
            // is included.
            if (summary.FrameCount >= kMaxGifImportFrames || !SkipImageData(gif)) return true;
        } else if (type == EXTENSION_RECORD_TYPE) {
            found.hasControl = false;
            if (!ReadExtension(gif, found, true)) return true;
            if (found.loop && !summary.LoopCount) summary.LoopCount = found.loop;
        } else if (type == TERMINATE_RECORD_TYPE) {
            return true;
        }
    }
}

TGifRead ReadGifFrames(TGifSource& source, TGifFrameSink& sink, std::int32_t maxFrames) {
    if (!source.Ok()) return TGifRead::Unreadable;
    source.Rewind();
    GifHandle handle(source);
    GifFileType* gif = handle.get();
    if (!gif) return TGifRead::Unreadable;
    std::int32_t index = 0;
    Extensions control;
    std::vector<std::uint8_t> row;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return TGifRead::Truncated;
        if (type == TERMINATE_RECORD_TYPE) return TGifRead::Done;
        if (type == EXTENSION_RECORD_TYPE) {
            if (!ReadExtension(gif, control, false)) return TGifRead::Truncated;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        // Reaching the limit is reported as Done, even though more images follow.
        if (index >= maxFrames) return TGifRead::Done;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return TGifRead::Truncated;

        TGifFrame frame;
        frame.Left = gif->Image.Left;
        frame.Top = gif->Image.Top;
        frame.Width = std::max(gif->Image.Width, 0);
        frame.Height = std::max(gif->Image.Height, 0);
        // An image's own palette takes precedence over the file's.
        const ColorMapObject* palette = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
        // Filled first, so that an index beyond a short palette still has a colour.
        frame.Colours.fill(0xFF000000u);
        if (palette && palette->Colors) {
            const int n = std::clamp(palette->ColorCount, 0, 256);
            for (int k = 0; k < n; ++k) {
                const GifColorType& c = palette->Colors[k];
                frame.Colours[static_cast<std::size_t>(k)] =
                    0xFF000000u | static_cast<std::uint32_t>(c.Red) << 16 |
                    static_cast<std::uint32_t>(c.Green) << 8 | c.Blue;
            }
        } else {
            frame.PaletteRead = false;
        }
        if (control.hasControl) {
            frame.HasControl = true;
            frame.DelayCs = control.delay;
            // A packed value of 9 gives disposal 2, and its lowest bit marks the transparent index
            // as valid.
            frame.Disposal = (control.packed >> 2) & 7;
            if (control.packed & 1) {
                frame.TransparentIndex = control.transparent;
                frame.Colours[static_cast<std::size_t>(control.transparent & 0xFF)] = 0;
            }
        }
        // Control values apply to one image only; without this the next one would inherit them.
        control = {};

        // When the sink refuses a frame, EndFrame is not called for it.
        if (!sink.BeginFrame(index, frame)) return TGifRead::Stopped;
        if (frame.Width > 0 && frame.Height > 0) {
            row.assign(static_cast<std::size_t>(frame.Width), 0);
            for (std::int32_t y : RowOrder(frame.Height, gif->Image.Interlace)) {
                if (DGifGetLine(gif, row.data(), frame.Width) == GIF_ERROR) {
                    // A frame that was begun is ended even when its data is cut, so the sink can
                    // finish with the rows it has.
                    sink.EndFrame(index, frame);
                    return TGifRead::Truncated;
                }
                // The buffer is reused for the next row, so the sink must use the indexes before
                // it returns.
                sink.Row(y, row.data());
            }
        } else if (!SkipImageData(gif)) {
            sink.EndFrame(index, frame);
            return TGifRead::Truncated;
        }
        sink.EndFrame(index, frame);
        ++index;
    }
}

}  // namespace tallisk

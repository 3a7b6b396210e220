#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tallisk {

// GIF files for the animated GIF import, read with giflib a frame and a row at a time, so that
// memory stays bounded by one row whatever sizes the file claims.

// At most this many frames are taken from one file: the pages a part can hold.
inline constexpr std::int32_t kMaxGifImportFrames = 1000;
// The logical screen, and so the part, is at most this many pixels wide and high.
inline constexpr std::int32_t kMaxGifImportSide = 10000;

// Where the bytes come from: a file or a block of memory.
class TGifSource {
public:
    // Reads the file through positioned reads; `Ok` is false when it cannot be opened.
    static TGifSource FromFile(const std::string& path);
    static TGifSource FromMemory(const std::uint8_t* data, std::size_t size);
    TGifSource(TGifSource&&) noexcept;
    TGifSource& operator=(TGifSource&&) noexcept;
    ~TGifSource();
    bool Ok() const;
    // Copies up to n bytes from the position on; the count copied.
    int Read(std::uint8_t* buffer, int n);
    void Rewind() { position_ = 0; }

private:
    TGifSource();
    struct FileHolder;
    std::unique_ptr<FileHolder> file_;
    const std::uint8_t* data_ = nullptr;
    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
};

// The file as a whole, from a first pass that decodes no pixels.
struct TGifSummary {
    std::int32_t ScreenWidth = 0;
    std::int32_t ScreenHeight = 0;
    std::int32_t FrameCount = 0;
    // The loop count of the file's first looping (application) extension.
    std::optional<std::int32_t> LoopCount;
};

// One frame as the import composes it.
struct TGifFrame {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // 0xFF000000 | red << 16 | green << 8 | blue per index; the transparent index maps to 0;
    // entries the palette lacks are opaque black.
    std::array<std::uint32_t, 256> Colours{};
    // False when the frame had neither a palette of its own nor the file's.
    bool PaletteRead = true;
    bool HasControl = false;
    std::int32_t TransparentIndex = -1;  // -1: none
    std::int32_t DelayCs = 0;            // hundredths of a second
    std::int32_t Disposal = 0;           // 2 restore to background, 3 restore to previous
};

class TGifFrameSink {
public:
    virtual ~TGifFrameSink() = default;
    // False stops the reading before the frame's pixels.
    virtual bool BeginFrame(std::int32_t index, const TGifFrame& frame) = 0;
    // Row `y` of the frame (0 = its top row, interlacing undone): `Width` palette indexes.
    virtual void Row(std::int32_t y, const std::uint8_t* indexes) = 0;
    virtual void EndFrame(std::int32_t index, const TGifFrame& frame) = 0;
};

enum class TGifRead {
    Done,        // every frame (up to the limit) was delivered
    Stopped,     // the sink stopped it
    Truncated,   // the data broke off; the frames delivered so far stand (the last one may be cut)
    Unreadable,  // not a GIF file
};

// The first pass: the screen size, the frames (counted up to kMaxGifImportFrames) and the loop
// count.  False for a file that is no readable GIF.
bool ScanGif(TGifSource& source, TGifSummary& summary);

// The second pass: delivers at most `maxFrames` frames to the sink.
TGifRead ReadGifFrames(TGifSource& source, TGifFrameSink& sink, std::int32_t maxFrames);

}  // namespace tallisk

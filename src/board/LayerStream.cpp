/*
 * Run-length codes a page layer into its board stream and decodes it again. Writing walks the
 * pixels as runs, turns each run into one token and gathers tokens until a flush; reading checks
 * the size header, then takes tokens out of a refilled window until the wanted pixel count is
 * reached. Both directions rest on one split of the byte values: 0 and the drawn bytes from 64 up
 * stand for themselves, which leaves 1 to 63 free to announce a run. DecodeLayer has to follow
 * ReadLayerSize, since it starts where the header ends.
 */
#include "board/LayerStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/LayerPixel.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/BlockPool.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

// The coder and the decoder work through a 64 KB window; a token is at most 6 bytes long.
constexpr std::int32_t kWindow = 65536;
// At this position 16 bytes of the window are left, more than the longest token: one leading byte,
// four length bytes and the value.
constexpr std::int32_t kWindowFull = 65520;

std::uint8_t Coded(std::uint8_t b) { return b < kFirstDrawnByte ? 0 : b; }

// Appends one token for a run of at least 1; a length of 0 would wrap around in the subtraction.
// The length goes in less one: 300 bytes of 200 give n = 299 = 0x012B, stored as 61, 0x01, 0x2B,
// 200, while a single 200 is just the byte 200.
void AppendRun(std::vector<std::uint8_t>& out, std::uint8_t value, std::uint64_t length) {
    const std::uint64_t n = length - 1;
    const auto bigEndian = [&](int bytes) {
        for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    };
    if (n == 0) {
        out.push_back(value);
        return;
    }
    if (n < 60) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else if (n <= 0xFF) {
        out.push_back(60);
        bigEndian(1);
    } else if (n <= 0xFFFF) {
        out.push_back(61);
        bigEndian(2);
    } else if (n <= 0xFFFFFF) {
        out.push_back(62);
        bigEndian(3);
    } else {
        out.push_back(63);
        bigEndian(4);
    }
    out.push_back(value);
}

// Where the run of the coded `value` that goes on at `from` ends.  A layer is mostly long runs, the
// empty ones above all: whole words go first, while all eight bytes code as the value.
std::int64_t RunEnd(const std::uint8_t* pixels, std::int64_t from, std::int64_t count, std::uint8_t value) {
    std::int64_t j = from;
    const std::uint64_t same = 0x0101010101010101ull * value;
    // For 0 the two top bits alone are compared, since a byte with both clear codes as 0 whatever
    // the rest holds; a drawn value has to match in full.
    const std::uint64_t mask = value == 0 ? 0xC0C0C0C0C0C0C0C0ull : ~std::uint64_t{0};
    for (; j + 8 <= count; j += 8) {
        std::uint64_t word;
        std::memcpy(&word, pixels + j, 8);
        if ((word & mask) != same) break;
    }
    while (j < count && Coded(pixels[j]) == value) ++j;
    return j;
}

// Walks the pixels as maximal runs of equal coded bytes.
template <typename Emit>
void ForEachRun(const std::uint8_t* pixels, std::int64_t count, Emit&& emit) {
    std::int64_t i = 0;
    while (i < count) {
        const std::uint8_t value = Coded(pixels[i]);
        const std::int64_t j = RunEnd(pixels, i + 1, count, value);
        emit(value, static_cast<std::uint64_t>(j - i));
        i = j;
    }
}

// Reads a stream through the 64 KB window; past the end it reads zeros (the stream does so).
class WindowReader {
public:
    explicit WindowReader(TVFile& stream) : stream_(stream), buffer_(kWindow + 16) { Refill(); }

    // Makes at least 6 bytes available from the position.
    void Ensure() {
        if (pos_ > kWindowFull) Refill();
    }
    std::uint8_t Next() { return buffer_[pos_++]; }

private:
    void Refill() {
        // The unread tail moves to the front so that a token cut by the window's end stays whole.
        // With pos_ at 65526, 10 bytes are kept and 65526 are read; the initial pos_ of kWindow
        // keeps none and fills the whole window.
        const std::int32_t kept = pos_ < kWindow ? kWindow - pos_ : 0;
        if (kept > 0 && pos_ > 0) std::memmove(buffer_.data(), buffer_.data() + pos_, kept);
        const std::int32_t wanted = kWindow - kept;
        // Zeroed beforehand, so a short read is followed by zeros; a failed one may have left
        // bytes behind, hence the second fill.
        std::fill(buffer_.begin() + kept, buffer_.end(), 0);
        if (stream_.Read(buffer_.data() + kept, wanted) < 0)
            std::fill(buffer_.begin() + kept, buffer_.end(), 0);
        pos_ = 0;
    }

    TVFile& stream_;
    std::vector<std::uint8_t> buffer_;
    std::int32_t pos_ = kWindow;
};

bool SizeAcceptable(std::int32_t width, std::int32_t height) {
    return width > 0 && height > 0 && width <= kMaxLayerSide && height <= kMaxLayerSide &&
           std::int64_t{width} * height <= kMaxLayerPixels;
}

std::int32_t ResolvePage(const TObj& board, std::int32_t page) { return page == -1 ? board.CurPage : page; }

}  // namespace

std::string LayerStreamName(std::int32_t page) { return "DrawData." + std::to_string(page); }

bool HasDrawnPixel(const std::uint8_t* pixels, std::int64_t count) {
    // Whole words first: a drawn byte has bit 6 or bit 7 set.
    std::int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, pixels + i, 8);
        if (word & 0xC0C0C0C0C0C0C0C0ull) return true;
    }
    for (; i < count; ++i)
        if (IsDrawn(pixels[i])) return true;
    return false;
}

std::vector<std::uint8_t> EncodeLayer(const std::uint8_t* pixels, std::int64_t count) {
    std::vector<std::uint8_t> out;
    ForEachRun(pixels, count,
               [&](std::uint8_t value, std::uint64_t length) { AppendRun(out, value, length); });
    return out;
}

void WriteLayerStream(TVFile& stream, std::int32_t width, std::int32_t height, const std::uint8_t* pixels) {
    // Cleared before the checks, so an undrawn or sizeless layer leaves an empty stream rather
    // than its former content.
    stream.Clear();
    const std::int64_t count = std::int64_t{width} * std::max(height, 0);
    if (width <= 0 || height <= 0 || !HasDrawnPixel(pixels, count)) return;
    stream.WriteInt(width);
    stream.WriteInt(height);
    std::vector<std::uint8_t> pending;
    pending.reserve(kWindow);
    const auto flush = [&] {
        if (pending.empty()) return;
        stream.Write(pending.data(), static_cast<std::int32_t>(pending.size()));
        pending.clear();
    };
    ForEachRun(pixels, count, [&](std::uint8_t value, std::uint64_t length) {
        AppendRun(pending, value, length);
        // The buffer stays within its reserved 65,536 bytes: it is flushed as soon as it passes
        // 65,520, and one token adds at most 6.
        if (pending.size() > static_cast<std::size_t>(kWindowFull)) flush();
    });
    flush();
}

bool ReadLayerSize(TVFile& stream, std::int32_t& width, std::int32_t& height) {
    width = height = 0;
    if (stream.GetSize() < 8) return false;
    stream.Seek(0);
    const std::int32_t w = stream.ReadInt();
    const std::int32_t h = stream.ReadInt();
    if (!SizeAcceptable(w, h)) return false;
    width = w;
    height = h;
    return true;
}

void DecodeLayer(TVFile& stream, std::uint8_t* out, std::int64_t count) {
    WindowReader in(stream);
    std::int64_t done = 0;
    while (done < count) {
        in.Ensure();
        const std::uint8_t token = in.Next();
        // A byte that is its own pixel. Zeros read past the end land here too, one pixel each, so
        // the loop still reaches count on a cut stream.
        if (token == 0 || token >= kFirstDrawnByte) {
            out[done++] = token;
            continue;
        }
        std::uint64_t n = token;
        if (token >= 60) {
            n = 0;
            // Tokens 60 to 63 are followed by 1 to 4 length bytes, highest first: 61, 0x01, 0x2B
            // gives n = 299 and a run of 300.
            for (int i = 0; i < token - 59; ++i) n = n << 8 | in.Next();
        }
        const std::uint8_t value = in.Next();
        const std::uint64_t left = static_cast<std::uint64_t>(count - done);
        const std::uint64_t run = std::min(n + 1, left);
        std::memset(out + done, value, run);
        done += static_cast<std::int64_t>(run);
    }
}

void LayerBufferFree::operator()(std::uint8_t* p) const { GiveBackBlock(p); }

LayerBuffer NewLayerBuffer(std::int32_t width, std::int32_t height, bool withFlags) {
    if (width <= 0 || height < 0) return nullptr;
    const std::int64_t plane = std::int64_t{width} * (std::int64_t{height} + 2);
    const std::int64_t bytes = withFlags ? 2 * plane + 4 : plane;
    return LayerBuffer(static_cast<std::uint8_t*>(TakeZeroedBlock(static_cast<std::size_t>(bytes))));
}

LayerBuffer ReadDrawData(TObj& board, std::int32_t page, std::int32_t& width, std::int32_t& height) {
    width = height = 0;
    if (page == -2 || !board.PFile) return nullptr;
    TVFile stream(board.PFile.get(), LayerStreamName(ResolvePage(board, page)));
    std::int32_t w = 0, h = 0;
    // The caller's width and height stay 0 when a step fails and are set once the pixels are
    // decoded.
    if (!ReadLayerSize(stream, w, h)) return nullptr;
    LayerBuffer buffer = NewLayerBuffer(w, h, false);
    if (!buffer) return nullptr;
    DecodeLayer(stream, buffer.get(), std::int64_t{w} * h);
    width = w;
    height = h;
    return buffer;
}

void WriteDrawData(TObj& board, std::int32_t page, std::int32_t width, std::int32_t height,
                   const std::uint8_t* pixels) {
    if (!board.PFile) return;
    TVFile stream(board.PFile.get(), LayerStreamName(ResolvePage(board, page)));
    WriteLayerStream(stream, width, height, pixels);
}

}  // namespace tallisk

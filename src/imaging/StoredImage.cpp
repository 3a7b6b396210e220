#include "imaging/StoredImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

#include "container/VFile.h"
#include "imaging/BlockPool.h"
#include "imaging/Image.h"
#include "imaging/Jpeg.h"

namespace tallisk {

// ---- alpha plane ---------------------------------------------------------------------------------

void AppendRunCount(std::uint32_t count, std::vector<std::uint8_t>& out) {
    if (count <= 254) {
        out.push_back(static_cast<std::uint8_t>(count));
    } else if (count <= 65279) {
        out.insert(out.end(),
                   {0xFF, static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)});
    } else {
        out.insert(out.end(), {0xFF, 0xFF, static_cast<std::uint8_t>(count >> 24),
                               static_cast<std::uint8_t>(count >> 16), static_cast<std::uint8_t>(count >> 8),
                               static_cast<std::uint8_t>(count)});
    }
}

bool ReadRunCount(const std::uint8_t* data, std::size_t size, std::size_t& position, std::uint64_t& count) {
    const std::size_t at = position;
    if (at >= size) return false;
    if (data[at] != 0xFF) {
        count = data[at];
        position = at + 1;
    } else if (size - at >= 3 && data[at + 1] != 0xFF) {
        count = std::uint64_t{data[at + 1]} << 8 | data[at + 2];
        position = at + 3;
    } else if (size - at >= 6) {
        count = std::uint64_t{data[at + 2]} << 24 | std::uint64_t{data[at + 3]} << 16 |
                std::uint64_t{data[at + 4]} << 8 | data[at + 5];
        position = at + 6;
    } else {
        return false;
    }
    return true;
}

void AppendAlphaPlane(const std::uint32_t* pixels, std::int64_t count, std::vector<std::uint8_t>& out) {
    bool first = true;
    for (std::int64_t i = 0; i < count;) {
        const auto value = static_cast<std::uint8_t>(pixels[i] >> 24);
        std::int64_t end = i + 1;
        while (end < count && static_cast<std::uint8_t>(pixels[end] >> 24) == value) ++end;
        const auto length = static_cast<std::uint32_t>(end - i);
        if (first) {
            out.insert(out.end(), {value, value});
            AppendRunCount(length, out);
            first = false;
        } else if (length == 1) {
            out.push_back(value);
        } else {
            out.insert(out.end(), {value, value});
            AppendRunCount(length - 1, out);
        }
        i = end;
    }
}

namespace {

// Walks the plane's codes from data[position..size), handing each stretch of equal values to
// `put(first, value, length)`; `position` moves past the bytes used.
template <class Put>
PlaneEnd WalkAlphaPlane(const std::uint8_t* data, std::size_t size, std::size_t& position,
                        std::int64_t count, Put put) {
    if (count <= 0) return PlaneEnd::Complete;
    std::size_t at = position;
    if (at >= size) return PlaneEnd::DataEnded;
    std::uint8_t previous = data[at++];
    std::int64_t produced = 0;
    PlaneEnd end = PlaneEnd::Complete;
    while (produced < count) {
        if (at >= size) {
            end = PlaneEnd::DataEnded;
            break;
        }
        const std::uint8_t b = data[at++];
        if (b != previous) {
            put(produced++, b, 1);
            previous = b;
            continue;
        }
        std::uint64_t n = 0;
        if (!ReadRunCount(data, size, at, n)) {
            at = size;
            end = PlaneEnd::DataEnded;
            break;
        }
        if (n > static_cast<std::uint64_t>(count - produced)) {
            end = PlaneEnd::Overrun;
            break;
        }
        put(produced, b, static_cast<std::int64_t>(n));
        produced += static_cast<std::int64_t>(n);
    }
    position = at;
    return end;
}

// Puts the plane's values into the alpha bytes of `count` opaque pixels (a decoded JPEG); pixels the
// data does not reach get alpha 0, as from a plane that starts out zeroed.  Runs of 255 are in place
// already, which for a photo is the whole plane.
PlaneEnd ApplyAlphaPlane(const std::uint8_t* data, std::size_t size, std::size_t& position,
                         std::int64_t count, std::uint32_t* pixels) {
    std::int64_t reached = 0;
    const PlaneEnd end =
        WalkAlphaPlane(data, size, position, count, [&](std::int64_t first, std::uint8_t value, std::int64_t n) {
            reached = first + n;
            if (value == 0xFF) return;
            const std::uint32_t top = std::uint32_t{value} << 24;
            for (std::uint32_t *p = pixels + first, *stop = p + n; p < stop; ++p) *p = top | (*p & 0x00FFFFFFu);
        });
    for (std::int64_t i = reached; i < count; ++i) pixels[i] &= 0x00FFFFFFu;
    return end;
}

// Decodes the corner of a plane `planeWidth` values wide and `count` values long that its first
// window.width columns of its first window.height rows make, into `window` (rows of window.width,
// zeroed beforehand); the rest of the plane is walked over and kept nowhere.  Ends as the walk of
// the whole plane does.
struct PlaneWindow {
    std::int64_t width, height;
    std::uint8_t* values;
};

PlaneEnd DecodeAlphaCorner(const std::uint8_t* data, std::size_t size, std::size_t& position,
                           std::int64_t count, std::int64_t planeWidth, PlaneWindow window) {
    return WalkAlphaPlane(data, size, position, count, [&](std::int64_t first, std::uint8_t value, std::int64_t n) {
        const std::int64_t end = first + n;
        for (std::int64_t y = first / planeWidth; y < window.height && y * planeWidth < end; ++y) {
            const std::int64_t rowStart = y * planeWidth;
            const std::int64_t from = std::max(first, rowStart) - rowStart;
            const std::int64_t to = std::min(end - rowStart, window.width);
            if (from < to) std::memset(window.values + y * window.width + from, value, static_cast<std::size_t>(to - from));
        }
    });
}

}  // namespace

PlaneEnd DecodeAlphaPlane(const std::uint8_t* data, std::size_t size, std::size_t& position,
                          std::int64_t count, std::uint8_t* alpha) {
    return WalkAlphaPlane(data, size, position, count, [alpha](std::int64_t first, std::uint8_t value, std::int64_t n) {
        if (n == 1)
            alpha[first] = value;
        else
            std::memset(alpha + first, value, static_cast<std::size_t>(n));
    });
}

PlaneEnd DecodeOldestAlphaPlane(const std::uint8_t* data, std::size_t size, std::size_t& position,
                                std::int64_t count, std::uint8_t* alpha) {
    std::size_t at = position;
    std::int64_t produced = 0;
    PlaneEnd end = PlaneEnd::Complete;
    while (produced < count) {
        if (at >= size) {
            end = PlaneEnd::DataEnded;
            break;
        }
        const std::uint8_t value = data[at];
        if (size - at < 2 || data[at + 1] != value) {
            alpha[produced++] = value;
            at += 1;
            continue;
        }
        if (size - at < 3) {
            at = size;
            end = PlaneEnd::DataEnded;
            break;
        }
        const std::int64_t n = data[at + 2] ? data[at + 2] + 1 : 256;
        if (n > count - produced) {
            end = PlaneEnd::Overrun;
            break;
        }
        std::memset(alpha + produced, value, static_cast<std::size_t>(n));
        produced += n;
        at += 3;
    }
    position = at;
    return end;
}

// ---- raw pixel streams ---------------------------------------------------------------------------

namespace {

constexpr std::int64_t kMaxStreamBytes = std::numeric_limits<std::int32_t>::max();
constexpr std::uint8_t kJpegKind = 'q';
constexpr std::uint8_t kColourKind = 'r';
// Legacy planes larger than this are taken as damage, not as pictures.
constexpr std::int64_t kMaxLegacyPlane = 100'000'000;

// Reads n bytes at a 64-bit offset of a stream of `size` bytes; bytes past the end read as 0.
void ReadAt(TVFile& stream, std::int64_t size, std::int64_t offset, void* buffer, std::int64_t n) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::int64_t present = offset < size ? std::min(n, size - offset) : 0;
    if (present > 0) {
        stream.Seek(static_cast<std::int32_t>(offset));
        if (stream.Read(out, static_cast<std::int32_t>(present)) < 0) present = 0;
    }
    std::memset(out + present, 0, static_cast<std::size_t>(n - present));
}

void WriteAt(TVFile& stream, std::int64_t offset, const void* buffer, std::int64_t n) {
    stream.Seek(static_cast<std::int32_t>(offset));
    stream.Write(buffer, static_cast<std::int32_t>(n));
}

std::vector<std::uint8_t> ReadWholeStream(TVFile& stream) {
    const std::int32_t size = stream.GetSize();
    std::vector<std::uint8_t> data(static_cast<std::size_t>(std::max(size, 0)));
    if (!data.empty()) {
        stream.Seek(0);
        if (stream.Read(data.data(), size) < 0) data.clear();
    }
    return data;
}

// The rectangle both images' areas share, in 64 bits.
struct Area {
    std::int64_t left, top, right, bottom;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    std::int64_t Width() const { return right - left; }
};

Area Overlap(const IntRect& place, const IntRect& full, std::int32_t width, std::int32_t height) {
    // Clipped to the buffer as well, should a placement ever disagree with the buffer's size.
    return {
        std::max(place.left, full.left), std::max(place.top, full.top),
        std::min({std::int64_t{place.right}, std::int64_t{full.right}, std::int64_t{place.left} + width}),
        std::min({std::int64_t{place.bottom}, std::int64_t{full.bottom}, std::int64_t{place.top} + height})};
}

std::uint32_t LoadLe32(const std::uint8_t* b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// Reads the overlap of the image's place and the full rectangle from a raw pixel stream; a stream
// of at most `oneValueBytes` bytes is one value for every pixel.
void ReadRaw(TImg& img, TVFile& stream, const IntRect& full, std::int32_t oneValueBytes) {
    if (!img.HasBuffer()) return;
    const Area a = Overlap(img.PlaceRect, full, img.Width, img.Height);
    if (a.IsEmpty()) return;
    const std::int64_t size = stream.GetSize();
    const IntRect& place = img.PlaceRect;
    if (size <= oneValueBytes) {
        std::uint8_t bytes[4];
        ReadAt(stream, size, 0, bytes, 4);
        const std::uint32_t value = LoadLe32(bytes);
        for (std::int64_t y = a.top; y < a.bottom; ++y) {
            std::fill_n(img.Row(static_cast<std::int32_t>(y - place.top)) + (a.left - place.left), a.Width(),
                        value);
        }
        return;
    }
    const std::int64_t fullWidth = full.Width();
    const auto offsetOf = [&](std::int64_t y) {
        return ((a.left - full.left) + (y - full.top) * fullWidth) * 4;
    };
    if (a.left == full.left && a.right == full.right && a.left == place.left && a.Width() == img.Width) {
        ReadAt(stream, size, offsetOf(a.top), img.Row(static_cast<std::int32_t>(a.top - place.top)),
               (a.bottom - a.top) * fullWidth * 4);
        return;
    }
    for (std::int64_t y = a.top; y < a.bottom; ++y) {
        ReadAt(stream, size, offsetOf(y),
               img.Row(static_cast<std::int32_t>(y - place.top)) + (a.left - place.left), a.Width() * 4);
    }
}

// Writes the overlap of the image at `place` and the full rectangle into a raw pixel stream of
// the full rectangle's size.
void WriteRaw(const TImg& img, const IntRect& place, const IntRect& full, TVFile& stream, bool mark) {
    if (!img.HasBuffer()) return;
    const Area a = Overlap(place, full, img.Width, img.Height);
    if (a.IsEmpty()) return;
    const std::int64_t fullWidth = full.Width();
    const std::int64_t total = fullWidth * 4 * full.Height();
    // A stream holds at most 2 GB; a larger picture cannot be stored this way at all.
    if (total + (mark ? 1 : 0) > kMaxStreamBytes) return;
    if (place == full && fullWidth == img.Width) {
        WriteAt(stream, 0, img.Pixels.get(), total);
    } else {
        if (stream.GetSize() == 4) {
            // A one-value stream becomes a full one before single rows can go into it.
            std::uint8_t bytes[4];
            ReadAt(stream, 4, 0, bytes, 4);
            std::vector<std::uint32_t> chunk(
                static_cast<std::size_t>(std::min<std::int64_t>(total / 4, 16384)), LoadLe32(bytes));
            for (std::int64_t at = 4; at < total;) {
                const std::int64_t n =
                    std::min<std::int64_t>(total - at, static_cast<std::int64_t>(chunk.size()) * 4);
                WriteAt(stream, at, chunk.data(), n);
                at += n;
            }
        }
        for (std::int64_t y = a.top; y < a.bottom; ++y) {
            const std::int64_t offset = ((a.left - full.left) + (y - full.top) * fullWidth) * 4;
            WriteAt(stream, offset,
                    img.Row(static_cast<std::int32_t>(y - place.top)) + (a.left - place.left),
                    a.Width() * 4);
        }
    }
    const std::int64_t size = stream.GetSize();
    if (size > total) {
        stream.Truncate(static_cast<std::int32_t>(total));
    } else if (size < total) {
        // Writing past the end fills the gap with zeros.
        stream.Seek(static_cast<std::int32_t>(total - 1));
        stream.WriteByte(0);
    }
    if (mark) {
        stream.Seek(static_cast<std::int32_t>(total));
        stream.WriteByte(0);
    }
}

}  // namespace

TImg::TImg(TVFile& stream, const IntRect& full, const IntRect& place) : FullRect(full), SourceFile(&stream) {
    Allocate(place.Width(), place.Height(), place, true);
    ReadRaw(*this, stream, full, 4);
}

void TImg::ReadPixels(TVFile& stream, const IntRect& full) {
    SourceFile = &stream;
    FullRect = full;
    Quality = 0;
    ReadRaw(*this, stream, full, 5);
}

void TImg::ReadPixelsAt(TVFile& stream, const IntRect& full, const IntRect& place) {
    SourceFile = &stream;
    FullRect = full;
    if (place.Width() != Width || place.Height() != Height) {
        Allocate(place.Width(), place.Height(), place, true);
    } else {
        PlaceRect = place;
    }
    ReadRaw(*this, stream, full, 5);
}

void TImg::WritePixels(TVFile& stream, bool mark) {
    SourceFile = &stream;
    WriteRaw(*this, PlaceRect, FullRect, stream, mark);
}

void TImg::WriteWholePixels(TVFile& stream) const {
    const IntRect all{0, 0, Width, Height};
    WriteRaw(*this, all, all, stream, false);
}

// ---- stored images -------------------------------------------------------------------------------

namespace {

// Copies the overlap of the image, an alpha plane of planeWidth × planeHeight and a colour bitmap
// of any size (null: the plain colour everywhere): each pixel at its own row and column.
void CopyOverlap(TImg& img, const std::uint8_t* alpha, std::int64_t planeWidth, std::int64_t planeHeight,
                 const DecodedPicture* colour, std::uint32_t plain = 0) {
    if (!img.HasBuffer()) return;
    std::int64_t width = std::min<std::int64_t>(img.Width, planeWidth);
    std::int64_t height = std::min<std::int64_t>(img.Height, planeHeight);
    if (colour) {
        width = std::min<std::int64_t>(width, colour->Width);
        height = std::min<std::int64_t>(height, colour->Height);
    }
    for (std::int64_t y = 0; y < height; ++y) {
        std::uint32_t* dst = img.Row(static_cast<std::int32_t>(y));
        const std::uint8_t* a = alpha + y * planeWidth;
        const std::uint32_t* src = colour ? colour->Pixels.get() + y * colour->Width : nullptr;
        for (std::int64_t x = 0; x < width; ++x) {
            dst[x] = std::uint32_t{a[x]} << 24 | (src ? src[x] & 0x00FFFFFFu : plain);
        }
    }
}

void FillWithColour(TImg& img, const std::uint8_t* alpha, std::uint32_t rgb) {
    const std::int64_t count = std::int64_t{img.Width} * img.Height;
    std::uint32_t* p = img.Pixels.get();
    for (std::int64_t i = 0; i < count; ++i) p[i] = std::uint32_t{alpha[i]} << 24 | rgb;
}

bool HasJfifMarker(const std::uint8_t* p) {
    static constexpr std::uint8_t kJfif[8] = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
    return std::memcmp(p, kJfif, 8) == 0;
}

std::uint8_t ByteAt(const std::uint8_t* data, std::size_t size, std::size_t i) {
    return i < size ? data[i] : 0;
}

std::uint32_t ColourAt(const std::uint8_t* data, std::size_t size, std::size_t at) {
    return std::uint32_t{ByteAt(data, size, at)} << 16 | std::uint32_t{ByteAt(data, size, at + 1)} << 8 |
           ByteAt(data, size, at + 2);
}

enum class Decoded { Done, OtherShortKind, Legacy };

}  // namespace

void TImg::SaveStored(TVFile& stream, std::int32_t quality) {
    if (!HasBuffer()) return;
    quality = std::clamp(quality, 0, 100);
    const std::int64_t count = std::int64_t{Width} * Height;
    const std::uint32_t* p = Pixels.get();
    bool found = false;
    bool oneColour = true;
    std::uint32_t colour = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        if (!(p[i] >> 24)) continue;
        const std::uint32_t c = p[i] & 0x00FFFFFFu;
        if (!found) {
            found = true;
            colour = c;
        } else if (c != colour) {
            oneColour = false;
            break;
        }
    }
    // The size of a raw pixel stream (4 bytes per pixel) or of a plane alone: a record of either
    // length gets one more byte, so that its size never passes for one of those.
    const std::int64_t pixelCount = count;
    const auto needsPadding = [&](std::size_t size) {
        const auto n = static_cast<std::int64_t>(size);
        return n == pixelCount || n == pixelCount * 4;
    };
    std::vector<std::uint8_t> record;
    if (oneColour) {
        record = {0,
                  0,
                  100,
                  kColourKind,
                  static_cast<std::uint8_t>(colour >> 16),
                  static_cast<std::uint8_t>(colour >> 8),
                  static_cast<std::uint8_t>(colour)};
        AppendAlphaPlane(p, count, record);
        if (needsPadding(record.size() + 4)) record.push_back(0);
        record.insert(record.end(),
                      {static_cast<std::uint8_t>(Width >> 8), static_cast<std::uint8_t>(Width),
                       static_cast<std::uint8_t>(Height >> 8), static_cast<std::uint8_t>(Height)});
        Quality = 100;
    } else {
        std::vector<std::uint8_t> jpeg;
        // A picture too large for JPEG cannot be stored; the stream keeps what it had.
        if (!EncodeJpeg(*this, quality, jpeg)) return;
        record = {0, 0, static_cast<std::uint8_t>(quality), kJpegKind};
        AppendAlphaPlane(p, count, record);
        record.insert(record.end(), jpeg.begin(), jpeg.end());
        if (needsPadding(record.size())) record.push_back(0);
        Quality = quality;
    }
    if (static_cast<std::int64_t>(record.size()) > kMaxStreamBytes) return;
    stream.Clear();
    stream.Write(record.data(), static_cast<std::int32_t>(record.size()));
}

// The current layout.  Sets `Quality` from the header; `Legacy` when an older rule must read it.
// With `makeBuffer` the picture carries only its size: a whole JPEG of that size becomes its
// buffer, and `makeBuffer` makes a zeroed one where the picture must be copied or filled, so that
// the stream is decoded once whatever it holds.
static Decoded DecodeCurrent(TImg& img, const std::uint8_t* data, std::size_t size,
                             const std::function<bool()>& makeBuffer) {
    if (ByteAt(data, size, 0) != 0 || ByteAt(data, size, 1) != 0) return Decoded::Legacy;
    const std::uint8_t kind = ByteAt(data, size, 3);
    std::size_t position;
    std::uint32_t colour = 0;
    if (kind == kJpegKind) {
        img.Quality = ByteAt(data, size, 2);
        position = 4;
    } else if (kind == kColourKind) {
        img.Quality = 100;
        colour = ColourAt(data, size, 4);
        position = 7;
    } else {
        return size > 4 ? Decoded::Legacy : Decoded::OtherShortKind;
    }
    if (!img.HasBuffer() && !makeBuffer) return Decoded::Done;
    const auto haveBuffer = [&] { return img.HasBuffer() || makeBuffer(); };
    const std::int64_t count = std::int64_t{img.Width} * img.Height;
    const std::size_t planeStart = position;
    std::vector<std::uint8_t> alpha;
    if (kind == kColourKind) {
        alpha.assign(static_cast<std::size_t>(count), 0);
        if (DecodeAlphaPlane(data, size, position, count, alpha.data()) == PlaneEnd::Overrun)
            return Decoded::Legacy;
        if (haveBuffer()) FillWithColour(img, alpha.data(), colour);
        return Decoded::Done;
    }
    // The JPEG follows the plane: a first walk finds where, without a plane in memory.
    if (WalkAlphaPlane(data, size, position, count, [](std::int64_t, std::uint8_t, std::int64_t) {}) ==
        PlaneEnd::Overrun)
        return Decoded::Legacy;
    const std::size_t rest = size - std::min(position, size);
    if (rest <= 16 || !HasJfifMarker(data + position + 2)) return Decoded::Legacy;
    DecodedPicture picture;
    if (!DecodeJpeg(data + position, rest, picture)) return Decoded::Legacy;
    std::size_t at = planeStart;
    if (picture.Width == img.Width && picture.Height == img.Height) {
        // The decoded buffer becomes the picture's own, its alpha put in place: no second copy.
        ApplyAlphaPlane(data, size, at, count, picture.Pixels.get());
        // The buffer replaced here, if any, is most often one made only to carry the size, never
        // written: it goes straight back to the system, as kept for reuse its next taker would
        // clear every page of it, touching memory nobody used.
        ReleaseBlock(img.Pixels.release());
        img.Pixels = std::move(picture.Pixels);
        return Decoded::Done;
    }
    alpha.assign(static_cast<std::size_t>(count), 0);
    DecodeAlphaPlane(data, size, at, count, alpha.data());
    if (haveBuffer()) CopyOverlap(img, alpha.data(), img.Width, img.Height, &picture);
    return Decoded::Done;
}

std::int32_t TImg::LoadStored(TVFile& stream) { return LoadStoredData(stream, ReadWholeStream(stream), {}); }

std::int32_t TImg::LoadStoredAs(TVFile& stream, const IntRect& place) {
    const std::vector<std::uint8_t> data = ReadWholeStream(stream);
    SourceFile = nullptr;
    const auto allocate = [&] {
        Allocate(place.Width(), place.Height(), place, true);
        FullRect = PlaceRect;
        return HasBuffer();
    };
    constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
    if (data.empty() || place.Width() <= 0 || place.Height() <= 0 || place.Width() > kLargest ||
        place.Height() > kLargest) {
        allocate();
        return LoadStoredData(stream, data, {});
    }
    Pixels.reset();
    Width = static_cast<std::int32_t>(place.Width());
    Height = static_cast<std::int32_t>(place.Height());
    PlaceRect = place;
    FullRect = place;
    return LoadStoredData(stream, data, allocate);
}

std::int32_t TImg::LoadStoredData(TVFile& stream, const std::vector<std::uint8_t>& data,
                                  const std::function<bool()>& makeBuffer) {
    if (data.empty()) return 0;
    const Decoded decoded = DecodeCurrent(*this, data.data(), data.size(), makeBuffer);
    if (decoded == Decoded::Done) return Quality;
    if (makeBuffer && !HasBuffer() && !makeBuffer()) return decoded == Decoded::OtherShortKind ? 100 : Quality;
    if (decoded == Decoded::OtherShortKind) {
        Fill(0);
        return 100;
    }
    // Older streams are upgraded when first read.
    const std::int32_t result = LoadLegacyStored(stream);
    SaveStored(stream, 100);
    return result;
}

std::int32_t TImg::LoadStoredFromMemory(const std::uint8_t* bytes, std::int64_t length) {
    if (!bytes || length <= 0) return 0;
    if (DecodeCurrent(*this, bytes, static_cast<std::size_t>(length), {}) == Decoded::Done) return Quality;
    Fill(0);
    return 100;
}

std::int32_t TImg::LoadLegacyStored(TVFile& stream) {
    const std::vector<std::uint8_t> bytes = ReadWholeStream(stream);
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    const bool zeroStart = ByteAt(data, size, 0) == 0 && ByteAt(data, size, 1) == 0;
    const std::uint8_t kind = ByteAt(data, size, 3);
    const auto readRaw = [&] {
        ReadPixels(stream, FullRect);
        Quality = 100;
        return 100;
    };
    const auto planeTooLarge = [](std::int64_t w, std::int64_t h) {
        return w * h < 1 || w * h > kMaxLegacyPlane;
    };

    if (zeroStart && kind == kColourKind) {
        Quality = 100;
        const std::uint32_t colour = ColourAt(data, size, 4);
        std::int64_t w = Width, h = Height;
        if (size >= 11 && (data[size - 4] | data[size - 3]) != 0) {
            w = data[size - 4] << 8 | data[size - 3];
            h = data[size - 2] << 8 | data[size - 1];
        }
        if (planeTooLarge(w, h)) {
            Fill(0);
            return 100;
        }
        // Only the corner the picture shows is kept: the plane's size comes from the stream and may
        // be far larger than the picture.
        PlaneWindow corner{std::min<std::int64_t>(w, Width), std::min<std::int64_t>(h, Height), nullptr};
        std::vector<std::uint8_t> alpha(static_cast<std::size_t>(corner.width * corner.height), 0);
        corner.values = alpha.data();
        std::size_t position = 7;
        if (DecodeAlphaCorner(data, size, position, w * h, w, corner) == PlaneEnd::Overrun) return readRaw();
        CopyOverlap(*this, alpha.data(), corner.width, corner.height, nullptr, colour);
        return Quality;
    }

    std::size_t position = 0;
    std::int64_t w = Width, h = Height;
    std::vector<std::uint8_t> alpha;
    // The part of the plane the picture shows; the oldest layout's plane is the picture's size.
    PlaneWindow corner{Width, Height, nullptr};
    const std::uint8_t* jpeg = nullptr;
    std::size_t jpegSize = 0;
    if (zeroStart && kind == kJpegKind) {
        Quality = data[2];
        position = 4;
        // An embedded JPEG gives the plane its size: the byte before 0xD8 FF E0 00 10 "JFIF".
        for (std::size_t i = position; i + 9 <= size; ++i) {
            if (data[i] == 0xD8 && HasJfifMarker(data + i + 1) && size - (i - 1) > 16) {
                jpeg = data + i - 1;
                jpegSize = size - (i - 1);
                break;
            }
        }
        if (jpeg) {
            std::int32_t jw = 0, jh = 0;
            if (!ReadJpegSize(jpeg, jpegSize, jw, jh)) jw = jh = 0;
            w = jw;
            h = jh;
        }
        if (planeTooLarge(w, h)) {
            Fill(0);
            return 100;
        }
        corner = {std::min<std::int64_t>(w, Width), std::min<std::int64_t>(h, Height), nullptr};
        alpha.assign(static_cast<std::size_t>(corner.width * corner.height), 0);
        corner.values = alpha.data();
        if (DecodeAlphaCorner(data, size, position, w * h, w, corner) == PlaneEnd::Overrun) return readRaw();
        if (!jpeg) {
            jpeg = data + std::min(position, size);
            jpegSize = size - std::min(position, size);
        }
    } else {
        // The oldest layout: the plane from the first byte, "M", then the JPEG.
        if (planeTooLarge(w, h)) {
            Fill(0);
            return 100;
        }
        alpha.assign(static_cast<std::size_t>(w * h), 0);
        corner.values = alpha.data();
        if (DecodeOldestAlphaPlane(data, size, position, w * h, alpha.data()) != PlaneEnd::Complete ||
            position >= size || data[position] != 'M') {
            return readRaw();
        }
        jpeg = data + position + 1;
        jpegSize = size - position - 1;
    }
    DecodedPicture picture;
    const bool decoded = DecodeJpeg(jpeg, jpegSize, picture);
    CopyOverlap(*this, corner.values, corner.width, corner.height, decoded ? &picture : nullptr);
    return Quality;
}

}  // namespace tallisk

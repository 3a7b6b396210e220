/*
 * Converts camera settings between four stored words, the comma-separated text of a part and plain
 * sizes, and scales a raw frame into a picture. The functions keep no state and meet only through
 * their formats: EncodeCameraDefaults and DecodeCameraDefaults share one bit layout, and
 * FormatCameraSettingsText writes the fields that RequestedSizeFromText, TransparentColourFromText
 * and ReadRecordFields look up. A zero flag word or colour means not set, so the writers add a
 * marker bit. A writer and its reader have to change together.
 */
#include "media/CaptureImageCore.h"

#include <algorithm>
#include <cstdlib>

#include "common/NumberText.h"
#include "imaging/Image.h"

namespace tallisk {

namespace {

constexpr std::uint32_t FlagTransparent = 1u << 20;
constexpr std::uint32_t FlagMirrorLeftRight = 1u << 22;
constexpr std::uint32_t FlagMirrorTopBottom = 1u << 23;
constexpr std::uint32_t FlagAspectFitOff = 1u << 24;
constexpr std::uint32_t FlagStored = 1u << 31;
// Capture entry 5 and display entry 2, everything else off.
constexpr std::uint32_t FactoryFlags = 1282;

// The decimal integer at `at` (sign allowed), up to the first character that cannot belong to it.
std::int64_t NumberAt(const std::string& text, std::size_t at) {
    // Text that ends here and text without digits both give 0, which callers take as no value.
    if (at >= text.size()) return 0;
    const char* start = text.c_str() + at;
    char* end = nullptr;
    const long long value = std::strtoll(start, &end, 10);
    return end == start ? 0 : value;
}

std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

TCameraChoice DecodeCameraDefaults(const std::array<std::int32_t, 4>& words) {
    TCameraChoice c;
    // The factory word 1282 is 0x502: the low five bits give display entry 2 and the second byte
    // capture entry 5.
    const std::uint32_t flags = words[0] == 0 ? FactoryFlags : static_cast<std::uint32_t>(words[0]);
    c.DisplayEntry = static_cast<std::int32_t>(flags & 31);
    if (c.DisplayEntry >= static_cast<std::int32_t>(DisplaySizeTable.size())) c.DisplayEntry = 2;
    c.CaptureEntry = static_cast<std::int32_t>((flags >> 8) & 0xFF);
    // Entries outside the table fall back to a fixed one, which lets DefaultCaptureSize index the
    // table without a check of its own.
    if (c.CaptureEntry >= static_cast<std::int32_t>(CaptureSizeTable.size())) c.CaptureEntry = 5;
    c.Transparent = (flags & FlagTransparent) != 0;
    c.MirrorLeftRight = (flags & FlagMirrorLeftRight) != 0;
    c.MirrorTopBottom = (flags & FlagMirrorTopBottom) != 0;
    c.AspectFit = (flags & FlagAspectFitOff) == 0;
    c.Interval = IntervalText(words[1] & 0x7FFFFFFF);
    const auto deviceWord = static_cast<std::uint32_t>(words[2]);
    c.Device = static_cast<std::int32_t>(deviceWord & 0xFFFF);
    // The record entry is stored plus one, so an upper half of 0 gives -1 here and falls back to
    // entry 1.
    const std::int32_t record = static_cast<std::int32_t>(deviceWord >> 16) - 1;
    c.RecordEntry = record >= 0 && record < RecordSizeCount ? record : 1;
    c.Colour = words[3] == 0 ? 0xFFFFFFu : static_cast<std::uint32_t>(words[3]) & 0xFFFFFFu;
    return c;
}

// FlagStored keeps the first word from being 0 when both entries are 0 and no option is set;
// decoding would otherwise return the factory choice. The bit added to the colour does the same
// for black, which would otherwise read back as white.
std::array<std::int32_t, 4> EncodeCameraDefaults(const TCameraChoice& c) {
    std::uint32_t flags = (static_cast<std::uint32_t>(c.CaptureEntry & 0xFF) << 8) |
                          (static_cast<std::uint32_t>(c.DisplayEntry) & 31) | FlagStored;
    if (c.Transparent) flags |= FlagTransparent;
    if (c.MirrorLeftRight) flags |= FlagMirrorLeftRight;
    if (c.MirrorTopBottom) flags |= FlagMirrorTopBottom;
    if (!c.AspectFit) flags |= FlagAspectFitOff;
    const std::uint32_t device =
        (static_cast<std::uint32_t>(c.Device) & 0xFFFF) | (static_cast<std::uint32_t>(c.RecordEntry + 1) << 16);
    return {static_cast<std::int32_t>(flags), IntervalHundredths(c.Interval), static_cast<std::int32_t>(device),
            static_cast<std::int32_t>((c.Colour & 0xFFFFFFu) | 0x1000000u)};
}

TCameraSize DefaultCaptureSize(const std::array<std::int32_t, 4>& words) {
    return CaptureSizeTable[static_cast<std::size_t>(DecodeCameraDefaults(words).CaptureEntry)];
}

std::int32_t IntervalHundredths(const std::string& text) {
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // Written as a negated comparison so that NaN also ends here. Text without a number and
    // intervals below a hundredth give 1, the smallest result.
    if (end == text.c_str() || !(seconds >= 0.01)) return 1;
    // The text of a whole number of hundredths reads back as that number however large it is: the
    // product lies below it by a rounding step that grows with its size, not by a fixed amount.
    return TruncToInt32(seconds * 100 * (1 + 1e-14) + 1e-9);
}

std::string IntervalText(std::int32_t hundredths) {
    if (hundredths <= 0) return "0.2";
    return FormatWithOptionalDecimals(hundredths / 100.0, 2);
}

std::string SizeName(TCameraSize size) { return std::to_string(size.Width) + "x" + std::to_string(size.Height); }

std::string FormatCameraSettingsText(const std::string& interval, const std::string& recordSize,
                                     TCameraSize capture, std::uint32_t colour) {
    return interval + "," + recordSize + ",ReqSize=" + std::to_string(capture.Width) + "," +
           std::to_string(capture.Height) + ",TrColor=" + std::to_string((colour & 0xFFFFFFu) | 0x1000000u);
}

// Each side falls back to the part's own size separately: "ReqSize=640,480" gives 640x480, while
// "ReqSize=640" keeps the part's height. Zero and negative numbers count as missing, and huge ones
// are clamped to 32 bits.
TCameraSize RequestedSizeFromText(const std::string& text, std::int32_t partWidth, std::int32_t partHeight) {
    TCameraSize size{partWidth, partHeight};
    const std::size_t key = text.find("ReqSize");
    if (key != std::string::npos) {
        const std::size_t eq = text.find('=', key);
        if (eq != std::string::npos) {
            const std::int64_t w = NumberAt(text, eq + 1);
            if (w > 0) size.Width = Clamp32(w);
            const std::size_t comma = text.find(',', eq);
            if (comma != std::string::npos) {
                const std::int64_t h = NumberAt(text, comma + 1);
                if (h > 0) size.Height = Clamp32(h);
            }
        }
    }
    // A size of 0 would divide by zero wherever a frame is fitted to it.
    size.Width = std::max(size.Width, 1);
    size.Height = std::max(size.Height, 1);
    return size;
}

std::uint32_t TransparentColourFromText(const std::string& text) {
    const std::size_t key = text.find("TrColor=");
    const std::int64_t value = key == std::string::npos ? 0 : NumberAt(text, key + 8);
    // Black is written as 16777216, which is not 0 and masks back to 0; a missing key or a plain 0
    // means white.
    return value == 0 ? 0xFFFFFFu : static_cast<std::uint32_t>(value) & 0xFFFFFFu;
}

// Splits "0.2,320x240,ReqSize=640,480" into "0.2" and "320x240". Text that does not start with a
// nonzero number before its first comma is refused, and both outputs then stay untouched.
bool ReadRecordFields(const std::string& text, std::string& interval, std::string& recordSize) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    char* end = nullptr;
    const double first = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || first == 0) return false;
    interval = text.substr(0, comma);
    const std::size_t next = text.find(',', comma + 1);
    recordSize = text.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
    return true;
}

// Only ever shrinks one side: 640x480 at an aspect of 16/9 becomes 640x360. The small addition
// keeps an exact result from truncating to one less.
TCameraSize FitToAspect(TCameraSize size, double aspect) {
    if (aspect <= 0 || size.Width <= 0 || size.Height <= 0) return size;
    const double own = static_cast<double>(size.Width) / size.Height;
    if (own < aspect)
        size.Height = std::max(1, TruncToInt32(size.Width / aspect + 1e-9));
    else if (own > aspect)
        size.Width = std::max(1, TruncToInt32(size.Height * aspect + 1e-9));
    return size;
}

TCameraSize FitRequestToFrame(TCameraSize requested, TCameraSize frame) {
    const std::int32_t w = std::max(requested.Width, 1), h = std::max(requested.Height, 1);
    const double fw = std::max(frame.Width, 1), fh = std::max(frame.Height, 1);
    // The side with the larger frame-to-request ratio keeps its requested length and the other
    // follows. A 640x480 frame in a 320x320 request has ratios 2 and 1.5, giving 320x240.
    if (fw / w > fh / h) return {w, std::max(1, TruncToInt32(fh / (fw / w)))};
    return {std::max(1, TruncToInt32(fw / (fh / h))), h};
}

// The frame has to hold fw * fh * 3 bytes with no padding between rows. Unusable input leaves the
// picture as it was.
void CopyFrameToImage(const std::uint8_t* frame, std::int32_t fw, std::int32_t fh, TImg& image,
                      std::uint32_t background, std::uint16_t cameraWord) {
    const std::int32_t iw = image.Width, ih = image.Height;
    if (!frame || fw <= 0 || fh <= 0 || iw <= 0 || ih <= 0 || !image.HasBuffer()) return;
    const bool mirrorX = (cameraWord & CameraMirrorLeftRight) != 0;
    const bool mirrorY = (cameraWord & CameraMirrorTopBottom) != 0;
    const std::uint32_t fill = 0xFF000000u | (background & 0xFFFFFFu);
    // The part of the frame that fills the picture, centred on the frame.
    std::int64_t usedW = fw, usedH = fh, offX = 0, offY = 0;
    if (fw != iw || fh != ih) {
        // The whole frame stays visible, and the used area may reach beyond it. For 640x480 into
        // 320x320, usedH is 640 and offY is -80, so 40 rows at each end fall outside and get the
        // fill colour. The products are taken in 64 bits because 32 could overflow.
        if (std::int64_t{fh} * iw <= std::int64_t{fw} * ih) {
            usedH = std::int64_t{ih} * fw / iw;
            offY = (fh - usedH) / 2;
        } else {
            usedW = std::int64_t{iw} * fh / ih;
            offX = (fw - usedW) / 2;
        }
    }
    const std::size_t stride = static_cast<std::size_t>(fw) * 3;
    for (std::int32_t y = 0; y < ih; ++y) {
        // Frame rows run bottom-up: an upright picture reads the last memory row first.
        const std::int64_t sy = std::int64_t{y} * usedH / ih + offY;
        std::uint32_t* out = image.Row(mirrorY ? y : ih - 1 - y);
        if (sy < 0 || sy >= fh) {
            std::fill(out, out + iw, fill);
            continue;
        }
        // Memory row fh-1-sy is picture row sy; written to row ih-1-y it stands upright.
        const std::uint8_t* row = frame + static_cast<std::size_t>(sy) * stride;
        for (std::int32_t x = 0; x < iw; ++x) {
            const std::int64_t sx = std::int64_t{x} * usedW / iw + offX;
            // Mirroring changes only where the pixel is written, so the source position and the
            // fill test stay the same.
            std::uint32_t& pixel = out[mirrorX ? iw - 1 - x : x];
            if (sx < 0 || sx >= fw) {
                pixel = fill;
                continue;
            }
            const std::uint8_t* p = row + sx * 3;
            // Source bytes run blue, green, red: 0x10, 0x20, 0x30 become 0xFF302010, with the top
            // byte opaque.
            pixel = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
        }
    }
}

}  // namespace tallisk

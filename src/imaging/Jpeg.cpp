#include "imaging/Jpeg.h"

#include <atomic>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace tallisk {

namespace {

// libjpeg reports a fatal error through error_exit, which must not return.  Ours jumps back to the
// setjmp of the step function that made the failing call.  Every call into libjpeg sits in one of
// the step functions below; they own nothing with a destructor and use only what the holders own,
// so the jump skips no C++ cleanup.  The holders free the library state afterwards.
struct JpegErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void JumpOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Warnings about damaged data would go to stderr; the data is decoded as far as it goes.
void IgnoreMessage(j_common_ptr) {}

[[noreturn]] void Fail(j_common_ptr info, int code) {
    info->err->msg_code = code;
    JumpOnError(info);
}

// A progressive file may announce any number of scans, each of which costs a pass over the
// coefficients; real files use a few dozen.
constexpr int kMaxScans = 1000;

void LimitScans(j_common_ptr info) {
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
        Fail(info, JERR_NOT_COMPILED);
    }
}

class JpegDecompressor {
public:
    JpegDecompressor() {
        info.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = JumpOnError;
        errors.pub.output_message = IgnoreMessage;
        progress.progress_monitor = LimitScans;
    }
    ~JpegDecompressor() { jpeg_destroy_decompress(&info); }
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;

    jpeg_decompress_struct info{};
    JpegErrors errors{};
    jpeg_progress_mgr progress{};
};

// Encoded bytes in a malloc'ed block that grows by doubling; the holder frees it.
struct MemoryDestination {
    jpeg_destination_mgr pub;
    unsigned char* data;
    std::size_t capacity;
    std::size_t used;
};

void GrowDestination(j_compress_ptr info, MemoryDestination* dest) {
    const std::size_t capacity = dest->capacity ? dest->capacity * 2 : 65536;
    auto* grown = static_cast<unsigned char*>(std::realloc(dest->data, capacity));
    if (!grown) Fail(reinterpret_cast<j_common_ptr>(info), JERR_OUT_OF_MEMORY);
    dest->data = grown;
    dest->pub.next_output_byte = grown + dest->capacity;
    dest->pub.free_in_buffer = capacity - dest->capacity;
    dest->capacity = capacity;
}

void InitDestination(j_compress_ptr info) {
    auto* dest = reinterpret_cast<MemoryDestination*>(info->dest);
    dest->used = 0;
    if (dest->capacity == 0) {
        GrowDestination(info, dest);
    } else {
        dest->pub.next_output_byte = dest->data;
        dest->pub.free_in_buffer = dest->capacity;
    }
}

boolean EmptyDestination(j_compress_ptr info) {
    // Called when the whole block is full.
    GrowDestination(info, reinterpret_cast<MemoryDestination*>(info->dest));
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    auto* dest = reinterpret_cast<MemoryDestination*>(info->dest);
    dest->used = dest->capacity - dest->pub.free_in_buffer;
}

class JpegCompressor {
public:
    JpegCompressor() {
        info.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = JumpOnError;
        errors.pub.output_message = IgnoreMessage;
        dest.pub.init_destination = InitDestination;
        dest.pub.empty_output_buffer = EmptyDestination;
        dest.pub.term_destination = TermDestination;
    }
    ~JpegCompressor() {
        jpeg_destroy_compress(&info);
        std::free(dest.data);
    }
    JpegCompressor(const JpegCompressor&) = delete;
    JpegCompressor& operator=(const JpegCompressor&) = delete;

    jpeg_compress_struct info{};
    JpegErrors errors{};
    MemoryDestination dest{};
};

// ---- step functions: the only callers of libjpeg -------------------------------------------------

bool ReadHeaderStep(JpegDecompressor* d, const std::uint8_t* data, std::size_t size) {
    if (setjmp(d->errors.jump)) return false;
    jpeg_create_decompress(&d->info);
    d->info.progress = &d->progress;
    jpeg_mem_src(&d->info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d->info, TRUE);
    return true;
}

bool StartDecompressStep(JpegDecompressor* d, unsigned denominator) {
    if (setjmp(d->errors.jump)) return false;
    // libjpeg cannot turn CMYK into RGB; those files are decoded as CMYK and converted here.
    if (d->info.jpeg_color_space == JCS_CMYK || d->info.jpeg_color_space == JCS_YCCK) {
        d->info.out_color_space = JCS_CMYK;
    } else {
        d->info.out_color_space = JCS_EXT_BGRA;
    }
    d->info.scale_num = 1;
    d->info.scale_denom = denominator;
    d->info.dct_method = JDCT_ISLOW;
    d->info.do_fancy_upsampling = TRUE;
    d->info.quantize_colors = FALSE;
    d->info.buffered_image = FALSE;
    jpeg_start_decompress(&d->info);
    return true;
}

// Rows go straight into the pixel buffer: BGRA bytes in memory are the pixel value 0xAARRGGBB.
// Several rows a call, so that the library can hand over a whole band of a sampled picture.
bool ReadRowsStep(JpegDecompressor* d, std::uint32_t* pixels) {
    if (setjmp(d->errors.jump)) return false;
    constexpr JDIMENSION kRowsPerCall = 16;
    JSAMPROW rows[kRowsPerCall];
    while (d->info.output_scanline < d->info.output_height) {
        const JDIMENSION first = d->info.output_scanline;
        const JDIMENSION count = std::min(kRowsPerCall, d->info.output_height - first);
        for (JDIMENSION k = 0; k < count; ++k)
            rows[k] = reinterpret_cast<JSAMPROW>(pixels + std::size_t{first + k} * d->info.output_width);
        jpeg_read_scanlines(&d->info, rows, count);
    }
    jpeg_finish_decompress(&d->info);
    return true;
}

// One row of the compression source: the image's colours, black past its right and bottom edges.
void FillSourceRow(const TImg* image, JDIMENSION y, std::uint32_t* row, JDIMENSION width) {
    std::fill_n(row, width, 0u);
    if (y < static_cast<JDIMENSION>(image->Height)) {
        std::memcpy(row, image->Row(static_cast<std::int32_t>(y)),
                    std::size_t{static_cast<std::uint32_t>(image->Width)} * 4);
    }
}

bool CompressStep(JpegCompressor* c, const TImg* image, int quality, std::uint32_t* row, JDIMENSION width,
                  JDIMENSION height) {
    if (setjmp(c->errors.jump)) return false;
    jpeg_create_compress(&c->info);
    c->info.dest = &c->dest.pub;
    c->info.image_width = width;
    c->info.image_height = height;
    c->info.input_components = 4;
    c->info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&c->info);
    jpeg_set_quality(&c->info, quality, TRUE);
    c->info.dct_method = JDCT_ISLOW;
    c->info.smoothing_factor = 0;
    c->info.optimize_coding = FALSE;
    c->info.write_JFIF_header = TRUE;
    jpeg_start_compress(&c->info, TRUE);
    while (c->info.next_scanline < c->info.image_height) {
        FillSourceRow(image, c->info.next_scanline, row, width);
        JSAMPROW samples = reinterpret_cast<JSAMPROW>(row);
        jpeg_write_scanlines(&c->info, &samples, 1);
    }
    jpeg_finish_compress(&c->info);
    return true;
}

// ---- conversions --------------------------------------------------------------------------------

// CMYK bytes (C, M, Y, K in memory) to opaque RGB.  Adobe's files store the inks inverted.
void CmykToPixels(std::uint32_t* pixels, std::int64_t count, bool inverted) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(pixels);
    for (std::int64_t i = 0; i < count; ++i) {
        std::uint32_t c = bytes[i * 4], m = bytes[i * 4 + 1], y = bytes[i * 4 + 2], k = bytes[i * 4 + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // With inverted inks, c holds 255 - cyan: red = (255 - cyan) × (255 - black) / 255.
        const std::uint32_t r = c * k / 255, g = m * k / 255, b = y * k / 255;
        pixels[i] = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

}  // namespace

bool ReadJpegSize(const std::uint8_t* data, std::size_t size, std::int32_t& width, std::int32_t& height) {
    if (!data || size == 0) return false;
    JpegDecompressor d;
    if (!ReadHeaderStep(&d, data, size)) return false;
    width = static_cast<std::int32_t>(d.info.image_width);
    height = static_cast<std::int32_t>(d.info.image_height);
    return width > 0 && height > 0;
}

namespace {

// Decodes at 1/denominator of the size (libjpeg's DCT scaling: 1, 2, 4 or 8).
bool DecodeJpegAt(const std::uint8_t* data, std::size_t size, unsigned denominator, std::int32_t minWidth,
                  std::int32_t minHeight, DecodedPicture& out) {
    out = DecodedPicture{};
    if (!data || size == 0) return false;
    JpegDecompressor d;
    if (!ReadHeaderStep(&d, data, size)) return false;
    const JDIMENSION fullWidth = d.info.image_width;
    const JDIMENSION fullHeight = d.info.image_height;
    if (fullWidth == 0 || fullHeight == 0) return false;
    // The smallest reduction that still covers the wanted size.
    while (denominator > 1 && ((fullWidth + denominator - 1) / denominator < static_cast<JDIMENSION>(minWidth) ||
                               (fullHeight + denominator - 1) / denominator < static_cast<JDIMENSION>(minHeight)))
        denominator /= 2;
    const JDIMENSION width = (fullWidth + denominator - 1) / denominator;
    const JDIMENSION height = (fullHeight + denominator - 1) / denominator;
    // The buffer comes first, so that a picture too large for memory fails before libjpeg
    // allocates its own buffers for it.  It is not cleared: the reading below writes every row, a
    // truncated file's missing rows included, or fails and drops the buffer.
    PixelBuffer pixels = NewUnclearedPixelBuffer(width, height);
    if (!pixels) return false;
    if (!StartDecompressStep(&d, denominator)) return false;
    if (d.info.output_width != width || d.info.output_height != height || d.info.output_components != 4) {
        return false;
    }
    if (!ReadRowsStep(&d, pixels.get())) return false;
    if (d.info.out_color_space == JCS_CMYK) {
        CmykToPixels(pixels.get(), std::int64_t{width} * height, d.info.saw_Adobe_marker);
    }
    out.Width = static_cast<std::int32_t>(width);
    out.Height = static_cast<std::int32_t>(height);
    out.Pixels = std::move(pixels);
    return true;
}

}  // namespace

namespace {
std::atomic<std::uint64_t> gWholeDecodes{0};
}  // namespace

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, DecodedPicture& out) {
    gWholeDecodes.fetch_add(1, std::memory_order_relaxed);
    return DecodeJpegAt(data, size, 1, 0, 0, out);
}

std::uint64_t WholeJpegDecodeCount() { return gWholeDecodes.load(std::memory_order_relaxed); }

bool DecodeJpegReduced(const std::uint8_t* data, std::size_t size, std::int32_t minWidth, std::int32_t minHeight,
                       DecodedPicture& out) {
    return DecodeJpegAt(data, size, 8, minWidth, minHeight, out);
}

bool EncodeJpeg(const TImg& image, std::int32_t quality, std::vector<std::uint8_t>& out) {
    out.clear();
    if (!image.HasBuffer() || image.Width <= 0 || image.Height <= 0) return false;
    if (image.Width > JPEG_MAX_DIMENSION || image.Height > JPEG_MAX_DIMENSION) return false;
    if (quality < 0 || quality > 100) quality = 100;
    const auto width = static_cast<JDIMENSION>(std::max(image.Width, 2));
    const auto height = static_cast<JDIMENSION>(std::max(image.Height, 2));
    std::vector<std::uint32_t> row(width);
    JpegCompressor c;
    if (!CompressStep(&c, &image, quality, row.data(), width, height)) return false;
    out.assign(c.dest.data, c.dest.data + c.dest.used);
    return true;
}

}  // namespace tallisk

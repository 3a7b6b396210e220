#include "imaging/Png.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tallisk {

namespace {

// libpng reports errors by a longjmp to the setjmp in png_jmpbuf.  Every call into libpng sits in
// one of the step functions below; they own nothing with a destructor and use only what the
// holders own, so the jump skips no C++ cleanup.  The holders free the library state afterwards.
[[noreturn]] void JumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Warnings about ancillary chunks would go to stderr; they change nothing we read.
void IgnoreWarning(png_structp, png_const_charp) {}

struct PngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position) png_error(png, "truncated");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

// Encoded bytes in a malloc'ed block that grows by doubling; the holder frees it.
struct PngSink {
    unsigned char* data;
    std::size_t capacity;
    std::size_t used;
};

void WriteToMemory(png_structp png, png_bytep bytes, png_size_t count) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (count > sink->capacity - sink->used) {
        std::size_t capacity = sink->capacity ? sink->capacity : 65536;
        while (capacity - sink->used < count) {
            if (capacity > SIZE_MAX / 2) png_error(png, "too large");
            capacity *= 2;
        }
        auto* grown = static_cast<unsigned char*>(std::realloc(sink->data, capacity));
        if (!grown) png_error(png, "out of memory");
        sink->data = grown;
        sink->capacity = capacity;
    }
    std::memcpy(sink->data + sink->used, bytes, count);
    sink->used += count;
}

void FlushNothing(png_structp) {}

class PngReader {
public:
    explicit PngReader(const std::uint8_t* data, std::size_t size) : source{data, size, 0} {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
        if (png) info = png_create_info_struct(png);
    }
    ~PngReader() {
        if (png) png_destroy_read_struct(&png, &info, nullptr);
    }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
    PngSource source;
};

class PngWriter {
public:
    PngWriter() {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
        if (png) info = png_create_info_struct(png);
    }
    ~PngWriter() {
        if (png) png_destroy_write_struct(&png, &info);
        std::free(sink.data);
    }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
    PngSink sink{};
};

// ---- step functions: the only callers of libpng --------------------------------------------------

// Reads the header and asks libpng for 8-bit BGRA rows, which in memory are pixel values 0xAARRGGBB.
bool ReadInfoStep(PngReader* r, png_uint_32* width, png_uint_32* height, png_size_t* rowBytes) {
    if (setjmp(png_jmpbuf(r->png))) return false;
    png_set_read_fn(r->png, &r->source, ReadFromMemory);
    png_read_info(r->png, r->info);
    const int colorType = png_get_color_type(r->png, r->info);
    // Palette to RGB, grey below 8 bits to 8 bits, and "tRNS" (palette alphas or the transparent
    // colour) to an alpha channel.  The colour test runs before 16-bit samples are cut to 8.
    png_set_expand(r->png);
    png_set_strip_16(r->png);
    if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(r->png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(r->png, r->info, PNG_INFO_tRNS)) {
        png_set_filler(r->png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_bgr(r->png);
    png_set_interlace_handling(r->png);
    png_read_update_info(r->png, r->info);
    *width = png_get_image_width(r->png, r->info);
    *height = png_get_image_height(r->png, r->info);
    *rowBytes = png_get_rowbytes(r->png, r->info);
    return true;
}

bool ReadImageStep(PngReader* r, png_bytepp rows) {
    if (setjmp(png_jmpbuf(r->png))) return false;
    png_read_image(r->png, rows);
    return true;
}

bool WriteStep(PngWriter* w, png_uint_32 width, png_uint_32 height, bool withAlpha, png_bytepp rows) {
    if (setjmp(png_jmpbuf(w->png))) return false;
    png_set_write_fn(w->png, &w->sink, WriteToMemory, FlushNothing);
    png_set_IHDR(w->png, w->info, width, height, 8, withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w->png, w->info);
    png_set_bgr(w->png);
    if (!withAlpha) png_set_filler(w->png, 0, PNG_FILLER_AFTER);
    png_write_image(w->png, rows);
    png_write_end(w->png, nullptr);
    return true;
}

}  // namespace

bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedPicture& out) {
    out = DecodedPicture{};
    if (!data || size == 0) return false;
    PngReader reader(data, size);
    if (!reader.png || !reader.info) return false;
    png_uint_32 width = 0, height = 0;
    png_size_t rowBytes = 0;
    if (!ReadInfoStep(&reader, &width, &height, &rowBytes)) return false;
    if (width == 0 || height == 0 || rowBytes != png_size_t{width} * 4) return false;
    PixelBuffer pixels = NewPixelBuffer(width, height);
    if (!pixels) return false;
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = reinterpret_cast<png_bytep>(pixels.get() + std::size_t{y} * width);
    }
    if (!ReadImageStep(&reader, rows.data())) return false;
    out.Width = static_cast<std::int32_t>(width);
    out.Height = static_cast<std::int32_t>(height);
    out.Pixels = std::move(pixels);
    return true;
}

bool EncodePng(const TImg& image, bool withAlpha, std::vector<std::uint8_t>& out) {
    out.clear();
    if (!image.HasBuffer() || image.Width <= 0 || image.Height <= 0) return false;
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.Height));
    for (std::int32_t y = 0; y < image.Height; ++y) {
        // libpng copies each row before transforming it; the image is not written to.
        rows[static_cast<std::size_t>(y)] =
            reinterpret_cast<png_bytep>(const_cast<std::uint32_t*>(image.Row(y)));
    }
    PngWriter writer;
    if (!writer.png || !writer.info) return false;
    if (!WriteStep(&writer, static_cast<png_uint_32>(image.Width), static_cast<png_uint_32>(image.Height),
                   withAlpha, rows.data())) {
        return false;
    }
    out.assign(writer.sink.data, writer.sink.data + writer.sink.used);
    return true;
}

}  // namespace tallisk

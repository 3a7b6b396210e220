/*
 * Reads BMP, JPEG and PNG files into a TImg and writes PNG and JPEG files from one. Each loader
 * decodes the file's bytes into a local picture and passes it to TakePicture only once decoding
 * has succeeded, so an unreadable file leaves the image as it was. The BMP and JPEG loaders then
 * look for a mask file beside the picture and copy its blue channel into alpha, which needs the
 * picture's size to be set first. Saving encodes in memory before the file is touched.
 */
#include "imaging/ImageFiles.h"

#include <cstdint>
#include <fstream>
#include <vector>

#include "container/VFile.h"
#include "imaging/Bmp.h"
#include "imaging/Image.h"
#include "imaging/Jpeg.h"
#include "imaging/Png.h"
#include "platform/Files.h"

namespace tallisk {

namespace {

const std::uint8_t* BytesOf(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

bool ReadFile(const std::string& path, std::string& bytes) {
    bool ok = false;
    bytes = platform::ReadWholeFile(path, &ok);
    return ok;
}

// Every alpha := the blue byte of the mask pixel at the same index.
void TakeAlphaFromMask(TImg& img, const DecodedPicture& mask) {
    const std::int64_t count = std::int64_t{img.Width} * img.Height;
    std::uint32_t* p = img.Pixels.get();
    const std::uint32_t* m = mask.Pixels.get();
    for (std::int64_t i = 0; i < count; ++i) p[i] = (p[i] & 0x00FFFFFFu) | (m[i] & 0xFFu) << 24;
}

bool SameSize(const TImg& img, const DecodedPicture& picture) {
    return picture.Width == img.Width && picture.Height == img.Height;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    return platform::WriteFileAtomically(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

std::string MaskFilePath(const std::string& picturePath) {
    const std::size_t slash = picturePath.find_last_of('/');
    const std::size_t dot = picturePath.find_last_of('.');
    // A dot before the last slash belongs to a directory: "a.b/photo" gives "a.b/photo_M", not
    // "a_M.b/photo".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return picturePath + "_M";
    return picturePath.substr(0, dot) + "_M" + picturePath.substr(dot);
}

std::string PictureExtensionOf(const std::string& path, const std::string& ext) {
    std::ifstream file(path, std::ios::binary);
    char head[8] = {};
    // A file shorter than eight bytes fails this read and keeps `ext`, even if its first bytes
    // match a signature.
    if (!file.read(head, sizeof head)) return ext;
    const std::string bytes(head, sizeof head);
    if (bytes.compare(0, 3, "\xFF\xD8\xFF") == 0) return ".jpeg";
    if (bytes == "\x89PNG\r\n\x1A\n") return ".png";
    if (bytes.compare(0, 4, "GIF8") == 0) return ".gif";
    // Both ".dib" and ".bmp" name this format, so a ".dib" passed in is kept.
    if (bytes.compare(0, 2, "BM") == 0) return ext == ".dib" ? ext : ".bmp";
    return ext;
}

bool TImg::LoadBmpFile(const std::string& path) {
    std::string bytes;
    if (!platform::FileExists(path) || !ReadFile(path, bytes)) return false;
    DecodedPicture picture;
    switch (DecodeBmp(BytesOf(bytes), bytes.size(), picture)) {
        case BmpResult::Failed:
            return false;
        // Unlike a failed decode, an empty bitmap clears the image, yet the caller still gets
        // false.
        case BmpResult::Empty:
            MakeEmpty();
            FullRect = PlaceRect;
            return false;
        case BmpResult::Ok:
            break;
    }
    // The size is copied out before the picture is moved from; argument evaluation order would not
    // guarantee that inside the call.
    const IntRect place{0, 0, picture.Width, picture.Height};
    TakePicture(std::move(picture), place);
    const std::string maskPath = MaskFilePath(path);
    if (!platform::FileExists(maskPath)) {
        std::uint32_t* p = Pixels.get();
        // Without a mask the whole picture becomes opaque, whatever alpha the decoder left. The
        // product is taken in 64 bits so that it cannot overflow.
        for (std::int64_t i = 0; i < std::int64_t{Width} * Height; ++i) p[i] |= 0xFF000000u;
        return true;
    }
    // A mask that cannot be read fails the load; the picture stays loaded.
    DecodedPicture mask;
    if (!ReadFile(maskPath, bytes) || DecodeBmp(BytesOf(bytes), bytes.size(), mask) == BmpResult::Failed) {
        return false;
    }
    if (SameSize(*this, mask)) TakeAlphaFromMask(*this, mask);
    return true;
}

bool TImg::LoadJpegFile(const std::string& path) {
    std::string bytes;
    if (!platform::FileExists(path) || !ReadFile(path, bytes)) return false;
    DecodedPicture picture;
    if (!DecodeJpeg(BytesOf(bytes), bytes.size(), picture)) return false;
    const IntRect place{0, 0, picture.Width, picture.Height};
    TakePicture(std::move(picture), place);
    const std::string maskPath = MaskFilePath(path);
    if (!platform::FileExists(maskPath)) return true;
    DecodedPicture mask;
    if (!ReadFile(maskPath, bytes) || !DecodeJpeg(BytesOf(bytes), bytes.size(), mask)) return false;
    // A mask of another size is ignored and the load still succeeds, with the opaque alpha that
    // DecodeJpeg gives.
    if (SameSize(*this, mask)) TakeAlphaFromMask(*this, mask);
    return true;
}

// No mask file is looked up here: the alpha is whatever DecodePng delivers.
bool TImg::LoadPngFile(const std::string& path) {
    std::string bytes;
    if (!ReadFile(path, bytes)) return false;
    DecodedPicture picture;
    if (!DecodePng(BytesOf(bytes), bytes.size(), picture)) return false;
    // Placed as a canvas resize would place it: centred unless the picture sat at the origin.
    const IntRect place = PlaceRect.left != 0 ? CentredRect(picture.Width, picture.Height)
                                              : IntRect{0, 0, picture.Width, picture.Height};
    TakePicture(std::move(picture), place);
    Quality = 0;
    return true;
}

bool TImg::SavePngFile(const std::string& path, bool withAlpha) const {
    std::vector<std::uint8_t> bytes;
    // The && order matters: when encoding fails, nothing is written and an existing file at `path`
    // stays.
    return EncodePng(*this, withAlpha, bytes) && WriteBytes(path, bytes);
}

bool TImg::SaveJpegFile(const std::string& path, std::int32_t quality) const {
    std::vector<std::uint8_t> bytes;
    return EncodeJpeg(*this, quality, bytes) && WriteBytes(path, bytes);
}

void TImg::WriteJpeg(TVFile& stream, std::int32_t quality) const {
    std::vector<std::uint8_t> bytes;
    // The stream takes a signed 32-bit count, so larger output is dropped whole. The caller is not
    // told of this or of a failed encoding.
    if (!EncodeJpeg(*this, quality, bytes) || bytes.size() > 0x7FFFFFFF) return;
    stream.WriteBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

}  // namespace tallisk

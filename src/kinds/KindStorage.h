#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tallisk {

class TImg;
class TObj;
class TPFile;
class TVFile;

// The name of one of a part's files in its board's container: the part's path, "!" and the suffix.
std::string KindFileName(const TObj& part, std::string_view suffix);

// Writes a small record of a part (pen, fill, figure, text) so that an unchanged record costs the
// board's container nothing: the record goes into a scratch file first and is copied over the
// part's file only when the bytes differ (`changed`, when given, tells whether they did).  False
// when the part has no container to write into.
bool WriteRecordThroughScratch(TObj& part, std::string_view suffix, const std::function<void(TVFile&)>& write,
                               bool* changed = nullptr);

// Reads the first `size` bytes of one of the part's files (a fixed-size record) into `bytes`; bytes
// past the file's end read as zeros.  False, leaving `bytes` as they are, without a container.
bool ReadRecordBytes(TObj& part, std::string_view suffix, std::uint8_t* bytes, std::int32_t size);
// Little-endian values of a record's bytes.
inline std::uint32_t RecordU32(const std::uint8_t* b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}
inline std::int16_t RecordI16(const std::uint8_t* b) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | b[1] << 8));
}

// --- picture files ---
// A part keeps a picture in one of two forms, told apart by the file's size alone: raw (below 5
// bytes, one value for every pixel; or exactly width x 4 x height bytes, the pixels row after row
// from the top) or stored (any other size: the stored-image format with its quality).

// True when a picture file of `size` bytes holds raw pixels of a width x height part.
bool IsRawPictureSize(std::int64_t size, std::int32_t width, std::int32_t height);

// The quality byte of a file in the current stored-image layout (0, 0, quality, 'q' or 'r'); -1
// for any other content.
std::int32_t StoredPictureQuality(TVFile& file);

// The picture of a width x height part, centred on the origin, read by the rule above.  `quality`
// (when given) receives the stored quality, 0 for raw pixels.  A stored picture that does not
// decode reads as transparent.  The image has no buffer when the size cannot be allocated.
std::unique_ptr<TImg> ReadPictureFile(TVFile& file, std::int32_t width, std::int32_t height,
                                      std::int32_t* quality = nullptr);

// A picture file's copy at a lower quality for a save (the saver puts the originals back after
// writing).  The copy is encoded under the scratch name "*" + name first, which is never saved;
// only a finished copy then takes the file's name, the original standing aside under ":" + name
// (listed in `names`).  So a picture that cannot be read, held or encoded leaves its file as it
// was, and the save fails instead of storing an empty picture.  The caller closes its stream of
// the file before the names change (`release`) and opens it again afterwards.
bool ReplaceWithExportCopy(TPFile& container, const std::string& name,
                           const std::function<std::unique_ptr<TImg>()>& read, std::int32_t quality,
                           std::vector<std::string>& names, const std::function<void()>& release);

// True when the alpha plane of a stored picture of `pixels` pixels, starting at `position` of the
// bytes, gives some pixel a non-zero alpha before the plane or the data ends.  Reads only inside
// the bytes and never allocates for the plane.
bool StoredAlphaPlaneHasInk(const std::uint8_t* data, std::size_t size, std::size_t position,
                            std::int64_t pixels);

}  // namespace tallisk

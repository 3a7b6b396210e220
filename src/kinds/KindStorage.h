#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tallisk {

class TImg;
class TObj;
class TVFile;

// The name of one of a part's files in its board's container: the part's path, "!" and the suffix.
std::string KindFileName(const TObj& part, std::string_view suffix);

// Writes a small record of a part (pen, fill, figure, text) so that an unchanged record costs the
// board's container nothing: the record goes into a scratch file first and is copied over the
// part's file only when the bytes differ (`changed`, when given, tells whether they did).  False
// when the part has no container to write into.
bool WriteRecordThroughScratch(TObj& part, std::string_view suffix, const std::function<void(TVFile&)>& write,
                               bool* changed = nullptr);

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

// True when the alpha plane of a stored picture of `pixels` pixels, starting at `position` of the
// bytes, gives some pixel a non-zero alpha before the plane or the data ends.  Reads only inside
// the bytes and never allocates for the plane.
bool StoredAlphaPlaneHasInk(const std::uint8_t* data, std::size_t size, std::size_t position,
                            std::int64_t pixels);

}  // namespace tallisk

#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {

// The bytes that make a JPEG file a board: both layouts end with the same 41-byte trailer, a
// comment segment that names the layout and the position P, the tag and the end-of-image marker.
namespace image_board {

inline constexpr std::int32_t TrailerSize = 41;
inline constexpr std::uint32_t TrailerTag = 0x33CCA55A;
inline constexpr char TrailerText[] = "Image + Quorvelan Data ";
inline constexpr std::size_t TrailerTextSize = sizeof TrailerText - 1;
inline constexpr char Layout571[] = "Image + Quorvelan Data 5.71";
inline constexpr char Layout570[] = "Image + Quorvelan Data 5.70";
inline constexpr std::size_t LayoutTextSize = sizeof Layout571 - 1;

// Layout 5.71: the preview at 0, a decoy segment at P, the container at 0x10000.
inline constexpr std::int64_t ContainerPosition = 0x10000;
inline constexpr std::int64_t DataPosition = 0x11000;
inline constexpr char Magic571[] = "Quorvelan 021211";
inline constexpr int Version571 = 1211;
// Containers of layout 5.71 written by versions up to this one still open.
inline constexpr int NewestReadableVersion = 1214;
inline constexpr std::int32_t DecoySize = 4096;
inline constexpr std::int32_t DecoySegmentSize = 4 + DecoySize + 2;
// The preview must leave room for the decoy segment before 0x10000.
inline constexpr std::int64_t PreviewLimit = 61434;

// The directory entry that holds the picture of an in-place update until the picture is in its
// place at the start of the file.  Readers skip names that begin with '*'.
inline constexpr char PendingPictureName[] = "*PendingPicture";

// Layout 5.70: the container in comment segments of stuffed pieces.
inline constexpr std::int64_t SegmentPiece = 0x7000;

// The trailer: comment marker, length 37, the layout text, P, the tag, 0xFF 0xD9.
std::string Trailer(const char* layoutText, std::int32_t p);
// The decoy segment at P of layout 5.71: a comment segment of 4096 bytes that a reader of the
// older layout takes for a container header of version 1211, then 0xFF 0xD9.
std::string DecoySegment();
// Layout 5.70's stuffing of a container image: pieces of 0x7000 bytes, each 0xFF followed by an
// added 0x00, each piece one comment segment.
std::string StuffSegments(const std::uint8_t* data, std::int64_t size);

}  // namespace image_board

// A picture handed to the image-board writers: 0xAARRGGBB pixels, row after row.
struct TPreviewPicture {
    const std::uint32_t* Pixels = nullptr;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// Encodes a picture as a baseline JPEG at a quality 0..100; false when it cannot.  The image
// module registers its encoder; without one no picture can be written and the image-board
// writers fail.
using TJpegEncoder = bool (*)(const TPreviewPicture& picture, std::int32_t quality,
                              std::vector<std::uint8_t>& out);
void SetJpegEncoder(TJpegEncoder encoder);
TJpegEncoder JpegEncoder();

// The quality search of the preview: after an encoding at `quality` that gave `size` bytes, the
// next quality to try; 0 means give up and write the black 16 x 16 picture.
std::int32_t NextPreviewQuality(std::int32_t quality, std::int64_t size);

// The picture at the start of an image board: with `search`, the preview at the highest
// quality that keeps it below PreviewLimit; without, the picture at quality 100.  A missing
// picture, or one that cannot be kept small enough, becomes a black 16 x 16 picture.  False only
// when no JPEG could be made at all.
bool EncodeBoardPicture(const TPreviewPicture* picture, bool search, std::vector<std::uint8_t>& out);

// Whether a JPEG file that did not open as a board still holds one: the trailer of either layout
// at its end, the container header of layout 5.71 at its place, the decoy segment after its
// picture, or a comment segment that begins with a container header as the first board segment
// of layout 5.70 does (what a file cut short keeps).  Such a file is no mere picture.  `told`
// says whether the reader has already said why it failed (no header behind the trailer, a header
// of no version or of a newer one, damaged segments of layout 5.70); a damaged directory and a
// cut file fail quietly.
bool HoldsUnreadableBoard(const std::string& path, bool& told);

}  // namespace tallisk

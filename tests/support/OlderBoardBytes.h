#pragma once
// Boards as older versions of the program wrote them, built byte by byte from the board's file
// layouts for the tests (never by the program's own writers): part records of the older layouts,
// plain containers and the two JPEG board layouts.
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ByteWriter.h"

namespace tallisk::test {

// Texts of older boards are in the system code page (Shift-JIS).
// "ﾎﾞｰﾄﾞ" = CE DE B0 C4 DE; "赤い絵" = 90 D4 82 A2 8A 47; "ﾍﾟｰｼﾞ1" = CD DF B0 BC DE 31.
inline const std::string kBoardSjis = "\xCE\xDE\xB0\xC4\xDE";
inline const std::string kPictureSjis = "\x90\xD4\x82\xA2\x8A\x47";
inline const std::string kPageSjis = "\xCD\xDF\xB0\xBC\xDE\x31";
inline const std::string kBoardName = "ﾎﾞｰﾄﾞ";
inline const std::string kPictureName = "赤い絵";
inline const std::string kPageName = "ﾍﾟｰｼﾞ1";

inline constexpr std::uint32_t kBackground = 0x00C0FFC0;
inline constexpr std::uint32_t kRed = 0xFFFF0000;

// The 48-byte settings block of a part (animation and mouse settings) as older versions wrote it:
// byte 6 with both top bits set, one animation, a default page time of 1000 ms.
std::string SettingsBlock();

struct Placement {
    std::int32_t id;
    double x, y;
};

// One part record of the layout of versions 555 and later, with no connectors, variables, code or
// per-page lists; strings are given in the form of the version (code page text below 980); the
// root ends with an empty list of compile messages; placements are 52 bytes, or 44 (versions
// 502..554).
void PartRecord(ByteWriter& w, const std::string& name, std::int8_t kind, std::int32_t width,
                std::int32_t height, double x, double y, const std::vector<std::string>& pages,
                const std::vector<std::pair<std::int32_t, std::string>>& children,
                const std::vector<std::vector<Placement>>& placements, bool root, int placementBytes = 52);

// A plain container: header (magic, directory place, background colour `kBackground`), directory,
// data.
std::string Container(const std::vector<std::pair<std::string, std::string>>& files,
                      const std::string& magic);

// The JPEG board layout 5.70: the picture without its end marker, the container stuffed into
// comment segments of at most 0x7000 bytes before stuffing, then the 41-byte trailer.
std::string Jpeg570(const std::string& picture, const std::string& container);

// The JPEG board layout 5.71: the preview at 0, the decoy segment at P, padding to 0x10000, the
// container there with file positions (background colour `kBackground`), the trailer.
std::string Jpeg571(const std::string& preview, const std::vector<std::pair<std::string, std::string>>& files,
                    const std::string& magic = "Quorvelan 021211");

// A part record of the oldest layout (versions below 501, magic beginning with "Quorvelan").
struct OldestPart {
    std::string name;
    std::uint8_t kind;
    std::int32_t width, height;
    double x, y;  // as stored: y upward
    std::vector<std::string> pages;
    // Per page: (child index, x, y as stored).
    std::vector<std::vector<std::tuple<int, double, double>>> placements;
    std::vector<OldestPart> children;
};
void OldestRecord(ByteWriter& w, const OldestPart& part);

// The picture of the sample part "赤い絵" (60 x 40): raw pixels, opaque red.
std::string SampleRed();
// The files of the sample board: the root "ﾎﾞｰﾄﾞ" (640 x 480, one page "ﾍﾟｰｼﾞ1") with the image
// part "赤い絵" (60 x 40 at -100, 50) and its raw red picture, its texts in the code page (`utf8`
// false, as boards below version 980) or in UTF-8.
std::vector<std::pair<std::string, std::string>> SampleBoardFiles(bool utf8, std::int8_t kind = 1);

}  // namespace tallisk::test

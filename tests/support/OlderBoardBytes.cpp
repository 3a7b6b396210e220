#include "OlderBoardBytes.h"

namespace tallisk::test {

// The 48-byte settings block of a part (animation and mouse settings) as older versions wrote it:
// byte 6 with both top bits set, one animation, a default page time of 1000 ms.
std::string SettingsBlock() {
    ByteWriter w;
    w.Zeros(6).U8(0xC4).U8(1).U8(1).Zeros(7).I32(1000).Zeros(4).I32(-1).I32(0x40000).F64(0).F64(-1.0);
    return w.Bytes();
}

// One part record of the layout of versions 555 and later; `text` strings are already in the
// form of the version (code page text for versions below 980).
void PartRecord(ByteWriter& w, const std::string& name, std::int8_t kind, std::int32_t width,
                std::int32_t height, double x, double y, const std::vector<std::string>& pages,
                const std::vector<std::pair<std::int32_t, std::string>>& children,
                const std::vector<std::vector<Placement>>& placements, bool root, int placementBytes) {
    w.Str(name).Str("");  // name, comment
    // Fixed block, 112 bytes.
    w.U8(static_cast<std::uint8_t>(kind)).Zeros(3).U32(0).I32(width).I32(height).F64(x).F64(y);
    w.I16(255).U16(0).I32(0);       // alpha, option word, data lines
    w.F64(1).F64(1).F64(0).F64(0);  // scale x, scale y, angle, page position
    w.I32(static_cast<std::int32_t>(pages.size())).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0);
    w.I32(static_cast<std::int32_t>(children.size())).I32(0);
    w.Str("").Str("");              // text property, script
    w.Raw(SettingsBlock()).I32(0);  // settings, no per-page lists
    for (const auto& [id, record] : children) w.I32(id).Raw(record);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        w.Str(pages[p]);
        const std::vector<Placement> none;
        const auto& list = p < placements.size() ? placements[p] : none;
        w.I32(static_cast<std::int32_t>(list.size()));
        for (const Placement& place : list) {
            w.I32(place.id).I16(255).I16(-1).F64(place.x).F64(place.y).F64(1).F64(1).F64(0);
            if (placementBytes == 52) w.F64(0);
        }
    }
    if (root) w.I32(0);  // no compile messages
}

// A plain container: header (magic, directory place, background colour), directory, data.
std::string Container(const std::vector<std::pair<std::string, std::string>>& files,
                      const std::string& magic) {
    ByteWriter directory;
    directory.I32(static_cast<std::int32_t>(files.size()));
    std::int32_t size = 4;
    for (const auto& [name, bytes] : files) size += 4 + static_cast<std::int32_t>(name.size()) + 4 + 8;
    std::int32_t at = 4096 + size;
    for (const auto& [name, bytes] : files) {
        directory.Str(name).I32(8).I32(at).I32(static_cast<std::int32_t>(bytes.size()));
        at += static_cast<std::int32_t>(bytes.size());
    }
    ByteWriter image;
    image.PadTo(2254).Raw(magic).PadTo(2272).I32(4096).I32(size);
    image.PadTo(2320).U32(kBackground).PadTo(4096);
    image.Raw(directory.Bytes());
    for (const auto& [name, bytes] : files) image.Raw(bytes);
    return image.Bytes();
}

// The JPEG board layout 5.70: the picture without its end marker, the container stuffed into
// comment segments of at most 0x7000 bytes before stuffing, then the 41-byte trailer.
std::string Jpeg570(const std::string& picture, const std::string& container) {
    ByteWriter w;
    w.Raw(picture.substr(0, picture.size() - 2));
    const auto p = static_cast<std::int32_t>(w.Size());
    for (std::size_t at = 0; at < container.size(); at += 0x7000) {
        std::string stuffed;
        for (const char c : container.substr(at, 0x7000)) {
            stuffed += c;
            if (static_cast<std::uint8_t>(c) == 0xFF) stuffed += '\0';
        }
        w.U8(0xFF)
            .U8(0xFE)
            .U8(static_cast<std::uint8_t>((stuffed.size() + 2) >> 8))
            .U8(static_cast<std::uint8_t>((stuffed.size() + 2) & 0xFF))
            .Raw(stuffed);
    }
    w.U8(0xFF).U8(0xFE).U8(0x00).U8(0x25).Raw("Image + Quorvelan Data 5.70").I32(p).U32(0x33CCA55A);
    w.U8(0xFF).U8(0xD9);
    return w.Bytes();
}

// The JPEG board layout 5.71: the preview at 0, the decoy segment at P (its bytes i*131 mod 200 with
// the 5.71 magic at 2254), padding to 0x10000, the container there with file positions, the trailer.
std::string Jpeg571(const std::string& preview, const std::vector<std::pair<std::string, std::string>>& files,
                    const std::string& magic) {
    ByteWriter w;
    w.Raw(preview);
    const auto p = static_cast<std::int32_t>(w.Size());
    std::string decoy(4096, '\0');
    for (int i = 0; i < 4096; ++i) decoy[static_cast<std::size_t>(i)] = static_cast<char>(i * 131 % 200);
    decoy.replace(2254, 16, "Quorvelan 021211");
    w.U8(0xFF).U8(0xFE).U8(0x10).U8(0x02).Raw(decoy).U8(0xFF).U8(0xD9).PadTo(0x10000);
    std::int32_t at = 0x11000;
    ByteWriter directory;
    directory.I32(static_cast<std::int32_t>(files.size()));
    for (const auto& [name, bytes] : files) {
        directory.Str(name).I32(8).I32(at).I32(static_cast<std::int32_t>(bytes.size()));
        at += static_cast<std::int32_t>(bytes.size());
    }
    w.PadTo(0x10000 + 2254)
        .Raw(magic)
        .PadTo(0x10000 + 2272)
        .I32(at)
        .I32(static_cast<std::int32_t>(directory.Size()));
    w.PadTo(0x10000 + 2320).U32(kBackground).PadTo(0x11000);
    for (const auto& [name, bytes] : files) w.Raw(bytes);
    w.Raw(directory.Bytes());
    w.U8(0xFF).U8(0xFE).U8(0x00).U8(0x25).Raw("Image + Quorvelan Data 5.71").I32(p).U32(0x33CCA55A);
    w.U8(0xFF).U8(0xD9);
    return w.Bytes();
}

// A part record of the oldest layout (versions below 501, magic beginning with "Quorvelan"): no
// lock bytes, tag 0 (no text), an old settings block of 40 bytes, a page per name; each placement
// names its child, whose whole record follows the first placement that names it.
void OldestRecord(ByteWriter& w, const OldestPart& part) {
    w.U8(part.kind).U8(0).Str(part.name).Str("").U8(0);  // kind, unused, name, comment, flags
    w.U8(0).U8(0).I32(part.width).I32(part.height).F64(part.x).F64(part.y).I32(0);
    w.I32(255).F64(1).F64(1).F64(0).F64(0);  // alpha, scales, angle, page position
    w.Str("");                               // script
    w.I32(0).I32(0);                         // connectors, variables
    // Old settings block: 40 bytes, default page time 1000 at 12..15, page times off (byte 6 0).
    w.I32(40).Zeros(12).I32(1000).Zeros(24);
    w.I32(static_cast<std::int32_t>(part.pages.size()));
    std::vector<bool> written(part.children.size(), false);
    for (std::size_t p = 0; p < part.pages.size(); ++p) {
        w.Str(part.pages[p]).Zeros(24);
        const auto& list = p < part.placements.size() ? part.placements[p] : decltype(part.placements[0]){};
        w.I32(static_cast<std::int32_t>(list.size()));
        for (const auto& [index, px, py] : list) {
            const OldestPart& child = part.children[static_cast<std::size_t>(index)];
            w.Str(child.name).I32(255).F64(px).F64(py).F64(1).F64(1).F64(0).F64(0);
            if (!written[static_cast<std::size_t>(index)]) {
                written[static_cast<std::size_t>(index)] = true;
                OldestRecord(w, child);
            }
        }
    }
}

std::string SampleRed() {
    std::string red;
    for (int i = 0; i < 60 * 40; ++i) red += std::string("\x00\x00\xFF\xFF", 4);
    return red;
}

std::vector<std::pair<std::string, std::string>> SampleBoardFiles(bool utf8, std::int8_t kind) {
    const std::string board = utf8 ? kBoardName : kBoardSjis;
    const std::string pic = utf8 ? kPictureName : kPictureSjis;
    ByteWriter child;
    PartRecord(child, pic, kind, 60, 40, -100, 50, {"0\t"}, {}, {}, false);
    ByteWriter tree;
    tree.I32(2);
    PartRecord(tree, board, 5, 640, 480, 0, 0, {"0\t" + (utf8 ? kPageName : kPageSjis)}, {{1, child.Bytes()}},
               {{{1, -100, 50}}}, true);
    return {{"/", tree.Bytes()}, {board + "/" + pic + "!0", SampleRed()}};
}

}  // namespace tallisk::test

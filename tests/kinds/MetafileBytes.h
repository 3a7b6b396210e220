#pragma once
// Small WMF and EMF files written from the formats' byte layouts, for the metafile tests and the
// fuzz seeds.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tallisk::test {

inline void Put16(std::string& out, std::int32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& out, std::int64_t v) {
    Put16(out, static_cast<std::int32_t>(v & 0xFFFF));
    Put16(out, static_cast<std::int32_t>((v >> 16) & 0xFFFF));
}

// A WMF record: size in 16-bit words, the function, then 16-bit parameters.
inline std::string WmfRecord(std::int32_t function, std::initializer_list<std::int32_t> words) {
    std::string out;
    Put32(out, 3 + static_cast<std::int64_t>(words.size()));
    Put16(out, function);
    for (std::int32_t w : words) Put16(out, w);
    return out;
}

// A placeable WMF with the bounding box (0, 0, width, height) at `inch` units per inch and room for
// `objects` objects, its records and the end record.
inline std::string WmfFile(std::int32_t width, std::int32_t height, std::int32_t inch, std::int32_t objects,
                           const std::vector<std::string>& records) {
    std::string body;
    for (const std::string& r : records) body += r;
    body += WmfRecord(0, {});
    std::string out;
    Put32(out, 0x9AC6CDD7);
    Put16(out, 0);
    for (std::int32_t v : {0, 0, width, height}) Put16(out, v);
    Put16(out, inch);
    Put32(out, 0);
    std::uint16_t check = 0;
    for (std::size_t i = 0; i < 20; i += 2)
        check ^= static_cast<std::uint16_t>(static_cast<unsigned char>(out[i]) |
                                            static_cast<unsigned char>(out[i + 1]) << 8);
    Put16(out, check);
    Put16(out, 1);       // in memory
    Put16(out, 9);       // header words
    Put16(out, 0x0300);  // version
    Put32(out, static_cast<std::int64_t>(9 + body.size() / 2));
    Put16(out, objects);
    Put32(out, 8);
    Put16(out, 0);
    return out + body;
}

// A WMF brush record of a solid colour 0x00RRGGBB (COLORREF red, green, blue, 0).
inline std::string WmfSolidBrush(std::uint32_t rgb) {
    return WmfRecord(0x02FC, {0, static_cast<std::int32_t>((rgb >> 16 & 0xFF) | (rgb >> 8 & 0xFF) << 8),
                              static_cast<std::int32_t>(rgb & 0xFF), 0});
}
// A WMF palette of 0x00RRGGBB entries.
inline std::string WmfPalette(std::initializer_list<std::uint32_t> entries) {
    std::vector<std::int32_t> words{0x0300, static_cast<std::int32_t>(entries.size())};
    for (std::uint32_t rgb : entries) {
        words.push_back(static_cast<std::int32_t>((rgb >> 16 & 0xFF) | (rgb >> 8 & 0xFF) << 8));
        words.push_back(static_cast<std::int32_t>(rgb & 0xFF));
    }
    std::string out;
    Put32(out, 3 + static_cast<std::int64_t>(words.size()));
    Put16(out, 0x00F7);
    for (std::int32_t w : words) Put16(out, w);
    return out;
}

// An EMF record: type, size, 32-bit parameters.
inline std::string EmfRecord(std::uint32_t type, std::initializer_list<std::int64_t> values) {
    std::string out;
    Put32(out, type);
    Put32(out, 8 + 4 * static_cast<std::int64_t>(values.size()));
    for (std::int64_t v : values) Put32(out, v);
    return out;
}

// An EMF whose frame and bounds are width x height pixels of a 96-dpi reference device
// (hundredths of a millimetre for the frame), its records and the end record.
inline std::string EmfFile(std::int32_t width, std::int32_t height, std::int32_t handles,
                           const std::vector<std::string>& records) {
    std::string body;
    for (const std::string& r : records) body += r;
    body += EmfRecord(14, {0, 16, 20});
    std::string out;
    Put32(out, 1);
    Put32(out, 88);
    for (std::int64_t v : {0, 0, width - 1, height - 1}) Put32(out, v);
    // 96 pixels per inch: 1000 pixels are 26458 hundredths of a millimetre; the device below is
    // 1000 x 1000 pixels on 264.58 mm, rounded to 265.
    for (std::int64_t v : {0, 0, width * 2650 / 100, height * 2650 / 100}) Put32(out, v);
    Put32(out, 0x464D4520);
    Put32(out, 0x10000);
    Put32(out, static_cast<std::int64_t>(88 + body.size()));
    Put32(out, static_cast<std::int64_t>(2 + records.size()));
    Put16(out, handles);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    for (std::int64_t v : {1000, 1000, 265, 265}) Put32(out, v);
    return out + body;
}

// Parameters as raw little-endian bytes.
inline std::string Bytes16(std::initializer_list<std::int32_t> words) {
    std::string out;
    for (std::int32_t w : words) Put16(out, w);
    return out;
}
inline std::string Bytes32(std::initializer_list<std::int64_t> values) {
    std::string out;
    for (std::int64_t v : values) Put32(out, v);
    return out;
}

// A WMF record of raw parameter bytes, padded to a whole word.
inline std::string WmfRecordOf(std::int32_t function, std::string params) {
    if (params.size() % 2) params += '\0';
    std::string out;
    Put32(out, 3 + static_cast<std::int64_t>(params.size() / 2));
    Put16(out, function);
    return out + params;
}
// An EMF record of raw parameter bytes, padded to four.
inline std::string EmfRecordOf(std::uint32_t type, std::string params) {
    while (params.size() % 4) params += '\0';
    std::string out;
    Put32(out, type);
    Put32(out, 8 + static_cast<std::int64_t>(params.size()));
    return out + params;
}

// A device-independent bitmap: the 40-byte header, the colour table (0x00RRGGBB) and the rows as
// given (bottom row first, each padded to four bytes, or the runs of a compressed one).
inline std::string Dib(std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t compression,
                       std::initializer_list<std::uint32_t> colours, const std::string& bits) {
    std::string out = Bytes32({40, width, height, 1 | std::int64_t(depth) << 16, compression,
                               static_cast<std::int64_t>(bits.size()), 0, 0,
                               static_cast<std::int64_t>(colours.size()), 0});
    for (std::uint32_t rgb : colours) Put32(out, rgb);
    return out + bits;
}
// Red, green over blue, black: 2 x 2 pixels of 24 bits.
inline std::string FourColourDib() {
    const std::string bits{"\xFF\x00\x00\x00\x00\x00\x00\x00"
                           "\x00\x00\xFF\x00\xFF\x00\x00\x00",
                           16};
    return Dib(2, 2, 24, 0, {}, bits);
}
// The header and colour table's size of a bitmap Dib wrote.
inline std::int64_t DibInfoSize(const std::string& dib) {
    return 40 + 4 * (static_cast<unsigned char>(dib[32]) | static_cast<unsigned char>(dib[33]) << 8);
}
// EMF STRETCHDIBITS of a whole bitmap onto the box (x, y, w, h).
inline std::string EmfStretchDib(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                 const std::string& dib) {
    const std::int64_t width = static_cast<unsigned char>(dib[4]) | static_cast<unsigned char>(dib[5]) << 8;
    const std::int64_t height = static_cast<unsigned char>(dib[8]) | static_cast<unsigned char>(dib[9]) << 8;
    const std::int64_t table = DibInfoSize(dib);
    return EmfRecordOf(81, Bytes32({0, 0, 99, 49, x, y, 0, 0, width, height, 80, table, 80 + table,
                                    static_cast<std::int64_t>(dib.size()) - table, 0, 0x00CC0020, w, h}) +
                               dib);
}

// EMF BITBLT (76), STRETCHBLT (77) or ALPHABLEND (114, the blend where the operation stands) onto
// the box (x, y, w, h): of `dib` from its corner (the source size for the last two), or without
// a bitmap when it is empty.
inline std::string EmfBlt(std::uint32_t type, std::int64_t operation, std::int64_t x, std::int64_t y,
                          std::int64_t w, std::int64_t h, const std::string& dib = {}, std::int64_t sourceW = 0,
                          std::int64_t sourceH = 0) {
    std::string params = Bytes32({0, 0, 99, 49, x, y, w, h, operation, 0, 0}) +
                         Bytes32({0x3F800000, 0, 0, 0x3F800000, 0, 0, 0, 0});
    const bool sized = type != 76;
    const std::int64_t at = sized ? 108 : 100, info = dib.empty() ? 0 : DibInfoSize(dib);
    params += dib.empty() ? Bytes32({0, 0, 0, 0})
                          : Bytes32({at, info, at + info, static_cast<std::int64_t>(dib.size()) - info});
    if (sized) params += Bytes32({sourceW, sourceH});
    return EmfRecordOf(type, params + dib);
}

// Fonts: height (the em when negative), escapement in tenths of a degree, weight, underline and
// strike-out, the face.  The WMF one takes the first free slot, the EMF one `index`.
inline std::string WmfFont(std::int32_t height, std::int32_t escapement, std::int32_t weight, bool underline,
                           bool strikeOut, const std::string& face) {
    std::string params = Bytes16({height, 0, escapement, escapement, weight, underline << 8, strikeOut, 0, 0});
    std::string name = face.substr(0, 31);
    name.resize(32, '\0');
    return WmfRecordOf(0x02FB, params + name);
}
inline std::string EmfFont(std::int32_t index, std::int32_t height, std::int32_t escapement, std::int32_t weight,
                           bool underline, bool strikeOut, const std::string& face) {
    std::string params = Bytes32({index, height, 0, escapement, escapement, weight,
                                  std::int64_t(underline) << 8 | std::int64_t(strikeOut) << 16, 0});
    for (std::size_t i = 0; i < 32; ++i) Put16(params, i < face.size() ? face[i] : 0);
    return EmfRecordOf(82, params);
}
// EMF EXTTEXTOUTA / EXTTEXTOUTW of `text` (one unit a character) at (x, y), with the options, box
// and the spacing of the characters (none when empty).
inline std::string EmfText(bool wide, std::int32_t x, std::int32_t y, const std::string& text,
                           std::uint32_t options = 0, std::initializer_list<std::int64_t> box = {0, 0, 0, 0},
                           std::initializer_list<std::int64_t> advances = {}) {
    std::string params = Bytes32({0, 0, 99, 49, 1, 0, 0, x, y, static_cast<std::int64_t>(text.size()), 76, options});
    for (std::int64_t v : box) Put32(params, v);
    std::string words;
    for (char c : text) {
        if (wide) Put16(words, static_cast<unsigned char>(c));
        else words += c;
    }
    while (words.size() % 4) words += '\0';
    Put32(params, advances.size() ? 76 + static_cast<std::int64_t>(words.size()) : 0);
    return EmfRecordOf(wide ? 84 : 83, params + words + Bytes32(advances));
}

}  // namespace tallisk::test

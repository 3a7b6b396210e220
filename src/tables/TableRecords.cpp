/*
 * Converts table and display settings to and from fixed-size byte records. Each value has a fixed
 * offset: numbers are little-endian, and texts fill zero-padded fields in either UTF-8 or code
 * page 932. Writers cut text at a character boundary to fit its field; readers stop at the first
 * zero and pass the text through the code page. ToBytes and FromBytes hold the same offsets
 * separately, so a change to one layout has to be made in both.
 */
#include "tables/TableRecords.h"

#include <algorithm>
#include <cstring>

#include "platform/Codec.h"

namespace tallisk {

namespace {

using Settings = TTableSettings;
using Display = TTableDisplay;

// In code page 932 these bytes begin a two-byte character. The gap from 0xA0 to 0xDF holds
// single-byte characters, among them the half-width katakana.
bool IsCodePageLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The code page bytes of the text cut before the first character that would not fit whole.
std::string CodePageBytes(std::string_view utf8, std::size_t bytes) {
    std::string cp = platform::Utf8ToCp932(utf8);
    std::size_t at = 0;
    while (at < cp.size()) {
        // The walk has to start at the beginning, since a trail byte can have the same value as a
        // lead byte or a plain letter. With room for 3 bytes and two double-byte characters, it
        // stops after the first and keeps 2 bytes.
        const std::size_t n = IsCodePageLeadByte(static_cast<std::uint8_t>(cp[at])) ? 2 : 1;
        if (at + n > bytes) break;
        at += n;
    }
    cp.resize(at);
    return cp;
}

// UTF-8 cut before the first character that would not fit whole into `bytes`.
std::string_view Utf8Prefix(std::string_view utf8, std::size_t bytes) {
    if (utf8.size() <= bytes) return utf8;
    // The text is longer than the limit, so utf8[bytes] exists. If that byte continues a
    // character, the cut moves back to where the character starts: two 3-byte characters with a
    // limit of 4 are cut at 3.
    std::size_t at = bytes;
    while (at > 0 && (static_cast<std::uint8_t>(utf8[at]) & 0xC0) == 0x80) --at;
    return utf8.substr(0, at);
}

// The bytes of a field up to its first zero; a full field has none.
std::string_view FieldBytes(const std::uint8_t* field, std::size_t width) {
    // The search is bounded by the width, because a text that fills its field has no terminator.
    const void* zero = std::memchr(field, 0, width);
    const std::size_t n =
        zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - field) : width;
    // The view points into the record itself and is valid only as long as those bytes are.
    return {reinterpret_cast<const char*>(field), n};
}

void PutText(std::uint8_t* field, std::size_t width, std::string_view bytes) {
    // Clearing the whole field first gives the padding, so equal texts produce equal bytes. A text
    // of exactly the field's width leaves no zero behind it.
    std::memset(field, 0, width);
    std::memcpy(field, bytes.data(), std::min(bytes.size(), width));
}

void PutUtf8Field(std::uint8_t* field, std::size_t width, const std::string& text) {
    PutText(field, width, Utf8Prefix(text, width));
}

void PutCodePageField(std::uint8_t* field, std::size_t width, const std::string& text) {
    PutText(field, width, CodePageBytes(text, width));
}

std::string GetUtf8Field(const std::uint8_t* field, std::size_t width) {
    const std::string_view raw = FieldBytes(field, width);
    // Damaged bytes become U+FFFD instead of travelling on as broken UTF-8.
    std::string clean;
    // The loop has no increment of its own: DecodeUtf8 moves pos past what it has read.
    for (std::size_t pos = 0; pos < raw.size();) platform::AppendUtf8(clean, platform::DecodeUtf8(raw, pos));
    // The width is applied in code page bytes here too, so both readers return text held to the
    // same limit.
    return FitToCodePageField(clean, width);
}

std::string GetCodePageField(const std::uint8_t* field, std::size_t width) {
    return FitToCodePageField(platform::Cp932ToUtf8(FieldBytes(field, width)), width);
}

void Put32(std::uint8_t* at, std::uint32_t v) {
    // Written byte by byte, lowest first, so the record does not depend on the machine's byte
    // order and the offset need not be aligned.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Get32(const std::uint8_t* at) {
    // Each byte is widened before the shift; shifting a promoted signed int by 24 could run into
    // its sign bit.
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::int32_t GetI32(const std::uint8_t* at) { return static_cast<std::int32_t>(Get32(at)); }

}  // namespace

// The limit counts code page bytes, not those of the returned UTF-8, which can be longer: a kana
// takes 2 bytes in the code page but 3 in UTF-8. The trip there and back also replaces or drops
// what the code page cannot hold.
std::string FitToCodePageField(std::string_view utf8, std::size_t bytes) {
    return platform::Cp932ToUtf8(CodePageBytes(utf8, bytes));
}

// Fields not named here keep the values the struct gives them. The frame, axis and both main line
// types are solid and 2 wide, while the sub lines are left alone.
Settings Settings::Defaults() {
    Settings s;
    s.fontsize = 20.0f;
    s.backcolor1 = 0xFFFFFF;
    s.framelinetype = s.axislinetype = s.hlinetype = s.vlinetype = 1;
    s.framelinewidth = s.axislinewidth = s.hlinewidth = s.vlinewidth = 2;
    return s;
}

std::array<std::uint8_t, Settings::kBytes> Settings::ToBytes() const {
    // Zeroed at the start, so that the gaps between fields, such as bytes 78 and 79, are written
    // as zeros.
    std::array<std::uint8_t, kBytes> b{};
    std::uint8_t* p = b.data();
    Put32(p + 0, static_cast<std::uint32_t>(version));
    PutCodePageField(p + 4, kTableNameField, fontname);
    Put32(p + 68, fontcolor);
    std::uint32_t size = 0;
    // The float's bit pattern is stored, not its rounded value. FromBytes tells this form from a
    // plain integer.
    std::memcpy(&size, &fontsize, 4);
    Put32(p + 72, size);
    p[76] = bold;
    p[77] = italic;
    Put32(p + 80, static_cast<std::uint32_t>(leftoff));
    Put32(p + 84, static_cast<std::uint32_t>(rightoff));
    Put32(p + 88, static_cast<std::uint32_t>(topoff));
    Put32(p + 92, static_cast<std::uint32_t>(bottomoff));
    p[96] = backtype;
    Put32(p + 100, backcolor1);
    Put32(p + 104, backcolor2);
    PutUtf8Field(p + 108, kTableNameField, backname);
    p[172] = framelinetype;
    p[173] = axislinetype;
    p[174] = hlinetype;
    p[175] = vlinetype;
    p[176] = sublinetype;
    Put32(p + 180, framelinecolor);
    Put32(p + 184, axislinecolor);
    Put32(p + 188, hlinecolor);
    Put32(p + 192, vlinecolor);
    Put32(p + 196, sublinecolor);
    p[200] = framelinewidth;
    p[201] = axislinewidth;
    p[202] = hlinewidth;
    p[203] = vlinewidth;
    p[204] = sublinewidth;
    p[205] = hsublinecount;
    p[206] = vsublinecount;
    return b;
}

// Reads up to byte 206 without checking, so p must point to a complete record.
Settings Settings::FromBytes(const std::uint8_t* p) {
    Settings s;
    s.version = GetI32(p + 0);
    s.fontname = GetCodePageField(p + 4, kTableNameField);
    s.fontcolor = Get32(p + 68);
    const std::uint32_t size = Get32(p + 72);
    // Values below 0x800000 would be zero or denormal as a float, far too small for a font size,
    // so they are read as whole numbers: a stored 20 becomes 20.0, whereas the float 20.0 is
    // stored as 0x41A00000. ToBytes writes the float form.
    if (size < 0x800000) {
        s.fontsize = static_cast<float>(size);
    } else {
        std::memcpy(&s.fontsize, &size, 4);
    }
    s.bold = p[76];
    s.italic = p[77];
    s.leftoff = GetI32(p + 80);
    s.rightoff = GetI32(p + 84);
    s.topoff = GetI32(p + 88);
    s.bottomoff = GetI32(p + 92);
    s.backtype = p[96];
    s.backcolor1 = Get32(p + 100);
    s.backcolor2 = Get32(p + 104);
    s.backname = GetUtf8Field(p + 108, kTableNameField);
    s.framelinetype = p[172];
    s.axislinetype = p[173];
    s.hlinetype = p[174];
    s.vlinetype = p[175];
    s.sublinetype = p[176];
    s.framelinecolor = Get32(p + 180);
    s.axislinecolor = Get32(p + 184);
    s.hlinecolor = Get32(p + 188);
    s.vlinecolor = Get32(p + 192);
    s.sublinecolor = Get32(p + 196);
    s.framelinewidth = p[200];
    s.axislinewidth = p[201];
    s.hlinewidth = p[202];
    s.vlinewidth = p[203];
    s.sublinewidth = p[204];
    s.hsublinecount = p[205];
    s.vsublinecount = p[206];
    return s;
}

// Only values that differ from the struct's own starting values need a line here; linetype, for
// one, is not touched.
Display Display::Defaults() {
    Display d;
    d.walltype = 1;
    d.wallcolor1 = 0xFFFFFF;
    d.linecolore = 255;
    d.linewidth = 1;
    d.imgcolors = 255;
    d.imgcolore = 0xFF0000;
    d.imgsize = 4;
    d.changecolor2 = 1;
    d.inputenablemode = 1;
    d.xtitlesize = 20;
    d.ytitlesize = 20;
    d.xscalealign = 1;
    d.yscalealign = 2;
    d.xdispepos = 100;
    d.ydispepos = 100;
    return d;
}

// The 4-byte numbers all sit at aligned offsets up to byte 132. From byte 205 on, texts and single
// bytes are packed without gaps, so resizing one of those fields would move everything after it.
std::array<std::uint8_t, Display::kBytes> Display::ToBytes() const {
    std::array<std::uint8_t, kBytes> b{};
    std::uint8_t* p = b.data();
    Put32(p + 0, static_cast<std::uint32_t>(disptype));
    Put32(p + 4, static_cast<std::uint32_t>(cols));
    Put32(p + 8, static_cast<std::uint32_t>(cole));
    Put32(p + 12, static_cast<std::uint32_t>(colname));
    Put32(p + 16, static_cast<std::uint32_t>(rows));
    Put32(p + 20, static_cast<std::uint32_t>(rowe));
    Put32(p + 24, static_cast<std::uint32_t>(selectcol));
    p[28] = walltype;
    Put32(p + 32, wallcolor1);
    Put32(p + 36, wallcolor2);
    PutUtf8Field(p + 40, kTableNameField, wallname);
    p[104] = linetype;
    Put32(p + 108, linecolors);
    Put32(p + 112, linecolore);
    Put32(p + 116, static_cast<std::uint32_t>(linewidth));
    p[120] = imgtype;
    Put32(p + 124, imgcolors);
    Put32(p + 128, imgcolore);
    Put32(p + 132, static_cast<std::uint32_t>(imgsize));
    PutUtf8Field(p + 136, kTableNameField, imgname);
    p[200] = changecolor1;
    p[201] = changecolor2;
    p[202] = stack;
    p[203] = horzdisp;
    p[204] = inputenablemode;
    PutUtf8Field(p + 205, kTableNameField, xtitle);
    // Only the low byte is kept, for this and the other sizes and positions cast the same way.
    // FromBytes reads them as signed, so -5 is stored as 251 and comes back as -5.
    p[269] = static_cast<std::uint8_t>(xtitlesize);
    // Limits and increments are kept as text, not as numbers, in fields half the width of the
    // names.
    PutCodePageField(p + 270, kTableNumberField, xmin);
    PutCodePageField(p + 302, kTableNumberField, xmax);
    PutCodePageField(p + 334, kTableNumberField, xinc);
    PutUtf8Field(p + 366, kTableNameField, xscalefmt);
    p[430] = xscalealign;
    p[431] = static_cast<std::uint8_t>(xdispspos);
    p[432] = static_cast<std::uint8_t>(xdispepos);
    p[433] = static_cast<std::uint8_t>(xdispaxispos);
    p[434] = xinnerscale;
    p[435] = xhidescale;
    p[436] = xhidelattice;
    PutUtf8Field(p + 437, kTableNameField, ytitle);
    p[501] = static_cast<std::uint8_t>(ytitlesize);
    PutCodePageField(p + 502, kTableNumberField, ymin);
    PutCodePageField(p + 534, kTableNumberField, ymax);
    PutCodePageField(p + 566, kTableNumberField, yinc);
    PutUtf8Field(p + 598, kTableNameField, yscalefmt);
    p[662] = yscalealign;
    p[663] = static_cast<std::uint8_t>(ydispspos);
    p[664] = static_cast<std::uint8_t>(ydispepos);
    p[665] = static_cast<std::uint8_t>(ydispaxispos);
    p[666] = yinnerscale;
    p[667] = yhidescale;
    p[668] = yhidelattice;
    return b;
}

// As with the settings, p must point to a complete record, here up to byte 668.
Display Display::FromBytes(const std::uint8_t* p) {
    Display d;
    d.disptype = GetI32(p + 0);
    // A display starts at a column and a row of the grid: one stored before the first is damage
    // and starts at the first, as a script's setting does (counting from there would walk
    // billions of cells that are not there).
    d.cols = std::max(GetI32(p + 4), 0);
    // Unlike the starts, the end column and end row are taken as stored, negative values included.
    d.cole = GetI32(p + 8);
    d.colname = GetI32(p + 12);
    d.rows = std::max(GetI32(p + 16), 0);
    d.rowe = GetI32(p + 20);
    d.selectcol = GetI32(p + 24);
    d.walltype = p[28];
    d.wallcolor1 = Get32(p + 32);
    d.wallcolor2 = Get32(p + 36);
    d.wallname = GetUtf8Field(p + 40, kTableNameField);
    d.linetype = p[104];
    d.linecolors = Get32(p + 108);
    d.linecolore = Get32(p + 112);
    d.linewidth = GetI32(p + 116);
    d.imgtype = p[120];
    d.imgcolors = Get32(p + 124);
    d.imgcolore = Get32(p + 128);
    d.imgsize = GetI32(p + 132);
    d.imgname = GetUtf8Field(p + 136, kTableNameField);
    d.changecolor1 = p[200];
    d.changecolor2 = p[201];
    d.stack = p[202];
    d.horzdisp = p[203];
    d.inputenablemode = p[204];
    d.xtitle = GetUtf8Field(p + 205, kTableNameField);
    // The cast to a signed byte restores negative values; without it a stored 251 would read as
    // 251 and not -5.
    d.xtitlesize = static_cast<std::int8_t>(p[269]);
    d.xmin = GetCodePageField(p + 270, kTableNumberField);
    d.xmax = GetCodePageField(p + 302, kTableNumberField);
    d.xinc = GetCodePageField(p + 334, kTableNumberField);
    d.xscalefmt = GetUtf8Field(p + 366, kTableNameField);
    d.xscalealign = p[430];
    d.xdispspos = static_cast<std::int8_t>(p[431]);
    d.xdispepos = static_cast<std::int8_t>(p[432]);
    d.xdispaxispos = static_cast<std::int8_t>(p[433]);
    d.xinnerscale = p[434];
    d.xhidescale = p[435];
    d.xhidelattice = p[436];
    d.ytitle = GetUtf8Field(p + 437, kTableNameField);
    d.ytitlesize = static_cast<std::int8_t>(p[501]);
    d.ymin = GetCodePageField(p + 502, kTableNumberField);
    d.ymax = GetCodePageField(p + 534, kTableNumberField);
    d.yinc = GetCodePageField(p + 566, kTableNumberField);
    d.yscalefmt = GetUtf8Field(p + 598, kTableNameField);
    d.yscalealign = p[662];
    d.ydispspos = static_cast<std::int8_t>(p[663]);
    d.ydispepos = static_cast<std::int8_t>(p[664]);
    d.ydispaxispos = static_cast<std::int8_t>(p[665]);
    d.yinnerscale = p[666];
    d.yhidescale = p[667];
    d.yhidelattice = p[668];
    return d;
}

}  // namespace tallisk

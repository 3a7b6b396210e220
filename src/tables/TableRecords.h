#pragma once
// The two stored records of a table part: the settings of the whole part and one record per
// display.  In memory every text is UTF-8 held to what its fixed-width field takes in the system
// code page; the stored forms are fixed byte layouts (little-endian).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tallisk {

// Widths of the fixed text fields.
inline constexpr std::size_t kTableNameField = 64;
inline constexpr std::size_t kTableNumberField = 32;

// The text as the system code page holds it in a field of `bytes` bytes: characters the code page
// lacks become '?', and the text is cut before the first character that would not fit whole.
std::string FitToCodePageField(std::string_view utf8, std::size_t bytes);

struct TTableSettings {
    static constexpr std::size_t kBytes = 208;
    static constexpr std::int32_t kVersion = 330;

    std::int32_t version = 0;
    std::string fontname;
    std::uint32_t fontcolor = 0;
    float fontsize = 0;
    std::uint8_t bold = 0;
    std::uint8_t italic = 0;
    std::int32_t leftoff = 0;
    std::int32_t rightoff = 0;
    std::int32_t topoff = 0;
    std::int32_t bottomoff = 0;
    std::uint8_t backtype = 0;
    std::uint32_t backcolor1 = 0;
    std::uint32_t backcolor2 = 0;
    std::string backname;
    std::uint8_t framelinetype = 0;
    std::uint8_t axislinetype = 0;
    std::uint8_t hlinetype = 0;
    std::uint8_t vlinetype = 0;
    std::uint8_t sublinetype = 0;
    std::uint32_t framelinecolor = 0;
    std::uint32_t axislinecolor = 0;
    std::uint32_t hlinecolor = 0;
    std::uint32_t vlinecolor = 0;
    std::uint32_t sublinecolor = 0;
    std::uint8_t framelinewidth = 0;
    std::uint8_t axislinewidth = 0;
    std::uint8_t hlinewidth = 0;
    std::uint8_t vlinewidth = 0;
    std::uint8_t sublinewidth = 0;
    std::uint8_t hsublinecount = 0;
    std::uint8_t vsublinecount = 0;

    // The record of a new table: all zero but the font size, the white background and the frame,
    // axis and grid lines.
    static TTableSettings Defaults();

    // The stored record; the four margin words as given (the caller packs them).  `backname` goes
    // out as UTF-8, `fontname` in the code page.
    std::array<std::uint8_t, kBytes> ToBytes() const;
    // Reads a stored record.  A font size stored as an integer by older writers becomes a float.
    static TTableSettings FromBytes(const std::uint8_t* bytes);
};

struct TTableDisplay {
    static constexpr std::size_t kBytes = 672;

    std::int32_t disptype = 0;
    std::int32_t cols = 0;
    std::int32_t cole = 0;
    std::int32_t colname = 0;
    std::int32_t rows = 0;
    std::int32_t rowe = 0;
    std::int32_t selectcol = 0;
    std::uint8_t walltype = 0;
    std::uint32_t wallcolor1 = 0;
    std::uint32_t wallcolor2 = 0;
    std::string wallname;
    std::uint8_t linetype = 0;
    std::uint32_t linecolors = 0;
    std::uint32_t linecolore = 0;
    std::int32_t linewidth = 0;
    std::uint8_t imgtype = 0;
    std::uint32_t imgcolors = 0;
    std::uint32_t imgcolore = 0;
    std::int32_t imgsize = 0;
    std::string imgname;
    std::uint8_t changecolor1 = 0;
    std::uint8_t changecolor2 = 0;
    std::uint8_t stack = 0;
    std::uint8_t horzdisp = 0;
    std::uint8_t inputenablemode = 0;
    std::string xtitle;
    std::int8_t xtitlesize = 0;
    std::string xmin;
    std::string xmax;
    std::string xinc;
    std::string xscalefmt;
    std::uint8_t xscalealign = 0;
    std::int8_t xdispspos = 0;
    std::int8_t xdispepos = 0;
    std::int8_t xdispaxispos = 0;
    std::uint8_t xinnerscale = 0;
    std::uint8_t xhidescale = 0;
    std::uint8_t xhidelattice = 0;
    std::string ytitle;
    std::int8_t ytitlesize = 0;
    std::string ymin;
    std::string ymax;
    std::string yinc;
    std::string yscalefmt;
    std::uint8_t yscalealign = 0;
    std::int8_t ydispspos = 0;
    std::int8_t ydispepos = 0;
    std::int8_t ydispaxispos = 0;
    std::uint8_t yinnerscale = 0;
    std::uint8_t yhidescale = 0;
    std::uint8_t yhidelattice = 0;

    // A table display over the whole grid with a white wall.
    static TTableDisplay Defaults();

    // The six 64-byte texts go out and come in as UTF-8, the six number texts as code page bytes.
    std::array<std::uint8_t, kBytes> ToBytes() const;
    static TTableDisplay FromBytes(const std::uint8_t* bytes);
};

}  // namespace tallisk

/*
 * Maps a property keyword to a slot number by binary search in one sorted list fixed at compile
 * time. The lookup lowers the letters of its input and the list holds lower-case names, so the two
 * compare byte by byte. A slot is nothing but a position: inserting a name moves the slots of the
 * names behind it, and TableKeywordCount has to grow with the list.
 */
#include "machine/TableKeywords.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/TextHelpers.h"

namespace tallisk {

namespace {

// In byte order: the slot of a keyword is its place in this list.
constexpr std::array<std::string_view, TableKeywordCount> kKeywords = {
    "axislinecolor",  "axislinetype",  "axislinewidth",  "backcolor1",
    "backcolor2",     "backname",      "backtype",       "bold",
    "bottomoff",      "changecolor1",  "changecolor2",   "colcount",
    "cole",           "colname",       "cols",           "disptype",
    "fontcolor",      "fontsize",      "framelinecolor", "framelinetype",
    "framelinewidth", "hlinecolor",    "hlinetype",      "hlinewidth",
    "horzdisp",       "hsublinecount", "imgcolore",      "imgcolors",
    "imgname",        "imgsize",       "imgtype",        "inputenablemode",
    "italic",         "leftoff",       "linecolore",     "linecolors",
    "linetype",       "linewidth",     "rightoff",       "rowcount",
    "rowe",           "rows",          "selectcol",      "stack",
    "sublinecolor",   "sublinetype",   "sublinewidth",   "topoff",
    "vlinecolor",     "vlinetype",     "vlinewidth",     "vsublinecount",
    "wallcolor1",     "wallcolor2",    "wallname",       "walltype",
    "xdispaxispos",   "xdispepos",     "xdispspos",      "xhidelattice",
    "xhidescale",     "xinc",          "xinnerscale",    "xmax",
    "xmin",           "xscalealign",   "xscalefmt",      "xtitle",
    "xtitlesize",     "ydispaxispos",  "ydispepos",      "ydispspos",
    "yhidelattice",   "yhidescale",    "yinc",           "yinnerscale",
    "ymax",           "ymin",          "yscalealign",    "yscalefmt",
    "ytitle",         "ytitlesize",
};
// A list shorter than TableKeywordCount fails here as well: the places left over would be empty
// views, which sort before the names.
static_assert(std::is_sorted(kKeywords.begin(), kKeywords.end()), "the lookup is a binary search");

}  // namespace

std::int32_t FindTableKeyword(std::string_view keyword) {
    const std::string key = LowerAscii(std::string(keyword));
    const auto it = std::lower_bound(kKeywords.begin(), kKeywords.end(), std::string_view(key));
    // The search stops at the first name not less than the key, which need not be the key: "Bold"
    // becomes "bold" and gives slot 7, while "box" stops at "changecolor1" and gives -1.
    if (it == kKeywords.end() || *it != key) return -1;
    return static_cast<std::int32_t>(it - kKeywords.begin());
}

}  // namespace tallisk

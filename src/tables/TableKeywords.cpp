// The property keywords through which scripts, the network and the dialogs change a table part's
// settings: one keyword per field of the settings and display records, and the grid size.
#include <algorithm>
#include <array>
#include <string_view>
#include <variant>

#include "common/NumberText.h"
#include "common/TextHelpers.h"
#include "parts/Obj.h"
#include "tables/TableObjData.h"

namespace tallisk {

namespace {

using S = TTableSettings;
using D = TTableDisplay;

// How a keyword's value is applied beyond the width of its field.
enum class Rule : std::uint8_t {
    // Nothing is clamped: a number too large for its field loses its high bits.
    Plain,     // the number, or the text held to its field's width
    // Only the one-byte branches of the two Apply functions carry this out, through Narrowed, so a
    // Flag keyword has to point at a one-byte field; a 32-bit field would receive the raw number.
    Flag,      // 1 when the number is not 0
    FontSize,  // the number as a float, fractions dropped
    Columns,   // the grid size through SetSize
    Rows,
    // First, Last and PlusOne are worked out in ApplyToDisplay alone; on a settings field they
    // would act like Plain.
    First,    // a first shown column or row: not below 0
    Last,     // a last shown column or row, stored + 1: not below 0
    PlusOne,  // a column stored + 1, no clamp
    DisplayType,
};

using Field = std::variant<std::monostate, std::int32_t S::*, std::uint32_t S::*, std::uint8_t S::*,
                           float S::*, std::string S::*, std::int32_t D::*, std::uint32_t D::*,
                           std::uint8_t D::*, std::int8_t D::*, std::string D::*>;

// One table row: the lower-case keyword, how its value is treated and the member it lands in. The
// type of the member pointer also says which record the member belongs to, which IsDisplayField
// reads back.
struct Keyword {
    std::string_view name;
    Rule rule;
    // Empty for the two grid size keywords, which SetProperty hands to SetSize instead of writing
    // a member.
    Field field;
};

// In byte order: the slot of a keyword is its place here.
const std::array<Keyword, 82> kKeywords = {{
    {"axislinecolor", Rule::Plain, &S::axislinecolor},
    {"axislinetype", Rule::Plain, &S::axislinetype},
    {"axislinewidth", Rule::Plain, &S::axislinewidth},
    {"backcolor1", Rule::Plain, &S::backcolor1},
    {"backcolor2", Rule::Plain, &S::backcolor2},
    {"backname", Rule::Plain, &S::backname},
    {"backtype", Rule::Plain, &S::backtype},
    {"bold", Rule::Flag, &S::bold},
    {"bottomoff", Rule::Plain, &S::bottomoff},
    {"changecolor1", Rule::Flag, &D::changecolor1},
    {"changecolor2", Rule::Flag, &D::changecolor2},
    {"colcount", Rule::Columns, {}},
    {"cole", Rule::Last, &D::cole},
    {"colname", Rule::PlusOne, &D::colname},
    {"cols", Rule::First, &D::cols},
    {"disptype", Rule::DisplayType, &D::disptype},
    {"fontcolor", Rule::Plain, &S::fontcolor},
    {"fontsize", Rule::FontSize, &S::fontsize},
    {"framelinecolor", Rule::Plain, &S::framelinecolor},
    {"framelinetype", Rule::Plain, &S::framelinetype},
    {"framelinewidth", Rule::Plain, &S::framelinewidth},
    {"hlinecolor", Rule::Plain, &S::hlinecolor},
    {"hlinetype", Rule::Plain, &S::hlinetype},
    {"hlinewidth", Rule::Plain, &S::hlinewidth},
    {"horzdisp", Rule::Flag, &D::horzdisp},
    {"hsublinecount", Rule::Plain, &S::hsublinecount},
    {"imgcolore", Rule::Plain, &D::imgcolore},
    {"imgcolors", Rule::Plain, &D::imgcolors},
    {"imgname", Rule::Plain, &D::imgname},
    {"imgsize", Rule::Plain, &D::imgsize},
    {"imgtype", Rule::Plain, &D::imgtype},
    {"inputenablemode", Rule::Plain, &D::inputenablemode},
    {"italic", Rule::Flag, &S::italic},
    {"leftoff", Rule::Plain, &S::leftoff},
    {"linecolore", Rule::Plain, &D::linecolore},
    {"linecolors", Rule::Plain, &D::linecolors},
    {"linetype", Rule::Plain, &D::linetype},
    {"linewidth", Rule::Plain, &D::linewidth},
    {"rightoff", Rule::Plain, &S::rightoff},
    {"rowcount", Rule::Rows, {}},
    {"rowe", Rule::Last, &D::rowe},
    {"rows", Rule::First, &D::rows},
    {"selectcol", Rule::PlusOne, &D::selectcol},
    {"stack", Rule::Flag, &D::stack},
    {"sublinecolor", Rule::Plain, &S::sublinecolor},
    {"sublinetype", Rule::Plain, &S::sublinetype},
    {"sublinewidth", Rule::Plain, &S::sublinewidth},
    {"topoff", Rule::Plain, &S::topoff},
    {"vlinecolor", Rule::Plain, &S::vlinecolor},
    {"vlinetype", Rule::Plain, &S::vlinetype},
    {"vlinewidth", Rule::Plain, &S::vlinewidth},
    {"vsublinecount", Rule::Plain, &S::vsublinecount},
    {"wallcolor1", Rule::Plain, &D::wallcolor1},
    {"wallcolor2", Rule::Plain, &D::wallcolor2},
    {"wallname", Rule::Plain, &D::wallname},
    {"walltype", Rule::Plain, &D::walltype},
    {"xdispaxispos", Rule::Plain, &D::xdispaxispos},
    {"xdispepos", Rule::Plain, &D::xdispepos},
    {"xdispspos", Rule::Plain, &D::xdispspos},
    {"xhidelattice", Rule::Flag, &D::xhidelattice},
    {"xhidescale", Rule::Flag, &D::xhidescale},
    {"xinc", Rule::Plain, &D::xinc},
    {"xinnerscale", Rule::Flag, &D::xinnerscale},
    {"xmax", Rule::Plain, &D::xmax},
    {"xmin", Rule::Plain, &D::xmin},
    {"xscalealign", Rule::Plain, &D::xscalealign},
    {"xscalefmt", Rule::Plain, &D::xscalefmt},
    {"xtitle", Rule::Plain, &D::xtitle},
    {"xtitlesize", Rule::Plain, &D::xtitlesize},
    {"ydispaxispos", Rule::Plain, &D::ydispaxispos},
    {"ydispepos", Rule::Plain, &D::ydispepos},
    {"ydispspos", Rule::Plain, &D::ydispspos},
    {"yhidelattice", Rule::Flag, &D::yhidelattice},
    {"yhidescale", Rule::Flag, &D::yhidescale},
    {"yinc", Rule::Plain, &D::yinc},
    {"yinnerscale", Rule::Flag, &D::yinnerscale},
    {"ymax", Rule::Plain, &D::ymax},
    {"ymin", Rule::Plain, &D::ymin},
    {"yscalealign", Rule::Plain, &D::yscalealign},
    {"yscalefmt", Rule::Plain, &D::yscalefmt},
    {"ytitle", Rule::Plain, &D::ytitle},
    {"ytitlesize", Rule::Plain, &D::ytitlesize},
}};

// The member pointer's type alone decides it, so a new pointer type into D has to be added here as
// well as to Field and ApplyToDisplay; left out here, its keywords would be treated as settings
// and match no branch there. The empty field of the grid size keywords counts as not a display
// field.
bool IsDisplayField(const Field& field) {
    return std::holds_alternative<std::int32_t D::*>(field) ||
           std::holds_alternative<std::uint32_t D::*>(field) ||
           std::holds_alternative<std::uint8_t D::*>(field) ||
           std::holds_alternative<std::int8_t D::*>(field) || std::holds_alternative<std::string D::*>(field);
}

// The number texts of the display record are the narrow fields.
std::size_t TextWidth(std::string D::*field) {
    // Only the six axis numbers are held to the number field; other texts, such as a title, get
    // the name field below.
    for (std::string D::*narrow : {&D::xmin, &D::xmax, &D::xinc, &D::ymin, &D::ymax, &D::yinc}) {
        if (field == narrow) return kTableNumberField;
    }
    return kTableNameField;
}

// Under Flag 5 becomes 1, while under Plain 300 becomes 44 in an unsigned byte and 200 becomes -56
// in a signed one.
template <class T>
T Narrowed(const Keyword& k, std::int32_t n) {
    return static_cast<T>(k.rule == Rule::Flag ? (n != 0 ? 1 : 0) : n);
}

// A Field holds one alternative, so at most one of these lines matches and the others get null.
// Text fields take the raw value and leave the number aside.
void ApplyToSettings(const Keyword& k, S& s, std::int32_t n, const std::string& text) {
    if (auto f = std::get_if<std::int32_t S::*>(&k.field)) s.** f = n;
    if (auto f = std::get_if<std::uint32_t S::*>(&k.field)) s.** f = static_cast<std::uint32_t>(n);
    if (auto f = std::get_if<std::uint8_t S::*>(&k.field)) s.** f = Narrowed<std::uint8_t>(k, n);
    if (auto f = std::get_if<float S::*>(&k.field)) s.** f = static_cast<float>(n);
    if (auto f = std::get_if<std::string S::*>(&k.field)) s.** f = FitToCodePageField(text, kTableNameField);
}

void ApplyToDisplay(const Keyword& k, D& d, std::int32_t n, const std::string& text) {
    // The rule adjusts the number first; the assignments below then store it in whatever type the
    // field has.
    switch (k.rule) {
        case Rule::First:
            n = std::max(n, 0);
            break;
        case Rule::Last:
        case Rule::PlusOne:
            // The sum is checked in 64 bits, since INT32_MAX + 1 would overflow: 2147483647 stays
            // as it is, 3 becomes 4.
            n = static_cast<std::int32_t>(std::int64_t{n} + 1 > INT32_MAX ? INT32_MAX : n + 1);
            // Here -5 has become -4 and is raised to 0, while PlusOne keeps the -4.
            if (k.rule == Rule::Last) n = std::max(n, 0);
            break;
        default:
            break;
    }
    if (auto f = std::get_if<std::int32_t D::*>(&k.field)) d.** f = n;
    if (auto f = std::get_if<std::uint32_t D::*>(&k.field)) d.** f = static_cast<std::uint32_t>(n);
    if (auto f = std::get_if<std::uint8_t D::*>(&k.field)) d.** f = Narrowed<std::uint8_t>(k, n);
    if (auto f = std::get_if<std::int8_t D::*>(&k.field)) d.** f = Narrowed<std::int8_t>(k, n);
    if (auto f = std::get_if<std::string D::*>(&k.field)) d.** f = FitToCodePageField(text, TextWidth(*f));
}

}  // namespace

// Finds the keyword by binary search, whatever the case of its ASCII letters: "WallType" and
// "walltype" give the same slot. A name out of byte order in the table could be missed, and
// inserting one shifts the slots of the names after it. Yields -1 for an unknown name.
std::int32_t TableKeywordSlot(std::string_view keyword) {
    const std::string key = LowerAscii(std::string(keyword));
    const auto it = std::lower_bound(kKeywords.begin(), kKeywords.end(), key,
                                     [](const Keyword& k, const std::string& name) { return k.name < name; });
    // The search stops at the first name not below the key, so an unknown "bole" lands on
    // "bottomoff" and only this comparison rejects it.
    if (it == kKeywords.end() || it->name != key) return -1;
    return static_cast<std::int32_t>(it - kKeywords.begin());
}

// Looks up the keyword, changes the grid, the settings or the displays, then saves and marks the
// part. A display of -1 means every display; grid and settings keywords ignore that argument.
// Returns 0 when the keyword or display is refused, 1 for a single target, and for -1 with a
// display keyword the number of displays, which is 0 for a table without any.
std::int32_t TTableObjData::SetProperty(const std::string& keyword, std::int32_t display,
                                        const std::string& value, bool save) {
    const std::int32_t slot = TableKeywordSlot(keyword);
    if (slot < 0) return 0;
    const Keyword& k = kKeywords[static_cast<std::size_t>(slot)];
    const auto count = static_cast<std::int32_t>(Displays.size());
    const bool all = display == -1;
    const bool displayKeyword = IsDisplayField(k.field);
    // A display keyword for a display that is not there changes nothing.
    if (displayKeyword && !all && (display < 0 || display >= count)) return 0;
    std::int32_t result = all ? count : 1;
    // Parsed for text keywords too, where the number goes unused. The fraction is cut off here for
    // every numeric keyword, so "10.7" gives 10 and a flag given "0.5" is stored as 0.
    const std::int32_t n = TruncToInt32(TextToNumber(value));

    if (k.rule == Rule::Columns) {
        // SetSize takes both counts, so the one that is not being set is passed on unchanged.
        SetSize(n, rowcount, false);
    } else if (k.rule == Rule::Rows) {
        SetSize(colcount, n, false);
    } else if (!displayKeyword) {
        ApplyToSettings(k, Settings, n, value);
    } else {
        // For a single display the loop runs once: with display 1 it starts at 1 and stops before
        // 2.
        for (std::int32_t i = all ? 0 : display; i < (all ? count : display + 1); ++i) {
            TTableDisplay& d = *Displays[static_cast<std::size_t>(i)];
            // The type goes through its own setter and is held to 0..8, so 12 arrives as 8.
            if (k.rule == Rule::DisplayType) {
                SetDisplayType(d, std::clamp(n, 0, 8));
            } else {
                ApplyToDisplay(k, d, n, value);
            }
        }
    }
    // Without this a settings keyword sent with -1 would report the number of displays.
    if (!displayKeyword) result = 1;

    TObj& owner = Owner();
    // The record is written with either value. True lets a changed record be announced through the
    // change hub; false also ends an open cell edit and empties the pixel cache.
    Save(save);
    MarkChanged(&owner, false);
    TObj::SetDirtyFlags(owner, owner.DirtyFlags | DirtyAll);
    // Runs after every accepted keyword, so a new leftoff or topoff needs no test of its own.
    ApplyMargins();
    return result;
}

}  // namespace tallisk

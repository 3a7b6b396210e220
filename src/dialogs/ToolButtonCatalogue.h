#pragma once
// The tool-button catalogue apart from its widgets: every button the bar can carry (ids 0..78) with
// its script key and caption, the pen settings that scripts write by number (type, size, colour
// code) and the script of a button part dropped on the board.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallisk {

inline constexpr std::int32_t kToolButtonIdCount = 79;

// The catalogue's ids that are not tools of the bar themselves.
enum TToolButtonId : std::int32_t {
    BtnRecord = 0,
    BtnDialog = 1,
    BtnZoom = 2,
    BtnScissors = 3,
    BtnArrow = 4,
    BtnEraser = 5,
    BtnPen0 = 6,
    BtnPen4 = 10,
    BtnPrevPage = 11,
    BtnPageNumber = 12,
    BtnNextPage = 13,
    BtnUndo = 66,
    BtnRedo = 67,
};

// Id of a script key in any letter case; -1 for a key the catalogue does not hold.
std::int32_t KeyToButtonId(std::string_view key);
// The script key of an id; empty for undo, redo and ids outside the catalogue.
std::string ButtonKey(std::int32_t id);
// The caption of an id ("ペン 0 ボタン", "上書き保存"...); empty outside the catalogue.
std::string ButtonCaption(std::int32_t id);

// The short label on the face of a command button (ids 14 and up but undo and redo); empty for the
// bar's own tools.
std::string ButtonArtLabel(std::int32_t id);

// A number at the start of a script's text: optional blanks, an optional sign, decimal digits up to
// the first other character; 0 when the text does not begin with a number.
std::int32_t LeadingInteger(std::string_view text);

// The settings of one tool slot (the eraser or a pen) as scripts and button parts see them.
struct TPenSlotValues {
    std::int32_t Kind = 1;
    std::int32_t Size = 1;
    std::uint32_t Colour = 0;
    std::int32_t Options = 0;
};

// The pen kind of a script's type number; nullopt for numbers that name no kind.
std::optional<std::int32_t> PenKindOfType(std::int32_t type);
// The type number of a pen kind (0 for kinds without one).
std::int32_t TypeOfPenKind(std::int32_t kind);
// "type t [p]": the kind from the type number with the size that kind starts with and, for the
// region pens, no region size; a parameter after the first blank replaces the options word.  False
// (nothing changed) for an unknown type number.
bool ApplyPenType(TPenSlotValues& slot, std::string_view text);
// "size n": limited to 0..9 for the eraser, 0..7 for pens.
void ApplyPenSize(TPenSlotValues& slot, bool eraser, std::string_view text);
// The 0x00RRGGBB colour of a six-bit colour code; nullopt outside 0..63.
std::optional<std::uint32_t> ColourOfCode(std::int32_t code);
// The colour code nearest below a colour's channels (its top byte ignored).
std::int32_t CodeOfColour(std::uint32_t colour);

// The expression source of a button part for id: it presses the button by its key and, for the
// eraser and the pens, first sets the slot as it is now.
std::string ToolButtonScript(std::int32_t id, const TPenSlotValues& slot);

}  // namespace tallisk

#pragma once
// The part action panel's decisions, apart from its widgets: for one part, or for the shown page,
// which buttons are offered with which captions, codes, hints and enabled states, and the title.
#include <array>
#include <cstdint>
#include <string>

#include "dialogs/AddReplaceLayout.h"

namespace tallisk {

class TObj;

enum class TPartActionButton : std::int32_t {
    DeleteBtn,
    DupBtn,
    DrawFrontAndDeleteBtn,
    DrawBackAndDeleteBtn,
    PutObjBtn,
    DrawObjToObjBtn,
    DupToNextPageBtn,
    DragMoveBtn,
    ClickBtn,
    ApplyMagBtn,
    EditTextOrSoundBtn,
    DeleteFromAllPageBtn,
    DupToAllPageBtn,
    ColorEditBtn,
    ObjInfoBtn,
    AnimConfigBtn,
    SaveBhnBitBtn,
    FindObjBtn,
    CopyBtn,
    PasteBtn,
    ConnectorEditBtn,
    CloseBtn,
    Count
};
inline constexpr std::size_t PartActionButtonCount = static_cast<std::size_t>(TPartActionButton::Count);

// The text button's own road: it asks for an editor instead of leaving a code.
inline constexpr std::int32_t EditTextOrSoundCode = -2;

// What the layout reads of the window besides the parts.
struct TPartActionFacts {
    bool Pasteable = false;  // the clipboard holds something that can be pasted
    bool FrontEmpty = true;  // the shown page's drawing layer holds no ink
    bool BackEmpty = true;   // the shown page's background picture is blank
    bool StandaloneProgram = false;
    bool EditPageHasContent = false;  // the part's own page holds child parts
};

struct TPartActionLayout {
    std::array<TPanelButton, PartActionButtonCount> Buttons{};
    std::string Title;
    bool PageLayout = false;
};

// The page facts of a part's current page, over its placed parts other than pen and bucket parts.
struct TPageFacts {
    bool HasParts = false;
    bool HasFixedParts = false;
    bool HasOperableParts = false;
    bool HasScaledParts = false;
};
TPageFacts GatherPageFacts(const TObj* part);
bool IsMovablePart(const TObj& part);
bool IsOperablePart(const TObj& part);
// The colour dialog has colours to offer for the part.
bool TakesColours(const TObj& part);

// `edit` is the part the actions apply to; the page layout serves it when it is null or `current`.
TPartActionLayout BuildPartActionLayout(TObj* edit, TObj* current, const TPartActionFacts& facts);

inline const TPanelButton& ButtonOf(const TPartActionLayout& layout, TPartActionButton id) {
    return layout.Buttons[static_cast<std::size_t>(id)];
}

}  // namespace tallisk

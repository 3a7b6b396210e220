#pragma once
// The add/replace panel's decisions, apart from its widgets: which buttons a dropped, dragged or
// clicked part is offered, with their captions, codes and hints, the window title, and the code a
// pressed button leaves.
#include <array>
#include <cstdint>
#include <string>

#include "files/DropDialogs.h"

namespace tallisk {

class TObj;

enum TDropPanelButton : std::int32_t {
    MoveToFrontBtn,
    ColorEditBtn3,
    DragMoveBtn3,
    ObjEditBtn,
    PutObjBtn4,
    DrawAndDelBtn,
    AddObjToNewPagetBtn,
    PutChildObjBtn,
    AnimEditBitBtn,
    AddPageSmallBtn,
    DragBitBtnNew,
    DragBitBtnObj,
    DragBitBtnImg,
    AddTPagerBtn,
    SrcImgBitBtn,
    AddObjBtn,
    DropObjCanclelBtn,
    DropPanelButtonCount
};

struct TPanelButton {
    bool Visible = false;
    bool Enabled = true;
    std::string Caption;
    std::int32_t Code = -1;
    std::string Hint;
};

struct TAddReplaceLayout {
    std::array<TPanelButton, DropPanelButtonCount> Buttons{};
    bool CheckBoxesVisible = false;  // "背景色を透明" and "外側を透明"
    // The source belongs to this window's board: the panel closes when the pointer leaves it.
    bool ClosesByPointer = false;
    std::string Title;
    bool ShowsTarget = false;  // the destination's thumbnail
    std::string TargetHint;
};

// What the layout reads besides the three parts.
struct TAddReplaceOptions {
    bool StandaloneProgram = false;
    bool RuntimeOnlyBorderless = false;
    bool PageIsEmpty = false;  // neither the page's picture nor its pen layer holds anything
    // The start-up's picture was too large to become the board, and the screen's size.
    bool LargeStartPicture = false;
    std::int32_t ScreenWidth = 0, ScreenHeight = 0;
};

TAddReplaceLayout BuildAddReplaceLayout(const TAddReplaceParts& parts, const TAddReplaceOptions& options);

// The code that pressing a button of the layout leaves: a plain add into a part other than the
// shown one adds a child, and a source of several pages (not a launcher) adds all its pages.
std::int32_t PressedCode(const TAddReplaceLayout& layout, TDropPanelButton button,
                         const TAddReplaceParts& parts);

}  // namespace tallisk

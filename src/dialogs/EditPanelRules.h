#pragma once
// The edit panel's decisions apart from its widgets: what the continuous-add and next-page buttons
// ask of the main window, how the new-board panel reads a size, and how the add/replace panel is
// placed and aimed when a part is clicked.
#include <cstdint>
#include <string>

#include "files/DropDialogs.h"

namespace tallisk {

class TObj;

// The continuous-add button ("連続"): the panel stays open and the main window adds the source
// part once more, as a child of a target other than the shown part (command 49) or as a part of
// the board (command 1).  `addCount` counts up from 2 on every press.
struct TContinuousAdd {
    std::string Caption;  // the new caption of the plain-add button
    std::int32_t Command = 1;
    TObj* Part = nullptr;   // the command's first part
    TObj* Other = nullptr;  // its second part (null for command 1)
};
TContinuousAdd ContinuousAddStep(const TAddReplaceParts& parts, std::int32_t& addCount);

// The next-page button ("次ページに追加").
enum class TNextPageAdd {
    CopyShownPage,    // the page itself: a copy of the current page goes after it
    ToSourcesParent,  // a part of the shown board goes to its parent's next page
    ToTarget,         // any other part goes to the target's next page
};
TNextPageAdd NextPageAddOf(const TAddReplaceParts& parts);

// The parameter of a second program instance that starts with a new board of this size and name.
std::string NewBoardParameter(std::int32_t width, std::int32_t height, const std::string& name);

// Where the add/replace panel opens for a click: the point kept inside the client area, and away
// from the window's edges by one button slot (w1 x h1) when it lies on a tool button.
void ClampPanelPoint(std::int32_t& x, std::int32_t& y, std::int32_t clientWidth, std::int32_t clientHeight,
                     bool onToolButton, std::int32_t w1, std::int32_t h1);

// The part a clicked part's panel acts on, by the opener's kind: 5 the part itself, 0 the run
// engine's selected part (else the board), every other kind the shown board.
TObj* EditPanelTarget(std::int32_t kind, TObj* part, TObj* shownBoard, TObj* selected);
// The target the panel shows and lays its buttons out for: kind 7 prefers the selected part.
TObj* EditPanelShownTarget(std::int32_t kind, TObj* target, TObj* selected);

// The page-adding codes (115, 116, 117, 120) refuse a target that has 1000 pages already.
bool PageLimitRefuses(std::int32_t code, std::int32_t targetPages);
inline constexpr const char* PageLimitText = "すでにページ数が1000以上のため追加出来ません。";

}  // namespace tallisk

/*
 * Answers the panels' questions from the values passed in, without touching a widget or changing a
 * part. What is written back goes through the caller's references: the running add count and the
 * panel point.
 */
#include "dialogs/EditPanelRules.h"

#include <algorithm>
#include <cstdlib>

#include "parts/Obj.h"

namespace tallisk {

TContinuousAdd ContinuousAddStep(const TAddReplaceParts& parts, std::int32_t& addCount) {
    TContinuousAdd step;
    // The count is used before it goes up: at 2 the caption ends in "(2)" and the caller is left
    // with 3.
    const std::string count = std::to_string(addCount++);
    if (parts.Target && parts.Target != parts.Current) {
        step.Caption = "子部品を追加 (" + count + ")";
        step.Command = 49;
        step.Part = parts.Source;
        step.Other = parts.Target;
    } else {
        step.Caption = "部品を追加 (" + count + ")";
        step.Command = 1;
        step.Part = parts.Source;
    }
    return step;
}

TNextPageAdd NextPageAddOf(const TAddReplaceParts& parts) {
    // The null test keeps three empty parts from passing as the shown page.
    if (parts.Current && parts.Current == parts.Target && parts.Target == parts.Source)
        return TNextPageAdd::CopyShownPage;
    if (parts.Source && parts.Current == parts.Target && parts.Source->Root == parts.Current)
        return TNextPageAdd::ToSourcesParent;
    return TNextPageAdd::ToTarget;
}

std::string NewBoardParameter(std::int32_t width, std::int32_t height, const std::string& name) {
    return "***** " + std::to_string(width) + " " + std::to_string(height) + " " + name;
}

void ClampPanelPoint(std::int32_t& x, std::int32_t& y, std::int32_t clientWidth, std::int32_t clientHeight,
                     bool onToolButton, std::int32_t w1, std::int32_t h1) {
    x = std::clamp(x, 0, std::max(clientWidth, 0));
    y = std::clamp(y, 0, std::max(clientHeight, 0));
    if (!onToolButton) return;
    // Min comes after max, so in a client area narrower than two slots the right-hand limit wins.
    // With a width of 800 and w1 = 40, x = 790 becomes 760.
    x = std::min(std::max(x, w1), clientWidth - w1);
    y = std::min(std::max(y, h1), clientHeight - h1);
}

TObj* EditPanelTarget(std::int32_t kind, TObj* part, TObj* shownBoard, TObj* selected) {
    if (kind == 5) return part;
    if (kind != 0) return shownBoard;
    return selected ? selected : shownBoard;
}

TObj* EditPanelShownTarget(std::int32_t kind, TObj* target, TObj* selected) {
    return kind == 7 && selected ? selected : target;
}

bool PageLimitRefuses(std::int32_t code, std::int32_t targetPages) {
    const bool addsPages = code == 115 || code == 116 || code == 117 || code == 120;
    // A target with 999 pages still passes, whatever number of pages the code would add.
    return addsPages && targetPages >= 1000;
}

}  // namespace tallisk

/*
 * Takes the window's own keys and forwarded ones through the same Route methods, which pass the
 * key by reference so that whoever uses it can zero it. The level picks the target: the shown part
 * for the window, the given part for a part's own window, none for forwarded keys. Key down asks
 * the engine before the script, while key up and key press run the script first. The Form handlers
 * also check that the board runs and keys are not blocked, and catch exceptions; the Forward
 * methods do neither.
 */
#include "mainwindow/KeyRouter.h"

#include <algorithm>

#include "board/BoardKeys.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "mainwindow/InputGuard.h"
#include "mainwindow/MainWindowState.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

constexpr std::int32_t kVkTab = 0x09;
constexpr std::int32_t kVkPause = 0x13;
constexpr std::int32_t kVkF5 = 0x74;
constexpr std::uint8_t kHelpCommand = 21;

bool IsArrow(std::int32_t key) { return key == VkLeft || key == VkUp || key == VkRight || key == VkDown; }
bool NoModifiers(std::uint32_t shift) { return (shift & (KeyShift | KeyAlt | KeyCtrl)) == 0; }
bool EngineTakesKeys() { return DrawingToolsOn && !RuntimeOnlyBoard; }

// The parts on the current page of `parent`, in page order.
std::vector<TObj*> ChildrenOnCurrentPage(const TObj& parent) {
    std::vector<TObj*> children;
    // CurPage may lie outside the page list; the part then counts as having no children.
    if (parent.CurPage < 0 || parent.CurPage >= parent.PageCount()) return children;
    for (const auto& placement : parent.PageList[static_cast<std::size_t>(parent.CurPage)].Placements)
        if (placement && placement->Child) children.push_back(placement->Child);
    return children;
}

}  // namespace

TObj* TKeyRouter::TargetOf(TObj* part, std::int32_t level) {
    if (level == KeyLevelWindow) return host_.ShownPart();
    if (level == KeyLevelPart) return part;
    return nullptr;
}

void TKeyRouter::FormKeyDown(std::int32_t& key, std::uint32_t shift) {
    GuardInput(
        "FormKeyDown",
        [&] {
            if (!BoardRunning || host_.KeysBlocked()) return;
            // Recording starts before the key is routed, so whatever the key sets off comes after
            // the start.
            if (host_.RecordingArmed() && key != kVkF5) host_.StartArmedRecording();
            if (!host_.ControlHasFocus()) RouteKeyDown(nullptr, key, shift, KeyLevelWindow);
            // An arrow used up by the routing is 0 by now and steps nothing. While a control has
            // the focus the routing is skipped, yet Ctrl + arrow still works.
            if (IsArrow(key) && (shift & KeyCtrl) && !host_.FocusPart()) StepVolumeAndSpeedKeys(key, shift);
        },
        [this] { host_.ResetInputState(); });
}

void TKeyRouter::FormKeyUp(std::int32_t& key, std::uint32_t shift) {
    GuardInput(
        "FormKeyUp",
        [&] {
            if (!BoardRunning || host_.KeysBlocked() || host_.ControlHasFocus()) return;
            RouteKeyUp(nullptr, key, shift, KeyLevelWindow);
        },
        [this] { host_.ResetInputState(); });
}

void TKeyRouter::FormKeyPress(std::int32_t& character) {
    GuardInput(
        "FormKeyPress",
        [&] {
            if (!BoardRunning || host_.KeysBlocked() || host_.OpenMenuShown() || host_.ControlHasFocus())
                return;
            RouteKeyPress(nullptr, character, KeyLevelWindow);
        },
        [this] { host_.ResetInputState(); });
}

void TKeyRouter::ForwardKeyDown(std::int32_t& key, bool flag, std::uint32_t shift) {
    RouteKeyDown(nullptr, key, shift, flag ? KeyLevelForwardedAll : KeyLevelForwarded);
}

void TKeyRouter::ForwardKeyPress(std::int32_t& character, bool flag) {
    RouteKeyPress(nullptr, character, flag ? KeyLevelForwardedAll : KeyLevelForwarded);
}

void TKeyRouter::RouteKeyDown(TObj* part, std::int32_t& key, std::uint32_t shift, std::int32_t level) {
    TObj* target = TargetOf(part, level);
    // Forwarded keys (levels 3 and 4) cannot switch full screen; the pause key below has no such
    // limit.
    if (level <= KeyLevelPart) {
        const bool altEnter = key == VkReturn && (shift & KeyAlt);
        const bool f11 = RuntimeOnlyBoard && key == VkF11 && NoModifiers(shift);
        if (altEnter || f11) {
            host_.ToggleFullScreen();
            key = 0;
        }
    }
    if (key == kVkPause) {
        host_.TogglePause();
        key = 0;
    }
    if (key != 0 && EngineTakesKeys() && host_.EngineKeyDown(key, shift, level, target)) key = 0;
    // Level 2 has a target too, so it is the level test that keeps script events to the window's
    // own keys. Ctrl + Enter is withheld from scripts even when the engine leaves it unused.
    if (target && level <= 1 && key != 0 && !(key == VkReturn && (shift & KeyCtrl)))
        host_.RunKeyDown(target, key, shift);
    if (host_.OpenMenuShown() && key == VkF1) host_.PostCommand(kHelpCommand);
}

void TKeyRouter::RouteKeyUp(TObj* part, std::int32_t& key, std::uint32_t shift, std::int32_t level) {
    TObj* target = TargetOf(part, level);
    if (target && level <= 1 && key != 0) host_.RunKeyUp(target, key);
    if (key != 0 && EngineTakesKeys() && host_.EngineKeyUp(key, shift, level, target)) key = 0;
    // Tab moves the focus only if neither the script nor the engine has zeroed it.
    if (key == kVkTab && target && level <= 1) CycleFocus(target, (shift & KeyShift) != 0);
}

void TKeyRouter::RouteKeyPress(TObj* part, std::int32_t& character, std::int32_t level) {
    TObj* target = TargetOf(part, level);
    if (target && level <= 1 && character != 0) {
        // A script's key handler runs to its end before the window handles anything else.
        SuppressMessagePump();
        try {
            host_.RunKeyPress(target, character);
        } catch (...) {
            // The pump has to resume on this path too, or it would stay suppressed after the
            // exception is handled.
            ResumeMessagePump();
            throw;
        }
        ResumeMessagePump();
    }
    if (character != 0 && EngineTakesKeys() && host_.EngineKeyPress(character, level, target)) character = 0;
}

void TKeyRouter::StepVolumeAndSpeedKeys(std::int32_t key, std::uint32_t shift) {
    // Both cells are clamped and handed on whichever arrow it was: Ctrl + Up also gives the run
    // engine the window's speed back when the two differ.
    std::int32_t volume = VolumeCell;
    std::int32_t speed = SpeedCell;
    StepVolumeAndSpeed(key, shift, volume, speed);
    // A cell at -1 is switched off: the value stepped from it is dropped, so it stays -1.
    if (VolumeCell != -1) {
        VolumeCell = volume;
        host_.SetMidiVolume(VolumeCell);
    }
    if (SpeedCell != -1) {
        SpeedCell = speed;
        if (SpeedCell != host_.RunSpeed()) host_.SetRunSpeed(SpeedCell);
    }
    host_.RequestTitleRefresh();
}

// Moves among the focus part's siblings, or among the target's children when there is no focus or
// it has no parent. There is no wrap-around: with three candidates, Tab at index 2 gives 3, so
// null is selected, and the next Tab without a focus takes index 0.
void TKeyRouter::CycleFocus(TObj* target, bool backward) {
    TObj* focus = host_.FocusPart();
    const TObj* parent = focus && focus->Parent ? focus->Parent : target;
    const std::vector<TObj*> candidates = ChildrenOnCurrentPage(*parent);
    TObj* next = nullptr;
    if (!focus) {
        if (!candidates.empty()) next = backward ? candidates.back() : candidates.front();
    } else {
        const auto at = std::find(candidates.begin(), candidates.end(), focus);
        if (at != candidates.end()) {
            const auto index = (at - candidates.begin()) + (backward ? -1 : 1);
            if (index >= 0 && index < static_cast<std::ptrdiff_t>(candidates.size()))
                next = candidates[static_cast<std::size_t>(index)];
        }
    }
    host_.SelectRunObject(next);
}

}  // namespace tallisk

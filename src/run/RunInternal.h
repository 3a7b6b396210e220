#pragma once
// Small helpers that the run engine's units share.
#include <cstdint>
#include <vector>

#include "parts/Obj.h"
#include "parts/Services.h"

namespace tallisk::run_internal {

// Run flags of a part's settings block that the engine owns.
inline constexpr std::uint8_t kActive = 0x10;
inline constexpr std::uint8_t kMark = 0x20;
inline constexpr std::uint8_t kPointerOver = 0x40;
inline constexpr std::uint8_t kFlippedByPointer = 0x80;
// "mouseoveranim": bit 4 of the drag byte.
inline constexpr std::uint8_t kMouseOverAnim = 0x10;
// Events the engine fires on parts.
inline constexpr std::int32_t kActivationEvent = 4;
inline constexpr std::int32_t kPointerOverEvent = 23;
inline constexpr std::int32_t kAnimationEvent = 36;
// One run step is 10 ms of run time; "animmode" 2 runs back and forth.
inline constexpr std::int32_t kStepMs = 10;
inline constexpr std::uint8_t kAnimBackAndForth = 2;

// A part that leaves the run stops what its kind plays: recordings, sounds, MIDI, devices.
void StopKindPlayback(TObj& part);

inline TObj* RootOf(TObj& part) { return part.Root ? part.Root : &part; }

// The children placed on a page of the part, in placement order (an empty list for a page that is
// not there); with `visibleOnly` only those placed with an alpha other than 0.
inline std::vector<TObj*> PlacedChildren(const TObj& part, std::int32_t page, bool visibleOnly = false) {
    std::vector<TObj*> children;
    if (page < 0 || page >= part.PageCount()) return children;
    for (const auto& placement : part.PageList[static_cast<std::size_t>(page)].Placements) {
        if (placement && placement->Child && (!visibleOnly || placement->Alpha != 0))
            children.push_back(placement->Child);
    }
    return children;
}

// The part handles key down, key press or key up itself.
bool HasKeyHandler(const TObj& part);

inline bool IsActive(const TObj& part) { return (part.Settings.Bytes[0] & kActive) != 0; }
inline std::int32_t MouseDragMode(const TObj& part) { return part.Settings.Bytes[6] & 0x0F; }

}  // namespace tallisk::run_internal

#pragma once
// Keys as the board engine takes them: the window system's virtual-key codes and modifier bits,
// and the step of the volume and run speed that Ctrl + arrow keys make.
#include <cstdint>

namespace tallisk {

// Modifier bits of a key event, as the main window passes them on.
inline constexpr std::uint32_t KeyShift = 1, KeyAlt = 2, KeyCtrl = 4;

// Virtual-key codes the board engine acts on.
inline constexpr std::int32_t VkBack = 0x08, VkReturn = 0x0D, VkInsert = 0x2D, VkDelete = 0x2E, VkLeft = 0x25,
                              VkUp = 0x26, VkRight = 0x27, VkDown = 0x28, VkF1 = 0x70, VkF2 = 0x71,
                              VkF3 = 0x72, VkF4 = 0x73, VkF11 = 0x7A, VkF12 = 0x7B;

// The tool of a function key F4..F11; -1 for any other key.
std::int32_t FunctionKeyTool(std::int32_t key);
// The function key of a tool; 0 for a tool without one.
std::int32_t ToolFunctionKey(std::int32_t tool);

// Ctrl + Up / Down steps the volume (0..100) by 10, with Shift by 1; Ctrl + Right / Left the run
// speed (0..500) by 10, with Shift by 1, and by 1 below 10 (and at 10 going down).  Both values are
// clamped after every arrow key; other keys change nothing.
void StepVolumeAndSpeed(std::int32_t key, std::uint32_t shift, std::int32_t& volume, std::int32_t& speed);

}  // namespace tallisk

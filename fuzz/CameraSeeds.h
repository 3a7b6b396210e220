/*
 * Hands each starting input of the camera_message target to a callback as target, seed name and
 * bytes. A leading byte tells the forms apart: 0 for datagrams, 1 for command lines, 2 for frame
 * blocks.
 */
#pragma once
// Seeds of the camera target, written from the layouts: datagrams of every kind, command lines,
// and frame blocks whole, cut short and with sizes too large for the block.
#include <cstdint>
#include <functional>
#include <string>

#include "MediaSeeds.h"

namespace tallisk::fuzz {

inline std::string CameraDatagram(std::uint32_t kind, std::uint64_t window, std::uint32_t camera, std::uint32_t width,
                                  std::uint32_t height, std::uint32_t sequence) {
    // The window goes in as two halves, low first: 0x1234567890 gives 0x34567890, then 0x12. Tag
    // and seven fields make 32 bytes.
    return "TCam" + Le(kind, 4) + Le(static_cast<std::uint32_t>(window), 4) +
           Le(static_cast<std::uint32_t>(window >> 32), 4) + Le(camera, 4) + Le(width, 4) + Le(height, 4) +
           Le(sequence, 4);
}

// The pixel count is independent of the sizes, so a header can claim more than follows it.
inline std::string CameraBlock(std::uint32_t width, std::uint32_t height, std::uint32_t sequence,
                               std::size_t pixelBytes) {
    return Le(width, 4) + Le(height, 4) + Le(0, 4) + Le(sequence, 4) + std::string(pixelBytes, '\x5a');
}

inline void AddCameraSeeds(
    const std::function<void(const std::string&, const std::string&, const std::string&)>& add) {
    add("camera_message", "add", '\0' + CameraDatagram(1, 0x1234567890ull, 0, 0, 0, 0));
    add("camera_message", "settings", '\0' + CameraDatagram(3, 77, 1, 640, 480, 0));
    add("camera_message", "ack", '\0' + CameraDatagram(4, 77, 0, 0, 0, 41));
    add("camera_message", "notice", '\0' + CameraDatagram(16, 77, 255, 0, 0, 0xFFFFFFFFu));
    add("camera_message", "too_wide", '\0' + CameraDatagram(3, 77, 0, 65536, 480, 0));
    // The cut comes before the prefix is added, so the datagram itself lacks its last byte.
    add("camera_message", "cut_short", '\0' + CameraDatagram(2, 77, 0, 0, 0, 0).substr(0, 31));
    add("camera_message", "command_line", "\x01 \"4711,0,640,480,10\"");
    // The literal is split because the hex escape would otherwise swallow the digits 4711.
    add("camera_message", "command_line_four", "\x01" "4711,0,640,480");
    add("camera_message", "block_2x2", "\x02" + CameraBlock(2, 2, 4, 12));
    add("camera_message", "block_writing", "\x02" + CameraBlock(2, 2, 5, 12));
    // At the 2x2 block's three bytes per pixel, 4x4 would need 48 bytes, not 12.
    add("camera_message", "block_too_small", "\x02" + CameraBlock(4, 4, 2, 12));
    add("camera_message", "block_huge", "\x02" + CameraBlock(0x7FFFFFFF, 0x7FFFFFFF, 2, 12));
}

}  // namespace tallisk::fuzz

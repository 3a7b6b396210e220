/*
 * Gives the model code its way to the forms, dialogs, media and run engine. Each accessor looks up
 * the slot of its own service type on every call, and InstallFormServices sets the slot that
 * Forms() reads. DefaultSystemColor stands apart and answers from a fixed table.
 */
#include "common/FormServices.h"

#include "platform/ServiceSlot.h"

namespace tallisk {
namespace {

// A light desktop theme, as 0x00RRGGBB, for a program without a forms layer.
constexpr std::uint32_t kSystemColors[31] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x434E54, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

}  // namespace

std::uint32_t DefaultSystemColor(int index) {
    if (index < 0 || index > 30) return 0;
    const std::uint32_t rgb = kSystemColors[index];
    // Swaps red and blue for the platform's order: index 2, 0x99B4D1, comes out as 0xD1B499.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

FormServices& Forms() { return platform::SlotOf<FormServices>().Get(); }
TCommonDialogs& CommonDialogs() { return platform::SlotOf<TCommonDialogs>().Get(); }
TMediaServiceStep& MediaServiceStep() { return platform::SlotOf<TMediaServiceStep>().Get(); }
TRunPause& RunPause() { return platform::SlotOf<TRunPause>().Get(); }
TMessageLines& MessageLines() { return platform::SlotOf<TMessageLines>().Get(); }

void InstallFormServices(FormServices* services) { platform::SlotOf<FormServices>().installed = services; }

}  // namespace tallisk

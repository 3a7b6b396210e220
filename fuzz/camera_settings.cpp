// A camera part's settings text comes with the board file, and the stored camera defaults with the
// settings file.  The input's first 16 bytes are the four default words, the rest the text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "media/CaptureImageCore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::array<std::int32_t, 4> words{};
    const std::size_t head = size < sizeof words ? size : sizeof words;
    std::memcpy(words.data(), data, head);
    const tallisk::TCameraChoice choice = tallisk::DecodeCameraDefaults(words);
    // What the dialog shows is stored back as the same choice.
    if (!(tallisk::DecodeCameraDefaults(tallisk::EncodeCameraDefaults(choice)) == choice)) __builtin_trap();
    tallisk::DefaultCaptureSize(words);

    const std::string text(reinterpret_cast<const char*>(data) + head, size - head);
    const tallisk::TCameraSize size1 = tallisk::RequestedSizeFromText(text, 0, -1);
    if (size1.Width < 1 || size1.Height < 1) __builtin_trap();
    tallisk::TransparentColourFromText(text);
    std::string interval, record;
    tallisk::ReadRecordFields(text, interval, record);
    if (tallisk::IntervalHundredths(text) < 1) __builtin_trap();
    tallisk::FitToAspect(size1, static_cast<double>(size1.Width) / size1.Height);
    tallisk::FitRequestToFrame(size1, {static_cast<std::int32_t>(size % 2000), static_cast<std::int32_t>(head)});
    return 0;
}

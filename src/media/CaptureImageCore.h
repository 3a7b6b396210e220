#pragma once
// The rules of camera parts that need no window: the stored camera defaults and their meaning,
// the settings text a camera part keeps, the capture size a part asks for, the fitting of sizes
// to an aspect ratio, and the copy of a frame into a part's live picture.
#include <array>
#include <cstdint>
#include <string>

namespace tallisk {

class TImg;

struct TCameraSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool operator==(const TCameraSize&) const = default;
};

// The capture sizes of the settings dialog, entries 0..13 (4:3 first, then 16:9).
inline constexpr std::array<TCameraSize, 14> CaptureSizeTable{{{160, 120},
                                                               {320, 240},
                                                               {640, 480},
                                                               {800, 600},
                                                               {1024, 768},
                                                               {1280, 960},
                                                               {1600, 1200},
                                                               {160, 90},
                                                               {320, 180},
                                                               {640, 360},
                                                               {800, 450},
                                                               {1024, 576},
                                                               {1280, 720},
                                                               {1600, 900}}};
// The display sizes, entries 0..6; entry 3 is the size of the part's parent ("全画面").
inline constexpr std::int32_t DisplayParentEntry = 3;
inline constexpr std::array<TCameraSize, 7> DisplaySizeTable{
    {{160, 120}, {320, 240}, {640, 480}, {0, 0}, {160, 90}, {320, 180}, {640, 360}}};
// The recording sizes are the first seven capture sizes.
inline constexpr std::int32_t RecordSizeCount = 7;

// Bits of a part's camera word (the part's option word): low byte the device index.
inline constexpr std::uint16_t CameraTransparent = 0x100;
inline constexpr std::uint16_t CameraMirrorLeftRight = 0x1000;
inline constexpr std::uint16_t CameraMirrorTopBottom = 0x2000;
inline constexpr std::uint16_t CameraAspectFitOff = 0x4000;

// What the settings dialog shows and edits, for the defaults and for one part alike.
struct TCameraChoice {
    std::int32_t Device = 0;
    std::int32_t DisplayEntry = 2;
    std::int32_t CaptureEntry = 5;
    std::int32_t RecordEntry = 1;
    std::string Interval = "0.2";
    bool Transparent = false;
    bool MirrorLeftRight = false;
    bool MirrorTopBottom = false;
    bool AspectFit = true;
    std::uint32_t Colour = 0xFFFFFF;
    bool operator==(const TCameraChoice&) const = default;
};

// The four stored words of the camera defaults (flags, interval, device and record size,
// colour) read as the dialog shows them; words never stored read as the factory defaults.
TCameraChoice DecodeCameraDefaults(const std::array<std::int32_t, 4>& words);
// The words the dialog's OK stores for a choice.
std::array<std::int32_t, 4> EncodeCameraDefaults(const TCameraChoice& choice);
// The capture size the defaults choose (1280 x 960 when none are stored).
TCameraSize DefaultCaptureSize(const std::array<std::int32_t, 4>& words);

// The interval text of the recording in hundredths of a second: a text that is no number or is
// below 0.01 gives 1.
std::int32_t IntervalHundredths(const std::string& text);
// Hundredths of a second as the dialog shows them ("0.2", "1", "0.05"); 0 shows "0.2".
std::string IntervalText(std::int32_t hundredths);

// "interval,record size,ReqSize=width,height,TrColor=colour" with the colour's bit 24 set.
std::string FormatCameraSettingsText(const std::string& interval, const std::string& recordSize,
                                     TCameraSize capture, std::uint32_t colour);
// The capture size a camera part asks for: "ReqSize=" of its settings text, else (and for a
// number below 1) the part's own size; never below 1 x 1.
TCameraSize RequestedSizeFromText(const std::string& text, std::int32_t partWidth, std::int32_t partHeight);
// The transparent colour of the settings text; 0 or none gives white.
std::uint32_t TransparentColourFromText(const std::string& text);
// The recording interval and size fields of the settings text, when it starts with a non-zero
// number; false otherwise.
bool ReadRecordFields(const std::string& text, std::string& interval, std::string& recordSize);
// "160x120"..., the name of a size in the dialog's lists.
std::string SizeName(TCameraSize size);

// A size fitted to the board's aspect ratio (width / height): a narrower size loses height, a
// wider one width (truncated).
TCameraSize FitToAspect(TCameraSize size, double aspect);
// The size of a part asking for `requested` that shows a frame of `frame` whole.
TCameraSize FitRequestToFrame(TCameraSize requested, TCameraSize frame);

// Copies a frame (rows bottom-up, pixels blue, green, red, no row padding) into the live
// picture: pixel for pixel at the same size, else fitted inside it keeping the frame's aspect
// with the background colour around it.  `cameraWord` chooses the mirrors.
void CopyFrameToImage(const std::uint8_t* frame, std::int32_t frameWidth, std::int32_t frameHeight,
                      TImg& image, std::uint32_t backgroundColour, std::uint16_t cameraWord);

}  // namespace tallisk

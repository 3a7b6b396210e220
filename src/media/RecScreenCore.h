#pragma once
// Screen recording without windows: the recording's settings, the temporary stream of 32-byte
// records it writes, the recording loop over a screen source, and the conversion of the stream
// into the pages of an image part (whole pictures where much changed, small patch parts where
// little did, a cursor part following the recorded cursor).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ScreenCapture.h"

namespace tallisk {

class TObj;
class TVFile;
class TImg;

// --- settings ---

// The start dialog's choices as the next use of the capture window finds them again.
struct TRecScreenChoices {
    std::string MousePartName = "ﾏｳｽ";
    std::int32_t CursorSize = 0;  // cursor list index - 1
    std::int32_t StopCode = 0;    // low 2 bits: stop condition; bit 2: PrintScreen stop off
    std::int32_t SoundIndex = 1;
    std::int32_t StartCode = 0;  // low 2 bits: start condition; bit 2: PrintScreen start off
    std::int32_t SpeedIndex = 3;
};
// The program-wide remembered choices.
TRecScreenChoices& RememberedRecScreenChoices();

enum class TRecStart { Now = 0, After3s = 1, OnMouseButton = 2 };
enum class TRecStop { EscOr60s = 0, NumLock = 1, EscOnly = 2, AtOnce = 3 };

struct TRecSettings {
    std::int32_t SpeedIndex = 3;     // 0..7
    std::int32_t CursorDisplay = 1;  // 0 none, 1..4 scale
    std::int32_t SoundIndex = 0;     // 0 none, 1..12
    std::int32_t MousePart = 0;      // 0 none, 1..4
    TRecStart Start = TRecStart::Now;
    bool StartOnPrintScreen = true;
    TRecStop Stop = TRecStop::EscOr60s;
    bool StopOnPrintScreen = true;
};

// Milliseconds between frame slots: 50, 67, 100, 200, 250, 333, 500, 1000 for indexes 0..7.
std::int32_t SlotIntervalMs(std::int32_t speedIndex);

struct TRecSoundFormat {
    std::int32_t Rate = 0;
    std::int32_t Bits = 0;
    std::int32_t Channels = 0;
    std::int32_t BlockAlign() const { return Channels * Bits / 8; }
    std::int32_t BytesPerSecond() const { return BlockAlign() * Rate; }
};
// The sound format of list index 1..12; none for 0 or out of range.
std::optional<TRecSoundFormat> RecSoundFormatOf(std::int32_t index);
// Removes the DC offset of a buffer, per channel.
void CenterSoundBuffer(std::uint8_t* bytes, std::size_t size, const TRecSoundFormat& format);

// --- the temporary stream ---

enum : std::int32_t { RecCursorCode = 67, RecRowsCode = 73, RecEndCode = 64 };
inline constexpr std::int32_t RecRecordSize = 32;

// One record: cursor (index, x, y, buttons), rows (first, last) or end.
struct TRecRecord {
    std::int32_t Code = 0;
    std::int32_t SlotTime = 0;
    std::array<std::int32_t, 4> Fields{};
};
void WriteRecRecord(TVFile& stream, const TRecRecord& record);
// False at the end of the stream.
bool ReadRecRecord(TVFile& stream, TRecRecord& record);

// Bytes per row of a recorded area of `width` pixels at `bits` per pixel.
std::int32_t RecRowPitch(std::int32_t bits, std::int32_t width);

// --- the cursor table ---

struct TRecCursorEntry {
    std::uint64_t Serial = 0;
    std::optional<platform::ScreenCursorImage> Shape;  // none: no cursor shown
};

// --- recording ---

// What the recording loop needs besides the screen: the stop request shared with the window, the
// message pump, sound in and the disk.
struct TRecEnvironment {
    // Set by the window (the program was picked again) and by the loop's own stop conditions.
    bool* StopRequest = nullptr;
    std::function<void()> Pump;
    // Drains the sound captured since the last call.
    std::function<void(std::vector<std::uint8_t>&)> TakeSound;
    // Free bytes where the temporary stream grows; none when unknown.
    std::function<std::optional<std::uint64_t>()> FreeBytes;
    std::function<void(const std::string&)> Info;
};

// Free bytes of the file system holding `path` (statvfs); none when it cannot be asked.
std::optional<std::uint64_t> FreeBytesAt(const std::string& path);

// Watches the three mouse buttons and the keys: "pressed since the last query" is kept between
// polls, so that a press shorter than a poll is not lost.
class TRecInputLatch {
public:
    explicit TRecInputLatch(platform::ScreenCapture& screen) : screen_(screen) {}
    // Reads the state now and remembers presses.
    void Poll();
    // Down now or pressed since the last query of the same key; the query forgets the press.
    bool KeyPressed(platform::WatchedKey key);
    // Buttons down now or pressed since the last query.
    std::uint32_t ButtonsPressed();
    void Clear();
    const platform::PointerState& Pointer() const { return pointer_; }

private:
    platform::ScreenCapture& screen_;
    platform::PointerState pointer_;
    std::array<bool, 3> keys_{};
    std::uint32_t buttons_ = 0;
};

class TScreenRecorder {
public:
    TScreenRecorder(platform::ScreenCapture& screen, const TRecSettings& settings,
                    const platform::ScreenRect& area, TRecEnvironment environment);

    // Waits for the start condition (at most 60 s).
    void StartWait();
    // Records until a stop condition; the stream ends with the end record.  Slot times are
    // milliseconds of a monotonic clock from the recording's start.
    void RecordLoop(TVFile& stream);

    std::vector<TRecCursorEntry>& Cursors() { return cursors_; }
    const std::vector<std::uint8_t>& Sound() const { return sound_; }
    std::int32_t Slots() const { return slots_; }
    std::int64_t BytesWritten() const { return written_; }
    static constexpr std::int32_t BitsPerPixel = 32;

private:
    std::int32_t CursorIndex();
    bool StopConditionMet(std::int64_t sinceStart);

    platform::ScreenCapture& screen_;
    TRecSettings settings_;
    platform::ScreenRect area_;
    TRecEnvironment env_;
    TRecInputLatch input_;
    std::vector<TRecCursorEntry> cursors_;
    std::vector<std::uint8_t> sound_;
    std::int32_t slots_ = 0;
    std::int64_t written_ = 0;
};

// --- conversion ---

// A band of changed rows [Top, Bottom) with its changed columns [Left, Right).
struct TRowBand {
    std::int32_t Top = 0;
    std::int32_t Bottom = 0;
    std::int32_t Left = 0;
    std::int32_t Right = 0;
    bool operator==(const TRowBand&) const = default;
};
// The bands where `frame` differs from `base` (same size): runs of changed rows with at most 16
// unchanged rows inside, split into 32-row bands while taller than 48.
std::vector<TRowBand> ChangedRowBands(const TImg& frame, const TImg& base);

struct TRecConversion {
    platform::ScreenRect Area;
    std::int32_t BitsPerPixel = 32;
    std::int32_t CursorDisplay = 1;
    std::int32_t MousePart = 0;
    std::vector<TRecCursorEntry>* Cursors = nullptr;
    // Percent done; false cancels (the pages made so far stay).
    std::function<bool(std::int32_t)> Progress;
    bool RunMode = false;
};

// Turns the stream into the pages of `part` (an image part of the area's size).
void ConvertRecording(TObj& part, TVFile& stream, const TRecConversion& conversion);

// A still of the area: an image part without parent, its page 0 the opaque pixels.
std::unique_ptr<TObj> StillImagePart(const platform::Bitmap& desktop,
                                     const platform::ScreenRect& areaInDesktop);

// Finishes a recorded part: page 0 shown first, played once to its last page; with sound (even
// an empty one when no device opened) a still cover page in front and a sound part on the first
// recorded page, so that picture and sound start together.
void FinishRecordedPart(TObj& part, const std::optional<TRecSoundFormat>& sound,
                        const std::vector<std::uint8_t>& pcm);

}  // namespace tallisk

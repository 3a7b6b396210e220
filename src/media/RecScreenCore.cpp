/*
 * Records a screen area into a stream of 32-byte records mixed with raw pixel rows. StartWait
 * blocks until recording may begin; RecordLoop then takes a picture at slot times spaced by
 * SlotIntervalMs. Each picture is compared with the last one stored and just the changed band of
 * rows is written, while cursor records name a shape by its index in a table filled by
 * CursorIndex. Both steps read keys and buttons through one TRecInputLatch and watch the
 * StopRequest flag shared with the caller.
 */
#include "media/RecScreenCore.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "container/VFile.h"
#include "platform/Clock.h"

namespace tallisk {

TRecScreenChoices& RememberedRecScreenChoices() {
    static TRecScreenChoices choices;
    return choices;
}

std::int32_t SlotIntervalMs(std::int32_t speedIndex) {
    speedIndex = std::clamp(speedIndex, 0, 7);
    // Pictures per second: 20, 15, 10 for indexes 0 to 2, then 5 down to 1 for 3 to 7, so the
    // divisor is never 0. Index 1 gives 1000 / 15 + 0.5 = 67.17, cut to 67.
    const std::int32_t rate = speedIndex <= 2 ? 20 - 5 * speedIndex : 8 - speedIndex;
    return static_cast<std::int32_t>(1000.0 / rate + 0.5);
}

std::optional<TRecSoundFormat> RecSoundFormatOf(std::int32_t index) {
    if (index < 1 || index > 12) return std::nullopt;
    // The zero-based index works like mixed digits: the rate changes fastest, then the bits, then
    // the channels. Index 11 gives a = 10: 10 % 3 = 1 is 22050 Hz, 10 / 3 = 3 is odd, so 16 bits,
    // and 10 > 5 is stereo.
    const std::int32_t a = index - 1;
    TRecSoundFormat format;
    format.Rate = a % 3 == 0 ? 11025 : a % 3 == 1 ? 22050 : 44100;
    format.Bits = (a / 3) % 2 == 1 ? 16 : 8;
    format.Channels = a > 5 ? 2 : 1;
    return format;
}

// Works in place on interleaved samples. 8-bit samples are unsigned around 128, so mono bytes 130
// and 134 have the mean 132 and become 126 and 130. An odd last byte of 16-bit data is left as it
// is.
void CenterSoundBuffer(std::uint8_t* bytes, std::size_t size, const TRecSoundFormat& format) {
    const std::size_t width = format.Bits == 16 ? 2 : 1;
    const std::size_t channels = format.Channels == 2 ? 2 : 1;
    const std::size_t samples = size / width;
    for (std::size_t channel = 0; channel < channels; ++channel) {
        auto sample = [&](std::size_t i) -> std::int32_t {
            if (width == 1) return bytes[i];
            return static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        };
        std::int64_t sum = 0, count = 0;
        for (std::size_t i = channel; i < samples; i += channels, ++count) sum += sample(i);
        if (count == 0) continue;
        const auto mean = static_cast<std::int32_t>(std::llround(static_cast<double>(sum) / count));
        for (std::size_t i = channel; i < samples; i += channels) {
            if (width == 1) {
                bytes[i] = static_cast<std::uint8_t>(std::clamp(sample(i) - mean + 128, 0, 255));
            } else {
                // Without the clamp, 32767 less a mean of -100 would be 32867 and wrap to a
                // negative sample.
                const auto v = static_cast<std::uint16_t>(std::clamp(sample(i) - mean, -32768, 32767));
                bytes[2 * i] = static_cast<std::uint8_t>(v);
                bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
            }
        }
    }
}

// The code is at byte 0, the slot time at 4 and the fields from 8, little-endian whatever the
// host; bytes 24 to 31 stay zero. ReadRecRecord relies on the same offsets.
void WriteRecRecord(TVFile& stream, const TRecRecord& record) {
    std::uint8_t bytes[RecRecordSize] = {};
    auto put = [&bytes](int at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
    };
    put(0, record.Code);
    put(4, record.SlotTime);
    for (int i = 0; i < 4; ++i) put(8 + 4 * i, record.Fields[static_cast<std::size_t>(i)]);
    stream.Write(bytes, RecRecordSize);
}

// The remaining length is checked first, so a tail shorter than a record counts as the end and
// leaves `record` untouched. After a rows record the stream stands at its pixels, which the caller
// has to consume before the next call.
bool ReadRecRecord(TVFile& stream, TRecRecord& record) {
    std::uint8_t bytes[RecRecordSize];
    if (stream.GetSize() - stream.GetPosition() < RecRecordSize ||
        stream.Read(bytes, RecRecordSize) != RecRecordSize)
        return false;
    auto get = [&bytes](int at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | bytes[at + i];
        return static_cast<std::int32_t>(v);
    };
    record.Code = get(0);
    record.SlotTime = get(4);
    for (int i = 0; i < 4; ++i) record.Fields[static_cast<std::size_t>(i)] = get(8 + 4 * i);
    return true;
}

std::int32_t RecRowPitch(std::int32_t bits, std::int32_t width) {
    // Rounded up to a multiple of 4: 24 bits and 5 pixels give 15 bytes, stored as 16.
    return ((bits + 7) / 8 * width + 3) / 4 * 4;
}

std::optional<std::uint64_t> FreeBytesAt(const std::string& path) {
    struct statvfs fs {};
    if (statvfs(path.c_str(), &fs) != 0) return std::nullopt;
    return std::uint64_t{fs.f_bavail} * fs.f_frsize;
}

// --- input ---

namespace {
// The order has to match the enum's values: Poll fills keys_ by position in this list, while
// KeyPressed indexes keys_ with the enum value.
constexpr platform::WatchedKey kKeys[] = {platform::WatchedKey::Escape, platform::WatchedKey::NumLock,
                                          platform::WatchedKey::PrintScreen};
}

// pointer_ is replaced by each poll, but buttons and keys are only added, so they outlast a
// release until a query or Clear drops them.
void TRecInputLatch::Poll() {
    pointer_ = screen_.Pointer();
    buttons_ |= pointer_.Buttons;
    for (std::size_t i = 0; i < keys_.size(); ++i) keys_[i] = keys_[i] || screen_.KeyDown(kKeys[i]);
}

// The key is also read live, so a held key is reported again by the next query although its latch
// was cleared.
bool TRecInputLatch::KeyPressed(platform::WatchedKey key) {
    const auto i = static_cast<std::size_t>(key);
    const bool pressed = keys_[i] || screen_.KeyDown(key);
    keys_[i] = false;
    return pressed;
}

// Unlike KeyPressed this does not ask the screen again: a held button is reported from the last
// Poll.
std::uint32_t TRecInputLatch::ButtonsPressed() {
    const std::uint32_t pressed = buttons_ | pointer_.Buttons;
    buttons_ = 0;
    return pressed;
}

void TRecInputLatch::Clear() {
    keys_ = {};
    buttons_ = 0;
}

// --- recording ---

TScreenRecorder::TScreenRecorder(platform::ScreenCapture& screen, const TRecSettings& settings,
                                 const platform::ScreenRect& area, TRecEnvironment environment)
    : screen_(screen), settings_(settings), area_(area), env_(std::move(environment)), input_(screen) {}

void TScreenRecorder::StartWait() {
    platform::Clock& clock = platform::CurrentClock();
    const std::int64_t start = clock.MonotonicMs();
    input_.Clear();
    input_.Poll();
    // A press made before the wait started does not count.
    input_.Clear();
    while (!*env_.StopRequest) {
        input_.Poll();
        const std::int64_t since = clock.MonotonicMs() - start;
        if (since > 60000 || settings_.Start == TRecStart::Now) return;
        if (settings_.Start == TRecStart::OnMouseButton) {
            if (input_.ButtonsPressed()) return;
        } else if (settings_.Start == TRecStart::After3s && since > 2999) {
            return;
        }
        if (settings_.StartOnPrintScreen && input_.KeyPressed(platform::WatchedKey::PrintScreen)) return;
        // The key chosen for stopping ends the wait too. The query uses up the remembered press,
        // so a short tap is not taken for the stop later.
        if (settings_.Stop == TRecStop::EscOr60s && input_.KeyPressed(platform::WatchedKey::Escape)) return;
        if (settings_.Stop == TRecStop::NumLock && input_.KeyPressed(platform::WatchedKey::NumLock)) return;
        if (env_.Pump) env_.Pump();
        clock.SleepMs(10);
    }
}

// Entries are appended and found again by serial, so an index already in the stream keeps its
// meaning. Serial 0 gets an entry without a shape.
std::int32_t TScreenRecorder::CursorIndex() {
    const std::uint64_t serial = screen_.CursorSerial(nullptr);
    for (std::size_t i = 0; i < cursors_.size(); ++i)
        if (cursors_[i].Serial == serial) return static_cast<std::int32_t>(i);
    TRecCursorEntry entry;
    entry.Serial = serial;
    if (serial != 0) {
        platform::ScreenCursorImage shape;
        // The cursor can change between the two calls; the shape is kept only if it still belongs
        // to the serial being entered.
        if (screen_.CursorSerial(&shape) == serial && shape.Width > 0 && shape.Height > 0)
            entry.Shape = std::move(shape);
    }
    cursors_.push_back(std::move(entry));
    return static_cast<std::int32_t>(cursors_.size() - 1);
}

// The loop asks this after a slot is stored, so AtOnce still yields a recording of one slot.
bool TScreenRecorder::StopConditionMet(std::int64_t sinceStart) {
    bool stop = false;
    switch (settings_.Stop) {
        case TRecStop::EscOr60s:
            stop = input_.KeyPressed(platform::WatchedKey::Escape) || sinceStart > 60000;
            break;
        case TRecStop::NumLock:
            stop = input_.KeyPressed(platform::WatchedKey::NumLock);
            break;
        case TRecStop::EscOnly:
            stop = input_.KeyPressed(platform::WatchedKey::Escape);
            break;
        case TRecStop::AtOnce:
            stop = true;
            break;
    }
    if (settings_.StopOnPrintScreen && input_.KeyPressed(platform::WatchedKey::PrintScreen)) stop = true;
    return stop;
}

void TScreenRecorder::RecordLoop(TVFile& stream) {
    platform::Clock& clock = platform::CurrentClock();
    const std::int32_t interval = SlotIntervalMs(settings_.SpeedIndex);
    std::int64_t limit = 2147483647;
    if (env_.FreeBytes) {
        const std::optional<std::uint64_t> free = env_.FreeBytes();
        // Below 2 GiB of free space, 256 MiB are kept back: 1000000000 free bytes give a limit of
        // 731564544. With less than 256 MiB free the limit is negative and the loop ends after its
        // first slot.
        if (free && *free < (std::uint64_t{1} << 31)) limit = static_cast<std::int64_t>(*free) - 268435456;
    }
    const std::int32_t width = area_.Width(), height = area_.Height();
    const std::int32_t pitch = RecRowPitch(BitsPerPixel, width);
    // The picture as a reader of the stream has rebuilt it so far. It starts as zeros, so the
    // first slot stores just the span between its first and last row that is not black.
    std::vector<std::uint8_t> shadow(static_cast<std::size_t>(pitch) * height);
    std::int32_t lastIndex = -1, lastX = -1, lastY = -1;
    std::uint32_t lastButtons = 0;
    std::int32_t slotTime = 0, lastWritten = 0;
    std::int64_t counter = 0;
    written_ = 0;
    slots_ = 0;
    auto writeCursor = [&](std::int32_t index, std::int32_t x, std::int32_t y, std::uint32_t buttons) {
        WriteRecRecord(stream, {RecCursorCode, slotTime, {index, x, y, static_cast<std::int32_t>(buttons)}});
        lastWritten = slotTime;
        written_ += RecRecordSize;
        lastIndex = index;
        lastX = x;
        lastY = y;
        lastButtons = buttons;
    };
    input_.ButtonsPressed();
    if (env_.TakeSound) {
        // Sound captured before the first slot is not the recording's.
        std::vector<std::uint8_t> before;
        env_.TakeSound(before);
    }
    if (env_.Pump) env_.Pump();
    const std::int64_t start = clock.MonotonicMs();
    *env_.StopRequest = false;
    platform::Bitmap capture;
    for (;;) {
        // Between slots the cursor and buttons are watched, so that short clicks are seen.
        input_.Poll();
        const std::int32_t index = CursorIndex();
        const platform::PointerState& pointer = input_.Pointer();
        const std::uint32_t buttons = settings_.MousePart ? input_.ButtonsPressed() : 0;
        // A button change between slots is filed under the slot already stored, as slotTime moves
        // on only when the next slot is due.
        if (buttons != lastButtons) writeCursor(index, pointer.X, pointer.Y, buttons);
        const std::int64_t now = clock.MonotonicMs() - start;
        const std::int64_t next = counter * interval;
        if (now < next) {
            clock.SleepMs(1);
            continue;
        }
        slotTime = static_cast<std::int32_t>(next);
        // Slots missed through slow work are skipped, not made up. With an interval of 100, slot
        // 300 reached at 570 is stamped 300, and the next counter is 570 / 100 + 1 = 6, due at
        // 600.
        counter = now / interval + 1;
        // A held button is written again by the next poll of the slot: within a slot the last
        // cursor record counts.
        if (index != lastIndex || pointer.X != lastX || pointer.Y != lastY || lastButtons != 0)
            writeCursor(index, pointer.X, pointer.Y, 0);
        if (!screen_.Grab(area_, capture)) capture.Create(width, height, 32);
        // Stored without the alpha byte: black rows read as zero, as the shadow starts.
        for (std::int32_t y = 0; y < height; ++y)
            for (std::uint32_t* p = capture.Row32(y); p != capture.Row32(y) + width; ++p) *p &= 0xFFFFFFu;
        // One band spans the first to the last changed row, unchanged rows between them included:
        // changes in rows 10 and 200 store 191 rows.
        std::int32_t first = -1, last = -1;
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint8_t* row = capture.Bits.data() + y * capture.Stride();
            if (std::memcmp(row, shadow.data() + std::int64_t{y} * pitch, static_cast<std::size_t>(pitch)) !=
                0) {
                if (first < 0) first = y;
                last = y;
            }
        }
        if (first >= 0) {
            for (std::int32_t y = first; y <= last; ++y)
                std::memcpy(shadow.data() + std::int64_t{y} * pitch,
                            capture.Bits.data() + y * capture.Stride(), static_cast<std::size_t>(pitch));
            WriteRecRecord(stream, {RecRowsCode, slotTime, {first, last, 0, 0}});
            stream.Write(shadow.data() + std::int64_t{first} * pitch, (last - first + 1) * pitch);
            lastWritten = slotTime;
            written_ += RecRecordSize + std::int64_t{last - first + 1} * pitch;
        }
        ++slots_;
        auto endWith = [&](const std::string& text) {
            *env_.StopRequest = true;
            if (env_.Info) env_.Info(text);
        };
        if (written_ >= limit)
            endWith(
                "録画用一時ファイルのサイズが、\rハードディスクの空き容量に対して大きくなったため\r録画を終了"
                "します。");
        else if (written_ > 1000000000)
            endWith(
                "録画用一時ファイルのサイズが、\r規定サイズ（1000000000バイト)"
                "を超えたため\r録画を終了します。");
        else if (slots_ >= 2400)
            endWith(
                "録画用一時ページ数が、\r2400ページになったため録画を終了します。\r実際のページ数は、録画用一"
                "時ページ数より\r"
                "少なくなる場合もありります。");
        if (*env_.StopRequest) break;
        if (env_.Pump) env_.Pump();
        clock.SleepMs(10);
        if (env_.TakeSound) env_.TakeSound(sound_);
        if (StopConditionMet(clock.MonotonicMs() - start)) *env_.StopRequest = true;
        if (*env_.StopRequest) break;
    }
    // A button still held shows on the last page too: the slot's last cursor record counts, and the
    // slot test wrote it without buttons.
    if (settings_.MousePart) {
        input_.Poll();
        const std::uint32_t buttons = input_.ButtonsPressed();
        if (buttons != lastButtons)
            writeCursor(CursorIndex(), input_.Pointer().X, input_.Pointer().Y, buttons);
    }
    if (env_.TakeSound) env_.TakeSound(sound_);
    // The end record carries the time of the last record written, not of the stop: if slots 0, 100
    // and 200 were taken and nothing changed after 100, it holds 100.
    WriteRecRecord(stream, {RecEndCode, lastWritten, {}});
}

}  // namespace tallisk

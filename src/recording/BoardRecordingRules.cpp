/*
 * Works out the rules of a board recording from plain values: when to cut a segment, how to word
 * its length, how to name its file and folder, and where to place the finished part. The functions
 * keep no state and only build strings and numbers, without touching the disk. The dated folder
 * path builds on the folder name, which in turn takes its weekday from DayOfWeek.
 */
#include "recording/BoardRecordingRules.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/TextHelpers.h"

namespace tallisk {

namespace {

std::string Format(const char* pattern, int a, int b = 0, int c = 0) {
    // Text beyond 63 bytes is cut off. Surplus arguments are ignored by snprintf, so patterns with
    // one or two numbers work as well.
    std::array<char, 64> out{};
    std::snprintf(out.data(), out.size(), pattern, a, b, c);
    return out.data();
}

}  // namespace

bool SegmentLimitReached(std::int32_t elapsed, std::int64_t entries, bool buttonHeld) {
    if (elapsed < 18000 && entries < 30000) return false;
    // An elapsed time of 20000 with a button held gets past both tests and yields false, so a drag
    // stays in one segment; from 36000 on the button no longer matters.
    if (elapsed >= 36000 || entries >= 60000) return true;
    return !buttonHeld;
}

std::string RecordingDurationText(std::int32_t clock) {
    // 140 gives 199 / 100 = 1 s and 141 gives 200 / 100 = 2 s; 6441 gives 65, shown as 1 and 5.
    // The max turns a clock of 0 into one second.
    const std::int32_t seconds = std::max(clock + 59, 100) / 100;
    if (seconds / 60 > 0) return Format("約 %d 分 %d 秒", seconds / 60, seconds % 60);
    return Format("約 %d 秒", seconds % 60);
}

std::int32_t DayOfWeek(const TExportTime& time) {
    const std::chrono::year_month_day day{std::chrono::year{time.Year},
                                          std::chrono::month{static_cast<unsigned>(time.Month)},
                                          std::chrono::day{static_cast<unsigned>(time.Day)}};
    return static_cast<std::int32_t>(std::chrono::weekday{std::chrono::sys_days{day}}.c_encoding());
}

std::string RecordingDayFolderName(const TExportTime& time) {
    // The order must match DayOfWeek: 2017-03-01 yields 3 and so picks 水.
    static constexpr std::array<const char*, 7> kDays{"日", "月", "火", "水", "木", "金", "土"};
    return Format("%04d年%02d月%02d日", time.Year, time.Month, time.Day) + "(" +
           kDays[static_cast<std::size_t>(DayOfWeek(time))] + ")";
}

std::string RecordingFileName(const std::string& boardFile, const TExportTime& time,
                              const std::string& extension) {
    const std::string stem = Trim(std::filesystem::path(boardFile).stem().string());
    return stem + "_" + Format("%04d年%02d月%02d日", time.Year, time.Month, time.Day) +
           Format("%02d時%02d分%02d秒", time.Hour, time.Minute, time.Second) + extension;
}

std::string RecordingFolder(const std::string& base, bool dated, const TExportTime& time) {
    if (!dated) return base;
    return base + "/" + RecordingDayFolderName(time);
}

TPlacedScales PlacedRecordingScales(std::int32_t choice) {
    switch (choice) {
        case 5:
        case 9:
            return {1, -1};
        case 7:
            return {-1, -1};
        case 8:
            return {-1, 1};
        default:
            return {1, 1};
    }
}

std::int32_t PlacedRecordingX(std::int32_t boardWidth, std::int32_t first, std::int32_t same,
                              const std::function<bool(std::int32_t)>& collides) {
    constexpr std::int32_t kSlot = 96, kSlots = 100;
    // X counts from the middle of the board, so half a slot is kept back at the edge: a width of
    // 1000 gives 500 - 48 = 452, and with `first` 0 the slots 0 to 384 are tried while 480 ends
    // the search with 0.
    const std::int32_t limit = boardWidth / 2 - kSlot / 2;
    std::int32_t x = 0;
    for (std::int32_t i = 0; i < kSlots; ++i) {
        x = kSlot * (first + i);
        if (std::abs(x) >= limit) return 0;
        bool taken = collides(x);
        if (same > 0) {
            x = kSlot * (first + i + same);
            taken = taken || collides(x);
        }
        if (!taken) break;
    }
    return x;
}

}  // namespace tallisk

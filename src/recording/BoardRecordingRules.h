#pragma once
// The plain decisions of a board recording: when a segment is long enough to cut, how the end
// shows the recording's length, and where the recording file goes.
#include <cstdint>
#include <string>

#include "expr/ExpressionExport.h"

namespace tallisk {

// A segment is cut after 3 minutes or 30000 event words while no mouse button is held, and always
// at 6 minutes or 60000 words (`elapsed` in 1/100 s).
bool SegmentLimitReached(std::int32_t elapsed, std::int64_t entries, bool buttonHeld);

// The length of a recording of `clock` 1/100 s as the end shows it: rounded up from 0.41 s,
// at least one second; "約 1 分 5 秒" from a minute on, else "約 30 秒".
std::string RecordingDurationText(std::int32_t clock);

// The day of the week of a date, 0 Sunday .. 6 Saturday.
std::int32_t DayOfWeek(const TExportTime& time);

// "2017年03月01日(水)": the dated folder of the recordings started on that day.
std::string RecordingDayFolderName(const TExportTime& time);

// "<board>_2017年03月01日09時05分07秒<extension>": the board's file name without folder and
// extension, trimmed.
std::string RecordingFileName(const std::string& boardFile, const TExportTime& time,
                              const std::string& extension);

// The folder the recordings go to: `base` (a resolved folder setting) or its dated folder.
std::string RecordingFolder(const std::string& base, bool dated, const TExportTime& time);

}  // namespace tallisk

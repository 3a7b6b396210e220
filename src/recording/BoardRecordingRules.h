#pragma once
// The plain decisions of a board recording: when a segment is long enough to cut, how the end
// shows the recording's length, and where the recording file goes.
#include <cstdint>
#include <functional>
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

// The scales of a segment placed as a record part by choice 4..9 of the record-end panel; their
// signs select how the part plays.
struct TPlacedScales {
    double x = 1, y = 1;
};
TPlacedScales PlacedRecordingScales(std::int32_t choice);

// The X of a record part placed in the row at Y = -height / 4 of a board `boardWidth` wide: the
// first of the slots 96 px apart, from `first` slots on, where `collides(x)` finds no record part;
// 0 when the row runs out of the board.  With `same` > 0 a slot also needs slot i + same free, and
// the part goes there (segments of one page spread out).
std::int32_t PlacedRecordingX(std::int32_t boardWidth, std::int32_t first, std::int32_t same,
                              const std::function<bool(std::int32_t)>& collides);

// The folder the recordings go to: `base` (a resolved folder setting) or its dated folder.
std::string RecordingFolder(const std::string& base, bool dated, const TExportTime& time);

}  // namespace tallisk

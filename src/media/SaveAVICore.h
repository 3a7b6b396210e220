#pragma once
// The AVI export without its dialog: the board's run cut into files at page ends, each file
// msvideo1 frames with the run's mixed sound as 22,050 Hz mono PCM.
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {

class TObj;
class TExportBoard;
class TExportRun;

// The longest run a movie export takes: 10 hours.
inline constexpr std::int64_t kLongestMovieMs = 36'000'000;

// One file of the plan: its frames and its 44,100 Hz sound frames.
struct TAviSegment {
    std::int64_t Frames = 0, Samples = 0;
    bool operator==(const TAviSegment&) const = default;
};

// The segment of `ms` milliseconds at `fps`.
TAviSegment AviSegmentOf(std::int64_t ms, std::int32_t fps);
// Files end at the first page end past `minMs` and never run longer than `maxMs` (longer stretches
// are cut inside the page); without splitting the whole run is one file.
std::vector<TAviSegment> AviSegmentPlan(const std::vector<std::int64_t>& pageTimes, std::int32_t fps,
                                        bool split, std::int64_t minMs, std::int64_t maxMs);
std::vector<std::int64_t> PageTimesOf(TObj& board);

// File k of an export: the path itself for 0, else "<path without extension>_<k>.avi".
std::string AviPartName(const std::string& path, std::int64_t k);

// A size rounded up to a multiple of 4 (the frame encoders work in 4 x 4 blocks).
inline std::int32_t RoundUp4(std::int32_t n) { return (n + 3) & ~3; }

// The AVI dialog's size list and the size an entry gives: the board's, a half, a quarter, or the
// board fitted into a box ("640x480以下"), enlarged when smaller.
std::vector<std::string> AviSizeEntries();
void AviSizeOfEntry(std::int32_t index, const std::string& entry, std::int32_t boardWidth,
                    std::int32_t boardHeight, std::int32_t& width, std::int32_t& height);

// The AVI choices stored in the container header.
struct TAviExportChoices {
    static constexpr int OptionsOffset = 2588;
    std::uint32_t Options = 0;
    std::int32_t Width = 0, Height = 0, BoardWidth = 0, BoardHeight = 0;
    static TAviExportChoices Read(TObj& board);
    void Write(TObj& board) const;
};

struct TAviRequest {
    std::string Path;  // ".avi" replaces its extension
    std::int32_t Width = 0, Height = 0, Fps = 10;
    bool Split = true;
    std::int64_t MinMs = 180'000, MaxMs = 300'000;
    bool HideMedia = true;
};

// Writes the files; errors are shown and set `error`, a cancel sets it and keeps what was written.
void WriteAvi(TExportBoard& board, const TAviRequest& request, TExportRun& run, bool& error);

}  // namespace tallisk

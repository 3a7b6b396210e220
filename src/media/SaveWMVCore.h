#pragma once
// The WMV export without its dialog: the encoding profiles on offer and the writer that steps the
// board's run frame by frame into a wmv2 + wmav2 movie.
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {

class TExportBoard;
class TExportRun;

struct TWmvProfile {
    std::string Name, Description;
    std::int32_t Width = 0, Height = 0;
    std::int64_t TimePerFrame = 0;  // 100-ns units
    std::int32_t VideoBitRate = 0, AudioBitRate = 0;
    std::int32_t TotalBitRate() const { return VideoBitRate + AudioBitRate; }
};

// The encoder's fixed profile table.
const std::vector<TWmvProfile>& WmvProfiles();
// The profiles offered for a board (numbers into the table): those not smaller than the board
// unless at least 640 x 240.
std::vector<std::int32_t> OfferedWmvProfiles(std::int32_t boardWidth, std::int32_t boardHeight);
// The position in `offered` of the profile with the highest total bit rate; -1 for none.
std::int32_t PreferredWmvProfile(const std::vector<std::int32_t>& offered);
// The first line of a profile's summary, for a frame of `width` x `height`.
std::string WmvProfileSummary(const TWmvProfile& profile, std::int32_t width, std::int32_t height);

struct TWmvRequest {
    std::string Path;                    // ".wmv" replaces its extension; empty: "Video"
    std::int32_t Width = 0, Height = 0;  // multiples of 4
    std::int32_t Profile = 0;
};

// Writes the movie.  Errors are shown and set `error`; a cancel sets `cancelled` and leaves a
// closed file of the frames so far.  False when nothing was written (too long, not writable).
bool WriteWmv(TExportBoard& board, const TWmvRequest& request, TExportRun& run, bool& error, bool& cancelled);

}  // namespace tallisk

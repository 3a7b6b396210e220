#pragma once
// Owner: the media.  What the end of a board recording makes of the recording board when the user
// chose a movie or a GIF animation: the clip dialog for the shown board, then the writers.
#include <cstdint>
#include <string>

#include "imaging/Rect.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;

// The clip dialog's answer.
struct TRecordingClip {
    bool Transparent = false;
    std::int32_t Fps = 10, LoopCount = 0;
    std::int32_t Width = 0, Height = 0;
    IntRect Area;  // board pixels from the top left
};

class TRecordingExportNone;
class TRecordingExport {
public:
    using None = TRecordingExportNone;
    virtual ~TRecordingExport() = default;
    // False when movies and GIF animations cannot be made at all.
    virtual bool Available() = 0;
    // The clip dialog over `shownBoard` (GIF mode with transparency, frame rate and loop count);
    // false when the user cancelled it.
    virtual bool AskClip(TObj& shownBoard, bool gif, TRecordingClip& clip) = 0;
    // Writes the recording board as a movie: WMV, or AVI when the board setting asks for it or WMV
    // cannot be written; `stem` is the file name without extension.
    virtual void SaveMovie(TObj& recording, const std::string& stem, const TRecordingClip& clip) = 0;
    // Writes the recording board as a GIF animation to `path`.
    virtual void SaveGif(TObj& recording, const std::string& path, const TRecordingClip& clip) = 0;
};

// TRecordingExport's quiet answer: nothing can be made.
class TRecordingExportNone : public TRecordingExport {
public:
    bool Available() override { return false; }
    bool AskClip(TObj& /*shownBoard*/, bool /*gif*/, TRecordingClip& /*clip*/) override { return false; }
    void SaveMovie(TObj& /*recording*/, const std::string& /*stem*/,
                   const TRecordingClip& /*clip*/) override {}
    void SaveGif(TObj& /*recording*/, const std::string& /*path*/, const TRecordingClip& /*clip*/) override {}
};

inline TRecordingExport& RecordingExport() { return platform::SlotOf<TRecordingExport>().Get(); }

}  // namespace tallisk

#pragma once
// The media's exports as the save and the end of a board recording reach them: the export dialog,
// the clip dialog and the movie and GIF writers.
#include "files/Save.h"
#include "recording/RecordingExport.h"

namespace tallisk {

class TExportLinks final : public TMediaExportServices, public TRecordingExport {
public:
    TMediaExportServices::Result Export(const std::string& path, TObj& part, bool movie) override;
    bool ExportGif(const std::string& path, TObj& board, bool animated, std::int32_t width, std::int32_t height,
                   bool transparent, std::int32_t fps, std::int32_t loops) override;

    bool Available() override { return true; }
    bool AskClip(TObj& shownBoard, bool gif, TRecordingClip& clip) override;
    void SaveMovie(TObj& recording, const std::string& stem, const TRecordingClip& clip) override;
    void SaveGif(TObj& recording, const std::string& path, const TRecordingClip& clip) override;
};

}  // namespace tallisk

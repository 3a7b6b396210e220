/*
 * Fills the save dialogs and movie writers with a part, a path and sizes, runs them and turns what
 * they report into plain results. Export, AskClip and the AVI path run a dialog with exec(); the
 * GIF calls set the dialog's controls in code and start its writer directly. For a recording,
 * AskClip fills a TRecordingClip, which SaveMovie or SaveGif takes together with the recording.
 */
#include "media/forms/ExportLinks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

#include "board/QzExe.h"
#include "media/ExportBoard.h"
#include "media/forms/SaveAVI.h"
#include "media/forms/SaveClip.h"
#include "media/forms/SaveImage.h"
#include "media/forms/SaveWMV.h"

namespace tallisk {

TMediaExportServices::Result TExportLinks::Export(const std::string& path, TObj& part, bool movie) {
    TSaveImageF dialog;
    dialog.Path = path;
    dialog.Board = &part;
    dialog.MoviePanel = movie;
    dialog.exec();
    return dialog.Result ? TMediaExportServices::Result::Saved : TMediaExportServices::Result::Cancelled;
}

bool TExportLinks::ExportGif(const std::string& path, TObj& board, bool animated, std::int32_t width,
                             std::int32_t height, bool transparent, std::int32_t fps, std::int32_t loops) {
    TSaveImageF dialog;
    dialog.Path = path;
    dialog.Board = &board;
    dialog.GIFTrColorCBox->setChecked(transparent);
    dialog.GIFTrColorCBox2->setChecked(transparent);
    dialog.FPSUpDown->setValue(fps);
    // The loop count is put in as text, so it need not be one of the list's entries; SaveGif
    // passes a list index instead.
    dialog.LoopCountCBox->setEditText(QString::number(loops));
    dialog.SaveAnimatedGif(path, animated, width, height);
    return !dialog.Failed();
}

bool TExportLinks::AskClip(TObj& shownBoard, bool gif, TRecordingClip& clip) {
    TSaveClipF dialog;
    dialog.Part = &shownBoard;
    dialog.GifMode = gif;
    dialog.exec();
    if (!dialog.OK) return false;
    const TClipSettings& s = dialog.Settings;
    clip.Transparent = s.Transparent();
    clip.Fps = s.Fps();
    clip.LoopCount = s.LoopIndex();
    clip.Width = s.Width;
    clip.Height = s.Height;
    clip.Area = s.Area;
    return true;
}

namespace {

// The clip's area holds for the writers of one recording.
struct ClipAreaScope {
    explicit ClipAreaScope(const IntRect& area) { TSimExportRun::SetClipArea(area); }
    ~ClipAreaScope() { TSimExportRun::SetClipArea({}); }
};

}  // namespace

void TExportLinks::SaveMovie(TObj& recording, const std::string& stem, const TRecordingClip& clip) {
    // Declared first and so destroyed last: the area stays set until the writer or dialog below is
    // gone, and is cleared on the early return too.
    const ClipAreaScope area(clip.Area);
    const bool wmv = MoviesAsWmv();
    if (wmv) {
        TSaveWMVF writer;
        // A WMV writer that has an error text right after construction is not used. Control then
        // falls to the AVI dialog with the same stem, so the stem "a" gives "a.avi" instead of
        // "a.wmv".
        if (writer.ErrorText.empty()) {
            writer.Board = &recording;
            writer.Path = stem + ".wmv";
            writer.PresetWidth = clip.Width;
            writer.PresetHeight = clip.Height;
            writer.OkBtnClick();
            return;
        }
    }
    TSaveAVIF dialog;
    dialog.Path = stem + ".avi";
    dialog.Board = &recording;
    dialog.PresetWidth = clip.Width;
    dialog.PresetHeight = clip.Height;
    dialog.exec();
}

void TExportLinks::SaveGif(TObj& recording, const std::string& path, const TRecordingClip& clip) {
    const ClipAreaScope area(clip.Area);
    TSaveImageF dialog;
    dialog.MoviePanel = true;
    dialog.Path = path;
    dialog.Board = &recording;
    dialog.GIFTrColorCBox->setChecked(clip.Transparent);
    dialog.GIFTrColorCBox2->setChecked(clip.Transparent);
    dialog.FPSUpDown->setValue(clip.Fps);
    // An index past the end of the list takes the last entry: with 5 entries, 9 becomes 4.
    dialog.LoopCountCBox->setCurrentIndex(std::clamp(clip.LoopCount, 0, dialog.LoopCountCBox->count() - 1));
    dialog.SaveAnimatedGif(path, true, clip.Width, clip.Height);
}

}  // namespace tallisk

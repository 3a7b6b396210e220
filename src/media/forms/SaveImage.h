#pragma once
// TSaveImageF ("保存 "): the export of a board or part as still pictures (image panel) or as a
// record file, animated GIF or movie (movie panel).  Callers set Path, Board and MoviePanel, show
// it modally and read Result.
#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QWidget;

namespace tallisk {

class TObj;
class TExportRun;
class TExportBoard;

class TSaveImageF final : public QDialog {
public:
    explicit TSaveImageF(QWidget* parent = nullptr);
    ~TSaveImageF() override;

    std::string Path;
    TObj* Board = nullptr;
    bool MoviePanel = false;
    bool Result = false;

    void FormShow();
    void FileTypeRBtnClick();
    void SizeSelectCBoxClick(QComboBox* list);
    void SetDefaultBtnClick();
    void OKBtnClick();
    void OKBtn2Click();
    void StoreSettings();
    void UpdateCaption();

    // The GIF writer with this dialog's options (its controls), without showing it; errors are shown.
    void SaveAnimatedGif(const std::string& path, bool animated, std::int32_t width, std::int32_t height);
    // The last write failed (and said so).
    bool Failed() const { return error_; }

    // The run the movie exports drive (the run engine's, unless a test gives its own).
    TExportRun* Run = nullptr;

    QWidget *SaveImagePanel, *SaveMoivePanel;
    QRadioButton *BmpRBtn, *JPEGRBtn, *IconRBtn, *ImgGIFRBtn, *PNGRBtn;
    QCheckBox *AllPageCBox, *ImageAndMaskCBox, *GIFTrColorCBox, *PNGTrColorCBox, *HideRecSoundMidiObjCBox,
        *OpenAfterSaveCBox;
    QSlider* CompTrackBar;
    QLabel *JpegCompLabel1, *JpegCompLabel2;
    QLineEdit *SaveSizeWEdit, *SaveSizeHEdit;
    QComboBox* SizeSelectCBox;
    QRadioButton *RecRBtn, *GIFRBtn, *WMVRBtn;
    QCheckBox *GIFTrColorCBox2, *OpenAfterSaveCBox2;
    QComboBox *LoopCountCBox, *SizeSelectCBox2;
    QLabel *FPSLabel2, *LoopCountLabel;
    QSpinBox* FPSUpDown;
    QLineEdit *SaveSizeWEdit2, *SaveSizeHEdit2;
    QRadioButton *AllPageRBtn, *OnePageRBtn, *StartAndEndPageRBtn;
    QLineEdit *StartPageNoEdit, *EndPageNoEdit;
    QPushButton *OKBtn, *OKBtn2, *CancelBtn, *CancelBtn2, *SetDefaultBtn, *SetDefaultBtn2;

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildImagePanel();
    void BuildMoviePanel();
    void WriteGif(TExportBoard& exported, const std::string& path, bool animated, std::int32_t width,
                  std::int32_t height);
    void SaveMovieFile(TObj& board, const std::string& stripped, std::int32_t width, std::int32_t height);
    bool jpegLong_ = false;
    bool error_ = false;
    bool busy_ = false;
};

}  // namespace tallisk

#pragma once
// TDShowF ("ﾌｧｲﾙ読込"): before a movie or sound file is imported, shows its first picture and lets
// the user choose the start, the end and the frame rate, hear it as a test, or close without
// importing.
#include <QDialog>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace tallisk {

class TObj;
class TMovieSource;
class TPcmFeed;

class TDShowF final : public QDialog {
public:
    explicit TDShowF(QWidget* parent = nullptr);
    ~TDShowF() override;

    // The new part (an image part with pages, or a sound part), or null.  Afterwards Cancelled,
    // HasVideo and HasAudio tell what happened.
    std::unique_ptr<TObj> ImportMedia(const std::string& path, bool soundOnly);
    static std::string FormatTime(double seconds);

    bool Cancelled = false;
    bool HasVideo = false;
    bool HasAudio = false;

    // The controls, named as the tests find them.
    QScrollBar* StartScrollBar;
    QScrollBar* StopScrollBar;
    QScrollBar* FpsScrollBar;
    QLineEdit* StartEdit;
    QLineEdit* StopEdit;
    QLineEdit* FpsEdit;
    QPushButton* TestPlayBtn;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QCheckBox* PlaySoundCBox;
    QLabel* ActionLabel;
    QLabel* TimeLabel;
    QLabel* Panel1;

private:
    void StartScrollBarChange();
    void StopScrollBarChange();
    void FpsScrollBarChange();
    void TestPlayBtnClick();
    void OkBtnClick();
    void CancelBtnClick();
    void PlaySoundCBoxClick();
    void ShowPreview();
    double TimeAt(int position) const;
    // Lets the window answer for about `ms` milliseconds; true when the user asked to stop.
    bool Answer(int ms);
    // Opens the output for the file's sound; false when it cannot be heard.
    bool OpenFeed();
    void reject() override;

    std::unique_ptr<TMovieSource> source_;
    // The sound heard while the test plays or while an import reads it.
    std::unique_ptr<TPcmFeed> feed_;
    std::unique_ptr<TObj> result_;
    std::string name_;
    double start_ = 0, stop_ = 0, length_ = 0;
    bool soundOnly_ = false;
    bool busy_ = false, stop_flag_ = false, testing_ = false;
};

}  // namespace tallisk

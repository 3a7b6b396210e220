#pragma once
// The screen capture window: a picture of the whole desktop on which a person picks a rectangle
// (by dragging, by clicking a window, or from a list of sizes) and takes it as a still picture or
// records it.  While it exists the program's other windows are hidden, so that neither the
// picture nor a recording shows the program itself.
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/RecScreenCore.h"
#include "platform/Bitmap.h"
#include "platform/ScreenCapture.h"

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

namespace tallisk {

class TObj;
class TRecScreenStartF;
class TRecScreenPreview;

// What the capture window asks of the program round it.
struct TRecScreenHost {
    // The main window's caption during a recording (empty: the board's own again).
    std::function<void(const std::string&)> SetCaption;
    // Where a recording goes when the caller named no parent.
    std::function<TObj*()> CurrentPart;
    // Where the temporary data grow (free space is checked there).
    std::string TempFolder;
};

class TRecScreenF : public QDialog {
    Q_OBJECT
public:
    TRecScreenF(QWidget* owner, platform::ScreenCapture& screen, TRecScreenHost host);
    ~TRecScreenF() override;

    // The caller sets the parent of a recording before preparing.
    TObj* ParentPart = nullptr;
    // The still picture (a part without parent) or the recorded part (under its parent).
    std::unique_ptr<TObj> StillResult;
    TObj* RecordedResult = nullptr;
    // Set to end a recording from outside (the program picked again).
    bool StopRequest = false;

    void PrepareCapture();
    void SetArea(const platform::ScreenRect& rect);
    const platform::ScreenRect& Area() const { return area_; }
    TRecScreenStartF& StartDialog() { return *start_; }

    void GetSimpleImageBtnClick();
    void RecScreenStartBtnClick();
    // The recording with the start dialog's settings.
    void OKBtnClick();
    void AreaComboBoxChange();

    QLabel* Label1;
    QComboBox* AreaComboBox;
    QPushButton* GetSimpleImageBtn;
    QPushButton* RecScreenStartBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QMenu* RecScreenPopupMenu;

    // The preview's mouse, in preview pixels.
    void PreviewPress(QPoint at, Qt::MouseButton button);
    void PreviewMove(QPoint at);
    void PreviewRelease(QPoint at, Qt::MouseButton button);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void GrabDesktopSettled(platform::Bitmap& into);
    void Layout();
    bool IsOwnWindow(std::uint64_t id) const;
    void SelectEntry(const QString& text);

    platform::ScreenCapture& screen_;
    TRecScreenHost host_;
    std::unique_ptr<TRecScreenStartF> start_;
    TRecScreenPreview* preview_ = nullptr;
    platform::Bitmap desktop_;
    QImage picture_;
    platform::ScreenRect desk_;
    platform::ScreenRect area_;
    double scaleX_ = 1, scaleY_ = 1;
    std::int32_t bits_ = 32;
    std::uint64_t selectedWindow_ = 0;
    std::vector<platform::TopLevelWindow> windows_;
    bool down_ = false, dragging_ = false;
    QPoint pressAt_;
    std::vector<QPointer<QWidget>> hidden_;
    bool filling_ = false;
};

}  // namespace tallisk

#pragma once
// The screen cut window: a frame that a person moves and sizes over the screen and then takes as
// a new image part ("取り込み"), or with the board's background colour made transparent
// ("透明化").  Files dropped on it go to the main window's file handling.  Only its frame, corner
// handles and buttons catch the pointer; what lies inside is the screen itself.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ScreenCapture.h"

class QLabel;
class QPushButton;

namespace tallisk {

class TObj;

struct TRecScreenByCutterHost {
    // The board's background colour (0x00RRGGBB) for "透明化".
    std::uint32_t BackgroundColor = 0xFFFFFF;
    // Files dropped on the window.
    std::function<void(const std::vector<std::string>&)> DropFiles;
};

class TRecScreenByCutterF : public QDialog {
    Q_OBJECT
public:
    TRecScreenByCutterF(QWidget* owner, platform::ScreenCapture& screen, TRecScreenByCutterHost host);
    ~TRecScreenByCutterF() override;

    // The captured part, without parent.
    std::unique_ptr<TObj> Result;

    QLabel* ImageLT;
    QLabel* ImageRT;
    QLabel* ImageLB;
    QLabel* ImageRB;
    QPushButton* OKBtn1;
    QPushButton* OKBtn2;
    QLabel* StaticText1;

    // Takes the screen under the window; `transparent` for "透明化".
    void OKBtn1Click(bool transparent);
    void LayoutButtons();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Reshape();

    platform::ScreenCapture& screen_;
    TRecScreenByCutterHost host_;
    bool down_ = false;
    QWidget* corner_ = nullptr;
    QPoint pressCursor_;
    QRect pressBounds_;
    std::vector<QWidget*> hidden_;
};

}  // namespace tallisk

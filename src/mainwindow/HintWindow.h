#pragma once
// The program's own hint window in place of the standard tool tip: hints filtered by the hint
// level, shown after the hint delay in the editor font, wrapped at 320 pixels beside the pointer,
// and gone as soon as the pointer really moves, a button is pressed or a key goes down.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/HintLayout.h"

class QEvent;

namespace tallisk {

namespace platform {
class Timer;
}

class TMyHintWindow final : public QWidget {
public:
    TMyHintWindow();
    ~TMyHintWindow() override;

    // The window's hint level (0..7; above 7 counts as 0, no hints).
    static std::int32_t Level();
    // The application's events: a tool-tip event asks for the widget's hint (and is taken: no
    // standard tip shows); moves, presses and keys may close a shown hint.  True when taken.
    bool Filter(QObject* watched, QEvent* event);
    // Asks for a hint at a screen point, as a resting pointer does.
    void Ask(const std::string& hint, QPoint pointer);
    void Close();
    // The main window's periodic step in overlay mode, where the pointer over see-through pixels
    // sends the program no moves: a shown hint goes once the pointer is 5 pixels or more away from
    // where it showed, in either direction.  True when it went.
    bool FollowPointer(QPoint pointer);
    // The pointer's screen point when the hint was last shown; x -1000 while none shows.
    QPoint HintPoint() const { return hintPoint_; }
    // The lines shown now.
    const std::vector<std::string>& Lines() const { return lines_.Lines; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont HintFont() const;

    std::int32_t askedAt_ = 0;
    THintTracker tracker_;
    THintLines lines_;
    QPoint hintPoint_{-1000, 0};
    std::unique_ptr<platform::Timer> delay_;
    std::string waiting_;
    QPoint waitingAt_;
};

// The program's hint window while it exists.
extern TMyHintWindow* HintWindowF;

}  // namespace tallisk

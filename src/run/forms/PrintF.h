#pragma once
#include <QTimer>
#include <QWidget>
#include <optional>
#include <string>

#include "common/FormServices.h"
#include "platform/ServiceSlot.h"
#include "run/MessageWindow.h"
#include "run/PrintQueue.h"

class QComboBox;
class QKeyEvent;
class QPlainTextEdit;
class QPushButton;

namespace tallisk {

class TSimMainF;

class TPrintKeyHostNone;
// Owner: the main window.  Keys typed in the message window reach the board's key routing, so that
// the board's keys work while the window has the focus.
class TPrintKeyHost {
public:
    using None = TPrintKeyHostNone;
    virtual ~TPrintKeyHost() = default;
    virtual void ForwardKeyDown(const QKeyEvent& /*event*/) = 0;
    virtual void ForwardKeyPress(const QKeyEvent& /*event*/) = 0;
};

// TPrintKeyHost's quiet answer: does nothing and answers "none".
class TPrintKeyHostNone : public TPrintKeyHost {
public:
    void ForwardKeyDown(const QKeyEvent& /*event*/) override {}
    void ForwardKeyPress(const QKeyEvent& /*event*/) override {}
};
inline TPrintKeyHost& PrintKeyHost() { return platform::SlotOf<TPrintKeyHost>().Get(); }

// The run mode's message window: every line for the user is queued and a timer moves the queue
// to the text area a few lines at a time.  Made once at start-up, hidden until the first line; its
// controls are made when it is first shown or reached.
class TPrintF : public QWidget, public TMessageWindow, public TRunPause, public TMessageLines {
    Q_OBJECT
public:
    // `engine` is the run engine the buttons and the speed box act on.
    explicit TPrintF(TSimMainF& engine);
    ~TPrintF() override;

    void QueueLine(const std::string& text);
    void QueueMessageLine(const std::string& text) override { QueueLine(text); }
    bool RunPaused() override;
    void TogglePause() override;

    bool Visible() const override { return isVisible(); }
    void ShowSpeed(std::int32_t percent) override;
    void SetPauseButton(bool down) override;
    void MakeRoomForError() override { queue_.ClearForErrors(); }

    // The speed box's text applied as a run speed (Enter, leaving the box, picking an entry).
    void ApplySpeedBox();
    // Esc in the speed box: the run stands still.
    void StopSpeed();
    void Clear();
    // Saves the shown lines to a file the user picks and opens it with its application.
    // The system's volume mixer, started as its own program.
    void OpenVolumeMixer();
    void Save();
    void Reset();
    // The text's font height; a negative height is a character height in pixels (the editor font
    // size of the main window).
    void SetMemoFontHeight(std::int32_t fontHeight);
    // A click on a line that names a part shows the part: it is selected, with its pages turned to
    // show it, and the part information window takes it.
    void OpenLine(const std::string& line);
    // One step of the timer that moves queued lines to the text area.
    void UpdateDispTimer();

    const PrintQueue& Queue() const { return queue_; }
    QComboBox* SpeedBox();
    QPlainTextEdit* Memo();
    QTimer& Timer() { return timer_; }
    QWidget* Grip();

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void EnsureControls();
    bool MemoEvent(QEvent* event);
    bool GripEvent(QEvent* event);

    TSimMainF& engine_;
    PrintQueue queue_;
    QPlainTextEdit* memo_ = nullptr;
    QPushButton* traceBtn_ = nullptr;
    QPushButton* pauseBtn_ = nullptr;
    QComboBox* speedBox_ = nullptr;
    QTimer timer_;
    std::size_t memoLines_ = 0;  // lines of the queue's shown list already in the text area
    // What the controls show once made: asked for while they did not exist yet.
    std::int32_t memoFontHeight_ = 0;
    std::int32_t gripHeight_ = 0;
    bool pauseDown_ = false;
    bool placed_ = false;  // placed when first shown; where the user moves it, it stays
    std::optional<std::int32_t> shownSpeed_;
    // The resize grip along the bottom and its drag.
    QWidget* grip_ = nullptr;
    bool Resizing = false;
    bool ResizeFromLeft = false;
    std::int32_t ResizeStartX = 0, ResizeStartY = 0;
    WindowBounds ResizeStartBounds;
};

}  // namespace tallisk

#pragma once
// The animation settings window: one part's page animation (when it runs, how often, its waits),
// how it walks its pages, what the mouse and dragging do with it and its parent, its page
// transition effect, and its page list with names and display times.  A stay-on-top tool window
// made once and shown again; it follows the run-mode selection.
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <string>

#include "editors/AnimEditRules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSlider;
class QTableWidget;
class QTimer;
class QToolButton;

namespace tallisk {

class TObj;

class TAnimEditF final : public QWidget {
public:
    explicit TAnimEditF(QWidget* owner);
    ~TAnimEditF() override;

    // Points the window at a part (none: the run engine's current part while a board runs).
    void SetObj(TObj* part);
    // Shows the window on the part.
    void ShowForPart(TObj& part);
    // After an undone or received settings change.
    void RefreshShown(bool force) { Refresh(shown_, force); }
    void Refresh(TObj* part, bool force);
    TObj* GetObj() const { return shown_; }
    // A part leaves the board: the window lets go of it and of every part inside it.
    void ForgetPart(TObj& part);
    // The run engine's pause, mirrored on the pause button.
    void SetPauseButton(bool down);

    // The page list's operations.
    void DeleteSelectedPages();
    void UpdateSelectedTime(bool force);
    void SelectPages(std::int32_t top, std::int32_t bottom);

    // What a person reaches, for the tests.
    QCheckBox* StartAnimBox() const { return startAnim_; }
    QCheckBox* AutoAnimBox() const { return autoAnim_; }
    QCheckBox* PerPageEffectBox() const { return effectAtPage_; }
    QComboBox* LoopCountBox() const { return loopCount_; }
    QComboBox* JumpPageBox() const { return jumpPage_; }
    QComboBox* EffectBox() const { return effect_; }
    QComboBox* MouseModeBox() const { return mouseMode_; }
    QLineEdit* WaitEdit(int which) const { return which == 0 ? time1_ : time2_; }
    QTableWidget* PageGrid() const { return grid_; }
    QLineEdit* PageTimeEdit() const { return pageTime_; }
    QLineEdit* TotalTimeEdit() const { return totalTime_; }
    QScrollBar* PageTimeBar() const { return timeBar_; }
    QScrollBar* TotalTimeBar() const { return totalBar_; }
    QPushButton* DeletePageButton() const { return deletePage_; }
    QPushButton* AddPageButton() const { return addPage_; }
    QPushButton* CopyPageButton() const { return copyPage_; }
    QPushButton* MoveButton(bool later) const { return later ? moveNext_ : movePrev_; }
    QRadioButton* PageModeButton(int mode) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildSettings(QWidget* parent);
    void BuildPageList(QWidget* parent);
    bool Runs() const;
    bool InBoard() const;
    void BeginChange(bool undoable);
    void EndChange(bool undoable);

    void ShowSettings(bool force);
    void ShowLoopCount(std::int32_t count);
    void ShowEffect();
    void ApplyControl(QObject* sender);
    void ApplyNextPageAtCursor();
    void ApplyWait(QLineEdit* edit);
    void StepWaitEdit(QLineEdit* edit, bool up, Qt::KeyboardModifiers modifiers);
    void SetEffectWord(std::int32_t word);
    void RunPreviewTick();

    // The page list (AnimEditPages.cpp).
    void ShowPageList(bool force);
    TPageTimeSet LoadTimes() const;
    void StoreTimes(const TPageTimeSet& set);
    void SelectionRows(std::int32_t& top, std::int32_t& bottom) const;
    void GridClicked();
    void RenamePage();
    void ApplyPageTime();
    void StepPageTimeEdit(bool up, Qt::KeyboardModifiers modifiers);
    void ApplyTotalTime();
    void TimeBarMoved(QScrollBar* bar, int position);
    void AddPage(bool copy);
    void MovePages(bool later);

    TObj* shown_ = nullptr;
    bool busy_ = false;
    bool deleting_ = false;
    bool ticking_ = false;
    bool previewRan_ = false;
    bool fitted_ = false;
    double phase_ = 0;

    QWidget* settingsGroup_ = nullptr;
    QWidget* mouseGroup_ = nullptr;
    QWidget* effectGroup_ = nullptr;
    QCheckBox* runStatus_ = nullptr;
    QCheckBox* startAnim_ = nullptr;
    QCheckBox* autoAnim_ = nullptr;
    QComboBox* loopCount_ = nullptr;
    QLineEdit* time1_ = nullptr;
    QLineEdit* time2_ = nullptr;
    QCheckBox* stepAnim_ = nullptr;
    QCheckBox* autoZeroPage_ = nullptr;
    QRadioButton* pageMode_[3] = {};
    QComboBox* mouseMode_ = nullptr;
    QComboBox* parentMode_ = nullptr;
    QComboBox* jumpPage_ = nullptr;
    QComboBox* dragMode_ = nullptr;
    QCheckBox* nextAtCursor_ = nullptr;
    QComboBox* effect_ = nullptr;
    QComboBox* effectParam_ = nullptr;
    QSlider* effectTime_ = nullptr;
    QCheckBox* effectAtPage_ = nullptr;
    QLabel* preview_ = nullptr;
    QToolButton* pause_ = nullptr;
    QPushButton* close_ = nullptr;
    QTimer* timer_ = nullptr;

    QTableWidget* grid_ = nullptr;
    QLineEdit* pageTime_ = nullptr;
    QScrollBar* timeBar_ = nullptr;
    QLineEdit* totalTime_ = nullptr;
    QScrollBar* totalBar_ = nullptr;
    QPushButton* addPage_ = nullptr;
    QPushButton* copyPage_ = nullptr;
    QPushButton* deletePage_ = nullptr;
    QPushButton* movePrev_ = nullptr;
    QPushButton* moveNext_ = nullptr;
};

}  // namespace tallisk

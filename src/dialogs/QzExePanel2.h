#pragma once
// TQzExePanel2F: one small modal dialog that shows one of several panels: the save format, the exit
// choice, the mail text, the grid and frame styles, loading and saving settings files, the
// scissors' actions and the camera's actions.  A caller sets the panel kind, shows it modally and
// reads the result code of the button pressed (-1: no choice).  One per program (SharedPanel2).
#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

#include "dialogs/QzDialogRules.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace tallisk {

enum TPanel2Kind : std::int32_t {
    Panel2SaveType = 0,
    Panel2Exit = 1,
    Panel2MailText = 2,
    Panel2Grid = 3,
    Panel2LoadSettings = 6,
    Panel2SaveSettings = 7,
    Panel2Scissors = 11,
    Panel2Camera = 12,
};

// The grid panel's four rows: the display style each edits.
inline constexpr std::array<std::int32_t, 4> GridPanelStyles{0, 3, 11, 14};

class TQzExePanel2F final : public QDialog {
public:
    explicit TQzExePanel2F(QWidget* owner = nullptr);
    ~TQzExePanel2F() override;

    // Set by the caller before showing.
    std::int32_t Kind = Panel2SaveType;
    // The open document (save format: a recording file offers its own save; exit: a standalone
    // program saves only over a program file) and whether the board runs as a standalone program.
    std::string DocumentPath;
    bool StandaloneProgram = false;
    // The button's code after closing; -1 when none was chosen.
    std::int32_t ResultCode = -1;

    // Shows the panel of `kind` modally (tracked as the open modal dialog); the result code.
    std::int32_t Run(std::int32_t kind);

    QAbstractButton* Button(const char* name) const;
    QWidget* Panel(std::int32_t kind) const;
    QPlainTextEdit* Memo() const { return memo_; }
    QComboBox* StepBox(std::size_t row) const { return steps_[row]; }
    QComboBox* OpacityBox(std::size_t row) const { return opacities_[row]; }
    QAbstractButton* ColourBox(std::size_t row, std::size_t which) const {
        return colourButtons_[row][which];
    }
    QCheckBox* ConnectorBox() const { return connectors_; }

    // The panels' own handlers, callable without the dialog on screen.
    void LoadGridControls();
    void GridOKBtnClick();
    void SetDefaultGridBtnClick();
    void LoadConfigOKBtnClick();
    void SaveConfigOKBtnClick();
    void MailTextOKBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* BuildSaveTypePanel();
    QWidget* BuildExitPanel();
    QWidget* BuildMemoPanel();
    QWidget* BuildGridPanel();
    QWidget* BuildLoadPanel();
    QWidget* BuildSavePanel();
    QWidget* BuildScissorsPanel();
    QWidget* BuildCameraPanel();
    QPushButton* ResultButton(QWidget* panel, const char* name, const char* caption, std::int32_t code);
    QPushButton* CloseButton(QWidget* panel, const char* name, const char* caption);
    void PrepareKind();
    void CheckPageContent();
    void MouseCheck();
    void PaintColourBox(std::size_t row, std::size_t which);

    std::array<QWidget*, 13> panels_{};
    QPlainTextEdit* memo_ = nullptr;
    std::array<QComboBox*, 4> steps_{};
    std::array<QComboBox*, 4> opacities_{};
    std::array<std::array<QAbstractButton*, 2>, 4> colourButtons_{};
    std::array<std::array<std::uint32_t, 2>, 4> colours_{};
    QCheckBox* connectors_ = nullptr;
    std::array<QRadioButton*, 5> loadChoices_{};
    QCheckBox* takeSize_ = nullptr;
    QRadioButton* saveNamed_ = nullptr;
    QRadioButton* saveStandard_ = nullptr;
    QCheckBox* shortcut_ = nullptr;
    QTimer* mouseCheck_ = nullptr;
    TFloatingPanelCloser closer_;
    bool drawingEmpty_ = true;
    bool backgroundEmpty_ = true;
};

// The program's one multi-panel dialog, made on first use with the main window as owner.
TQzExePanel2F& SharedPanel2();

}  // namespace tallisk

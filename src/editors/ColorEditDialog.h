#pragma once
// The program's one colour dialog: a grid of 256 samples, an RGB and an HSB picture, an eyedropper
// that takes a colour from anywhere on the screen, and, for a part, its transparency and colour
// targets.  Pick mode chooses one free colour for another dialog; part mode edits a part live.
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "editors/ColorEditRules.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QGroupBox;
class QMenu;

namespace tallisk {

class TObj;
class TColorPartEdit;
class TColorPicture;
class TColorSampleGrid;

struct TPictureSheet;

class TColorEditDialogF final : public QDialog {
public:
    explicit TColorEditDialogF(QWidget* owner);
    ~TColorEditDialogF() override;

    // Pick mode: the colour (0x00RRGGBB) is written back when the user presses OK.
    void PickColor(std::uint32_t& colour, const std::string& caption);
    // Part mode on a part (or the board).
    void EditObjColors(TObj& part);
    // Shows the dialog modally; false when it was closed without OK.
    bool Run();
    // Part mode repaints the board at once after each change: the main window's update cycle.
    std::function<void()> RepaintBoard;

    // --- what the controls do (also the tests' road) ---
    void SetColor(std::uint32_t colour);
    std::uint32_t CurrentColor() const { return current_; }
    std::uint32_t BeforeColor() const { return before_; }
    void CommitField(TColorField field);
    void StepField(TColorField field, bool up);
    void SelectSample(std::int32_t index);
    void ResetSamples();
    // The pictures' press and drag.
    void RgbPictureInput(std::int32_t x, std::int32_t y, bool press);
    void HsbPictureInput(std::int32_t x, std::int32_t y, bool press);
    // The eyedropper: started by a button, sampling while the mouse moves, applied on release.
    void StartEyedropper();
    void EyedropperMove(std::int32_t screenX, std::int32_t screenY);
    void EyedropperRelease(bool leftButton);
    bool EyedropperActive() const { return spoid_; }
    // The visible sheet: 0 RGB, 1 samples, 2 HSB.
    std::int32_t Sheet() const;
    void ShowSheet(std::int32_t sheet);
    QLineEdit* FieldEdit(TColorField field) const;
    // Part mode.
    TColorPartEdit* PartEdit() const { return part_.get(); }
    void ChooseTarget(std::int32_t listIndex);
    void TickTransparent(bool ticked);
    void TickSecond(bool ticked);
    void SetTransparencyValue(std::int32_t value);
    void PressOk();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildForm();
    QWidget* BuildSamplesSheet();
    QWidget* BuildPictureSheet(const TPictureSheet& spec);
    QWidget* BuildRgbSheet();
    QWidget* BuildHsbSheet();
    QWidget* BuildPartPanel();
    QLineEdit* MakeField(TColorField field, QWidget* parent);
    std::uint32_t ReadTargetColor();
    void RefreshBoard();
    void RedrawSheet();
    void WriteFields();
    void BuildTargetList();
    void UpdateTargetDisplay();
    void ShowTransparency();

    std::int32_t mode_ = 0;  // 0 not prepared, 1 pick, 2 part
    std::uint32_t current_ = 0;
    std::uint32_t before_ = 0;
    std::uint32_t hsb_ = 0;
    std::uint32_t* callerColour_ = nullptr;
    std::int32_t selectedSample_ = 0;
    bool dragging_ = false;
    bool pressOnBar_ = false;
    bool busy_ = false;
    bool spoid_ = false;
    bool confirmed_ = false;
    TRgbAxis rgbDepth_ = TRgbAxis::Red;
    THsbAxis hsbDepth_ = THsbAxis::Hue;
    std::unique_ptr<TColorPartEdit> part_;

    QTabWidget* pages_ = nullptr;
    TColorSampleGrid* grid_ = nullptr;
    TColorPicture* rgbPicture_ = nullptr;
    TColorPicture* hsbPicture_ = nullptr;
    std::array<QLineEdit*, 9> fields_{};  // samples R, G, B; RGB sheet R, G, B; H, S, B
    std::array<QWidget*, 3> swatches_{};
    std::array<QWidget*, 3> beforeSwatches_{};
    std::array<QPushButton*, 3> eyedroppers_{};
    QWidget* spoidPanel_ = nullptr;
    QGroupBox* targetBox_ = nullptr;
    std::array<QRadioButton*, 8> targetButtons_{};
    QGroupBox* rateBox_ = nullptr;
    QSlider* rateSlider_ = nullptr;
    QLineEdit* rateEdit_ = nullptr;
    QCheckBox* transparentBox_ = nullptr;
    QCheckBox* secondBox_ = nullptr;
    QPushButton* backgroundButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QMenu* sampleMenu_ = nullptr;
};

}  // namespace tallisk

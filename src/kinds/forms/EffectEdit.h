#pragma once
#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QTabWidget;
class QTimer;

namespace tallisk {

class TObj;
class TEffect;
class TColorComboBox;

// The effect dialog of a text part: frame, shadow and blur, colour change and transform of the
// letters, edited on a private copy with a live preview; OK writes it into the part through the
// change hub.
class TEffectEditF : public QDialog {
    Q_OBJECT
public:
    explicit TEffectEditF(QWidget* owner);
    ~TEffectEditF() override;

    void SetPart(TObj* part);
    TEffect* Effect() const { return effect_.get(); }
    double Zoom() const { return zoom_; }
    // The preview as last built (the part's text with the edited effect over the checkerboard).
    const QImage& PreviewImage() const { return preview_; }
    void RebuildPreview();

    QComboBox* NumberBox(const char* name) const;
    QCheckBox* CheckBox(const char* name) const;
    QSlider* ColorBar(int i) const { return colorBars_[i]; }
    QComboBox* ColorTypeBox() const { return colorType_; }
    QComboBox* ZoomBox() const { return zoomBox_; }
    QTabWidget* Tabs() const { return tabs_; }
    void OkClick();
    // Cancel and Esc; waits for a preview being built.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildFirstTab();
    QWidget* BuildBarTab(bool colour);
    void ShowSettings();
    void ParamDataChange();
    void SelectDataChange();
    void ColourChange();
    void ZoomChange(int index);
    void ResetFirstTab();
    void ResetBars(bool colour);
    void TimerTick();
    void Finish();

    TObj* part_ = nullptr;
    std::int32_t page_ = 0;
    std::unique_ptr<TEffect> effect_;
    QImage preview_;
    double zoom_ = 1;
    bool updating_ = false;
    bool busy_ = false;
    bool okPending_ = false;
    bool closePending_ = false;
    QTabWidget* tabs_ = nullptr;
    QPushButton* okBtn_ = nullptr;
    QScrollArea* scrollBox_ = nullptr;
    QLabel* image_ = nullptr;
    QLabel* updateLabel_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QComboBox* colorType_ = nullptr;
    QComboBox* transType_ = nullptr;
    QCheckBox* changeColor_ = nullptr;
    QCheckBox* trans_ = nullptr;
    TColorComboBox* shadowColor_ = nullptr;
    TColorComboBox* frameColor_ = nullptr;
    QSlider* colorBars_[4] = {};
    QSlider* transBars_[4] = {};
    QLabel* colorLabels_[4] = {};
    QLabel* transLabels_[4] = {};
    QLineEdit* colorEdits_[4] = {};
    QLineEdit* transEdits_[4] = {};
    QTimer* timer_ = nullptr;
};

}  // namespace tallisk

#pragma once
#include <QDialog>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QScrollArea;
class QTimer;

namespace tallisk {

class TObj;
class TColorComboBox;
struct TTextBkColorData;

// The frame and background dialog of a text part: frame, background, shadow, text transparency
// and margins for page 0 and for the other pages, edited on a detached copy of the part with a
// live preview; OK writes the records into the part through the change hub.
class TTextBkColorEditF : public QDialog {
    Q_OBJECT
public:
    explicit TTextBkColorEditF(QWidget* owner);
    ~TTextBkColorEditF() override;

    // The part the next showing edits.
    TObj* TargetPart = nullptr;

    // The record the controls show now (page 0 or the other pages).
    TTextBkColorData* CurrentRecord() const;
    TObj* PreviewPart() const { return preview_.get(); }
    const QImage& PreviewImage() const { return previewImage_; }
    QComboBox* Box(const char* name) const;
    QCheckBox* Check(const char* name) const;
    TColorComboBox* ColourBox(const char* name) const;
    void UpdatePreview();
    void OkClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* AddBox(const char* name, const std::vector<std::string>& items, bool entry);
    TColorComboBox* AddColour(const char* name);
    QCheckBox* AddCheck(const char* name, const char* caption);
    void ShowRecord();
    void DataChange(QObject* sender);
    // A typed value is held to what the box allows and written back before it is taken.
    void TypedChange(QComboBox* box, void (*fix)(std::string&));
    void UseOtherPagesClick();
    void PageSelect();
    void SetDefaults();
    void FillBackgrounds();
    // The last row of the background list loads a background file into a new child of the copy.
    void BkTypeSelect(int row);
    bool CanLoadBackground() const;

    std::unique_ptr<TObj> preview_;
    TTextBkColorData* page0_ = nullptr;
    TTextBkColorData* other_ = nullptr;
    bool updating_ = false;
    QImage previewImage_;
    QScrollArea* scrollBox_ = nullptr;
    QLabel* image_ = nullptr;
    QTimer* timer_ = nullptr;
};

}  // namespace tallisk

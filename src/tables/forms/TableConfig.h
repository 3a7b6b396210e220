#pragma once
// The display settings dialog of a table/graph part: the part-wide settings (font, margins,
// background, frame and grid lines) and one tab per display (type, shown range, lines, pictures,
// scales), a live preview, and the display list's add, delete and reorder.  Every change goes into
// the part at once; only OK keeps them, every other close puts back what the dialog found.
#include <QDialog>
#include <QImage>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tables/TableRecords.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabBar;
class QTabWidget;
class QAbstractButton;
class QButtonGroup;

namespace tallisk {

class TObj;
class TTableObjData;
class TColorComboBox;

class TTableConfigF : public QDialog {
    Q_OBJECT
public:
    explicit TTableConfigF(QWidget* owner);
    ~TTableConfigF() override;

    // The table the next showing edits (set before showing).
    TTableObjData* Data = nullptr;

    // The controls by their names ("ColSComboBox", "ChartTypeBtn2", ...), for tests.
    QWidget* Control(const std::string& name) const;
    QTabBar* DisplayTabs() const { return pages_; }
    // The display of the active tab, null when the part has none.
    TTableDisplay* CurrentDisplay() const;

    void AddDisplay();
    void DeleteDisplay();
    void MoveDisplay(int step);
    void ResetToDefaults();
    // OK: the changes stay.
    void Keep();
    void ChooseType(std::int32_t type);
    // Writes every control into the records, keeps scale room, loads again and redraws.
    void DataChange();
    QImage Preview() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void BuildSettingsTabs(QTabWidget* tabs);
    QWidget* BuildDisplayPanel();
    QWidget* BuildScaleSheet(bool y);
    QComboBox* List(const char* name, const std::vector<std::string>& items = {});
    QSpinBox* Number(const char* name, int low, int high);
    QCheckBox* Check(const char* name, const char* caption);
    QLineEdit* Text(const char* name);
    TColorComboBox* Colour(const char* name);
    void FillLists();
    void LoadControls();
    void LoadDisplay(TTableDisplay& d);
    void StoreDisplay(TTableDisplay& d);
    void DrawPreview();
    void SetHints();

    template <class T>
    T* Get(const char* name) const {
        return static_cast<T*>(Control(name));
    }

    std::map<std::string, QWidget*> controls_;
    QTabBar* pages_ = nullptr;
    QTabWidget* base_ = nullptr;
    QTabWidget* scales_ = nullptr;
    QButtonGroup* types_ = nullptr;
    QLabel* preview_ = nullptr;
    QImage previewImage_;
    TTableSettings savedSettings_;
    std::unique_ptr<std::vector<TTableDisplay>> savedDisplays_;
    // The font the list shows; the stored name is only replaced when the user picks another.
    QString shownFont_;
    bool loading_ = false;
    bool showing_ = true;
};

// Opens the dialog on a table/graph part, modally, and passes the outcome on to the board.
void EditTableSettings(TObj& part);

}  // namespace tallisk

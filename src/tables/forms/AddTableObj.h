#pragma once
// The create-table dialog: the user marks a range on an empty type grid and presses a type button;
// the dialog makes the table/graph part.
#include <QDialog>

class QCheckBox;
class QTableWidget;

namespace tallisk {

class TObj;
enum class TNewTableKind;

class TAddTableObjF : public QDialog {
    Q_OBJECT
public:
    explicit TAddTableObjF(QWidget* owner);

    // The part that receives the new one (null: the open board), and the part made (null when
    // the dialog was cancelled).
    TObj* TargetParent = nullptr;
    TObj* CreatedPart = nullptr;

    QTableWidget* Grid() const { return grid_; }
    // Headers and caption for the marked range.
    void UpdateLabels();
    // Makes the part of that kind from the marked range and closes.
    void Create(TNewTableKind kind);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableWidget* grid_ = nullptr;
    QCheckBox* inputEnabled_ = nullptr;
    QCheckBox* minLabel_ = nullptr;
};

// Shows the dialog for a new part under `parent` (null: the open board); the part made, or null.
TObj* AddTableByDialog(TObj* parent);

}  // namespace tallisk

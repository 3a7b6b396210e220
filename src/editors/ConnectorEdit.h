#pragma once
// The connector editor: a modal dialog over one part that edits its connectors (position, radius,
// kind, bound variable; add, delete, pick and drag in a preview) or, in figure mode, the outline
// points of a figure part.
#include <QDialog>
#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>

#include "editors/ConnectorEditRules.h"

class QComboBox;
class QListWidget;
class QPushButton;
class QLabel;

namespace tallisk {

class TObj;
class TDrawObjData;
class TConnectorPreview;

class TConnectorEditF final : public QDialog {
public:
    explicit TConnectorEditF(QWidget* owner);
    ~TConnectorEditF() override;

    // Shows the dialog modally on the part; figure mode edits a figure's points and makes the whole
    // edit one undo step.  False when the part left the board meanwhile (a peer deleted it).
    bool Edit(TObj& part, bool figureMode);
    // A part leaves the board: an edit of it or of a part inside it ends at once.
    void ForgetPart(TObj& part);

    // What a person reaches, for the tests.
    QListWidget* List() const { return list_; }
    QComboBox* PositionBox() const { return position_; }
    QComboBox* KindBox() const { return kind_; }
    QComboBox* SizeBox() const { return size_; }
    QComboBox* VariableBox() const { return variable_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* DeleteButton() const { return delete_; }
    QWidget* Preview() const;
    std::int32_t Selected() const { return selected_; }
    double ViewScale() const { return scale_; }
    // Hooks the tests use to act while the dialog runs; called once the dialog is shown.
    std::function<void()> OnShown;

    // The operations behind the controls.
    void FillList(std::int32_t index);
    void SelectLine(std::int32_t line, bool fromUser);
    void ApplyFields();
    void AddElement();
    void DeleteElement();
    void StepSelected(TEditArrow arrow);
    void PreviewPress(std::int32_t x, std::int32_t y);
    void PreviewMove(std::int32_t x, std::int32_t y);
    void PreviewRelease();
    void DrawPreview();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Prepare();
    void Finish();
    TDrawObjData* Figure() const;
    // The elements' positions: connectors, or in figure mode the points.
    std::vector<TEditPoint> Elements() const;
    std::int32_t ElementCount() const;
    TEditPoint ElementAt(std::int32_t index) const;
    void MoveElement(std::int32_t index, TEditPoint to);
    std::string LineOf(std::int32_t index) const;
    void ShowPositionText(const std::string& text);
    void ApplyPointFields();
    void RelinkAfterListChange();

    QListWidget* list_ = nullptr;
    QComboBox* position_ = nullptr;
    QComboBox* kind_ = nullptr;
    QComboBox* size_ = nullptr;
    QComboBox* variable_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    QLabel* variableLabel_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    TConnectorPreview* preview_ = nullptr;

    TObj* part_ = nullptr;
    bool figureMode_ = false;
    std::unique_ptr<TObj> undoCopy_;
    std::int32_t selected_ = -1;
    double scale_ = 1;
    double offsetX_ = 0;
    double offsetY_ = 0;
    bool dragging_ = false;
    std::int32_t pressX_ = 0;
    std::int32_t pressY_ = 0;
    TEditPoint dragStart_;
    bool busy_ = false;
};

}  // namespace tallisk

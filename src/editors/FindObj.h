#pragma once
// The part search window: the parts whose texts hold a keyword, in a grid sorted by any column; a
// click shows the part, turning its parent's pages to one that shows it, and selects it.
#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

class QComboBox;
class QTableWidget;

namespace tallisk {

class TObj;

class TFindObjF final : public QWidget {
public:
    explicit TFindObjF(QWidget* owner);

    void Search();
    // The run-mode selection changed: it becomes the current part and fills the keyword box.
    void SyncToSelection();
    // Brings a part into view (its parent's and ancestors' pages) and selects it.
    void ShowPart(TObj& part);
    // A part is deleted: its row empties and it is no longer the current part.
    void ForgetPart(TObj& part);
    // A click (or Space) on a grid row.
    void ClickCell(int row, int column);
    void SortBy(int column);

    QComboBox* KeywordBox() const { return keyword_; }
    QTableWidget* Grid() const { return grid_; }
    TObj* CurrentPart() const { return current_; }
    const std::vector<TObj*>& ShownOrder() const { return shown_; }
    int MarkedRow() const { return marked_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillGrid();
    void MarkCurrentRow();
    void TurnPagesTo(TObj& part, std::int32_t page);
    void SetKeywordText(const QString& text);

    QComboBox* keyword_ = nullptr;
    QTableWidget* grid_ = nullptr;
    TObj* current_ = nullptr;
    std::vector<TObj*> matches_;
    std::vector<TObj*> shown_;
    std::string lastKeyword_;
    int sortColumn_ = 0;
    int marked_ = 0;
};

}  // namespace tallisk

#pragma once
// TPageSelectF: the page list "ページ一覧", a stay-on-top tool window with every page of the open
// board as a thumbnail in a scrolling grid.  A click shows a page, a click past the last page adds
// one, a drag scrolls the grid or, inside the blue frame of a zoomed view, pans the view.  The
// change hub only marks thumbnails stale; the run tick renders at most one per tick.
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "dialogs/DialogServices.h"
#include "dialogs/PageSelectLayout.h"
#include "imaging/Rect.h"
#include "parts/Services.h"

class QPushButton;

namespace tallisk {

class TImg;
class TObj;

enum TPageSelectButton : std::int32_t {
    AddNewPageBtn,
    AddSamePageBtn,
    DeletePageBtn,
    MoveToPrvBtn,
    MoveToNextBtn,
    ShuffleBtn,
    StartSlidShowBtn,
    AnimConfigBtn,
    ZoomOutBtn,
    ZoomInBtn,
    MoveToPage0Btn,
    CloseBtn,
    PageSelectButtonCount
};

class TPageSelectF final : public QWidget {
public:
    explicit TPageSelectF(QWidget* owner = nullptr);
    ~TPageSelectF() override;

    // --- observer operations: they only mark thumbnails stale ---
    void InvalidatePage(std::int32_t page);
    void OnObjChanged(TObj& part, std::int32_t page);
    void OnObjImageChanged(TObj& part, std::int32_t page);
    void OnPropertyChanged(TObj& part, std::int32_t code);
    void OnObjReplaced(TObj* oldPart, TObj* newPart);
    void OnObjVFileChanged(TObj& part);
    void OnPageListChanged(TObj& part, std::int32_t from, std::int32_t to);
    void OnCurrentPageChanged();
    void Relayout();
    void ClearThumbnails();
    // The per-tick render step: at most one stale page.
    void UpdateThumbnails();
    // The page under a client point, the point rewritten into that page's pixels from its centre.
    std::int32_t PageAtPoint(std::int32_t& x, std::int32_t& y);

    void ComputeLayout(bool snap);
    void ScrollToCurrentPage();
    IntRect ViewFrameRect();
    // The kept thumbnail of the page (null when none of the current size), and its stale mark.
    const TImg* GetThumbnail(std::int32_t page) const;
    bool IsPageStale(std::int32_t page) const;

    void PageBtnClick(TPageSelectButton button);
    void SetColumns(std::int32_t columns);
    std::int32_t Columns() const { return columns_; }
    const TPageGrid& Grid() const { return grid_; }
    QPushButton* Button(TPageSelectButton id) const { return buttons_[static_cast<std::size_t>(id)]; }
    // The grid's own widget: clicks and drags land there.
    QWidget* GridArea() const;
    // The page list state word of the board settings: bit 8 shown, low byte the column count.
    void WriteStateWord(bool visible);

    // Pointer gestures of the grid (client pixels of the grid area).
    void GridMouseDown(std::int32_t x, std::int32_t y);
    void GridMouseMove(std::int32_t x, std::int32_t y);
    void GridMouseUp(std::int32_t x, std::int32_t y);
    // Paints the rectangle of the grid area into `canvas` (placed at the rectangle).
    void PaintRect(TImg& canvas, const IntRect& rect);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class TGridArea;
    TObj* Board() const;
    void FollowBoard();
    void GrowLists(std::int32_t size);
    void MarkWherePartShows(TObj& part);
    void RepaintAll();
    void RememberBounds();
    std::int32_t StatusHeight() const;

    TGridArea* area_ = nullptr;
    TObj* shownBoard_ = nullptr;
    std::array<QPushButton*, PageSelectButtonCount> buttons_{};
    std::int32_t columns_ = 1;
    TPageGrid grid_;
    std::vector<std::unique_ptr<TImg>> thumbnails_;
    std::vector<std::int32_t> ids_;
    std::vector<bool> stale_;
    bool workPending_ = false;
    bool fullRepaint_ = false;
    bool refreshNow_ = false;
    std::int32_t roundRobin_ = -1;
    // The pointer gesture.
    bool buttonDown_ = false;
    bool dragging_ = false;
    std::int32_t downX_ = 0, downY_ = 0, downOffset_ = 0;
    std::int32_t gesture_ = 0;
    IntRect downView_, draggedView_, lastFrame_;
};

// The page list as the rest of the program reaches it: made by the first command 7, then kept.
class TPageListHost final : public TPageListServices, public TPageListWindow {
public:
    TPageListHost();
    ~TPageListHost() override;
    TPageSelectF* Form() const { return form_.get(); }

    void TogglePageList() override;
    void ClearThumbnails() override;
    bool Exists() override { return form_ != nullptr; }
    void OnObjChanged(TObj& part, std::int32_t page) override;
    void OnObjVFileChanged(TObj& part, const std::string& fileName) override;
    void OnObjImageChanged(TObj& part, std::int32_t page) override;
    void OnPropertyChanged(TObj& part, std::int32_t code) override;
    void OnPageListChanged(TObj& board, std::int32_t from, std::int32_t to) override;
    void OnObjReplaced(TObj* oldPart, TObj* newPart, std::int32_t page) override;
    void InvalidatePage(std::int32_t page) override;
    void Relayout() override;
    bool Visible() override;
    void UpdateThumbnails() override;
    void OnCurrentPageChanged(std::int32_t page) override;

private:
    std::unique_ptr<TPageSelectF> form_;
};

}  // namespace tallisk

/*
 * Shows the board's pages as a scrollable grid of thumbnails above a row of page commands, with a
 * small host that creates the window and passes notices to it. Change notices mark pages as stale
 * in three lists kept in step by page index: picture, page id and stale mark. UpdateThumbnails
 * draws at most one stale page per call, so it needs calling repeatedly, and then asks for a
 * repaint of that cell. Painting copies the kept pictures and marks pages that have none, which
 * feeds the next update. Layout, hit testing and painting share grid_, which ComputeLayout
 * refreshes from the window size and the board.
 */
#include "dialogs/PageSelect.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/Placement.h"
#include "common/TimeOfDay.h"
#include "dialogs/BoardKeys.h"
#include "dialogs/InputDlg.h"
#include "files/forms/BoardDrop.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// Stands for "no page" where a page id is expected: in OnPageListChanged it tells an insertion or
// a removal from a move, and in ids_ it fills slots beyond the board's pages.
constexpr std::int32_t NoPageId = 0xFFFFF;
constexpr std::int32_t CodePagePosition = 131;
constexpr std::int32_t CommandAnimEditor = 6;
// Lies just above the low byte, which holds the column count: 259 reads as visible with 3 columns.
constexpr std::int32_t StateVisible = 256;
constexpr std::uint32_t White = 0xFFFFFFFF, Black = 0xFF000000, Blue = 0xFF0000FF, Grey = 0xFFE0E0E0;
// Thumbnails rest while the board is drawn on, and for this long after the last release there.
constexpr std::int32_t SettleMs = 500;

struct ButtonText {
    TPageSelectButton Id;
    const char* Caption;
    const char* Hint;
};

constexpr ButtonText kButtons[] = {
    {AddNewPageBtn, "追加",
     "選択中のページと同じ背景を持ったページを表示中のページの後ろに追加します。 "
     "背景は消しゴムダイアログでの背景をクリアボタンやページをクリアボタンで消すことが出来ます。前に追加した"
     "い場"
     "合は、追加してから前に移動ﾎﾞﾀﾝを押して下さい。 "},
    {AddSamePageBtn, "複写",
     "表示中のページと同じページを追加します。ページ内の部品も同じ部品としてページに配置されます。"},
    {DeletePageBtn, "削除", "表示中のページを削除します。"},
    {MoveToPrvBtn, "前へ", "表示中のページを１つ前に移動します。"},
    {MoveToNextBtn, "後へ", "表示中のページを１つ後ろに移動します。"},
    {ShuffleBtn, "編集",
     "ページの移動、シャフル、削除や保存を行います。開始ページと終了ページ、移動先ページ等を設定してからボタ"
     "ンを"
     "クリックで実行します。 "},
    {StartSlidShowBtn, "自動",
     "自動\\nページを自動で更新します。ネットワーク接続先のページに自動で合わせる設定やスライドショーの実行が"
     "出来"
     "ます。スライドショー実行中はﾍﾟｰｼﾞ番号が緑になります。ﾍﾟｰｼﾞ番号ｸﾘｯｸやﾍﾟｰｼﾞ変更で停止します。"},
    {AnimConfigBtn, "動き", "アニメーション設定を表示します。ページごとの時間等が設定出来ます。"},
    {ZoomOutBtn, "縮小", "表示を縮小します。"},
    {ZoomInBtn, "拡大", "表示を拡大します。"},
    {MoveToPage0Btn, "先頭へ", "先頭の０ページに移動します。"},
    {CloseBtn, "閉じる",
     "ﾀﾞｲｱﾛｸﾞを閉じる\\nﾀﾞｲｱﾛｸﾞを閉じて戻ります。青い[X]の場合は右ｸﾘｯｸやﾏｳｽを外側に移動でもｷｬﾝｾﾙ可能です。"},
};

// Right and bottom edges are exclusive, so rectangles that only touch do not meet: {0,0,10,10} and
// {10,0,20,10} give false.
bool Meets(const IntRect& a, const IntRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

IntRect Grown(const IntRect& r, std::int32_t by) {
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// The list placed through the shared dialog placement.
class TPlacedWidget final : public PlacedDialog {
public:
    explicit TPlacedWidget(QWidget& widget) : widget_(widget) {}
    // Measured with the window frame, because QWidget::move also places the frame's corner and not
    // the client area.
    int Width() const override { return widget_.frameGeometry().width(); }
    int Height() const override { return widget_.frameGeometry().height(); }
    void SetPosition(int left, int top) override { widget_.move(left, top); }

private:
    QWidget& widget_;
};

// The QImage borrows the pixels without copying them, so the picture has to outlive it.
QImage AsQImage(const TImg& image) {
    return QImage(reinterpret_cast<const uchar*>(image.Pixels.get()), image.Width, image.Height,
                  image.Width * 4, QImage::Format_ARGB32);
}

}  // namespace

// The grid of thumbnails: paints through the list's PaintRect and hands it the pointer.
class TPageSelectF::TGridArea final : public QWidget {
public:
    explicit TGridArea(TPageSelectF& list) : QWidget(&list), list_(list) {
        setMouseTracking(false);
        setAcceptDrops(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const QRect r = event->rect();
        // The canvas carries the exposed rectangle as its place, so PaintRect can work in grid
        // coordinates and the result goes back at r's corner. QRect::right() and bottom() name the
        // last pixel inside, hence the + 1: a strip 10 pixels wide from 0 has right() 9 and gives
        // 0..10.
        TImg canvas(IntRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        // Stays visible between the cells, and everywhere when there is no board, since PaintRect
        // then returns at once.
        canvas.Fill(White);
        list_.PaintRect(canvas, canvas.PlaceRect);
        QPainter painter(this);
        painter.drawImage(r.topLeft(), AsQImage(canvas));
    }
    void mousePressEvent(QMouseEvent* event) override {
        list_.GridMouseDown(event->position().toPoint().x(), event->position().toPoint().y());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        list_.GridMouseMove(event->position().toPoint().x(), event->position().toPoint().y());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        list_.GridMouseUp(event->position().toPoint().x(), event->position().toPoint().y());
    }
    // What other programs drop on a page goes onto that page, where it was let go.
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (BoardTakesDrop(*event->mimeData())) event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (BoardTakesDrop(*event->mimeData())) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        std::int32_t x = event->position().toPoint().x(), y = event->position().toPoint().y();
        // Has to come before the drop is handled: PageAtPoint turns x and y from grid pixels into
        // board coordinates in place, and the QPoint below is built from the converted values.
        const TPageDropTarget target{list_.PageAtPoint(x, y)};
        if (HandleBoardDrop(*event->mimeData(), QPoint(x, y), &target)) event->acceptProposedAction();
    }
    void wheelEvent(QWheelEvent* event) override {
        // The wheel turns the board's pages as it does over the board.
        if (TObj* board = list_.Board()) {
            const std::int32_t step = event->angleDelta().y() > 0 ? -1 : 1;
            // At the first or last page a further turn gives the current page again, and the board
            // is left alone.
            const std::int32_t page = std::clamp(board->CurPage + step, 0, board->PageCount() - 1);
            if (page != board->CurPage) board->ChangePagePos(nullptr, -1, page);
        }
    }

private:
    TPageSelectF& list_;
};

TPageSelectF::TPageSelectF(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QString::fromUtf8("ページ一覧"));
    setMinimumSize(220, 120);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    area_ = new TGridArea(*this);
    area_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(area_, 1);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const ButtonText& b : kButtons) {
        auto* button = new QPushButton(QString::fromUtf8(b.Caption), this);
        button->setToolTip(QString::fromUtf8(b.Hint));
        button->setFixedSize(52, 50);
        // Keeps the focus off the buttons, so key presses reach the list's own keyPressEvent,
        // which forwards them to the board.
        button->setFocusPolicy(Qt::NoFocus);
        // Stored by id and not by position, so the order of kButtons only decides the order on
        // screen.
        buttons_[static_cast<std::size_t>(b.Id)] = button;
        row->addWidget(button);
        const TPageSelectButton id = b.Id;
        connect(button, &QPushButton::clicked, this, [this, id] { PageBtnClick(id); });
    }
    row->addStretch();
    row->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
    layout->addLayout(row);
    // The column count the board settings remember.
    if (QzExeDM) {
        // The low byte holds the count; 0 or a value above 10 falls back to one column.
        const std::int32_t n = QzExeDM->Settings.PageListState & 0xFF;
        columns_ = n >= 1 && n <= 10 ? n : 1;
    }
    if (StandaloneProgramMode)
        for (const TPageSelectButton id : {AddNewPageBtn, AddSamePageBtn, DeletePageBtn, MoveToPrvBtn,
                                           MoveToNextBtn, ShuffleBtn, AnimConfigBtn})
            Button(id)->setEnabled(false);
    resize(666, 293);
    // Noted here so that the first FollowBoard does not take the present board for a new one.
    shownBoard_ = Board();
}

TPageSelectF::~TPageSelectF() = default;

QWidget* TPageSelectF::GridArea() const { return area_; }

// Asked for on each use instead of being kept, because the board can be replaced or be missing;
// callers have to handle null.
TObj* TPageSelectF::Board() const { return QzExeDM ? QzExeDM->Board : nullptr; }

// Runs first in PaintRect and UpdateThumbnails, before they use the lists. The -1 in roundRobin_
// makes the next update start at the new board's current page without the settling pause.
void TPageSelectF::FollowBoard() {
    // Another board in the window: nothing kept belongs to it.
    if (Board() == shownBoard_) return;
    shownBoard_ = Board();
    thumbnails_.clear();
    ids_.clear();
    stale_.clear();
    grid_.Offset = 0;
    roundRobin_ = -1;
    workPending_ = true;
}

// Whatever height the grid area leaves over, which is the button row.
std::int32_t TPageSelectF::StatusHeight() const { return height() - area_->height(); }

// Lengthens the three lists together and never shortens them. New slots start without a picture
// and not stale; their ids come from the board, or stay NoPageId past its last page.
void TPageSelectF::GrowLists(std::int32_t size) {
    if (size <= static_cast<std::int32_t>(thumbnails_.size())) return;
    TObj* board = Board();
    const auto from = static_cast<std::int32_t>(thumbnails_.size());
    thumbnails_.resize(static_cast<std::size_t>(size));
    stale_.resize(static_cast<std::size_t>(size), false);
    ids_.resize(static_cast<std::size_t>(size), NoPageId);
    if (board)
        for (std::int32_t i = from; i < size && i < board->PageCount(); ++i)
            ids_[static_cast<std::size_t>(i)] = board->GetPageId(i);
}

// A negative page marks every slot, after growing the lists to the board's page count. Nothing is
// drawn here, so this is cheap enough to call from notices and from painting.
void TPageSelectF::InvalidatePage(std::int32_t page) {
    if (page >= 0) {
        GrowLists(page + 1);
        stale_[static_cast<std::size_t>(page)] = true;
    } else if (TObj* board = Board()) {
        GrowLists(board->PageCount());
        std::fill(stale_.begin(), stale_.end(), true);
    }
    workPending_ = true;
}

// One part can show on several pages, so each page is asked. Pages already stale are skipped
// first, which saves the ShowsAtPagePos call.
void TPageSelectF::MarkWherePartShows(TObj& part) {
    TObj* board = Board();
    if (!board) return;
    for (std::int32_t page = 0; page < board->PageCount(); ++page)
        if (!IsPageStale(page) && board->ShowsAtPagePos(&part, page)) InvalidatePage(page);
}

// A part lying directly on the board with a known page costs one page. A nested part, or a
// negative page, needs the search through all pages.
void TPageSelectF::OnObjChanged(TObj& part, std::int32_t page) {
    if (part.Parent && part.Parent == Board() && page >= 0)
        InvalidatePage(page);
    else
        MarkWherePartShows(part);
}

void TPageSelectF::OnObjImageChanged(TObj& part, std::int32_t page) {
    if (&part == Board())
        InvalidatePage(page);
    else
        MarkWherePartShows(part);
}

// A changed page position leaves the thumbnails valid: only the caption and the blue frame move,
// so a repaint is enough. Other properties of the board redraw its current page.
void TPageSelectF::OnPropertyChanged(TObj& part, std::int32_t code) {
    TObj* board = Board();
    if (&part != board) return MarkWherePartShows(part);
    if (code == CodePagePosition) {
        fullRepaint_ = workPending_ = true;
        return;
    }
    InvalidatePage(board->CurPage);
}

void TPageSelectF::OnObjReplaced(TObj* oldPart, TObj* newPart) {
    if (oldPart) MarkWherePartShows(*oldPart);
    if (newPart) MarkWherePartShows(*newPart);
}

void TPageSelectF::OnObjVFileChanged(TObj& part) {
    if (&part == Board())
        InvalidatePage(-1);
    else
        MarkWherePartShows(part);
}

// Keeps pictures, ids and marks in step with the board's page order, so that a moved page keeps
// its thumbnail. NoPageId as `from` means page `to` was inserted, NoPageId as `to` means page
// `from` was removed, and two real ids move `from` to the slot of `to`. Ids that are not in the
// lists leave them unchanged.
void TPageSelectF::OnPageListChanged(TObj& part, std::int32_t from, std::int32_t to) {
    TObj* board = Board();
    if (&part != board) return MarkWherePartShows(part);
    const auto slotOf = [this](std::int32_t id) -> std::int32_t {
        const auto at = std::find(ids_.begin(), ids_.end(), id);
        return at == ids_.end() ? -1 : static_cast<std::int32_t>(at - ids_.begin());
    };
    const auto size = static_cast<std::int32_t>(ids_.size());
    if (from == NoPageId) {
        // The board already holds the new page, so its index there is the slot to open. An index
        // at or past the list's end is left for GrowLists to fill later.
        const std::int32_t at = board->FindPageById(to);
        if (at >= 0 && at < size) {
            // The empty picture needs no stale mark: PaintRect marks the page when it finds
            // nothing to draw.
            thumbnails_.insert(thumbnails_.begin() + at, nullptr);
            ids_.insert(ids_.begin() + at, to);
            stale_.insert(stale_.begin() + at, false);
        }
    } else {
        const std::int32_t fromSlot = slotOf(from);
        if (fromSlot < 0) return;
        const std::int32_t toSlot = to == NoPageId ? -1 : slotOf(to);
        if (to != NoPageId && toSlot < 0) return;
        if (to == NoPageId) {
            thumbnails_[static_cast<std::size_t>(fromSlot)].reset();
            // The last slot is kept and marked for redrawing instead of being erased, so the lists
            // do not become empty here.
            if (size < 2) {
                stale_[0] = true;
            } else {
                thumbnails_.erase(thumbnails_.begin() + fromSlot);
                ids_.erase(ids_.begin() + fromSlot);
                stale_.erase(stale_.begin() + fromSlot);
            }
            // With a single page left its id is read again from the board, so that slot 0 matches
            // the page that is there now.
            if (board->PageCount() == 1 && !ids_.empty()) ids_[0] = board->GetPageId(0);
        } else {
            auto thumb = std::move(thumbnails_[static_cast<std::size_t>(fromSlot)]);
            const bool mark = stale_[static_cast<std::size_t>(fromSlot)];
            thumbnails_.erase(thumbnails_.begin() + fromSlot);
            ids_.erase(ids_.begin() + fromSlot);
            stale_.erase(stale_.begin() + fromSlot);
            // toSlot was looked up before the erase, so the page lands on the index the target
            // had. With ids 10, 20, 30, moving 10 to 30 gives 20, 30, 10, and moving 30 to 10
            // gives 30, 10, 20.
            thumbnails_.insert(thumbnails_.begin() + toSlot, std::move(thumb));
            ids_.insert(ids_.begin() + toSlot, from);
            stale_.insert(stale_.begin() + toSlot, mark);
        }
    }
    fullRepaint_ = workPending_ = true;
}

void TPageSelectF::OnCurrentPageChanged() {
    TObj* board = Board();
    if (board && SimMainF && SimMainF->SelectedPart) InvalidatePage(board->CurPage);
    ScrollToCurrentPage();
}

void TPageSelectF::Relayout() { RepaintAll(); }

// The lists fill again by themselves: the repaint finds no pictures, InvalidatePage grows the
// lists and reads the ids anew, and UpdateThumbnails draws page by page.
void TPageSelectF::ClearThumbnails() {
    thumbnails_.clear();
    ids_.clear();
    stale_.clear();
    RepaintAll();
}

void TPageSelectF::RepaintAll() { area_->update(); }

// A picture of another size than the present cells counts as missing. That is how a change of
// columns or window size gets thumbnails redrawn without marking them one by one.
const TImg* TPageSelectF::GetThumbnail(std::int32_t page) const {
    if (page < 0 || page >= static_cast<std::int32_t>(thumbnails_.size())) return nullptr;
    const TImg* thumb = thumbnails_[static_cast<std::size_t>(page)].get();
    if (!thumb || thumb->Width != grid_.ThumbWidth || thumb->Height != grid_.ThumbHeight) return nullptr;
    return thumb;
}

bool TPageSelectF::IsPageStale(std::int32_t page) const {
    return page >= 0 && page < static_cast<std::int32_t>(stale_.size()) &&
           stale_[static_cast<std::size_t>(page)];
}

// Feeds the present offset back in, so the scroll position carries over; `snap` is passed on and
// may change it. Without a board the old grid stays.
void TPageSelectF::ComputeLayout(bool snap) {
    TObj* board = Board();
    if (!board) return;
    grid_ = ComputePageGrid(width(), height(), StatusHeight(), columns_, board->Width, board->Height,
                            grid_.Offset, snap, board->PageCount());
}

// Does nothing while the window is hidden; showEvent calls it again when the list appears.
void TPageSelectF::ScrollToCurrentPage() {
    TObj* board = Board();
    if (!board || !isVisible()) return;
    ComputeLayout(false);
    const std::int32_t offset = OffsetShowingPage(grid_, board->CurPage);
    if (offset != grid_.Offset) {
        grid_.Offset = offset;
        RepaintAll();
    }
}

// The part of the current page that the main view shows, scaled into that page's cell. While the
// button is down it follows draggedView_, so the frame moves with the pointer even before ViewRect
// has changed.
IntRect TPageSelectF::ViewFrameRect() {
    TObj* board = Board();
    if (!board || !QzExeDM) return {};
    const IntRect cell = grid_.Cell(board->CurPage);
    const IntRect view = buttonDown_ ? draggedView_ : QzExeDM->ViewRect;
    const std::int32_t vw = std::max(QzExeDM->ViewWidth, 1), vh = std::max(QzExeDM->ViewHeight, 1);
    // A view that covers the whole image is framed with the cell itself, which avoids rounding
    // gaps and a frame larger than the cell.
    if (view.left <= 0 && view.top <= 0 && view.right >= vw && view.bottom >= vh) return cell;
    const double fx = static_cast<double>(grid_.ThumbWidth) / vw,
                 fy = static_cast<double>(grid_.ThumbHeight) / vh;
    // With a view 800 wide and thumbnails 200 wide fx is 0.25, so a view from 400 to 800 is framed
    // from 100 to 200 pixels right of the cell's left edge.
    return {cell.left + static_cast<std::int32_t>(view.left * fx),
            cell.top + static_cast<std::int32_t>(view.top * fy),
            cell.left + static_cast<std::int32_t>(view.right * fx),
            cell.top + static_cast<std::int32_t>(view.bottom * fy)};
}

// Draws only the cells that meet `rect` and renders no page itself, which keeps painting quick. A
// page without a usable picture is marked and stays blank until UpdateThumbnails has drawn it.
void TPageSelectF::PaintRect(TImg& canvas, const IntRect& rect) {
    FollowBoard();
    TObj* board = Board();
    if (!board) return;
    // Set while painting, so a repaint after a page change also brings the caption up to date.
    setWindowTitle(QString::fromStdString(PageListCaption(board->PagePos, board->PageCount())));
    ComputeLayout(false);
    const std::int32_t n = grid_.Columns, pages = board->PageCount();
    const IntRect area{0, 0, area_->width() - 4, area_->height() - 4};
    const std::int32_t p = grid_.Pitch();
    const std::int32_t firstLine = grid_.Offset / p;
    const std::int32_t lines = (grid_.Horizontal ? area.right : area.bottom) / p + 2;
    for (std::int32_t line = firstLine; line < firstLine + lines; ++line) {
        for (std::int32_t k = 0; k < n; ++k) {
            const std::int32_t page = line * n + k;
            const IntRect cell = grid_.Cell(page);
            // Tested one pixel larger than the cell, because the black outline lies just outside
            // it.
            if (!Meets(Grown(cell, 1), rect)) continue;
            if (page < pages) {
                if (const TImg* thumb = GetThumbnail(page))
                    thumb->DrawOnto(canvas, cell, 255);
                else
                    InvalidatePage(page);
            } else {
                // Cells past the last page are grey; a click on one adds a page, see GridMouseUp.
                canvas.FillRect(cell, Grey);
            }
            canvas.FrameRect(Grown(cell, 1), Black);
            if (grid_.Horizontal) {
                TImg number(IntRect{0, 0, 120, 40});
                number.DrawText(" " + std::to_string(page), 40, 0x000000, false);
                number.DrawOnto(canvas, cell, 255);
            }
        }
    }
    if (board->CurPage < pages) {
        const IntRect frame = ViewFrameRect();
        canvas.FrameRect(Grown(frame, 1), Blue);
        canvas.FrameRect(frame, Blue);
        canvas.FrameRect(Grown(frame, -1), White);
        lastFrame_ = frame;
    }
}

// Draws at most one page per call, so a board with many pages does not block the window. The
// search goes round from the page after the last one drawn, which gives each stale page its turn
// even when one keeps changing.
void TPageSelectF::UpdateThumbnails() {
    FollowBoard();
    if (!workPending_) return;
    TObj* board = Board();
    if (!board) return;
    if (refreshNow_) {
        // Used up by one call: it skips both the held button test and the settling pause.
        refreshNow_ = false;
    } else {
        TBoardWindowServices& window = BoardWindowServices();
        if (window.MouseButtonHeld()) return;
        const std::int32_t released = window.LastReleaseTime();
        // A fresh start, with roundRobin_ at -1, does not wait, so a newly shown list fills at
        // once.
        if (released >= 0 && roundRobin_ != -1) {
            const std::int32_t elapsed = MsSince(released);
            // A negative elapsed time does not hold the work back.
            if (elapsed >= 0 && elapsed < SettleMs) return;
        }
    }
    if (roundRobin_ == -1) {
        ComputeLayout(true);
        ScrollToCurrentPage();
        // One before the current page, because the search below begins at roundRobin_ + 1 and so
        // reaches the current page first.
        roundRobin_ = board->CurPage - 1;
    }
    const auto size = static_cast<std::int32_t>(stale_.size());
    std::int32_t page = -1;
    for (std::int32_t step = 1; step <= size; ++step) {
        // The remainder keeps the index valid even when the lists have become shorter than
        // roundRobin_.
        const std::int32_t at = ((roundRobin_ + step) % size + size) % size;
        if (stale_[static_cast<std::size_t>(at)]) {
            page = at;
            break;
        }
    }
    // Nothing is stale. A pending repaint goes out first and workPending_ stays set, since
    // painting may mark more pages; the following call without stale pages ends the work.
    if (page < 0) {
        if (fullRepaint_) {
            fullRepaint_ = false;
            RepaintAll();
        } else {
            workPending_ = false;
        }
        return;
    }
    roundRobin_ = page;
    ComputeLayout(false);
    const IntRect cell = grid_.Cell(page);
    const IntRect area{0, 0, area_->width() - 4, area_->height() - 4};
    auto& kept = thumbnails_[static_cast<std::size_t>(page)];
    // Only pages in sight keep a picture. For the others it is dropped and the mark cleared all
    // the same, which bounds the memory used; PaintRect marks them again when they scroll into
    // view.
    if (page < board->PageCount() && Meets(cell, area)) {
        // Must go before rendering, because the kept picture is reused and would otherwise have
        // the old cell size.
        if (kept && (kept->Width != grid_.ThumbWidth || kept->Height != grid_.ThumbHeight)) kept.reset();
        if (!kept) kept = std::make_unique<TImg>(grid_.ThumbWidth, grid_.ThumbHeight);
        // Only the pixels that changed go into the kept picture.
        RenderThumbnail(*board, page, *kept);
        area_->update(
            QRect(cell.left - 1, cell.top - 1, cell.right - cell.left + 2, cell.bottom - cell.top + 2));
    } else {
        kept.reset();
    }
    if (fullRepaint_) {
        fullRepaint_ = false;
        RepaintAll();
    }
    stale_[static_cast<std::size_t>(page)] = false;
}

// Returns the page under the point and rewrites x and y as board coordinates measured from the
// page's centre. With a board 800 wide and a cell from 10 to 210, x = 160 becomes (160 - 110) * 4
// = 200. Without a board or a valid thumbnail size x and y stay as they were.
std::int32_t TPageSelectF::PageAtPoint(std::int32_t& x, std::int32_t& y) {
    TObj* board = Board();
    ComputeLayout(false);
    const std::int32_t page = grid_.PageAt(x, y);
    const IntRect cell = grid_.Cell(page);
    if (board && grid_.ThumbWidth > 0 && grid_.ThumbHeight > 0) {
        const double fx = static_cast<double>(board->Width) / grid_.ThumbWidth;
        const double fy = static_cast<double>(board->Height) / grid_.ThumbHeight;
        x = static_cast<std::int32_t>((x - (cell.left + cell.right) / 2.0) * fx);
        y = static_cast<std::int32_t>((y - (cell.top + cell.bottom) / 2.0) * fy);
    }
    return page;
}

// More columns mean smaller thumbnails. The old pictures no longer fit the cells, so the repaint
// marks the visible pages for redrawing.
void TPageSelectF::SetColumns(std::int32_t columns) {
    columns_ = std::clamp(columns, 1, 10);
    ComputeLayout(true);
    ScrollToCurrentPage();
    RepaintAll();
    WriteStateWord(isVisible());
}

void TPageSelectF::WriteStateWord(bool visible) {
    if (QzExeDM) QzExeDM->Settings.PageListState = (visible ? StateVisible : 0) + columns_;
}

// The first switch holds the buttons that work without a board, and they return at once. The
// second needs the board, and its commands share the scroll and the end of the undo step at the
// bottom.
void TPageSelectF::PageBtnClick(TPageSelectButton button) {
    TObj* board = Board();
    switch (button) {
        case ZoomOutBtn:
            return SetColumns(columns_ + 1);
        case ZoomInBtn:
            return SetColumns(columns_ - 1);
        case CloseBtn:
            hide();
            return;
        default:
            break;
    }
    if (!board || !QzExeDM) return;
    switch (button) {
        case AddNewPageBtn:
            QzExeDM->InsertBoardPage(board, false, true);
            break;
        case AddSamePageBtn:
            QzExeDM->InsertBoardPage(board, true, true);
            break;
        case DeletePageBtn:
            QzExeDM->RemoveBoardPage();
            break;
        case MoveToPrvBtn:
            QzExeDM->MoveBoardPage(false, -1);
            break;
        case MoveToNextBtn:
            QzExeDM->MoveBoardPage(true, -1);
            break;
        case ShuffleBtn:
            QzExeDM->EditPagesWithDialog();
            // The dialog can move, shuffle or delete whole ranges, so the lists are rebuilt
            // instead of being patched.
            ClearThumbnails();
            break;
        case StartSlidShowBtn: {
            // A running slide show ends before the dialog opens, even if the dialog is then
            // cancelled.
            BoardWindowModes().EndSlideShow();
            TInputDlgF dialog(this);
            dialog.DialogMode = InputModeSlideShow;
            dialog.setWindowTitle(QString::fromUtf8("自動ページ更新"));
            ShowModalTracked(static_cast<QWidget*>(&dialog));
            break;
        }
        case AnimConfigBtn:
            PostBoardCommand(CommandAnimEditor);
            break;
        case MoveToPage0Btn:
            board->ChangePagePos(nullptr, -1, 0);
            break;
        default:
            break;
    }
    ScrollToCurrentPage();
    ChangeHub().EndUndoStep();
}

// Only records where the press began; GridMouseMove and GridMouseUp decide what it becomes. Page
// jumps and a running animation are stopped first, so the page does not change under the pointer.
void TPageSelectF::GridMouseDown(std::int32_t x, std::int32_t y) {
    TObj* board = Board();
    if (board && SimMainF) {
        SimMainF->StopGotoPage(*board);
        if (board->Settings.AnimRunning()) SimMainF->StopAnimation(*board, nullptr);
    }
    buttonDown_ = true;
    dragging_ = false;
    downX_ = x;
    downY_ = y;
    downOffset_ = grid_.Offset;
    // A zoom still under way counts with its target, so a second drag continues from where the
    // view is heading and not from where it happens to be.
    downView_ = QzExeDM ? (QzExeDM->ZoomPending ? QzExeDM->ZoomTargetRect : QzExeDM->ViewRect) : IntRect{};
    // Needed before ViewFrameRect, which reads draggedView_ now that buttonDown_ is set.
    draggedView_ = downView_;
    const IntRect frame = ViewFrameRect();
    // 0 is a press outside the frame, 1 one inside a frame as wide as the thumbnail, and 2 one
    // inside a narrower frame, where a drag moves the view instead of scrolling the list.
    gesture_ = 0;
    if (board && x >= frame.left && x < frame.right && y >= frame.top && y < frame.bottom)
        gesture_ = frame.right - frame.left < grid_.ThumbWidth ? 2 : 1;
    lastFrame_ = frame;
}

void TPageSelectF::GridMouseMove(std::int32_t x, std::int32_t y) {
    if (!buttonDown_) return;
    const std::int32_t dx = x - downX_, dy = y - downY_;
    if (!dragging_) {
        // The distance a press may wander and still count as a click, scaled with the display: 24
        // pixels at 100 percent, 36 at 150. Moving the view frame needs no such distance and
        // starts with the first move.
        const std::int32_t t = DisplayPercent * 24 / 100;
        if (gesture_ == 2 || dx * dx + dy * dy > t * t) {
            dragging_ = true;
            if (gesture_ == 1) gesture_ = 0;
        }
    }
    if (!dragging_) return;
    TObj* board = Board();
    if (!board) return;
    if (gesture_ == 2 && QzExeDM) {
        const std::int32_t vw = QzExeDM->ViewWidth, vh = QzExeDM->ViewHeight;
        IntRect r = downView_;
        // Thumbnail pixels to view pixels: with a view 800 wide and a thumbnail 200 wide, 10
        // pixels of drag move the view by 40. Counted from the press, so rounding does not add up.
        const std::int32_t mx = dx * vw / std::max(grid_.ThumbWidth, 1),
                           my = dy * vh / std::max(grid_.ThumbHeight, 1);
        r = {r.left + mx, r.top + my, r.right + mx, r.bottom + my};
        // Pushed back inside the view image.
        if (r.left < 0) r = {0, r.top, r.right - r.left, r.bottom};
        // Both edges shift by the same amount, so the view keeps its size: 500..900 in a view 800
        // wide becomes 400..800.
        if (r.right > vw) r = {r.left - (r.right - vw), r.top, vw, r.bottom};
        if (r.top < 0) r = {r.left, 0, r.right, r.bottom - r.top};
        if (r.bottom > vh) r = {r.left, r.top - (r.bottom - vh), r.right, vh};
        draggedView_ = r;
        QzExeDM->ZoomTargetRect = r;
        QzExeDM->ZoomPending = true;
        QzExeDM->ZoomSource = nullptr;
        QzExeDM->InvalidateBoardRect(0, 0, vw, vh);
        RepaintAll();
        return;
    }
    // The list scrolls twice the distance dragged. The longer axis gives the direction: dx 30 and
    // dy 40 make a distance of 50, so the offset falls by 100 from where it was at the press.
    const std::int32_t d = static_cast<std::int32_t>(2 * std::sqrt(static_cast<double>(dx) * dx + dy * dy));
    std::int32_t offset;
    if (std::abs(dy) < std::abs(dx))
        offset = dx < 0 ? downOffset_ + d : downOffset_ - d;
    else
        offset = dy < 0 ? downOffset_ + d : downOffset_ - d;
    // The lower limit is applied last, so a negative maximum still gives 0.
    offset = std::max(std::min(offset, grid_.MaxOffset(board->PageCount())), 0);
    if (offset != grid_.Offset) {
        grid_.Offset = offset;
        RepaintAll();
    }
}

// Ends the gesture in one of three ways: a moved view is set a last time, a scroll snaps to the
// grid, and a press that did not become a drag acts as a click on the cell.
void TPageSelectF::GridMouseUp(std::int32_t x, std::int32_t y) {
    TObj* board = Board();
    const bool wasDragging = dragging_;
    const std::int32_t gesture = gesture_;
    // Cleared before the early returns, so a release without a board does not leave a drag behind;
    // the values still needed were copied above.
    buttonDown_ = dragging_ = false;
    gesture_ = 0;
    if (!board) return;
    if (wasDragging && gesture == 2) {
        if (QzExeDM) {
            QzExeDM->ZoomTargetRect = draggedView_;
            QzExeDM->ZoomPending = true;
            QzExeDM->ZoomSource = nullptr;
            QzExeDM->InvalidateBoardRect(0, 0, QzExeDM->ViewWidth, QzExeDM->ViewHeight);
        }
        RepaintAll();
        ChangeHub().EndUndoStep();
        return;
    }
    const std::int32_t before = grid_.Offset;
    if (wasDragging) {
        // Scrolling runs freely during the drag and is aligned only now.
        ComputeLayout(true);
        if (grid_.Offset != before) RepaintAll();
        return;
    }
    ComputeLayout(false);
    const std::int32_t page = grid_.PageAt(x, y);
    if (page < 0) return;
    if (page >= board->PageCount()) {
        // A click past the last page adds a blank page after it.
        const std::int32_t last = board->PageCount() - 1;
        // The board goes to its last page first, so that the insertion, which takes the same path
        // as the add button, happens there.
        if (board->CurPage != last) board->ChangePagePos(nullptr, -1, last);
        if (QzExeDM) QzExeDM->InsertBoardPage(board, false, true);
    } else if (page != board->CurPage) {
        // Held at 1 during the page change and then put back. It is a reference into the board's
        // settings, so ChangePagePos sees the temporary value.
        std::uint8_t& running = board->Settings.AnimRunning();
        const std::uint8_t kept = running;
        running = 1;
        board->ChangePagePos(nullptr, -1, page);
        running = kept;
    }
    ComputeLayout(true);
    if (grid_.Offset != before) RepaintAll();
    ChangeHub().EndUndoStep();
}

// Places the window, then asks for a complete refresh, because a hidden list may have missed
// drawing for a long time.
void TPageSelectF::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QzExeDM) {
        std::vector<IntRect> works;
        for (const QScreen* s : QGuiApplication::screens()) {
            const QRect w = s->availableGeometry();
            works.push_back({w.left(), w.top(), w.right() + 1, w.bottom() + 1});
        }
        IntRect mainWindow{0, 0, 0, 0};
        if (const QWidget* owner = static_cast<QWidget*>(Forms().MainForm())) {
            const QRect g = owner->frameGeometry();
            mainWindow = {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
        }
        // Empty bounds mean there is no remembered place to use, and the shared dialog placement
        // decides instead.
        const IntRect bounds = PageListBounds(QzExeDM->Settings.PageListRect, works, mainWindow);
        if (bounds.right <= bounds.left) {
            TPlacedWidget placed(*this);
            PlaceDialog(placed);
        } else {
            setGeometry(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
        }
    }
    WriteStateWord(true);
    ScrollToCurrentPage();
    // Together with the marks set next, this makes the following UpdateThumbnails start at the
    // current page without the settling pause.
    roundRobin_ = -1;
    InvalidatePage(-1);
}

void TPageSelectF::hideEvent(QHideEvent* event) {
    WriteStateWord(false);
    QWidget::hideEvent(event);
}

// Stores geometry(), without the window frame, to match the setGeometry call in showEvent. Storing
// the frame's rectangle would shift the window a little at each opening. Hidden and minimized
// states are left out, so they do not overwrite the last useful place.
void TPageSelectF::RememberBounds() {
    if (!QzExeDM || !isVisible() || isMinimized() || !BoardRunning || !DrawingToolsOn) return;
    const QRect g = geometry();
    if (g.width() > 0) QzExeDM->Settings.PageListRect = {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
}

void TPageSelectF::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (Board()) {
        ComputeLayout(true);
        RepaintAll();
    }
    RememberBounds();
}

void TPageSelectF::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    RememberBounds();
}

void TPageSelectF::keyPressEvent(QKeyEvent* event) {
    // The list has no keys of its own: the board's shortcuts work while it has the focus.
    DialogKeyHost().ForwardDialogKeyDown(*event, false);
    DialogKeyHost().ForwardDialogKeyPress(*event, false);
    // Accepted whatever the forwarding did, so Qt does not offer the key to a parent widget as
    // well.
    event->accept();
}

// --- the host ---

TPageListHost::TPageListHost() = default;

TPageListHost::~TPageListHost() = default;

// Like the other forwarding methods this does nothing before the list was first opened. No notice
// is lost by that: the form starts with empty lists, and showEvent marks all pages.
void TPageListHost::ClearThumbnails() {
    if (form_) form_->ClearThumbnails();
}

// The form is built on first use and afterwards only hidden, so it keeps its lists and still
// receives notices while out of sight.
void TPageListHost::TogglePageList() {
    if (StandaloneProgramMode) return;
    if (!form_) {
        // Not a child of the main window: the host owns it, and the window may go first.
        form_ = std::make_unique<TPageSelectF>();
        form_->show();
        return;
    }
    if (form_->isMinimized()) form_->showNormal();
    if (form_->isVisible()) {
        form_->hide();
    } else {
        form_->show();
        form_->raise();
    }
}

void TPageListHost::OnObjChanged(TObj& part, std::int32_t page) {
    if (form_) form_->OnObjChanged(part, page);
}
void TPageListHost::OnObjVFileChanged(TObj& part, const std::string&) {
    if (form_) form_->OnObjVFileChanged(part);
}
void TPageListHost::OnObjImageChanged(TObj& part, std::int32_t page) {
    if (form_) form_->OnObjImageChanged(part, page);
}
void TPageListHost::OnPropertyChanged(TObj& part, std::int32_t code) {
    if (form_) form_->OnPropertyChanged(part, code);
}
void TPageListHost::OnPageListChanged(TObj& board, std::int32_t from, std::int32_t to) {
    if (form_) form_->OnPageListChanged(board, from, to);
}
void TPageListHost::OnObjReplaced(TObj* oldPart, TObj* newPart, std::int32_t) {
    if (form_) form_->OnObjReplaced(oldPart, newPart);
}
void TPageListHost::InvalidatePage(std::int32_t page) {
    if (form_) form_->InvalidatePage(page);
}
void TPageListHost::Relayout() {
    if (form_) form_->Relayout();
}
bool TPageListHost::Visible() { return form_ && form_->isVisible(); }
void TPageListHost::UpdateThumbnails() {
    if (form_) form_->UpdateThumbnails();
}
void TPageListHost::OnCurrentPageChanged(std::int32_t) {
    if (form_) form_->OnCurrentPageChanged();
}

}  // namespace tallisk

/*
 * Lets the user rearrange the bar's buttons on a working copy, layout_, shown beside a list of the
 * whole catalogue. Catalogue row n stands for id n, and both lists paint through the same
 * delegate, which takes icon and caption from the catalogue rows. Each showing loads the copy from
 * the engine, with a timer repeating the attempt until the engine exists. The edit buttons change
 * layout_, refresh the left list and then the enabled states. OK writes the copy back, and only
 * when it was loaded.
 */
#include "dialogs/QzBtnConfig.h"

#include <algorithm>

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>

#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/forms/QtFormScaling.h"
#include "dialogs/PlacedQDialog.h"
#include "dialogs/ToolButtonDrag.h"
#include "dialogs/ToolButtonActions.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace {

// The 25 pixel icon with one free pixel above and below it: 1 + 25 + 1 = 27.
constexpr int kRowHeight = 27;
constexpr int kIconSide = 25;
// What OK joins to the board's change flags: the board counts as changed.
constexpr std::uint8_t kLayoutChangedFlags = 0x73;
// Each id's icon is kept on its catalogue row.
constexpr int kIconRole = Qt::UserRole + 1;

// A row: white, the icon, the caption beside it, bold when selected and with no selection colour.
class TButtonRowDelegate final : public QStyledItemDelegate {
public:
    // With a layout, a row is a slot and its id is looked up; with a null layout the row number is
    // itself the id. Catalogue and layout are kept by reference, not copied, so painting follows
    // later edits.
    TButtonRowDelegate(const QListWidget& catalogue, const TButtonLayoutEdit* layout, QObject* parent)
        : QStyledItemDelegate(parent), catalogue_(catalogue), layout_(layout) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect row = option.rect;
        painter->fillRect(row, Qt::white);
        const int id = layout_ ? layout_->IdAt(index.row()) : index.row();
        // An id without a catalogue row leaves the row white. This also covers painting the bar's
        // list while the catalogue is still empty.
        const QListWidgetItem* entry = id >= 0 && id < catalogue_.count() ? catalogue_.item(id) : nullptr;
        if (!entry) return;
        painter->drawImage(row.left() + 2, row.top() + 1, entry->data(kIconRole).value<QImage>());
        QFont font = option.font;
        font.setBold(option.state.testFlag(QStyle::State_Selected));
        painter->setFont(font);
        painter->setPen(Qt::black);
        // The caption starts at 32: the icon covers 2 to 26, which leaves a gap of 5 pixels.
        painter->drawText(QRect(row.left() + 32, row.top(), row.width() - 32, row.height()),
                          Qt::AlignVCenter | Qt::AlignLeft, entry->text());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, kRowHeight}; }

private:
    const QListWidget& catalogue_;
    const TButtonLayoutEdit* layout_;
};

QPushButton* Button(QWidget* parent, const char* caption, int left, int top, int width) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setGeometry(left, top, width, 31);
    return button;
}

// Copies the art into an image with its own pixels, so the result does not depend on how long the
// art lives. The copy goes row by row because each side finds the start of its own rows.
QImage ImageOf(const TImg& art) {
    QImage full(art.Width, art.Height, QImage::Format_ARGB32);
    for (std::int32_t y = 0; y < art.Height; ++y)
        std::copy_n(const_cast<TImg&>(art).Row(y), art.Width, reinterpret_cast<std::uint32_t*>(full.scanLine(y)));
    return full;
}

// The icon of a row: the art at half size on white.
QImage RowIcon(const TImg& art) {
    const QImage full = ImageOf(art);
    QImage icon(kIconSide, kIconSide, QImage::Format_ARGB32);
    icon.fill(Qt::white);
    QPainter painter(&icon);
    // The 50 pixel art is shrunk to 25 here; without smoothing, pixels would simply be dropped.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, kIconSide, kIconSide), full);
    return icon;
}

}  // namespace

TQzBtnConfigF::TQzBtnConfigF(TToolButtonActions& catalogue, QWidget* owner)
    : QDialog(owner), catalogue_(catalogue) {
    setWindowTitle(QString::fromUtf8("ﾎﾞﾀﾝ配置設定 (ダイレクトアクセス)"));
    // Set before the first showing: changing the flags of a window being shown hides it again.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setFixedSize(600, 457);
    QFont own(QStringLiteral("ＭＳ Ｐゴシック"));
    own.setPixelSize(15);
    own.setBold(true);
    setFont(own);
    // Each list reaches down to the row of buttons below it.
    const int listHeight = 421 - 2 * 8;
    layoutList_ = new QListWidget(this);
    // The height is 421 - 16 = 405, so from y = 8 the lists end at 413, 8 pixels above the buttons
    // at 421.
    layoutList_->setGeometry(8, 8, 244, listHeight);
    catalogueList_ = new QListWidget(this);
    catalogueList_->setGeometry(343, 8, 244, listHeight);
    for (QListWidget* list : {layoutList_, catalogueList_}) {
        list->setUniformItemSizes(true);
        list->setFont(QFont(QString::fromLatin1("IPAexGothic")));
    }
    // Both delegates read the catalogue list, so both lists must exist before this point. Each
    // delegate belongs to the list it paints, since a view does not take ownership of its
    // delegate.
    layoutList_->setItemDelegate(new TButtonRowDelegate(*catalogueList_, &layout_, layoutList_));
    catalogueList_->setItemDelegate(new TButtonRowDelegate(*catalogueList_, nullptr, catalogueList_));
    add_ = Button(this, "<< 追加", 258, 156, 79);
    delete_ = Button(this, "削除 >>", 258, 193, 79);
    up_ = Button(this, "△上へ", 9, 421, 68);
    down_ = Button(this, "▽下へ", 80, 421, 68);
    default_ = Button(this, "標準に戻す", 151, 421, 101);
    ok_ = Button(this, "OK", 364, 421, 101);
    ok_->setToolTip(QString::fromUtf8("ＯＫ\nＯＫボタン。このﾀﾞｲｱﾛｸﾞを閉じて設定を適用します。設定に変更があった場合には"
                                      "、保存のダイアログが表示されます。"));
    cancel_ = Button(this, "ｷｬﾝｾﾙ", 471, 421, 109);
    cancel_->setToolTip(QString::fromUtf8("キャンセル\nこのﾀﾞｲｱﾛｸﾞを閉じて、戻ります。"));
    startTimer_ = new QTimer(this);
    startTimer_->setInterval(10);
    // Between the lists, above the add button: the picture of the button the dialog was opened for.
    dragged_ = new QPushButton(this);
    dragged_->setGeometry(267, 40, 62, 62);
    dragged_->setIconSize(QSize(50, 50));
    dragged_->setToolTip(QString::fromUtf8("ボードへドラッグするとボタン部品になります。"));
    dragged_->hide();
    // No id yet: ShowForButton sets the real one and hideEvent takes it back to -1.
    MakeButtonDraggable(*dragged_, -1);

    connect(layoutList_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtonStates(); });
    connect(catalogueList_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtonStates(); });
    connect(add_, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(delete_, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(up_, &QPushButton::clicked, this, [this] { MoveBtnClick(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { MoveBtnClick(1); });
    connect(default_, &QPushButton::clicked, this, [this] { DefaultBtnClick(); });
    connect(ok_, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    connect(startTimer_, &QTimer::timeout, this, [this] { StartTimerTimer(); });
    ScaleQtFormToScreen(*this);
}

TQzBtnConfigF::~TQzBtnConfigF() = default;

// Ignores an id outside the catalogue, and any call while the dialog is already open, so a running
// edit is not reloaded. All that showEvent needs must be stored before show().
void TQzBtnConfigF::ShowForButton(std::int32_t id, std::int32_t x, std::int32_t y, const TImg* image) {
    if (id < 0 || id >= kToolButtonIdCount || isVisible()) return;
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    const std::int32_t tap = TQzExeDM::TapRadius();
    if (window) {
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires. With a tap radius of 10 and a window 15 wide, the bounds are 10 and max(10, 5)
        // = 10, so x becomes 10.
        x = std::clamp(x, tap, std::max(tap, window->width() - tap));
        y = std::clamp(y, tap, std::max(tap, window->height() - tap));
        shownAt_ = window->mapToGlobal(QPoint(x, y));
    } else {
        shownAt_ = QPoint(x, y);
    }
    TImg art(50, 50);
    if (!image) catalogue_.GetButtonArt(id, art);
    // The icon gets its own copy of the pixels, so the caller's image is not needed after this
    // call.
    dragged_->setIcon(QIcon(QPixmap::fromImage(ImageOf(image ? *image : art))));
    SetToolButtonId(*dragged_, id);
    dragged_->show();
    // Must be set before show(): showEvent chooses the position by it, and the load chooses the
    // rows by it.
    shownFor_ = id;
    // Not modal: the board behind it takes the picture dragged out of it.
    show();
    raise();
    activateWindow();
}

// However the dialog is closed, it forgets the button here. Otherwise the next plain showing would
// open at the old point with the old button chosen.
void TQzBtnConfigF::hideEvent(QHideEvent* event) {
    shownFor_ = -1;
    dragged_->hide();
    SetToolButtonId(*dragged_, -1);
    QDialog::hideEvent(event);
}

void TQzBtnConfigF::showEvent(QShowEvent* event) {
    if (shownFor_ >= 0) {
        // At the point where the button was let go, wholly on its screen.
        const QScreen* screen = QGuiApplication::screenAt(shownAt_);
        const QRect work = screen ? screen->availableGeometry() : QRect(shownAt_, size());
        // QRect::right() is the last pixel inside, hence the + 1: on a work area from 0 to 1919, a
        // dialog 600 wide gets at most x = 1920 - 600 = 1320. If the dialog is larger than the
        // work area, the left and top edges win. With no screen at the point, the dialog opens
        // exactly there.
        move(std::clamp(shownAt_.x(), work.left(), std::max(work.left(), work.right() + 1 - width())),
             std::clamp(shownAt_.y(), work.top(), std::max(work.top(), work.bottom() + 1 - height())));
    } else {
        TPlacedQDialog placed(*this);
        PlaceDialog(placed);
    }
    // Cleared first so that the attempt below reports its own result. The direct call fills the
    // lists before the first paint when the engine is there; the 10 ms timer runs only when it is
    // not.
    loaded_ = false;
    StartTimerTimer();
    if (!loaded_) startTimer_->start();
    QDialog::showEvent(event);
}

void TQzBtnConfigF::StartTimerTimer() {
    // The engine may still be on its way at start-up: try again shortly.
    TQzExeDM* engine = QzExeDM;
    if (!engine) return;
    startTimer_->stop();
    // The ids are copied, so the edits leave the engine's bar alone until OK.
    layout_.Load(engine->ButtonIds.data(), engine->ButtonCount);
    // The catalogue comes first, because FillLayoutList takes its captions from the catalogue
    // rows.
    BuildButtonList();
    FillLayoutList();
    if (shownFor_ >= 0) {
        // The dragged button is chosen: its slot on the bar, and its row of the catalogue.
        const std::int32_t slot = layout_.SlotOf(shownFor_);
        // A button that is not on the bar has slot -1 and leaves the left list without a new
        // choice.
        if (slot >= 0) layoutList_->setCurrentRow(slot);
        catalogueList_->setCurrentRow(shownFor_);
    }
    UpdateButtonStates();
    loaded_ = true;
}

// Rows are added in id order without gaps, which makes the row number the id. SelectedId, the
// delegate and FillLayoutList rely on this, so the list must not be sorted or filtered.
void TQzBtnConfigF::BuildButtonList() {
    catalogueList_->clear();
    TImg art(50, 50);
    for (std::int32_t id = 0; id < kToolButtonIdCount; ++id) {
        const std::string caption = catalogue_.GetButtonArt(id, art);
        auto* item = new QListWidgetItem(QString::fromStdString(caption), catalogueList_);
        item->setData(kIconRole, RowIcon(art));
    }
}

// Adds or removes rows only at the end instead of rebuilding the list, so a selection on a
// remaining row survives. A row taken out of the list belongs to the caller and is therefore
// deleted.
void TQzBtnConfigF::FillLayoutList() {
    while (layoutList_->count() > layout_.Count()) delete layoutList_->takeItem(layoutList_->count() - 1);
    while (layoutList_->count() < layout_.Count()) layoutList_->addItem(QString());
    for (std::int32_t slot = 0; slot < layout_.Count(); ++slot) {
        const std::int32_t id = layout_.IdAt(slot);
        if (id >= 0 && id < catalogueList_->count()) layoutList_->item(slot)->setText(catalogueList_->item(id)->text());
    }
    // The delegate paints from layout_, whose changes the list widget cannot notice by itself.
    layoutList_->viewport()->update();
}

// Asks for the selection, not the current row: clearSelection() leaves the current row in place,
// which would still name a slot.
std::int32_t TQzBtnConfigF::SelectedSlot() const {
    const QList<QListWidgetItem*> chosen = layoutList_->selectedItems();
    return chosen.isEmpty() ? -1 : layoutList_->row(chosen.first());
}

std::int32_t TQzBtnConfigF::SelectedId() const {
    const QList<QListWidgetItem*> chosen = catalogueList_->selectedItems();
    return chosen.isEmpty() ? -1 : catalogueList_->row(chosen.first());
}

void TQzBtnConfigF::UpdateButtonStates() {
    const std::int32_t slot = SelectedSlot();
    // With nothing selected in the catalogue the id is -1, which CanAdd refuses.
    add_->setEnabled(layout_.CanAdd(SelectedId()));
    delete_->setEnabled(slot >= 0);
    up_->setEnabled(layout_.CanMoveUp(slot));
    down_->setEnabled(layout_.CanMoveDown(slot));
}

void TQzBtnConfigF::AddBtnClick() {
    const std::int32_t id = SelectedId();
    if (!layout_.CanAdd(id)) return;
    // The button goes in behind the selected slot: with slot 2 selected it lands in 3. With no
    // selection it goes to the end.
    const std::int32_t slot = layout_.Add(SelectedSlot(), id);
    FillLayoutList();
    layoutList_->setCurrentRow(slot);
    // The next catalogue row is offered for the next add; none after the last.
    if (id + 1 < catalogueList_->count())
        catalogueList_->setCurrentRow(id + 1);
    else
        catalogueList_->clearSelection();
    UpdateButtonStates();
}

void TQzBtnConfigF::DelBtnClick() {
    // The slot number stays selected and now holds the button that followed, so repeated clicks
    // delete onwards. After the last slot is deleted the result is -1 and the selection is
    // cleared.
    const std::int32_t next = layout_.Delete(SelectedSlot());
    FillLayoutList();
    if (next >= 0)
        layoutList_->setCurrentRow(next);
    else
        layoutList_->clearSelection();
    UpdateButtonStates();
}

void TQzBtnConfigF::MoveBtnClick(std::int32_t step) {
    const std::int32_t slot = SelectedSlot();
    layout_.Move(slot, step);
    FillLayoutList();
    UpdateButtonStates();
}

void TQzBtnConfigF::DefaultBtnClick() {
    // Only the working copy goes back to the standard bar; the engine gets it with OK, and Cancel
    // still drops it.
    layout_.Reset();
    layoutList_->clearSelection();
    FillLayoutList();
    UpdateButtonStates();
}

void TQzBtnConfigF::OKBtnClick() {
    TQzExeDM* engine = QzExeDM;
    // Without a finished load layout_ does not mirror the bar, and writing it would overwrite the
    // real buttons. The dialog then just closes.
    if (engine && loaded_) {
        engine->ButtonIds.fill(0);
        for (std::int32_t slot = 0; slot < layout_.Count(); ++slot)
            engine->ButtonIds[static_cast<std::size_t>(slot)] = layout_.IdAt(slot);
        engine->ButtonCount = layout_.Count();
        // Images and positions are made from the ids, so both steps come after the new ids and
        // count are in place.
        engine->BuildToolButtonImages();
        engine->LayoutToolButtons();
        // The bar is drawn anew also where its rectangles stayed.
        if (engine->ViewImage) engine->InvalidateBoardRect(engine->ViewImage->PlaceRect);
        if (TObj* board = engine->Board) {
            // The new flags are joined to those already set, so earlier changes stay marked.
            TObj::SetDirtyFlags(*board, static_cast<std::uint8_t>(board->DirtyFlags | kLayoutChangedFlags));
            BoardWindowServices().MarkBoardEdited();
        }
    }
    accept();
}

}  // namespace tallisk

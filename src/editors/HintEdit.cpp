/*
 * Shows one part of the board and lets its name, page, flags, numbers, memo and expression be
 * edited. SetObj chooses the part and UpdateFromObj fills the widgets from it, while
 * UpdateDispTimerTimer repeats the refresh in a live form that spares inputs in use. Edits return
 * through the Apply and Commit functions, which do nothing unless Runs() holds. busy_ marks the
 * window's own writes to its widgets, so that their signals are not taken for input. shown_ and
 * the watch list point to parts they do not own, and ForgetPart drops them.
 */
#include "editors/HintEdit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "common/Globals.h"
#include "common/Placement.h"
#include "common/TextHelpers.h"
#include "common/forms/QtRichEditTabs.h"
#include "common/forms/ToolWindows.h"
#include "dialogs/BoardKeys.h"
#include "imaging/Image.h"
#include "machine/BoardCommandServices.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/qt/QtBitmap.h"
#include "run/RunNeighbours.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// Indexed by the value of THintField, like fields_ and the values in ShowNumericFields; a change
// of the enum's order has to be made in all of them.
constexpr const char* kFieldTitles[9] = {"Z", "Alpha", "MX", "MY", "Angle", "X", "Y", "W", "H"};

// Brings a box to the wanted items by changing only those that differ, since the timer calls this
// again and again and a cleared box would lose its current item. Surplus items go from the end.
// The part travels as an integer in the item data and is null for page items.
void SyncItems(QComboBox* box, const std::vector<std::pair<std::string, TObj*>>& items) {
    while (box->count() > static_cast<int>(items.size())) box->removeItem(box->count() - 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QString text = QString::fromStdString(items[i].first);
        const auto data = QVariant::fromValue(reinterpret_cast<quintptr>(items[i].second));
        const int at = static_cast<int>(i);
        if (at >= box->count()) {
            box->addItem(text, data);
        } else if (box->itemText(at) != text || box->itemData(at) != data) {
            box->setItemText(at, text);
            box->setItemData(at, data);
        }
    }
}

// The part's page that its page position stands on.
std::int32_t CurrentPageIndex(const TObj& part) {
    // Gives 0 for a part without pages, so callers check that PageList is not empty before using
    // the index.
    return std::clamp(part.CurPage, 0, std::max(part.PageCount() - 1, 0));
}

bool IsScaleField(THintField f) { return f == THintField::ScaleX || f == THintField::ScaleY; }

}  // namespace

THintEditF::THintEditF(THintEditHost& host, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), host_(host) {
    setWindowTitle("部品情報");
    setMinimumSize(420, 240);
    Build();
    BuildMenus();
    // Event filters are installed while the widgets are still being made; until this is set,
    // eventFilter passes everything on instead of comparing with members not yet filled.
    built_ = true;
    resize(760, 420);
}

THintEditF::~THintEditF() = default;

void THintEditF::Build() {
    setToolTip(
        "部品情報ｳｨﾝﾄﾞｳ\n部品名,ﾒﾓ,関係式等を編集します。ｳｨﾝﾄﾞｳを閉じる場合は右上の[X]をｸﾘｯｸして下さい。");
    auto* left = new QWidget;
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(2, 2, 2, 2);
    auto* head = new QHBoxLayout;
    icon_ = new QLabel;
    // The icon side follows the display scale: 38 pixels at 100 percent, 57 at 150. PaintPreview
    // uses the same formula.
    icon_->setFixedSize(38 * DisplayPercent / 100, 38 * DisplayPercent / 100);
    icon_->installEventFilter(this);
    iconName_ = new QLabel;
    head->addWidget(icon_);
    head->addWidget(iconName_, 1);
    column->addLayout(head);

    nameBox_ = new QComboBox;
    nameBox_->setEditable(true);
    nameBox_->setInsertPolicy(QComboBox::NoInsert);
    nameBox_->setToolTip(
        "部品名\n現在選択中の部品名です。上下矢印ｷｰ、右側の▼や右ｸﾘｯｸで部品選択が出来ます。新しい名前を入力し"
        "てｴﾝﾀｰｷｰ"
        "を押すことで変更出来ます。");
    pageBox_ = new QComboBox;
    pageBox_->setEditable(true);
    pageBox_->setInsertPolicy(QComboBox::NoInsert);
    pageBox_->setToolTip(
        "ﾍﾟｰｼﾞ番号:"
        "ﾍﾟｰｼﾞ名\n上下矢印ｷｰや新しい数値を入力してｴﾝﾀｰｷｰを押すことでﾍﾟｰｼﾞ番号の変更が出来ます。新しいﾍﾟｰｼﾞ"
        "名を入力してｴﾝﾀｰｷｰを押すことで変更出来ます。");
    for (QComboBox* box : {nameBox_, pageBox_}) {
        // Both the box and its text field are filtered, and eventFilter sends the events of either
        // to ComboEvent.
        box->lineEdit()->installEventFilter(this);
        box->installEventFilter(this);
    }
    connect(nameBox_, &QComboBox::activated, this, [this](int index) {
        if (busy_ || !Runs()) return;
        auto* part = reinterpret_cast<TObj*>(nameBox_->itemData(index).value<quintptr>());
        // The pointer in the item may be older than the last change of the board, so it has to be
        // found in the tree before it is used.
        if (part && part != shown_ && Belongs(part)) SimMainServices().SelectRunObject(part);
    });
    connect(pageBox_, &QComboBox::activated, this, [this](int index) {
        if (!busy_) SelectPageItem(index);
    });
    column->addWidget(nameBox_);
    column->addWidget(pageBox_);

    auto* flags = new QHBoxLayout;
    lockBox_ = new QCheckBox("Lock");
    localBox_ = new QCheckBox("Local");
    clipBox_ = new QCheckBox("Clip");
    lockBox_->setToolTip(
        "Lock(ﾛｯｸ)設定\nLock(ﾛｯｸ)"
        "した部品は親部品を変形しても同じ大きさに見えるよう拡大率を自動調整します。\n\n子部品"
        "に設定することで部品を拡大してもｻｲｽﾞが変わらない部品になります。");
    localBox_->setToolTip(
        "Local(ﾛｰｶﾙ)設定\nLocal(ﾛｰｶﾙ)のみ設定した部品はﾏｳｽ操作は有効ですが見えなくなります。");
    clipBox_->setToolTip(
        "Clip(ｸﾘｯﾌﾟ)設定\nClip(ｸﾘｯﾌﾟ)のみを設定した部品は、親部品の外側に表示されません。Local(ﾛｰｶﾙ)とCLip("
        "ｸﾘｯﾌﾟ)の"
        "両方を設定した部品は１つ上の階層までしか表示されません。");
    for (QCheckBox* box : {lockBox_, localBox_, clipBox_}) {
        flags->addWidget(box);
        // clicked comes from the user, not from setChecked, so refreshing the boxes in
        // ShowProperties does not apply a flag.
        connect(box, &QCheckBox::clicked, this, [this, box] {
            if (!busy_) ApplyFlag(box);
        });
    }
    column->addLayout(flags);
    column->addWidget(BuildFields());

    objMemo_ = new QPlainTextEdit;
    objMemo_->setToolTip(
        "部品メモ\n部品メモは、ﾏｳｽ操作が有効な部品の上へﾏｳｽｶｰｿﾙを持って行くことでﾋﾝﾄとしてﾋﾝﾄｳｨﾝﾄﾞｳやｳｨﾝﾄﾞｳの"
        "ﾀｲﾄﾙ部分"
        "に表示されます。ﾋﾝﾄｳｨﾝﾄﾞｳ以外は空白行の手前までが表示されます。");
    objMemo_->installEventFilter(this);
    // Every change of the text is committed at once with its own undo step. LoadMemos changes the
    // text too, which busy_ keeps out.
    connect(objMemo_, &QPlainTextEdit::textChanged, this, [this] {
        if (!busy_) CommitMemo(true);
    });
    SetRichEditTabs(*objMemo_);
    column->addWidget(objMemo_, 1);

    equMemo_ = new QPlainTextEdit;
    equMemo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    equMemo_->setFont(QFont("IPAexGothic"));
    SetRichEditTabs(*equMemo_);
    equMemo_->setToolTip(
        "関係式の編集\nCtrlｷｰとｴﾝﾀｰｷｰを同時に押すことで構築と実行が行われます。F1キーでﾍﾙﾌﾟが表示されます。");
    equMemo_->installEventFilter(this);
    // Drops and mouse events go to the viewport, keys to the memo itself; eventFilter handles the
    // two separately.
    equMemo_->viewport()->installEventFilter(this);
    equMemo_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens 8 pixels up and left of the pointer, so the pointer already lies over it.
    connect(equMemo_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint&) { equMenu_->popup(QCursor::pos() - QPoint(8, 8)); });

    msgList_ = new QListWidget;
    msgList_->setToolTip(
        "ｴﾗｰﾒｯｾｰｼﾞ,"
        "変数の表示\n変数をｸﾘｯｸやｴﾝﾀｰｷｰで対象に移動します。右ｸﾘｯｸで参照先へ移動、左端ｸﾘｯｸで監視の切り替え"
        "、関係式編集部分へのﾄﾞﾗｯｸﾞで式の追加やｺﾈｸﾀ編集、画面へﾄﾞﾗｯｸﾞで部品の追加が出来ます。");
    msgList_->viewport()->installEventFilter(this);
    msgList_->installEventFilter(this);
    msgList_->setContextMenuPolicy(Qt::PreventContextMenu);
    msgList_->setAcceptDrops(true);

    splitter_ = new QSplitter(Qt::Vertical);
    splitter_->addWidget(equMemo_);
    splitter_->addWidget(msgList_);
    splitter_->setStretchFactor(0, 1);
    // Moving the splitter stores the message panel's height and leaves the stored window size
    // alone.
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { StoreLayout(false, true); });

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* halves = new QSplitter(Qt::Horizontal);
    halves->addWidget(left);
    halves->addWidget(splitter_);
    halves->setStretchFactor(1, 1);
    outer->addWidget(halves);
}

QWidget* THintEditF::BuildFields() {
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    // Rows in the form's order: X and Y, width and height, layer and alpha, the scales, the angle.
    constexpr THintField kOrder[9] = {THintField::X,      THintField::Y,      THintField::Width,
                                      THintField::Height, THintField::Layer,  THintField::Alpha,
                                      THintField::ScaleX, THintField::ScaleY, THintField::Angle};
    for (int i = 0; i < 9; ++i) {
        const THintField field = kOrder[i];
        // The loop runs in display order, while titles and fields_ are indexed by the enum's
        // value.
        const auto index = static_cast<std::size_t>(field);
        auto* button = new QToolButton;
        button->setText(kFieldTitles[index]);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, [this, field] { ShowFieldMenu(field); });
        auto* edit = new QLineEdit;
        edit->setContextMenuPolicy(Qt::PreventContextMenu);
        edit->installEventFilter(this);
        fields_[index] = edit;
        auto* up = new QToolButton;
        up->setArrowType(Qt::UpArrow);
        auto* down = new QToolButton;
        down->setArrowType(Qt::DownArrow);
        // Buttons are for the mouse; the keyboard steps with the arrows in the field itself.
        button->setFocusPolicy(Qt::NoFocus);
        for (QToolButton* step : {up, down}) {
            step->setFixedSize(16, 11);
            step->setFocusPolicy(Qt::NoFocus);
        }
        connect(up, &QToolButton::clicked, this,
                [this, field] { StepField(field, true, false, false, false); });
        connect(down, &QToolButton::clicked, this,
                [this, field] { StepField(field, false, false, false, false); });
        auto* steps = new QVBoxLayout;
        steps->setSpacing(0);
        steps->addWidget(up);
        steps->addWidget(down);
        // Two fields share a row, each taking three grid columns: title, edit and step buttons.
        // Height, at i = 3, lands in row 1 from column 3; Angle, at i = 8, stands alone in row 4.
        const int row = i / 2, col = (i % 2) * 3;
        grid->addWidget(button, row, col);
        grid->addWidget(edit, row, col + 1);
        grid->addLayout(steps, row, col + 2);
    }
    return box;
}

TObj* THintEditF::BoardRoot() const { return SimMainF ? SimMainF->Root : nullptr; }

// False for null and without a board. A stored part pointer is tested here before it is followed.
bool THintEditF::Belongs(const TObj* part) const {
    TObj* root = BoardRoot();
    return part && root && root->ContainsPart(part);
}

// The condition for every edit: the board is running and the shown part is still in it.
bool THintEditF::Runs() const { return BoardRunning && Belongs(shown_); }

void THintEditF::PostCommand(std::int32_t code, TObj* part) { RunMainWindow().PostCommand(code, part, 0); }

// --- the shown part ---

void THintEditF::SetObj(TObj* part) {
    TObj* root = BoardRoot();
    // No part, or one outside the board, means the board itself.
    if (!part || !Belongs(part)) part = root;
    if (part == shown_) return;
    // Both commits write to shown_, so the old part's pending texts must be stored before the
    // pointer changes.
    if (Runs()) {
        CommitMemo(false);
        CommitExpression();
    }
    shown_ = part;
    // UpdateFromObj returns early while the board is not running; loading here fills the memos in
    // that case too.
    LoadMemos();
    UpdateFromObj();
}

void THintEditF::LoadMemos() {
    // Without this, setPlainText would fire textChanged and commit the loaded memo as an edit.
    busy_ = true;
    // The memos hold line feeds where the part keeps CR LF: a text that reads the same is left
    // alone, with its caret.
    const std::string memo = shown_ ? shown_->Memo : std::string();
    if (!SameScript(MemoTextAsSource(objMemo_->toPlainText()), memo))
        objMemo_->setPlainText(QString::fromStdString(memo));
    const std::string expr = shown_ ? shown_->ExprSource : std::string();
    if (!SameScript(MemoTextAsSource(equMemo_->toPlainText()), expr))
        equMemo_->setPlainText(QString::fromStdString(expr));
    // Remembers the part's expression as loaded, so that CatchUpExpression can tell a change in
    // the part from one typed in the memo.
    loadedExpr_ = expr;
    busy_ = false;
}

// Takes over an expression changed outside this window, unless the user has edited the memo
// meanwhile. With "A" loaded and "B" now in the part, a memo still reading "A" becomes "B", while
// one reading "C" stays as it is. Returns true only when the memo was replaced.
bool THintEditF::CatchUpExpression() {
    if (!shown_ || SameScript(shown_->ExprSource, loadedExpr_)) return false;
    if (!SameScript(MemoTextAsSource(equMemo_->toPlainText()), loadedExpr_)) return false;
    busy_ = true;
    equMemo_->setPlainText(QString::fromStdString(shown_->ExprSource));
    loadedExpr_ = shown_->ExprSource;
    busy_ = false;
    return true;
}

void THintEditF::UpdateFromObj() {
    if (!BoardRunning || !shown_) return;
    // A part that has left the board gives way to the board itself.
    if (!Belongs(shown_)) shown_ = BoardRoot();
    if (!shown_) return;
    LoadMemos();
    ShowProperties(false);
    RebuildMessageList();
}

// Refreshes all but the memos and the message list. With `live` set, as on the timer, the preview
// is painted only when its dirty flag is up and inputs in use are spared. shown_ must not be null.
void THintEditF::ShowProperties(bool live) {
    busy_ = true;
    if (!live || (shown_->DirtyFlags & DirtyIcon)) PaintPreview();
    const QString kind = QString::fromStdString(shown_->Parent ? shown_->GetKindName() : "ﾎﾞｰﾄﾞ");
    if (iconName_->text() != kind) iconName_->setText(kind);
    lockBox_->setChecked(shown_->Lock);
    localBox_->setChecked(shown_->Local);
    clipBox_->setChecked(shown_->Clip);
    // Released before the calls below, since FillNameList and FillPageList set and clear the flag
    // themselves.
    busy_ = false;
    FillNameList(live);
    FillPageList(live);
    ShowNumericFields(live);
}

void THintEditF::UpdateDispTimerTimer() {
    if (!BoardRunning || !shown_ || !isVisible()) return;
    // A postponed full update is made up for here, before the live refresh.
    if (updatePending_) {
        updatePending_ = false;
        UpdateFromObj();
    }
    // Also covers a null shown_, which the update above can leave when there is no board.
    if (!Belongs(shown_)) return;
    CatchUpExpression();
    ShowProperties(true);
    // Rebuilding is put off while the list has the focus, so the user's place in it is not
    // disturbed.
    if (!msgList_->hasFocus()) RebuildMessageList();
}

void THintEditF::ForgetPart(TObj& part) {
    // Deleting a part takes its descendants along, so the shown part goes when it is the part or
    // lies anywhere below it.
    if (part.ContainsPart(shown_)) shown_ = nullptr;
    // A watch entry falls when either the watched part or its owner is in the deleted branch.
    std::erase_if(watchList_, [&part](const TWatchEntry& entry) {
        return (entry.Part && part.ContainsPart(entry.Part)) ||
               (entry.Owner && part.ContainsPart(entry.Owner));
    });
}

void THintEditF::PaintPreview() {
    if (!shown_) return;
    // Lowering the flag keeps later live refreshes from painting the same icon again.
    shown_->DirtyFlags = static_cast<std::uint8_t>(shown_->DirtyFlags & ~DirtyIcon);
    const std::int32_t side = 38 * DisplayPercent / 100;
    // The image is laid around the origin. For a side of 38 it runs from -19 to 19; for an odd 57
    // from -28 to 29, so no pixel is lost to the division.
    TImg image(-side / 2, -side / 2, side - side / 2, side - side / 2);
    shown_->PaintIconPreview(image);
    platform::Bitmap bitmap;
    image.CopyToBitmap(bitmap);
    icon_->setPixmap(QPixmap::fromImage(platform::ToQImage(bitmap)));
}

// --- name and page lists ---

void THintEditF::FillNameList(bool live) {
    // Items must not change under an open drop-down list.
    if (!shown_ || nameBox_->view()->isVisible()) return;
    const std::string ownName = shown_->Name;
    // A name being typed survives the timer: with the focus in the box, a text that differs from
    // the part's name is left alone.
    if (live && nameBox_->lineEdit()->hasFocus() &&
        TrimBoth(nameBox_->currentText().toStdString()) != TrimBoth(ownName))
        return;
    std::vector<TObj*> ancestors;
    // The walk goes upwards, so inserting at the front puts the board first.
    for (TObj* p = shown_->Parent; p; p = p->Parent) ancestors.insert(ancestors.begin(), p);
    std::vector<std::pair<std::string, TObj*>> items;
    for (std::size_t depth = 0; depth < ancestors.size(); ++depth)
        items.emplace_back(std::string(depth, ' ') + ancestors[depth]->Name, ancestors[depth]);
    const std::size_t depth = ancestors.size();
    auto addChildren = [&items](const TObj& part, std::size_t indent) {
        if (part.PageList.empty()) return;
        for (const auto& placement :
             part.PageList[static_cast<std::size_t>(CurrentPageIndex(part))].Placements)
            if (placement && placement->Child)
                items.emplace_back(std::string(indent, ' ') + placement->Child->Name, placement->Child);
    };
    int selected = -1;
    if (TObj* parent = shown_->Parent) {
        if (!parent->PageList.empty())
            for (const auto& placement :
                 parent->PageList[static_cast<std::size_t>(CurrentPageIndex(*parent))].Placements) {
                if (!placement || !placement->Child) continue;
                items.emplace_back(std::string(depth, ' ') + placement->Child->Name, placement->Child);
                // A part placed more than once on the page is selected at its first place, and its
                // children are listed only there.
                if (placement->Child == shown_ && selected < 0) {
                    selected = static_cast<int>(items.size()) - 1;
                    addChildren(*shown_, depth + 1);
                }
            }
    } else {
        items.emplace_back(ownName, shown_);
        selected = static_cast<int>(items.size()) - 1;
        addChildren(*shown_, 1);
    }
    busy_ = true;
    SyncItems(nameBox_, items);
    if (selected >= 0) {
        if (nameBox_->currentIndex() != selected) nameBox_->setCurrentIndex(selected);
        // The text is set only when it differs, which keeps the caret and selection during live
        // refreshes.
        if (nameBox_->currentText() !=
            QString::fromStdString(items[static_cast<std::size_t>(selected)].first))
            nameBox_->setEditText(QString::fromStdString(items[static_cast<std::size_t>(selected)].first));
    } else {
        // The parent's current page does not show this part, so no item fits; its name appears in
        // the edit field alone.
        nameBox_->setCurrentIndex(-1);
        nameBox_->setEditText(QString::fromStdString(std::string(depth, ' ') + ownName));
    }
    busy_ = false;
}

void THintEditF::FillPageList(bool live) {
    if (!shown_ || pageBox_->view()->isVisible()) return;
    // The focus alone protects the page entry here, whatever its text.
    if (live && pageBox_->lineEdit()->hasFocus()) return;
    const std::int32_t count = shown_->PageCount();
    std::vector<std::pair<std::string, TObj*>> items;
    // Page items carry no part: their position in the list is the page number that SelectPageItem
    // gets.
    for (std::int32_t i = 0; i < count; ++i)
        items.emplace_back(PageItemText(i, shown_->GetPageId(i), count, shown_->GetPageName(i)), nullptr);
    busy_ = true;
    SyncItems(pageBox_, items);
    if (count > 0) {
        const std::int32_t page = CurrentPageIndex(*shown_);
        const QString text = QString::fromStdString(
            PageComboText(shown_->PagePos, page, shown_->GetPageId(page), count, shown_->GetPageName(page)));
        // PagePos is passed to the text as it is, while the selected item follows the clamped
        // page, which is a valid index.
        if (pageBox_->currentIndex() != page) pageBox_->setCurrentIndex(page);
        if (pageBox_->currentText() != text) pageBox_->setEditText(text);
    }
    busy_ = false;
}

void THintEditF::RenameFromCombo() {
    if (!Runs()) return;
    TObj* target = shown_;
    // The rename goes to the part of the selected item if it is still on the board, otherwise to
    // the shown part.
    if (const int index = nameBox_->currentIndex(); index >= 0)
        if (auto* part = reinterpret_cast<TObj*>(nameBox_->itemData(index).value<quintptr>()); Belongs(part))
            target = part;
    // Trimming removes the spaces that show the depth, so they do not count as a change of name.
    std::string text = TrimBoth(nameBox_->currentText().toStdString());
    if (text == target->Name) return;
    text = MakeValidPartName(text, true);
    // A part with a parent may get an altered name to keep it unique; the board takes the text as
    // made valid.
    lastRename_ = target->Parent ? TObj::MakeUniqueName(*target, text) : text;
    // The new name is handed over as a posted command, not written to the part here.
    MainWindowCommands().PostTextCommand(target, target, lastRename_, 17);
    std::size_t depth = 0;
    for (TObj* p = target->Parent; p; p = p->Parent) ++depth;
    busy_ = true;
    // Shows the final name at once, with the indent the list uses for this depth, as the checks
    // above may have altered what was typed.
    nameBox_->setEditText(QString::fromStdString(std::string(depth, ' ') + lastRename_));
    busy_ = false;
}

void THintEditF::SelectPageItem(std::int32_t index) {
    if (!Runs() || index < 0 || index >= shown_->PageCount()) return;
    // Read before the turn, because the change notice needs the position to go back to.
    const double old = shown_->PagePos;
    std::uint8_t& running = shown_->Settings.AnimRunning();
    const std::uint8_t wasRunning = running;
    running = 1;
    shown_->SetPagePos(index);
    // Put back to its former value rather than to 0, so a flag that was already up stays up.
    shown_->Settings.AnimRunning() = wasRunning;
    ChangeHub().NotifyPropertyChanged(*shown_, 1, nullptr, &old, -1);
    ChangeHub().EndUndoStep();
    UpdateFromObj();
}

// One entry may hold a page number, a page name or both; ReadPageEntry sorts them out. Both
// changes are closed by a single EndUndoStep, and the refresh then replaces the typed text with
// the box's usual form.
void THintEditF::ApplyPageEntry() {
    if (!Runs()) return;
    const TPageEntryRequest request = ReadPageEntry(pageBox_->currentText().toStdString());
    if (request.Page && *request.Page != shown_->PagePos) {
        const double old = shown_->PagePos;
        shown_->SetPagePos(*request.Page);
        ChangeHub().NotifyPropertyChanged(*shown_, 1, nullptr, &old, -1);
    }
    if (request.Name && shown_->PageCount() > 0) {
        // Looked up after the turn above, so with both given the name goes to the page just
        // reached.
        const std::int32_t page = CurrentPageIndex(*shown_);
        const std::string oldName = shown_->GetPageName(page);
        if (*request.Name != oldName) {
            shown_->SetPageName(page, *request.Name);
            ChangeHub().NotifyPropertyChanged(*shown_, 102, nullptr, &oldName, -1);
        }
    }
    ChangeHub().EndUndoStep();
    UpdateFromObj();
    pageBox_->lineEdit()->selectAll();
}

void THintEditF::ApplyFlag(QCheckBox* box) {
    if (!Runs()) return;
    bool& flag = box == lockBox_ ? shown_->Lock : box == localBox_ ? shown_->Local : shown_->Clip;
    const bool on = box->isChecked();
    if (on != flag) {
        // The undo record takes the part's state, so it must come before the flag changes.
        ChangeHub().RecordObjInfoUndo(*shown_, nullptr);
        if (box == lockBox_) {
            // Lock is set through TObj's own function, while Local and Clip are plain assignments.
            TObj::SetLockFlag(*shown_, on);
        } else {
            flag = on;
        }
        shown_->MarkDirty();
        ChangeHub().NotifyObjInfoChanged(*shown_, nullptr);
        ChangeHub().EndUndoStep();
    }
    UpdateFromObj();
}

// Stores the memo's text in the part. Typing comes here with `undoable` set and gets an undo step
// for each change; leaving the part or the window stores without one, which finds no difference
// when typing has already committed the text.
void THintEditF::CommitMemo(bool undoable) {
    if (!Runs()) return;
    const std::string text = TrimRight(MemoTextAsSource(objMemo_->toPlainText()));
    // Both sides are trimmed at the end, so trailing blanks or empty lines alone are no change.
    if (SameScript(text, TrimRight(shown_->Memo))) return;
    if (undoable) ChangeHub().RecordObjInfoUndo(*shown_, nullptr);
    shown_->Memo = text;
    if (undoable) {
        ChangeHub().NotifyObjInfoChanged(*shown_, nullptr);
        ChangeHub().EndUndoStep();
    }
    shown_->MarkDirty();
    BoardUpdatePending = true;
    // The caption shows the memo of the part under the pointer.
    if (undoable) MainWindowServices().RequestTitleRefresh();
}

// --- numeric fields ---

void THintEditF::ShowNumericFields(bool live) {
    if (!shown_) return;
    TObj& p = *shown_;
    const bool hasParent = p.Parent != nullptr;
    // The board has no parent to be layered in, so its layer field is switched off and shows 0.
    Field(THintField::Layer)->setEnabled(hasParent);
    // In the order of THintField's values. Width and height are shown as scaled: a part 200 wide
    // with scale 0.5 shows 100, and ApplyField divides again.
    const double values[9] = {hasParent ? static_cast<double>(p.GetZOrder(p.Parent->CurPage)) : 0.0,
                              static_cast<double>(p.Alpha),
                              p.ScaleX,
                              p.ScaleY,
                              p.Angle,
                              p.X,
                              p.Y,
                              p.Width * p.ScaleX,
                              p.Height * p.ScaleY};
    for (std::size_t i = 0; i < 9; ++i) {
        QLineEdit* edit = fields_[i];
        // A number being typed is not overwritten by the timer; a full refresh replaces it.
        if (live && edit->hasFocus()) continue;
        const QString text =
            QString::fromStdString(FormatField(static_cast<THintField>(i), values[i], radians_));
        if (edit->text() != text) edit->setText(text);
    }
}

// Writes one field's number to the part. Each case reads the old value before its setter
// overwrites it, since the matching From call takes it afterwards. All cases, those that change
// nothing included, end the undo step and refresh the field from the part.
void THintEditF::ApplyField(THintField field) {
    if (!Runs()) return;
    TObj& p = *shown_;
    double v = ReadFieldNumber(Field(field)->text().toStdString());
    switch (field) {
        case THintField::X: {
            const double old = p.X;
            p.SetX(v);
            p.SetXFrom(nullptr, &old);
            break;
        }
        case THintField::Y: {
            const double old = p.Y;
            p.SetY(v);
            p.SetYFrom(nullptr, &old);
            break;
        }
        case THintField::Layer:
            if (p.Parent) {
                // A layer beyond the int range still means the top (or the bottom) of the page.
                constexpr double kLimit = std::numeric_limits<std::int32_t>::max();
                // Rounds halves upwards, 2.5 to 3 and -2.5 to -2, and clamps before the cast, as
                // converting a double beyond the int range is undefined.
                const double layer = std::clamp(std::floor(v + 0.5), -kLimit, kLimit);
                p.SetZOrder(p.Parent->CurPage, static_cast<std::int32_t>(layer), nullptr);
            }
            break;
        case THintField::Width:
        case THintField::Height: {
            const bool horizontal = field == THintField::Width;
            const std::int32_t size = horizontal ? p.Width : p.Height;
            // A part without extent has no scale that gives a size: it keeps its scale.
            if (size == 0) break;
            // The size is set through the scale: entering 50 for a part 200 wide gives 0.25, which
            // the scale cases below apply.
            v /= size;
            [[fallthrough]];
        }
        case THintField::ScaleX:
        case THintField::ScaleY: {
            // `field` still names Width or Height after falling through, so both pairs are tested
            // here.
            if (field == THintField::ScaleX || field == THintField::Width) {
                const double old = p.GetScaleX();
                p.SetScaleX(v);
                p.SetScaleXFrom(nullptr, &old);
            } else {
                const double old = p.GetScaleY();
                p.SetScaleY(v);
                p.SetScaleYFrom(nullptr, &old);
            }
            break;
        }
        case THintField::Alpha: {
            const std::int32_t old = p.Alpha;
            p.SetAlpha(ClampAlpha(v));
            p.SetAlphaFrom(nullptr, &old);
            break;
        }
        case THintField::Angle: {
            // The part keeps its angle in radians, so an entry in degrees is converted first: 180
            // becomes pi.
            if (!radians_) v = v * std::numbers::pi * (1.0 / 180);
            const double old = p.Angle;
            p.SetAngle(v);
            p.SetAngleFrom(nullptr, &old);
            break;
        }
    }
    ChangeHub().EndUndoStep();
    UpdateFromObj();
}

// Steps from the number in the field, not from the part's value, so a typed but unapplied number
// counts. The result is written to the field and then applied like an entry.
void THintEditF::StepField(THintField field, bool up, bool ctrl, bool shift, bool keyboard) {
    if (!Runs()) return;
    QLineEdit* edit = Field(field);
    const double v =
        StepFieldValue(edit->text().toStdString(), up, ctrl, shift, IsScaleField(field), keyboard);
    edit->setText(QString::fromStdString(ShortestDecimal(v)));
    ApplyField(field);
}

// Returns true for what is handled completely here; false lets the line edit go on with the event.
bool THintEditF::FieldEvent(THintField field, QEvent* event) {
    QLineEdit* edit = Field(field);
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            const auto mods = key->modifiers();
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                StepField(field, key->key() == Qt::Key_Up, mods & Qt::ControlModifier,
                          mods & Qt::ShiftModifier, true);
                edit->selectAll();
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                ApplyField(field);
                edit->selectAll();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                // Brings back the part's values over the typed text. UpdateFromObj does nothing
                // while the board is stopped, so the fields are also filled directly.
                UpdateFromObj();
                ShowNumericFields(false);
                edit->selectAll();
                return true;
            }
            return false;
        }
        case QEvent::FocusOut:
            // Leaving the field applies it like Enter does; the line edit still handles the loss
            // of focus itself.
            if (!busy_) ApplyField(field);
            return false;
        // The field's own context menu is switched off in BuildFields, so a right click is free
        // for the field's menu.
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                ShowFieldMenu(field);
                return true;
            }
            edit->selectAll();
            return false;
        }
        default:
            return false;
    }
}

bool THintEditF::ComboEvent(QComboBox* box, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        box->showPopup();
        return true;
    }
    if (event->type() == QEvent::FocusIn) {
        box->lineEdit()->selectAll();
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (box == nameBox_) {
                RenameFromCombo();
            } else {
                ApplyPageEntry();
            }
            box->lineEdit()->selectAll();
            return true;
        case Qt::Key_Escape:
            // A full refill overrides the protection for typed names and shows the part's name
            // again.
            if (box == nameBox_) FillNameList(false);
            box->lineEdit()->selectAll();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (!box->view()->isVisible()) box->showPopup();
            // For the name box the key only opens the list, leaving the selection unchanged; the
            // page box also handles the key itself.
            return box == nameBox_;
        default:
            return false;
    }
}

// Sends each filtered widget's events to its own handler. The numeric fields are found by their
// index, which is also their THintField value.
bool THintEditF::eventFilter(QObject* watched, QEvent* event) {
    if (!built_) return QWidget::eventFilter(watched, event);
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (watched == fields_[i]) return FieldEvent(static_cast<THintField>(i), event);
    if (watched == nameBox_->lineEdit() || watched == nameBox_) return ComboEvent(nameBox_, event);
    if (watched == pageBox_->lineEdit() || watched == pageBox_) return ComboEvent(pageBox_, event);
    if (watched == equMemo_) return ExprEvent(event);
    if (watched == equMemo_->viewport()) return ExprDropEvent(event);
    if (watched == msgList_ || watched == msgList_->viewport()) return ListEvent(event);
    // Letting go of Return stores the memo without an undo step; the event still goes on to the
    // memo.
    if (watched == objMemo_ && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return)
        CommitMemo(false);
    // Insert is swallowed in the part memo, with or without modifiers.
    if (watched == objMemo_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert)
        return true;
    if (watched == icon_ && event->type() == QEvent::MouseButtonRelease && Runs()) {
        // The part is selected before the command for it is posted.
        SimMainServices().SelectRunObject(shown_);
        RunMainWindow().PostCommand(1, shown_, 4);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void THintEditF::keyPressEvent(QKeyEvent* event) {
    // What the fields and the memo leave alone reaches the board: F2 hides the window again.
    ForwardKeyToBoard(*event);
    QWidget::keyPressEvent(event);
}

void THintEditF::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        // The kept size is restored before the window is placed. A spontaneous show, such as a
        // restore by the window system, skips both and leaves the window as the user had it.
        RestoreLayout();
        // Opened by the program: where every dialog opens, and above the board it is about.
        KeepAboveMainWindow(*this);
        TPlacedWidget placed(*this);
        PlaceDialog(placed);
    }
    QWidget::showEvent(event);
    raise();
    // The next rebuild refills the list completely.
    msgList_->addItem(" ");
    updatePending_ = false;
}

// Keeps the window and the part in step as the user moves between windows. Becoming active reloads
// from the part; becoming inactive stores the pending field, memo and expression, so other windows
// work with what was typed.
void THintEditF::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) return;
    if (isActiveWindow()) {
        updatePending_ = false;
        // Back from the find dialog, its replacements are committed first (OpenFind).
        if (!findShowing_) UpdateFromObj();
        return;
    }
    // A change of window may come while a number is still being typed, so the field in use is
    // applied as if it had been left.
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i]->hasFocus()) ApplyField(static_cast<THintField>(i));
    CommitMemo(false);
    CommitExpression();
}

void THintEditF::closeEvent(QCloseEvent* event) {
    // Stores an expression that has been edited but not yet committed before the window goes.
    CommitExpression();
    QWidget::closeEvent(event);
}

void THintEditF::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    AdjustToolWindowSize(*this);
    // Sizes set while the window is hidden, such as the constructor's default, do not replace the
    // stored one.
    if (isVisible()) StoreLayout(true, false);
}

void THintEditF::RestoreLayout() {
    const auto [word, kept] = host_.StoredInfoWindowLayout();
    // The resizes below would otherwise come back through resizeEvent and store a half-restored
    // layout.
    restoringLayout_ = true;
    ScreenRect work;
    const bool hasWork = MainMonitorWorkArea(&work);
    // Without a known work area, 0xFFFF is passed as the bound in both directions.
    const auto size = InfoWindowSizeOfWord(word, hasWork ? work.right - work.left : 0xFFFF,
                                           hasWork ? work.bottom - work.top : 0xFFFF);
    if (size) resize(std::max(size->first, minimumWidth()), std::max(size->second, minimumHeight()));
    // The splitter's height is read next; activating the layout first makes it fit the new window
    // size.
    if (layout()) layout()->activate();
    const int panel = InfoMessagePanelHeight(kept, height());
    // The panel gets its kept height and the expression memo the rest, less the handle. The lower
    // bound of 0 covers a panel taller than the splitter.
    splitter_->setSizes({std::max(splitter_->height() - splitter_->handleWidth() - panel, 0), panel});
    restoringLayout_ = false;
}

// Each flag chooses which value is taken anew; the other keeps what the host has stored.
void THintEditF::StoreLayout(bool size, bool messagePanel) {
    if (restoringLayout_) return;
    auto [word, panel] = host_.StoredInfoWindowLayout();
    const std::int32_t oldWord = word, oldPanel = panel;
    // Width goes to the upper 16 bits and height to the lower: 760 by 420 gives 0x02F801A4.
    if (size) word = static_cast<std::int32_t>(static_cast<std::uint32_t>(width()) << 16 | (height() & 0xFFFF));
    if (messagePanel) panel = msgList_->height();
    // The host is called only for a real change, as dragging an edge brings many resize events.
    if (word != oldWord || panel != oldPanel) host_.StoreInfoWindowLayout(word, panel);
}

void THintEditF::SetEditorFont(std::int32_t fontHeight, std::int32_t itemHeight) {
    QFont font = equMemo_->font();
    // The height may come negative; only its amount counts, and it is at least 6: -13 gives 13
    // pixels, 4 gives 6.
    font.setPixelSize(std::max(std::abs(fontHeight), 6));
    for (QWidget* w :
         {static_cast<QWidget*>(objMemo_), static_cast<QWidget*>(equMemo_), static_cast<QWidget*>(msgList_)})
        w->setFont(font);
    // The tabs set in Build are set again now that the memos have another font.
    SetRichEditTabs(*objMemo_);
    SetRichEditTabs(*equMemo_);
    msgList_->setStyleSheet(QString("QListWidget::item { height: %1px; }").arg(std::max(itemHeight, 8)));
}

}  // namespace tallisk

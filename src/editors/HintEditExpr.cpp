// The information window's field menus and its expression memo.
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <cmath>
#include <numbers>

#include "board/BoardNeighbours.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "editors/Find.h"
#include "editors/HintEdit.h"
#include "expr/ExpressionExport.h"
#include "expr/Prog.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/RunNeighbours.h"

namespace tallisk {

namespace {

constexpr double kPi = std::numbers::pi;

// Sets the part's values through the plain and then the linked setters, so that each reaches the
// change hub with its previous value.
void SetPosition(TObj& p, std::optional<double> x, std::optional<double> y) {
    // Both old values are read before the first setter runs, so each linked call gets the value
    // from before the whole change. An axis passed as nullopt is left untouched.
    const double oldX = p.X, oldY = p.Y;
    if (x) {
        p.SetX(*x);
        p.SetXFrom(nullptr, &oldX);
    }
    if (y) {
        p.SetY(*y);
        p.SetYFrom(nullptr, &oldY);
    }
}

void SetScales(TObj& p, std::optional<double> sx, std::optional<double> sy) {
    const double oldX = p.GetScaleX(), oldY = p.GetScaleY();
    if (sx) {
        p.SetScaleX(*sx);
        p.SetScaleXFrom(nullptr, &oldX);
    }
    if (sy) {
        p.SetScaleY(*sy);
        p.SetScaleYFrom(nullptr, &oldY);
    }
}

void SetAngle(TObj& p, double angle) {
    const double old = p.Angle;
    p.SetAngle(angle);
    p.SetAngleFrom(nullptr, &old);
}

void SetAlpha(TObj& p, std::int32_t alpha) {
    const std::int32_t old = p.Alpha;
    p.SetAlpha(alpha);
    p.SetAlphaFrom(nullptr, &old);
}

void SetLayer(TObj& p, std::int32_t index, bool allPages) {
    // Layers are an order among siblings, so a part without a parent is left alone.
    if (!p.Parent) return;
    if (!allPages) {
        p.SetZOrder(p.Parent->CurPage, index, nullptr);
        return;
    }
    for (std::int32_t page = 0; page < p.Parent->PageCount(); ++page) p.SetZOrder(page, index, nullptr);
}

void CollectScripts(TObj& part, std::vector<std::pair<TObj*, std::string>>& out) {
    // The part comes before its children, and each script is copied, so the pairs keep the old
    // text when the parts are written to later. The part pointers are borrowed and hold only while
    // the tree stays as it is.
    out.emplace_back(&part, part.ExprSource);
    for (const auto& child : part.Children)
        if (child) CollectScripts(*child, out);
}

}  // namespace

// The part is looked up when the command is chosen, not when the menu is built. The undo step is
// closed once, after the whole change, so a move of both axes to the centre is undone together.
void THintEditF::RunMenuItem(const std::function<void(TObj&)>& change) {
    if (!Runs()) return;
    change(*shown_);
    ChangeHub().EndUndoStep();
    UpdateFromObj();
}

void THintEditF::BuildMenus() {
    auto item = [this](QMenu* menu, const char* caption, std::function<void(TObj&)> change) {
        QAction* action = menu->addAction(caption);
        connect(action, &QAction::triggered, this, [this, change] { RunMenuItem(change); });
        return action;
    };
    auto* xy = new QMenu(this);
    item(xy, "中央に移動(&C)", [](TObj& p) { SetPosition(p, 0.0, 0.0); });
    item(xy, "左右の中央に移動(&X)", [](TObj& p) { SetPosition(p, 0.0, std::nullopt); });
    item(xy, "上下の中央に移動(&Y)", [](TObj& p) { SetPosition(p, std::nullopt, 0.0); });

    auto* z = new QMenu(this);
    item(z, "１つ手前のﾚｲﾔへ", [](TObj& p) {
        // The step counts from the part's index on the parent's current page: index 3 goes to 4
        // here and to 2 in the command below.
        if (p.Parent) SetLayer(p, p.GetZOrder(p.Parent->CurPage) + 1, false);
    });
    item(z, "１つ後ろのﾚｲﾔへ", [](TObj& p) {
        if (p.Parent) SetLayer(p, p.GetZOrder(p.Parent->CurPage) - 1, false);
    });
    item(z, "一番手前のﾚｲﾔへ", [](TObj& p) { SetLayer(p, 32000, false); });
    item(z, "一番後ろのﾚｲﾔへ", [](TObj& p) { SetLayer(p, 0, false); });
    item(z, "一番手前へ(全ﾍﾟｰｼﾞ)", [](TObj& p) { SetLayer(p, 32000, true); });
    item(z, "一番後ろへ(全ﾍﾟｰｼﾞ)", [](TObj& p) { SetLayer(p, 0, true); });

    auto* size = new QMenu(this);
    item(size, "縦横１倍に戻す", [](TObj& p) { SetScales(p, 1.0, 1.0); });
    // The new scale is worked out at the click, so a part at 1.5 goes to 3 and, on a second click,
    // to 6.
    item(size, "縦横２倍に拡大", [](TObj& p) { SetScales(p, p.ScaleX * 2, p.ScaleY * 2); });
    item(size, "縦横1/2に縮小", [](TObj& p) { SetScales(p, p.ScaleX * 0.5, p.ScaleY * 0.5); });
    size->addSeparator();
    connect(size->addAction("拡大縮小の適用"), &QAction::triggered, this, [this] {
        if (Runs()) PostCommand(32, shown_);
    });
    // The board's own size adjustment works on the run-mode selection.
    connect(size->addAction("ｻｲｽﾞ調整・透明削除"), &QAction::triggered, this, [this] {
        if (!Runs() || !shown_) return;
        SimMainServices().SelectRunObject(shown_);
        RunMainWindow().PostCommand(27, shown_, MenuResizeUsedRect);
    });

    auto* alpha = new QMenu(this);
    item(alpha, "不透明 (255) に設定", [](TObj& p) { SetAlpha(p, 255); });
    item(alpha, "75% 不透明 (192) に設定", [](TObj& p) { SetAlpha(p, 192); });
    item(alpha, "50% 不透明 (128) に設定", [](TObj& p) { SetAlpha(p, 128); });
    item(alpha, "25% 不透明 (64) に設定", [](TObj& p) { SetAlpha(p, 64); });
    item(alpha, "完全に透明 (0) に設定", [](TObj& p) { SetAlpha(p, 0); });

    auto* magX = new QMenu(this);
    item(magX, "横を１倍に戻す", [](TObj& p) { SetScales(p, 1.0, std::nullopt); });
    item(magX, "横を２倍に拡大", [](TObj& p) { SetScales(p, p.ScaleX * 2, std::nullopt); });
    item(magX, "横を1/2に縮小", [](TObj& p) { SetScales(p, p.ScaleX * 0.5, std::nullopt); });
    // Mirroring is a change of sign: 2 becomes -2, and a second click gives 2 again. Taking over
    // the other axis's scale, as the next item does, takes its sign along too.
    item(magX, "左右反転", [](TObj& p) { SetScales(p, -p.ScaleX, std::nullopt); });
    item(magX, "縦の倍率と同じにする", [](TObj& p) { SetScales(p, p.ScaleY, std::nullopt); });
    auto* magY = new QMenu(this);
    item(magY, "縦を１倍に戻す", [](TObj& p) { SetScales(p, std::nullopt, 1.0); });
    item(magY, "縦を２倍に拡大", [](TObj& p) { SetScales(p, std::nullopt, p.ScaleY * 2); });
    item(magY, "縦を1/2に縮小", [](TObj& p) { SetScales(p, std::nullopt, p.ScaleY * 0.5); });
    item(magY, "上下反転", [](TObj& p) { SetScales(p, std::nullopt, -p.ScaleY); });
    item(magY, "横の倍率と同じにする", [](TObj& p) { SetScales(p, std::nullopt, p.ScaleX); });

    auto* angle = new QMenu(this);
    item(angle, "０度に戻す", [](TObj& p) { SetAngle(p, 0); });
    constexpr const char* kTurns[5] = {"１５度", "４５度", "９０度", "１８０度", "３６０度"};
    constexpr double kSteps[5] = {kPi / 12, kPi / 4, kPi / 2, kPi, 2 * kPi};
    QMenu* left = angle->addMenu("左回転 （反時計回り）");
    QMenu* right = angle->addMenu("右回転 （時計回り）");
    for (int i = 0; i < 5; ++i) {
        const double step = kSteps[i];
        // Left adds and right subtracts, with no wrapping here: an angle of 6 turned left by 90
        // degrees goes to SetAngle as about 7.57.
        item(left, kTurns[i], [step](TObj& p) { SetAngle(p, p.Angle + step); });
        item(right, kTurns[i], [step](TObj& p) { SetAngle(p, p.Angle - step); });
    }
    angle->addSeparator();
    QAction* degrees = angle->addAction("度 ( 0～360 ）");
    QAction* radians = angle->addAction("ﾗｼﾞｱﾝ ( 0～2π )");
    degrees->setCheckable(true);
    radians->setCheckable(true);
    connect(angle, &QMenu::aboutToShow, this, [this, degrees, radians] {
        // The ticks are set from radians_ each time the menu opens. A click toggles a checkable
        // action by itself, so choosing the unit already in use would otherwise leave neither
        // ticked.
        degrees->setChecked(!radians_);
        radians->setChecked(radians_);
    });
    connect(degrees, &QAction::triggered, this, [this] {
        radians_ = false;
        UpdateFromObj();
    });
    connect(radians, &QAction::triggered, this, [this] {
        radians_ = true;
        UpdateFromObj();
    });

    auto set = [this](THintField f, QMenu* menu) { fieldMenus_[static_cast<std::size_t>(f)] = menu; };
    set(THintField::X, xy);
    set(THintField::Y, xy);
    set(THintField::Layer, z);
    set(THintField::Width, size);
    set(THintField::Height, size);
    set(THintField::Alpha, alpha);
    set(THintField::ScaleX, magX);
    set(THintField::ScaleY, magY);
    set(THintField::Angle, angle);

    equMenu_ = new QMenu(this);
    connect(equMenu_->addAction("元に戻す(&U)"), &QAction::triggered, equMemo_, &QPlainTextEdit::undo);
    connect(equMenu_->addAction("構築時に戻す(&R)"), &QAction::triggered, this, [this] {
        if (!shown_) return;
        // setPlainText also clears the memo's undo history, so the discarded typing cannot be
        // brought back with the undo command.
        equMemo_->setPlainText(QString::fromStdString(shown_->ExprSource));
        UpdateFromObj();
    });
    equMenu_->addSeparator();
    connect(equMenu_->addAction("切り取り(&T)"), &QAction::triggered, equMemo_, &QPlainTextEdit::cut);
    connect(equMenu_->addAction("コピー(&C)"), &QAction::triggered, equMemo_, &QPlainTextEdit::copy);
    connect(equMenu_->addAction("貼り付け(&P)"), &QAction::triggered, this,
            [this] { equMemo_->insertPlainText(QApplication::clipboard()->text()); });
    connect(equMenu_->addAction("全て選択(&L)"), &QAction::triggered, equMemo_, &QPlainTextEdit::selectAll);
    connect(equMenu_->addAction("全て削除(&D)"), &QAction::triggered, this, [this] {
        // Removing the text through the cursor keeps the deletion in the undo history, which
        // clear() would wipe.
        equMemo_->selectAll();
        equMemo_->textCursor().removeSelectedText();
    });
    equMenu_->addSeparator();
    connect(equMenu_->addAction("検索・置換(&F)"), &QAction::triggered, this, &THintEditF::OpenFind);
    connect(equMenu_->addAction("ﾒｯｾｰｼﾞｳｨﾝﾄﾞｳ(&M)"), &QAction::triggered, this,
            [this] { host_.ShowMessageWindow(); });
    equMenu_->addSeparator();
    connect(equMenu_->addAction("ﾌｧｲﾙから読込(&I)"), &QAction::triggered, this,
            [this] { PostCommand(29, shown_); });
    connect(equMenu_->addAction("ﾌｧｲﾙに保存(&O)"), &QAction::triggered, this,
            [this] { PostCommand(28, shown_); });
}

void THintEditF::ShowFieldMenu(THintField field) {
    // A field that BuildMenus gave no menu is passed over. X and Y share one menu, as do width and
    // height, so a command cannot tell which of the two it was opened from.
    if (QMenu* menu = fieldMenus_[static_cast<std::size_t>(field)]) menu->popup(QCursor::pos());
}

// --- the expression ---

void THintEditF::CommitExpression() {
    // busy_ is set while code replaces the memo's text, here and in ReloadExpression. A commit
    // that arrives during that time is refused.
    if (!Runs() || busy_) return;
    if (ProgF) ProgF->CompileErrorFlag = false;
    CatchUpExpression();
    const std::string memo = MemoTextAsSource(equMemo_->toPlainText());
    // The decision has two separate answers. Store says that the text goes into the part, and
    // Compile is looked at only then, so a text can be stored without a rebuild. A commit that
    // stores nothing still tidies the memo and refreshes the window.
    const TExprCommit commit = DecideExprCommit(memo, shown_->ExprSource);
    busy_ = true;
    if (memo != commit.Text) {
        // Only the trailing blanks go: the caret stays where it was.
        const int caret = equMemo_->textCursor().position();
        equMemo_->setPlainText(QString::fromStdString(commit.Text));
        QTextCursor cursor = equMemo_->textCursor();
        // setPlainText puts the caret at the start, so it is set again, limited to the new length:
        // caret 14 in a text cut to 12 characters lands on 12.
        cursor.setPosition(std::min(caret, static_cast<int>(equMemo_->toPlainText().size())));
        equMemo_->setTextCursor(cursor);
    }
    busy_ = false;
    if (commit.Store) {
        TObj& part = *shown_;
        // The undo record has to come before the assignment because it takes the script the part
        // holds at that moment. The hub is notified once the new text is in place.
        ChangeHub().RecordObjInfoUndo(part, nullptr);
        part.ExprSource = commit.Text;
        if (commit.Compile) {
            part.MarkDirty();
            PostCommand(58, &part);
        }
        ChangeHub().NotifyObjInfoChanged(part, nullptr);
        ChangeHub().EndUndoStep();
    }
    UpdateFromObj();
}

// An explicit build posts command 58 even for an unchanged script, where CommitExpression posts it
// only along with a stored change. The undo record and the notice to the hub are left out when the
// script is the same, so repeated builds add no equal undo steps.
void THintEditF::BuildAndRun() {
    if (!Runs()) return;
    if (ProgF) ProgF->CompileErrorFlag = false;
    TObj& part = *shown_;
    CatchUpExpression();
    const std::string text = MemoTextAsSource(equMemo_->toPlainText());
    if (!SameScript(text, part.ExprSource)) {
        ChangeHub().RecordObjInfoUndo(part, nullptr);
        part.ExprSource = text;
        loadedExpr_ = text;
        part.MarkDirty();
        PostCommand(58, &part);
        ChangeHub().NotifyObjInfoChanged(part, nullptr);
        ChangeHub().EndUndoStep();
    } else {
        PostCommand(58, &part);
    }
}

// True means that the event has been dealt with here, false leaves it to the memo. Focus-out is
// therefore passed on after the commit, so that the memo still sees that it lost the focus.
bool THintEditF::ExprEvent(QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        CommitExpression();
        return false;
    }
    if (event->type() == QEvent::KeyRelease) {
        // The build is split over two events: Ctrl with Enter or J sets the request on the press,
        // and the next key release, of whichever key, carries it out. The request is cleared
        // first, so it is not run twice.
        if (compileRequest_) {
            compileRequest_ = false;
            BuildAndRun();
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress || !Runs()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    if (key->key() == Qt::Key_Insert && !key->modifiers()) return true;
    if (ctrl) switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_J:
                compileRequest_ = true;
                return true;
            case Qt::Key_F:
                OpenFind();
                return true;
            case Qt::Key_R:
                PostCommand(29, shown_);
                return true;
            case Qt::Key_W:
                PostCommand(28, shown_);
                return true;
            case Qt::Key_V:
                equMemo_->insertPlainText(QApplication::clipboard()->text());
                return true;
            case Qt::Key_L:
                return true;
            default:
                break;
        }
    return false;
}

bool THintEditF::ExprDropEvent(QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* drop = static_cast<QDropEvent*>(event);
    // Only the message list's variables; text drags stay the memo's own.
    if (!drop->mimeData() || !drop->mimeData()->hasFormat(kVariableDragFormat)) return false;
    // Enter and move have to be accepted as well, since Qt delivers a drop only where the drag was
    // accepted before.
    drop->acceptProposedAction();
    // The editor is modal: it opens once the drag has ended.
    if (type == QEvent::Drop) QTimer::singleShot(0, this, [this] { EditConnectorsAfterDrop(); });
    return true;
}

void THintEditF::EditConnectorsAfterDrop() {
    if (!Runs()) return;
    // The typed text is stored first, so that the connector editor works on the current script and
    // the reload afterwards does not throw the typing away.
    CommitExpression();
    BoardEditorServices().EditConnectors(*shown_, false);
    // The editor may have given the part new statements.
    ReloadExpression();
    UpdateFromObj();
}

void THintEditF::SelectInMemo(std::int32_t start, std::int32_t length) {
    QTextCursor cursor = equMemo_->textCursor();
    const int size = static_cast<int>(equMemo_->toPlainText().size());
    // The anchor goes to the start and the caret behind the selection. Both are limited to the
    // text: start 8 with length 10 in a memo of 12 characters selects 8 to 12, and length 0 just
    // places the caret.
    cursor.setPosition(std::clamp(start, 0, size));
    cursor.setPosition(std::clamp(start + length, 0, size), QTextCursor::KeepAnchor);
    equMemo_->setTextCursor(cursor);
}

void THintEditF::ShowExprPosition(TObj* part, std::int32_t line, std::int32_t column) {
    // Before another part takes over the memos, the edits of the old one are stored. This stands
    // ahead of the test for a null part, so such a call still commits them.
    if (part != shown_ && Runs()) {
        CommitMemo(false);
        CommitExpression();
    }
    if (!part || !BoardRunning) return;
    SetObj(part);
    UpdateFromObj();
    if (shown_ != part) return;
    if (const auto selection = ExprPositionSelection(equMemo_->toPlainText(), line, column))
        SelectInMemo(selection->Start, selection->Length);
}

QString THintEditF::GetWordAtCaret() const {
    if (!shown_) return {};
    const QTextCursor cursor = equMemo_->textCursor();
    return WordAtCaret(equMemo_->toPlainText(), cursor.selectionStart(),
                       cursor.selectionEnd() - cursor.selectionStart());
}

void THintEditF::ReloadExpression() {
    if (!shown_) return;
    // Whatever the memo holds is overwritten, so edits worth keeping have to be committed
    // beforehand.
    busy_ = true;
    equMemo_->setPlainText(QString::fromStdString(shown_->ExprSource));
    loadedExpr_ = shown_->ExprSource;
    busy_ = false;
    RebuildMessageList();
}

void THintEditF::OpenFind() {
    if (!find_) find_ = new TFindF(this);
    find_->SetTarget(equMemo_);
    const QString before = equMemo_->toPlainText();
    findShowing_ = true;
    find_->exec();
    findShowing_ = false;
    // The replacements are edits of the memo made while this window was not the active one: they
    // are committed as when the memo is left, before the window's return to the front reloads the
    // memo from the part.
    if (equMemo_->toPlainText() != before) CommitExpression();
}

void THintEditF::ExportExpressions() {
    if (!Runs()) return;
    CommitExpression();
    ExportAllExpressions(*shown_);
}

void THintEditF::ImportExpressions() {
    if (!Runs() || !ProgF) return;
    // The window takes no input until it is enabled again at the end. There is no early return in
    // between, and a new one would have to enable the window itself.
    setEnabled(false);
    // The import writes scripts straight into the parts; each changed part is then reported to the
    // change hub as its own settings change, all of them one undo step, so that a wrong file can be
    // taken back and the peers of a shared board get the new scripts.
    std::vector<std::pair<TObj*, std::string>> before;
    CollectScripts(*BoardRoot(), before);
    tallisk::ImportExpressions(*ProgF, *shown_);
    bool changed = false;
    for (auto& [part, old] : before) {
        if (part->ExprSource == old) continue;
        // The undo record reads the script from the part, which the import has already
        // overwritten. The first swap puts the old script back for the record, the second brings
        // the new one in again before the hub is told.
        std::swap(part->ExprSource, old);
        ChangeHub().RecordObjInfoUndo(*part, nullptr);
        std::swap(part->ExprSource, old);
        ChangeHub().NotifyObjInfoChanged(*part, nullptr);
        changed = true;
    }
    if (changed) ChangeHub().EndUndoStep();
    if (shown_ && QString::fromStdString(shown_->ExprSource) != equMemo_->toPlainText()) {
        LoadMemos();
        UpdateFromObj();
    }
    setEnabled(true);
    BoardUpdatePending = true;
}

}  // namespace tallisk

/*
 * Searches and replaces text in a memo that the caller sets. Buttons and the Enter key lead to
 * Run, which wraps the memo in a short-lived adapter, hands it with both box texts to
 * RunFindAction and shows the returned caption as the window title. The memo's own selection marks
 * where a search goes on, so no position is kept here. Each showing resets the title and takes the
 * memo's selected text as the new search text.
 */
#include "editors/Find.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextCursor>
#include <QVBoxLayout>

#include "common/Placement.h"
#include "common/forms/ToolWindows.h"

namespace tallisk {

namespace {

// The memo's selection and its own undo for each replacement.
class TMemoFindTarget final : public TFindTarget {
public:
    explicit TMemoFindTarget(QPlainTextEdit& memo) : memo_(memo) {}
    QString Text() const override { return memo_.toPlainText(); }
    std::int32_t SelectionStart() const override { return memo_.textCursor().selectionStart(); }
    std::int32_t SelectionLength() const override {
        return memo_.textCursor().selectionEnd() - memo_.textCursor().selectionStart();
    }
    // textCursor() hands out a copy, so the selection only becomes the memo's once setTextCursor
    // gives it back. The anchor stays at `start` and the caret ends after the last selected
    // character.
    void Select(std::int32_t start, std::int32_t length) override {
        QTextCursor cursor = memo_.textCursor();
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        memo_.setTextCursor(cursor);
    }
    // insertText removes the selected text and inserts the new one as a single undo step.
    void ReplaceSelection(const QString& text) override { memo_.textCursor().insertText(text); }

private:
    QPlainTextEdit& memo_;
};

}  // namespace

TFindF::TFindF(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setWindowTitle("検索・置換");
    findBox_ = new QLineEdit;
    replaceBox_ = new QLineEdit;
    findBox_->setToolTip("検索する文字列を入れます。エンターキーで次を検索します。");
    replaceBox_->setToolTip("置換する文字列を入れます。エンターキーで置換して次へを行います。");
    findBox_->installEventFilter(this);
    replaceBox_->installEventFilter(this);
    auto* form = new QFormLayout;
    form->addRow("検索する文字列", findBox_);
    form->addRow("置換後の文字列", replaceBox_);
    findButton_ = new QPushButton("次を検索(&F)");
    auto* replace = new QPushButton("置換して次へ(&R)");
    auto* all = new QPushButton("全て置換(&A)");
    auto* close = new QPushButton("閉じる");
    findButton_->setToolTip(
        "次を検索します。検索した文字が選択状態になります。検索結果がこのﾀﾞｲｱﾛｸﾞのタイトルに表示されます。");
    replace->setToolTip(
        "１回だけ置換して次の文字を検索します。検索した文字が選択状態になります。置換結果がこのﾀﾞｲｱﾛｸﾞのタイ"
        "トルに"
        "表示されます。");
    all->setToolTip("先頭から全てを置換します。置換結果がこのﾀﾞｲｱﾛｸﾞのタイトルに表示されます。");
    close->setToolTip("ﾀﾞｲｱﾛｸﾞを閉じます。");
    // QDialog would otherwise let Enter press one of these buttons; Enter belongs to the two
    // boxes, see eventFilter.
    for (QPushButton* b : {findButton_, replace, all, close}) b->setAutoDefault(false);
    connect(findButton_, &QPushButton::clicked, this, [this] { Run(TFindAction::Find); });
    connect(replace, &QPushButton::clicked, this, [this] { Run(TFindAction::Replace); });
    connect(all, &QPushButton::clicked, this, [this] { Run(TFindAction::ReplaceAll); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {findButton_, replace, all, close}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void TFindF::Run(TFindAction action) {
    if (!target_) return;
    TMemoFindTarget target(*target_);
    setWindowTitle(RunFindAction(target, action, findBox_->text(), replaceBox_->text(), windowTitle()));
}

void TFindF::showEvent(QShowEvent* event) {
    // A spontaneous show comes from the window system, such as a restore after minimizing; the
    // dialog then keeps the place the user gave it.
    if (!event->spontaneous()) {
        // Where every dialog opens, not over the middle of its owner.
        TPlacedWidget placed(*this);
        PlaceDialog(placed);
    }
    QDialog::showEvent(event);
    raise();
    setWindowTitle("検索・置換");
    const QString selected = target_ ? target_->textCursor().selectedText() : QString();
    // Without a selection the previous search text stays and gets the focus; with one, the focus
    // goes to the search button, so Space searches at once.
    if (!selected.isEmpty()) {
        findBox_->setText(selected);
        findButton_->setFocus();
    } else {
        findBox_->setFocus();
    }
}

bool TFindF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter searches from the search box and replaces from the other. Returning true keeps
            // the key from both the line edit and QDialog.
            Run(watched == findBox_ ? TFindAction::Find : TFindAction::Replace);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tallisk

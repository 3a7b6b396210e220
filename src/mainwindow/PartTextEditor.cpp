/*
 * Edits a part's plain text in a small tool window. OpenFor stores the part and fills the memo,
 * and OK writes the text back as one undo step. The part is held by bare pointer, so ForgetPart
 * must run before it is destroyed.
 */
#include "mainwindow/PartTextEditor.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <string>

#include "common/Globals.h"
#include "kinds/EditorRules.h"
#include "mainwindow/MainWindowState.h"
#include "parts/Obj.h"
#include "parts/Services.h"

namespace tallisk {

TPartTextEditF::TPartTextEditF(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QString::fromUtf8("ﾃｷｽﾄ編集"));
    memo_ = new QPlainTextEdit(this);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memo_);
    layout->addLayout(buttons);
    resize(360, 200);
    connect(ok_, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    // Cancel only hides the window; the part stays the target and its text is untouched.
    connect(cancel, &QPushButton::clicked, this, [this] { hide(); });
}

void TPartTextEditF::OpenFor(TObj& part, const IntRect& anchor) {
    part_ = &part;
    memo_->setPlainText(QString::fromStdString(part.Text));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen a 1920 by 1080 area stands in, so the placement still has bounds.
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    std::int32_t x = 0, y = 0;
    PlaceTextEdit(anchor, width(), height(), work.width(), work.height(), DisplayPercent, x, y);
    move(x, y);
    show();
    raise();
    activateWindow();
    memo_->setFocus();
    memo_->moveCursor(QTextCursor::End);
}

void TPartTextEditF::ForgetPart(TObj& part) {
    // A part that contains the edited one takes it along, so the editor closes for that too.
    if (!part_ || (part_ != &part && !part.ContainsPart(part_))) return;
    part_ = nullptr;
    hide();
}

void TPartTextEditF::OKBtnClick() {
    if (part_) {
        // Copied before the overwrite, because SetTextFrom is given the former text after the part
        // already holds the new one.
        const std::string old = part_->Text;
        part_->Text = memo_->toPlainText().toStdString();
        part_->SetTextFrom(nullptr, &old);
        ChangeHub().EndUndoStep();
        BoardUpdatePending = true;
    }
    hide();
}

}  // namespace tallisk

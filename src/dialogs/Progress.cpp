#include "dialogs/Progress.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "board/BoardWindow.h"
#include "common/Placement.h"
#include "common/TextHelpers.h"
#include "common/forms/QtFormScaling.h"
#include "common/forms/ToolWindows.h"
#include "dialogs/BoardKeys.h"

namespace tallisk {

TProgressF::TProgressF(QWidget* owner) : QDialog(owner) {
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setToolTip(QString::fromUtf8("おおよその進行具合を示します。"));
    CancelBtn = new QPushButton(QString::fromUtf8("中断"), this);
    CancelBtn->setToolTip(
        QString::fromUtf8("キャンセルボタン\\n処理を中断します。ボタンを押してから実際に中断される"
                          "までに時間がかかる場合もあります。"));
    CancelBtn->setVisible(false);
    CancelBtn->setEnabled(false);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(CancelBtn, 0, Qt::AlignHCenter);
    resize(247, 95);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    ScaleQtFormToScreen(*this);
}

TProgressF::~TProgressF() = default;

FormHandle TProgressF::Handle() const { return static_cast<QWidget*>(const_cast<TProgressF*>(this)); }

FormHandle TProgressF::CancelButton() const { return static_cast<QWidget*>(CancelBtn); }

void TProgressF::SetTitle(const std::string& title) { setWindowTitle(QString::fromStdString(title)); }

std::string TProgressF::LabelText() const { return Label1->text().toStdString(); }

void TProgressF::SetLabelText(const std::string& text) { Label1->setText(QString::fromStdString(text)); }

void TProgressF::RepaintLabel() { Label1->repaint(); }

void TProgressF::SetBarPosition(int position) { ProgressBar1->setValue(std::clamp(position, 0, 100)); }

void TProgressF::RepaintBar() { ProgressBar1->repaint(); }

bool TProgressF::CancelVisible() const { return !CancelBtn->isHidden(); }

void TProgressF::SetCancelVisible(bool visible) { CancelBtn->setVisible(visible); }

bool TProgressF::CancelEnabled() const { return CancelBtn->isEnabled(); }

void TProgressF::SetCancelEnabled(bool enabled) { CancelBtn->setEnabled(enabled); }

void TProgressF::SetHeight(int pixels) { resize(width(), std::max(pixels, minimumSizeHint().height())); }

void TProgressF::CancelBtnClick() { CancelBtn->setEnabled(false); }

void TProgressF::showEvent(QShowEvent* event) {
    CentreInWorkArea(*this);
    raise();
    QDialog::showEvent(event);
}

THintWinF::THintWinF() : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QString::fromUtf8("ヒント"));
    setWindowOpacity(234 / 255.0);
    setMinimumSize(1, 1);
    resize(314, 295);
}

THintWinF::~THintWinF() = default;

// The text area comes with the first showing: it lays out its text as soon as it is made, which the
// program's start need not wait for.
void THintWinF::EnsureMemo() {
    if (Memo) return;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Memo = new QPlainTextEdit(this);
    Memo->setReadOnly(true);
    QPalette colours = Memo->palette();
    colours.setColor(QPalette::Base, QColor(237, 239, 150));
    Memo->setPalette(colours);
    layout->addWidget(Memo);
    Memo->setMinimumSize(0, 0);
    if (memoFontHeight_) SetMemoFontHeight(*memoFontHeight_);
}

void THintWinF::setVisible(bool visible) {
    if (visible) EnsureMemo();
    QWidget::setVisible(visible);
}

void THintWinF::SetMemoFontHeight(std::int32_t fontHeight) {
    memoFontHeight_ = fontHeight;
    if (!Memo) return;
    QFont font = Memo->font();
    // A negative height is a character height in pixels.
    font.setPixelSize(std::max(fontHeight < 0 ? -fontHeight : fontHeight, 1));
    Memo->setFont(font);
}

void THintWinF::ShowHintWindow() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
}

bool THintWinF::TakeHint(const std::string& hint) {
    if (!isVisible()) return false;
    hintText_ = Trim(hint);
    ShowHintText();
    return true;
}

void THintWinF::keyPressEvent(QKeyEvent* event) {
    // The memo only shows the hint: what it leaves alone are the board's shortcuts.
    DialogKeyHost().ForwardDialogKeyDown(*event, true);
    DialogKeyHost().ForwardDialogKeyPress(*event, false);
    event->accept();
}

void THintWinF::ShowHintText() {
    // The hint text breaks at line feeds and at the two characters backslash and n.
    QString text = QString::fromStdString(hintText_);
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    Memo->setPlainText(text);
}

void THintWinF::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        // Opened by the program: first in the middle of the screen, later where the user left
        // it; always above the board, so that a click on the board does not bury it.
        KeepAboveMainWindow(*this);
        if (!placed_) CentreInWorkArea(*this);
        placed_ = true;
    }
    raise();
    ShowHintText();
    QWidget::showEvent(event);
}

void THintWinF::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    AdjustToolWindowSize(*this);
    // Shrinking the window to nothing puts it away and switches the hints off.
    if (event->size().height() < 10 || event->size().width() < 10) {
        hide();
        TBoardWindowModes& modes = BoardWindowModes();
        if (modes.HintLevel() != 0) modes.SetHintLevel(0);
    }
}

}  // namespace tallisk

/*
 * Asks for a value, a password, a page operation or a slide show in one dialog, with a panel for
 * each that is built once in the constructor. The caller sets DialogMode and the fields that mode
 * reads before showing the dialog; showEvent then reveals the matching panel and fills it. The
 * button handlers leave the answer in member fields and close with accept or reject, so the caller
 * reads the fields afterwards. The slide show differs: its choice goes to the program's settings
 * and a posted board command starts it.
 */
#include "dialogs/InputDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <initializer_list>
#include <utility>

#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/MsgBox.h"
#include "common/Password.h"
#include "common/forms/QtFormScaling.h"
#include "dialogs/PlacedQDialog.h"
#include "files/BoardLock.h"
#include "kinds/EditorRules.h"
#include "platform/qt/QtListHints.h"

namespace tallisk {

namespace {

constexpr std::int32_t CommandStartSlideShow = 73;
// The slide-show request word: the chosen item in the low 16 bits, this bit when the show keeps
// the window as it is.
constexpr std::int32_t SlideShowInWindow = 0x10000;

QString Q(const char* text) { return QString::fromUtf8(text); }

QPushButton* Button(QWidget* parent, const char* caption, const char* hint = nullptr) {
    auto* button = new QPushButton(Q(caption), parent);
    if (hint) button->setToolTip(Q(hint));
    // An auto-default button would click itself on Enter while it has the focus. With this off,
    // the key goes on to keyPressEvent, which drops it.
    button->setAutoDefault(false);
    return button;
}

// The position in this table is the number stored in the slide-show request word, so reordering or
// inserting items changes what a stored number means.
constexpr const char* kSlideShowItems[] = {
    "ﾏｳｽの左右ボタン操作でスライドショー",
    "ページごとの時間でスライドショー",
    "0.5秒でスライドショー",
    "1秒でスライドショー",
    "1.5秒でスライドショー",
    "2秒でスライドショー",
    "2.5秒でスライドショー",
    "3秒でスライドショー",
    "3.5秒でスライドショー",
    "4秒でスライドショー",
    "4.5秒でスライドショー",
    "5秒でスライドショー",
};

}  // namespace

TInputDlgF::TInputDlgF(QWidget* owner) : QDialog(owner) {
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    // The dialog follows its layout's size hint, and hidden panels take no room in it. So it
    // shrinks or grows to the one panel on show.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    BuildValuePanel();
    BuildPasswordPanel();
    BuildPagePanel();
    BuildSlideShowPanel();
    // The panel pointers are set by the Build methods, so they can be added to the layout only
    // after those have run.
    for (QWidget* panel : {InputPanel, PassWordPanel, ShufflePanel, SlideShowPanel}) layout->addWidget(panel);
    platform::SuppressHintsWhileListsOpen(*this);
    ScaleQtFormToScreen(*this);
}

TInputDlgF::~TInputDlgF() = default;

void TInputDlgF::BuildValuePanel() {
    InputPanel = new QWidget(this);
    auto* box = new QVBoxLayout(InputPanel);
    Memo1 = new QLabel(Q("新しい値を入力してｴﾝﾀｰｷｰを押して下さい。"), InputPanel);
    Memo1->setWordWrap(true);
    NewValEdit = new QLineEdit(InputPanel);
    NewValEdit->setToolTip(Q("値を入力して下さい。"));
    // The filter sees Enter before the edit does and gives it its own meaning in eventFilter.
    NewValEdit->installEventFilter(this);
    OKBtn = Button(InputPanel, "OK", "OKボタン");
    CancelBtn = Button(InputPanel, "ｷｬﾝｾﾙ", "ｷｬﾝｾﾙボタン");
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(OKBtn);
    row->addWidget(CancelBtn);
    box->addWidget(Memo1);
    box->addWidget(NewValEdit);
    box->addLayout(row);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TInputDlgF::BuildPasswordPanel() {
    PassWordPanel = new QWidget(this);
    auto* box = new QVBoxLayout(PassWordPanel);
    box->addWidget(new QLabel(Q("パスワードが設定されています"), PassWordPanel));
    box->addWidget(new QLabel(Q("正しいﾊﾟｽﾜｰﾄﾞを入力してからOKﾎﾞﾀﾝを押して下さい"), PassWordPanel));
    MaskEdit1 = new QLineEdit(PassWordPanel);
    MaskEdit1->setEchoMode(QLineEdit::Password);
    // With the input method off, keys reach the edit directly, without a composition or candidate
    // window for the password.
    MaskEdit1->setAttribute(Qt::WA_InputMethodEnabled, false);
    MaskEdit1->installEventFilter(this);
    box->addWidget(MaskEdit1);
    SavePasswordTextCBox = new QCheckBox(Q("ﾃｷｽﾄﾌｧｲﾙに保存して次回から参照する"), PassWordPanel);
    SavePasswordTextCBox->setToolTip(
        Q("ﾃｷｽﾄﾌｧｲﾙに保存して次回から参照することで次回から入力不要になります。ﾌｧｲﾙはこのﾌｧｲﾙと同じ場所に[ﾌｧ"
          "ｲﾙ名_Password.txt]で保存されます。"));
    SavePasswordTextCBox->setChecked(true);
    box->addWidget(SavePasswordTextCBox);
    PasswordOkBtn = Button(PassWordPanel, "OK");
    // The edit starts empty and textChanged fires only on a change, so the disabled state has to
    // be set here by hand.
    PasswordOkBtn->setEnabled(false);
    CancleBtn = Button(PassWordPanel, "ｷｬﾝｾﾙ", "ｷｬﾝｾﾙﾎﾞﾀﾝで読み込みをｷｬﾝｾﾙ出来ます。");
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(PasswordOkBtn);
    row->addWidget(CancleBtn);
    box->addLayout(row);
    // The typed text is checked against the stored digest only when OK is pressed; until then OK
    // waits for something typed.
    connect(MaskEdit1, &QLineEdit::textChanged, this,
            [this](const QString& text) { PasswordOkBtn->setEnabled(!text.isEmpty()); });
    connect(PasswordOkBtn, &QPushButton::clicked, this, [this] { PasswordOkBtnClick(); });
    connect(CancleBtn, &QPushButton::clicked, this, [this] { CancleBtnClick(); });
}

void TInputDlgF::BuildPagePanel() {
    ShufflePanel = new QWidget(this);
    auto* box = new QVBoxLayout(ShufflePanel);
    // Builds one framed operation. Each pair holds a label and the address of the member that
    // receives the new edit, so the handlers can read it later. The button takes the column after
    // the last edit, and the note spans all columns below: with three edits the button is in
    // column 3 and the note is 4 columns wide.
    const auto group = [&](const char* title, const char* text,
                           std::initializer_list<std::pair<const char*, QLineEdit**>> edits,
                           QPushButton*& button, const char* caption) {
        auto* frame = new QGroupBox(Q(title), ShufflePanel);
        auto* grid = new QGridLayout(frame);
        int column = 0;
        for (const auto& [label, edit] : edits) {
            grid->addWidget(new QLabel(Q(label), frame), 0, column);
            *edit = new QLineEdit(frame);
            (*edit)->setMaximumWidth(60);
            grid->addWidget(*edit, 1, column++);
        }
        button = Button(frame, caption);
        grid->addWidget(button, 1, column);
        auto* note = new QLabel(Q(text), frame);
        note->setWordWrap(true);
        grid->addWidget(note, 2, 0, 1, column + 1);
        box->addWidget(frame);
    };
    group("移動", "開始ページから終了ページまでのページを移動先に移動します。",
          {{"開始", &MoveSEdit}, {"終了", &MoveEEdit}, {"移動先", &MoveToEdit}}, MovePageBtn, "移動");
    group("シャッフル", "開始ページから終了ページまでページ間隔でシャッフルします。",
          {{"開始", &SfSEdit}, {"終了", &SfEEdit}, {"間隔", &SfIntEdit}}, ShufflePageBtn, "シャッフル");
    group("削除", "開始ページから終了ページまで削除します。",
          {{"開始", &DelPageSEdit}, {"終了", &DelPageEEdit}}, DelPageBtn, "削除");
    CancelBtn2 = Button(ShufflePanel, "ｷｬﾝｾﾙ");
    box->addWidget(CancelBtn2, 0, Qt::AlignRight);
    connect(MovePageBtn, &QPushButton::clicked, this, [this] { MovePageBtnClick(); });
    connect(ShufflePageBtn, &QPushButton::clicked, this, [this] { ShufflePageBtnClick(); });
    connect(DelPageBtn, &QPushButton::clicked, this, [this] { DelPageBtnClick(); });
    connect(CancelBtn2, &QPushButton::clicked, this, [this] { CancleBtnClick(); });
}

void TInputDlgF::BuildSlideShowPanel() {
    SlideShowPanel = new QWidget(this);
    auto* box = new QVBoxLayout(SlideShowPanel);
    auto* memo = new QLabel(Q("スライドショーを開始します。一定時間ごとにページが変わります。\n"
                              "ページボタンやダイアログボタンで終了します。"),
                            SlideShowPanel);
    box->addWidget(memo);
    PageTimeCBox = new QComboBox(SlideShowPanel);
    for (const char* item : kSlideShowItems) PageTimeCBox->addItem(Q(item));
    box->addWidget(PageTimeCBox);
    FullScreenCBox =
        new QCheckBox(Q("スライドショー中は全画面表示、道具ﾎﾞﾀﾝを一時的に隠す。"), SlideShowPanel);
    box->addWidget(FullScreenCBox);
    SlideShowOKBtn = Button(SlideShowPanel, "開始");
    SlidShowCancelBtn = Button(SlideShowPanel, "ｷｬﾝｾﾙ", "ｷｬﾝｾﾙﾎﾞﾀﾝで読み込みをｷｬﾝｾﾙ出来ます。");
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(SlideShowOKBtn);
    row->addWidget(SlidShowCancelBtn);
    box->addLayout(row);
    connect(SlideShowOKBtn, &QPushButton::clicked, this, [this] { SlideShowOKBtnClick(); });
    connect(SlidShowCancelBtn, &QPushButton::clicked, this, [this] { CancleBtnClick(); });
}

void TInputDlgF::SetPrompt(const std::string& prompt) { Memo1->setText(QString::fromStdString(prompt)); }

// Prepares the dialog afresh at each showing, so one instance can serve several questions.
// DialogMode, ValueText and, for page editing, BoardPage and BoardPageCount must be set before the
// dialog is shown, because later changes do not reach the edits.
void TInputDlgF::showEvent(QShowEvent* event) {
    const struct {
        std::int32_t mode;
        QWidget* panel;
    } panels[] = {{InputModeValue, InputPanel},
                  {InputModePassword, PassWordPanel},
                  {InputModePageEdit, ShufflePanel},
                  {InputModeSlideShow, SlideShowPanel}};
    // This comes before adjustSize below, so that the size is measured with only the chosen panel
    // visible.
    for (const auto& p : panels) p.panel->setVisible(p.mode == DialogMode);
    switch (DialogMode) {
        case InputModeValue:
            NewValEdit->setText(QString::fromStdString(ValueText));
            NewValEdit->selectAll();
            NewValEdit->setFocus();
            break;
        case InputModePassword:
            MaskEdit1->clear();
            SavePasswordTextCBox->setVisible(true);
            SavePasswordTextCBox->setChecked(true);
            MaskEdit1->setFocus();
            break;
        case InputModePageEdit: {
            // Pages count from 0 here: with 10 pages and page 3 shown, the shuffle range starts as
            // 3 to 9 and the other ranges as 3 to 3.
            const QString p = QString::number(BoardPage);
            for (QLineEdit* edit : {MoveSEdit, MoveEEdit, SfSEdit, DelPageSEdit, DelPageEEdit})
                edit->setText(p);
            MoveToEdit->setText("0");
            SfEEdit->setText(QString::number(BoardPageCount - 1));
            SfIntEdit->setText("1");
            break;
        }
        case InputModeSlideShow:
            PageTimeCBox->setCurrentIndex(0);
            FullScreenCBox->setChecked(false);
            break;
        default:
            break;
    }
    // Enter in the value edit accepts without setting this flag, so it must start false for the
    // caller to tell that from the OK button.
    OkPressed = false;
    adjustSize();
    // Placing comes after adjustSize, so it works with the size of the panel on show.
    TPlacedQDialog placed(*this);
    PlaceDialog(placed);
    QDialog::showEvent(event);
}

// Handles Enter in the two watched edits. Returning true ends the key there, so neither the edit
// nor the dialog acts on it a second time.
bool TInputDlgF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == NewValEdit) {
                // Enter gives the text without confirming it: only the OK button confirms.
                ValueText = NewValEdit->text().toStdString();
                accept();
                return true;
            }
            if (watched == MaskEdit1) {
                // The handler is called directly, which a disabled button would not prevent, so
                // the empty-text rule is tested here again.
                if (PasswordOkBtn->isEnabled()) PasswordOkBtnClick();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TInputDlgF::keyPressEvent(QKeyEvent* event) {
    // Enter elsewhere chooses nothing: each panel has its own buttons.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    // Escape takes the same way as the panel's cancel button, so in value mode the edit gets its
    // old text back as well.
    if (event->key() == Qt::Key_Escape) {
        if (DialogMode == InputModeValue) return CancelBtnClick();
        return CancleBtnClick();
    }
    QDialog::keyPressEvent(event);
}

void TInputDlgF::OKBtnClick() {
    OkPressed = true;
    ValueText = NewValEdit->text().toStdString();
    accept();
}

void TInputDlgF::CancelBtnClick() {
    // ValueText is left as it was, so a caller that reads it after a cancel finds the value it
    // passed in.
    NewValEdit->setText(QString::fromStdString(ValueText));
    reject();
}

// OkPressed is set before the check and says only that OK was pressed; PasswordAccepted tells that
// the text matched. A wrong password keeps the dialog open, and clearing the edit disables OK
// again through textChanged.
void TInputDlgF::PasswordOkBtnClick() {
    OkPressed = true;
    if (!CheckBoardPassword(MaskEdit1->text().toStdString(), ExpectedPassword)) {
        MaskEdit1->clear();
        MaskEdit1->setFocus();
        return;
    }
    PasswordAccepted = true;
    // What is written is ExpectedPassword, the value the typed text was checked against, not the
    // typed text. A failed write only warns: the password stays accepted and the dialog closes as
    // usual.
    if (SavePasswordTextCBox->isChecked() && !WriteSavedPassword(PasswordFilePath, ExpectedPassword))
        ShowWarningBox("ﾃｷｽﾄﾌｧｲﾙへの保存が出来ません。\n" + PasswordFilePath +
                       "\n\nﾊﾟｽﾜｰﾄﾞの保存は行われませんでした。");
    // The dialog object can outlive its closing, so the typed password is not left in the edit.
    MaskEdit1->clear();
    accept();
}

// Serves the password, page and slide-show panels, which have no text to put back.
void TInputDlgF::CancleBtnClick() { reject(); }

// Stores the operation (0 move, 1 shuffle, 2 delete) with its numbers for the caller, and changes
// no page itself. The numbers are taken as typed; neither their range nor their order is checked
// here.
void TInputDlgF::ChoosePageOperation(std::int32_t operation, QLineEdit* first, QLineEdit* last,
                                     QLineEdit* third) {
    PageOperation = operation;
    PageFirst = LeadingInteger(first->text().toStdString());
    PageLast = LeadingInteger(last->text().toStdString());
    // Deleting has no third number: it stays as the caller set it.
    if (third) PageThird = LeadingInteger(third->text().toStdString());
    accept();
}

void TInputDlgF::MovePageBtnClick() { ChoosePageOperation(0, MoveSEdit, MoveEEdit, MoveToEdit); }

void TInputDlgF::ShufflePageBtnClick() { ChoosePageOperation(1, SfSEdit, SfEEdit, SfIntEdit); }

void TInputDlgF::DelPageBtnClick() { ChoosePageOperation(2, DelPageSEdit, DelPageEEdit, nullptr); }

void TInputDlgF::SlideShowOKBtnClick() {
    // Without the program's data module no options are stored, but the command is still posted.
    if (QzExeDM) {
        // The fourth item has index 3: with full screen unchecked the word is 0x10003, with it
        // checked just 3. The mask keeps the index out of the flag bit.
        std::int32_t word = PageTimeCBox->currentIndex() & 0xFFFF;
        if (!FullScreenCBox->isChecked()) word |= SlideShowInWindow;
        QzExeDM->Settings.SlideShowOptions = word;
    }
    // The options are stored before the command is posted, so they are in place when the board
    // handles it.
    PostBoardCommand(CommandStartSlideShow);
    accept();
}

}  // namespace tallisk

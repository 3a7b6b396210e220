// The text editor window: its controls, layout, resize grip, showing and finishing.  The formatting
// commands are in TextEditFormat.cpp.
#include "kinds/forms/TextEditF.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <map>

#include "common/forms/QtFormScaling.h"
#include "kinds/EditorRules.h"
#include "kinds/TextObjData.h"
#include "kinds/forms/ColorCombo.h"
#include "kinds/forms/TextEditQt.h"
#include "parts/Obj.h"
#include "platform/qt/QtListHints.h"

namespace tallisk {

namespace {

// Bold 1, italic 2, underline 4, strike-out 8.
constexpr int kStyleBits[4] = {1, 2, 4, 8};
// The alignment buttons carry their paragraph alignment: left 0, centre 2, right 1.
constexpr int kAlignTags[3] = {0, 2, 1};
// Side of the square tool buttons; BuildTools steps them 24 apart, so at 100 percent a gap of 2
// stays between neighbours.
constexpr int kButtonSide = 22;

// The key is the string the control also gets as its object name, so the two have to be renamed
// together.
QString Hint(const char* control) { return QString::fromStdString(HintOf(TextEditHints(), control)); }

}  // namespace

// The order of construction matters: the tool buttons are children of tools_, so the panel comes
// before BuildTools, and BuildMenu hangs its actions on richEdit_, so the editing area comes
// before it. The key filter goes on last, because findChildren sees just the children that exist
// by then.
TTextEditF::TTextEditF(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("ﾃｷｽﾄ -"));
    ScaleQtFormToScreen(*this);
    const std::int32_t u = Percent();
    setMinimumSize(Scaled(u, 365), Scaled(u, 160));
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setPixelSize(12);
    setFont(font);
    tools_ = new QWidget(this);
    tools_->setObjectName("ToolPanel");
    BuildTools();
    richEdit_ = new QTextEdit(this);
    richEdit_->setObjectName("RichEdit");
    richEdit_->setLineWrapMode(QTextEdit::NoWrap);
    richEdit_->setAcceptRichText(false);
    // Tab types a tab character into the text instead of moving the focus on.
    richEdit_->setTabChangesFocus(false);
    richEdit_->setToolTip(Hint("RichEdit"));
    statusBar_ = new QWidget(this);
    statusBar_->setObjectName("StatusBar1");
    // Without tracking, move events would arrive only while a button is held, and GripEvent could
    // not change the cursor as the pointer crosses the bar.
    statusBar_->setMouseTracking(true);
    statusBar_->installEventFilter(this);
    QFont bold(QStringLiteral("ＭＳ Ｐゴシック"));
    bold.setPixelSize(15);
    bold.setBold(true);
    okBtn_ = new QPushButton(QStringLiteral("OK (Ctrl+Enter)"), this);
    okBtn_->setObjectName("OKBtn");
    okBtn_->setFont(bold);
    okBtn_->setToolTip(Hint("OKBtn"));
    calcBtn_ = new QPushButton(QStringLiteral("計算 (Shift+Enter)"), this);
    calcBtn_->setObjectName("CalcBtn");
    calcBtn_->setFont(bold);
    calcBtn_->setToolTip(Hint("CalcBtn"));
    connect(okBtn_, &QPushButton::clicked, this, &TTextEditF::ApplyAndClose);
    connect(calcBtn_, &QPushButton::clicked, this, &TTextEditF::ApplyAndCalculate);
    // These signals also fire when code fills the editing area, which is why ShowDocument raises
    // loading_ around the fill.
    connect(richEdit_, &QTextEdit::textChanged, this, &TTextEditF::RichEditChange);
    connect(richEdit_, &QTextEdit::cursorPositionChanged, this, &TTextEditF::SelectionChange);
    connect(richEdit_, &QTextEdit::currentCharFormatChanged, this, &TTextEditF::SelectionChange);
    BuildMenu();
    // No hint covers the font, size or colour list while it is open.
    platform::SuppressHintsWhileListsOpen(*tools_);
    // Every control that takes the focus (the boxes' own line edits too) lets the window see its
    // keys first.
    for (QWidget* child : findChildren<QWidget*>())
        if (child != statusBar_ && child->focusPolicy() != Qt::NoFocus) child->installEventFilter(this);
    // Hidden until a part is loaded.
    tools_->hide();
    // LoadControls shows both again.
    richEdit_->hide();
}

TTextEditF::~TTextEditF() = default;

// Screen scale in percent, with 96 dpi as 100: a screen of 144 dpi gives 144 * 100 / 96 = 150. A
// window without a screen counts as 100.
std::int32_t TTextEditF::Percent() const {
    const QScreen* s = screen();
    return s ? static_cast<std::int32_t>(s->logicalDotsPerInch() * 100 / 96) : 100;
}

QToolButton* TTextEditF::ToolButton(const char* name, const QString& caption, bool checkable) {
    auto* b = new QToolButton(tools_);
    b->setObjectName(name);
    b->setText(caption);
    b->setCheckable(checkable);
    // A click on the button leaves the focus in the text. It also keeps the button out of the
    // constructor's key filter, which skips children that take no focus.
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolTip(Hint(name));
    b->resize(kButtonSide, kButtonSide);
    return b;
}

// Several controls get a size here but no position: resizeEvent places them by looking up the
// object name set here. Changing such a name therefore breaks the layout as well as the hint.
void TTextEditF::BuildTools() {
    const std::int32_t u = Percent();
    fontName_ = new QComboBox(tools_);
    fontName_->setObjectName("FontName");
    fontName_->setEditable(true);
    fontName_->setMaxVisibleItems(24);
    fontName_->setToolTip(Hint("FontName"));
    fontName_->setGeometry(Scaled(u, 3), Scaled(u, 4), Scaled(u, 128), Scaled(u, 20));
    // activated fires on the user's choice and not on clear, addItems or setEditText, so showEvent
    // can refill the list without changing the text's font.
    connect(fontName_, &QComboBox::activated, this, &TTextEditF::FontNameSelect);
    // The left group keeps its places; the right group moves with the width (resizeEvent).
    struct Left {
        QToolButton** field;
        const char* name;
        const char* caption;
        bool checkable;
    };
    // These three buttons need no member, as nothing touches them once their clicks are connected.
    QToolButton* applyMag = nullptr;
    QToolButton* config = nullptr;
    QToolButton* frame = nullptr;
    const Left left[] = {
        {&verticalBtn_, "VerticalBtn", "縦", true},  {&autoSizeBtn_, "AutoSizeBtn", "自", true},
        {&applyMag, "ApplayMagBtn", "1x", false},    {&config, "ConfigBtn", "効", false},
        {&frame, "TextBkColorEditBtn", "枠", false}, {&clrAttrBtn_, "ClrAttrBtn", "ｸﾘｱ", false},
    };
    // In unscaled units: six buttons from 134 in steps of 24 leave x at 278, so the spacing boxes
    // below start at 280 and 322. The first is 40 wide and ends at 320, 2 short of the second.
    std::int32_t x = 134;
    for (const Left& l : left) {
        *l.field = ToolButton(l.name, QString::fromUtf8(l.caption), l.checkable);
        (*l.field)->move(Scaled(u, x), Scaled(u, 3));
        x += 24;
    }
    // setChecked does not emit clicked, so neither this nor LoadControls writes the setting back
    // through the handler below.
    autoSizeBtn_->setChecked(true);
    connect(verticalBtn_, &QToolButton::clicked, this, [this](bool down) {
        if (loading_) return;
        edit_.SetVertical(down);
        Relayout();
    });
    connect(autoSizeBtn_, &QToolButton::clicked, this, [this](bool down) {
        if (loading_) return;
        edit_.SetAutoSize(down);
        Relayout();
    });
    // The document and settings are read again afterwards, so that the controls do not keep the
    // values from before the call.
    connect(applyMag, &QToolButton::clicked, this, [this] {
        edit_.BakeScale();
        LoadControls();
    });
    connect(clrAttrBtn_, &QToolButton::clicked, this, &TTextEditF::ClearAttributes);
    // The callback member is read at the click, not here, so the owner may assign it after the
    // window is built.
    connect(config, &QToolButton::clicked, this, [this] { OpenDialog(OpenEffectDialog); });
    connect(frame, &QToolButton::clicked, this, [this] { OpenDialog(OpenFrameDialog); });
    // Range and value are set before the connection, so SpacingChange is not called while the
    // other box is still a null pointer.
    for (QSpinBox** box : {&lineSpace_, &charSpace_}) {
        *box = new QSpinBox(tools_);
        (*box)->setRange(-99, 99);
        (*box)->setValue(0);
        (*box)->resize(Scaled(u, 40), Scaled(u, 22));
        connect(*box, &QSpinBox::valueChanged, this, &TTextEditF::SpacingChange);
    }
    lineSpace_->setObjectName("LineSpaceEdit");
    charSpace_->setObjectName("CharSpaceEdit");
    lineSpace_->setToolTip(Hint("LineSpaceEdit"));
    charSpace_->setToolTip(Hint("CharSpaceEdit"));
    lineSpace_->move(Scaled(u, x + 2), Scaled(u, 3));
    charSpace_->move(Scaled(u, x + 44), Scaled(u, 3));

    fontSize_ = new QComboBox(tools_);
    fontSize_->setObjectName("FontSize");
    fontSize_->setEditable(true);
    for (const std::string& item : FontSizeItems()) fontSize_->addItem(QString::fromStdString(item));
    // Set before the connections below, so the starting text does not count as a size the user
    // chose.
    fontSize_->setEditText(QStringLiteral("20"));
    fontSize_->setToolTip(Hint("FontSize"));
    fontSize_->resize(Scaled(u, 41), Scaled(u, 20));
    // The box keeps its designed width between the font list and the colour box: a narrow arrow
    // and no padding leave its field room for three digits.
    fontSize_->setStyleSheet(
        QStringLiteral("QComboBox { padding: 0px; } QComboBox::drop-down { width: %1px; }")
            .arg(Scaled(u, 10)));
    // Both signals are needed: typing changes the text without choosing a row, and choosing the
    // row already shown changes no text, so just activated reports it.
    connect(fontSize_, &QComboBox::activated, this, [this] { ApplyFontSize(); });
    connect(fontSize_, &QComboBox::editTextChanged, this, [this] { ApplyFontSize(); });
    colorBox_ = new TColorComboBox(tools_, QStringLiteral("文字色"));
    colorBox_->setObjectName("ColorComboBox");
    colorBox_->setToolTip(Hint("ColorComboBox"));
    colorBox_->resize(Scaled(u, 33), Scaled(u, 20));
    connect(colorBox_, &TColorComboBox::ColourChosen, this, &TTextEditF::ApplyColour);
    static const char* const kStyleNames[4] = {"BoldBtn", "ItalicBtn", "UnderlineBtn", "StrikeBtn"};
    static const char* const kStyleCaptions[4] = {"B", "I", "U", "S"};
    // One index ties the tables together: i = 2 makes UnderlineBtn with caption U and bit 4.
    // BuildMenu addresses styleButtons_ by the same indexes.
    for (int i = 0; i < 4; ++i) {
        styleButtons_[i] = ToolButton(kStyleNames[i], kStyleCaptions[i], true);
        const int bit = kStyleBits[i];
        connect(styleButtons_[i], &QToolButton::clicked, this,
                [this, bit](bool down) { StyleClick(bit, down); });
    }
    static const char* const kAlignNames[3] = {"LeftAlign", "CenterAlign", "RightAlign"};
    static const char* const kAlignCaptions[3] = {"左", "中", "右"};
    // Button order and tag order differ: i = 1 is the centre button with tag 2, i = 2 the right
    // one with tag 1.
    for (int i = 0; i < 3; ++i) {
        alignButtons_[i] = ToolButton(kAlignNames[i], QString::fromUtf8(kAlignCaptions[i]), true);
        // Checking one of the three releases the others. Qt groups auto-exclusive buttons by
        // parent, and the other toggles on the panel do not set the flag, so they stay
        // independent.
        alignButtons_[i]->setAutoExclusive(true);
        const int tag = kAlignTags[i];
        connect(alignButtons_[i], &QToolButton::clicked, this, [this, tag] { AlignClick(tag); });
    }
    alignButtons_[0]->setChecked(true);
    grayBtn_ = ToolButton("GrayBtn", QStringLiteral("灰"), true);
    grayBtn_->setChecked(true);
    connect(grayBtn_, &QToolButton::clicked, this, [this](bool down) {
        if (loading_) return;
        // The grey is a style sheet on the editing area; the setting itself goes to edit_, and
        // LoadControls rebuilds the same look from it.
        richEdit_->setStyleSheet(down ? QStringLiteral("QTextEdit { background: silver; }") : QString());
        edit_.SetGray(down);
    });
}

// Each menu entry is one action placed both in the popup menu and on richEdit_. The second place
// makes its shortcut work while the menu is closed, and lets eventFilter find it among the actions
// of the editing area.
void TTextEditF::BuildMenu() {
    QMenu* menu = new QMenu(this);
    struct Item {
        const char* caption;
        QKeySequence key;
        std::function<void()> run;
        const char* submenu = nullptr;  // the item's submenu, none for the menu itself
    };
    // click() toggles the button and emits its signal, so the shortcut reaches StyleClick with the
    // new state, just as the mouse does.
    const auto styleFlip = [this](int i) { return [this, i] { styleButtons_[i]->click(); }; };
    const auto align = [this](int tag) { return [this, tag] { AlignClick(tag); }; };
    constexpr const char* kFontMenu = "ﾌｫﾝﾄ・字体(&F)";
    constexpr const char* kJustifyMenu = "文字揃え・効果(&L)";
    const std::vector<Item> items = {
        {"元に戻す(&U)", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { richEdit_->undo(); }},
        {"切り取り(&T)", QKeySequence(Qt::CTRL | Qt::Key_X), [this] { richEdit_->cut(); }},
        {"ｺﾋﾟｰ(&C)", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { richEdit_->copy(); }},
        {"貼り付け(&P)", QKeySequence(Qt::CTRL | Qt::Key_V), [this] { Paste(); }},
        {"全て選択(&A)", QKeySequence(Qt::CTRL | Qt::Key_A), [this] { richEdit_->selectAll(); }},
        {"ﾌｫﾝﾄ選択", QKeySequence(Qt::CTRL | Qt::Key_F), [this] { FontDialog(); }, kFontMenu},
        {"文字拡大", QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { StepFontSize(true); }},
        {"文字縮小", QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { StepFontSize(false); }},
        {"ﾎﾞｰﾙﾄﾞ(太字)", QKeySequence(Qt::CTRL | Qt::Key_B), styleFlip(0)},
        {"ｲﾀﾘｯｸ(斜体)", QKeySequence(Qt::CTRL | Qt::Key_I), styleFlip(1)},
        {"ｱﾝﾀﾞｰﾗｲﾝ(下線)", QKeySequence(Qt::CTRL | Qt::Key_U), styleFlip(2)},
        {"打ち消し線", QKeySequence(Qt::CTRL | Qt::Key_K), styleFlip(3)},
        {"左揃え(&L)", QKeySequence(Qt::CTRL | Qt::Key_L), align(0), kJustifyMenu},
        {"中央揃え(&C)", QKeySequence(Qt::CTRL | Qt::Key_E), align(2), kJustifyMenu},
        {"右揃え(&R)", QKeySequence(Qt::CTRL | Qt::Key_R), align(1), kJustifyMenu},
        {"画像効果(&E)", QKeySequence(Qt::CTRL | Qt::Key_T), [this] { OpenDialog(OpenEffectDialog); }},
        {"枠・背景(&F)", QKeySequence(Qt::CTRL | Qt::Key_W), [this] { OpenDialog(OpenFrameDialog); }},
        {"編集終了・計算(&E)", QKeySequence(Qt::SHIFT | Qt::Key_Return), [this] { ApplyAndCalculate(); }},
        {"編集終了(&E)", QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { ApplyAndClose(); }},
    };
    static const char* const kColours[10] = {"黒", "赤",   "緑", "黄",   "青",
                                             "紫", "水色", "白", "選択", "全選択"};
    QMenu* colours = menu->addMenu(QStringLiteral("文字色"));
    // Entries 0 to 8 take Ctrl+1 to Ctrl+9 and the tenth takes Ctrl+0. The tenth reuses entry 8
    // with the whole text selected first: i = 9 calls ChooseColor(8, true), i = 0 calls
    // ChooseColor(0, false).
    for (int i = 0; i < 10; ++i) {
        QAction* action = colours->addAction(QString::fromUtf8(kColours[i]));
        action->setShortcut(QKeySequence(Qt::CTRL | (i < 9 ? Qt::Key_1 + i : Qt::Key_0)));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, [this, i] { ChooseColor(i < 9 ? i : 8, i == 9); });
        richEdit_->addAction(action);
    }
    // A submenu is created when the first item naming it comes up, so that item's place in the
    // list decides where the submenu stands; later items with the same name join it.
    std::map<std::string, QMenu*> submenus;
    for (const Item& item : items) {
        QMenu* into = menu;
        if (item.submenu) {
            QMenu*& sub = submenus[item.submenu];
            if (!sub) sub = menu->addMenu(QString::fromUtf8(item.submenu));
            into = sub;
        }
        QAction* action = into->addAction(QString::fromUtf8(item.caption));
        action->setShortcut(item.key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // connect copies the function, so it outlives the local item list.
        connect(action, &QAction::triggered, this, item.run);
        richEdit_->addAction(action);
    }
    // Ctrl+Enter on the keypad and Shift+Enter on the keypad finish the same way.
    for (const auto& [key, calc] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_Enter), false},
                                    std::pair{QKeySequence(Qt::SHIFT | Qt::Key_Enter), true}}) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this,
                [this, c = calc] { c ? ApplyAndCalculate() : ApplyAndClose(); });
        // Added to the window and not to the editing area, so these two keys also work while a box
        // on the tool panel has the focus.
        addAction(action);
    }
    // Replaces the built-in context menu of QTextEdit. The signal gives the point in the widget's
    // coordinates, while popup wants screen coordinates.
    richEdit_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(richEdit_, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(richEdit_->mapToGlobal(at)); });
}

// The argument must be exactly one style bit: 4 gives the underline button, while 0 or a
// combination such as 3 gives null.
QToolButton* TTextEditF::StyleButton(int bit) const {
    for (int i = 0; i < 4; ++i)
        if (kStyleBits[i] == bit) return styleButtons_[i];
    return nullptr;
}

// Takes the paragraph alignment, not the button's position: 2 gives the centre button, and a value
// outside 0 to 2 gives null.
QToolButton* TTextEditF::AlignButton(int tag) const {
    for (int i = 0; i < 3; ++i)
        if (kAlignTags[i] == tag) return alignButtons_[i];
    return nullptr;
}

// Board and part are set before LoadControls, which reads both document and settings from edit_.
// Loading comes before show(), so the window appears already filled; showEvent then refreshes the
// font list.
void TTextEditF::OpenFor(TObj* board, TObj& part, const IntRect& anchor) {
    edit_.SetBoard(board);
    edit_.SetTarget(&part);
    LoadControls();
    const std::int32_t u = Percent();
    std::int32_t w = width(), h = height();
    // The computed size applies to the first opening only; later ones keep the size the window
    // has, including one the user dragged.
    if (firstShow_) {
        TextEditFirstSize(u, w, h);
        resize(w, h);
        firstShow_ = false;
    }
    const QRect work = screen() ? screen()->availableGeometry() : QRect(0, 0, 1920, 1080);
    std::int32_t x = 0, y = 0;
    PlaceTextEdit(anchor, w, h, work.width(), work.height(), u, x, y);
    move(x, y);
    show();
    raise();
    activateWindow();
    richEdit_->setFocus();
    // Puts the caret after the last character with nothing selected, so typing adds to the text
    // instead of replacing it.
    QTextCursor c = richEdit_->textCursor();
    c.movePosition(QTextCursor::End);
    richEdit_->setTextCursor(c);
}

void TTextEditF::SetTarget(TObj* part) {
    raise();
    // The same part again just raises the window: reloading would lose the caret and the
    // selection.
    if (part == edit_.Target()) return;
    edit_.SetTarget(part);
    LoadControls();
    QTextCursor c = richEdit_->textCursor();
    c.movePosition(QTextCursor::End);
    richEdit_->setTextCursor(c);
}

void TTextEditF::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The font list follows the fonts installed meanwhile.
    loading_ = true;
    // Clearing an editable box also empties its field, so the text is kept here and put back after
    // the refill.
    const QString current = fontName_->currentText();
    fontName_->clear();
    QStringList families;
    // Windows lists vertical-writing variants of fonts under names that start with @; they are
    // left out, and so are duplicates.
    for (const QString& family : QFontDatabase::families())
        if (!family.startsWith('@') && !families.contains(family)) families << family;
    families.sort();
    fontName_->addItems(families);
    fontName_->setEditText(current);
    const bool defaults = edit_.DefaultAttributesMode();
    clrAttrBtn_->setToolTip(QString::fromStdString(HintText(ClearAttributesHint(defaults))));
    // ApplyAndCalculate does no calculation in default-attributes mode, so the button is hidden
    // there.
    calcBtn_->setVisible(!defaults);
    loading_ = false;
    SelectionChange();
}

// The part's document and its part-wide settings into the controls.
void TTextEditF::LoadControls() {
    // This must stay ahead of the next line. loading_ is a plain flag, not a counter, and
    // ShowDocument lowers it when it ends; called further down, it would leave the setters below
    // unguarded, and the spin boxes would report their loaded values as user changes.
    ShowDocument();
    loading_ = true;
    tools_->show();
    richEdit_->show();
    // Without working data the controls keep the values they showed before.
    if (const TTextObjData* settings = edit_.WorkingData()) {
        verticalBtn_->setChecked(settings->Vertical);
        autoSizeBtn_->setChecked(settings->AutoSize);
        grayBtn_->setChecked(settings->Gray);
        // The box holds the value to its range of -99 to 99, so a stored 120 would show as 99.
        lineSpace_->setValue(settings->LineSpace);
        charSpace_->setValue(settings->CharSpace);
        richEdit_->setStyleSheet(settings->Gray ? QStringLiteral("QTextEdit { background: silver; }")
                                                : QString());
    }
    loading_ = false;
    SelectionChange();
}

void TTextEditF::ShowDocument() {
    loading_ = true;
    ShowRichDocument(edit_.Document(), *richEdit_);
    loading_ = false;
}

// The reverse of ShowDocument: the contents of the editing area go into the document edit_ holds.
void TTextEditF::TakeDocument() { TakeRichDocument(*richEdit_, edit_.Document()); }

// The path of a text change: editing area to document, then to the part if Change() reports that
// it should. The caption is brought up to date in both cases, since the caret may have moved.
void TTextEditF::RichEditChange() {
    if (loading_) return;
    TakeDocument();
    if (edit_.Change()) edit_.ApplyToPart();
    UpdateCaption();
}

void TTextEditF::UpdateCaption() {
    const QTextCursor c = richEdit_->textCursor();
    TObj* target = edit_.Target();
    // Qt counts blocks and positions from 0 and the caption from 1: a caret after four characters
    // of the third paragraph gives 3 and 5.
    const QString caption = QString::fromStdString(TextEditCaption(
        edit_.DefaultAttributesMode(), target != nullptr, target ? target->GetPathBelowRoot() : std::string(),
        c.blockNumber() + 1, c.positionInBlock() + 1));
    if (windowTitle() != caption) setWindowTitle(caption);
}

// Hiding triggers hideEvent, which finishes the edit, so the last change has to be taken before
// it.
void TTextEditF::ApplyAndClose() {
    RichEditChange();
    hide();
}

void TTextEditF::ApplyAndCalculate() {
    // The calculation works on the part, so the text goes in first. The Shift+Enter shortcut still
    // arrives in default-attributes mode, where it just closes the window.
    if (!edit_.DefaultAttributesMode()) {
        RichEditChange();
        edit_.Calculate();
    }
    hide();
}

void TTextEditF::OpenDialog(const std::function<void(TObj&)>& open) {
    if (loading_ || !edit_.WorkingData()) return;
    // A change still waiting is pushed first, so the dialog starts from what the editor shows.
    if (edit_.ChangePending()) edit_.ApplyToPart();
    if (open) open(edit_.WorkingPart());
    // The controls are read back as soon as the callback returns, so it has to return after its
    // dialog is done and not while it is still open.
    LoadControls();
}

void TTextEditF::hideEvent(QHideEvent* event) {
    // Finishing here instead of in the OK handler covers every way the window gets hidden, the
    // title bar's close button included.
    edit_.Finish();
    QWidget::hideEvent(event);
}

void TTextEditF::changeEvent(QEvent* event) {
    // Hiding the window also takes its activation away; the isVisible() test keeps that from
    // starting a second ApplyAndClose. The setting is asked anew at each loss of activation, and
    // with no callback set the editor stays open.
    QWidget::changeEvent(event);
    // A dialog the editor opened itself takes the activation without ending the edit.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() &&
        !QApplication::activeModalWidget() && CloseOnDeactivate && CloseOnDeactivate())
        ApplyAndClose();
}

void TTextEditF::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const std::int32_t u = Percent();
    const ToolPanelLayout layout = TextEditToolLayout(width(), u);
    tools_->setGeometry(0, 0, width(), layout.panelHeight);
    // Places are matched by object name, and one with no matching control is skipped.
    for (const ToolPanelPlace& place : layout.places)
        if (QWidget* control = tools_->findChild<QWidget*>(place.control)) control->move(place.x, place.y);
    const std::int32_t barHeight = Scaled(u, 32);
    statusBar_->setGeometry(0, height() - barHeight, width(), barHeight);
    // The text gets what the panel and the bar leave: at 100 percent, a height of 400 and a panel
    // of 54 give 400 - 54 - 32 = 314.
    richEdit_->setGeometry(0, layout.panelHeight, width(), height() - layout.panelHeight - barHeight);
    okBtn_->resize(Scaled(u, 134), Scaled(u, 28));
    calcBtn_->resize(Scaled(u, 150), Scaled(u, 28));
    std::int32_t okX = 0, calcX = 0;
    TextEditButtonsX(width(), okBtn_->width(), calcBtn_->width(), u, okX, calcX);
    const std::int32_t buttonsY = statusBar_->y() + Scaled(u, 2);
    okBtn_->move(okX, buttonsY);
    calcBtn_->move(calcX, buttonsY);
    // The buttons lie over the status bar but are its siblings, not its children; raised above it,
    // they get their own clicks instead of starting a resize.
    okBtn_->raise();
    calcBtn_->raise();
}

// Returning true swallows the event. The status bar is handled first and takes no part in the key
// handling below.
bool TTextEditF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == statusBar_) return GripEvent(event);
    if ((watched == fontSize_ || watched == fontSize_->lineEdit()) && event->type() == QEvent::FocusIn) {
        // Typing into the size box replaces the size; after the click that gave the focus has
        // placed the cursor, so that the click does not undo the selection.  A click gives the
        // focus to the box, which hands it to its field without the field's own event.
        QTimer::singleShot(0, fontSize_->lineEdit(), &QLineEdit::selectAll);
    }
    if (watched == richEdit_ && event->type() == QEvent::ShortcutOverride) {
        // The menu's keys win over the editing area's own use of them: Shift+Enter calculates
        // instead of breaking the line, Ctrl+V pastes through the menu's rule.
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is removed because the menu's shortcuts are stored without it; Ctrl with
        // the keypad's 1 then matches Ctrl+1.
        const QKeySequence pressed(
            QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        for (const QList<QAction*>& list : {richEdit_->actions(), actions()})
            for (const QAction* action : list)
                if (action->shortcut() == pressed) {
                    // Left unaccepted and kept from the editing area, the override makes Qt run
                    // the matching shortcut instead of sending an ordinary key press.
                    event->ignore();
                    return true;
                }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The main window's routing gets the key before any control of the editor; what it refuses
        // goes to RichEditKey for the text, or on to the control itself.
        if (ForwardKeyDown && ForwardKeyDown(*key)) return true;
        if (watched == richEdit_) return RichEditKey(key->key(), key->modifiers(), key->text());
    }
    return QWidget::eventFilter(watched, event);
}

bool TTextEditF::GripEvent(QEvent* event) {
    // Only mouse events are read as such: the grip also hears paint, enter, hover and the like.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    switch (type) {
        case QEvent::MouseMove: {
            // During a drag the side stays as it was at the press, even if the pointer crosses the
            // middle of the bar.
            if (gripDragging_) {
                // Distances are taken from the press point in screen coordinates and applied to
                // the rectangle of that moment. The window moves under the pointer, so local
                // positions or step-by-step sums would drift.
                const QPoint d = mouse->globalPosition().toPoint() - gripPress_;
                // QRect's right() and bottom() name the last pixel inside, while this rectangle
                // uses exclusive edges, hence the + 1: left 100 and width 365 give right() 464,
                // passed as 465, and 465 - 100 restores 365 below.
                const IntRect r = GripDragRect(
                    {gripRect_.left(), gripRect_.top(), gripRect_.right() + 1, gripRect_.bottom() + 1},
                    gripLeft_, d.x(), d.y());
                const QRect target(r.left, r.top, r.right - r.left, r.bottom - r.top);
                if (target != geometry()) setGeometry(target);
            } else {
                // The half under the pointer decides the corner: on a bar 400 wide, x = 199 is the
                // left grip and x = 200 the right one.
                gripLeft_ = mouse->position().x() < statusBar_->width() / 2;
                statusBar_->setCursor(gripLeft_ ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor);
            }
            return true;
        }
        case QEvent::MouseButtonPress:
            // The side is worked out again, so the press does not depend on an earlier move event.
            gripLeft_ = mouse->position().x() < statusBar_->width() / 2;
            gripPress_ = mouse->globalPosition().toPoint();
            gripRect_ = geometry();
            gripDragging_ = true;
            return true;
        case QEvent::MouseButtonRelease:
            gripDragging_ = false;
            return true;
        default:
            return false;
    }
}

}  // namespace tallisk

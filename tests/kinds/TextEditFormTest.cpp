/*
 * Drives the text editing window through its own widgets, menus and key events, and checks what
 * arrives in the edited part. An action in the window changes the rich edit, the window writes the
 * result into the part's text and stored RTF, and the tests load that RTF back to look at formats
 * by character position. Ending the edit reports one replacement to the change hub, which the
 * fixture's FormHub records as the text the part had before. TextEditFormatTest builds on the same
 * fixture with a form already open and a selection made, so its tests begin in the middle of an
 * edit.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <map>
#include <string>
#include <vector>

#include "TextPartEnv.h"
#include "imaging/Effect.h"
#include "kinds/KindStorage.h"
#include "kinds/TextObjData.h"
#include "kinds/forms/ColorCombo.h"
#include "kinds/forms/EffectEdit.h"
#include "kinds/forms/TextBkColorEdit.h"
#include "kinds/forms/TextEditF.h"
#include "parts/Services.h"
#include "platform/Hints.h"
#include "platform/RichTextRtf.h"
#include "platform/qt/QtRichText.h"

namespace tallisk::test {
namespace {

// Records, for a reported replacement, the text of the part as it stood before the edit. A report
// without an old part is written as "(none)", so an unexpected addition shows up in the list
// instead of crashing the test.
class FormHub final : public TChangeHubNone {
public:
    std::vector<std::string> replacedOldTexts;
    void NotifyObjReplaced(TObj* oldPart, TObj*, std::int32_t, TObj*) override {
        replacedOldTexts.push_back(oldPart ? oldPart->Text : "(none)");
    }
};

class TextEditFormTest : public TextPartEnv {
protected:
    TextEditFormTest() { SetChangeHub(&hub); }
    // The destructor body runs before the members are destroyed, so the hub pointer is withdrawn
    // while hub still exists.
    ~TextEditFormTest() override { SetChangeHub(nullptr); }
    FormHub hub;
};

TEST_F(TextEditFormTest, TypingAndBoldReachThePartAndClosingReportsTheEdit) {
    part->SetText("old");
    TTextEditF form(nullptr);
    form.OpenFor(root.get(), *part, IntRect{100, 100, 300, 200});
    EXPECT_EQ(form.RichEdit()->toPlainText(), "old");

    form.RichEdit()->selectAll();
    // Inserting over the full selection replaces "old". The part must follow at once, before
    // anything closes or applies the edit.
    form.RichEdit()->insertPlainText(QStringLiteral("日本語 bold"));
    EXPECT_EQ(part->Text, "日本語 bold");

    QTextCursor c = form.RichEdit()->textCursor();
    // Positions count UTF-16 units: the three Japanese characters are 0 to 2, the space is 3 and
    // "bold" is 4 to 7, so the range 4 to 8 covers just that word.
    c.setPosition(4);
    c.setPosition(8, QTextCursor::KeepAnchor);
    form.RichEdit()->setTextCursor(c);
    form.StyleButton(1)->click();
    platform::RichDocument saved;
    // The formats are read from the RTF stored in the part, not from the widget. Position 5 lies
    // inside "bold" and position 1 inside the Japanese text, which must stay unformatted.
    ASSERT_TRUE(platform::LoadRtf(Data().Rtf, saved));
    EXPECT_TRUE(saved.FormatAt(5).Bold);
    EXPECT_FALSE(saved.FormatAt(1).Bold);

    form.ApplyAndClose();
    EXPECT_FALSE(form.isVisible());
    // Typing and the bold click belong to one edit, so closing gives a single report, and it
    // carries the text from before the first change.
    ASSERT_EQ(hub.replacedOldTexts.size(), 1u);
    EXPECT_EQ(hub.replacedOldTexts[0], "old");
    EXPECT_EQ(part->Text, "日本語 bold");
}

TEST_F(TextEditFormTest, DefaultAttributesModeFormatsTheWholeTextAndSavesWithoutABoardChange) {
    // The board tools' default text part lives off every board.
    TObj defaults(nullptr, "Text", KindText, 0);
    defaults.SetText("abc def");
    TTextEditF form(nullptr);
    // The mode is set before OpenFor, and the form is opened without a board because this part has
    // none.
    form.Edit().SetDefaultAttributesMode(true);
    form.OpenFor(nullptr, defaults, IntRect{100, 100, 300, 200});
    EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral(" 標準のﾃｷｽﾄ属性の設定 ( ")));
    EXPECT_FALSE(form.findChild<QWidget*>("CalcBtn")->isVisible());
    QTextCursor c = form.RichEdit()->textCursor();
    // A bare caret with no selection. In ordinary editing the style would have no text to act on,
    // so bold at positions 0, 3 and 6 below proves that this mode formats the whole text.
    c.setPosition(2);
    form.RichEdit()->setTextCursor(c);
    form.StyleButton(1)->click();
    // Formatting the whole text must not leave it selected, or the next typed key would replace
    // it.
    EXPECT_FALSE(form.RichEdit()->textCursor().hasSelection());
    form.ApplyAndCalculate();  // only closes in this mode
    EXPECT_FALSE(form.isVisible());
    auto* data = dynamic_cast<TTextObjData*>(defaults.KindData.get());
    ASSERT_NE(data, nullptr);
    platform::RichDocument saved;
    ASSERT_TRUE(platform::LoadRtf(data->Rtf, saved));
    // The first letter, the space and the last letter of "abc def", so both ends and the middle
    // are covered.
    for (int i : {0, 3, 6}) EXPECT_TRUE(saved.FormatAt(i).Bold) << i;
    EXPECT_EQ(defaults.Text, "abc def");
    EXPECT_TRUE(hub.replacedOldTexts.empty());
}

// The editing area would use Shift+Enter and Ctrl+V itself; the window's menu takes them first.
TEST_F(TextEditFormTest, TheMenusKeysWinOverTheEditingArea) {
    TTextEditF form(nullptr);
    form.OpenFor(root.get(), *part, IntRect{100, 100, 300, 200});
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool menu;
    };
    // The keypad's Enter has its own key code and carries KeypadModifier, so it needs a case apart
    // from Return. The last two cases are ordinary typing, which the editing area must keep.
    for (const Case c :
         {Case{Qt::Key_Return, Qt::ShiftModifier, true},
          Case{Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, true},
          Case{Qt::Key_V, Qt::ControlModifier, true}, Case{Qt::Key_Return, Qt::NoModifier, false},
          Case{Qt::Key_A, Qt::NoModifier, false}}) {
        // Qt sends ShortcutOverride to the focused widget before it looks for a shortcut. A widget
        // that accepts it claims the key as normal input, and the menu's shortcut does not fire.
        QKeyEvent override(QEvent::ShortcutOverride, c.key, c.modifiers);
        // Events start out accepted, so the flag is cleared first; otherwise an ignored event
        // would look like a claimed one.
        override.setAccepted(false);
        QApplication::sendEvent(form.RichEdit(), &override);
        EXPECT_EQ(override.isAccepted(), !c.menu) << c.key << " with " << c.modifiers.toInt();
    }
    form.ApplyAndClose();
}

// The open editor turns to another text part: the first edit is reported and the second part's
// text shows; a part that is no text part ends the edit.
TEST_F(TextEditFormTest, TheOpenEditorTurnsToAnotherPart) {
    TTextEditF form(nullptr);
    form.OpenFor(root.get(), *part, IntRect{100, 100, 300, 200});
    TObj& other = *new TObj(root.get(), "Other", KindText, 0);
    dynamic_cast<TTextObjData&>(*other.KindData).SetText(u"second", 20, nullptr);
    // Retargets the window without closing it; the rich edit has to reload from the new part.
    form.SetTarget(&other);
    EXPECT_EQ(form.Edit().Target(), &other);
    EXPECT_EQ(form.RichEdit()->toPlainText().toStdString(), "second");
    TObj& plain = *new TObj(root.get(), "Plain", KindControl, 0);
    // A part of KindControl has no text to edit, so the target becomes null rather than staying on
    // the previous part.
    form.SetTarget(&plain);
    EXPECT_EQ(form.Edit().Target(), nullptr);
    form.ApplyAndClose();
}

// The font dialog and the alignments sit in submenus of their own names.
TEST_F(TextEditFormTest, TheFontAndAlignmentItemsSitInTheirSubmenus) {
    TTextEditF form(nullptr);
    std::map<std::string, std::vector<std::string>> submenus;
    // findChildren searches recursively, so nested submenus are found too. Menus without a title
    // are passed over, as they have no name to file their items under.
    for (QMenu* menu : form.findChildren<QMenu*>())
        if (QAction* owner = menu->menuAction(); owner && !owner->text().isEmpty())
            for (QAction* item : menu->actions())
                submenus[owner->text().toStdString()].push_back(item->text().toStdString());
    // A missing submenu yields an empty vector from operator[], so the comparison fails with a
    // readable difference.
    EXPECT_EQ(submenus["ﾌｫﾝﾄ・字体(&F)"], std::vector<std::string>{"ﾌｫﾝﾄ選択"});
    EXPECT_EQ(submenus["文字揃え・効果(&L)"],
              (std::vector<std::string>{"左揃え(&L)", "中央揃え(&C)", "右揃え(&R)"}));
}

// A clipboard that offers its text only as HTML pastes that text, plain.
TEST_F(TextEditFormTest, TextOfferedOnlyAsHtmlPastesPlain) {
    platform::QtRichText qt;  // the program's clipboard reader
    // Declared after qt and before form, so destruction runs form, scoped, qt, and the reader
    // outlives both of its users.
    const platform::ScopedRichText scoped(&qt);
    TTextEditF form(nullptr);
    form.OpenFor(root.get(), *part, IntRect{100, 100, 300, 200});
    // The clipboard takes ownership of the mime data, so it is not deleted here. No plain text is
    // set, which leaves the HTML as the sole source.
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<b style=\"color:blue\">青い太字</b> plain"));
    QApplication::clipboard()->setMimeData(data);
    QAction* paste = nullptr;
    // The paste action is looked up by its label among the actions attached to the rich edit, and
    // triggered directly so that no key handling is involved.
    for (QAction* action : form.RichEdit()->actions())
        if (action->text() == QStringLiteral("貼り付け(&P)")) paste = action;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    EXPECT_EQ(form.RichEdit()->toPlainText().toStdString(), "青い太字 plain");
    form.ApplyAndClose();
}

// A key pressed in a widget as the window system delivers it.
void KeyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = {}) {
    // sendEvent delivers synchronously, so the effect can be checked as soon as KeyClick returns.
    // The text argument matters for typing: an edit widget inserts the event's text, not its key
    // code.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// Opens a form on the part holding "abc def" with "def" selected.
class TextEditFormatTest : public TextEditFormTest {
protected:
    // The text is set before the form opens, so it is what the form loads and what a later report
    // names as the old text. The selection comes last because it needs the loaded document.
    TextEditFormatTest() {
        part->SetText("abc def");
        form.OpenFor(root.get(), *part, IntRect{100, 100, 300, 200});
        Select(4, 7);
    }
    // from becomes the anchor and to the caret. Equal values leave a caret without a selection, as
    // Select(7, 7) does to append at the end.
    void Select(int from, int to) {
        QTextCursor c = form.RichEdit()->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        form.RichEdit()->setTextCursor(c);
    }
    // Loads the stored RTF afresh on each call, so it shows what the part holds now. It uses
    // EXPECT because gtest's ASSERT macros need a function returning void.
    platform::RichDocument Saved() {
        platform::RichDocument saved;
        EXPECT_TRUE(platform::LoadRtf(Data().Rtf, saved));
        return saved;
    }
    // A member of the derived fixture, so it is destroyed before the base destructor withdraws the
    // hub.
    TTextEditF form{nullptr};
};

// The cases share one form and are not reset in between, so their order counts: blue comes after
// red, and the size 30 and the centring survive to the checks at the end.
TEST_F(TextEditFormatTest, ColourSizeAndAlignmentReachThePart) {
    // what names the case in a failure message, act performs it on the form, and holds judges the
    // RTF saved afterwards.
    struct Case {
        const char* what;
        std::function<void(TTextEditF&)> act;
        std::function<bool(const platform::RichDocument&)> holds;
    };
    const Case cases[] = {
        {"colour menu entry 1 (red)", [](TTextEditF& f) { f.ChooseColor(1, false); },
         [](const platform::RichDocument& d) {
             // Position 5 is the "e" of the selected "def" and position 1 the "b" outside it, so
             // the pair shows that the change stayed within the selection.
             return d.FormatAt(5).Colour == 0xFF0000 && d.FormatAt(1).Colour == 0;
         }},
        {"Ctrl with keypad 4 (blue)",
         [](TTextEditF& f) { KeyClick(f.RichEdit(), Qt::Key_4, Qt::ControlModifier | Qt::KeypadModifier); },
         [](const platform::RichDocument& d) { return d.FormatAt(5).Colour == 0x0000FF; }},
        {"size box 30", [](TTextEditF& f) { f.FontSizeBox()->setEditText("30"); },
         [](const platform::RichDocument& d) {
             // Setting the edit text is enough to apply the size; no Enter key is sent.
             return d.FormatAt(5).Size == 30 && d.FormatAt(1).Size != 30;
         }},
        {"centre button", [](TTextEditF& f) { f.AlignButton(2)->click(); },
         [](const platform::RichDocument& d) { return d.Alignment(0) == platform::RichAlign::Centre; }},
        {"italic button", [](TTextEditF& f) { f.StyleButton(2)->click(); },
         [](const platform::RichDocument& d) { return d.FormatAt(5).Italic && !d.FormatAt(1).Italic; }},
    };
    for (const Case& c : cases) {
        // Selects "def" again so that a case does not depend on where the previous one left the
        // cursor.
        Select(4, 7);
        c.act(form);
        EXPECT_TRUE(c.holds(Saved())) << c.what;
        EXPECT_EQ(part->Text, "abc def") << c.what;
    }
    // The controls follow the selection back.
    Select(5, 6);
    // These values were left by the cases above: 30 from the size box, colour entry 4 from the
    // keypad key that overrode red, and centring from button 2.
    EXPECT_EQ(form.FontSizeBox()->currentText(), "30");
    EXPECT_EQ(form.ColorBox()->currentIndex(), 4);
    EXPECT_TRUE(form.AlignButton(2)->isChecked());
}

// The size box shows all of a three-digit size, and a size typed into it replaces the one shown.
TEST_F(TextEditFormatTest, TheSizeBoxShowsItsWholeValueAndTypingReplacesIt) {
    QComboBox* box = form.FontSizeBox();
    QLineEdit* field = box->lineEdit();
    ASSERT_NE(field, nullptr);
    box->setEditText("100");
    // The field's text margin is two pixels on each side.
    EXPECT_GE(field->width(), field->fontMetrics().horizontalAdvance("100") + 4)
        << "the field is narrower than its value";
    // The field is a child of the box, so its geometry is in the box's coordinates and can be
    // compared with the box's width.
    EXPECT_LE(field->geometry().right(), box->width()) << "the field runs out of the box";

    // A click into the box: the box takes the focus, then the field the press.
    box->setEditText("20");
    // The focus event goes to the box and the mouse events to its field, the two widgets a real
    // click involves. The mouse reason tells this focus change from one made with the keyboard.
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(box, &focus);
    const QPointF inside(field->width() / 2.0, field->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, inside, field->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, field->mapToGlobal(inside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(field, &release);
    // Lets any queued work run before the selection is read.
    QApplication::processEvents();
    EXPECT_EQ(field->selectedText(), "20");
    // With "20" selected, the 8 replaces both digits and the 0 follows it, giving 80. Without the
    // selection the old digits would remain in the value.
    KeyClick(field, Qt::Key_8, Qt::NoModifier, "8");
    KeyClick(field, Qt::Key_0, Qt::NoModifier, "0");
    EXPECT_EQ(box->currentText(), "80");
    // Typing in the size field must still format "def" in the rich edit, although the focus has
    // moved away from it.
    EXPECT_EQ(Saved().FormatAt(5).Size, 80);
}

TEST_F(TextEditFormatTest, ClearingGivesTheBuiltInAttributesAndKeepsTheText) {
    Select(0, 7);
    form.StyleButton(1)->click();
    form.ChooseColor(2, false);
    form.AlignButton(1)->click();
    form.ClearAttributes();
    // No model source has been set on this form, so the values expected below are the built-in
    // ones: plain, colour 0, size 50, aligned left.
    const platform::RichDocument saved = Saved();
    for (int i = 0; i < 7; ++i) {
        EXPECT_FALSE(saved.FormatAt(i).Bold) << i;
        EXPECT_EQ(saved.FormatAt(i).Colour, 0u) << i;
        EXPECT_EQ(saved.FormatAt(i).Size, 50) << i;
    }
    EXPECT_EQ(saved.Alignment(0), platform::RichAlign::Left);
    EXPECT_EQ(part->Text, "abc def");
    EXPECT_TRUE(form.AutoSizeButton()->isChecked());
    EXPECT_TRUE(Data().Gray);
}

TEST_F(TextEditFormatTest, ClearingTakesTheDefaultTextPartsLookAndKeepsTheText) {
    // The board tools' default text part: bold red 30-point text in a frame, with a shadow, one page.
    TObj model(nullptr, "Text", KindText, 0);
    auto& modelData = *dynamic_cast<TTextObjData*>(model.KindData.get());
    platform::RichDocument look;
    look.SetText(u"TEXT");
    // The arguments are a start and a length, so 0 and 4 cover the whole of "TEXT".
    look.ChangeFormat(0, 4, [](platform::RichCharFormat& f) {
        f.Colour = 0xFF0000;
        f.Size = 30;
        f.Bold = true;
    });
    modelData.TakeFromRichEdit(&look, false, nullptr);
    modelData.Page0Frame = std::make_unique<TTextBkColorData>();
    modelData.Page0Frame->FrameType = 3;
    modelData.Save(nullptr);
    // The effect is kept in a virtual file beside the part, not in TTextObjData, so the model
    // needs one written in addition to its text data.
    TVFile modelEffect(model.PFile.get(), KindFileName(model, "Effect"));
    TEffect shadow;
    shadow.Shadow = true;
    shadow.Write(modelEffect);
    // The editor asks for the model through this callback; the model's text "TEXT" must not come
    // along with its look.
    form.Edit().SetModelSource([&model] { return &model; });

    // The part: scaled, turned, half transparent, local, clipped and locked, with a second page.
    part->SetScaleX(2);
    part->SetAngle(30);
    part->SetAlpha(100);
    part->Local = part->Clip = true;
    TObj::SetLockFlag(*part, true);
    // Adds a page to the first one, so the page count of 1 checked below shows that the copy was
    // dropped.
    part->InsertPageCopy(0, "", -1);
    form.ClearAttributes();

    EXPECT_EQ(part->Text, "abc def");
    EXPECT_EQ(form.RichEdit()->toPlainText(), "abc def");
    const platform::RichDocument saved = Saved();
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(saved.FormatAt(i).Colour, 0xFF0000u) << i;
        EXPECT_EQ(saved.FormatAt(i).Size, 30) << i;
        EXPECT_TRUE(saved.FormatAt(i).Bold) << i;
    }
    ASSERT_NE(Data().Page0Frame, nullptr);
    EXPECT_EQ(Data().Page0Frame->FrameType, 3);
    // The name is the path from the root to the part, followed by "!Effect". The contents of the
    // two files are compared, so the shadow must have been copied in full.
    TVFile partEffect(root->PFile.get(), "R/t!Effect");
    EXPECT_TRUE(modelEffect.SameContent(partEffect));
    EXPECT_DOUBLE_EQ(part->GetScaleX(), 1);
    EXPECT_DOUBLE_EQ(part->Angle, 0);
    EXPECT_EQ(part->Alpha, 255);
    EXPECT_FALSE(part->Local || part->Clip || part->Lock);
    EXPECT_EQ(part->PageCount(), 1);
}

// Writes down each switch of the application's hints.
class RecordedHints final : public platform::HintServiceNone {
public:
    std::vector<bool> calls;
    // Each call is stored, repeated ones included, so switching twice in the same direction would
    // fail the exact comparisons.
    void SuppressHints(bool on) override { calls.push_back(on); }
};

TEST_F(TextEditFormatTest, AnOpenListSwitchesTheHintsOffUntilItCloses) {
    RecordedHints hints;
    platform::ServiceInstallations installed;
    // hints is declared before installed, so the installation is destroyed first and does not
    // outlive the service it refers to.
    installed.Install<platform::HintService>(hints);
    TTextBkColorEditF frame(nullptr);
    TEffectEditF effect(nullptr);
    // The boxes come from three different windows. Those fetched by name could be null, which is
    // why the loop checks the pointer first.
    QComboBox* const boxes[] = {form.FontNameBox(), form.FontSizeBox(), form.ColorBox(),
                                frame.Box("ShadowLengthComboBox"), effect.NumberBox("ShadowLenCBox")};
    for (QComboBox* box : boxes) {
        ASSERT_NE(box, nullptr);
        hints.calls.clear();
        box->showPopup();
        EXPECT_EQ(hints.calls, std::vector<bool>{true}) << box->objectName().toStdString();
        box->hidePopup();
        EXPECT_EQ(hints.calls, (std::vector<bool>{true, false})) << box->objectName().toStdString();
    }
}

TEST_F(TextEditFormatTest, SizeKeysStopAt1And999) {
    form.FontSizeBox()->setEditText("999");
    // Starts exactly on the limit, so one step up must leave 999 unchanged; the step down from 1
    // does the same at the other end.
    form.StepFontSize(true);
    EXPECT_EQ(form.FontSizeBox()->currentText(), "999");
    form.FontSizeBox()->setEditText("1");
    form.StepFontSize(false);
    EXPECT_EQ(form.FontSizeBox()->currentText(), "1");
    EXPECT_EQ(Saved().FormatAt(5).Size, 1);
}

TEST_F(TextEditFormatTest, SpacingBoxesAndTabAndEscape) {
    form.LineSpaceBox()->setValue(5);
    form.CharSpaceBox()->setValue(-2);
    EXPECT_EQ(Data().LineSpace, 5);
    EXPECT_EQ(Data().CharSpace, -2);
    QTextCursor c = form.RichEdit()->textCursor();
    // Moving without KeepAnchor drops the selection of "def", so the tab is inserted instead of
    // replacing it. The caret stands after "abc", before the existing space, which makes two
    // spaces.
    c.setPosition(3);
    form.RichEdit()->setTextCursor(c);
    KeyClick(form.RichEdit(), Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(part->Text, "abc  def");  // a typed tab becomes a space
    KeyClick(form.RichEdit(), Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_FALSE(form.isVisible());
    // The spacing changes and the typed tab all fall into the one edit that Escape ends.
    EXPECT_EQ(hub.replacedOldTexts.size(), 1u);
}

TEST_F(TextEditFormatTest, KeysGoToTheMainWindowFirstWhichMayTakeThem) {
    std::vector<int> seen;
    // The hook sees a key before the form acts on it. Returning true takes the key; returning
    // false lets the form handle it as usual.
    form.ForwardKeyDown = [&seen](const QKeyEvent& event) {
        seen.push_back(event.key());
        return event.key() == Qt::Key_F5;  // the routing takes F5 only
    };
    // Collapses the selection at the end, so "x" is appended; with "def" still selected it would
    // be replaced.
    Select(7, 7);
    KeyClick(form.RichEdit(), Qt::Key_X, Qt::NoModifier, "x");
    KeyClick(form.RichEdit(), Qt::Key_F5);
    KeyClick(form.RichEdit(), Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_EQ(part->Text, "abc defx");
    EXPECT_FALSE(form.isVisible());  // Esc was not taken, so it still finishes editing
    // Keys in the size field pass through the hook as well. The event is sent straight to the
    // field, so it arrives although the form is already hidden.
    KeyClick(form.FontSizeBox()->lineEdit(), Qt::Key_1, Qt::NoModifier, "1");
    EXPECT_EQ(seen, (std::vector<int>{Qt::Key_X, Qt::Key_F5, Qt::Key_Escape, Qt::Key_1}));
}

TEST_F(TextEditFormatTest, LosingTheActivationClosesOnlyWithTheBoardSetting) {
    for (const bool setting : {false, true}) {
        form.CloseOnDeactivate = [setting] { return setting; };
        // The fixture has already opened the form on this part. Opening it again on the same part
        // ends nothing, which is why a single report is expected after both rounds.
        form.OpenFor(root.get(), *part, IntRect{100, 100, 300, 200});
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(form.isActiveWindow());
        // A second top-level window to take the activation from the form. It lives for one round,
        // so the next one starts without it.
        QWidget board;
        board.show();
        QApplication::setActiveWindow(&board);
        EXPECT_EQ(form.isVisible(), !setting) << "setting " << setting;
    }
    EXPECT_EQ(hub.replacedOldTexts.size(), 1u);
}

TEST_F(TextEditFormatTest, NarrowWindowMovesTheRightGroupToASecondRow) {
    form.resize(700, 270);
    // 28 is the panel's height with one row of tools, and 52 below is its height with two.
    EXPECT_EQ(form.ToolPanel()->height(), 28);
    const QPoint wide = form.FontSizeBox()->pos();
    form.resize(600, 270);
    EXPECT_EQ(form.ToolPanel()->height(), 52);
    // The size box sits 78 to the left of the first style button and 1 below its top: with the
    // button at (81, 27) that gives (3, 28). In the wide layout the same offsets from (429, 3)
    // give (351, 4).
    EXPECT_EQ(form.FontSizeBox()->pos(), QPoint(81 - 78, 27 + 1));
    EXPECT_EQ(form.StyleButton(1)->pos(), QPoint(81, 27));
    // Widening again must restore the single row exactly, so the layout may not depend on the
    // sizes the window went through.
    form.resize(700, 270);
    EXPECT_EQ(form.FontSizeBox()->pos(), wide);
    EXPECT_EQ(wide, QPoint(429 - 78, 3 + 1));
    EXPECT_EQ(form.RichEdit()->y(), 28);
}

}  // namespace
}  // namespace tallisk::test

/*
 * Exercises the editor behind the text window without any widgets: a test changes the rich
 * document, calls Change to pass the content to the target part, and ends the edit with Finish or
 * by choosing another target. EditHub separates what the board hears into replacements, additions
 * and text changes, so the tests can count reports as well as compare content. Further tests cover
 * typing with no target, targets or boards that disappear, and the look, spacing and size
 * settings. Where the editor calls other services, a local spy is put into the service slot and
 * taken out again before the test ends.
 */
#include <gtest/gtest.h>

#include "TextPartEnv.h"
#include "kinds/TextEdit.h"
#include "parts/Services.h"
#include "platform/RichTextRtf.h"
#include "platform/ServiceSlot.h"
#include "run/RunKeys.h"

namespace tallisk::test {
namespace {

// Sorts reports by their old part: null means a part was added, anything else means one was
// replaced. The replaced part's text is copied during the call, so the list does not depend on
// that part's lifetime.
class EditHub final : public TChangeHubNone {
public:
    std::vector<std::string> replacedOldTexts;
    std::vector<TObj*> added;
    int textChanges = 0;
    void NotifyObjReplaced(TObj* oldPart, TObj* newPart, std::int32_t page, TObj*) override {
        EXPECT_EQ(page, -1);
        if (!oldPart) {
            added.push_back(newPart);
            return;
        }
        replacedOldTexts.push_back(oldPart->Text);
    }
    void NotifyPropertyChanged(TObj&, std::int32_t code, TObj*, const void*, std::int32_t) override {
        // Property changes with other codes are ignored, so textChanges counts just those reported
        // under code 10.
        if (code == 10) ++textChanges;
    }
};

class TextEditTest : public TextPartEnv {
protected:
    TextEditTest() {
        SetChangeHub(&hub);
        part->SetText("old");
        // Gives the editor the board in which it makes a part when text is typed without a target.
        edit.SetBoard(root.get());
    }
    ~TextEditTest() override { SetChangeHub(nullptr); }
    EditHub hub;
    TTextEdit edit;
};

TEST_F(TextEditTest, TypingReachesThePartAtOnceAndTheEditIsOneReplacement) {
    edit.SetTarget(part);
    // With a target set, the editor works on the part itself and not on a copy, so changes are
    // visible in it immediately.
    EXPECT_EQ(&edit.WorkingPart(), part);
    platform::RichDocument& doc = edit.Document();
    EXPECT_EQ(doc.Text(), u"old");
    doc.Delete(0, doc.Length());
    ASSERT_TRUE(doc.Insert(0, u"日本語 bold"));
    // Start 4 and length 4 cover "bold", after three Japanese characters and a space.
    doc.ChangeFormat(4, 4, [](platform::RichCharFormat& f) { f.Bold = true; });
    EXPECT_TRUE(edit.Change());
    EXPECT_EQ(part->Text, "日本語 bold");
    EXPECT_EQ(Data().GetText(), u"日本語 bold");
    EXPECT_EQ(hub.textChanges, 1);
    platform::RichDocument saved;
    ASSERT_TRUE(platform::LoadRtf(Data().Rtf, saved));
    EXPECT_TRUE(saved.FormatAt(5).Bold);
    EXPECT_FALSE(saved.FormatAt(0).Bold);

    // Applying clears the pending change but reports nothing; the replacement reaches the hub when
    // Finish ends the edit.
    edit.ApplyToPart();
    EXPECT_FALSE(edit.ChangePending());
    EXPECT_TRUE(hub.replacedOldTexts.empty());
    edit.Finish();
    ASSERT_EQ(hub.replacedOldTexts.size(), 1u);
    EXPECT_EQ(hub.replacedOldTexts[0], "old");
}

TEST_F(TextEditTest, MovingToAnotherPartEndsTheEditAndADeletedTargetIsDropped) {
    TObj* second = new TObj(root.get(), "u", KindText, 0);
    edit.SetTarget(part);
    edit.SetTarget(second);
    // Nothing was typed into the first part, yet leaving it still ends its edit with a report.
    ASSERT_EQ(hub.replacedOldTexts.size(), 1u);
    edit.SetTarget(second);  // the same part: nothing ends
    EXPECT_EQ(hub.replacedOldTexts.size(), 1u);

    // DetachChild hands over ownership. Holding the part in removed keeps its address from being
    // reused, so the pointer comparison below is meaningful.
    std::unique_ptr<TObj> removed = root->DetachChild(second);
    ASSERT_NE(removed, nullptr);
    EXPECT_NE(&edit.WorkingPart(), second);
    edit.SetTarget(nullptr);  // a removed target is forgotten without a report
    EXPECT_EQ(hub.replacedOldTexts.size(), 1u);
    EXPECT_EQ(edit.Target(), nullptr);
}

TEST_F(TextEditTest, AClosedEditIsReportedOnceWhateverTheEditorDoesNext) {
    // The window closes on an edit, the part is moved, then the window ends again, opens on
    // another part or opens on nothing: the closed edit is not reported a second time (a second
    // record would put the part back where it stood when the window closed).
    enum Next { HiddenAgain, AnotherPart, NoPart };
    for (const Next next : {HiddenAgain, AnotherPart, NoPart}) {
        TObj* note = new TObj(root.get(), "n", KindText, 0);
        note->SetText("x");
        // Insert and Change turn "x" into "xy", so a real edit stands behind the one report that
        // Finish makes.
        edit.SetTarget(note);
        edit.Document().Insert(1, u"y");
        edit.Change();
        edit.Finish();
        ASSERT_EQ(hub.replacedOldTexts.size(), 1u);
        note->SetX(note->X + 40);
        TObj* other = new TObj(root.get(), "o", KindText, 0);
        if (next == HiddenAgain) edit.Finish();
        if (next == AnotherPart) edit.SetTarget(other);
        if (next == NoPart) edit.SetTarget(nullptr);
        EXPECT_EQ(hub.replacedOldTexts.size(), 1u) << "case " << next;
        // Cleanup for the next round: the target is dropped first, its possible report is cleared,
        // and then both parts are detached and destroyed by the temporary unique_ptr.
        edit.SetTarget(nullptr);
        hub.replacedOldTexts.clear();
        for (TObj* made : {note, other}) std::unique_ptr<TObj> gone = root->DetachChild(made);
    }
}

TEST_F(TextEditTest, TextChangedAfterTheWindowClosedIsReportedFromThePartAsItWasThen) {
    edit.SetTarget(part);
    edit.Finish();
    part->SetText("moved on");
    // Finish leaves the target in place, so this starts a second edit. Its old text is the part's
    // state at this point, not the "old" from when the target was set.
    edit.Document().Insert(0, u"z");
    edit.Change();
    edit.Finish();
    ASSERT_EQ(hub.replacedOldTexts.size(), 2u);
    EXPECT_EQ(hub.replacedOldTexts[1], "moved on");
}

TEST_F(TextEditTest, AnEditWhoseTargetLeftTheBoardEndsWithoutARecord) {
    // Undo replaces a part by a new copy and the old one goes: a record of the edit would name a
    // part that no longer exists.  Both ways the editor hears of it end the edit quietly.
    for (const bool told : {false, true}) {
        TObj* note = new TObj(root.get(), "n", KindText, 0);
        note->SetText("x");
        edit.SetTarget(note);
        edit.Document().Insert(1, u"y");
        edit.Change();
        // The count is taken before the part leaves, so the check after Finish isolates what
        // ending the edit adds.
        const std::size_t reports = hub.replacedOldTexts.size();
        // gone keeps the detached part alive, so that ForgetPart can be given a valid reference to
        // it.
        std::unique_ptr<TObj> gone = root->DetachChild(note);
        ASSERT_NE(gone, nullptr);
        if (told) {
            // ForgetPart answers whether the part concerned this editor. For a different part it
            // returns false and the edit goes on.
            EXPECT_FALSE(edit.ForgetPart(*part)) << "another part left";
            EXPECT_TRUE(edit.ForgetPart(*gone));
            EXPECT_EQ(edit.Target(), nullptr);
        }
        edit.Finish();
        EXPECT_EQ(hub.replacedOldTexts.size(), reports) << (told ? "told" : "not told");
        EXPECT_EQ(edit.Target(), nullptr) << (told ? "told" : "not told");
        // Takes the editor through an ordinary edit before the next round; the report this makes
        // is cleared below.
        edit.SetTarget(part);
        edit.SetTarget(nullptr);
        hub.replacedOldTexts.clear();
    }
}

TEST_F(TextEditTest, AnEmptyEditorTakesTheLookOfThePartLastEdited) {
    Data().SetTextColor(0xFF0000, nullptr);
    edit.SetTarget(part);
    edit.SetTarget(nullptr);
    // Without a target the editor works on a scratch part of its own: it has no text but keeps the
    // font colour of the part edited last.
    TObj& scratch = edit.WorkingPart();
    EXPECT_NE(&scratch, part);
    EXPECT_EQ(scratch.Text, "");
    auto* data = dynamic_cast<TTextObjData*>(scratch.KindData.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetFontColor(), Data().GetFontColor());
}

class SelectionSpy final : public TSimMainServicesNone {
public:
    std::vector<TObj*> selected;
    void SelectRunObject(TObj* part) override { selected.push_back(part); }
};

class TableSpy final : public TRunTextToTableNone {
public:
    std::vector<TObj*> converted;
    void TextPartToTable(TObj& part) override { converted.push_back(&part); }
};

TEST_F(TextEditTest, TypingWithoutTargetMakesOnePartAtThePointerAndLaterKeysEditIt) {
    SelectionSpy run;
    // The slot holds a plain pointer to a local object, so it is set back to null at the end of
    // the test.
    platform::SlotOf<TSimMainServices>().installed = &run;
    // The placer gives the position for the new part. Its y of 25 ends up as -25 in the part,
    // because the sign is turned when the part is placed.
    edit.SetNewPartPlacer([](TObj&, double& x, double& y) {
        x = 40;
        y = 25;
    });
    edit.LoadFromTarget();  // the window shows without a target
    const std::size_t children = root->Children.size();
    platform::RichDocument& doc = edit.Document();
    ASSERT_TRUE(doc.Insert(0, u"a"));
    edit.Change();
    ASSERT_EQ(root->Children.size(), children + 1);
    TObj* made = edit.Target();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Parent, root.get());
    EXPECT_EQ(made->Text, "a");
    EXPECT_DOUBLE_EQ(made->X, 40);
    EXPECT_DOUBLE_EQ(made->Y, -25);
    // The new part must get a name of its own, different from that of the part already on the
    // board.
    EXPECT_NE(made->Name, part->Name);
    ASSERT_EQ(hub.added.size(), 1u);
    EXPECT_EQ(hub.added[0], made);
    ASSERT_EQ(run.selected.size(), 1u);
    EXPECT_EQ(run.selected[0], made);

    // The document reference is still valid after the part was made. The editor now has a target,
    // so the second letter goes into the same part and the number of children stays the same.
    ASSERT_TRUE(doc.Insert(1, u"b"));
    edit.Change();
    EXPECT_EQ(root->Children.size(), children + 1);
    EXPECT_EQ(made->Text, "ab");
    platform::SlotOf<TSimMainServices>().installed = nullptr;
}

// Another board opened while the editor holds typed text: the old board goes, and typing or
// closing the editor afterwards makes no part in it.
TEST_F(TextEditTest, ABoardThatGoesTakesThePlaceOfNewTextWithIt) {
    SelectionSpy run;
    platform::SlotOf<TSimMainServices>().installed = &run;
    edit.LoadFromTarget();
    ASSERT_TRUE(edit.Document().Insert(0, u"a"));
    // The board is announced while it still exists, since ForgetPart takes a reference. After that
    // the typed "a" has no place to go, and Change must not touch the destroyed root.
    EXPECT_TRUE(edit.ForgetPart(*root));
    root.reset();
    edit.Change();
    EXPECT_EQ(edit.Target(), nullptr);
    EXPECT_TRUE(hub.added.empty()) << "a part was made in a board that is gone";
    platform::SlotOf<TSimMainServices>().installed = nullptr;
}

TEST_F(TextEditTest, CalculationSelectsTheTargetAndHandsItToTheTableMaker) {
    SelectionSpy run;
    TableSpy tables;
    platform::SlotOf<TSimMainServices>().installed = &run;
    platform::SlotOf<TRunTextToTable>().installed = &tables;
    // Without a target neither service is called; the single entry in each list below comes from
    // the second call.
    edit.Calculate();  // no target: nothing
    EXPECT_TRUE(tables.converted.empty());
    edit.SetTarget(part);
    edit.Calculate();
    ASSERT_EQ(run.selected.size(), 1u);
    EXPECT_EQ(run.selected[0], part);
    ASSERT_EQ(tables.converted.size(), 1u);
    EXPECT_EQ(tables.converted[0], part);
    platform::SlotOf<TRunTextToTable>().installed = nullptr;
    platform::SlotOf<TSimMainServices>().installed = nullptr;
}

TEST_F(TextEditTest, VerticalWritingTurnsTheBoxOnlyWithoutAutomaticSize) {
    part->SetSize(200, 60, nullptr);
    edit.SetTarget(part);
    edit.SetAutoSize(false);
    EXPECT_FALSE(Data().AutoSize);
    // Turning the writing direction swaps the sides, so 200 by 60 becomes 60 by 200.
    edit.SetVertical(true);
    EXPECT_TRUE(Data().Vertical);
    EXPECT_EQ(part->Width, 60);
    EXPECT_EQ(part->Height, 200);
    EXPECT_TRUE(edit.ChangePending());
    edit.SetAutoSize(true);
    // Turning back with automatic size on does not swap: the width stays at 60 instead of
    // returning to 200.
    edit.SetVertical(false);
    EXPECT_FALSE(Data().Vertical);
    EXPECT_EQ(part->Width, 60);  // with automatic size the layout decides the size
}

TEST_F(TextEditTest, SpacingIsStoredOnceAndGrayOnlyMarksThePart) {
    edit.SetTarget(part);
    // The return value tells whether the value changed, so setting 7 a second time gives false.
    EXPECT_TRUE(edit.SetLineSpacing(7));
    EXPECT_EQ(Data().LineSpace, 7);
    EXPECT_FALSE(edit.SetLineSpacing(7));  // unchanged: no change flow
    EXPECT_TRUE(edit.SetCharSpacing(-3));
    EXPECT_EQ(Data().CharSpace, -3);
    edit.SetGray(false);
    EXPECT_FALSE(Data().Gray);
}

TEST_F(TextEditTest, EndingARunModeEditWithoutVisibleTextTakesThePartAway) {
    struct Case {
        const char* text;
        std::int32_t kind;  // what the part is when the edit ends
        bool kept;
    };
    // A calculation that turned the text into a table leaves a part of another kind with no text.
    for (const Case c : {Case{"", KindText, false}, Case{"\r\n\r\n", KindText, false},
                         Case{"  ", KindText, true}, Case{"", KindBare, true}}) {
        TObj* note = new TObj(root.get(), "n", KindText, 0);
        note->SetText("x");
        edit.SetTarget(note);
        // The removal applies to run mode, so the flag is raised for the end of the edit and
        // lowered straight after Finish, before the cleanup.
        BoardRunning = 1;
        // The text is set on the part directly and not through the document, so what decides is
        // the part's state when the edit ends.
        note->SetText(c.text);
        if (c.kind != KindText) note->ChangeKind(c.kind, nullptr);
        edit.Finish();
        BoardRunning = 0;
        const bool kept = root->ContainsPart(note);
        EXPECT_EQ(kept, c.kept) << "text of " << std::string(c.text).size() << " characters, kind " << c.kind;
        EXPECT_EQ(edit.Target() != nullptr, c.kept);
        edit.SetTarget(nullptr);
        // Detached here only if it is still on the board; otherwise the edit has already taken it
        // away.
        if (kept) std::unique_ptr<TObj> gone = root->DetachChild(note);
    }
}

TEST_F(TextEditTest, ClearingTheLookUndoesTheGroupScaleAndDropsEffectFramesAndPages) {
    TObj* group = new TObj(root.get(), "g", KindControl, 0);
    // The part inherits its group's scale of 2 by 3. To appear unscaled on the board it needs the
    // inverse, 1/2 by 1/3, and not simply 1 by 1.
    group->SetScaleX(2);
    group->SetScaleY(3);
    TObj* note = new TObj(group, "n", KindText, 0);
    note->SetText("x");
    note->SetAngle(1);
    note->SetAlpha(100);
    note->InsertPageCopy(0, "", -1);
    auto* data = dynamic_cast<TTextObjData*>(note->KindData.get());
    data->Page0Frame = std::make_unique<TTextBkColorData>();
    {
        // The path includes the group: root, group, part, then "!Effect". The block ends this file
        // object before ClearLook runs, and a new one reads the size afterwards.
        TVFile effect(root->PFile.get(), "R/g/n!Effect");
        effect.WriteBytes("abcd", 4);
    }
    edit.SetTarget(note);
    edit.ClearLook();
    EXPECT_DOUBLE_EQ(note->ScaleX, 0.5);
    EXPECT_DOUBLE_EQ(note->ScaleY, 1.0 / 3);
    EXPECT_DOUBLE_EQ(note->Angle, 0);
    EXPECT_EQ(note->Alpha, 255);
    EXPECT_EQ(note->PageCount(), 1);
    // No model source is set here, so the frame is removed and not replaced by another.
    EXPECT_EQ(data->Page0Frame, nullptr);
    TVFile effect(root->PFile.get(), "R/g/n!Effect");
    EXPECT_EQ(effect.GetSize(), 0);
}

}  // namespace
}  // namespace tallisk::test

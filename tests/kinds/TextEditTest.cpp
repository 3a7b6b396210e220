#include <gtest/gtest.h>

#include "TextPartEnv.h"
#include "kinds/TextEdit.h"
#include "parts/Services.h"
#include "platform/RichTextRtf.h"

namespace tallisk::test {
namespace {

class EditHub final : public TChangeHub {
public:
    std::vector<std::string> replacedOldTexts;
    int textChanges = 0;
    void NotifyObjReplaced(TObj* oldPart, TObj*, std::int32_t page, TObj*) override {
        EXPECT_EQ(page, -1);
        replacedOldTexts.push_back(oldPart ? oldPart->Text : "(none)");
    }
    void NotifyPropertyChanged(TObj&, std::int32_t code, TObj*, const void*, std::int32_t) override {
        if (code == 10) ++textChanges;
    }
};

class TextEditTest : public TextPartEnv {
protected:
    TextEditTest() {
        SetChangeHub(&hub);
        part->SetText("old");
        edit.SetBoard(root.get());
    }
    ~TextEditTest() override { SetChangeHub(nullptr); }
    EditHub hub;
    TTextEdit edit;
};

TEST_F(TextEditTest, TypingReachesThePartAtOnceAndTheEditIsOneReplacement) {
    edit.SetTarget(part);
    EXPECT_EQ(&edit.WorkingPart(), part);
    platform::RichDocument& doc = edit.Document();
    EXPECT_EQ(doc.Text(), u"old");
    doc.Delete(0, doc.Length());
    ASSERT_TRUE(doc.Insert(0, u"日本語 bold"));
    doc.ChangeFormat(4, 4, [](platform::RichCharFormat& f) { f.Bold = true; });
    EXPECT_TRUE(edit.Change());
    EXPECT_EQ(part->Text, "日本語 bold");
    EXPECT_EQ(Data().GetText(), u"日本語 bold");
    EXPECT_EQ(hub.textChanges, 1);
    platform::RichDocument saved;
    ASSERT_TRUE(platform::LoadRtf(Data().Rtf, saved));
    EXPECT_TRUE(saved.FormatAt(5).Bold);
    EXPECT_FALSE(saved.FormatAt(0).Bold);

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
    ASSERT_EQ(hub.replacedOldTexts.size(), 1u);
    edit.SetTarget(second);  // the same part: nothing ends
    EXPECT_EQ(hub.replacedOldTexts.size(), 1u);

    std::unique_ptr<TObj> removed = root->DetachChild(second);
    ASSERT_NE(removed, nullptr);
    EXPECT_NE(&edit.WorkingPart(), second);
    edit.SetTarget(nullptr);  // a removed target is forgotten without a report
    EXPECT_EQ(hub.replacedOldTexts.size(), 1u);
    EXPECT_EQ(edit.Target(), nullptr);
}

TEST_F(TextEditTest, AnEmptyEditorTakesTheLookOfThePartLastEdited) {
    Data().SetTextColor(0xFF0000, nullptr);
    edit.SetTarget(part);
    edit.SetTarget(nullptr);
    TObj& scratch = edit.WorkingPart();
    EXPECT_NE(&scratch, part);
    EXPECT_EQ(scratch.Text, "");
    auto* data = dynamic_cast<TTextObjData*>(scratch.KindData.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetFontColor(), Data().GetFontColor());
}

}  // namespace
}  // namespace tallisk::test

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

#include "TextPartEnv.h"
#include "kinds/forms/TextEditF.h"
#include "parts/Services.h"
#include "platform/RichTextRtf.h"

namespace tallisk::test {
namespace {

class FormHub final : public TChangeHub {
public:
    std::vector<std::string> replacedOldTexts;
    void NotifyObjReplaced(TObj* oldPart, TObj*, std::int32_t, TObj*) override {
        replacedOldTexts.push_back(oldPart ? oldPart->Text : "(none)");
    }
};

class TextEditFormTest : public TextPartEnv {
protected:
    TextEditFormTest() { SetChangeHub(&hub); }
    ~TextEditFormTest() override { SetChangeHub(nullptr); }
    FormHub hub;
};

TEST_F(TextEditFormTest, TypingAndBoldReachThePartAndClosingReportsTheEdit) {
    part->SetText("old");
    TTextEditF form(nullptr);
    form.OpenFor(root.get(), *part, IntRect{100, 100, 300, 200});
    EXPECT_EQ(form.RichEdit()->toPlainText(), "old");

    form.RichEdit()->selectAll();
    form.RichEdit()->insertPlainText(QStringLiteral("日本語 bold"));
    EXPECT_EQ(part->Text, "日本語 bold");

    QTextCursor c = form.RichEdit()->textCursor();
    c.setPosition(4);
    c.setPosition(8, QTextCursor::KeepAnchor);
    form.RichEdit()->setTextCursor(c);
    form.StyleButton(1)->click();
    platform::RichDocument saved;
    ASSERT_TRUE(platform::LoadRtf(Data().Rtf, saved));
    EXPECT_TRUE(saved.FormatAt(5).Bold);
    EXPECT_FALSE(saved.FormatAt(1).Bold);

    form.ApplyAndClose();
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(hub.replacedOldTexts.size(), 1u);
    EXPECT_EQ(hub.replacedOldTexts[0], "old");
    EXPECT_EQ(part->Text, "日本語 bold");
}

}  // namespace
}  // namespace tallisk::test

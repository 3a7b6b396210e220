/*
 * Tests CreateNamedTextPart, which puts a text part under a given parent and uses the name as its
 * text too. The fixture installs a stub module whose style source each test can choose, so the new
 * part's font size can be traced to it. Refused calls must return null and leave both parents'
 * children as they were.
 */
#include "FilesTestEnv.h"
#include "files/NamedTextPart.h"
#include "kinds/TextObjData.h"

namespace tallisk::test {
namespace {

class StyleSource final : public TDrawingModuleServicesNone {
public:
    TObj* FindTextStyleSource(TObj*, std::int32_t, TObj*) override { return style; }
    TObj* style = nullptr;
};

class NamedTextPart : public FilesEnv {
protected:
    NamedTextPart() { SetDrawingModuleServices(&module); }
    // The installed pointer refers to a member, so it is cleared here, before module is destroyed.
    ~NamedTextPart() override { SetDrawingModuleServices(nullptr); }
    static TTextObjData& TextOf(TObj& part) { return dynamic_cast<TTextObjData&>(*part.KindData); }

    std::unique_ptr<TObj> board = NewBoard(400, 300);
    StyleSource module;
};

TEST_F(NamedTextPart, MakesATextPartShowingItsNameInThePagesStyle) {
    TObj& style = NewPart(board.get(), "Title", KindText, 100, 40);
    TextOf(style).SetText(u"見出し", 36, nullptr);
    TextOf(style).ApplyPendingText(nullptr);
    module.style = &style;
    TObj& group = NewPart(board.get(), "Group", KindControl, 100, 100);
    TObj* made = CreateNamedTextPart(*board, group, "Total");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Parent, &group);
    EXPECT_EQ(made->Kind, KindText);
    EXPECT_EQ(made->Text, "Total");
    EXPECT_EQ(TextOf(*made).GetText(), u"Total");
    // Confirms the source really holds 36, so the match below means something.
    EXPECT_EQ(TextOf(style).GetFontSize(), 36);
    EXPECT_EQ(TextOf(*made).GetFontSize(), 36);
    EXPECT_NE(made->FindPlacement(group.CurPage), nullptr);
    EXPECT_EQ(hub.log.back(), "replaced - Total");
}

TEST_F(NamedTextPart, RefusesInvalidNamesExistingPartsAndForeignParents) {
    TObj& group = NewPart(board.get(), "Group", KindControl, 100, 100);
    NewPart(&group, "Sum", KindControl, 10, 10);
    auto other = NewBoard(10, 10);
    // Refused in turn: a name with a space, a name group already holds, a parent from another
    // board.
    EXPECT_EQ(CreateNamedTextPart(*board, group, "To tal"), nullptr);
    EXPECT_EQ(CreateNamedTextPart(*board, group, "Sum"), nullptr);
    EXPECT_EQ(CreateNamedTextPart(*board, *other, "Total"), nullptr);
    // Just "Sum" from the setup remains, so no refusal left a half-made part behind.
    EXPECT_EQ(group.Children.size(), 1u);
    EXPECT_TRUE(other->Children.empty());
}

}  // namespace
}  // namespace tallisk::test

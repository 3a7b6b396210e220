// The teaching-page builder on the program's own engines: a page without hidden parts gets only the
// buttons after the message; a fill-in page turns each hidden part into a frame with an answer
// picture, leaving other parts alone; unticking the two-page frames disables the variants that
// need them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <algorithm>
#include <string>
#include <vector>

#include "WindowTestEnv.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "dialogs/TeachingPages.h"
#include "imaging/Image.h"
#include "kinds/ImageObjData.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/ProgramStartup.h"
#include "parts/Obj.h"

namespace tallisk {
namespace {

class TeachingPagesTest : public ::testing::Test {
protected:
    TeachingPagesTest() {
        EXPECT_TRUE(engines_.Ready());
        window.resize(800, 600);
        window.View().SetBoard(test::WindowTestEnv::NewBoard(800, 600));
        BoardRunning = 1;
        DrawingToolsOn = true;
        StandaloneProgramMode = false;
        QzExeDM->AttachBoard(&Board());
        env_.ui.boxes.Clear();
    }
    ~TeachingPagesTest() override {
        window.View().Closing = true;
        BoardRunning = 0;
        DrawingToolsOn = false;
    }
    TObj& Board() { return *window.BoardRoot(); }
    // A picture part of two pages: page 0 the cover in `cover`, page 1 clear.
    TObj& HiddenPart(const char* name, std::uint8_t mouse, std::uint32_t cover, double x) {
        TObj& part = *test::WindowTestEnv::AddPicture(Board(), name, test::Solid(60, 30, cover), x, 100);
        part.InsertPage(1, "", part.NewPageId());
        part.Settings.MouseByte() = mouse;
        return part;
    }
    // The parts placed on the board's current page.
    std::vector<TObj*> Shown() {
        std::vector<TObj*> parts;
        for (const auto& p : Board().PageList[static_cast<std::size_t>(Board().CurPage)].Placements)
            if (p->Child) parts.push_back(p->Child);
        return parts;
    }
    std::vector<std::string> Scripts(const std::string& name) {
        std::vector<std::string> scripts;
        for (TObj* part : Shown())
            if (part->Name.rfind(name, 0) == 0) scripts.push_back(part->ExprSource);
        return scripts;
    }

    test::WindowTestEnv env_{test::TBlockCache::FromStartUp};
    TProgramStartup engines_;
    TMainForRunF window;
};

TEST_F(TeachingPagesTest, APageWithoutHiddenPartsGetsOnlyTheButtons) {
    TActionPageF builder;
    builder.Flash1BtnClick();
    ASSERT_EQ(env_.ui.boxes.Texts().size(), 1u);
    EXPECT_EQ(env_.ui.boxes.Texts()[0],
              "隠す部品が見つかりません。\r隠すペンや透明ペンで答えを隠す部品を作成して下さい。\r操作ボタンの"
              "みを作成"
              "します。");
    EXPECT_EQ(Board().PageCount(), 2);
    EXPECT_EQ(Board().CurPage, 1);
    const std::vector<std::string> scripts = Scripts("Btn");
    ASSERT_EQ(scripts.size(), 6u);
    EXPECT_EQ(scripts[0], "if(@d){@@Set(\"Card\",\"Step0\");}\r\n");
    EXPECT_EQ(scripts[5], "if(@d){@@Set(\"Card\",\"Step100\");}\r\n");
    // A row left to right, each lower edge the tool buttons' size above the board's lower edge.
    std::vector<double> xs;
    for (TObj* part : Shown()) xs.push_back(part->X);
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
    const std::int32_t margin = QzExeDM->ToolButtonSizeOnBoard();
    for (TObj* part : Shown()) EXPECT_EQ(part->Y, margin + part->Height / 2 - 300);
}

TEST_F(TeachingPagesTest, HiddenPartsBecomeFramesWithAnswerPictures) {
    TObj& first = HiddenPart("Hide", 1, 0xFF000000u, -200);
    HiddenPart("Cover", 2, 0xFFFF0000u, 100);
    TObj& fixed = HiddenPart("Fixed", 3, 0xFF0000FFu, 200);
    TActionPageF builder;
    builder.UseGroupCBox->setChecked(true);
    builder.BoxAnser1BtnClick(0);
    EXPECT_TRUE(env_.ui.boxes.Texts().empty());
    ASSERT_EQ(Board().CurPage, 1);

    const std::vector<TObj*> shown = Shown();
    // The hidden parts themselves stay behind on the first page; the part of mouse byte 3 is copied
    // with the page as it is.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), &first), 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), &fixed), 1);
    EXPECT_EQ(Scripts("Btn").size(), 3u);
    const std::vector<std::string> answers = Scripts("Image");
    ASSERT_EQ(answers.size(), 2u);
    // Covered in black: no group; covered in red: the red group.
    EXPECT_NE(answers[0].find("BoxAnser_Hide"), std::string::npos) << answers[0];
    EXPECT_EQ(answers[0].find("Group="), std::string::npos) << answers[0];
    EXPECT_NE(answers[1].find("Group=0xff0000;\r\n"), std::string::npos) << answers[1];
    // The frames: two-page pictures of their own, their answer pages framed in black; each is the
    // card of its answer, whose text it takes and whose script learns it first.
    std::int32_t frames = 0;
    for (TObj* part : shown) {
        if (part->Name.rfind("Hide", 0) != 0 && part->Name.rfind("Cover", 0) != 0) continue;
        ++frames;
        EXPECT_EQ(part->Kind, KindImage);
        EXPECT_EQ(part->PageCount(), 2);
        EXPECT_EQ(part->Text, part->Name);
        EXPECT_EQ(part->ExprSource.rfind("@t=\"" + part->Name + "\"\r\n", 0), 0u) << part->ExprSource;
    }
    EXPECT_EQ(frames, 2);
}

// The answer under a turned frame is taken upright: its picture reads as the page does along the
// frame, and the picture part takes the frame's angle, so it shows on the board as it stood.
TEST_F(TeachingPagesTest, TheAnswerUnderATurnedFrameIsTakenUpright) {
    constexpr double kQuarterTurn = 1.5707963267948966;
    TImg word(60, 30);
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 60; ++x) word.Row(y)[x] = x < 30 ? 0xFFFF0000u : 0xFF0000FFu;
    TObj& answer = *test::WindowTestEnv::AddPicture(Board(), "word", word, 0, 100);
    TObj& cover = HiddenPart("Turned", 1, 0xFF000000u, 0);
    for (TObj* part : {&answer, &cover}) {
        part->Angle = kQuarterTurn;
        part->ApplyAngle(false, nullptr);
    }
    TActionPageF builder;
    builder.BoxAnser1BtnClick(0);
    TObj* picture = nullptr;
    for (TObj* part : Shown())
        if (part->Kind == KindImage && part->ExprSource.find("\"BoxAnser_Turned") != std::string::npos)
            picture = part;
    ASSERT_NE(picture, nullptr);
    EXPECT_DOUBLE_EQ(picture->Angle, kQuarterTurn);
    const std::unique_ptr<TImg> image = picture->KindData->ReadPageImage(0, 60, 30);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->Width, 60);
    ASSERT_EQ(image->Height, 30);
    // The word's first half on the left, its second half on the right, as it was written.
    EXPECT_EQ(image->Row(15)[10] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(image->Row(15)[50] & 0xFFFFFFu, 0x0000FFu);
}

TEST_F(TeachingPagesTest, UntickingTwoPageFramesDisablesTheVariantsThatNeedThem) {
    TActionPageF builder;
    for (std::int32_t v = 0; v < 6; ++v) EXPECT_TRUE(builder.VariantButton(v)->isEnabled());
    builder.Use2PageAnserCBox->click();
    EXPECT_FALSE(builder.Use2PageAnserCBox->isChecked());
    for (std::int32_t v = 0; v < 6; ++v)
        EXPECT_EQ(builder.VariantButton(v)->isEnabled(), v != 1 && v != 4) << v;
    EXPECT_FALSE(builder.Use2PageAnserAffertAllCBox->isEnabled());
    builder.Use2PageAnserCBox->click();
    EXPECT_TRUE(builder.VariantButton(4)->isEnabled());
}

}  // namespace
}  // namespace tallisk

// The real program under its own X server: a teacher whose bar carries the "教材" button opens the
// teaching-page builder on a page with a hidden answer, makes a step drill and saves.  The saved board
// has a second page holding the six step buttons with their scripts; the first page is untouched.
// A fill-in exercise built from a turned answer keeps the answer's picture upright.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <algorithm>
#include <string>
#include <vector>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"

namespace tallisk {
namespace real_teaching_page_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
// The bar's last slot carries the new/add dialog's "教材" instead of the next-page button.
constexpr int kTeachingButton = 13;
constexpr std::int32_t kTeachingButtonId = 75;
// The builder's form (405 x 514): "ステップドリル" spans rows 429..467.
constexpr int kFormHeight = 514;
constexpr int kStepDrillMiddle = 448;
// "穴埋め問題１" spans rows 168..206.
constexpr int kFillInMiddle = 187;

class RealTeachingPageTest : public test::RealWindowTest {
protected:
    // A board whose page holds a picture with a hidden answer (a second page, clicked to turn), and
    // whose bar has "教材" in its last slot.
    std::string TeachingBoard() {
        const std::string path = env_.Folder() + "/teaching.jpeg";
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "teaching";
        TObj* hidden =
            test::WindowTestEnv::AddPicture(*board, "answer", test::Solid(120, 40, 0xFF2040C0u), -150, 100);
        hidden->InsertPage(1, "", hidden->NewPageId());
        hidden->KindData->SetPageImage(1, test::Solid(120, 40, 0xFFE0E0E0u), nullptr);
        hidden->Settings.MouseByte() = 1;
        test::WriteBarWithButton(*board, kBoardWidth, kBoardHeight, kTeachingButton, kTeachingButtonId);
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }
};

// The step scripts of the button parts placed on `page` of `board`, in placement order.
std::vector<std::string> StepScriptsOn(const TObj& board, std::size_t page) {
    std::vector<std::string> scripts;
    for (const auto& placement : board.PageList[page].Placements) {
        const TObj* part = placement ? placement->Child : nullptr;
        if (part && part->Kind == KindTable && part->Name.rfind("Btn", 0) == 0)
            scripts.push_back(part->ExprSource);
    }
    return scripts;
}

TEST_F(RealTeachingPageTest, TheBuilderMakesAStepDrillOnANewPageThatTheSavedBoardKeeps) {
    const std::string path = TeachingBoard();
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    const int left = shown.x, top = shown.y, width = shown.width, height = shown.height;
    ASSERT_EQ(width, kBoardWidth);
    ASSERT_EQ(height, kBoardHeight);

    // "教材" on the bar opens the builder.
    std::string builder;
    ASSERT_NO_FATAL_FAILURE(
        OpenFromBar(shown.window, width, height, kTeachingButton, "^教材ページ作成$", builder));
    int bx = 0, by = 0, bw = 0, bh = 0;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(builder, bx, by, bw, bh));
    ASSERT_GT(bh, 0);
    QThread::msleep(300);  // for the form to be drawn before the screenshot
    const QString dialogShot = ShotPath("real-teaching-builder.png");
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-teaching-builder.png"));

    // "ステップドリル": the form's rows scale with the form, so its place follows from the height.
    ASSERT_TRUE(Click(QString::fromStdString(builder), bw / 2, bh * kStepDrillMiddle / kFormHeight));
    ASSERT_TRUE(AwaitClosed("^教材ページ作成$", 10000))
        << "the builder did not close after building; see " << dialogShot.toStdString();

    // The new page shows with its row of buttons centred along the bottom, above the bar.
    TImg screen(1, 1);
    const auto rowShown = [&] {
        if (!Screenshot(screen) || screen.Width < left + width || screen.Height < top + height) return false;
        std::int32_t marked = 0;
        const int y = top + height - test::kButtonSide - 30;
        for (int x = left + width / 4; x < left + width * 3 / 4; ++x)
            marked += (screen.Row(y)[x] & 0xFFFFFFu) != 0xFFFFFFu ? 1 : 0;
        return marked > 40;
    };
    const bool drawn = test::WaitFor(rowShown, 10000);
    const QString shot = ShotPath("real-teaching-page.png");
    screen.SavePngFile(shot.toStdString(), false);
    ASSERT_TRUE(drawn) << "no step buttons on the new page; see " << shot.toStdString();

    // The first button of the row ("0%"), pressed as a hand does, turns the hidden answer over.
    const int rowY = height - test::kButtonSide - 30;
    int firstX = 0;
    while (firstX < width * 3 / 4 && (screen.Row(top + rowY)[left + firstX] & 0xFFFFFFu) == 0xFFFFFFu)
        ++firstX;
    const TImg before(screen);
    const QString id = QString::fromStdString(shown.window);
    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, QString::number(firstX + 20), QString::number(rowY),
                         "mousedown", "1", "sleep", "0.15", "mouseup", "1"})
                    .has_value());
    const auto pageChanged = [&] {
        if (!Screenshot(screen) || screen.Width != before.Width || screen.Height != before.Height)
            return false;
        for (int y = top; y < top + rowY - 30; ++y)
            for (int x = left; x < left + width; ++x)
                if (screen.Row(y)[x] != before.Row(y)[x]) return true;
        return false;
    };
    const bool stepped = test::WaitFor(pageChanged, 5000);
    const QString steppedShot = ShotPath("real-teaching-page-stepped.png");
    screen.SavePngFile(steppedShot.toStdString(), false);
    EXPECT_TRUE(stepped) << "the step button changed nothing; see " << steppedShot.toStdString();
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    ASSERT_EQ(saved.PageCount(), 2) << "the saved board has no teaching page";
    EXPECT_TRUE(StepScriptsOn(saved, 0).empty()) << "the page the teacher started from changed";
    const std::vector<std::string> steps = StepScriptsOn(saved, 1);
    ASSERT_EQ(steps.size(), 6u);
    for (std::size_t k = 0; k < steps.size(); ++k)
        EXPECT_EQ(steps[k], "if(@d){@@Set(\"Card\",\"Step" + std::to_string(20 * k) + "\");}\r\n") << k;
    // The hidden answer stays on both pages.
    for (std::size_t page = 0; page < 2; ++page) {
        const auto& placements = saved.PageList[page].Placements;
        EXPECT_TRUE(std::any_of(placements.begin(), placements.end(), [](const auto& p) {
            return p && p->Child && p->Child->Name == "answer";
        })) << page;
    }
}

// A teacher turned a hidden answer, cover and all, and builds the first fill-in exercise from it:
// the answer picture of the saved page reads as the word did along its frame.
TEST_F(RealTeachingPageTest, TheFillInBuilderTakesATurnedAnswerUpright) {
    constexpr double kQuarterTurn = 1.5707963267948966;
    const std::string path = env_.Folder() + "/turned.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "turned";
        TImg word(120, 40);
        for (std::int32_t y = 0; y < 40; ++y)
            for (std::int32_t x = 0; x < 120; ++x) word.Row(y)[x] = x < 60 ? 0xFFE02020u : 0xFF2020E0u;
        TObj* answer = test::WindowTestEnv::AddPicture(*board, "word", word, -200, 100);
        TObj* cover =
            test::WindowTestEnv::AddPicture(*board, "cover", test::Solid(120, 40, 0xFF303030u), -200, 100);
        cover->InsertPage(1, "", cover->NewPageId());
        TImg clear(120, 40);
        clear.Fill(0);
        cover->KindData->SetPageImage(1, clear, nullptr);
        cover->Settings.MouseByte() = 1;
        for (TObj* part : {answer, cover}) {
            part->Angle = kQuarterTurn;
            part->ApplyAngle(false, nullptr);
        }
        test::WriteBarWithButton(*board, kBoardWidth, kBoardHeight, kTeachingButton, kTeachingButtonId);
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    std::string builder;
    ASSERT_NO_FATAL_FAILURE(
        OpenFromBar(shown.window, shown.width, shown.height, kTeachingButton, "^教材ページ作成$", builder));
    int bx = 0, by = 0, bw = 0, bh = 0;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(builder, bx, by, bw, bh));
    ASSERT_GT(bh, 0);
    ASSERT_TRUE(Click(QString::fromStdString(builder), bw / 2, bh * kFillInMiddle / kFormHeight));
    ASSERT_TRUE(AwaitClosed("^教材ページ作成$", 10000)) << "the builder did not close after building";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    ASSERT_EQ(saved.PageCount(), 2) << "the saved board has no teaching page";
    TObj* picture = nullptr;
    for (const auto& placement : saved.PageList[1].Placements) {
        TObj* part = placement ? placement->Child : nullptr;
        if (part && part->ExprSource.find("\"BoxAnser_cover") != std::string::npos) picture = part;
    }
    ASSERT_NE(picture, nullptr) << "no answer picture on the teaching page";
    EXPECT_NEAR(picture->Angle, kQuarterTurn, 1e-9);
    const std::unique_ptr<TImg> image = picture->KindData->ReadPageImage(0, 120, 40);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->Width, 120);
    ASSERT_EQ(image->Height, 40);
    // The saved picture is stored with loss: the halves are told by their strongest colour.
    const auto reddish = [&](int x) {
        const std::uint32_t c = image->Row(20)[x];
        return ((c >> 16) & 0xFF) > 0xA0 && (c & 0xFF) < 0x60;
    };
    const auto bluish = [&](int x) {
        const std::uint32_t c = image->Row(20)[x];
        return (c & 0xFF) > 0xA0 && ((c >> 16) & 0xFF) < 0x60;
    };
    EXPECT_TRUE(reddish(20)) << "the word's first half is not on the left";
    EXPECT_TRUE(bluish(100)) << "the word's second half is not on the right";
}

}  // namespace real_teaching_page_test
}  // namespace tallisk

// The real program under its own X server: a person opens a board, opens the page list with Ctrl+G,
// clicks the first empty slot after the last page, which adds a page, and saves; the saved board has
// one page more.  A part dragged from the board onto a page of the list lands there.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_page_list_test {

class RealPageListTest : public test::RealWindowTest {};

TEST_F(RealPageListTest, AClickOnTheFirstEmptySlotAddsAPageThatIsSaved) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string lesson = MakeBoard(800, 600);
    {
        test::ProgramWindow shown;
        ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, lesson));
        ASSERT_TRUE(Key(QString::fromStdString(shown.window), "ctrl+g"));
        const std::string list = AwaitWindow("^ページ一覧", 10000);
        if (list.empty()) KeepScreenshot("real-page-list-none.png");
        ASSERT_FALSE(list.empty()) << "Ctrl+G showed no page list";
        const QString listId = QString::fromStdString(list);
        // One page: its thumbnail fills the first slot of the row; the grey slot after it is the
        // first empty one.  The list is wide, so its slots lie side by side.
        int lx = 0, ly = 0, lw = 0, lh = 0;
        ASSERT_NO_FATAL_FAILURE(WindowGeometry(list, lx, ly, lw, lh));
        ASSERT_GT(lw, lh) << "the list is not wide";
        // The slot after a thumbnail of the list's height (4:3 board): three quarters of the way along.
        const int slotX = (lh - 60) * 4 / 3 + 40;
        ASSERT_TRUE(Click(listId, slotX, 20));
        ASSERT_TRUE(test::WaitFor(
            [&] {
                const auto title = Xdotool({"getwindowname", listId});
                return title && title->find("/2) ") != std::string::npos;
            },
            10000))
            << "the click added no page";
        TImg screen(1, 1);
        ASSERT_TRUE(Screenshot(screen));
        // The page list shows the grey of the next empty slot after the two pages.
        bool grey = false;
        for (int sx = lx; sx < lx + lw && !grey; sx += 3)
            grey = (screen.Row(ly + 20)[sx] & 0xFFFFFFu) == 0xE0E0E0u;
        EXPECT_TRUE(grey) << "no empty slot shows in the list";
        ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));
    }
    TObj saved(lesson);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    EXPECT_EQ(saved.PageCount(), 2);
}

// The green picture dragged with the arrow from the board onto the page list lying over it, let go
// on a page: on the first empty slot the board gets a page and the picture itself (no copy) is
// placed on it; on its own page a copy lands there.  Either way the picture stays where the press
// found it, and the list stays over the board, with and without a window manager.
struct PageDrop {
    const char* name;
    bool windowManager;
    bool ownPage;  // let go on the page the picture is on, not on the empty slot after it
};

class RealPageListDropTest : public test::RealWindowTest, public ::testing::WithParamInterface<PageDrop> {};

TEST_P(RealPageListDropTest, APartDraggedOntoAPageLandsThereAndTheOriginalStays) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const PageDrop drop = GetParam();
    if (drop.windowManager) {
        ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    }
    const std::string lesson = MakeBoard(800, 600);
    {
        test::ProgramWindow shown;
        ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(shown, lesson, test::kArrowButton));
        const QString id = QString::fromStdString(shown.window);
        const int x = shown.x, y = shown.y, width = shown.width, height = shown.height;
        ASSERT_TRUE(Key(id, "ctrl+g"));
        const std::string list = AwaitWindow("^ページ一覧", 10000);
        ASSERT_FALSE(list.empty()) << "Ctrl+G showed no page list";
        const QString listId = QString::fromStdString(list);
        // Over the top of the board, clear of the picture in the middle.
        ASSERT_TRUE(Xdotool({"windowsize", "--sync", listId, "600", "200"}));
        ASSERT_TRUE(Xdotool({"windowmove", "--sync", listId, QString::number(x + 100), QString::number(y + 20)}));
        // The board comes to the front when pressed while not active: press it first, then bring the
        // list back over it.
        ASSERT_TRUE(Click(id, 100, 500));
        QThread::msleep(300);
        ASSERT_TRUE(Xdotool({"windowraise", listId}));
        QThread::msleep(500);
        int lx = 0, ly = 0, lw = 0, lh = 0;
        ASSERT_NO_FATAL_FAILURE(WindowGeometry(list, lx, ly, lw, lh));

        // From the picture up onto its own page's thumbnail, or onto the empty slot after it (a
        // thumbnail of the grid's height, 4:3 board).
        const int fromX = x + width / 2, fromY = y + height / 2;
        const int slot = (lh - 60) * 4 / 3;
        const int toX = lx + (drop.ownPage ? slot / 2 : slot + 40), toY = ly + 40;
        QStringList steps = test::DragPress(fromX, fromY);
        test::DragLeg(steps, fromX, fromY, toX, toY);
        test::DragSettle(steps, toX, toY);
        ASSERT_TRUE(Xdotool(steps, 30000));
        KeepScreenshot(QString("real-page-list-drag-%1.png").arg(drop.name));
        ASSERT_TRUE(Xdotool({"mouseup", "1"}));
        const char* pages = drop.ownPage ? "/1) " : "/2) ";
        ASSERT_TRUE(test::WaitFor(
            [&] {
                const auto title = Xdotool({"getwindowname", listId});
                return title && title->find(pages) != std::string::npos;
            },
            10000));
        // The copy on the own page shows in the list once its thumbnail is drawn again.
        QThread::msleep(800);
        TImg screen(1, 1);
        ASSERT_TRUE(Screenshot(screen));
        KeepScreenshot(QString("real-page-list-dropped-%1.png").arg(drop.name));
        // The list's grey empty slot still shows: the board did not come up over the list.
        bool grey = false;
        for (int sx = lx; sx < lx + lw && !grey; sx += 3)
            grey = (screen.Row(ly + 40)[sx] & 0xFFFFFFu) == 0xE0E0E0u;
        EXPECT_TRUE(grey) << "the page list went behind the board";
        ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));
    }
    TObj saved(lesson);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    EXPECT_EQ(saved.PageCount(), drop.ownPage ? 1 : 2);
    ASSERT_EQ(saved.Children.size(), drop.ownPage ? 2u : 1u);
    TObj& green = *saved.Children[0];
    EXPECT_EQ(green.Name, "green");
    const TPlacement* original = green.FindPlacement(0);
    ASSERT_NE(original, nullptr) << "the picture left its own page";
    EXPECT_EQ(original->X, 0) << "the picture moved with the drag";
    EXPECT_EQ(original->Y, 0) << "the picture moved with the drag";
    if (drop.ownPage) {
        EXPECT_NE(saved.Children[1]->FindPlacement(0), nullptr) << "no copy on the page";
    } else {
        EXPECT_NE(green.FindPlacement(1), nullptr) << "the picture is not on the new page";
    }
}

INSTANTIATE_TEST_SUITE_P(Drops, RealPageListDropTest,
                         ::testing::Values(PageDrop{"new-page", false, false}, PageDrop{"own-page", false, true},
                                           PageDrop{"new-page-wm", true, false},
                                           PageDrop{"own-page-wm", true, true}),
                         [](const ::testing::TestParamInfo<PageDrop>& param) {
                             std::string name = param.param.name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// The board's shortcuts while the page list has the keyboard: each key opens its window.
TEST_F(RealPageListTest, TheBoardsShortcutsWorkWhileThePageListHasTheKeyboard) {
    const std::string lesson = MakeBoard(800, 600);
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, lesson));
    ASSERT_TRUE(Key(QString::fromStdString(shown.window), "ctrl+g"));
    const std::string list = AwaitWindow("^ページ一覧", 10000);
    ASSERT_FALSE(list.empty()) << "Ctrl+G showed no page list";
    const struct {
        const char* key;
        const char* window;
    } shortcuts[] = {{"ctrl+f", "^部品検索"}, {"F2", "^部品情報"}};
    for (const auto& shortcut : shortcuts) {
        ASSERT_TRUE(Key(QString::fromStdString(list), shortcut.key));
        EXPECT_FALSE(AwaitWindow(QString::fromUtf8(shortcut.window), 5000).empty())
            << shortcut.key << " in the page list opened no " << shortcut.window << " window";
    }
}

}  // namespace real_page_list_test
}  // namespace tallisk

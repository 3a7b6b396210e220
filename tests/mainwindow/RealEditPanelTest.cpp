// The real program under its own X server: a part chosen with the scissors and the Delete key opens
// the edit panel for it; its copy button duplicates the part, which the saved board keeps.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_edit_panel_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

class RealEditPanelTest : public test::RealWindowTest {};

// The pictures on the first page of a board (a board's pictures keep their JPEG kind).
int PicturesOnFirstPage(const TObj& board) {
    int n = 0;
    for (const auto& child : board.Children)
        if (child && child->IsImageLike() && child->FindPlacement(0)) ++n;
    return n;
}

TEST_F(RealEditPanelTest, DeleteOnAChosenPartOpensThePanelWhoseCopyButtonDuplicatesIt) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(
        OpenBoardWithTool(program, path, test::kScissorsButton, window, x, y, width, height));
    const QString id = QString::fromStdString(window);

    // A scissors tap chooses the picture (a picture that does not move is not chosen by the arrow);
    // Delete asks what to do with it.
    ASSERT_TRUE(Click(id, width / 2, height / 2));
    QThread::msleep(300);
    ASSERT_TRUE(Key(id, "Delete"));
    const std::string panel = AwaitWindow("^編集 - green$", 10000);
    ASSERT_FALSE(panel.empty()) << "Delete on the chosen picture opened no edit panel";
    const QString panelId = QString::fromStdString(panel);
    const auto geometry = Xdotool({"getwindowgeometry", "--shell", panelId});
    ASSERT_TRUE(geometry.has_value());
    int px = 0, py = 0, pw = 0, ph = 0;
    std::sscanf(geometry->c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &px, &py, &pw, &ph);
    TImg screen(1, 1);
    ASSERT_TRUE(Screenshot(screen));
    ASSERT_GE(screen.Width, px + pw);
    ASSERT_GE(screen.Height, py + ph);
    // The panel's buttons draw their captions: dark pixels inside its area.
    int dark = 0;
    for (int row = py; row < py + ph; ++row)
        for (int col = px; col < px + pw; ++col)
            if ((screen.Row(row)[col] & 0xFF) < 0x40) ++dark;
    EXPECT_GT(dark, 200) << "the edit panel shows no buttons";

    // "削除" holds the focus; the next button is "複写".
    ASSERT_TRUE(Key(panelId, "Tab"));
    ASSERT_TRUE(Key(panelId, "space"));
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^編集 - green$", 200).empty(); }, 10000))
        << "the panel stayed open";
    QThread::msleep(300);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    EXPECT_EQ(PicturesOnFirstPage(saved), 2) << "the copy button did not duplicate the picture";
}

}  // namespace real_edit_panel_test
}  // namespace tallisk

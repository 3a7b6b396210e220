// The real program under its own X server: a person opens the connector editor with Ctrl+L (on the
// board, as nothing is selected), adds a connector, moves it with the arrow keys, closes the editor and
// saves; the saved board holds the connector where it was moved.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "parts/Connector.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_connector_edit_test {

class RealConnectorEditTest : public test::RealWindowTest {};

TEST_F(RealConnectorEditTest, AnAddedConnectorMovedByArrowKeysIsSavedWithTheBoard) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess program;
    test::ProgramStop stop{program};
    const std::string path = MakeBoard(800, 600);
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoard(program, path, window, x, y, width, height));
    const QString id = QString::fromStdString(window);
    TImg screen(1, 1);
    ASSERT_TRUE(AwaitButtons(screen, x, y, width, height)) << "no board on the screen";
    ASSERT_TRUE(Key(id, "ctrl+l"));
    const std::string editor = AwaitWindow("^ｺﾈｸﾀ編集 - lesson$", 10000);
    ASSERT_FALSE(editor.empty()) << "Ctrl+L did not open the connector editor on the board";
    const QString editorId = QString::fromStdString(editor);
    const auto geometry = Xdotool({"getwindowgeometry", "--shell", editorId});
    ASSERT_TRUE(geometry.has_value());
    int ex = 0, ey = 0, ew = 0, eh = 0;
    std::sscanf(geometry->c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &ex, &ey, &ew, &eh);
    // The buttons share the bottom row: delete, add, close.
    ASSERT_TRUE(Click(editorId, ew / 2, eh - 22));
    // The list lies under the 300-pixel preview; a click below its one line only gives it the keys.
    ASSERT_TRUE(Click(editorId, ew / 2, 300 + 90));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(Key(editorId, "Up"));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(Key(editorId, "Right"));
    ASSERT_TRUE(Screenshot(screen));
    ASSERT_TRUE(Key(editorId, "Escape"));
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_EQ(saved.Connectors.size(), 1u);
    const TConnector& c = *saved.Connectors[0];
    EXPECT_DOUBLE_EQ(c.RelX, 10);
    EXPECT_DOUBLE_EQ(c.RelY, -20);
    EXPECT_EQ(c.Radius, 10);
    EXPECT_EQ(c.Kind, FixInput);
}

}  // namespace real_connector_edit_test
}  // namespace tallisk

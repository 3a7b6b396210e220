// The real program under its own X server: a person opens the connector editor with Ctrl+L (on the
// board, as nothing is selected), adds a connector, moves it with the arrow keys, closes the editor and
// saves; the saved board holds the connector where it was moved.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRect>
#include <QString>
#include <QThread>
#include <cstdint>
#include <string>
#include <vector>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "parts/Connector.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_connector_edit_test {

class RealConnectorEditTest : public test::RealWindowTest {
protected:
    // Opens the board at `path`, the connector editor on it with Ctrl+L, and adds a connector with the
    // middle of the editor's bottom row of buttons (delete, add, close): the editor's id in
    // `editorId` and its geometry in `geometry`.  Use under ASSERT_NO_FATAL_FAILURE.
    void OpenEditorAndAdd(QProcess& program, const std::string& path, std::string& window, QString& editorId,
                          QRect& geometry) {
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(OpenBoardShown(program, path, window, x, y, width, height));
        ASSERT_TRUE(Key(QString::fromStdString(window), "ctrl+l"));
        const std::string editor = AwaitWindow("^ｺﾈｸﾀ編集 - lesson$", 10000);
        ASSERT_FALSE(editor.empty()) << "Ctrl+L did not open the connector editor on the board";
        editorId = QString::fromStdString(editor);
        int ex = 0, ey = 0, ew = 0, eh = 0;
        ASSERT_NO_FATAL_FAILURE(WindowGeometry(editor, ex, ey, ew, eh));
        geometry = QRect(ex, ey, ew, eh);
        ASSERT_TRUE(Click(editorId, ew / 2, eh - 22));
    }
};

TEST_F(RealConnectorEditTest, AnAddedConnectorMovedByArrowKeysIsSavedWithTheBoard) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess program;
    test::ProgramStop stop{program};
    const std::string path = MakeBoard(800, 600);
    std::string window;
    QString editorId;
    QRect editor;
    ASSERT_NO_FATAL_FAILURE(OpenEditorAndAdd(program, path, window, editorId, editor));
    const int ew = editor.width();
    TImg screen(1, 1);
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

// A position typed into the position box is applied as soon as the person clicks on into the size
// box: the connector's line in the list shows it at once, and the saved board holds it.
TEST_F(RealConnectorEditTest, APositionTypedAndLeftIsAppliedAtOnce) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess program;
    test::ProgramStop stop{program};
    const std::string path = MakeBoard(800, 600);
    std::string window;
    QString editorId;
    QRect editor;
    ASSERT_NO_FATAL_FAILURE(OpenEditorAndAdd(program, path, window, editorId, editor));
    const int ex = editor.x(), ey = editor.y(), ew = editor.width(), eh = editor.height();
    TImg screen(1, 1);
    // Above the buttons: the position box, then the size box.
    ASSERT_TRUE(Click(editorId, ew / 3, eh - 80));
    ASSERT_TRUE(Key(editorId, "ctrl+a"));
    ASSERT_TRUE(Xdotool({"type", "--window", editorId, "--", "-30,12.5"}));
    QThread::msleep(300);
    // The connector's line, the first of the list under the 300-pixel preview.
    const auto line = [&](const TImg& image) {
        std::vector<std::uint32_t> pixels;
        for (int py = ey + 318; py < ey + 334; ++py)
            for (int px = ex + 10; px < ex + ew - 10; ++px) pixels.push_back(image.Row(py)[px]);
        return pixels;
    };
    ASSERT_TRUE(Screenshot(screen));
    const std::vector<std::uint32_t> before = line(screen);
    ASSERT_TRUE(Click(editorId, ew / 3, eh - 51));
    EXPECT_TRUE(test::WaitFor([&] { return Screenshot(screen) && line(screen) != before; }, 3000))
        << "leaving the position box did not apply it";
    ASSERT_TRUE(Key(editorId, "Escape"));
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_EQ(saved.Connectors.size(), 1u);
    EXPECT_DOUBLE_EQ(saved.Connectors[0]->RelX, -30);
    EXPECT_DOUBLE_EQ(saved.Connectors[0]->RelY, -12.5);
}

}  // namespace real_connector_edit_test
}  // namespace tallisk

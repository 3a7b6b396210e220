// What a drop from another program hands the board: files go the file road, a picture (before a
// link, before a text) becomes one entry of the drop list, with where it was dropped.
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <string>
#include <vector>

#include "FilesTestEnv.h"
#include "files/DropList.h"
#include "files/Import.h"
#include "files/Open.h"
#include "files/PartTransfer.h"
#include "files/forms/BoardDrop.h"
#include "imaging/Image.h"

namespace tallisk::test {
namespace {

// Stands in for the board's window on both the drop and the transfer side, and keeps what a drop
// leaves behind where the tests can read it.
class WindowForDrops final : public TDropWindowNone, public TTransferWindowNone {
public:
    WindowForDrops() {
        // The slots hold a plain pointer to this object, so the destructor has to empty them. It
        // sets null and restores no earlier window, so only one such window may exist at a time.
        platform::SlotOf<TDropWindow>().installed = this;
        platform::SlotOf<TTransferWindow>().installed = this;
        open.PendingDrops = &pending;
    }
    ~WindowForDrops() override {
        platform::SlotOf<TDropWindow>().installed = nullptr;
        platform::SlotOf<TTransferWindow>().installed = nullptr;
    }
    TImportContext* DropImportContext() override { return &import; }
    TOpenContext* DropOpenContext() override { return &open; }
    // The own-part drag in the last test starts with this same number.
    std::uint64_t DropWindowNumber() override { return 77; }
    bool AcceptsDrops() override { return accepts; }

    TImportContext import;
    TOpenContext open;
    std::vector<std::string> pending;
    bool accepts = true;
};

class BoardDropTest : public FilesEnv {
protected:
    std::string File(const std::string& name) {
        const std::string path = folder + "/" + name;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(platform::WriteFileAtomically(path, "x"));
        return path;
    }
    WindowForDrops window;
};

TEST_F(BoardDropTest, LocalFilesGoTheFileRoadWithTheDropPoint) {
    QMimeData data;
    const std::string a = File("a.png"), b = File("b.txt");
    // The web address between the two files must be left out, with the files kept in their order.
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)), QUrl("http://example.com/x.png"),
                  QUrl::fromLocalFile(QString::fromStdString(b))});
    data.setText("ignored");
    ASSERT_TRUE(BoardTakesDrop(data));
    ASSERT_TRUE(HandleBoardDrop(data, QPoint(120, 80)));
    EXPECT_EQ(window.pending, (std::vector<std::string>{a, b}));
    EXPECT_TRUE(window.import.DropPlace.Set);
    // No page target was passed, so the point belongs to the board.
    EXPECT_FALSE(window.import.DropPlace.PageList);
    EXPECT_EQ(window.import.DropPlace.X, 120);
    EXPECT_EQ(window.import.DropPlace.Y, 80);
}

TEST_F(BoardDropTest, APictureComesBeforeALinkAndALinkBeforeAText) {
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30, 200));
    const struct {
        const char* what;
        bool picture;
        const char* url;
        const char* text;
        std::string entry;
    } cases[] = {
        {"picture with a link", true, "http://example.com/cat.png", "cat", kDropPictureEntry},
        {"link with a text", false, "https://example.com/cat.png", "cat", "*1https://example.com/cat.png"},
        {"text", false, nullptr, "一行目\nline", "*2一行目\nline"},
    };
    for (const auto& c : cases) {
        QMimeData data;
        if (c.picture) data.setImageData(image);
        if (c.url) data.setUrls({QUrl(c.url)});
        data.setText(QString::fromUtf8(c.text));
        ASSERT_TRUE(HandleBoardDrop(data, QPoint(5, 6))) << c.what;
        // The list is not emptied between cases, so this also requires each drop to replace the
        // entry of the one before.
        EXPECT_EQ(window.pending, std::vector<std::string>{c.entry}) << c.what;
        if (c.picture) {
            ASSERT_NE(window.import.DropPicture, nullptr);
            EXPECT_EQ(window.import.DropPicture->Width, 6);
            // Alpha 200, red 10, green 20 and blue 30 are C8, 0A, 14 and 1E in hex: the colour
            // comes through without being multiplied by its alpha.
            EXPECT_EQ(window.import.DropPicture->Row(0)[0], 0xC80A141Eu);
        }
    }
}

TEST_F(BoardDropTest, APageListDropKeepsItsPageAndNothingIsTakenWhenDropsAreOff) {
    QMimeData data;
    data.setText("memo");
    const TPageDropTarget page{3};
    ASSERT_TRUE(HandleBoardDrop(data, QPoint(-40, 25), &page));
    EXPECT_TRUE(window.import.DropPlace.PageList);
    EXPECT_EQ(window.import.DropPlace.Page, 3);
    // A negative coordinate is kept as it came, not clamped to 0.
    EXPECT_EQ(window.import.DropPlace.X, -40);

    // Emptied so that the check below can only pass if the refused drop queued nothing.
    window.pending.clear();
    window.accepts = false;
    EXPECT_FALSE(HandleBoardDrop(data, QPoint(0, 0)));
    EXPECT_TRUE(window.pending.empty());

    // This window's own part coming back is the drag's business: nothing is queued.
    window.accepts = true;
    QMimeData own;
    // The leading 77 equals DropWindowNumber, which marks the drag as this window's own.
    own.setData(kPartDragMimeType, "77 token");
    own.setText("not this");
    // The drop counts as handled although nothing is queued, and the text that came along is not
    // used in its place.
    EXPECT_TRUE(HandleBoardDrop(own, QPoint(0, 0)));
    EXPECT_TRUE(window.pending.empty());
}

}  // namespace
}  // namespace tallisk::test

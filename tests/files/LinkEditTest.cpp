// A part edited in a second window comes back: the text that names it, the centre it keeps, and
// hand-backs of files this window never handed out.
#include "FilesTestEnv.h"
#include "files/LinkEdit.h"
#include "files/PartTransfer.h"

namespace tallisk::test {
namespace {

class OpenBoardWindow final : public TMainWindowServicesNone {
public:
    explicit OpenBoardWindow(TObj* board) : board_(board) {
        platform::SlotOf<TMainWindowServices>().installed = this;
    }
    ~OpenBoardWindow() override { platform::SlotOf<TMainWindowServices>().installed = nullptr; }
    TObj* OpenBoard() override { return board_; }

private:
    TObj* board_;
};

class ReadyWindow final : public TTransferWindowNone {
public:
    ReadyWindow() { platform::SlotOf<TTransferWindow>().installed = this; }
    ~ReadyWindow() override { platform::SlotOf<TTransferWindow>().installed = nullptr; }
    bool AcceptsDrops() override { return true; }
    bool Busy() override { return busy; }
    bool busy = false;
};

TEST(LinkEditText, NamesThePartAndTheFile) {
    EXPECT_EQ(LinkEditText("Group/Sub", "/tmp/KXR1.bhn"), "EditLink*Group/Sub*/tmp/KXR1.bhn");
    const auto parts = ParseLinkEditText("xxEditLink*Group/Sub*/tmp/a*b.bhn");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->PartPath, "Group/Sub");
    EXPECT_EQ(parts->FilePath, "/tmp/a*b.bhn");
    EXPECT_FALSE(ParseLinkEditText("EditLink*NoFile"));
    EXPECT_FALSE(ParseLinkEditText("Group/Sub*/tmp/a.bhn"));
    EXPECT_EQ(LinkEditLaunchErrorText("No such file or directory"),
              "子プロセスの起動に失敗しました。\r\nNo such file or directory\r\r");
}

class LinkEditTest : public FilesEnv {
protected:
    LinkEditTest() {
        board = NewBoard(640, 480);
        sub = &NewPart(board.get(), "Sub", KindControl, 0, 0);
        sub->SetX(100);
        sub->SetY(50);
        NewPart(sub, "Pic", KindControl, 40, 20);
    }
    // The document a second window saves: the part's content, its picture moved by (dx, dy).
    std::unique_ptr<TObj> Edited(std::int32_t dx, std::int32_t dy) {
        auto edited = std::make_unique<TObj>(nullptr, *sub, false, 0);
        TObj* pic = edited->FindChildByPath("Pic");
        pic->SetX(pic->X + dx);
        pic->SetY(pic->Y + dy);
        NewPart(edited.get(), "Added", KindControl, 4, 4);
        edited->FindChildByPath("Added")->SetX(pic->X);
        edited->FindChildByPath("Added")->SetY(pic->Y);
        return edited;
    }
    std::unique_ptr<TObj> board;
    TObj* sub = nullptr;
};

TEST_F(LinkEditTest, TheContentKeepsItsCentreUnlessItMovedMoreThanAPixel) {
    struct Case {
        std::int32_t dx, dy;
        double x, y;
    } cases[] = {{0, 0, 100, 50}, {1, -1, 100, 50}, {2, 0, 98, 50}, {-3, 1, 103, 50}, {0, 2, 100, 48}};
    for (const Case& c : cases) {
        std::unique_ptr<TObj> edited = Edited(c.dx, c.dy);
        TObj* made = ApplyEditedPart(*board, "Sub", *edited);
        ASSERT_NE(made, nullptr);
        sub = made;
        EXPECT_EQ(made->Name, "Sub");
        EXPECT_NE(made->FindChildByPath("Added"), nullptr);
        EXPECT_DOUBLE_EQ(made->X, c.x) << c.dx << "," << c.dy;
        EXPECT_DOUBLE_EQ(made->Y, c.y) << c.dx << "," << c.dy;
        // Back to where the next case starts.
        made->SetX(100);
        made->SetY(50);
        TObj* pic = made->FindChildByPath("Pic");
        pic->SetX(pic->X - c.dx);
        pic->SetY(pic->Y - c.dy);
        made->FindChildByPath("Added")->RemoveFromParent(-2, nullptr);
    }
    // A part that is gone, or the board itself, takes nothing.
    std::unique_ptr<TObj> edited = Edited(0, 0);
    EXPECT_EQ(ApplyEditedPart(*board, "Gone", *edited), nullptr);
    EXPECT_EQ(ApplyEditedPart(*board, "", *edited), nullptr);
}

TEST_F(LinkEditTest, OnlyAFileHandedOutComesBackAndOnlyIntoItsPart) {
    OpenBoardWindow open(board.get());
    ReadyWindow window;
    TPartTransfer transfer;
    const std::string handed = folder + "/KXR1.bhn";
    const std::string other = folder + "/other.bhn";
    for (const std::string& path : {handed, other}) ASSERT_EQ(Edited(0, 0)->SaveDocument(path, false, 100), 0);
    NewPart(board.get(), "Else", KindControl, 10, 10);
    transfer.LinkEdits().HandOut(handed, "Sub");
    const auto handBack = [&](const std::string& part, const std::string& file) {
        return transfer.Answer({kMessagePartDeliver, LinkEditText(part, file)});
    };
    // Another file, the same file for another part, a path that leads elsewhere: nothing changes.
    EXPECT_EQ(handBack("Sub", other)->Value, 0);
    EXPECT_EQ(handBack("Else", handed)->Value, 0);
    EXPECT_EQ(handBack("Sub", folder + "/../x/KXR1.bhn")->Value, 0);
    EXPECT_EQ(board->FindChildByPath("Sub"), sub);
    EXPECT_EQ(board->FindChildByPath("Sub/Added"), nullptr);
    // A busy window takes nothing either.
    window.busy = true;
    EXPECT_EQ(handBack("Sub", handed)->Value, 0);
    window.busy = false;
    // The file handed out, named through another spelling of its path, comes back into its part.
    EXPECT_EQ(handBack("Sub", folder + "/./KXR1.bhn")->Value, kTransferDone);
    EXPECT_NE(board->FindChildByPath("Sub/Added"), nullptr);
    EXPECT_TRUE(ui.boxes.Texts().empty());
}

}  // namespace
}  // namespace tallisk::test

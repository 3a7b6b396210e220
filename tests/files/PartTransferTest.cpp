// Parts between running windows over the window sockets: the copied part fetched for a paste, a
// dragged part fetched by its one-time token, and a part delivered after a probe.  Both windows
// live in this process; the other window answers on the test's thread.
#include <poll.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "FilesTestEnv.h"
#include "ScopedEnv.h"
#include "common/CommandLine.h"
#include "files/PartTransfer.h"
#include "platform/InstanceChannel.h"

namespace tallisk::test {
namespace {

constexpr std::uint64_t kOther = 7101;
constexpr std::uint64_t kOwn = 7102;

class FakeWindow final : public TTransferWindowNone {
public:
    FakeWindow() { platform::SlotOf<TTransferWindow>().installed = this; }
    ~FakeWindow() override { platform::SlotOf<TTransferWindow>().installed = nullptr; }
    bool AcceptsDrops() override { return true; }
    bool Busy() override { return busy; }
    void ComeBack() override { ++cameBack; }
    TObj* CopiedPart() override { return copied; }
    void PostPlaceReceived(TObj& part) override { posted.push_back(&part); }
    bool busy = false;
    int cameBack = 0;
    TObj* copied = nullptr;
    std::vector<TObj*> posted;
};

// The window shows the test's board.
class ShownBoard final : public TMainWindowServicesNone {
public:
    ShownBoard() { platform::SlotOf<TMainWindowServices>().installed = this; }
    ~ShownBoard() override { platform::SlotOf<TMainWindowServices>().installed = nullptr; }
    TObj* OpenBoard() override { return board; }
    TObj* board = nullptr;
};

class PartTransferTest : public FilesEnv {
protected:
    PartTransferTest() : runtime_("XDG_RUNTIME_DIR", folder.c_str()) {
        other_ = CreateInstanceMutex(kOther);
        endpoint_ = platform::InstanceEndpoint::Listen(kOther);
        board = NewBoard(640, 480);
        TObj& group = NewPart(board.get(), "Group", KindControl, 200, 100);
        group.ExprSource = "a = 1;";
        NewPart(&group, "Inner", KindControl, 20, 10).ExprSource = "b = 2;";
        window.copied = &group;
        shown.board = board.get();
    }
    // Runs `ask` on a thread of its own, as the other window would, while the other window answers
    // here every frame that comes until the asking is over (one frame or several, however the
    // socket happens to bundle them).
    template <class Ask>
    void WhileTheOtherWindowAnswers(Ask ask) {
        std::atomic<bool> done{false};
        std::thread asking([&] {
            ask();
            done = true;
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < until) {
            pollfd p{endpoint_->Descriptor(), POLLIN, 0};
            if (::poll(&p, 1, 20) == 1)
                endpoint_->Serve(
                    [this](const platform::InstanceFrame& frame) { return transfer.Answer(frame); }, 5000);
        }
        asking.join();
        EXPECT_TRUE(done) << "the asking window never finished";
    }

    ScopedEnv runtime_;
    InstanceMutex other_;
    std::unique_ptr<platform::InstanceEndpoint> endpoint_;
    std::unique_ptr<TObj> board;
    FakeWindow window;
    ShownBoard shown;
    TPartTransfer transfer;
};

TEST_F(PartTransferTest, APasteFetchesThePartItselfFromTheCopyingWindow) {
    ASSERT_TRUE(endpoint_);
    std::unique_ptr<TObj> fetched;
    TObj* got = nullptr;
    WhileTheOtherWindowAnswers([&] { got = FetchClipPartFromInstance(kOwn, kOther, fetched); });
    ASSERT_TRUE(fetched);
    EXPECT_EQ(got, fetched.get());
    EXPECT_EQ(fetched->Name, "Group");
    EXPECT_EQ(fetched->ExprSource, "a = 1;");
    ASSERT_EQ(fetched->Children.size(), 1u);
    EXPECT_EQ(fetched->Children[0]->Name, "Inner");
    EXPECT_EQ(fetched->Children[0]->ExprSource, "b = 2;");

    // The own window's copy is the kept part itself, which stays where it is.
    EXPECT_EQ(FetchClipPartFromInstance(kOther, kOther, fetched), window.copied);
    EXPECT_FALSE(fetched);
    // A window number no instance holds is not even asked.
    EXPECT_EQ(FetchClipPartFromInstance(kOwn, 999, fetched), nullptr);
    // A window with nothing copied hands nothing over.
    window.copied = nullptr;
    WhileTheOtherWindowAnswers([&] { got = FetchClipPartFromInstance(kOwn, kOther, fetched); });
    EXPECT_EQ(got, nullptr);
}

TEST_F(PartTransferTest, ADraggedPartIsServedOnceForItsTokenAndOnlyWhileItsDragRuns) {
    ASSERT_TRUE(endpoint_);
    TObj& dragged = *board->Children.front();
    const std::string offer = transfer.OfferDrag(dragged, kOther);
    std::unique_ptr<TObj> second, guessed;
    WhileTheOtherWindowAnswers([&] { guessed = FetchDraggedPart(std::to_string(kOther) + " 0123abcd"); });
    EXPECT_FALSE(guessed);
    // The window the drag was dropped on takes the part and asks itself to place it.
    TPartTransfer receiver;
    bool taken = false;
    WhileTheOtherWindowAnswers([&] { taken = receiver.TakeOfferedPart(offer); });
    ASSERT_TRUE(taken);
    ASSERT_EQ(window.posted, std::vector<TObj*>{receiver.Pending()});
    EXPECT_EQ(receiver.Pending()->Name, "Group");
    WhileTheOtherWindowAnswers([&] { second = FetchDraggedPart(offer); });
    EXPECT_FALSE(second) << "a token serves once";

    const std::string later = transfer.OfferDrag(dragged, kOther);
    EXPECT_NE(later, offer);
    EXPECT_EQ(transfer.EndDrag(), &dragged);
    WhileTheOtherWindowAnswers([&] { second = FetchDraggedPart(later); });
    EXPECT_FALSE(second) << "the drag is over";
}

// The offer outlives the drag a moment; a part deleted in that moment is not served.
TEST_F(PartTransferTest, ADraggedPartDeletedBeforeTheFetchIsNotServed) {
    ASSERT_TRUE(endpoint_);
    TObj& dragged = *board->Children.front();
    const std::string offer = transfer.OfferDrag(dragged, kOther);
    dragged.RemoveFromParent(-1, nullptr);
    ASSERT_TRUE(board->Children.empty());
    std::unique_ptr<TObj> fetched;
    WhileTheOtherWindowAnswers([&] { fetched = FetchDraggedPart(offer); });
    EXPECT_FALSE(fetched);
    EXPECT_EQ(transfer.EndDrag(), nullptr);
}

TEST_F(PartTransferTest, ABusyWindowRefusesADeliveryYetComesBack) {
    ASSERT_TRUE(endpoint_);
    TObj& part = *board->Children.front();
    bool delivered = true;
    window.busy = true;
    WhileTheOtherWindowAnswers([&] { delivered = DeliverPartToInstance(kOther, part); });
    EXPECT_FALSE(delivered);
    EXPECT_EQ(window.cameBack, 1);
    EXPECT_TRUE(window.posted.empty());

    window.busy = false;
    WhileTheOtherWindowAnswers([&] { delivered = DeliverPartToInstance(kOther, part); });
    EXPECT_TRUE(delivered);
    ASSERT_EQ(window.posted.size(), 1u);
    EXPECT_EQ(window.posted[0], transfer.Pending());
    EXPECT_EQ(transfer.Pending()->Name, "Group");
    EXPECT_EQ(transfer.Pending()->Children.size(), 1u);
}

TEST(PartDragOffer, OnlyAWindowNumberAndATokenAreAnOffer) {
    struct Case {
        const char* text;
        bool ok;
        std::uint64_t window;
        const char* token;
    };
    for (const Case& c : {Case{"71 abc", true, 71, "abc"}, Case{"71 ", false, 0, ""},
                          Case{" abc", false, 0, ""}, Case{"7x1 abc", false, 0, ""},
                          Case{"99999999999999999999999 a", false, 0, ""}, Case{"abc", false, 0, ""}}) {
        std::uint64_t window = 0;
        std::string token;
        EXPECT_EQ(ParsePartDragOffer(c.text, window, token), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(window, c.window);
            EXPECT_EQ(token, c.token);
        }
    }
}

}  // namespace
}  // namespace tallisk::test

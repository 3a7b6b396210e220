// Network event lines: a change encoded on one board and the line applied to a second board, the
// way two machines sharing a board exchange them, and received lines that must not apply.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "HubEnv.h"
#include "container/MemoryStream.h"
#include "expr/Prog.h"

namespace tallisk::test {
namespace {

// Carries changes from the fixture's board to a second board in the same process, as text lines. A
// change enters the send recorder through the hub or is written there as raw event words;
// EncodeFirst turns the first event into a line, with a value block in front if it needs one.
// Receive makes the peer the shown and running board, tokenizes the line and has the receive
// recorder decode it, returning the warnings. Lines find their target by name, so the peer repeats
// the part "p" and the variable "speed".
class NetLineTest : public HubEnv {
protected:
    NetLineTest() {
        speed = AddVariable(*part, "speed");
        peer = std::make_unique<TObj>(nullptr, "R", KindControl, 0);
        peerPart = new TObj(peer.get(), "p", KindControl, 0);
        peerSpeed = AddVariable(*peerPart, "speed");
    }
    ~NetLineTest() override { peer.reset(); }

    // Encodes and removes the send recorder's first event; the line and its value block.
    struct Encoded {
        // Zero when nothing was encoded, otherwise the event's page id, or 0xFFFFF for an event
        // without a page. The sign bit is set when a value block precedes the line.
        std::int32_t result = 0;
        std::string line;
        TRecArrayData block;
    };
    Encoded EncodeFirst() {
        Encoded e;
        TMemoryStream stream;
        e.result = Sent().EncodeFirstEvent(stream);
        std::int32_t at = 0;
        if (e.result < 0) {
            // The block starts with a 4-byte length that counts itself: with a length of 24, its
            // content is the 20 bytes from offset 4 and the line starts at offset 24.
            std::int32_t length = 0;
            std::memcpy(&length, stream.Data(), 4);
            EXPECT_TRUE(e.block.ReadNetBlock(stream.Data() + 4, length - 4));
            at = length;
        }
        e.line.assign(stream.View().substr(static_cast<std::size_t>(at)));
        // An event is three words. Dropping it empties a one-event queue, so a later count of zero
        // shows that applying the line sent nothing back.
        if (Sent().events.size() >= 3) Sent().events.erase(Sent().events.begin(), Sent().events.begin() + 3);
        return e;
    }
    // Applies a line on the peer board, as the peer's network form does; its messages, one a line.
    std::string Receive(const std::string& line, TRecArrayData* blob) {
        // Both services must name the peer while the line is applied; they return to the fixture's
        // board below, or later changes there would count as off the shown board.
        shown.board = running.board = peer.get();
        TRecObjData& r = Rec(*receive);
        // A fresh list for each call, so the returned text holds only this line's messages.
        r.warnings.emplace();
        TokenList tokens;
        PositionList positions;
        prog.Tokenize(receive.get(), tokens, &positions, line);
        r.DecodeNetworkLine(line, tokens, positions, blob);
        shown.board = running.board = root.get();
        std::string all;
        for (const RecordWarningLine& w : *r.warnings) {
            // Only the text between the first "<< " and the last " >>" is kept: "a << b >> c"
            // gives "b".
            const std::size_t from = w.Text.find("<< "), to = w.Text.rfind(" >>");
            all += w.Text.substr(from + 3, to - from - 3) + "\n";
        }
        return all;
    }

    TProgF prog;
    TValData* speed = nullptr;
    std::unique_ptr<TObj> peer;
    TObj* peerPart = nullptr;
    TValData* peerSpeed = nullptr;
};

TEST_F(NetLineTest, AnEmptyQueueOrAWaitEncodesNothing) {
    TMemoryStream stream;
    EXPECT_EQ(Sent().EncodeFirstEvent(stream), 0);
    // A wait at the head of the queue has no target to name in a line, so it gives zero just as an
    // empty queue does.
    Sent().events = {RecWaitTarget, 0, 30};
    EXPECT_EQ(Sent().EncodeFirstEvent(stream), 0);
    EXPECT_EQ(stream.Size(), 0);
}

TEST_F(NetLineTest, APartMoveCarriesItsPageAndMovesThePeersPart) {
    const double old = part->X;
    part->X = 123.5;
    Hub().NotifyPropertyChanged(*part, 2, nullptr, &old, -1);
    ASSERT_EQ(SentCount(), 1u);
    const Encoded e = EncodeFirst();
    // The path leaves out the board's own name, and property 2, the X position, is written under
    // the name of system variable 112.
    EXPECT_EQ(e.line, "p/" + prog.SystemVariableNameById(112) + "=123.5;");
    EXPECT_EQ(e.result, root->GetPageId(root->CurPage));
    // The peer's page has the same id, as a shared board's pages do.
    ASSERT_EQ(peer->GetPageId(peer->CurPage), e.result);
    TRecArrayData page;
    // The page id is not part of the line, so the receiver gets it through the block, which holds
    // no value here.
    page.pageId = e.result;
    EXPECT_EQ(Receive(e.line, &page), "");
    EXPECT_EQ(peerPart->X, 123.5);
    EXPECT_EQ(SentCount(), 0u) << "a received change is not sent back";
}

TEST_F(NetLineTest, AVariableEventHasNoPageAndSetsThePeersVariable) {
    TRecObjData& queue = Sent();
    // The first word is an index into the recorder's own variable table, the second marks the
    // event as a variable's, and the third is the encoded value.
    queue.events = {queue.VariableIndex(*speed), static_cast<std::int32_t>(RecVariableBit) | 1,
                    queue.EncodeString("fast")};
    const Encoded e = EncodeFirst();
    EXPECT_EQ(e.result, 0xFFFFF);
    EXPECT_EQ(e.line, "p/speed#=\"fast\";");
    EXPECT_EQ(Receive(e.line, nullptr), "");
    TRecObjData& r = Rec(*receive);
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[1], static_cast<std::int32_t>(RecVariableBit | 1u));
    // The receiver stores an index of its own, which must resolve to the peer's variable and not
    // to the sender's.
    EXPECT_EQ(r.ResolveVariable(r.events[0]), peerSpeed);
}

TEST_F(NetLineTest, ABlobValueTravelsAsABlockBeforeTheLine) {
    TRecObjData& queue = Sent();
    // Four blobs are made so that index 3 exists; only that one is filled.
    for (int k = 0; k < 4; ++k) queue.blobs.push_back(std::make_unique<TRecArrayData>());
    queue.blobs[3]->SetStrings(1, {"x"});
    // The middle word packs page 7 above the low eight bits, which hold property 94. The page
    // returns in the result, beside the sign bit that announces the block.
    queue.events = {queue.PartIndex(*part), 7 << 8 | 94, RecValueWord(RecBlob, 3)};
    const Encoded e = EncodeFirst();
    EXPECT_EQ(static_cast<std::uint32_t>(e.result), 0x80000000u | 7u);
    EXPECT_EQ(e.line, "p/@RecChangeObjName=D3;") << "a one-string blob is not inlined";
    ASSERT_TRUE(e.block.strings.has_value());
    EXPECT_EQ(e.block.strings->front(), "x");
}

TEST_F(NetLineTest, ReceivedLinesThatMustNotApply) {
    const std::int32_t page = peer->GetPageId(peer->CurPage);
    struct Case {
        const char* line;
        std::int32_t pageId;
        bool withBlob;
        const char* messages;
    };
    // Names match by exact case, so "P" is not found. A line for another page and a line cut off
    // before its value are dropped without a message. D5 without a blob is reported as D0, because
    // a received blob is always number 0.
    const Case cases[] = {
        {"nobody/@x=5;", page, true, "部品名 nobody が見つかりません。\n"},
        {"P/@x=5;", page, true, "部品名 P が見つかりません。\n"},
        {"p/q/@x=5;", page, true, "部品名 q が見つかりません。\n"},
        {"p/@x 5;", page, true, "設定する変数が見つかりません。\n"},
        {"p/@x=5;", page + 1, true, ""},
        {"p/@x=D5;", page, false, "ﾃﾞｰﾀ D0 が記録ﾃﾞｰﾀにありません。\n設定する値が見つかりません。\n"},
        {"p/@x=-\"a\";", page, true,
         "文字列定数にマイナスは付けられません。\n設定する値が見つかりません。\n"},
        {"p/@x", page, true, ""},
    };
    for (const Case& c : cases) {
        TRecArrayData blob;
        blob.pageId = c.pageId;
        EXPECT_EQ(Receive(c.line, c.withBlob ? &blob : nullptr), c.messages) << c.line;
        // The rows share one peer, so X must still be 0 and the receive queue empty after each of
        // them.
        EXPECT_EQ(peerPart->X, 0) << c.line;
        EXPECT_TRUE(Rec(*receive).events.empty()) << c.line;
    }
}

TEST_F(NetLineTest, ThePageTurnOfTheBoardItselfTurnsThePeersBoard) {
    // The board has no parent, so its events carry no page.
    root->InsertPage(1, "", root->NewPageId());
    // The line names the page by its id and not by its position, so the peer's second page must
    // have the same id.
    peer->InsertPage(1, "", root->GetPageId(1));
    const double old = root->PagePos;
    root->ChangePagePos(nullptr, -1, 1);
    ASSERT_GE(SentCount(), 1u);
    const Encoded e = EncodeFirst();
    EXPECT_EQ(e.result, 0xFFFFF);
    // Searching backwards from position 0 tests for a prefix: the line starts with the variable,
    // as the board itself needs no part path.
    EXPECT_EQ(e.line.rfind("@PageUID=", 0), 0u) << e.line;
    ASSERT_EQ(peer->CurPage, 0);
    EXPECT_EQ(Receive(e.line, nullptr), "");
    EXPECT_EQ(peer->CurPage, 1) << "the peer's board stays on its page (" << old << ")";
}

TEST_F(NetLineTest, NumberListsHaveNoPackedPointAndD5IsTheReceivedBlob) {
    TRecArrayData blob;
    blob.pageId = peer->GetPageId(peer->CurPage);
    blob.SetStrings(1, {"new"});
    Receive("p/@m=1,2;", &blob);
    TRecObjData& r = Rec(*receive);
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(RecValueKind(r.events[2]), RecTwoDoubles);
    Receive("p/@RecChangeObjName=D5;", &blob);
    // Still three words: the second line's event takes the place of the first one's.
    ASSERT_EQ(r.events.size(), 3u);
    // The 5 is the sender's number and means nothing here; the event refers to the received blob
    // as index 0.
    EXPECT_EQ(r.events[2], RecValueWord(RecBlob, 0));
    EXPECT_TRUE(r.blobs.empty()) << "the caller keeps its blob";
    EXPECT_EQ(blob.strings->front(), "new");
}

}  // namespace
}  // namespace tallisk::test

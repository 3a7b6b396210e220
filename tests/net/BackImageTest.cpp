// The picture behind the page: a camera page's camera and a transparent page's desktop reach the
// joined boards band by band, only what changed follows, a board on another page gets nothing;
// and set-top boxes, which name themselves, get the board in their form and the leave notice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "NetEnv.h"
#include "common/FormServices.h"
#include "container/VFile.h"
#include "imaging/Bands.h"
#include "imaging/Image.h"
#include "kinds/ExeObjData.h"
#include "kinds/Kinds.h"
#include "net/NetJobs.h"
#include "net/NetJoinProof.h"
#include "parts/PageSnapshotParts.h"

namespace tallisk::test {
namespace {

constexpr std::int32_t kPageTransparent = 1;
constexpr std::int32_t kPageLinkedProgram = 2;
constexpr std::int32_t kPageCamera = 3;

// The server's main window: the camera part behind camera pages, the desktop behind transparent
// pages shown over the full screen and behind linked programs' pages while their program runs.
struct PageKinds : TPageKindServices::None {
    TObj* camera = nullptr;
    const TImg* desktop = nullptr;
    TObj* board = nullptr;
    bool linkedRuns = false;
    bool LinkedProgramShown(std::int32_t page) override {
        if (page < 0) page = board->CurPage;
        return linkedRuns && board->GetPageKind(page) == kPageLinkedProgram;
    }
    bool IsDesktopPageShown(std::int32_t page) override {
        if (page < 0) page = board->CurPage;
        return desktop && board->GetPageKind(page) == kPageTransparent;
    }
    const TImg* DesktopImage() override { return desktop; }
    TObj* PageBackgroundPart(std::int32_t page) override {
        return board->GetPageKind(page) == kPageCamera ? camera : nullptr;
    }
};

// Pictures travel as stored images: one colour exactly, mixed colours as a JPEG.
constexpr std::uint32_t kBase = 0xFF204060u;
bool Near(std::uint32_t a, std::uint32_t b, std::int32_t tolerance) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<std::int32_t>(a >> shift & 0xFF) - static_cast<std::int32_t>(b >> shift & 0xFF)) >
            tolerance)
            return false;
    return true;
}

TImg& PictureOf(TObj& part) { return *dynamic_cast<TExeObjData&>(*part.KindData).WorkingImage; }

bool SamePixels(const TImg& a, const TImg& b) {
    if (a.Width != b.Width || a.Height != b.Height) return false;
    for (std::int32_t y = 0; y < a.Height; ++y)
        if (std::memcmp(a.Row(y), b.Row(y), static_cast<std::size_t>(a.Width) * 4) != 0) return false;
    return true;
}

bool AllZero(const TImg& image) {
    for (std::int32_t y = 0; y < image.Height; ++y)
        for (std::int32_t x = 0; x < image.Width; ++x)
            if (image.Row(y)[x] != 0) return false;
    return true;
}

// The camera part and the joined board's picture part are execution parts.
struct ExeKind {
    ExeKind() { RegisterExeKind(); }
    ~ExeKind() { UnregisterKindData(KindExe); }
};

class BackImageTest : public NetEnv {
protected:
    BackImageTest() : port(FreeNetPort(52000)), server(port), client(port + 10), camera(nullptr, "Camera", KindExe, 0) {
        while (server.board.PageCount() < 2)
            server.board.InsertPage(server.board.PageCount(), "", server.board.NewPageId());
        server.board.CurPage = 0;
        server.board.SetPageKind(kPageCamera);
        server.settings.NetSendBackInterval = 0;
        auto& exe = dynamic_cast<TExeObjData&>(*camera.KindData);
        exe.WorkingImage = std::make_unique<TImg>(IntRect{0, 0, 64, 48});
        exe.WorkingImage->FillRect(exe.WorkingImage->PlaceRect, kBase);
        kinds.camera = &camera;
        kinds.board = &server.board;
        server.pageKinds = &kinds;
    }
    TObj* Behind(NetSide& side) {
        side.Use();
        return side.Net().BackImagePart();
    }
    bool Next(RawPeer& raw, std::vector<std::uint8_t>& message, int ticks = 2000) {
        return NextMessage(raw, server, message, ticks);
    }
    // The server's first page of `kind` shown over a 40 x 1050 desktop of one colour, served, and a
    // raw peer proven to it.  Use under ASSERT_NO_FATAL_FAILURE.
    void ServeOverDesktop(std::int32_t kind, std::unique_ptr<RawPeer>& raw) {
        desktop_.FillRect(desktop_.PlaceRect, 0xFF336699u);
        kinds.desktop = &desktop_;
        server.board.SetPageKind(kind);
        ASSERT_TRUE(Serve(server));
        std::vector<std::uint8_t> board;
        raw = ProvenPeer(board);
        ASSERT_TRUE(raw);
    }
    std::unique_ptr<RawPeer> ProvenPeer(std::vector<std::uint8_t>& board) {
        return test::ProvenPeer(server, board);
    }

    ExeKind exeKind;
    std::int32_t port;
    NetSide server, client;
    TObj camera;
    PageKinds kinds;
    TImg desktop_{IntRect{0, 0, 40, 1050}};
};

TEST(BackImageBandsTest, SevenEqualBandsAndTheRest) {
    const struct {
        std::int32_t height, band, first, count;
    } cases[] = {{1050, 0, 0, 132},   {1050, 6, 792, 132}, {1050, 7, 924, 126},
                 {768, 3, 288, 96},   {768, 7, 672, 96},   {1, 0, 0, 1},
                 {1, 7, 1, 0}};
    for (const auto& c : cases) {
        const TBandRows rows = CaptureBandRows(c.height, c.band);
        EXPECT_EQ(rows.First, c.first) << c.height << " band " << c.band;
        EXPECT_EQ(rows.Count, c.count) << c.height << " band " << c.band;
    }
}

TEST(BackImageTextTest, OnlyEightNumbersAfterTheNameAreRead) {
    const struct {
        const char* name;
        bool read;
    } cases[] = {{"?BackImage.7,3,64,48,0,42,64,48", true},
                 {"?BackImage.-1,0,1,1,0,0,0,0", true},
                 {"?BackImage.7,3,64,48,0,42,64", false},
                 {"?BackImage.7,3,64,48,0,42,64,", false},
                 {"?BackImage.7;3,64,48,0,42,64,48", false},
                 {"?BackImage.7,3,64,48,0,42,64,99999999999", false},
                 {"?PointerData.7,3,64,48,0,42,64,48", false},
                 {"?BackImage.", false}};
    for (const auto& c : cases) EXPECT_EQ(ParseBackImageText(c.name).has_value(), c.read) << c.name;
    const TBackImageText t{7, 3, 64, 48, 0, 42, 64, 48};
    const std::optional<TBackImageText> back = ParseBackImageText(MakeBackImageText(t));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->top, 42);
    EXPECT_EQ(back->bottom, 48);
}

TEST_F(BackImageTest, ACameraPagesPictureReachesTheJoinedBoardAndOnlyWhatChangedFollows) {
    ASSERT_TRUE(Serve(server));
    client.JoinAt(server, server.Net().JoinCode());
    const TImg& source = PictureOf(camera);
    ASSERT_TRUE(TickUntil(
        [&] { return Behind(client) && SamePixels(PictureOf(*Behind(client)), source); }, server, client))
        << "the whole picture arrives";
    TObj& shown = *Behind(client);
    EXPECT_EQ(shown.Width, 64);
    EXPECT_EQ(shown.Height, 48);
    EXPECT_EQ(shown.Alpha, 255);
    EXPECT_FALSE(shown.Lock) << "a camera picture is fitted, not stretched";
    EXPECT_EQ(server.board.GetPageId(0), client.board.GetPageId(0));

    // A change over two columns follows; a change confined to one column forms no rectangle.
    TImg& live = PictureOf(camera);
    live.FillRect({10, 20, 12, 22}, 0xFFFF0000u);
    live.FillRect({40, 2, 41, 5}, 0xFF00FF00u);
    ASSERT_TRUE(TickUntil([&] { return PictureOf(shown).Row(21)[11] == 0xFFFF0000u; }, server, client));
    TickTimes(40, server, client);
    EXPECT_EQ(PictureOf(shown).Row(20)[10], 0xFFFF0000u);
    EXPECT_EQ(PictureOf(shown).Row(3)[40], kBase);

    // On another page than the server's the joined board's picture is cleared and nothing comes.
    client.board.CurPage = 1;
    live.FillRect({30, 30, 34, 34}, 0xFF0000FFu);
    TickTimes(60, server, client);
    EXPECT_TRUE(AllZero(PictureOf(shown)));
    // Back on the server's page, the bands come whole again: the one-column change with them.
    client.board.CurPage = 0;
    // (Mixed bands travel as JPEG: small marks come blurred.)
    EXPECT_TRUE(TickUntil(
        [&] {
            const TImg& p = PictureOf(shown);
            return Near(p.Row(31)[31], 0xFF0000FFu, 24) && (p.Row(20)[10] >> 16 & 0xFF) > 0x90 &&
                   (p.Row(3)[40] >> 8 & 0xFF) > 0xA0;
        },
        server, client));
    EXPECT_TRUE(Near(PictureOf(shown).Row(45)[60], kBase, 8));

    // The page frozen into its snapshot has nothing behind it to send: the picture hides, and comes
    // back whole once the snapshot goes.
    RegisterImageKind();
    MarkAsPageSnapshot(*new TObj(&server.board, "$TrImage", KindImage, 0));
    ASSERT_TRUE(TickUntil([&] { return shown.Width == 1 && shown.Height == 1; }, server, client));
    RemovePageSnapshots(server.board, -1, true);
    UnregisterKindData(KindImage);
    UnregisterKindData(KindImage8);
    ASSERT_TRUE(TickUntil([&] { return shown.Width == 64 && shown.Height == 48; }, server, client));

    // While a dialog of the serving board's own is open the scan waits: a change reaches the joined
    // board once the dialog closed.
    ASSERT_TRUE(TickUntil([&] { return Near(PictureOf(shown).Row(42)[52], kBase, 8); }, server, client));
    {
        struct DialogOpen : FormServicesNone {
            FormHandle OpenModalDialog() override { return this; }
        } dialog;
        platform::ServiceInstallations open;
        open.Install<FormServices>(dialog);
        live.FillRect({50, 40, 54, 44}, 0xFFFFFF00u);
        TickTimes(200, server, client);
        EXPECT_TRUE(Near(PictureOf(shown).Row(42)[52], kBase, 8))
            << "nothing is sent while the dialog is open";
    }
    EXPECT_TRUE(
        TickUntil([&] { return Near(PictureOf(shown).Row(42)[52], 0xFFFFFF00u, 24); }, server, client));

    // The camera gone, the joined board's picture hides.
    kinds.camera = nullptr;
    ASSERT_TRUE(TickUntil([&] { return shown.Width == 1 && shown.Height == 1; }, server, client));
    EXPECT_EQ(shown.Alpha, 0);

    // Leaving the sharing drops the picture.
    client.Use();
    client.Net().CloseConnections();
    EXPECT_EQ(client.Net().BackImagePart(), nullptr);
}

TEST_F(BackImageTest, ADesktopIsSentInEightBandsStretchedOnlyToAPeerThatAsked) {
    // A transparent page over a screen 1050 rows high.
    std::unique_ptr<RawPeer> raw;
    ASSERT_NO_FATAL_FAILURE(ServeOverDesktop(kPageTransparent, raw));
    std::vector<std::uint8_t> message;
    EXPECT_FALSE(Next(*raw, message, 200)) << "a peer that never asks receives nothing";

    const std::int32_t page = server.board.GetPageId(0);
    raw->Send(MakeTextLines("?BackImage." + std::to_string(page)));
    const std::int32_t tops[] = {0, 132, 264, 396, 528, 660, 792, 924, 1050};
    for (int band = 0; band < 8; ++band) {
        ASSERT_TRUE(Next(*raw, message)) << band;
        const auto length = static_cast<std::int32_t>(message.size());
        EXPECT_EQ(ReadWord(message.data()), static_cast<std::uint32_t>(length) | 0x60000000u);
        EXPECT_EQ(ReadWord(message.data() + 4), 40u);
        EXPECT_EQ(ReadWord(message.data() + 8), 1050u);
        const std::optional<TStoredData> d = ParseStoredData(message.data(), length);
        ASSERT_TRUE(d);
        const std::string flags = band == 7 ? "3" : "2";
        EXPECT_EQ(d->name, "?BackImage." + std::to_string(page) + "," + flags + ",40,1050,0," +
                               std::to_string(tops[band]) + ",40," + std::to_string(tops[band + 1]))
            << band;
        TImg piece(IntRect{0, 0, 40, tops[band + 1] - tops[band]});
        piece.LoadStoredFromMemory(d->data, d->dataLength);
        EXPECT_EQ(piece.Row(piece.Height - 1)[39], 0xFF336699u) << band;
    }
    // The cycle ended: changes wait for the peer's next request.
    desktop_.FillRect({0, 500, 10, 502}, 0xFFFFFFFFu);
    EXPECT_FALSE(Next(*raw, message, 100));
    raw->Send(MakeTextLines("?BackImage." + std::to_string(page)));
    // The next cycle carries the changed rectangle and nothing else, and ends with band 7.
    const std::string prefix = "?BackImage." + std::to_string(page);
    const std::string changed = prefix + ",2,40,1050,0,500,10,502";
    bool seen = false, ended = false;
    for (int i = 0; i < 20 && !(seen && ended); ++i) {
        ASSERT_TRUE(Next(*raw, message));
        const std::string name = ParseStoredData(message.data(), static_cast<std::int32_t>(message.size()))->name;
        if (name == changed) {
            seen = true;
            continue;
        }
        EXPECT_EQ(name, prefix + ",3,40,1050,0,924,0,924") << "only band 7's empty end besides";
        ended = seen;
    }
    EXPECT_TRUE(seen && ended);
}

TEST_F(BackImageTest, ALinkedProgramsPageSendsThePictureBehindTheOverlayOnlyWhileItsProgramRuns) {
    std::unique_ptr<RawPeer> raw;
    ASSERT_NO_FATAL_FAILURE(ServeOverDesktop(kPageLinkedProgram, raw));
    std::vector<std::uint8_t> message;
    const std::string request = "?BackImage." + std::to_string(server.board.GetPageId(0));

    // No program behind the page: a cycle of the single transparent pixel only.
    raw->Send(MakeTextLines(request));
    for (bool last = false; !last;) {
        ASSERT_TRUE(Next(*raw, message));
        EXPECT_EQ(ReadWord(message.data() + 4), 1u);
        EXPECT_EQ(ReadWord(message.data() + 8), 1u);
        const std::optional<TStoredData> d =
            ParseStoredData(message.data(), static_cast<std::int32_t>(message.size()));
        ASSERT_TRUE(d);
        last = (ParseBackImageText(d->name)->flags & 1) != 0;
    }
    // Its program runs: the picture behind the overlay, stretched over the board.
    kinds.linkedRuns = true;
    raw->Send(MakeTextLines(request));
    ASSERT_TRUE(Next(*raw, message));
    EXPECT_EQ(ReadWord(message.data() + 4), 40u);
    EXPECT_EQ(ReadWord(message.data() + 8), 1050u);
    const std::optional<TStoredData> d =
        ParseStoredData(message.data(), static_cast<std::int32_t>(message.size()));
    ASSERT_TRUE(d);
    EXPECT_EQ(ParseBackImageText(d->name)->flags & 2, 2) << d->name;
}

// --- set-top boxes ---

// The first page placement's target page in a transferred tree.
std::int32_t TransferredTargetPage(const std::vector<std::uint8_t>& message) {
    const std::optional<TWholeBoard> whole = ParseWholeBoard(message.data(), static_cast<std::int32_t>(message.size()));
    if (!whole) return -100;
    TObj board(nullptr, "R", KindControl, 0);
    board.PFile = FileM->NewPFile("");
    board.PFile->Owner = &board;
    TVFile tree(board.PFile.get(), "/");
    tree.Write(whole->tree, whole->treeLength);
    tree.Seek(0);
    if (!board.ReadForTransfer(tree) || board.PageList.empty() || board.PageList[0].Placements.empty())
        return -100;
    return board.PageList[0].Placements[0]->TargetPage;
}

TEST(SetTopBoxEventTest, OnlyAPlainPageUidEventIsRewritten) {
    const auto event = [](std::uint32_t flags, const std::string& text) {
        return MakeChangeEvent(flags, 0, text);
    };
    const std::vector<std::uint8_t> plain = event(kNetNoSubIndex, "@PageUID_=17");
    const std::optional<std::vector<std::uint8_t>> copy = SetTopBoxEventCopy(plain);
    ASSERT_TRUE(copy);
    EXPECT_EQ(std::string(copy->begin() + 8, copy->end()), "@PageUID= 17");
    EXPECT_EQ(std::vector<std::uint8_t>(copy->begin(), copy->begin() + 8),
              std::vector<std::uint8_t>(plain.begin(), plain.begin() + 8));
    std::string withBlock(4, '\0');
    withBlock[0] = 4;
    withBlock += "@PageUID_=17";
    EXPECT_FALSE(SetTopBoxEventCopy(event(0x80000000u | kNetNoSubIndex, withBlock))) << "a value block first";
    EXPECT_FALSE(SetTopBoxEventCopy(event(kNetNoSubIndex, "@PageUID=17")));
    EXPECT_FALSE(SetTopBoxEventCopy(event(kNetNoSubIndex, "@PageUID_")));
    EXPECT_FALSE(SetTopBoxEventCopy(MakeTextLines("@PageUID_=17")));
}

TEST_F(BackImageTest, ASetTopBoxGetsTheBoardInItsFormAndTheLeaveNotice) {
    platform::TSockets box;
    if (box.SockListen(kSetTopBoxPort, "127.0.0.1") != 0) GTEST_SKIP() << "port 50230 is in use here";
    TObj* part = new TObj(&server.board, "a", KindControl, -1);
    TPlacement* placed = part->FindPlacement(0);
    ASSERT_NE(placed, nullptr);
    placed->TargetPage = 3;
    ASSERT_TRUE(Serve(server));
    std::vector<std::uint8_t> first, second, message;
    auto raw = ProvenPeer(first);
    ASSERT_TRUE(raw);
    EXPECT_EQ(TransferredTargetPage(first), 3);
    EXPECT_FALSE(server.Net().SetTopBoxPresent());

    raw->Send(MakeTextLines("?STB_V1."));
    raw->Send(MakeBoardRequest());
    ASSERT_TRUE(Next(*raw, second));
    EXPECT_TRUE(server.Net().SetTopBoxPresent());
    EXPECT_EQ(TransferredTargetPage(second), 0) << "the box's board has the field cleared";
    EXPECT_EQ(placed->TargetPage, 3) << "the board keeps its own";

    server.Use();
    server.Net().CloseConnections();
    ASSERT_TRUE(Next(*raw, message, 10));
    EXPECT_EQ(message, MakeCommand('Q'));
    platform::TSocket notice = platform::NoSocket;
    for (int i = 0; i < 1000 && notice == platform::NoSocket; ++i) notice = box.SockAccept();
    ASSERT_NE(notice, platform::NoSocket) << "the box was dialled on its port";
    std::vector<std::uint8_t> got;
    for (int i = 0; i < 100000 && got.size() < 10; ++i) {
        std::uint8_t buffer[16];
        const std::int32_t n = platform::SockReceive(notice, buffer, sizeof buffer);
        if (n < 0) break;
        got.insert(got.end(), buffer, buffer + n);
    }
    platform::SockClose(notice);
    EXPECT_EQ(got, std::vector<std::uint8_t>(std::begin(kSetTopBoxLeaveNotice), std::end(kSetTopBoxLeaveNotice)));
}

}  // namespace
}  // namespace tallisk::test

namespace tallisk::test {
namespace {

// When the board is replaced, the pages the peers asked for are forgotten: each peer's next request
// is one for a page of the new board.
TEST_F(BackImageTest, TheRequestedPagesAreForgottenWithTheBoard) {
    std::unique_ptr<RawPeer> raw;
    ASSERT_NO_FATAL_FAILURE(ServeOverDesktop(kPageTransparent, raw));
    const std::int32_t page = server.board.GetPageId(0);
    raw->Send(MakeTextLines("?BackImage." + std::to_string(page)));
    std::vector<std::uint8_t> message;
    ASSERT_TRUE(Next(*raw, message));
    ASSERT_FALSE(server.Net().Peers().empty());
    bool asked = false;
    for (const auto& peer : server.Net().Peers()) asked = asked || (peer && peer->pageId == page);
    ASSERT_TRUE(asked) << "the peer's request was not noted";
    server.Net().ForgetEntryPages();
    for (const auto& peer : server.Net().Peers()) {
        if (peer) {
            EXPECT_EQ(peer->pageId, -1);
        }
    }
}

}  // namespace
}  // namespace tallisk::test

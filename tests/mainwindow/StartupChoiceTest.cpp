// New boards at start-up: their size from the monitor and from the "*****" request.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/Password.h"
#include "mainwindow/StartupChoice.h"

namespace tallisk {
namespace {

struct SizeCase {
    std::int32_t monitorWidth, monitorHeight, width, height;
};

TEST(StartupChoice, ANewBoardTakesTheMonitorSizeDividedUntilItFits) {
    const SizeCase cases[] = {
        {1920, 1080, 1920, 1080}, {3840, 2160, 1920, 1080}, {5120, 2880, 1706, 960},
        {2048, 2048, 2048, 2048}, {2049, 600, 1024, 300},   {0, 0, 800, 600},
    };
    for (const SizeCase& c : cases) {
        std::int32_t w = 0, h = 0;
        NewBoardSizeFor(c.monitorWidth, c.monitorHeight, w, h);
        EXPECT_EQ(w, c.width) << c.monitorWidth << " x " << c.monitorHeight;
        EXPECT_EQ(h, c.height) << c.monitorWidth << " x " << c.monitorHeight;
    }
}

TEST(StartupChoice, TheNewBoardRequestCarriesSizeAndTitle) {
    TNewBoardRequest r = ParseNewBoardRequest("\"/opt/tallisk\" ***** 1024 768 算数 第2回");
    EXPECT_EQ(r.Width, 1024);
    EXPECT_EQ(r.Height, 768);
    EXPECT_EQ(r.Title, "算数 第2回");

    r = ParseNewBoardRequest("\"/opt/tallisk\" ***** 1024");
    EXPECT_EQ(r.Width, 0) << "one number alone gives no size";
    EXPECT_EQ(r.Height, 0);

    r = ParseNewBoardRequest("\"/opt/tallisk\" ****");
    EXPECT_EQ(r.Width, 0);
    EXPECT_EQ(r.Title, "");
    EXPECT_TRUE(IsNewBoardToken("****"));
    EXPECT_TRUE(IsNewBoardToken("*****"));
    EXPECT_FALSE(IsNewBoardToken("***"));
}

struct PasswordCase {
    const char* name;
    std::string stored;
    std::vector<std::optional<std::string>> answers;
    bool opens;
    std::size_t asked;
};

TEST(StartupChoice, APasswordBoardOpensOnlyForItsPassword) {
    const std::string digest = HashBoardPassword("sakura");
    const PasswordCase cases[] = {
        {"no password", "", {}, true, 0},
        {"right at once", digest, {"sakura"}, true, 1},
        {"wrong, then right", digest, {"sakra", "sakura"}, true, 2},
        {"wrong, then given up", digest, {"sakra", std::nullopt}, false, 2},
        {"given up at once", digest, {std::nullopt}, false, 1},
        {"older board in clear", "sakura", {"sakura"}, true, 1},
    };
    for (const PasswordCase& c : cases) {
        std::size_t asked = 0;
        const bool opens = BoardPasswordAccepted(c.stored, [&]() -> std::optional<std::string> {
            return asked < c.answers.size() ? c.answers[asked++] : std::nullopt;
        });
        EXPECT_EQ(opens, c.opens) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
    }
}

TEST(StartupChoice, HelperInstancesAreKnownByTheirFirstOption) {
    EXPECT_EQ(HelperInstanceKind("\"/opt/tallisk/tallisk\" /*1"), 1);
    EXPECT_EQ(HelperInstanceKind("\"/opt/tallisk/tallisk\" /*2 camera 5"), 2);
    EXPECT_EQ(HelperInstanceKind("tallisk /*"), 0);
    EXPECT_EQ(HelperInstanceKind("\"/opt/tallisk/tallisk\" /home/u/lesson.jpeg /*1"), -1);
    EXPECT_EQ(HelperInstanceKind("\"/opt/tallisk/tallisk\""), -1);
    // Only the first argument counts.
    EXPECT_EQ(HelperInstanceKind("tallisk /W2 /*1"), -1);
}

TEST(StartupChoice, ALinkEditNamesThePartAndTheAskingWindow) {
    const auto request = ParseLinkEditRequest("tallisk a.bhn /EditLink*Board/Link1:123456");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Name, "Board/Link1");
    EXPECT_EQ(request->Parent, 123456);
    EXPECT_FALSE(ParseLinkEditRequest("tallisk a.bhn /EditLink"));
    const auto bare = ParseLinkEditRequest("tallisk /EditLink*Part");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->Name, "Part");
    EXPECT_EQ(bare->Parent, 0);
}

struct PathCase {
    const char* document;
    const char* settings;
    const char* target;  // what the shortcut points at; null when it cannot be read
    const char* resultDocument;
    const char* resultSettings;
};

TEST(StartupChoice, ShortcutsAndSharedPageFilesChooseTheStartPaths) {
    const PathCase cases[] = {
        {"/d/lesson.lnk", "", "/d/lesson.jpeg", "/d/lesson.jpeg", ""},
        {"/d/mode.LNK", "", "/s/設定/mode.qzs", "", "/s/設定/mode.qzs"},
        {"", "/d/x.lnk", "/d/board.jpeg", "/d/board.jpeg", ""},
        {"/d/broken.lnk", "", nullptr, "/d/broken.lnk", ""},
        {"/d/page.qzn", "/s/a.qzs", nullptr, "/d/page.qzn", "/s/a.qzs"},
        {"/d/page.qzn", "", nullptr, "/d/page.qzn", ""},
        {"/d/lesson.jpeg", "", nullptr, "/d/lesson.jpeg", ""},
    };
    for (const PathCase& c : cases) {
        TStartPaths paths{c.document, c.settings};
        ResolveStartPaths(paths, [&](const std::string&) -> std::optional<std::string> {
            if (!c.target) return std::nullopt;
            return std::string(c.target);
        });
        EXPECT_EQ(paths.Document, c.resultDocument) << c.document << " | " << c.settings;
        EXPECT_EQ(paths.Settings, c.resultSettings) << c.document << " | " << c.settings;
    }
}

TEST(StartupChoice, TheDocumentsFolderFollowsTheSettingsFile) {
    EXPECT_EQ(DocumentsFolderFor("/home/u/Documents", ""), "/home/u/Documents/Tallisk");
    EXPECT_EQ(DocumentsFolderFor("/home/u/Documents", "/w/Tallisk/設定/標準設定.qzs"), "/w/Tallisk");
    EXPECT_EQ(DocumentsFolderFor("/home/u/Documents", "/w/mine/a.qzs"), "/w/mine");
}

TEST(StartupChoice, AStoredZoomIsTheFractionsOfTheViewImage) {
    EXPECT_FALSE(StoredZoomRect({0, 0, 65536, 65536}, 800, 600));
    const auto half = StoredZoomRect({16384, 16384, 49152, 49152}, 800, 600);
    ASSERT_TRUE(half);
    EXPECT_EQ(*half, (IntRect{200, 150, 600, 450}));
    EXPECT_FALSE(StoredZoomRect({16384, 16384, 49152, 49152}, 0, 600));
}

}  // namespace
}  // namespace tallisk

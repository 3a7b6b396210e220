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

}  // namespace
}  // namespace tallisk

// The table keyword list that "@Set" and "@Get" consult on every kind of part.
#include <gtest/gtest.h>

#include "machine/TableKeywords.h"

namespace tallisk::test {
namespace {

TEST(TableKeywordsTest, SlotsFollowTheSortedListAndIgnoreLetterCase) {
    struct Case {
        const char* key;
        std::int32_t slot;
    };
    const Case cases[] = {
        {"axislinecolor", 0},
        {"cole", 12},
        {"fontsize", 17},
        {"FontSize", 17},
        {"xtitle", 67},
        {"XTITLE", 67},
        {"ytitlesize", TableKeywordCount - 1},
        {"fontsizex", -1},
        {"xtitl", -1},
        {"", -1},
        {"z", -1},
        {"rowatmouse", -1},
        {" fontsize", -1},
        {"ｘtitle", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FindTableKeyword(c.key), c.slot) << c.key;
}

}  // namespace
}  // namespace tallisk::test

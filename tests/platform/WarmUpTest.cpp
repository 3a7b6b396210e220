#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/TextRaster.h"
#include "platform/WarmUp.h"
#include "platform/qt/QtFontSetUp.h"
#include "platform/qt/QtTextRaster.h"

namespace tallisk::platform {
namespace {

// The jobs run in their order on a thread of their own, one that fails does not stop the next, and
// all of them are over once the object is gone.
TEST(BackgroundWarmUp, RunsItsJobsInOrderOnAnotherThreadPastAFailureAndIsDoneWhenGone) {
    std::vector<std::string> done;
    std::vector<std::thread::id> threads;
    {
        const BackgroundWarmUp warmUp({[&] {
                                           threads.push_back(std::this_thread::get_id());
                                           done.push_back("first");
                                       },
                                       [&] {
                                           done.push_back("failing");
                                           throw std::runtime_error("no memory");
                                       },
                                       [&] {
                                           threads.push_back(std::this_thread::get_id());
                                           done.push_back("last");
                                       }});
    }
    EXPECT_EQ(done, (std::vector<std::string>{"first", "failing", "last"}));
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_EQ(threads[0], threads[1]);
}

struct Measured {
    TextExtent Extent;
    std::vector<std::uint32_t> Glyphs;
    std::string Family;
};

Measured MeasureWith(QtTextRaster& raster, const FontSpec& font, const std::string& text) {
    return {raster.Measure(font, text), raster.GlyphIndexes(font, text), raster.FamilyUsed(font)};
}

// Texts measured on the main thread while the fonts are being set up on another one come out as
// they do once that is over, measured afresh.
TEST(BackgroundWarmUp, TextMeasuredWhileTheFontsAreSetUpMeasuresAsAfterwards) {
    const std::vector<FontSpec> fonts = {
        {"ＭＳゴシック", 40, false, false}, {kDefaultJapaneseFont, -24, true, false}, {"", 0, false, true}};
    const std::vector<std::string> texts = {"TEXT", "画像ﾌｧｲﾙ保存中 ひらがな漢字"};
    std::vector<Measured> during;
    {
        QtTextRaster raster;
        const BackgroundWarmUp warmUp({SetUpFonts});
        for (const FontSpec& font : fonts)
            for (const std::string& text : texts) during.push_back(MeasureWith(raster, font, text));
    }
    QtTextRaster fresh;
    std::size_t i = 0;
    for (const FontSpec& font : fonts) {
        for (const std::string& text : texts) {
            const Measured after = MeasureWith(fresh, font, text);
            const Measured& before = during[i++];
            SCOPED_TRACE(font.Name + " " + std::to_string(font.Height) + " " + text);
            EXPECT_GT(after.Extent.Width, 0);
            EXPECT_EQ(before.Extent.Width, after.Extent.Width);
            EXPECT_EQ(before.Extent.Height, after.Extent.Height);
            EXPECT_EQ(before.Extent.Ascent, after.Extent.Ascent);
            EXPECT_EQ(before.Glyphs, after.Glyphs);
            EXPECT_EQ(before.Family, after.Family);
        }
    }
}

}  // namespace
}  // namespace tallisk::platform

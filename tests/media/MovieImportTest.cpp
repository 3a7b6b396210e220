// Movie and sound import from clips the test writes with libav: frame sizes, rates, the cover
// page and the sound part of a movie with sound, sound files, and what is refused.
#include <gtest/gtest.h>

#include "MediaEnv.h"
#include "TestClip.h"
#include "imaging/Image.h"
#include "kinds/ImageObjData.h"
#include "kinds/Kinds.h"
#include "media/MovieImport.h"
#include "media/MovieSource.h"
#include "media/Soundobjdata.h"
#include "parts/Connector.h"
#include "parts/Obj.h"

namespace tallisk::test {
namespace {

class MovieImportTest : public ::testing::Test {
protected:
    MovieImportTest() {
        RegisterImageKind();
        RegisterSoundKind();
    }
    ~MovieImportTest() override {
        UnregisterSoundKind();
        UnregisterKindData(KindImage);
    }
    std::string Clip(const std::string& name, const ClipSpec& spec) {
        const std::string path = ::testing::TempDir() + name;
        EXPECT_TRUE(WriteClip(path, spec));
        return path;
    }
    static std::uint32_t Pixel(TObj& part, int page) {
        std::unique_ptr<TImg> image = part.KindData->ReadPageImage(page, part.Width, part.Height);
        return image ? image->Row(part.Height / 2)[part.Width / 2] : 0;
    }
    MediaEnv env;
};

TEST(MovieImportRules, FrameSizeRateAndRefusedExtensions) {
    std::int32_t w, h;
    ImportFrameSize(1920, 1080, true, w, h);
    EXPECT_EQ(w, 853);
    EXPECT_EQ(h, 480);
    ImportFrameSize(1920, 1080, false, w, h);
    EXPECT_EQ(h, 1080);
    // Five frames a second up to 100 s; long movies fewer, never more than five, never none.
    const std::pair<double, std::int32_t> rates[] = {{10, 5},  {100, 5},  {101, 5},
                                                     {200, 5}, {1000, 3}, {1e6, 1}};
    for (const auto& [length, fps] : rates) EXPECT_EQ(DefaultFramesPerSecond(length), fps) << length;
    EXPECT_TRUE(MovieImportExcluded("/tmp/Report.PDF"));
    EXPECT_TRUE(MovieImportExcluded("a.Zip"));
    EXPECT_FALSE(MovieImportExcluded("a.mp4"));
    EXPECT_FALSE(MovieImportExcluded("folder.pdf/clip"));
}

TEST_F(MovieImportTest, AFullHdMovieBecomesFramesOf853x480) {
    TMovieSource source;
    ASSERT_TRUE(source.Open(Clip("hd.avi", {1920, 1080, 2, 10, 0, 0})));
    TMovieImportResult r = ImportMovieParts(source, "hd", {0, source.StopTime(), 5, true, false}, {});
    ASSERT_TRUE(r.Part);
    EXPECT_EQ(r.Part->Width, 853);
    EXPECT_EQ(r.Part->Height, 480);
    EXPECT_EQ(r.Part->Kind, KindImage);
}

TEST_F(MovieImportTest, AMovieWithSoundGetsACoverPageAndItsSoundOnPageOne) {
    TMovieSource source;
    ASSERT_TRUE(source.Open(Clip("tone.avi", {64, 48, 20, 10, 22050, 2.0})));
    ASSERT_TRUE(source.HasVideo());
    ASSERT_TRUE(source.HasAudio());
    TMovieImportResult r =
        ImportMovieParts(source, "tone", {source.StartTime(), source.StopTime(), 5, true, false}, {});
    ASSERT_TRUE(r.Part);
    TObj& movie = *r.Part;
    // Five frames a second over two seconds, plus the cover.
    EXPECT_GE(movie.PageCount(), 10);
    EXPECT_EQ(Pixel(movie, 0), Pixel(movie, 1));
    EXPECT_NE(Pixel(movie, 1), Pixel(movie, 3));
    EXPECT_EQ(movie.Settings.AutoZeroPage(), 1);
    EXPECT_EQ(movie.Settings.AnimModeCode(), 3);
    ASSERT_EQ(movie.Children.size(), 1u);
    TObj& sound = *movie.Children[0];
    EXPECT_EQ(sound.Name, "Sound");
    EXPECT_EQ(sound.Kind, KindSound);
    EXPECT_TRUE(sound.Local);
    EXPECT_TRUE(sound.FindPlacement(1));
    EXPECT_FALSE(sound.FindPlacement(0));
    TWaveHeader h;
    h.Read(*SoundDataOf(sound)->Stream());
    EXPECT_EQ(h.Format.SamplesPerSec, 22050u);
    EXPECT_NEAR(h.PcmLength, 2 * 22050 * 2, 4096);
}

TEST_F(MovieImportTest, EndEqualToStartImportsPicturesWithoutSound) {
    TMovieSource source;
    ASSERT_TRUE(source.Open(Clip("nosound.avi", {64, 48, 20, 10, 22050, 2.0})));
    TMovieImportResult r = ImportMovieParts(source, "nosound", {0.5, 0.5, 5, true, false}, {});
    ASSERT_TRUE(r.Part);
    EXPECT_TRUE(r.Part->Children.empty());
    EXPECT_EQ(r.Part->PageCount(), 1);
}

TEST_F(MovieImportTest, ASoundFileBecomesAClickableSoundPartWithAPort) {
    TMovieSource source;
    ASSERT_TRUE(source.Open(Clip("voice.avi", {64, 48, 0, 10, 11025, 1.0})));
    EXPECT_FALSE(source.HasVideo());
    TMovieImportResult r = ImportMovieParts(source, "voice", {0, source.StopTime(), 5, true, false}, {});
    ASSERT_TRUE(r.Part);
    EXPECT_EQ(r.Part->Kind, KindSound);
    EXPECT_EQ(r.Part->Name, "voice");
    EXPECT_EQ(r.Part->Memo, "ｸﾘｯｸでｻｳﾝﾄﾞを再生します。");
    EXPECT_EQ(r.Part->GetMouseMode(), 3);
    ASSERT_EQ(r.Part->Connectors.size(), 1u);
    EXPECT_EQ(r.Part->Connectors[0]->Kind, FixInput);
    EXPECT_EQ(r.Part->Connectors[0]->Radius, 10);
}

TEST_F(MovieImportTest, OnlyTheChosenLocalFileOpens) {
    const std::string list = WriteTempFile("list.ffconcat", "ffconcat version 1.0\nfile 'tone.avi'\n");
    TMovieSource source;
    EXPECT_FALSE(source.Open(list));
    EXPECT_FALSE(source.Open(WriteTempFile("noise.avi", std::string(4096, 'x'))));
}

}  // namespace
}  // namespace tallisk::test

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
    std::int64_t heard = 0;
    bool soundPhase = false;
    TMovieImportWatch watch;
    watch.SoundPhase = [&] { soundPhase = true; };
    watch.Sound = [&](const std::uint8_t*, std::size_t bytes) {
        EXPECT_TRUE(soundPhase);
        heard += static_cast<std::int64_t>(bytes);
        return false;
    };
    TMovieImportResult r =
        ImportMovieParts(source, "tone", {source.StartTime(), source.StopTime(), 5, true, false}, watch);
    ASSERT_TRUE(r.Part);
    TObj& movie = *r.Part;
    // Five frames a second over two seconds, plus the cover.
    EXPECT_GE(movie.PageCount(), 10);
    // The pages last as long as the movie, so its sound does not outlast its pictures.
    std::int32_t total = 0;
    for (int page = 0; page < movie.PageCount(); ++page) total += movie.GetPageTime(page);
    EXPECT_NEAR(total, 2000, 10);
    EXPECT_NEAR(heard, 2 * 22050 * 2, 4096) << "the sound read was not offered to be heard";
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

// Frames between capture times are never scaled: each page still holds, pixel for pixel, the
// frame a plain read of the whole movie gives at its capture time.
TEST_F(MovieImportTest, EachPageIsTheFrameAPlainReadGivesAtItsCaptureTime) {
    TMovieSource source;
    ASSERT_TRUE(source.Open(Clip("times.avi", {66, 50, 20, 10, 0, 0})));
    std::vector<std::pair<double, TImg>> frames;
    ASSERT_TRUE(source.Run(
        66, 50,
        [&](double t, const TImg& frame) {
            frames.emplace_back(t, frame);
            return true;
        },
        {}));
    ASSERT_EQ(frames.size(), 20u);
    const double start = 0.35, end = 1.65;
    const std::int32_t fps = 3;
    std::vector<const TImg*> expected;
    double next = -1e300;
    for (const auto& [t, frame] : frames) {
        if (t >= end && !expected.empty()) break;
        if (t < start || t < next) continue;
        next = t + 1.0 / fps;
        expected.push_back(&frame);
    }
    ASSERT_EQ(expected.size(), 4u);
    TMovieImportResult r = ImportMovieParts(source, "times", {start, end, fps, true, false}, {});
    ASSERT_TRUE(r.Part);
    ASSERT_EQ(r.Part->PageCount(), 4);
    for (int page = 0; page < 4; ++page) {
        std::unique_ptr<TImg> image = r.Part->KindData->ReadPageImage(page, 66, 50);
        ASSERT_TRUE(image);
        for (int y = 0; y < 50; ++y)
            ASSERT_TRUE(std::equal(image->Row(y), image->Row(y) + 66, expected[page]->Row(y)))
                << "page " << page << " row " << y;
    }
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

// Files whose frames change format on the way: each picture is scaled whole from its own size and
// sampling, and sound that turns from stereo at 44.1 kHz to mono at 48 kHz goes on at the first
// rate and channels, none of it lost.
TEST_F(MovieImportTest, FramesOfAnotherSizeOrFormatAreReadAsTheirOwn) {
    ClipPiece red{32, 24, AV_PIX_FMT_YUVJ420P, {76, 85, 255}, {76, 85, 255}};
    ClipPiece blueGreen{64, 16, AV_PIX_FMT_YUVJ444P, {29, 255, 107}, {150, 44, 21}};
    const std::string pictures = ::testing::TempDir() + "changing.mjpeg";
    ASSERT_TRUE(WriteChangingStream(pictures, AV_CODEC_ID_MJPEG, {red, blueGreen}));
    TMovieSource movie;
    ASSERT_TRUE(movie.Open(pictures));
    ASSERT_EQ(movie.Width(), 32);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> halves;
    ASSERT_TRUE(movie.Run(
        40, 30,
        [&](double, const TImg& frame) {
            halves.emplace_back(frame.Row(15)[5], frame.Row(15)[35]);
            return true;
        },
        {}));
    const auto dominant = [](std::uint32_t p) {
        const int c[3] = {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
        for (int k = 0; k < 3; ++k)
            if (c[k] > c[(k + 1) % 3] + 60 && c[k] > c[(k + 2) % 3] + 60) return "rgb"[k];
        return '?';
    };
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_EQ(dominant(halves[0].first), 'r');
    EXPECT_EQ(dominant(halves[0].second), 'r');
    EXPECT_EQ(dominant(halves[1].first), 'b');
    EXPECT_EQ(dominant(halves[1].second), 'g');

    ClipPiece stereo, mono;
    stereo.rate = 44100, stereo.channels = 2, stereo.seconds = 1;
    mono.rate = 48000, mono.channels = 1, mono.seconds = 1;
    const std::string sound = ::testing::TempDir() + "changing.mp2";
    ASSERT_TRUE(WriteChangingStream(sound, AV_CODEC_ID_MP2, {stereo, mono}));
    TMovieSource tone;
    ASSERT_TRUE(tone.Open(sound));
    // The reader settles on one rate and channel count for the whole run.
    const std::int32_t rate = tone.SampleRate(), channels = tone.Channels();
    ASSERT_TRUE(rate == 44100 || rate == 48000) << rate;
    ASSERT_TRUE(channels == 1 || channels == 2) << channels;
    std::vector<std::int16_t> pcm;
    ASSERT_TRUE(tone.Run(0, 0, {}, [&](double, const std::uint8_t* bytes, std::size_t n) {
        const auto* s = reinterpret_cast<const std::int16_t*>(bytes);
        pcm.insert(pcm.end(), s, s + n / 2);
        return true;
    }));
    // Two seconds, but for the codec's delay and the last frame of each half filled up.
    const std::size_t frames = pcm.size() / static_cast<std::size_t>(channels);
    EXPECT_GT(frames, 2u * rate - 4 * 1152u);
    EXPECT_LT(frames, 2u * rate + 3 * 1152u);
    // Both halves are heard on every side.
    for (const std::size_t from : {frames / 4, frames * 3 / 4}) {
        std::int32_t loudest[2] = {0, 0};
        for (std::size_t i = from; i < from + 2000 && i < frames; ++i)
            for (int k = 0; k < channels; ++k)
                loudest[k] = std::max<std::int32_t>(loudest[k], std::abs(pcm[i * channels + k]));
        for (int k = 0; k < channels; ++k) EXPECT_GT(loudest[k], 3000) << "at " << from << " side " << k;
    }
}

}  // namespace
}  // namespace tallisk::test

// The real program under its own X server: a person saves a board of three pages through the main
// command dialog's save-as, as pictures of every page, as an animated GIF and as a movie, and the files
// are read back as any other program reads them.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "RealWindowEnv.h"
#include "board/BoardSettings.h"
#include "board/QzExe.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "media/SaveAVICore.h"
#include "media/SaveImageCore.h"
#include "media/Soundobjdata.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_export_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
constexpr int kPictureSide = 160;  // in the middle of the white page, below its upper third
constexpr int kPages = 3;
constexpr int kPageMs = 1000;
const std::uint32_t kPageColours[kPages] = {0xFFE02020u, 0xFF20C040u, 0xFF2040E0u};

// Key presses on the save formats' panel from its first choice, the board's own format.
constexpr int kTabsToPictures = 1;
constexpr int kTabsToMovies = 2;
// The board settings' media flag that turns "WMVﾌｧｲﾙで動画保存" off: movies are saved as AVI.
constexpr std::uint8_t kMoviesAsAvi = 0x20;

bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > 24 || d < -24) return false;
    }
    return true;
}

// The frames of a GIF with their delays in hundredths of a second, read back with giflib.
struct GifFrames {
    bool opened = false;
    int width = 0, height = 0;
    std::vector<int> delays;
};

GifFrames ReadGif(const std::string& path) {
    GifFrames frames;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return frames;
    if (DGifSlurp(gif) == GIF_OK) {
        frames.opened = true;
        frames.width = gif->SWidth;
        frames.height = gif->SHeight;
        for (int i = 0; i < gif->ImageCount; ++i) {
            GraphicsControlBlock gcb;
            DGifSavedExtensionToGCB(gif, i, &gcb);
            frames.delays.push_back(gcb.DelayTime);
        }
    }
    DGifCloseFile(gif, &error);
    return frames;
}

// The codec names of a movie's video and sound streams, read back with libavformat; empty when absent.
struct MovieStreams {
    bool opened = false;
    std::string video, audio;
    int width = 0, height = 0, sampleRate = 0, channels = 0;
    std::int64_t frames = 0;
    std::vector<std::uint32_t> middles;  // the middle pixel of each decoded frame (0xRRGGBB)
};

// The middle pixel of a decoded frame of an old 16-bit or palette codec, as 0xRRGGBB.
std::uint32_t MiddlePixel(const AVFrame& frame) {
    const int x = frame.width / 2, y = frame.height / 2;
    if (frame.format == AV_PIX_FMT_PAL8) {
        const std::uint8_t index = frame.data[0][y * frame.linesize[0] + x];
        return reinterpret_cast<const std::uint32_t*>(frame.data[1])[index] & 0xFFFFFFu;
    }
    if (frame.format != AV_PIX_FMT_RGB555LE) return 0xFFFFFFFFu;
    const std::uint8_t* p = frame.data[0] + y * frame.linesize[0] + x * 2;
    const unsigned v = p[0] | p[1] << 8;
    const auto level = [](unsigned five) { return (five << 3) | (five >> 2); };
    return level((v >> 10) & 31) << 16 | level((v >> 5) & 31) << 8 | level(v & 31);
}

// Decodes the video stream `index` of `f` from its start, keeping each frame's middle pixel.
void DecodeMiddles(AVFormatContext* f, int index, MovieStreams& streams) {
    const AVCodecParameters* p = f->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(p->codec_id);
    AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!decoder || avcodec_parameters_to_context(decoder, p) < 0 || avcodec_open2(decoder, codec, nullptr) < 0) {
        avcodec_free_context(&decoder);
        return;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const auto receive = [&] {
        while (avcodec_receive_frame(decoder, frame) >= 0) streams.middles.push_back(MiddlePixel(*frame));
    };
    while (av_read_frame(f, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0) receive();
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
}

MovieStreams ReadMovie(const std::string& path) {
    MovieStreams streams;
    AVFormatContext* f = nullptr;
    if (avformat_open_input(&f, path.c_str(), nullptr, nullptr) < 0) return streams;
    streams.opened = avformat_find_stream_info(f, nullptr) >= 0;
    int video = -1;
    for (unsigned i = 0; i < f->nb_streams; ++i) {
        const AVCodecParameters* p = f->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            streams.video = avcodec_get_name(p->codec_id);
            streams.width = p->width;
            streams.height = p->height;
            streams.frames = f->streams[i]->nb_frames;
            video = static_cast<int>(i);
        }
        if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            streams.audio = avcodec_get_name(p->codec_id);
            streams.sampleRate = p->sample_rate;
            streams.channels = p->ch_layout.nb_channels;
        }
    }
    if (streams.opened && video >= 0) DecodeMiddles(f, video, streams);
    avformat_close_input(&f);
    return streams;
}

class RealExportTest : public test::RealWindowTest {
protected:
    RealExportTest() { RegisterSoundKind(); }
    ~RealExportTest() override { UnregisterSoundKind(); }

    // Three pages of a second each, each with a picture of its own colour in the middle.  The board keeps the
    // export choices of an earlier save: pictures of every page, and no folder opened afterwards.  With
    // `avi` its settings save movies as AVI rather than WMV, and it holds a (silent) sound part.
    std::string MakePagedBoard(bool avi = false) {
        const std::string path = env_.Folder() + "/lesson.jpeg";
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "lesson";
        for (int p = 1; p < kPages; ++p) board->InsertPage(p, std::to_string(p), board->NewPageId());
        board->Settings.SetDefaultPageTime(kPageMs);
        for (int p = 0; p < kPages; ++p) {
            board->SetPageTime(p, kPageMs);
            auto* part = new TObj(board.get(), "page" + std::to_string(p), KindImage, p);
            part->SetSize(kPictureSide, kPictureSide, nullptr);
            part->KindData->SetPageImage(0, test::Solid(kPictureSide, kPictureSide, kPageColours[p]), nullptr);
        }
        if (avi) {
            new TObj(board.get(), "sound", KindSound, 0);
            TQzExeDM settings;
            settings.ResetSettings(false, 0);
            settings.Settings.BoardSizeW = kBoardWidth;
            settings.Settings.BoardSizeH = kBoardHeight;
            settings.Settings.MediaFlags |= kMoviesAsAvi;
            TVFile out(board->PFile.get(), TBoardSettings::StreamName);
            out.Clear();
            settings.WriteExeConfig(&out);
            TAviExportChoices aviChoices;
            aviChoices.Options = 1u << ChoiceNoFolder;
            aviChoices.Write(*board);
        }
        TImageExportChoices choices;
        choices.Options = 1u << ChoicePerPage | 1u << ChoiceNoFolder;
        choices.Write(*board);
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }
    // From the main command dialog's "別名保存" to the export dialog titled `title`, shown in `dialog`:
    // the save formats' choice `tabs` below the first, the file dialog answered with `path`.
    void OpenExportDialog(const test::ProgramWindow& shown, int tabs, const std::string& path,
                          const QString& title, std::string& dialog) {
        ASSERT_NO_FATAL_FAILURE(PressDialogButton(QString::fromStdString(shown.window), shown.width,
                                                  shown.height, test::kTabsToSaveAs));
        const std::string formats = AwaitWindow("^別名保存$", 10000);
        ASSERT_FALSE(formats.empty()) << "save as offered no save formats";
        QStringList keys = {"windowfocus", "--sync", QString::fromStdString(formats), "key"};
        for (int i = 0; i < tabs; ++i) keys << "Tab";
        keys << "space";
        ASSERT_TRUE(Xdotool(keys).has_value());
        ASSERT_NO_FATAL_FAILURE(AnswerFileDialog(" - ", path));
        dialog = AwaitWindow(title, 10000);
        if (dialog.empty()) KeepScreenshot("real-export-missing.png");
        ASSERT_FALSE(dialog.empty()) << "no export dialog " << title.toStdString();
        KeepScreenshot("real-export-dialog.png");
    }
    // The export dialog as above, answered with OK.
    void SaveAs(const test::ProgramWindow& shown, int tabs, const std::string& path, const QString& title) {
        std::string dialog;
        ASSERT_NO_FATAL_FAILURE(OpenExportDialog(shown, tabs, path, title, dialog));
        ASSERT_TRUE(Key(QString::fromStdString(dialog), "Return"));
        ASSERT_TRUE(AwaitClosed(title, 20000)) << "the export dialog stayed open";
    }
    // The first visible window titled `title` other than `other`; empty when none shows within `ms`.
    std::string AwaitAnotherWindow(const QString& title, const std::string& other, int ms) {
        std::string id;
        test::WaitFor(
            [&] {
                const auto found = Xdotool({"search", "--onlyvisible", "--name", title}, 2000);
                if (!found) return false;
                for (const QString& line : QString::fromStdString(*found).split('\n', Qt::SkipEmptyParts))
                    if (line.toStdString() != other) id = line.toStdString();
                return !id.empty();
            },
            ms);
        return id;
    }
};

TEST_F(RealExportTest, EveryPageBecomesAPngAndTheRunAnAnimatedGifAndAWmvMovie) {
    const std::string lesson = MakePagedBoard();
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, lesson));

    const std::string pictures = env_.Folder() + "/x.png";
    ASSERT_NO_FATAL_FAILURE(SaveAs(shown, kTabsToPictures, pictures, "^保存 x\\.png$"));
    for (int p = 0; p < kPages; ++p) {
        const std::string name = env_.Folder() + "/x_00" + std::to_string(p) + ".png";
        ASSERT_TRUE(test::WaitFor([&] { return QFile::exists(QString::fromStdString(name)); }, 10000))
            << "no picture of page " << p;
        TImg page(1, 1);
        ASSERT_TRUE(page.LoadPngFile(name)) << name;
        EXPECT_EQ(page.Width, kBoardWidth);
        EXPECT_EQ(page.Height, kBoardHeight);
        EXPECT_TRUE(Near(page.Row(kBoardHeight / 2)[kBoardWidth / 2], kPageColours[p]))
            << "page " << p << " shows " << std::hex << page.Row(kBoardHeight / 2)[kBoardWidth / 2];
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(env_.Folder() + "/x_003.png")));

    const std::string movie = env_.Folder() + "/x.gif";
    ASSERT_NO_FATAL_FAILURE(SaveAs(shown, kTabsToMovies, movie, "^保存 x\\.gif$"));
    ASSERT_TRUE(test::WaitFor([&] { return ReadGif(movie).opened; }, 20000)) << "no readable GIF";
    const GifFrames gif = ReadGif(movie);
    // Movies of a board over 480 rows high come down to 480 rows, keeping the aspect.
    EXPECT_EQ(gif.width, 640);
    EXPECT_EQ(gif.height, 480);
    EXPECT_EQ(gif.delays, (std::vector<int>{100, 100, 100})) << "one frame a page, a second each";

    const std::string wmv = env_.Folder() + "/x.wmv";
    ASSERT_NO_FATAL_FAILURE(SaveAs(shown, kTabsToMovies, wmv, "^保存 x\\.wmv$"));
    ASSERT_TRUE(test::WaitFor([&] { return ReadMovie(wmv).opened; }, 30000)) << "no readable WMV";
    const MovieStreams streams = ReadMovie(wmv);
    EXPECT_EQ(streams.video, "wmv2");
}

// With the board's settings saving movies as AVI, the movie panel's OK opens the AVI writer's own
// dialog over it, under the same title; the size typed there comes out rounded up to whole 4 x 4
// blocks, and the board's sound part gives the movie a sound stream.
TEST_F(RealExportTest, AMovieSavedAsAviTakesTheSizeTypedInTheAviDialog) {
    const std::string lesson = MakePagedBoard(true);
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, lesson));
    const std::string avi = env_.Folder() + "/x.avi";
    std::string panel;
    ASSERT_NO_FATAL_FAILURE(OpenExportDialog(shown, kTabsToMovies, avi, "^保存 x\\.avi$", panel));
    ASSERT_TRUE(Key(QString::fromStdString(panel), "Return"));
    // The movie panel stays open under the AVI dialog until that one is answered.
    const std::string writer = AwaitAnotherWindow("^保存 x\\.avi$", panel, 10000);
    if (writer.empty()) KeepScreenshot("real-export-avi-missing.png");
    ASSERT_FALSE(writer.empty()) << "the movie panel's OK opened no AVI dialog";
    // The width field has the focus: a person types the size over it.
    ASSERT_TRUE(
        Xdotool({"windowfocus", "--sync", QString::fromStdString(writer), "key", "ctrl+a", "type", "321"}));
    ASSERT_TRUE(Xdotool({"key", "Tab", "ctrl+a", "type", "241"}));
    KeepScreenshot("real-export-avi-dialog.png");
    ASSERT_TRUE(Key(QString::fromStdString(writer), "Return"));
    ASSERT_TRUE(AwaitClosed("^保存 x\\.avi$", 30000)) << "an AVI export dialog stayed open";

    ASSERT_TRUE(test::WaitFor([&] { return ReadMovie(avi).opened; }, 30000)) << "no readable AVI";
    const MovieStreams movie = ReadMovie(avi);
    EXPECT_EQ(movie.video, "msvideo1");
    EXPECT_EQ(movie.width, 324);
    EXPECT_EQ(movie.height, 244);
    EXPECT_EQ(movie.frames, kPages * kPageMs / 100) << "ten frames a second over the whole run";
    ASSERT_EQ(movie.middles.size(), static_cast<std::size_t>(movie.frames));
    for (int p = 0; p < kPages; ++p) {
        const std::uint32_t middle = movie.middles[static_cast<std::size_t>(p * 10 + 5)];
        EXPECT_TRUE(Near(middle, kPageColours[p])) << "page " << p << " shows " << std::hex << middle;
    }
    EXPECT_EQ(movie.audio, "pcm_s16le");
    EXPECT_EQ(movie.sampleRate, 22050);
    EXPECT_EQ(movie.channels, 1);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(env_.Folder() + "/SaveAVITempFile.avi")));
}

// The program copied alone into a folder of its own, without the modules that sit beside it in the
// build: it opens the board as always, and a movie save says in its error boxes that it cannot
// write the movie, after which the program goes on.
TEST_F(RealExportTest, WithoutItsMovieModuleTheProgramOpensTheBoardAndAMovieSaveSaysItCannot) {
    const QString alone = QString::fromStdString(env_.Folder()) + "/alone";
    ASSERT_TRUE(QDir().mkpath(alone));
    const QString binary = alone + "/tallisk";
    ASSERT_TRUE(QFile::copy(TALLISK_BINARY, binary));
    ASSERT_TRUE(QFile::setPermissions(binary, QFile::permissions(TALLISK_BINARY)));
    const std::string lesson = MakePagedBoard();
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(StartProgram(shown.program, {QString::fromStdString(lesson)}, binary));
    ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(shown.window, shown.x, shown.y, shown.width, shown.height));
    TImg screen(1, 1);
    ASSERT_TRUE(AwaitButtons(screen, shown.x, shown.y, shown.width, shown.height))
        << "no board with its tool buttons on the screen";

    // Save as a WMV: the export dialog's OK, then the box that no WMV can be written, then the AVI
    // dialog the save falls back to, and the box that the file could not be saved.
    const std::string wmv = env_.Folder() + "/x.wmv";
    std::string dialog;
    ASSERT_NO_FATAL_FAILURE(OpenExportDialog(shown, kTabsToMovies, wmv, "^保存 x\\.wmv$", dialog));
    ASSERT_TRUE(Key(QString::fromStdString(dialog), "Return"));
    const std::pair<const char*, QString> steps[] = {
        {"no WMV", "^エラー$"}, {"AVI dialog", "^保存 x\\.avi$"}, {"not saved", "^エラー$"}};
    for (int i = 0; i < 3; ++i) {
        const std::string box = AwaitWindow(steps[i].second, 20000);
        ASSERT_FALSE(box.empty()) << "missing: " << steps[i].first;
        KeepScreenshot(QString("real-export-without-module-%1.png").arg(i));
        ASSERT_TRUE(Key(QString::fromStdString(box), "Return")) << steps[i].first;
    }
    ASSERT_TRUE(AwaitClosed("^エラー$", 10000)) << "the error box stayed open";
    ASSERT_TRUE(AwaitClosed("^保存 x\\.wmv$", 10000)) << "the export dialog stayed open";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(wmv)));
    EXPECT_EQ(shown.program.state(), QProcess::Running) << "the program ended";
    EXPECT_TRUE(AwaitButtons(screen, shown.x, shown.y, shown.width, shown.height)) << "the board is gone";
}

}  // namespace real_export_test
}  // namespace tallisk

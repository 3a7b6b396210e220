// The real program under its own X server with ALSA's default device written to a file: a person
// brings a movie with sound, a WAV and a MIDI file onto the board and saves it; a looping sound part
// is heard at three quarters of its level and five Ctrl+Down halve it; a new sound part is recorded
// and an existing one shortened in the sound editor; a MIDI part sounds.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "../../fuzz/MediaSeeds.h"
#include "../media/TestClip.h"
#include "RealWindowEnv.h"
#include "container/VFile.h"
#include "media/MediaParts.h"
#include "media/Midiobjdata.h"
#include "media/Soundobjdata.h"
#include "media/Wave.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_sound_test {

using test::ButtonCentreX;
using test::kButtonSide;
using test::kTabsToFileBackground;
using test::kTabsToSaveAs;

std::string Bytes(std::initializer_list<std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// A Standard MIDI File of one track: a piano note every quarter.
std::string Song() {
    std::string events;
    for (int i = 0; i < 8; ++i) {
        events += Bytes({0x00, 0x90}) + static_cast<char>(60 + i) + Bytes({0x60});
        events += Bytes({0x60, 0x80}) + static_cast<char>(60 + i) + Bytes({0x00});
    }
    events += Bytes({0x00, 0xFF, 0x2F, 0x00});
    std::string file = "MThd" + Bytes({0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x60}) + "MTrk";
    for (int shift : {24, 16, 8, 0}) file.push_back(static_cast<char>(events.size() >> shift));
    return file + events;
}

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

class RealSoundTest : public test::RealWindowTest {
protected:
    RealSoundTest() {
        // ALSA's default device for the program: playback into a raw file through the null device,
        // capture from the null device.
        const std::string home = env_.Folder() + "/home";
        QDir().mkpath(QString::fromStdString(home));
        sound_ = env_.Folder() + "/out.raw";
        std::ofstream(home + "/.asoundrc")
            << "pcm.!default {\n type asym\n playback.pcm { type file slave.pcm \"null\" file \"" << sound_
            << "\" format \"raw\" }\n capture.pcm \"null\"\n}\n";
        setenv("HOME", home.c_str(), 1);
        RegisterSoundKind();
        RegisterMidiKind();
    }
    ~RealSoundTest() override {
        UnregisterMidiKind();
        UnregisterSoundKind();
    }
    // The loudest left sample among the last `frames` frames written to the device.
    std::int32_t RecentPeak(std::int64_t frames) {
        std::ifstream in(sound_, std::ios::binary | std::ios::ate);
        const std::int64_t size = in ? static_cast<std::int64_t>(in.tellg()) : 0;
        const std::int64_t start = std::max<std::int64_t>(0, (size - frames * 4) / 4 * 4);
        std::vector<std::int16_t> samples(static_cast<std::size_t>((size - start) / 2));
        in.seekg(start);
        in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
        std::int32_t peak = 0;
        for (std::size_t i = 0; i < samples.size(); i += 2) peak = std::max(peak, std::abs(samples[i]));
        return peak;
    }
    std::int64_t SoundBytes() {
        QFile f(QString::fromStdString(sound_));
        return f.exists() ? f.size() : 0;
    }
    // A board with one part of `kind` on page 1 made by `fill`.
    std::string BoardWith(const std::string& name, std::int32_t kind,
                          const std::function<void(TObj&)>& fill) {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "lesson";
        auto* part = new TObj(board.get(), name, kind, 0);
        fill(*part);
        part->CurPage = 1;
        part->PagePos = 1;
        const std::string path = env_.Folder() + "/" + name + ".jpeg";
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }
    // One second of a 440 Hz tone at 16000, 44.1 kHz 16-bit mono, uncoded, as the part's sound.
    // Opens the board and right-clicks the part in its middle, which selects it: the window's id
    // and where its client area lies on the screen.  Use under ASSERT_NO_FATAL_FAILURE.
    void OpenAndSelectMiddlePart(QProcess& program, const std::string& path, std::string& window, QString& id,
                                 int& x, int& y, int& width, int& height) {
        ASSERT_NO_FATAL_FAILURE(OpenBoardShown(program, path, window, x, y, width, height));
        id = QString::fromStdString(window);
        ASSERT_TRUE(Xdotool({"windowfocus", "--sync", id}).has_value());
        ASSERT_TRUE(Xdotool({"mousemove", "--window", id, QString::number(width / 2),
                             QString::number(height / 2), "click", "3"}));
    }
    static void WriteTone(TObj& part) {
        std::string pcm;
        for (int i = 0; i < 44100; ++i) {
            const auto s =
                static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * M_PI * 440 * i / 44100.0)));
            pcm.push_back(static_cast<char>(s));
            pcm.push_back(static_cast<char>(s >> 8));
        }
        TVFile& stream = *SoundDataOf(part)->Stream();
        TWaveHeader h;
        h.Format.Channels = 1;
        h.Format.SamplesPerSec = 44100;
        h.Format.BitsPerSample = 16;
        h.Format.BlockAlign = 2;
        h.Format.AvgBytesPerSec = 88200;
        h.PcmLength = static_cast<std::int32_t>(pcm.size());
        stream.Clear();
        h.Write(stream);
        stream.Write(pcm.data(), static_cast<std::int32_t>(pcm.size()));
    }
    // The program on a new board, and on it a new sound part from the main command dialog's
    // "新規追加", which opens the recorder.
    void StartWithNewSoundPart(QProcess& program, std::string& window, int& width, int& height) {
        const std::string lesson = MakeBoard(kBoardWidth, kBoardHeight);
        int x = 0, y = 0;
        ASSERT_NO_FATAL_FAILURE(OpenBoardShown(program, lesson, window, x, y, width, height));
        ASSERT_NO_FATAL_FAILURE(
            PressNewAddButton(QString::fromStdString(window), width, height, test::kNewAddTabsToSound));
    }
    std::string sound_;
};

TEST_F(RealSoundTest, AMovieWithSoundComesInThroughTheImportDialogAndIsSaved) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string lesson = MakeBoard(kBoardWidth, kBoardHeight);
    const std::string clip = env_.Folder() + "/tone.avi";
    ASSERT_TRUE(test::WriteClip(clip, {64, 48, 20, 10, 22050, 2.0}));
    const std::string saved = env_.Folder() + "/withmovie.jpeg";
    {
        QProcess program;
        test::ProgramStop stop{program};
        std::string window;
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(OpenBoardShown(program, lesson, window, x, y, width, height));
        const QString id = QString::fromStdString(window);
        TImg screen(1, 1);
        ASSERT_NO_FATAL_FAILURE(PressDialogButton(id, width, height, kTabsToFileBackground));
        // The movie lands where the pointer rests when the file is chosen.
        ASSERT_TRUE(
            Xdotool({"mousemove", "--window", id, QString::number(width / 2), QString::number(height / 4)}));
        ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("^ファイルを開く$", clip));
        const std::string import = AwaitWindow("^ﾌｧｲﾙ読込$", 15000);
        ASSERT_FALSE(import.empty()) << "the movie import dialog did not show";
        ASSERT_TRUE(Screenshot(screen));
        screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-sound-movie-import.png", false);
        // "ｻｳﾝﾄﾞ再生" (two tabs on from "読込開始", which has the focus) is ticked, so the sound is
        // heard while it is read; "読込開始" is the dialog's default button.
        ASSERT_TRUE(Xdotool({"windowfocus", "--sync", QString::fromStdString(import), "key", "Tab", "Tab", "space",
                             "Return"}));
        // The sound is read as it plays, about two seconds; then the window closes.
        ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^ﾌｧｲﾙ読込$", 300).empty(); }, 20000))
            << "the import window did not close";
        // A file with a stream is added to the board at once, without the add/replace panel; the movie's
        // first frame (dark grey) shows at the pointer.
        const auto dark = [](std::uint32_t p) {
            const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            return r == g && g == b && r < 40;
        };
        EXPECT_TRUE(test::WaitFor(
            [&] {
                if (!Screenshot(screen)) return false;
                for (int sy = y; sy < y + height - kButtonSide; sy += 4)
                    for (int sx = x; sx < x + width; sx += 4)
                        if (dark(screen.Row(sy)[sx])) return true;
                return false;
            },
            15000))
            << "the movie did not come onto the board";
        // The movie's tone (peak 8000) went to the device while the sound was read.
        EXPECT_GT(RecentPeak(SoundBytes() / 4), 6000) << "the sound was not heard while it was read";
        ASSERT_NO_FATAL_FAILURE(PressDialogButton(id, width, height, kTabsToSaveAs));
        ASSERT_NO_FATAL_FAILURE(ChooseBoardSaveFormat());
        ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("^別名保存 - ", saved));
        ASSERT_TRUE(test::WaitFor([&] { return QFile::exists(QString::fromStdString(saved)); }, 10000));
        ASSERT_TRUE(Screenshot(screen));
        ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));
    }
    TObj reopened(saved);
    ASSERT_NE(reopened.Kind, KindBare);
    TObj* movie = reopened.FindChildByPath("tone");
    ASSERT_NE(movie, nullptr) << "the movie part is not in the saved board";
    EXPECT_TRUE(IsImageKind(movie->Kind));
    EXPECT_GE(movie->PageCount(), 10);
    TObj* sound = movie->FindChildByPath("Sound");
    ASSERT_NE(sound, nullptr) << "the movie's sound part is missing";
    EXPECT_EQ(sound->Kind, KindSound);
}

TEST_F(RealSoundTest, ALoopingToneIsHeardAtThreeQuartersAndFiveCtrlDownHalveIt) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = BoardWith("tone", KindSound, [](TObj& part) {
        WriteTone(part);
        part.ScaleX = -1;  // loops
    });
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoard(program, path, window, x, y, width, height));
    // Three quarters of 16000 at full alpha, centred.
    ASSERT_TRUE(test::WaitFor(
        [&] { return SoundBytes() > 4 * 44100 && std::abs(RecentPeak(4410) - 12000) < 300; }, 15000))
        << "the tone is not heard at 3072/4096: peak " << RecentPeak(4410);
    const QString id = QString::fromStdString(window);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Key(id, "ctrl+Down"));
    EXPECT_TRUE(test::WaitFor([&] { return std::abs(RecentPeak(4410) - 6000) < 300; }, 15000))
        << "five Ctrl+Down did not halve the tone: peak " << RecentPeak(4410);
    TImg screen(1, 1);
    EXPECT_TRUE(Screenshot(screen));
}

TEST_F(RealSoundTest, ANewSoundPartIsRecordedInTheEditorAndSaved) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string saved = env_.Folder() + "/recorded.jpeg";
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithNewSoundPart(program, window, width, height));
    const QString id = QString::fromStdString(window);
    TImg screen(1, 1);
    const std::string recorder = AwaitWindow("^録音開始ﾎﾞﾀﾝで録音開始$", 10000);
    if (recorder.empty()) Screenshot(screen);
    ASSERT_FALSE(recorder.empty()) << "the recorder did not open with the new sound part";
    const QString rec = QString::fromStdString(recorder);
    // "録音開始" has the focus first; "録音終了" follows it.
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", rec, "key", "space"}));
    const bool started = test::WaitFor([&] { return !AwaitWindow("^録音中", 500).empty(); }, 5000);
    if (!started) Screenshot(screen);
    ASSERT_TRUE(started) << "recording did not start";
    QThread::msleep(1500);
    const std::string recording = AwaitWindow("^録音中", 2000);
    ASSERT_FALSE(recording.empty());
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", QString::fromStdString(recording), "key", "space"}));
    const std::string editor = AwaitWindow("^ｻｳﾝﾄﾞ編集 - Sound$", 10000);
    ASSERT_FALSE(editor.empty()) << "the sound editor did not come back after the recording";
    ASSERT_TRUE(Screenshot(screen));
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", QString::fromStdString(editor), "key", "Return"}));
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^ｻｳﾝﾄﾞ編集", 300).empty(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(PressDialogButton(id, width, height, kTabsToSaveAs));
    ASSERT_NO_FATAL_FAILURE(ChooseBoardSaveFormat());
    ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("^別名保存 - ", saved));
    ASSERT_TRUE(test::WaitFor([&] { return QFile::exists(QString::fromStdString(saved)); }, 10000));
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj reopened(saved);
    ASSERT_NE(reopened.Kind, KindBare);
    TObj* sound = reopened.FindChildByPath("Sound");
    ASSERT_NE(sound, nullptr) << "the recorded sound part is not in the saved board";
    ASSERT_EQ(sound->Kind, KindSound);
    TWaveHeader h;
    h.Read(*SoundDataOf(*sound)->Stream());
    // About a second and a half of 22,050 Hz, 16-bit mono from the null microphone.
    EXPECT_GT(h.PcmLength, 22050);
    EXPECT_EQ(h.Format.Coded, 1);
}

TEST_F(RealSoundTest, WithoutAMicrophoneTheRecorderSaysSoAndStaysUsable) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    // Capture from a sound card that does not exist.
    std::ofstream(env_.Folder() + "/home/.asoundrc")
        << "pcm.!default {\n type asym\n playback.pcm \"null\"\n capture.pcm { type hw card 97 }\n}\n";
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithNewSoundPart(program, window, width, height));
    const std::string box = AwaitWindow("^エラー$", 10000);
    ASSERT_FALSE(box.empty()) << "a missing microphone was not told";
    Key(QString::fromStdString(box), "Return");
    ASSERT_TRUE(AwaitClosed("^エラー$", 5000));
    // The recorder stands at its full size with its buttons, not as an empty speck.
    const std::string recorder = AwaitWindow("^録音開始ﾎﾞﾀﾝで録音開始$", 5000);
    ASSERT_FALSE(recorder.empty()) << "the recorder did not stay open";
    int recorderWidth = 0, recorderHeight = 0;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            const auto geometry = Xdotool({"getwindowgeometry", "--shell", QString::fromStdString(recorder)});
            if (geometry)
                std::sscanf(geometry->c_str(), "WINDOW=%*d X=%*d Y=%*d WIDTH=%d HEIGHT=%d", &recorderWidth,
                            &recorderHeight);
            return recorderWidth >= 200 && recorderHeight >= 80;
        },
        5000))
        << "the recorder is " << recorderWidth << " x " << recorderHeight;
    // Its "ｷｬﾝｾﾙ" (two Tabs after the focused "録音開始", since "録音終了" is off) leads back to the
    // sound editor.
    ASSERT_TRUE(
        Xdotool({"windowfocus", "--sync", QString::fromStdString(recorder), "key", "Tab", "Tab", "space"}));
    ASSERT_TRUE(AwaitClosed("^録音開始ﾎﾞﾀﾝで録音開始$", 5000)) << "the recorder did not close";
    EXPECT_FALSE(AwaitWindow("^ｻｳﾝﾄﾞ編集 - Sound$", 5000).empty());
}

TEST_F(RealSoundTest, WavAndMidiFilesChosenInTheFileDialogBecomeSoundAndMidiParts) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    struct Case {
        std::string file, bytes;
        std::int32_t kind;
        QString panelTitle;  // the add/replace panel names the new part
    };
    const std::vector<Case> cases = {
        {"beep.wav", fuzz::WavSeed(1, 22050, 16, std::string(4410, '\x10')), KindSound, "^beep"},
        {"song.mid", Song(), KindMidi, "^song"},
    };
    for (const Case& c : cases) {
        const std::string lesson = MakeBoard(kBoardWidth, kBoardHeight);
        const std::string file = env_.Folder() + "/" + c.file;
        std::ofstream(file, std::ios::binary) << c.bytes;
        const std::string saved = env_.Folder() + "/with-" + c.file + ".jpeg";
        {
            QProcess program;
            test::ProgramStop stop{program};
            std::string window;
            int x = 0, y = 0, width = 0, height = 0;
            ASSERT_NO_FATAL_FAILURE(OpenBoardShown(program, lesson, window, x, y, width, height));
            const QString id = QString::fromStdString(window);
            TImg screen(1, 1);
            ASSERT_NO_FATAL_FAILURE(PressDialogButton(id, width, height, kTabsToFileBackground));
            // The part lands where the pointer rests when the file is chosen.
            ASSERT_TRUE(Xdotool(
                {"mousemove", "--window", id, QString::number(width / 2), QString::number(height / 4)}));
            ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("^ファイルを開く$", file));
            // A file without pictures asks what it becomes: "部品として追加" has the focus.
            const std::string panel = AwaitWindow(c.panelTitle, 10000);
            ASSERT_FALSE(panel.empty()) << "the add/replace panel did not show for " << c.file;
            ASSERT_TRUE(Key(QString::fromStdString(panel), "space"));
            // The part's dark icon shows on the white board above the green picture.
            const auto dark = [](std::uint32_t p) {
                return ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
            };
            EXPECT_TRUE(test::WaitFor(
                [&] {
                    if (!Screenshot(screen)) return false;
                    for (int sy = y; sy < y + height - kButtonSide; sy += 2)
                        for (int sx = x; sx < x + width; sx += 2)
                            if (dark(screen.Row(sy)[sx])) return true;
                    return false;
                },
                15000))
                << c.file << " did not come onto the board";
            ASSERT_NO_FATAL_FAILURE(PressDialogButton(id, width, height, kTabsToSaveAs));
            ASSERT_NO_FATAL_FAILURE(ChooseBoardSaveFormat());
            ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("^別名保存 - ", saved));
            ASSERT_TRUE(test::WaitFor([&] { return QFile::exists(QString::fromStdString(saved)); }, 10000));
            ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));
        }
        TObj reopened(saved);
        ASSERT_NE(reopened.Kind, KindBare);
        const bool found = std::any_of(reopened.Children.begin(), reopened.Children.end(),
                                       [&](const auto& child) { return child->Kind == c.kind; });
        EXPECT_TRUE(found) << c.file << " is not a part of the saved board";
    }
}

// Under a window manager, a WAV file whose copy stopped part-way and a file of noise named ".mid"
// say so in an error box that opens at the pointer, and nothing of them comes onto the board: no
// part, no launcher.
TEST_F(RealSoundTest, ADamagedSoundOrMidiFileIsReportedAtThePointerAndAddsNothing) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    struct Case {
        std::string file, bytes;
    };
    const std::vector<Case> cases = {
        {"cut.wav", fuzz::WavSeed(1, 22050, 16, std::string(44100, '\x10')).substr(0, 3000)},
        {"noise.mid", std::string(40, '\x5A')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string lesson = MakeBoard(kBoardWidth, kBoardHeight);
        const std::string file = env_.Folder() + "/" + c.file;
        std::ofstream(file, std::ios::binary) << c.bytes;
        QProcess program;
        test::ProgramStop stop{program};
        std::string window;
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(OpenBoardShown(program, lesson, window, x, y, width, height));
        const QString id = QString::fromStdString(window);
        ASSERT_NO_FATAL_FAILURE(PressDialogButton(id, width, height, kTabsToFileBackground));
        const int pointerX = x + width / 2, pointerY = y + height / 4;
        ASSERT_TRUE(Xdotool({"mousemove", QString::number(pointerX), QString::number(pointerY)}));
        ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("^ファイルを開く$", file));
        const std::string box = AwaitWindow("^エラー$", 10000);
        ASSERT_FALSE(box.empty()) << "the damaged file was taken without a word";
        // The box opens around the pointer (on the 16-pixel grid of the placement).
        const auto geometry = Xdotool({"getwindowgeometry", "--shell", QString::fromStdString(box)});
        ASSERT_TRUE(geometry.has_value());
        int bx = 0, by = 0, bw = 0, bh = 0;
        std::sscanf(geometry->c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &bx, &by, &bw, &bh);
        EXPECT_LE(std::abs(bx + bw / 2 - pointerX), 16) << "the box opened at " << bx << "," << by;
        EXPECT_LE(std::abs(by + bh / 2 - pointerY), 48) << "the box opened at " << bx << "," << by;
        ASSERT_TRUE(Key(QString::fromStdString(box), "Return"));
        ASSERT_TRUE(AwaitClosed("^エラー$", 5000));
        ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));
        TObj reopened(lesson);
        ASSERT_NE(reopened.Kind, KindBare);
        EXPECT_EQ(reopened.Children.size(), 1u) << "something of the damaged file came onto the board";
    }
}

TEST_F(RealSoundTest, ASelectedSoundPartOpensInTheEditorWithCtrlEnterAndItsShortenedSoundIsSaved) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = BoardWith("tone", KindSound, [](TObj& part) { WriteTone(part); });
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    QString id;
    int x = 0, y = 0, width = 0, height = 0;
    // A right click on the part's icon in the middle of the board selects it; Ctrl+Enter opens the
    // selected part's editor.
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectMiddlePart(program, path, window, id, x, y, width, height));
    TImg screen(1, 1);
    // The selected part's mini panel shows above it.
    const auto panelShown = [&] {
        if (!Screenshot(screen)) return false;
        for (int sy = y + height / 2 - 100; sy < y + height / 2 - 50; sy += 2)
            for (int sx = x + width / 2 - 150; sx < x + width / 2 + 150; sx += 2)
                if ((screen.Row(sy)[sx] & 0xFFFFFF) != 0xFFFFFF) return true;
        return false;
    };
    ASSERT_TRUE(test::WaitFor(panelShown, 10000)) << "the tap did not select the sound part";
    ASSERT_TRUE(Key(id, "ctrl+Return"));
    const std::string editor = AwaitWindow("^ｻｳﾝﾄﾞ編集 - tone$", 10000);
    if (editor.empty()) Screenshot(screen);
    ASSERT_FALSE(editor.empty()) << "the sound editor did not open on the selected sound part";
    const QString edit = QString::fromStdString(editor);
    // A drag across the waveform from near its start moves the selection's start to where the
    // drag ends; OK then asks whether to cut what lies outside, and Return answers yes.
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", edit}).has_value());
    ASSERT_TRUE(Drag(edit, 30, 250, 60));
    ASSERT_TRUE(Screenshot(screen));
    screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-sound-editor.png", false);
    ASSERT_TRUE(Key(edit, "Return"));
    const std::string question = AwaitWindow("^確認$", 5000);
    ASSERT_FALSE(question.empty()) << "OK with a part of the sound selected did not ask";
    ASSERT_TRUE(Key(QString::fromStdString(question), "Return"));
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^ｻｳﾝﾄﾞ編集", 300).empty(); }, 10000))
        << "the editor did not close after OK";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj reopened(path);
    ASSERT_NE(reopened.Kind, KindBare);
    TObj* sound = reopened.FindChildByPath("tone");
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->Kind, KindSound);
    TWaveHeader h;
    h.Read(*SoundDataOf(*sound)->Stream());
    // What lay before the selection's new start is gone; the rest of the second remains, coded.
    EXPECT_GT(h.PcmLength, 0);
    EXPECT_LT(h.PcmLength, 2 * 44100 * 9 / 10);
    EXPECT_EQ(h.Format.Coded, 1);
}

// A WAV taken at 48 kHz with 8-bit samples keeps its own rate and every frame when the editor
// lowers its volume: it only becomes 16-bit.
TEST_F(RealSoundTest, AnEightBitSoundOfAnotherRateKeepsItsLengthWhenTheEditorLowersItsVolume) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    constexpr std::int32_t kFrames = 24000;  // half a second
    std::string ramp;
    for (std::int32_t i = 0; i < kFrames; ++i) ramp.push_back(static_cast<char>(64 + i % 128));
    const std::string wav = env_.Folder() + "/voice48.wav";
    std::ofstream(wav, std::ios::binary) << fuzz::WavSeed(1, 48000, 8, ramp);
    const std::string path = BoardWith("voice", KindSound, [&](TObj& part) {
        ASSERT_GT(TWaveM::ImportWavFile(wav, *SoundDataOf(part)->Stream()), 0);
    });
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    QString id;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectMiddlePart(program, path, window, id, x, y, width, height));
    TImg screen(1, 1);
    QThread::msleep(500);
    ASSERT_TRUE(Key(id, "ctrl+Return"));
    const std::string editor = AwaitWindow("^ｻｳﾝﾄﾞ編集 - voice$", 10000);
    ASSERT_FALSE(editor.empty()) << "the sound editor did not open on the sound part";
    const QString edit = QString::fromStdString(editor);
    QThread::msleep(300);
    // "音量を下げる", second row of the edit buttons, with the whole sound selected; then OK.
    ASSERT_TRUE(Click(edit, 136, 355));
    QThread::msleep(500);
    ASSERT_TRUE(Screenshot(screen));
    screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-sound-editor-48k.png", false);
    ASSERT_TRUE(Key(edit, "Return"));
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^ｻｳﾝﾄﾞ編集", 300).empty(); }, 10000))
        << "the editor did not close after OK";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj reopened(path);
    ASSERT_NE(reopened.Kind, KindBare);
    TObj* sound = reopened.FindChildByPath("voice");
    ASSERT_NE(sound, nullptr);
    TWaveHeader h;
    h.Read(*SoundDataOf(*sound)->Stream());
    EXPECT_EQ(h.Format.SamplesPerSec, 48000u);
    EXPECT_EQ(h.Format.BitsPerSample, 16);
    EXPECT_EQ(h.PcmLength, 2 * kFrames);
}

TEST_F(RealSoundTest, AMidiPartIsNotSilent) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = BoardWith("song", KindMidi, [](TObj& part) {
        const std::string file = Song();
        TVFile& stream = *MidiDataOf(part)->Stream();
        stream.Clear();
        stream.Write(file.data(), static_cast<std::int32_t>(file.size()));
        part.ScaleX = -1;
    });
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoard(program, path, window, x, y, width, height));
    EXPECT_TRUE(test::WaitFor([&] { return SoundBytes() > 44100 * 4 && RecentPeak(44100) > 500; }, 20000))
        << "no sound from the MIDI part: " << SoundBytes() << " bytes, peak " << RecentPeak(44100);
}

}  // namespace real_sound_test
}  // namespace tallisk

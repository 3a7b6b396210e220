// Sound and MIDI parts made from files: what reads becomes a part, a damaged file is reported and
// makes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MediaEnv.h"
#include "kinds/Kinds.h"
#include "media/MediaParts.h"
#include "media/Midiobjdata.h"
#include "media/Soundobjdata.h"
#include "parts/Obj.h"

namespace tallisk::test {
namespace media_file_part_test {

const std::string kSoundReadError =
    "サウンド読込みエラーが発生しました。\rファイルからのサウンド読込みに失敗しました。";

class MediaFilePartTest : public ::testing::Test {
protected:
    MediaFilePartTest() {
        RegisterSoundKind();
        RegisterMidiKind();
    }
    ~MediaFilePartTest() override {
        UnregisterMidiKind();
        UnregisterSoundKind();
    }
    std::vector<std::string> Boxes() { return env.Ui().boxes.Texts(); }

    MediaEnv env;
};

// A WAV file whose copy stopped part-way says so instead of becoming a sound a fraction of its
// length; one that holds all it states, or whose size was never filled in, reads.
TEST_F(MediaFilePartTest, AWavCutShortIsReportedAndMakesNoPart) {
    const std::string second(44100 * 2, '\x10');  // a second of 16-bit mono
    struct Case {
        const char* what;
        std::string bytes;
        bool refused;
    };
    const Case cases[] = {
        {"whole", WavBytes(1, 1, 44100, 16, second), false},
        {"one frame short of its stated size", WavBytes(1, 1, 44100, 16, second, 16, "", 44100 * 2 + 2),
         false},
        {"size never filled in", WavBytes(1, 1, 44100, 16, second, 16, "", 0xFFFFFFFF), false},
        {"cut to 3000 bytes", WavBytes(1, 1, 44100, 16, second).substr(0, 3000), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.Ui().boxes.Clear();
        const std::string path = WriteTempFile("sound.wav", c.bytes);
        TMediaFilePart made = MakeSoundPartFromWav(path, 0);
        EXPECT_EQ(made.Refused, c.refused);
        EXPECT_EQ(made.Part == nullptr, c.refused);
        EXPECT_EQ(Boxes(),
                  c.refused ? std::vector<std::string>{kSoundReadError} : std::vector<std::string>{});
    }
    // A file that is no PCM WAV is not refused: the movie importer may still read it.
    env.Ui().boxes.Clear();
    const TMediaFilePart other =
        MakeSoundPartFromWav(WriteTempFile("packed.wav", WavBytes(2, 1, 44100, 4, second)), 0);
    EXPECT_FALSE(other.Refused);
    EXPECT_EQ(other.Part, nullptr);
    EXPECT_TRUE(Boxes().empty());
}

// A MIDI file that does not play to its end is reported and makes no part.
TEST_F(MediaFilePartTest, ABrokenMidiFileIsReportedAndMakesNoPart) {
    // One note and the end of the track, in a file of one track.
    const std::string track("MTrk\x00\x00\x00\x08\x00\x90\x3C\x40\x00\xFF\x2F\x00", 16);
    const std::string header("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14);
    struct Case {
        const char* what;
        std::string bytes;
        bool refused;
    };
    const Case cases[] = {
        {"whole", header + track, false},
        {"40 bytes of noise", std::string(40, '\x5A'), true},
        {"a track cut short", (header + track).substr(0, 26), true},
        {"an event without a status", header + std::string("MTrk\x00\x00\x00\x03\x00\x40\x40", 11), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.Ui().boxes.Clear();
        const std::string path = WriteTempFile("song.mid", c.bytes);
        TMediaFilePart made = MakeMidiPartFromFile(path);
        EXPECT_EQ(made.Refused, c.refused);
        EXPECT_EQ(made.Part == nullptr, c.refused);
        EXPECT_EQ(Boxes(), c.refused ? std::vector<std::string>{"MIDIﾌｧｲﾙ\r" + path +
                                                                "\rの読み込みｴﾗｰが発生しました。"}
                                     : std::vector<std::string>{});
    }
}

}  // namespace media_file_part_test
}  // namespace tallisk::test

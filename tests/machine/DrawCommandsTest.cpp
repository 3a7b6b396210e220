// @Draw, Load, @GetImage, @GetBackImage and @GetViewImage, run as compiled statements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "MachineFixture.h"
#include "common/Globals.h"
#include "container/File.h"
#include "container/PFile.h"
#include "imaging/Image.h"
#include "machine/BoardCommandServices.h"
#include "machine/DrawCommands.h"
#include "parts/ObjData.h"
#include "parts/ObjMatrix.h"
#include "platform/Files.h"
#include "platform/Launch.h"

namespace tallisk::test {
namespace {

// Checks the drawing, pixel-reading and loading statements by building short word lists and
// running them on a part. RunForInt is the usual path: it stores the value of an expression in a
// new int variable and reads it back. Other effects are read from records: stamps, pixel reads,
// message lines, question boxes and the launch queue. The sample-area tests measure two
// overlapping parts painted in known colours, and the Load tests work in a temporary folder. The
// stamp service and the program folders are shared state, set before each test that uses them and
// put back afterwards.
const std::vector<std::int32_t> kDrawOps = {OpDraw1,    OpDraw2,        OpDraw3,       OpLoad,
                                            OpGetImage, OpGetBackImage, OpGetViewImage};

struct Stamp {
    TObj* part;
    double x;
    double y;
    std::int32_t alpha;
};

class StampRecorder : public TDrawStampServiceNone {
public:
    void AddDrawStamp(TObj& part, double x, double y, std::int32_t alpha) override {
        stamps.push_back({&part, x, y, alpha});
    }
    std::vector<Stamp> stamps;
};

// A picture whose pixel (x, y) is 0xAA000000 | x << 16 | y << 8 | 0x33, as kind data of the part;
// it records every read and every dropped cache into the shared log.
class PixelKind : public TKindData {
public:
    PixelKind(TObj& owner, std::vector<std::string>& log) : TKindData(owner), log_(log) {}
    std::uint32_t GetPixel(std::int32_t x, std::int32_t y) override {
        log_.push_back("read " + std::to_string(x) + "," + std::to_string(y));
        return Pixel(x, y);
    }
    // Goes into the same list as the reads, so a test can see that the drop comes after the last
    // read.
    void DropPixelCache() override { log_.push_back("drop"); }

    static std::uint32_t Pixel(std::int32_t x, std::int32_t y) {
        return 0xAA000000u | static_cast<std::uint32_t>(x) << 16 | static_cast<std::uint32_t>(y) << 8 | 0x33u;
    }

private:
    std::vector<std::string>& log_;
};

// Kind data that paints the part's box with a colour given per board pixel.
class Painter : public TKindData {
public:
    Painter(TObj& owner, std::function<std::uint32_t(std::int32_t, std::int32_t)> colour)
        : TKindData(owner), colour_(std::move(colour)) {}
    // Takes each board pixel of the clip back into the part's own frame and paints it if it lies
    // in the box. The colour depends on the board pixel, so expected samples follow from
    // coordinates alone.
    void Draw(TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t, double, double,
              TObj*) override {
        const double hw = Owner().Width / 2.0;
        const double hh = Owner().Height / 2.0;
        for (std::int32_t y = clip.top; y < clip.bottom; ++y) {
            for (std::int32_t x = clip.left; x < clip.right; ++x) {
                const double lx = transform.InverseX(x, y);
                const double ly = transform.InverseY(x, y);
                // The box is half open: a width of 10 covers -5 up to but not including 5, so ten
                // columns, not eleven.
                if (lx < -hw || lx >= hw || ly < -hh || ly >= hh) continue;
                image.Row(y - image.PlaceRect.top)[x - image.PlaceRect.left] = colour_(x, y);
            }
        }
    }

private:
    std::function<std::uint32_t(std::int32_t, std::int32_t)> colour_;
};

class DrawCommandTest : public MachineTest {
protected:
    DrawCommandTest() {
        // GetOpHandler returns the handler in place at that moment, so this loop has to come
        // before RegisterDrawCommandHandlers; afterwards it would pass on the handlers just
        // registered.
        for (std::int32_t op : kDrawOps) InstallHandler(op, GetOpHandler(op));
        RegisterDrawCommandHandlers();
        SetDrawStampService(&stamps);
        part = &AddPart("P");
        part->KindData = std::make_unique<PixelKind>(*part, pixels);
    }
    // The service pointer refers to the stamps member, which dies with this fixture, so it is
    // cleared here. BoardRunning is a global that one of the tests sets to 1.
    ~DrawCommandTest() override {
        SetDrawStampService(nullptr);
        BoardRunning = 0;
    }

    // Doubles and strings are pushed by an index obtained for the current part, integers stand in
    // the words themselves. Set part before calling Real or Str.
    std::int32_t Real(double v) { return RecordIndex(*part, v); }
    std::int32_t Str(const std::string& s) { return StringIndex(*part, s); }

    // Runs `result = <words>` on the running part and returns the int result.
    std::int32_t RunForInt(const std::vector<std::int32_t>& words) {
        // No test expects -99, so a statement that stores nothing shows up as a failure. The list
        // size in the name keeps the variables of repeated calls apart.
        const std::int32_t r = AddInts(*part, "r" + std::to_string(part->VarList.size()), {-99});
        std::vector<std::int32_t> body{OpAssignTarget, r};
        body.insert(body.end(), words.begin(), words.end());
        body.insert(body.end(), {OpStore, OpDiscard, 1});
        Run(*part, CodeBuilder(part->CodeList).Statement(body));
        return Ints(Value(*part, r)).at(0);
    }

    StampRecorder stamps;
    // Reads and cache drops of the running part's picture.
    std::vector<std::string> pixels;
    TObj* part = nullptr;
};

// --- @Draw ---

TEST_F(DrawCommandTest, DrawQueuesOneStampWithItsDefaults) {
    part->X = 12.5;
    part->Y = -7;
    TObj& other = AddPart("Other");
    const std::int32_t ref = AddProperty(*part, "Other", 0, other, 3);
    struct Case {
        const char* what;
        std::vector<std::int32_t> words;
        TObj* target;
        double x, y;
        std::int32_t alpha;
    };
    // A last word of -1 means the running part, ref the other one. Alpha is passed on without
    // limits, so -5 stays -5, but loses its fraction, so 0.9 becomes 0. A string operand counts as
    // its number.
    const std::vector<Case> cases = {
        {"alpha only: the part's own place", {OpPushInt, -5, OpDraw1, -1}, part, 12.5, -7, -5},
        {"x, y: alpha 255", {OpPushDouble, Real(3.5), OpPushInt, -2, OpDraw2, -1}, part, 3.5, -2, 255},
        {"x, y, alpha", {OpPushInt, 1, OpPushInt, 2, OpPushDouble, Real(0.9), OpDraw3, -1}, part, 1, 2, 0},
        {"another part", {OpPushInt, 4, OpPushString, Str("6"), OpDraw2, ref}, &other, 4, 6, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stamps.stamps.clear();
        EXPECT_EQ(RunForInt(c.words), 0);
        ASSERT_EQ(stamps.stamps.size(), 1u);
        EXPECT_EQ(stamps.stamps[0].part, c.target);
        EXPECT_DOUBLE_EQ(stamps.stamps[0].x, c.x);
        EXPECT_DOUBLE_EQ(stamps.stamps[0].y, c.y);
        EXPECT_EQ(stamps.stamps[0].alpha, c.alpha);
    }
}

TEST_F(DrawCommandTest, WithoutTheRunEngineDrawDoesNothingButYieldsZero) {
    SetDrawStampService(nullptr);
    EXPECT_EQ(RunForInt({OpPushInt, 100, OpDraw1, -1}), 0);
    EXPECT_EQ(RunForInt({OpPushInt, 1, OpPushInt, 2, OpDraw2, -1}), 0);
    EXPECT_TRUE(stamps.stamps.empty());
}

// --- @GetImage ---

TEST_F(DrawCommandTest, GetImageReadsThePixelUnderThePointByChannelAndKind) {
    part->Width = 4;
    part->Height = 4;
    // On a 4 x 4 part the point (0, 0) falls on pixel (2, 2), value 0xAA020233: alpha 0xAA, red 2,
    // green 2 and blue 0x33 for channels 0 to 3. Channel 4 is the whole value; its top bit is set,
    // so the int result is negative.
    const std::uint32_t p22 = PixelKind::Pixel(2, 2);
    struct Case {
        std::int8_t kind;
        std::int32_t channel;
        std::int64_t expected;
        bool read;
    };
    const std::vector<Case> cases = {
        {KindImage, 0, 0xAA, true},
        {KindImage, 1, 2, true},
        {KindImage, 2, 2, true},
        {KindImage, 3, 0x33, true},
        {KindImage8, 4, static_cast<std::int32_t>(p22), true},
        {KindExe, 1, 2, true},
        {KindText, 1, 0, false},   // not a picture part
        {KindImage, 6, 0, false},  // no such channel
        {KindImage, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " channel " + std::to_string(c.channel));
        part->Kind = c.kind;
        pixels.clear();
        EXPECT_EQ(RunForInt({OpPushInt, c.channel, OpPushInt, 0, OpPushInt, 0, OpGetImage, -1}), c.expected);
        if (c.read) {
            EXPECT_EQ(pixels, std::vector<std::string>{"read 2,2"});
        } else {
            EXPECT_TRUE(pixels.empty());
        }
    }
    // A picture part without content data reads as 0.
    part->Kind = KindImage;
    part->KindData.reset();
    EXPECT_EQ(RunForInt({OpPushInt, 4, OpPushInt, 0, OpPushInt, 0, OpGetImage, -1}), 0);
}

TEST_F(DrawCommandTest, GetImagePixelPositionsFollowThePartCentreWithYUp) {
    part->Kind = KindImage;
    part->Width = 4;
    part->Height = 4;
    struct Case {
        double x, y;
        const char* read;
    };
    // x is added to half the size, 2, and y is subtracted from it; the column then rounds down and
    // the row up. (1.5, -1.2) gives 3.5 and 3.2, so column 3 and row 4; (-0.5, 0.5) gives 1.5
    // twice, so 1 and 2.
    const std::vector<Case> cases = {
        {-2, 2, "read 0,0"},      // top-left corner
        {1.5, -1.2, "read 3,4"},  // the reader clamps rows past the bottom
        {-0.5, 0.5, "read 1,2"},
    };
    for (const Case& c : cases) {
        pixels.clear();
        RunForInt({OpPushInt, 1, OpPushDouble, Real(c.x), OpPushDouble, Real(c.y), OpGetImage, -1});
        EXPECT_EQ(pixels, std::vector<std::string>{c.read}) << c.x << "," << c.y;
    }
}

// Channel 5 reads the whole picture whatever the point is. The value is discarded, since this test
// looks only at the order in the log.
TEST_F(DrawCommandTest, GetImageChannelFiveVisitsEveryPixelRowByRowThenDropsTheCache) {
    part->Kind = KindImage;
    part->Width = 3;
    part->Height = 2;
    Run(*part, CodeBuilder(part->CodeList)
                   .Statement({OpPushInt, 5, OpPushInt, 0, OpPushInt, 0, OpGetImage, -1, OpDiscard, 1}));
    EXPECT_EQ(pixels, (std::vector<std::string>{"read 0,0", "read 1,0", "read 2,0", "read 0,1", "read 1,1",
                                                "read 2,1", "drop"}));
}

TEST_F(DrawCommandTest, GetImageKeepsTheCacheWhileTheBoardRuns) {
    part->Kind = KindExe;
    part->Width = 2;
    part->Height = 2;
    // With the flag at 1 the four reads are logged as before, but no drop follows them.
    BoardRunning = 1;
    Run(*part, CodeBuilder(part->CodeList)
                   .Statement({OpPushInt, 5, OpPushInt, 0, OpPushInt, 0, OpGetImage, -1, OpDiscard, 1}));
    EXPECT_EQ(pixels, (std::vector<std::string>{"read 0,0", "read 1,0", "read 0,1", "read 1,1"}));
}

// --- @GetBackImage, @GetViewImage ---

class DrawCommandSampleAreaTest : public DrawCommandTest {
protected:
    DrawCommandSampleAreaTest() {
        board->Width = 200;
        board->Height = 200;
        // Behind: green grows by 10 per pixel of distance (|x| + |y|) from the board's centre,
        // blue falls as green grows.
        TObj& back = AddPart("Back", KindImage);
        back.Width = 40;
        back.Height = 40;
        // Green fits its byte up to a distance of 25 pixels. Tests that measure green must stay
        // within that; the farthest, at (13, -3), gives 160.
        back.KindData = std::make_unique<Painter>(back, [](std::int32_t x, std::int32_t y) {
            const std::uint32_t g = static_cast<std::uint32_t>(10 * (std::abs(x) + std::abs(y)));
            return 0xFF000000u | 200u << 16 | g << 8 | (255u - g);
        });
        // In front: a blue square of 10 × 10 at the centre.  The part the commands measure around.
        probe = &AddPart("Probe", KindImage);
        probe->Width = 10;
        probe->Height = 10;
        probe->KindData =
            std::make_unique<Painter>(*probe, [](std::int32_t, std::int32_t) { return 0xFF0000FFu; });
    }

    std::int32_t Sample(TObj& on, std::int32_t op, std::int32_t mode, double x, double y,
                        std::int32_t radius) {
        // Switched first: Real and RunForInt work on the current part, and the closing -1 means
        // that part too.
        part = &on;
        return RunForInt(
            {OpPushInt, mode, OpPushDouble, Real(x), OpPushDouble, Real(y), OpPushInt, radius, op, -1});
    }

    TObj* probe = nullptr;
};

TEST_F(DrawCommandSampleAreaTest, BackImageMeasuresWhatLiesBehindThePart) {
    struct Case {
        const char* what;
        std::int32_t mode;
        double x, y;
        std::int32_t radius;
        std::int64_t expected;
    };
    // Were Probe itself included, green would be 0 around the centre. The packed minima come from
    // different pixels: green 0 at the centre, blue 255 - 50 = 205 = 0xCD at distance 5, red 200 =
    // 0xC8 throughout. (2.6, -1.6) rounds to (3, -2) and so to 50; cutting the fractions off would
    // give (2, -1) and 30.
    const std::vector<Case> cases = {
        // 3 × 3 disc: 0 once, 10 four times, 20 four times; 120 / 9 by integer division.
        {"mean green", 2, 0, 0, 2, 13},
        // Radius 4 leaves the corners (±3, ±3) of the 7 × 7 square out: largest green 50, not 60.
        {"maximum green", 7, 0, 0, 4, 50},
        {"per-channel minima packed", 14, 0, 0, 4, static_cast<std::int32_t>(0xFFC800CDu)},
        {"maximum alpha", 5, 0, 0, 3, 255},
        {"minimum red", 11, 0, 0, 3, 200},
        // Radius 0 and 1 sample the single pixel under the point; y is up, the board's rows down.
        {"radius 0", 2, 3, -2, 0, 50},
        {"radius 1", 2, 3, -2, 1, 50},
        {"rounded to the nearest pixel", 2, 2.6, -1.6, 1, 50},
        {"negative mode", -1, 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sample(*probe, OpGetBackImage, c.mode, c.x, c.y, c.radius), c.expected) << c.what;
    }
}

TEST_F(DrawCommandSampleAreaTest, ViewImageMeasuresWhatIsSeen) {
    EXPECT_EQ(Sample(*probe, OpGetViewImage, 4, 0, 0, 2), static_cast<std::int32_t>(0xFF0000FFu));
    EXPECT_EQ(Sample(*probe, OpGetViewImage, 3, 0, 0, 3), 255);
    // Outside the blue square the picture behind shows.
    EXPECT_EQ(Sample(*probe, OpGetViewImage, 2, 12, 0, 1), 120);
}

TEST_F(DrawCommandSampleAreaTest, PointsOfANestedPartAreTakenWhereTheyLieOnTheBoard) {
    TObj& group = AddPart("Group");
    group.X = 10;
    group.Y = -3;
    TObj& inner = *new TObj(&group, "Inner", KindControl, -1);
    inner.X = 2;
    // (1, 0) of Inner is (13, -3) on the board, where green is 10 × (13 + 3).
    EXPECT_EQ(Sample(inner, OpGetBackImage, 2, 1, 0, 1), 160);
}

TEST_F(DrawCommandSampleAreaTest, AHugeRadiusIsHeldToTheLargestDisc) {
    // The whole board and more: a picture of the maximum disc, not one of 2^31 pixels a side.
    EXPECT_EQ(Sample(*probe, OpGetBackImage, 5, 0, 0, 0x7FFFFFFF), 255);
}

// --- Load ---

class DrawCommandLoadTest : public DrawCommandTest {
protected:
    // The ASSERT macros return from the function they stand in and need it to be void, so this
    // cannot move to the constructor.
    void SetUp() override {
        char pattern[] = "/tmp/tallisk-load-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = std::string(pattern) + "/";
        savedTemp_ = ProgramTempFolder;
        savedBase_ = BaseFolder;
        ProgramTempFolder = folder + "temp";
        BaseFolder = folder + "base";
        platform::MakeDirectories(folder + "base");
        platform::MakeDirectories(folder + "doc/sub");
        fileM_ = std::make_unique<TFileM>(std::uint64_t{8} << 30);
    }
    void TearDown() override {
        // The board's PFile was made by fileM_, so it is released before its maker.
        board->PFile.reset();
        fileM_.reset();
        ProgramTempFolder = savedTemp_;
        BaseFolder = savedBase_;
        std::system(("rm -rf '" + folder + "'").c_str());
    }

    // Creates an empty file and lets go of it on return; a handle left open would make Load report
    // the file as in use. A failed ASSERT leaves only this method, not the calling test.
    void Touch(const std::string& path) {
        platform::File f = platform::File::Open(path, platform::Access::ReadWrite, platform::ShareMode::None,
                                                platform::Disposition::CreateAlways);
        ASSERT_TRUE(f.IsOpen()) << path;
    }
    // The board was opened from and saved to these files.
    void SetDocumentPaths(const std::string& saved, const std::string& opened) {
        board->PFile = fileM_->NewPFile("");
        board->PFile->SavePath = saved;
        board->PFile->OpenPath = opened;
    }
    // Message lines are cleared first and so belong to this call, while the boxes shown and the
    // launch queue add up over calls. The result is 0 whether the file is opened or refused.
    void Load(const std::string& name, const std::string& parameters) {
        forms.lines.clear();
        EXPECT_EQ(RunForInt({OpPushString, Str(name), OpPushString, Str(parameters), OpLoad}), 0);
    }
    // A copy to be started takes two entries: the program's path, then its arguments as one line.
    const std::vector<std::string>& Queue() const { return fileM_->LaunchQueue().Entries(); }
    // The message window's line for the running part.
    static std::string Line(const std::string& text) { return "Board/P >> " + text; }

    std::string folder;

private:
    std::unique_ptr<TFileM> fileM_;
    std::string savedTemp_;
    std::string savedBase_;
};

TEST_F(DrawCommandLoadTest, ABoardDocumentStartsTheProgramWithThePathAsOneArgumentOnceTheUserSaysYes) {
    SetDocumentPaths(folder + "doc/board.jpeg", folder + "elsewhere/board.jpeg");
    Touch(folder + "doc/sub/Next Board.BHN");
    // Asked first, "No" the default: Enter alone starts nothing.
    Load(" sub/Next Board.BHN ", "");
    ASSERT_EQ(ui.boxes.Shown().size(), 1u);
    EXPECT_EQ(ui.boxes.Shown()[0].defaultResult, platform::mrNo);
    // The spaces around the name are trimmed, the one inside it is kept, and the path is resolved
    // against the saved folder.
    EXPECT_NE(ui.boxes.Shown()[0].text.find(folder + "doc/sub/Next Board.BHN"), std::string::npos);
    EXPECT_TRUE(Queue().empty());
    // Script words that the new copy or the window system would take as options are left out.
    ui.boxes.Answer(platform::mrYes);
    // Of the parameters only 3 and the quoted pair arrive; words starting with a slash or dash and
    // the row of asterisks are dropped. The spaces inside the path and the quotes must not split
    // an argument.
    Load(" sub/Next Board.BHN ", "/EditLink*x:1 3 -platformpluginpath /tmp/evil *** \"two words\"");
    EXPECT_TRUE(forms.lines.empty());
    ASSERT_EQ(Queue().size(), 2u);
    EXPECT_EQ(Queue()[0], platform::ProgramFilePath());
    EXPECT_EQ(platform::SplitArguments(Queue()[1]),
              (std::vector<std::string>{folder + "doc/sub/Next Board.BHN", "3", "two words"}));
}

TEST_F(DrawCommandLoadTest, RelativeNamesLieInTheFirstExistingDocumentFolder) {
    struct Case {
        const char* what;
        std::string saved, opened, name, expected;
    };
    // None of these files is created, so the message quotes the path that Load worked out. A colon
    // marks a complete name only if no question mark comes before it: C:/x.jpeg stays as it is,
    // x.jpeg?a:b is joined to the folder.
    const std::vector<Case> cases = {
        {"saved folder", folder + "doc/b.jpeg", folder + "gone/b.jpeg", "x.jpeg", folder + "doc/x.jpeg"},
        {"leading slash dropped", folder + "doc/b.jpeg", "", "/x.jpeg", folder + "doc/x.jpeg"},
        {"backslash separators", folder + "doc/b.jpeg", "", "sub\\x.jpeg", folder + "doc/sub/x.jpeg"},
        {"saved folder missing: opened folder", folder + "gone/b.jpeg", folder + "doc/sub/b.jpeg", "x.jpeg",
         folder + "doc/sub/x.jpeg"},
        {"no file names: base folder", "", "", "x.jpeg", folder + "base/x.jpeg"},
        {"drive letter kept", folder + "doc/b.jpeg", "", "C:/x.jpeg", "C:/x.jpeg"},
        {"query before the colon: relative", folder + "doc/b.jpeg", "", "x.jpeg?a:b",
         folder + "doc/x.jpeg?a:b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetDocumentPaths(c.saved, c.opened);
        Load(c.name, "");
        EXPECT_EQ(forms.lines, std::vector<std::string>{
                                   Line("Load関数で呼び出すファイル " + c.expected + " が見つかりません。")});
        EXPECT_TRUE(Queue().empty());
    }
}

// A full path opens the file it names, not a file of that name below the board's folder.
TEST_F(DrawCommandLoadTest, AFullPathNamesTheFileWhereItIs) {
    SetDocumentPaths(folder + "doc/b.jpeg", "");
    platform::MakeDirectories(folder + "photos");
    Touch(folder + "photos/run.jpeg");
    // The file exists under this full path. The name /x.jpeg in the table above also starts with a
    // slash, yet is looked for below doc.
    Load(folder + "photos/run.jpeg", "");
    EXPECT_TRUE(forms.lines.empty()) << forms.lines.front();
    ASSERT_EQ(ui.boxes.Shown().size(), 1u) << "the copy of the program was not offered";
    EXPECT_NE(ui.boxes.Shown()[0].text.find(folder + "photos/run.jpeg"), std::string::npos);
    EXPECT_EQ(ui.boxes.Shown()[0].text.find("doc/"), std::string::npos) << ui.boxes.Shown()[0].text;
}

TEST_F(DrawCommandLoadTest, OnlyBoardDocumentsAreOpened) {
    SetDocumentPaths(folder + "doc/b.jpeg", "");
    Touch(folder + "doc/x.jpg");
    // Only x.jpg is created, yet all five names give the same message, so the type is judged
    // before existence. What counts is the last extension of the file's own name: x.jpeg.sh, a
    // bare jpeg and a folder called sub.jpeg do not pass.
    for (const std::string name : {"x.jpg", "x.exe", "x.jpeg.sh", "jpeg", "sub.jpeg/x"}) {
        Load(name, "");
        EXPECT_EQ(forms.lines, std::vector<std::string>{
                                   Line("ファイル " + folder + "doc/" + name + " はLoad関数の対象外です。")});
        EXPECT_TRUE(Queue().empty());
    }
}

TEST_F(DrawCommandLoadTest, AFileHeldByAnotherProgramIsNotOpened) {
    SetDocumentPaths(folder + "doc/b.jpeg", "");
    Touch(folder + "doc/held.jpeg");
    // Opened without sharing and kept until the test ends, so the file is still held while Load
    // runs.
    platform::File holder =
        platform::File::Open(folder + "doc/held.jpeg", platform::Access::ReadWrite, platform::ShareMode::None,
                             platform::Disposition::OpenExisting);
    ASSERT_TRUE(holder.IsOpen());
    Load("held.jpeg", "");
    EXPECT_EQ(forms.lines, std::vector<std::string>{
                               Line("ファイル " + folder + "doc/held.jpeg は他のｱﾌﾟﾘｹｰｼｮﾝが使用中です。")});
    EXPECT_TRUE(Queue().empty());
}

TEST_F(DrawCommandLoadTest, OnlyTheFirstPendingLoadStartsACopyAndAsksOnce) {
    SetDocumentPaths(folder + "doc/b.jpeg", "");
    Touch(folder + "doc/one.jpeg");
    Touch(folder + "doc/two.jpeg");
    ui.boxes.Answer(platform::mrYes);
    // The two entries of the first Load stay pending, as nothing in the test starts them. The
    // later calls then neither ask nor add entries, whether they name another file or the same
    // one.
    Load("one.jpeg", "");
    Load("two.jpeg", "2");
    Load("one.jpeg", "");
    EXPECT_EQ(ui.boxes.Shown().size(), 1u) << "the later Loads wait for no question";
    ASSERT_EQ(Queue().size(), 2u);
    EXPECT_EQ(Queue()[0], platform::ProgramFilePath());
    EXPECT_EQ(platform::SplitArguments(Queue()[1]), std::vector<std::string>{folder + "doc/one.jpeg"});
}

}  // namespace
}  // namespace tallisk::test

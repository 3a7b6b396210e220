// Execution parts in action: what a launcher opens (only under the board's folder, never through
// a shell), the question before every launch, that only a click of the local user launches, the
// modes the variables choose and the recording parameters.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "DrawnKindsEnv.h"
#include "kinds/ExeLaunch.h"
#include "kinds/ExeObjData.h"
#include "kinds/ExeServices.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "platform/Launch.h"
#include "platform/SerialPort.h"
#include "platform/Ui.h"

namespace tallisk::test {
namespace {

// Supplies the board through the main window service: the code under test asks OpenBoard() for it
// and gets whatever the fixture put in the field.
class ShownBoard final : public TMainWindowServicesNone {
public:
    // A plain pointer that owns nothing. The fixture sets it to its root, which must outlive every
    // use through the service.
    TObj* board = nullptr;
    TObj* OpenBoard() override { return board; }
};

// Takes the place of the run service and writes launches down instead of performing them, so a
// test can tell from the record what a click or page change would have started.
class RecordingRun final : public TExeRunServicesNone {
public:
    std::vector<std::pair<std::string, std::string>> launched;
    // Runs parallel to launched: QueueLaunch appends to both, so hows[i] belongs to launched[i].
    std::vector<TLaunchHow> hows;
    // The simulated time that SimTime() hands out. A test sets it by hand, which makes a
    // recording's start time predictable.
    std::uint32_t now = 0;
    std::optional<std::uint32_t> SimTime() override { return now; }
    void QueueLaunch(const std::string& file, const std::string& parameters, TLaunchHow how) override {
        launched.emplace_back(file, parameters);
        hows.push_back(how);
    }
};

// Keeps the port text of each OpenPort call and opens nothing, so an empty list shows that no port
// was requested.
class SerialRecorder final : public TExeSerialModuleNone {
public:
    std::vector<std::string> opened;
    void OpenPort(TObj&, const std::string& portText) override { opened.push_back(portText); }
};

// A board folder F with doc.txt, sub/doc.txt, a program and a link that leads out of F.
class BoardFolder {
public:
    BoardFolder() {
        // mkdtemp writes the generated name over the X characters, so the pattern has to be a
        // writable array and not a string literal.
        char pattern[] = "/tmp/tallisk-exe-XXXXXX";
        path = ::mkdtemp(pattern);
        // The tests compare targets as plain strings, while the planner resolves links. Without
        // the canonical form here, a temporary directory reached through a link would make equal
        // paths look different.
        path = platform::CanonicalPath(path);
        platform::MakeDirectories(path + "/sub");
        platform::WriteFileAtomically(path + "/sub/doc.txt", "sub");
        platform::WriteFileAtomically(path + "/sub/only.txt", "only");
        platform::WriteFileAtomically(path + "/doc.txt", "top");
        platform::WriteFileAtomically(path + "/tool.sh", "#!/bin/sh\nexit 0\n");
        ::chmod((path + "/tool.sh").c_str(), 0700);
        // The result is stored only because symlink's return value may not be ignored without a
        // compiler warning. If the link were not made, the rows and tests that go through "out"
        // would fail by themselves.
        [[maybe_unused]] const int linked = ::symlink("/etc", (path + "/out").c_str());
    }
    // rm does not follow symbolic links while it recurses, so "out" is removed as a link and /etc
    // stays untouched.
    ~BoardFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

TEST(ExeLaunchPlanTest, NamesAreLookedUpUnderTheBoardFolderAndNeverLeaveIt) {
    BoardFolder f;
    const std::string folder = f.path + "/";
    // Each row is a name and the plan expected for it. "x/sub/doc.txt" has the tails "doc.txt" and
    // "sub/doc.txt"; both exist, and the shorter one gives the file at the top. "only.txt" exists
    // only in sub, so there the tail has to grow to "sub/only.txt", with backslashes counting as
    // separators. "x/out/hostname" finds nothing until "out/hostname", which the link resolves to
    // /etc/hostname, outside the folder.
    struct Case {
        const char* name;
        TLaunchPlan::Kind kind;
        std::string target;
    } cases[] = {
        // The shortest existing tail wins.
        {"x/sub/doc.txt", TLaunchPlan::Kind::Open, f.path + "/doc.txt"},
        {"lesson\\sub\\only.txt", TLaunchPlan::Kind::Open, f.path + "/sub/only.txt"},
        {"sub/../doc.txt", TLaunchPlan::Kind::Open, f.path + "/doc.txt"},
        // A tail that resolves outside the folder is refused, however it gets there.
        {"x/out/hostname", TLaunchPlan::Kind::Refused, "/etc/hostname"},
        {"../../../../../../etc/hostname", TLaunchPlan::Kind::Refused, "/etc/hostname"},
        // Web links go to the opener as they are, never looked up in the folder.
        {"https://example.org/sub/doc.txt", TLaunchPlan::Kind::Open, "https://example.org/sub/doc.txt"},
        {"*CaptureImage.sys", TLaunchPlan::Kind::Nothing, ""},
        {"   ", TLaunchPlan::Kind::Nothing, ""},
        // A bare name is a program on PATH, else the file of that name in the folder.
        {"doc.txt", TLaunchPlan::Kind::Open, f.path + "/doc.txt"},
        {"tool.sh", TLaunchPlan::Kind::Start, f.path + "/tool.sh"},
        {"sub", TLaunchPlan::Kind::Open, f.path + "/sub"},
        {"sh", TLaunchPlan::Kind::Start, platform::FindProgramOnPath("sh")},
        // Neither on PATH nor in the folder: the launch reports the missing file by its name.
        {"missing.txt", TLaunchPlan::Kind::Start, "missing.txt"},
        {"..", TLaunchPlan::Kind::Start, ".."},
    };
    for (const Case& c : cases) {
        // The folder is passed with its closing slash, as in the other direct calls of PlanLaunch
        // here.
        const TLaunchPlan plan = PlanLaunch(c.name, "", folder);
        EXPECT_EQ(plan.What, c.kind) << c.name;
        EXPECT_EQ(plan.Target, c.target) << c.name;
    }
}

TEST(ExeLaunchPlanTest, ProgramsGetTheirArgumentsSplitByTheOneRuleAndTheQuestionShowsThem) {
    BoardFolder f;
    // Quotes group words, but ";" and "$HOME" are ordinary text: the expected list has five
    // arguments, with ";rm" and "$HOME" unchanged, because no shell ever interprets them.
    const TLaunchPlan local = PlanLaunch("x/tool.sh", "one \"two words\" ;rm -rf $HOME", f.path + "/");
    ASSERT_EQ(local.What, TLaunchPlan::Kind::Start);
    EXPECT_EQ(local.Target, f.path + "/tool.sh");
    EXPECT_EQ(local.Arguments, (std::vector<std::string>{"one", "two words", ";rm", "-rf", "$HOME"}));
    std::string question = LaunchQuestion("board/launcher", local);
    // rfind with position 0 can match only at the very start, so this checks a prefix: who is
    // asking comes before what is asked.
    EXPECT_EQ(question.rfind("【board/launcher】(実行部品) からの実行要求です。\n\n", 0), 0u) << question;
    // The question is wrapped at a fixed width and the folder's path varies, so a break could fall
    // inside the expected text. Removing the newlines makes the search independent of the
    // wrapping.
    std::erase(question, '\n');
    EXPECT_NE(
        question.find("\"" + f.path +
                      "/tool.sh one \"two words\" ;rm -rf $HOME\"をプログラムとして実行してよろしいですか？"),
        std::string::npos)
        << question;
    // Documents take no arguments: the opener gets the file alone.
    const TLaunchPlan document = PlanLaunch("x/doc.txt", "--evil", f.path + "/");
    EXPECT_EQ(document.What, TLaunchPlan::Kind::Open);
    EXPECT_TRUE(document.Parameters.empty());
}

// Control characters and direction overrides in a name would make the question say something
// other than what runs ("evil<RLO>txt.exe" reads as "evilexe.txt"): they are shown escaped.
TEST(ExeLaunchPlanTest, TheQuestionShowsControlAndDirectionCharactersEscaped) {
    // The plan is filled in by hand, so the characters reach the question without any file of that
    // name having to exist.
    TLaunchPlan plan;
    plan.What = TLaunchPlan::Kind::Start;
    plan.Target = "/b/evil\u202Etxt.sh";
    plan.Arguments = {"a\nb"};
    plan.Parameters = "\"a\nb\"";
    std::string question = LaunchQuestion("board/\u2066part\x1B", plan);
    // This removes raw newlines only. Had the one inside the argument been left unescaped, it
    // would vanish here too and leave "ab", so finding "a<U+000A>b" below proves that it was
    // escaped.
    std::erase(question, '\n');
    EXPECT_NE(question.find("【board/<U+2066>part<U+001B>】"), std::string::npos) << question;
    EXPECT_NE(question.find("/b/evil<U+202E>txt.sh"), std::string::npos) << question;
    EXPECT_NE(question.find("a<U+000A>b"), std::string::npos) << question;
    EXPECT_EQ(question.find("\u202E"), std::string::npos);
}

TEST(ExeLaunchPlanTest, TheQuestionIsCutIntoLinesOf71Characters) {
    TLaunchPlan plan;
    plan.What = TLaunchPlan::Kind::Open;
    plan.Target = std::string(100, 'a');
    const std::string question = LaunchQuestion("p", plan);
    // The opening quote counts towards the width: 1 + 70 letters fill the first 71 characters. The
    // other 30 letters, the closing quote and the 12 characters of the question make 43, which fit
    // on the second line.
    const std::string second =
        "\"" + std::string(70, 'a') + "\n" + std::string(30, 'a') + "\"を開いてよろしいですか？\n";
    EXPECT_EQ(question, "【p】(実行部品) からの実行要求です。\n\n" + second);
}

// Gives each test a running board whose launches, ports and message boxes are recorded. A test
// sets variables on a part or on the board, triggers a hook such as OnLocalUserClick, and then
// compares the recorders with the boxes shown.
class ExeActionsTest : public DrawnKindsEnv {
protected:
    ExeActionsTest() {
        RegisterExeKind();
        shown.board = root.get();
        services.Install<TMainWindowServices>(shown);
        services.Install<TExeRunServices>(run);
        services.Install<TExeSerialModule>(serial);
        // Marks the board as running. The page-change test sets it to 0 to get edit mode, where
        // launchers do nothing.
        BoardRunning = 1;
    }
    ~ExeActionsTest() override {
        // The parts go first, while their kind is still registered and the recorders, which are
        // members destroyed after this body, still exist.
        root.reset();
        UnregisterKindData(KindExe);
    }

    // Makes a 64 by 64 part of the launcher kind under the root and gives it its command line and
    // arguments. The mode is not worked out here: tests that depend on it call UpdateMode()
    // themselves.
    TObj& NewLauncher(const std::string& commandLine, const std::string& arguments = "") {
        TObj& part = *new TObj(root.get(), "exe", KindExe, 0);
        part.Width = part.Height = 64;
        part.KindData->ReopenFiles();
        SetVariable(part, "_CommandLine$", commandLine);
        SetVariable(part, "_CommandArg$", arguments);
        return part;
    }
    // Sets a string variable, or creates it if the name is not there yet. VarList is flat: a name
    // at an even index, its value in the entry after it. Names are compared exactly, including
    // case.
    static void SetVariable(TObj& part, const std::string& name, const std::string& text) {
        // Steps by pairs; the test on i + 1 keeps the access to the value inside the list.
        for (std::size_t i = 0; i + 1 < part.VarList.size(); i += 2) {
            if (part.VarList[i].Text == name) {
                // Only the text is replaced. The value keeps its type, sizes and owner.
                part.VarList[i + 1].Value->Current.Strings = {text};
                return;
            }
        }
        // A new variable is a one-dimensional string array of size 1, so Strings must hold exactly
        // one element to agree with SetSizes.
        auto value = std::make_unique<TValData>();
        value->Owner = &part;
        value->DimCount = 1;
        value->ConvertType(ValString);
        value->SetSizes(1, 0, 0, 0);
        value->Current.Strings = {text};
        part.VarList.emplace_back(name, 1 << 20 | 1 << 28 | ValString);
        // The value's entry is added empty and then handed the value by move, which leaves the
        // list as its owner. It must directly follow the name, or the lookup above would pair the
        // wrong entries.
        part.VarList.emplace_back("");
        part.VarList.back().SetOwned(std::move(value));
    }
    static TExeObjData& Exe(TObj& part) { return DataOf<TExeObjData>(part); }

    platform::ServiceInstallations services;
    ShownBoard shown;
    RecordingRun run;
    SerialRecorder serial;
    BoardFolder folder;
};

TEST_F(ExeActionsTest, AClickAsksEveryTimeAndYesToAllCoversOnlyThatLaunchForTheRun) {
    // Only the folder part of this path matters to the lookup; board.jpeg itself is never created.
    Container().CurrentPath = folder.path + "/board.jpeg";
    TObj& part = NewLauncher("x/doc.txt");
    // Enter alone answers the question with its default, which starts nothing.
    EXPECT_TRUE(part.KindData->OnLocalUserClick());
    ASSERT_EQ(ui.boxes.Shown().size(), 1u);
    EXPECT_EQ(ui.boxes.Shown()[0].defaultResult, platform::mrNo);
    EXPECT_TRUE(run.launched.empty()) << "No launches nothing";
    // Emptying the list restarts the count, so the two questions that follow, answered Yes and Yes
    // to all, make the 2 expected below.
    ui.boxes.Clear();
    ui.boxes.Answer(platform::mrYes);
    part.KindData->OnLocalUserClick();
    ASSERT_EQ(run.launched.size(), 1u);
    EXPECT_EQ(run.launched[0].first, folder.path + "/doc.txt");
    EXPECT_EQ(run.hows[0], TLaunchHow::Open) << "the document is opened, as the question said";
    ui.boxes.Answer(platform::mrYesToAll);
    part.KindData->OnLocalUserClick();
    const std::size_t asked = ui.boxes.Shown().size();
    EXPECT_EQ(asked, 2u);
    // No answer is prepared for this click, and the launch still happens: Yes, Yes to all and this
    // one add up to three.
    part.KindData->OnLocalUserClick();
    EXPECT_EQ(ui.boxes.Shown().size(), asked) << "Yes to all: the same launch goes without a question";
    EXPECT_EQ(run.launched.size(), 3u);
    // Another target asks again.
    SetVariable(part, "_CommandLine$", "x/sub/only.txt");
    ui.boxes.Answer(platform::mrYes);
    part.KindData->OnLocalUserClick();
    EXPECT_EQ(ui.boxes.Shown().size(), asked + 1);
    // A new run asks again.
    SetVariable(part, "_CommandLine$", "x/doc.txt");
    // Resets the memory of Yes to all. The target is again the one it covered, so a new question
    // can only come from the reset.
    run.SetExecRunMemo(0);
    ui.boxes.Answer(platform::mrNo);
    part.KindData->OnLocalUserClick();
    EXPECT_EQ(ui.boxes.Shown().size(), asked + 2);
}

// The name has no folder part, so it is tried as a program on PATH first and then found beside the
// board. What gets queued is the full path, which does not depend on the current directory of the
// process.
TEST_F(ExeActionsTest, ABareNameBesideTheBoardIsQueuedByItsFullPath) {
    Container().CurrentPath = folder.path + "/board.jpeg";
    TObj& part = NewLauncher("doc.txt");
    ui.boxes.Answer(platform::mrYes);
    part.KindData->OnLocalUserClick();
    ASSERT_EQ(run.launched.size(), 1u);
    EXPECT_EQ(run.launched[0].first, folder.path + "/doc.txt");
}

// A launcher whose page comes back to its first one opens its target, after asking as a click
// does; a TCP-server part does the same.  Pages that a peer or a recording turned, and edit mode,
// launch nothing.
TEST_F(ExeActionsTest, APageChangeLaunchesAfterAskingButNeverForPeersRecordingsOrInEditMode) {
    Container().CurrentPath = folder.path + "/board.jpeg";
    TObj& part = NewLauncher("x/doc.txt");
    // The argument tells who turned the page. A null one and the part itself both lead to a
    // question; the recording part further down does not.
    part.KindData->OnPageChanged(nullptr);
    ASSERT_EQ(ui.boxes.Shown().size(), 1u);
    EXPECT_EQ(ui.boxes.Shown()[0].defaultResult, platform::mrNo);
    EXPECT_TRUE(run.launched.empty()) << "No launches nothing";
    ui.boxes.Answer(platform::mrYes);
    part.KindData->OnPageChanged(&part);
    ASSERT_EQ(run.launched.size(), 1u);
    EXPECT_EQ(run.launched[0].first, folder.path + "/doc.txt");

    // A part of the recording kind stands for a replay. The count of boxes stays at 2, so the page
    // change was dropped before any question.
    TObj& recorder = *new TObj(root.get(), "rec", KindRecording, 0);
    part.KindData->OnPageChanged(&recorder);
    EXPECT_EQ(ui.boxes.Shown().size(), 2u) << "a replayed page asked";

    SetVariable(part, "_TCPServer$", "1");
    // Mode is derived from the variables and does not follow them by itself, so it is recomputed
    // after each change to _TCPServer$.
    Exe(part).UpdateMode();
    EXPECT_EQ(Exe(part).Mode, TExeObjData::ModeTcpServer);
    part.KindData->OnPageChanged(nullptr);
    EXPECT_EQ(ui.boxes.Shown().size(), 3u) << "the TCP-server part did not launch like a launcher";
    SetVariable(part, "_TCPServer$", "");
    Exe(part).UpdateMode();

    // A launcher that a click sends through its pages asks when it is back on its first page,
    // not at the click as well.
    part.InsertPage(1, "OPEN", -1);
    part.Settings.MouseByte() = 3;
    // In contrast to the plain click in the first test, which returned true, this one returns
    // false and shows no box: the launch is left to the page change.
    EXPECT_FALSE(part.KindData->OnLocalUserClick());
    EXPECT_EQ(ui.boxes.Shown().size(), 3u) << "the click asked before the pages came back";

    // Both ways to a launch, page change and click, are tried in edit mode, and the count must
    // stay where it was.
    BoardRunning = 0;
    part.KindData->OnPageChanged(nullptr);
    EXPECT_FALSE(part.KindData->OnLocalUserClick());
    EXPECT_EQ(ui.boxes.Shown().size(), 3u) << "edit mode asked";
}

TEST_F(ExeActionsTest, ANameLeadingOutOfTheBoardFolderIsRefusedWithAMessage) {
    Container().CurrentPath = folder.path + "/board.jpeg";
    TObj& part = NewLauncher("x/out/hostname");
    part.KindData->OnLocalUserClick();
    // The only box is the refusal, whose text says that the target lies outside the board's
    // folder. No launch question comes before or after it.
    ASSERT_EQ(ui.boxes.Texts().size(), 1u);
    EXPECT_NE(ui.boxes.Texts()[0].find("ボードのフォルダの外"), std::string::npos);
    EXPECT_TRUE(run.launched.empty());
}

// What a script left to start when the board closes is never run unasked: the question names
// exactly what opens or runs, and only Yes launches it, on the closing thread.
TEST_F(ExeActionsTest, TheExitLaunchIsAskedForAndRunsOnlyOnYes) {
    Container().CurrentPath = folder.path + "/board.jpeg";
    // The asked text is compared after the newlines are removed. In the row answered No, target
    // and parameters stay empty because nothing is launched to compare them with.
    struct Case {
        const char* commandLine;
        const char* arguments;
        int answer;
        std::string target;
        std::string parameters;
        std::string asked;
    } cases[] = {
        {"x/doc.txt", "", platform::mrYes, folder.path + "/doc.txt", "",
         "\"" + folder.path + "/doc.txt\"を開いてよろしいですか？"},
        {"x/doc.txt", "", platform::mrNo, "", "", "を開いてよろしいですか？"},
        {"tool.sh", "one \"two words\"", platform::mrYes, folder.path + "/tool.sh", "one \"two words\"",
         "\"" + folder.path + "/tool.sh one \"two words\"\"をプログラムとして実行してよろしいですか？"},
    };
    for (const Case& c : cases) {
        // These variables belong to the board itself, not to a launcher part, so they are set on
        // the root.
        SetVariable(*root, "_ExitCommandLine$", c.commandLine);
        SetVariable(*root, "_ExitCommandArg$", c.arguments);
        const TExitLaunch exit = PlanExitLaunch(*root);
        std::vector<std::pair<std::string, std::string>> launched;
        std::vector<TLaunchHow> hows;
        // Boxes pile up over the rows, so each row compares with the count before it instead of
        // with 1.
        const std::size_t before = ui.boxes.Shown().size();
        ui.boxes.Answer(c.answer);
        const bool ran =
            RunExitLaunch(exit, [&](const std::string& file, const std::string& parameters, TLaunchHow how) {
                launched.emplace_back(file, parameters);
                hows.push_back(how);
                return std::string();
            });
        ASSERT_EQ(ui.boxes.Shown().size(), before + 1) << c.commandLine;
        EXPECT_EQ(ui.boxes.Shown().back().defaultResult, platform::mrNo);
        std::string question = ui.boxes.Texts().back();
        EXPECT_EQ(question.rfind("【R】(ボードの終了時) からの実行要求です。\n\n", 0), 0u) << question;
        std::erase(question, '\n');
        EXPECT_NE(question.find(c.asked), std::string::npos) << question;
        EXPECT_EQ(ran, c.answer == platform::mrYes);
        if (c.answer == platform::mrYes) {
            ASSERT_EQ(launched.size(), 1u);
            EXPECT_EQ(launched[0].first, c.target);
            EXPECT_EQ(launched[0].second, c.parameters);
            // The manner follows from the plan: a program is started, while a document is opened.
            EXPECT_EQ(hows[0],
                      exit.Plan.What == TLaunchPlan::Kind::Start ? TLaunchHow::Start : TLaunchHow::Open);
        } else {
            EXPECT_TRUE(launched.empty());
        }
    }
    // Nothing run by the launchers' page hook either.
    EXPECT_TRUE(run.launched.empty());
}

TEST_F(ExeActionsTest, AnExitLaunchOutOfTheBoardFolderIsRefusedAndNoneLeftAsksNothing) {
    Container().CurrentPath = folder.path + "/board.jpeg";
    int launches = 0;
    const auto count = [&](const std::string&, const std::string&, TLaunchHow) {
        ++launches;
        return std::string();
    };
    // The root has no exit variables at this point, so the plan is empty: the result is false and
    // no box appears.
    EXPECT_FALSE(RunExitLaunch(PlanExitLaunch(*root), count));
    EXPECT_TRUE(ui.boxes.Shown().empty()) << "a board that left nothing asks nothing";
    SetVariable(*root, "_ExitCommandLine$", "x/out/hostname");
    EXPECT_FALSE(RunExitLaunch(PlanExitLaunch(*root), count));
    // Refusal also returns false, but it does show a message. That box is what distinguishes it
    // from the empty case above.
    ASSERT_EQ(ui.boxes.Texts().size(), 1u);
    EXPECT_NE(ui.boxes.Texts()[0].find("ボードのフォルダの外"), std::string::npos);
    EXPECT_EQ(launches, 0);
}

TEST_F(ExeActionsTest, TheVariablesChooseTheMode) {
    // The odd capitals show that the special name is recognised whatever its case.
    TObj& part = NewLauncher("*capTUREimage.sys");
    Exe(part).UpdateMode();
    EXPECT_EQ(Exe(part).Mode, TExeObjData::ModeCamera);
    EXPECT_EQ(Exe(part).Live, 1);
    SetVariable(part, "_CommandLine$", "a.txt");
    // The command line is still set to a file, yet the device variable decides the mode. The
    // blanks around the name do not prevent that.
    SetVariable(part, "_USBDevice$", " ttyUSB0 ");
    Exe(part).UpdateMode();
    EXPECT_EQ(Exe(part).Mode, TExeObjData::ModeSerial);
    EXPECT_EQ(Exe(part).Live, 1) << "never cleared";
}

TEST_F(ExeActionsTest, OnlyTerminalDevicesAreOpenedAsSerialPorts) {
    TObj& part = NewLauncher("");
    part.PageList.emplace_back();
    part.CurPage = 1;
    // /dev/null is a character device but not a terminal, so being a device file is not enough.
    // UpdateMode must show the message and never reach OpenPort.
    SetVariable(part, "_USBDevice$", "/dev/null");
    Exe(part).UpdateMode();
    EXPECT_TRUE(serial.opened.empty());
    ASSERT_EQ(ui.boxes.Texts().size(), 1u);
    EXPECT_NE(ui.boxes.Texts()[0].find("シリアルポートではない"), std::string::npos);
    EXPECT_FALSE(platform::IsSerialDevice("/dev/null"));
    EXPECT_FALSE(platform::IsSerialDevice("/etc/hostname"));
}

// The text reads as interval, comma, width x height. Sizes are held between 160 by 120 and the
// part's own size, here 640 by 480: "2000x20" becomes 640 by 120. Text that is no number gives
// 0.01 and the smallest frame, and so does a negative value. 9999999999 does not fit in 32 bits
// and still ends at the upper limit, 480.
TEST_F(ExeActionsTest, TheRecordingTextGivesIntervalAndFrameSize) {
    struct Case {
        const char* text;
        double interval;
        std::int32_t width, height;
    } cases[] = {
        {"0.5,2000x20", 0.5, 640, 120},
        {"abc", 0.01, 160, 120},
        {" 2e-1 , 320 x 240", 0.2, 320, 240},
        {"-3,-5x9999999999", 0.01, 160, 480},
    };
    for (const Case& c : cases) {
        TObj& part = NewLauncher("*CaptureImage.sys");
        // The part's size is the upper limit for the frame, so it has to be set before
        // StartRecording() reads it.
        part.Width = 640;
        part.Height = 480;
        part.Text = c.text;
        // The recording takes its start from the simulated time, so 70 must come back in
        // RecordingStart.
        run.now = 70;
        Exe(part).StartRecording();
        EXPECT_DOUBLE_EQ(Exe(part).RecordingInterval, c.interval) << c.text;
        EXPECT_EQ(Exe(part).RecordingWidth, c.width) << c.text;
        EXPECT_EQ(Exe(part).RecordingHeight, c.height) << c.text;
        EXPECT_EQ(Exe(part).RecordingStart, 70);
        EXPECT_TRUE(Exe(part).Recording());
    }
}

}  // namespace
}  // namespace tallisk::test

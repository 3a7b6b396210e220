/*
 * Tests command-line parsing, the conversion of program arguments into such a line, the per-window
 * instance mutex, process id lookup and the stored name of the last saved file. The fixtures build
 * on one that makes a temporary folder and removes it afterwards, and two of them also point an
 * XDG variable into that folder so the tests stay away from the user's own files. Parsing tests
 * run tables of line endings against real files, because the outcome depends on which names exist.
 * Environment, current directory and program mode are process-wide, so tests that change them put
 * them back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/CommandLine.h"
#include "common/Globals.h"
#include "platform/Files.h"

namespace tallisk::test {
namespace {

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    // The name pointer is stored, not copied, so it must outlive the object; the callers here pass
    // string literals.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value has to be copied before setenv runs, because the pointer from getenv may
        // stop being valid once the variable changes.
        if (const char* old = std::getenv(name)) saved_ = old, had_ = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_, saved_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::string saved_;
    // Kept apart from saved_ because a variable set to an empty string must be restored as empty,
    // while one that was not set must be removed.
    bool had_ = false;
};

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/tallisk-cmdline-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    // The single quotes keep the folder as one shell word. GoogleTest calls TearDown even when the
    // test body failed, so the folder goes in that case too.
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

    // Returns the absolute path. The check is an EXPECT because the ASSERT macros return without a
    // value and cannot be used in a function that returns a string.
    std::string Touch(const std::string& name) {
        const std::string path = folder_ + "/" + name;
        EXPECT_TRUE(platform::WriteFileAtomically(path, "x"));
        return path;
    }

    std::string folder_;
};

// The program lives in the temporary folder, next to the boards that the command lines name.
class ParseCommandLineTest : public TempFolderTest {
protected:
    // The base SetUp must come first, since Touch writes into the folder it creates.
    void SetUp() override {
        TempFolderTest::SetUp();
        program_ = Touch("tallisk");
        Touch("board.jpeg");
        Touch("my board.jpeg");
        Touch("second.jpeg");
        Touch("標準設定.qzs");
        ASSERT_TRUE(platform::MakeDirectories(folder_ + "/lessons"));
    }
    // The rest is appended as it stands, so a caller supplies the space after the quoted program
    // name. The second argument is the program path, whose folder is used to look up relative
    // names.
    CommandLinePaths Parse(const std::string& rest) {
        return ParseCommandLine("\"" + program_ + "\"" + rest, program_);
    }
    std::string program_;
};

// Covers quoting, options, order and missing names in one table. For " my board.jpeg" no file
// called "my" exists, so the unquoted name grows past the space until "my board.jpeg" matches.
TEST_F(ParseCommandLineTest, DocumentsAndSettingsFiles) {
    struct Case {
        const char* rest;
        const char* document;  // relative to the folder; "<program>" for the program itself
        const char* settings;
    };
    const std::vector<Case> cases = {
        {" \"my board.jpeg\"", "my board.jpeg", ""},
        {" my board.jpeg", "my board.jpeg", ""},
        {" board.jpeg", "board.jpeg", ""},
        {" 標準設定.qzs board.jpeg", "board.jpeg", "標準設定.qzs"},
        {" board.jpeg 標準設定.qzs", "board.jpeg", ""},  // parsing ends at the document
        {" missing.jpeg", "<program>", ""},
        {" \"missing.jpeg\"", "<program>", ""},
        {" /H2 board.jpeg", "board.jpeg", ""},
        {" /EditLink \"my board.jpeg\"", "my board.jpeg", ""},
        {" /*1 board.jpeg", "board.jpeg", ""},
        {" /*2123,0,640,480,10", "<program>", ""},
        {" \"other.qzs\" 標準設定.qzs second.jpeg", "second.jpeg", "other.qzs"},
        // A missing unquoted name takes the rest of the line with it.
        {" other.qzs second.jpeg", "<program>", ""},
        {" board.jpeg second.jpeg", "board.jpeg", ""},
        {" tallisk board.jpeg", "board.jpeg", ""},  // the program itself is passed over
        {" lessons", "lessons", ""},
        {"   \"  board.jpeg  \"  ", "board.jpeg", ""},
        {" \"board.jpeg", "board.jpeg", ""},  // an unterminated quote ends at the end of the line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        const CommandLinePaths paths = Parse(c.rest);
        const std::string document = c.document;
        // Results are absolute paths, so the short names in the table get the folder in front: "
        // board.jpeg" must give folder_ + "/board.jpeg". With no usable document the program's own
        // path is expected.
        EXPECT_EQ(paths.Document, document == "<program>" ? program_ : folder_ + "/" + document);
        // An empty table entry means that no settings file was named and must compare with an
        // empty string, not with the bare folder.
        EXPECT_EQ(paths.Settings, *c.settings ? folder_ + "/" + c.settings : std::string());
    }
}

// A document named but not there is told apart from no document at all, so that start-up can say
// so instead of opening another board in its place.
TEST_F(ParseCommandLineTest, AMissingDocumentIsKeptWhenNoExistingOneIsNamed) {
    // The first missing name is the one kept, an existing document later in the line clears it,
    // and neither a missing settings file nor a run of asterisks counts as a missing document.
    struct Case {
        const char* rest;
        const char* missing;  // relative to the folder; empty for none
    };
    const Case cases[] = {
        {" \"missing.jpeg\"", "missing.jpeg"},
        {" \"missing.jpeg\" \"gone.jpeg\"", "missing.jpeg"},
        {" \"missing.jpeg\" board.jpeg", ""},
        {" board.jpeg", ""},
        {" \"other.qzs\"", ""},
        {" ****", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        const std::string missing = c.missing;
        // The missing name is also made absolute, so "missing.jpeg" is reported as a path inside
        // the program's folder.
        EXPECT_EQ(Parse(c.rest).Missing, missing.empty() ? missing : folder_ + "/" + missing);
    }
}

// An asterisk command fills Document just as long as no existing file is named: " **** board.jpeg"
// ends with the board, although the command came first. The words after "*****" do not change the
// result.
TEST_F(ParseCommandLineTest, NewBoardCommandsBecomeTheDocumentOnlyWithoutOne) {
    EXPECT_EQ(Parse(" ****").Document, "****");
    EXPECT_EQ(Parse(" ***** 800 600 title").Document, "*****");
    EXPECT_EQ(Parse(" * **").Document, "**");  // a later command replaces an earlier one
    EXPECT_EQ(Parse(" 標準設定.qzs ***").Document, "***");
    EXPECT_EQ(Parse(" 標準設定.qzs ***").Settings, folder_ + "/標準設定.qzs");
    EXPECT_EQ(Parse(" **** board.jpeg").Document, folder_ + "/board.jpeg");
}

TEST_F(ParseCommandLineTest, UnquotedPathEndsAtTheFirstPrefixThatNamesAFile) {
    // With this extra file the line that gave "my board.jpeg" in the table now stops at "my", the
    // shorter prefix. Quotes are then needed to reach the longer name.
    Touch("my");
    EXPECT_EQ(Parse(" my board.jpeg").Document, folder_ + "/my");
    EXPECT_EQ(Parse(" \"my board.jpeg\"").Document, folder_ + "/my board.jpeg");
}

TEST_F(ParseCommandLineTest, RelativeNamesAreLookedUpInTheProgramsFolderNotTheCurrentOne) {
    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    ASSERT_TRUE(platform::MakeDirectories(folder_ + "/elsewhere"));
    ASSERT_TRUE(platform::WriteFileAtomically(folder_ + "/elsewhere/only-here.jpeg", "x"));
    // The current directory now holds the named file while the program's folder does not, so a
    // lookup in the wrong place would find it and fail the test.
    ASSERT_EQ(::chdir((folder_ + "/elsewhere").c_str()), 0);
    const CommandLinePaths paths = Parse(" only-here.jpeg");
    // The directory is restored before the result is checked, and before TearDown removes the
    // folder the process would otherwise be standing in.
    ASSERT_EQ(::chdir(saved), 0);
    EXPECT_EQ(paths.Document, program_);
}

// Covers a line without even a program name and one with nothing after it. Both fall back to the
// path passed as the program.
TEST_F(ParseCommandLineTest, EmptyCommandLineGivesTheProgramItself) {
    EXPECT_EQ(ParseCommandLine("", program_).Document, program_);
    EXPECT_EQ(ParseCommandLine("", program_).Settings, "");
    EXPECT_EQ(Parse("").Document, program_);
}

TEST_F(ParseCommandLineTest, ArgumentsBecomeACommandLineThatNamesTheSameFiles) {
    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    // The relative argument "board.jpeg" is resolved against the current directory, unlike a
    // relative name in a command line, so the process has to stand in the folder during the
    // conversion.
    ASSERT_EQ(::chdir(folder_.c_str()), 0);
    const std::string absolute = folder_ + "/my board.jpeg";
    const std::vector<const char*> relative = {"tallisk", "/EditLink", "board.jpeg"};
    const std::vector<const char*> withAbsolute = {"tallisk", "/H1", "****", "標準設定.qzs",
                                                   absolute.c_str()};
    // The counts 3 and 5 must match the sizes of the vectors, which have no null entry at the end
    // as a real argv does.
    const std::string fromRelative = CommandLineFromArguments(3, relative.data());
    const std::string fromAbsolute = CommandLineFromArguments(5, withAbsolute.data());
    // Going back before parsing shows that the built lines hold absolute paths and no longer
    // depend on the current directory.
    ASSERT_EQ(::chdir(saved), 0);

    const std::string self = platform::ProgramFilePath();
    // The first argument is replaced by the running program's path, the option stays unquoted and
    // the file name becomes absolute and quoted.
    EXPECT_EQ(fromRelative, "\"" + self + "\" /EditLink \"" + folder_ + "/board.jpeg\"");
    EXPECT_EQ(ParseCommandLine(fromRelative).Document, folder_ + "/board.jpeg");
    const CommandLinePaths paths = ParseCommandLine(fromAbsolute);
    EXPECT_EQ(paths.Document, absolute);
    EXPECT_EQ(paths.Settings, folder_ + "/標準設定.qzs");

    // A missing board's absolute path is a name, not an option.
    const std::string gone = folder_ + "/gone.jpeg";
    const std::vector<const char*> missing = {"tallisk", "/H1", gone.c_str()};
    const CommandLinePaths missingPaths = ParseCommandLine(CommandLineFromArguments(3, missing.data()));
    // Without a second argument the parser falls back to the running program, which is why the
    // expected document is self here and not the fixture's program.
    EXPECT_EQ(missingPaths.Document, self);
    EXPECT_EQ(missingPaths.Missing, gone);
}

// Redirects the runtime folder, where the lock files live, so that windows of a program really
// running on the machine cannot affect the result.
class InstanceTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        runtime_ = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", folder_);
    }
    // The variable is restored first, so it does not name a folder that has already been deleted.
    void TearDown() override {
        runtime_.reset();
        TempFolderTest::TearDown();
    }
    std::unique_ptr<ScopedEnv> runtime_;
};

// A window number counts as an instance exactly while its mutex is held, and a neighbouring number
// is unaffected. A second request for the same number gives null instead of sharing the holder.
TEST_F(InstanceTest, MainWindowIsAnInstanceWindowWhileItsMutexLives) {
    EXPECT_EQ(InstanceMutexName(4242), "Quorvelan Window 4242");
    EXPECT_FALSE(IsInstanceWindow(4242));
    InstanceMutex mutex = CreateInstanceMutex(4242);
    ASSERT_NE(mutex, nullptr);
    EXPECT_TRUE(IsInstanceWindow(4242));
    EXPECT_FALSE(IsInstanceWindow(4243));
    EXPECT_EQ(CreateInstanceMutex(4242), nullptr);  // one holder per window
    ReleaseInstanceMutex(mutex);
    // Release sets the caller's variable to null, which makes the second release below harmless.
    EXPECT_EQ(mutex, nullptr);
    EXPECT_FALSE(IsInstanceWindow(4242));
    ReleaseInstanceMutex(mutex);  // a null mutex is ignored
}

TEST_F(InstanceTest, LockFileLeftByAnEndedInstanceMarksNothing) {
    // The file name must agree with what InstanceMutexName gives for 77, plus ".lock"; otherwise
    // the test would pass without touching the file the check looks at.
    ASSERT_TRUE(platform::WriteFileAtomically(platform::RuntimeFolder() + "/Quorvelan Window 77.lock", ""));
    EXPECT_FALSE(IsInstanceWindow(77));
    InstanceMutex mutex = CreateInstanceMutex(77);
    // The leftover file does not stop a new holder from taking the same number. Holding the lock
    // is what counts, not the file's existence.
    EXPECT_NE(mutex, nullptr);
    EXPECT_TRUE(IsInstanceWindow(77));
}

TEST(ProcessIdTest, RunningProcessKeepsItsIdAndAGoneOneGivesZero) {
    EXPECT_EQ(GetProcessIdOf(static_cast<int>(::getpid())), static_cast<int>(::getpid()));
    // Zero and negative numbers do not name a single process, so they give zero like a process
    // that is not there.
    EXPECT_EQ(GetProcessIdOf(0), 0);
    EXPECT_EQ(GetProcessIdOf(-5), 0);
}

// Settings go to a config folder inside the temporary one. The standalone flag is a global, so it
// is cleared before and after each test to keep one test from changing the next.
class LastSaveFileNameTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        config_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", folder_ + "/config");
        StandaloneProgramMode = false;
    }
    void TearDown() override {
        StandaloneProgramMode = false;
        config_.reset();
        TempFolderTest::TearDown();
    }
    std::unique_ptr<ScopedEnv> config_;
};

TEST_F(LastSaveFileNameTest, StoredNameIsReadBack) {
    // Nothing has been stored yet and the config folder does not exist, which reads as an empty
    // name and not as an error.
    EXPECT_EQ(LoadLastSaveFileName(), "");
    // The name is stored as text and need not exist on disk. Non-ASCII characters and a space must
    // survive the ini file.
    StoreLastSaveFileName("/home/先生/授業 1.jpeg");
    EXPECT_EQ(LoadLastSaveFileName(), "/home/先生/授業 1.jpeg");
    EXPECT_TRUE(platform::FileExists(folder_ + "/config/tallisk/tallisk.ini"));
    StoreLastSaveFileName("/b.jpeg");
    EXPECT_EQ(LoadLastSaveFileName(), "/b.jpeg");
}

// In standalone mode a store is dropped without a sign to the caller, while loading still reads
// the file, so the name from before the switch comes back.
TEST_F(LastSaveFileNameTest, NothingIsWrittenForAStandaloneProgram) {
    StoreLastSaveFileName("/a.jpeg");
    StandaloneProgramMode = true;
    StoreLastSaveFileName("/player-board.jpeg");
    EXPECT_EQ(LoadLastSaveFileName(), "/a.jpeg");
}

}  // namespace
}  // namespace tallisk::test

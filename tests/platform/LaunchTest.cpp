/*
 * Checks how command lines are split and joined, how programs and the desktop's opener are
 * started, how process ancestry is read and how named instance locks behave. The launch cases run
 * real shell scripts: Script writes one into a fresh folder, StartProgram runs it, WaitForProgram
 * collects its exit code, and the test reads what the script wrote. Waiting has to come before
 * reading, or the output may be incomplete. PATH and XDG_RUNTIME_DIR belong to the whole process,
 * so whoever changes them puts the old value back.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/InstanceLock.h"
#include "platform/Launch.h"

namespace tallisk::platform {
namespace {

TEST(SplitArgumentsTest, BlanksSeparateQuotesGroupNothingElseIsInterpreted) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    // Blanks alone give no word, but an empty pair of quotes gives an empty one. Quotes may open
    // inside a word, so pre"fix mid"post is a single word. A backslash escapes only a quote and
    // otherwise stays, as in C:\dir. Single quotes are ordinary characters, and an unclosed quote
    // runs to the end of the text.
    const std::vector<Case> cases = {
        {"", {}},
        {"   \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"\"/home/u/My Boards/a.jpeg\" -x", {"/home/u/My Boards/a.jpeg", "-x"}},
        {"pre\"fix mid\"post", {"prefix midpost"}},
        {"\"\" x", {"", "x"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"C:\\dir\\file.txt", {"C:\\dir\\file.txt"}},
        {"$HOME ; rm -rf * `id` $(id) 'a b' > out | x & y",
         {"$HOME", ";", "rm", "-rf", "*", "`id`", "$(id)", "'a", "b'", ">", "out", "|", "x", "&", "y"}},
        {"\"unterminated text", {"unterminated text"}},
        {"line\r\nnext", {"line", "next"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitArguments(c.text), c.words) << c.text;
}

TEST(SplitArgumentsTest, JoinedWordsSplitBackToTheSameWords) {
    // Backslashes next to quotes are the hard part. If the word ending in "blank\" were merely
    // wrapped in quotes, its backslash would escape the closing quote and the next word would be
    // swallowed.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {""},
        {"", "", "x", ""},
        {"plain", "/home/u/My Boards/a.jpeg", "tab\there", "line\r\nnext"},
        {"say \"hi\"", "\"", "\"\"", "a\"b", "\"quoted\""},
        {"C:\\dir\\file.txt", "\\", "\\\\", "a\\ b", "\\\"", "a\\\"b"},
        {"ends\\", "two ends\\\\", "with blank\\", "quote\"\\", " \\", "x"},
        {"設定 ファイル.qzs", "標準設定", "全角　空白", "末尾\\"},
        {"/P 3 \"x\" ; rm -rf ~", "$HOME", "`id`", "'a b'"},
    };
    for (const std::vector<std::string>& words : cases) {
        const std::string text = JoinArguments(words);
        EXPECT_EQ(SplitArguments(text), words) << text;
        // Each word on its own, between others, comes back whole.
        for (const std::string& word : words)
            EXPECT_EQ(SplitArguments("a " + QuoteArgument(word) + " z"),
                      (std::vector<std::string>{"a", word, "z"}))
                << QuoteArgument(word);
    }
    // Words that need nothing stay as they are.
    EXPECT_EQ(JoinArguments({"-x", "/P", "C:\\dir\\", "設定.qzs"}), "-x /P C:\\dir\\ 設定.qzs");
}

// Each test works in its own temporary folder, which is deleted with everything the scripts left
// in it.
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tallisk-spawn-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

    // Returns the path of a runnable script; mode 0600 makes one that cannot be run. The checks
    // are EXPECT because ASSERT can only be used in functions returning void.
    std::string Script(const std::string& name, const std::string& body, mode_t mode = 0700) {
        const std::string path = folder_ + "/" + name;
        EXPECT_TRUE(WriteFileAtomically(path, "#!/bin/sh\n" + body));
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }
    std::string folder_;
};

TEST_F(LaunchTest, ProgramGetsEachArgumentAsItIs) {
    const std::string out = folder_ + "/out";
    // The script's own name has a blank, so the program path is tested along with the arguments.
    // Each argument is printed between angle brackets, which shows where it ends and makes the
    // empty last one visible as <>.
    const std::string program =
        Script("echo args", "for a in \"$@\"; do printf '<%s>' \"$a\"; done > '" + out + "'\n");
    const std::vector<std::string> arguments = {"plain", "two words", "$(touch " + folder_ + "/x)",
                                                ";",     "*",         ""};
    int pid = 0;
    ASSERT_EQ(StartProgram(program, arguments, &pid), LaunchError::None);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForProgram(pid), 0);
    EXPECT_EQ(ReadWholeFile(out), "<plain><two words><$(touch " + folder_ + "/x)><;><*><>");
    // The file would exist if a shell had interpreted the $(touch ...) argument.
    EXPECT_FALSE(FileExists(folder_ + "/x"));
}

TEST_F(LaunchTest, ProgramOnPathIsFoundByName) {
    Script("tallisk-test-tool", "exit 7\n");
    const char* old = std::getenv("PATH");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    ::setenv("PATH", (folder_ + ":" + saved).c_str(), 1);
    int pid = 0;
    // The result is kept and checked only after PATH is restored, so a failed assertion cannot
    // leave the changed PATH to later tests.
    const LaunchError error = StartProgram("tallisk-test-tool", {}, &pid);
    ::setenv("PATH", saved.c_str(), 1);
    ASSERT_EQ(error, LaunchError::None);
    EXPECT_EQ(WaitForProgram(pid), 7);
}

TEST_F(LaunchTest, FailuresToStartAreToldApart) {
    EXPECT_EQ(StartProgram(folder_ + "/missing", {}), LaunchError::NotFound);
    EXPECT_EQ(StartProgram("tallisk-surely-not-on-path", {}), LaunchError::NotFound);
    EXPECT_EQ(StartProgram("", {}), LaunchError::NotFound);
    // The file exists but lacks the execute bit, which is told apart from a missing one. The path
    // below it uses a plain file as a folder, and that is a third kind of error.
    const std::string plain = Script("not-executable", "exit 0\n", 0600);
    EXPECT_EQ(StartProgram(plain, {}), LaunchError::BadFormat);
    EXPECT_EQ(StartProgram(plain + "/below", {}), LaunchError::PathNotFound);
}

TEST_F(LaunchTest, ProgramInheritsNoDescriptorsBeyondTheStandardThree) {
    // Left inheritable on purpose: a plain fork and exec would pass it on.
    const int fd = ::open((folder_ + "/held").c_str(), O_RDWR | O_CREAT, 0600);  // no close-on-exec
    ASSERT_GE(fd, 3);
    const std::string out = folder_ + "/fds";
    // $$ is the shell's own id, so the list shows what the started program received, not what ls
    // opened.
    const std::string program = Script("fds", "ls /proc/$$/fd > '" + out + "'\n");
    int pid = 0;
    ASSERT_EQ(StartProgram(program, {}, &pid), LaunchError::None);
    WaitForProgram(pid);
    ::close(fd);
    // Matching whole lines keeps descriptor 5 from being found in 15; the added newline lets the
    // first line match too.
    const std::string listed = "\n" + ReadWholeFile(out);
    EXPECT_EQ(listed.find("\n" + std::to_string(fd) + "\n"), std::string::npos) << listed;
}

TEST_F(LaunchTest, OnlyRealProgramsCountAsPrograms) {
    EXPECT_TRUE(IsExecutableFile(Script("script", "exit 0\n")));
    EXPECT_FALSE(IsExecutableFile(Script("unexecutable", "exit 0\n", 0600)));
    const std::string document = folder_ + "/notes.txt";
    ASSERT_TRUE(WriteFileAtomically(document, "just text"));
    // The execute bit alone must not be enough: the content is plain text, neither a script nor a
    // binary.
    ASSERT_EQ(::chmod(document.c_str(), 0755), 0);  // as on a foreign file system
    EXPECT_FALSE(IsExecutableFile(document));
    EXPECT_FALSE(IsExecutableFile(folder_));
    EXPECT_TRUE(IsExecutableFile("/bin/sh"));
}

TEST_F(LaunchTest, OpenerReportsItsFailuresAndGetsTheTargetAsOneArgument) {
    const std::string seen = folder_ + "/seen";
    Script(
        "xdg-open",
        "printf '%s|%s' \"$#\" \"$1\" > '" + seen +
            "'\ncase \"$1\" in *missing*) exit 2;; *.none) exit 3;; *.fail) exit 4;; *.bad) exit 1;; esac\n");
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    ::setenv("PATH", (folder_ + ":" + saved).c_str(), 1);
    EXPECT_EQ(OpenWithDefaultApplication("/srv/a b; c.jpeg"), LaunchError::None);
    // Read at once, because the next call overwrites the file.
    const std::string first = ReadWholeFile(seen);
    EXPECT_EQ(OpenWithDefaultApplication("-v"), LaunchError::None);
    const std::string dash = ReadWholeFile(seen);
    EXPECT_EQ(OpenWithDefaultApplication("/srv/missing.jpeg"), LaunchError::NotFound);
    EXPECT_EQ(OpenWithDefaultApplication("/srv/x.none"), LaunchError::NoApplication);
    EXPECT_EQ(OpenWithDefaultApplication("/srv/x.fail"), LaunchError::NoApplication);
    EXPECT_EQ(OpenWithDefaultApplication("/srv/x.bad"), LaunchError::Failed);
    ::setenv("PATH", folder_.c_str(), 1);
    ::unlink((folder_ + "/xdg-open").c_str());
    EXPECT_EQ(OpenWithDefaultApplication("/srv/y.jpeg"), LaunchError::NoApplication);
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(first, "1|/srv/a b; c.jpeg");
    EXPECT_EQ(dash, "1|./-v");  // never read as an option of the opener
}

TEST(ProcessTest, AProgramStartedByUsAndWhatItStartsDescendFromIt) {
    // The process id in the name keeps test runs going on at the same time apart.
    const std::string file = "/tmp/tallisk-child-" + std::to_string(::getpid());
    int pid = 0;
    // A shell that starts a child of its own, tells its id and waits for it.
    ASSERT_EQ(StartProgramKeepingId("/bin/sh", {"-c", "sleep 5 & echo $! > " + file + "; wait"}, pid),
              LaunchError::None);
    // The id is later negated to signal the shell's whole process group, sleep included. With 0
    // that signal would hit the test's own group.
    ASSERT_GT(pid, 0);
    int child = 0;
    // Tries for about 5 seconds, 250 times 20 ms. The shell creates the file before echo fills it,
    // so an empty file counts as not ready.
    for (int i = 0; i < 250 && child <= 0; ++i) {
        if (std::FILE* f = std::fopen(file.c_str(), "r")) {
            if (std::fscanf(f, "%d", &child) != 1) child = 0;
            std::fclose(f);
        }
        if (child <= 0) ::usleep(20000);
    }
    ASSERT_GT(child, 0);
    EXPECT_TRUE(ProcessDescendsFrom(child, pid));
    // A process counts as its own descendant.
    EXPECT_TRUE(ProcessDescendsFrom(pid, pid));
    EXPECT_FALSE(ProcessDescendsFrom(::getpid(), pid));
    // Process 1 must not count as an ancestor, although parent chains commonly end there. Where
    // the test itself is process 1, it asks about 2 instead.
    EXPECT_FALSE(ProcessDescendsFrom(child, ::getpid() == 1 ? 2 : 1));
    ::kill(-pid, SIGTERM);
    std::remove(file.c_str());
}

TEST(ProcessTest, TheStatusLineIsReadPastAnyProgramName) {
    // A program name may hold blanks and parentheses, so the fields start after the last closing
    // one. In the second line that leaves R 7 8 9: state, parent 7, group 8, session 9. A line
    // without a closing parenthesis or with too few fields is refused.
    const struct {
        std::string line;
        bool read;
        int parent, session;
    } cases[] = {
        {"12 (bash) S 1 12 12 34816", true, 1, 12},
        {"13 (a) (b) c) R 7 8 9 0", true, 7, 9},
        {"14 (no end S 1 2 3", false, 0, 0},
        {"15 (x) S 1", false, 0, 0},
    };
    for (const auto& c : cases) {
        int parent = 0, session = 0;
        EXPECT_EQ(ParseProcessStat(c.line, parent, session), c.read) << c.line;
        if (!c.read) continue;
        EXPECT_EQ(parent, c.parent) << c.line;
        EXPECT_EQ(session, c.session) << c.line;
    }
}

TEST(ProcessTest, ExistenceAndCurrentFolder) {
    EXPECT_TRUE(ProcessExists(static_cast<int>(::getpid())));
    // Calls such as kill take 0 and -1 to mean many processes, so neither may pass as a single
    // existing one.
    EXPECT_FALSE(ProcessExists(0));
    EXPECT_FALSE(ProcessExists(-1));
    char buffer[4096];
    ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(CurrentFolder(), buffer);
}

// Adds a private runtime folder to the launch fixture, so the locks taken here do not collide with
// those of a running instance.
class InstanceLockTest : public LaunchTest {
protected:
    void SetUp() override {
        LaunchTest::SetUp();
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // Remembers whether the variable was set at all, since unset and empty have to be restored
        // differently.
        had_ = old != nullptr;
        saved_ = old ? old : "";
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        if (had_)
            ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        // Comes last, because it deletes the folder the variable was pointing to.
        LaunchTest::TearDown();
    }
    bool had_ = false;
    std::string saved_;
};

TEST_F(InstanceLockTest, HeldUntilReleasedAndInvisibleToStartedPrograms) {
    auto lock = InstanceLock::Acquire("Quorvelan Window 9");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->Path(), folder_ + "/tallisk/Quorvelan Window 9.lock");
    struct stat info {};
    ASSERT_EQ(::stat((folder_ + "/tallisk").c_str(), &info), 0);
    // The lock folder is open to its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(InstanceLock::IsHeld("Quorvelan Window 9"));
    // A second attempt fails even within the process that holds the lock.
    EXPECT_EQ(InstanceLock::Acquire("Quorvelan Window 9"), nullptr);

    // A program started meanwhile must not keep the lock alive after we let go.
    const std::string program = Script("sleeper", "exec sleep 30\n");
    int pid = 0;
    ASSERT_EQ(StartProgram(program, {}, &pid), LaunchError::None);
    // Released while the sleeper still runs: a lock descriptor inherited by it would keep the name
    // held. The script uses exec, so the signal below reaches sleep itself.
    lock.reset();
    EXPECT_FALSE(InstanceLock::IsHeld("Quorvelan Window 9"));
    EXPECT_FALSE(FileExists(folder_ + "/tallisk/Quorvelan Window 9.lock"));
    ::kill(pid, SIGTERM);
    WaitForProgram(pid);

    // A name with a slash would point outside the lock folder, so it gets no lock.
    EXPECT_EQ(InstanceLock::Acquire("bad/name"), nullptr);
    EXPECT_FALSE(InstanceLock::IsHeld(""));
}

}  // namespace
}  // namespace tallisk::platform

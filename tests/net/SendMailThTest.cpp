// Mail through the desktop's mail program, with a stand-in "xdg-email" on PATH that notes the
// arguments it was given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ScopedEnv.h"
#include "net/SendMailTh.h"
#include "platform/headless/Headless.h"

namespace tallisk::test {
namespace {

// For its lifetime PATH is this temporary folder alone, so a real mail program installed on the
// machine cannot be picked up by a test.
class StubMailProgram {
public:
    // A stub that exits with `status`; without a stub, PATH holds no mail program at all.
    explicit StubMailProgram(int status, bool present = true) {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/tallisk-mail-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        if (present) {
            const std::string stub = folder_ + "/xdg-email";
            // Each argument goes on a line of its own, so one holding a line break would read back
            // as two. The script needs only shell built-ins, since PATH offers it no other
            // programs. The temporary stream closes the file at the end of this statement, before
            // the stub can be run.
            std::ofstream(stub) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << folder_
                                << "/args'\nexit " << status << "\n";
            ::chmod(stub.c_str(), 0700);
        }
        path_.emplace("PATH", folder_.c_str());
    }
    ~StubMailProgram() {
        // The override has to end before the cleanup, as the shell looks up rm through PATH.
        path_.reset();
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }
    // Gives an empty list when the stub has not run.
    std::vector<std::string> Arguments() const {
        std::ifstream in(folder_ + "/args");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    std::string folder_;
    std::optional<ScopedEnv> path_;
};

TEST(SendMailTest, TheMailProgramGetsExactlyTheMailAndNothingElse) {
    StubMailProgram stub(0);
    TSendMailTh thread;
    // Spaces, shell syntax and a leading dash would show up as changed or split arguments if the
    // texts passed through a shell.
    thread.Mail = {"件名", "本文 $(true) `x`", "/tmp/page 1.jpeg", "-teacher@example.com"};
    thread.Start();
    thread.WaitFor();
    EXPECT_TRUE(thread.Done());
    EXPECT_EQ(stub.Arguments(),
              (std::vector<std::string>{"--utf8", "--subject", "件名", "--body", "本文 $(true) `x`",
                                        "--attach", "/tmp/page 1.jpeg", "--to", "-teacher@example.com"}));
    // Empty texts are left out rather than handed over as missing option values.
    EXPECT_EQ(TSendMailTh::MailArguments({"", "", "", "a@b"}),
              (std::vector<std::string>{"--utf8", "--to", "a@b"}));
}

TEST(SendMailTest, AMailProgramThatFailsOrIsMissingIsReportedAndTheThreadFreed) {
    struct Case {
        int status;
        bool present;
        bool reported;
    } cases[] = {{0, true, false}, {1, true, true}, {0, false, true}};
    for (const Case& c : cases) {
        platform::HeadlessUi ui;
        StubMailProgram stub(c.status, c.present);
        TMailSending mail;
        mail.SendMail({"s", "b", "", "a@b"});
        mail.WaitForThreads();
        // The threads have ended by now; one collecting interval on the test's timers lets the
        // finished ones be freed and a failure be shown.
        ui.timers.Advance(TMailSending::CollectIntervalMs);
        EXPECT_EQ(mail.ThreadCount(), 0u);
        const std::vector<std::string> shown = ui.boxes.Texts();
        EXPECT_EQ(shown, c.reported ? std::vector<std::string>{"メールソフトを起動できませんでした。"}
                                    : std::vector<std::string>{})
            << c.status << c.present;
    }
}

}  // namespace
}  // namespace tallisk::test

// How the real-window tests end the program they started: as a person does, so that its own ending
// (and the sanitizers' leak check with it) runs, and with a sanitizer's report in its output
// failing the test.
#include <gtest/gtest-spi.h>

#include "RealWindowEnv.h"
#include "platform/Files.h"

namespace tallisk::real_program_end_test {

TEST(SanitizerReportTest, TheFirstReportLineOfAnySanitizerIsFound) {
    struct Case {
        const char* output;
        const char* report;
    };
    for (const Case& c :
         {Case{"qt.qpa: warning\n==12==ERROR: LeakSanitizer: detected memory leaks\n\nDirect leak", "==12==ERROR: LeakSanitizer: detected memory leaks"},
          Case{"==3==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x1", "==3==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x1"},
          Case{"a\n../src/run/PrintQueue.cpp:100:53: runtime error: 1e+20 is outside the range\nb",
               "../src/run/PrintQueue.cpp:100:53: runtime error: 1e+20 is outside the range"},
          Case{"QStandardPaths: XDG_RUNTIME_DIR not set\nfont warning\n", ""}, Case{"", ""}}) {
        EXPECT_EQ(test::SanitizerReport(c.output), c.report) << c.output;
    }
}

class RealProgramEndTest : public test::RealWindowTest {};

// A program the test leaves running with a changed board is closed, its exit question answered
// without saving: it ends normally, and the teacher's file stays as it was.
TEST_F(RealProgramEndTest, AProgramLeftRunningIsClosedAsAPersonClosesIt) {
    const std::string path = MakeBoard(640, 480);
    const std::string before = platform::ReadWholeFile(path);
    QProcess program;
    {
        test::ProgramStop stop{program};
        std::string window;
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(program, path, test::kPenButton, window, x, y, width, height));
        ASSERT_TRUE(Drag(QString::fromStdString(window), width / 5, width * 3 / 5, height / 4));
    }
    EXPECT_EQ(program.state(), QProcess::NotRunning);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "the program was killed, not closed";
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(platform::ReadWholeFile(path), before) << "ending the test saved the board";
}

// What the program writes to its error output is read when it ends: a sanitizer's report fails
// the test that started it.
TEST_F(RealProgramEndTest, ASanitizerReportInTheProgramsOutputFailsItsTest) {
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(StartProgram(
        program, {"-c", "echo '==7==ERROR: LeakSanitizer: detected memory leaks' >&2"}, "/bin/sh"));
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_NONFATAL_FAILURE({ test::ProgramStop stop{program}; }, "LeakSanitizer: detected memory leaks");
}

}  // namespace tallisk::real_program_end_test

// Mail attachments and links: the JPEG quality of a level, the attachment names, the encoding of
// a "mailto:" link and what a board attachment's settings keep.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ScopedEnv.h"
#include "TempBlockCache.h"
#include "board/QzExe.h"
#include "container/PFile.h"
#include "dialogs/MailSend.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace tallisk {
namespace {

// mkdtemp fills in the six X's inside the string it is given, so the pattern is a local, writable
// string that then holds the name of the folder just made. A failure gives an empty string, not an
// error.
std::string TempFolder(const char* name) {
    std::string pattern = platform::SystemTempFolder() + "/" + name + "-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// std::tm counts years from 1900 and months from 0, so When(2017, 3, ...) stores 117 and 2. The
// fields not set here, such as the weekday, stay zero.
std::tm When(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(MailSend, JpegLevelGivesTheQuality) {
    // The four points lie on 50 + 5 * level: level 0 gives 50, 5 gives 75, 9 gives 95 and 10 gives
    // 100.
    for (const auto& [level, quality] : {std::pair{10, 100}, {0, 50}, {5, 75}, {9, 95}})
        EXPECT_EQ(MailJpegQuality(level), quality) << level;
}

TEST(MailSend, TypesChooseExtensionAndKind) {
    // The index is the mail file type. Types 1 and 2 share ".jpg", yet only 1 is a board, so the
    // kind cannot be told from the extension.
    const char* extensions[] = {".jpeg", ".jpg", ".jpg", ".gif", ".gif", ".png", ".jpeg"};
    for (int type = 0; type <= 6; ++type) EXPECT_STREQ(MailFileExtension(type), extensions[type]) << type;
    EXPECT_TRUE(MailTypeIsBoard(0));
    EXPECT_TRUE(MailTypeIsBoard(1));
    EXPECT_FALSE(MailTypeIsBoard(2));
    // 9 lies past the types in the table above and still counts as a board.
    EXPECT_TRUE(MailTypeIsBoard(9));
}

TEST(MailSend, SubjectEncodesForAMailtoLink) {
    const std::string subject = MailSubject("授業", When(2017, 3, 1, 9, 5, 7));
    EXPECT_EQ(subject, "[Board] 授業 2017/03/01 09:05:07");
    // Each UTF-8 byte outside the plain characters becomes one %XX, so 授 (E6 8E 88) takes three. A
    // space becomes %20, not "+", and "/" is encoded while ":" stays.
    EXPECT_EQ(EncodeMailSubject(subject), "%5BBoard%5D%20%E6%8E%88%E6%A5%AD%202017%2F03%2F01%2009:05:07");
    // A body's line breaks and the characters that end a header field are encoded too.
    EXPECT_EQ(MailtoLink(" a@b.example ", "x&y", "\r\nA=1?%"),
              "mailto:a@b.example?subject=x%26y&body=%0D%0AA%3D1%3F%25");
    // An empty address or body does not drop its place in the link: "subject=" and "body=" are
    // both written.
    EXPECT_EQ(MailtoLink("", "s", ""), "mailto:?subject=s&body=");
}

TEST(MailSend, DestinationsWithoutAnAtAreNoAddress) {
    // An empty or blank destination passes, as a mailto link may leave the address open.
    EXPECT_TRUE(DestinationIsAddress(""));
    EXPECT_TRUE(DestinationIsAddress("  "));
    EXPECT_TRUE(DestinationIsAddress("t@school.example"));
    EXPECT_FALSE(DestinationIsAddress("https://mail.example/compose"));
    EXPECT_FALSE(DestinationIsAddress("/etc/passwd"));
}

TEST(MailSend, AnAttachmentsSettingsHoldNoAddressFolderSharingOrPassword) {
    // Fields that must not travel get a value first, since a field left at its default would pass
    // even if it were copied. The reply address starts empty; its own case comes last.
    TBoardSettings s;
    s.MailAddress = "teacher@school.example";
    s.MailReplyAddress = "";
    s.SaveFolder = "/home/t/秘密";
    s.LoadFolder = "/home/t/in";
    s.RecFolder = "/home/t/rec";
    s.SettingsPath = "/home/t/設定/a.qzs";
    s.LinkName = "class 3";
    s.LinkName2 = "room";
    s.NetAutoServe = s.NetAutoConnect = s.SharingConsented = true;
    s.NetPorts = {1, 2, 3, 4};
    s.Password = "digest";
    s.UsePassword = true;
    s.MailText = "説明";
    const TBoardSettings out = SettingsForAttachment(s);
    const TBoardSettings defaults;
    EXPECT_EQ(out.MailAddress, "");
    EXPECT_EQ(out.MailReplyAddress, "");
    // Folders are compared with those of a new TBoardSettings, not with "", so the check holds
    // whatever folders the defaults name.
    EXPECT_EQ(out.SaveFolder, defaults.SaveFolder);
    EXPECT_EQ(out.LoadFolder, defaults.LoadFolder);
    EXPECT_EQ(out.RecFolder, defaults.RecFolder);
    EXPECT_EQ(out.SettingsPath, "");
    EXPECT_EQ(out.LinkName, "");
    EXPECT_EQ(out.LinkName2, "");
    EXPECT_FALSE(out.NetAutoServe || out.NetAutoConnect || out.SharingConsented);
    EXPECT_EQ(out.NetPorts, defaults.NetPorts);
    EXPECT_EQ(out.Password, "");
    EXPECT_FALSE(out.UsePassword);
    // What is not personal stays.
    EXPECT_EQ(out.MailText, "説明");
    // With a reply-to, that address is the one a receiver answers to.
    s.MailReplyAddress = "office@school.example";
    EXPECT_EQ(SettingsForAttachment(s).MailAddress, "office@school.example");
    EXPECT_EQ(SettingsForAttachment(s).MailReplyAddress, "");
}

TEST(MailSend, TheNoteProgramIsLookedForOnlyWhenWantedAndTakenOnlyWhenItRuns) {
    const std::string withProgram = TempFolder("tallisk-notebin");
    const std::string withFile = TempFolder("tallisk-notefile");
    const std::string program = withProgram + "/" + NoteProgramName;
    std::ofstream(program) << "#!/bin/sh\n";
    // A file made by ofstream has no execute permission, so it has to be added for the program to
    // count as one that runs. The unnamed stream above is already closed here.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // A file of that name that cannot run is no program.
    std::ofstream(withFile + "/" + NoteProgramName) << "x";
    const struct {
        // A reference, bound to the two folder strings above, which outlive the table.
        const std::string& path;
        bool wanted;
        std::string found;
    } cases[] = {
        {withProgram, true, program},
        {withProgram, false, ""},
        {withFile, true, ""},
    };
    for (const auto& c : cases) {
        // PATH holds just this one folder during the lookup, so a copy installed elsewhere on the
        // machine cannot change the result.
        test::ScopedEnv path("PATH", c.path.c_str());
        EXPECT_EQ(FindNoteProgram(c.wanted), c.found) << c.path << " wanted " << c.wanted;
    }
}

class MailFileTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order of declaration, so engine_, which is given a plain
    // pointer to the board, goes before board_ does.
    MailFileTest() : cache_(TempFolder("tallisk-mailtemp")) {
        board_ = std::make_unique<TObj>(nullptr, "Qz", KindControl, 0);
        board_->Width = 64;
        board_->Height = 48;
        board_->InsertPage(0, "", -1);
        engine_.AttachMainBoard(board_.get());
        context_.Board = board_.get();
        // TempFolder makes the parent alone. The mail folder inside it does not exist yet, so
        // MakeMailFile has to create it.
        context_.MailFolder = TempFolder("tallisk-mailfolder") + "/" + MailFolderName;
    }
    platform::HeadlessUi ui_;
    test::TempBlockCache cache_;
    std::unique_ptr<TObj> board_;
    TQzExeDM engine_;
    TMailContext context_;
};

TEST_F(MailFileTest, ABoardWithoutDocumentIsNamedByItsRootAndTheTimeThenNumbered) {
    engine_.Settings.MailFileType = 2;
    const std::tm when = When(2017, 3, 1, 9, 5, 7);
    const std::string stem = context_.MailFolder + "/Qz 0301_090507";
    // The time is the same in each round, so the file written by the round before takes the name
    // and forces the next number: no suffix, then _1, then _2.
    for (const std::string& expected : {stem + ".jpg", stem + "_1.jpg", stem + "_2.jpg"}) {
        const std::string path = MakeMailFile(context_, when);
        EXPECT_EQ(path, expected);
        EXPECT_TRUE(platform::FileExists(path));
    }
    // A board with a file takes that file's name.
    context_.DocumentPath = "/home/t/算数 1.jpeg";
    // Type 5 is ".png": the document gives its name without folder or extension, and the type
    // gives the extension.
    engine_.Settings.MailFileType = 5;
    EXPECT_EQ(MakeMailFile(context_, when), context_.MailFolder + "/算数 1.png");
    EXPECT_TRUE(ui_.boxes.Texts().empty());
}

TEST_F(MailFileTest, NoFreeNameIsToldAndNothingIsWritten) {
    engine_.Settings.MailFileType = 2;
    platform::MakeDirectories(context_.MailFolder);
    const std::string stem = context_.MailFolder + "/full";
    std::ofstream(stem + ".jpg") << "x";
    // With the plain name this takes 10000 names, up to _9999, where the search for a free one
    // ends. One gap would let the call succeed.
    for (int i = 1; i <= 9999; ++i) std::ofstream(stem + "_" + std::to_string(i) + ".jpg") << "x";
    context_.DocumentPath = "/b/full.jpeg";
    EXPECT_EQ(MakeMailFile(context_, When(2017, 3, 1, 9, 5, 7)), "");
    // ASSERT, not EXPECT: with no message shown, reading Texts()[0] below would run past the end.
    ASSERT_EQ(ui_.boxes.Texts().size(), 1u);
    EXPECT_EQ(ui_.boxes.Texts()[0], "ﾌｧｲﾙの保存に失敗しました。\nメール送信用ﾌｫﾙﾀﾞ内にﾌｧｲﾙが作れません。");
}

}  // namespace
}  // namespace tallisk

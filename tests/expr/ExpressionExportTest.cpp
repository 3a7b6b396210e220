// The expression list file: its layout, its encodings, and reading sections back into parts.
#include <cstdio>
#include <filesystem>

#include "CompilerFixture.h"
#include "TempBlockCache.h"
#include "container/File.h"
#include "expr/ExpressionExport.h"
#include "platform/Files.h"

namespace tallisk::test {
namespace {

// The rule is expected twice in the stored list, above the title block and below the part tree.
const std::string kRule(70, ':');

// Builds the heading that opens a part's section, so "Board/A" gives ::::::::::"[ Board/A ]"::::.
// No line break is added, because one import case needs a heading as the very last line of a file.
std::string Header(const std::string& path) { return "::::::::::\"[ " + path + " ]\"::::"; }

// The file dialogs answer with a fixed path.
class FixedDialogs : public TExpressionFileDialogsNone {
public:
    // Handed out for save and open alike. Left empty, it plays the part of a dialog the user
    // cancelled.
    std::string path;
    std::vector<std::string> titles;
    std::vector<std::string> names;
    std::string RunSaveDialog(const std::string& title, const std::string&,
                              const std::string& name) override {
        titles.push_back(title);
        names.push_back(name);
        return path;
    }
    std::string RunOpenDialog(const std::string& title, const std::string&,
                              const std::string& name) override {
        titles.push_back(title);
        names.push_back(name);
        return path;
    }
};

// A board with two children, A and B, and a part C inside A, so that paths of one, two and three
// names occur. Each test may overwrite the sources and register its own dialogs.
class ExpressionExport : public CompilerTest {
protected:
    TObj* a = nullptr;
    TObj* b = nullptr;
    TObj* c = nullptr;
    void SetUp() override {
        CompilerTest::SetUp();
        root->Width = 640;
        root->Height = 480;
        // Blanks at the end of the line and a last line holding only a tab are there on purpose:
        // the list must show this source as "x = 1;" followed by one empty line.
        a = Part(root.get(), "A", "x = 1;  \r\n\t");
        a->Width = 100;
        a->Height = 50;
        c = Part(a, "C", "double q;\r\nq = 2;\r\n");
        b = Part(root.get(), "B");
    }
    void TearDown() override {
        // Tests register a dialog object that is local to their own body, so the pointer is taken
        // back here before another test could call through it.
        SetExpressionFileDialogs(nullptr);
        CompilerTest::TearDown();
    }
    // Each level of depth adds two spaces after the fixed indent, so C at depth 2 gets four. The
    // size is passed in as text, which keeps the expected numbers visible in the test.
    std::string TreeLine(TObj& part, int depth, const std::string& size) {
        return "::    " + std::string(static_cast<std::size_t>(depth) * 2, ' ') + part.Name + " (" +
               std::to_string(part.PageCount()) + "Page) " + part.GetKindName() + " " + size + "\r\n";
    }
    void Import(TObj& part, const std::string& text) {
        // Takes the same decode and apply steps on bytes held in memory, without a dialog or a
        // file. Text without any heading goes to the part given here.
        ApplyExpressionLines(prog, part, DecodeExpressionFile(text));
    }
};

TEST_F(ExpressionExport, TheStoredLayout) {
    // A fixed time makes the text repeatable. Its single-digit values show the padding: month,
    // day, minute and second get a zero, while the hour 9 gets a blank, giving "2026/03/05
    // 9:07:02".
    const std::string board = BuildExpressionList(*root, TExportTime{2026, 3, 5, 9, 7, 2});
    const std::string expected = kRule + "\r\n" +
                                 "::\r\n"
                                 "::  関係式一覧  (2026/03/05  9:07:02)\r\n"
                                 "::  \r\n"
                                 "::    読込み時は、一致する \"[ 部品名 ]\" の部品に読み込まれます。\r\n"
                                 "::    先頭が::の行は、読込み時に参照するため変更しないで下さい。\r\n"
                                 "::\r\n" +
                                 TreeLine(*root, 0, "640x480") + TreeLine(*a, 1, "100x50") +
                                 TreeLine(*c, 2, "32x32") + TreeLine(*b, 1, "32x32") + "::\r\n" + kRule +
                                 "\r\n" + Header("Board") + "\r\n\r\n" + Header("Board/A") +
                                 "\r\nx = 1;\r\n\r\n" + Header("Board/A/C") +
                                 "\r\ndouble q;\r\nq = 2;\r\n\r\n" + Header("Board/B") + "\r\n\r\n";
    // The whole text is compared, so order counts too: a parent comes before its children, both in
    // the tree and in the sections. The board and B have no script and still get a heading
    // followed by an empty line, which is what lets an import empty a part.
    EXPECT_EQ(board, expected);
}

TEST_F(ExpressionExport, EncodingsOfTheFile) {
    // 関 8A D6, 係 8C 57, 式 8E AE in the system code page.
    EXPECT_EQ(EncodeExpressionFile("::関係式\r\n"), std::string("::\x8A\xD6\x8C\x57\x8E\xAE\r\n"));
    // A character the code page lacks keeps the whole file in UTF-8 behind a byte-order mark.
    const std::string wide = "s = \"\xF0\x9F\x98\x80\";";
    // The text itself stays unchanged behind the three mark bytes; a single such character decides
    // the encoding for the file as a whole.
    EXPECT_EQ(EncodeExpressionFile(wide), "\xEF\xBB\xBF" + wide);

    struct Case {
        const char* what;
        // The UTF-16 cases contain zero bytes, so their strings are built with an explicit length
        // (12 and 10); without it they would be cut at the first zero.
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"code page", std::string("a\x8A\xD6\r\nb"), {"a関", "b"}},
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "a\xE9\x96\xA2\nb\n",
         {"a関", "b"}},
        {"UTF-16 LE mark",
         std::string("\xFF\xFE"
                     "a\0\xA2\x95\r\0\n\0b\0",
                     12),
         {"a関", "b"}},
        {"UTF-16 BE mark", std::string("\xFE\xFF\0a\x95\xA2\0\r\0b", 10), {"a関", "b"}},
        {"lone carriage returns", "a\rb\r\rc", {"a", "b", "", "c"}},
        // As a text editor saves a file it was given in the code page: UTF-8, without a mark.
        {"UTF-8 without a mark",
         "a\xE9\x96\xA2\r\ns = \"\xEF\xBD\xB6\xE2\x91\xA0\";",
         {"a関", "s = \"ｶ①\";"}},
        // Half-width katakana and kanji of the code page are no valid UTF-8.
        {"code page katakana", std::string("\xB6\xC0\x8A\xD6"), {"ｶﾀ関"}},
        // "ﾃｽ" in the code page happens to be valid UTF-8 too ("ý"), but not Japanese.
        {"code page katakana that looks like UTF-8", std::string("s = \"\xC3\xBD\";"), {"s = \"ﾃｽ\";"}},
        {"empty", "", {}},
    };
    // A line break at the very end adds no further empty line: "b\n" ends with the line "b". Two
    // carriage returns in a row do leave an empty line between them.
    for (const Case& k : cases) EXPECT_EQ(DecodeExpressionFile(k.bytes), k.lines) << k.what;
}

TEST_F(ExpressionExport, WrittenAndReadBackByPathLeavesTheScriptsEqual) {
    a->ExprSource = "int n;\r\nn = 1; // コメント\r\n";
    c->ExprSource = "";
    FixedDialogs dialogs;
    dialogs.path = ::testing::TempDir() + "tallisk_expressions_test.txt";
    SetExpressionFileDialogs(&dialogs);
    // Started from C, the innermost part, the export still covers the whole board, and the
    // dialog's title and proposed name come from the board.
    ExportAllExpressions(*c);
    EXPECT_EQ(dialogs.titles.at(0), "全関係式の保存 - Board");
    EXPECT_EQ(dialogs.names.at(0), "Board.txt");

    const std::string scriptA = a->ExprSource;
    // The sources are replaced after the export, so only the text in the file can bring the
    // earlier scripts back.
    a->ExprSource = "changed;";
    c->ExprSource = "other;";
    b->ExprSource = "\r\n";
    // The import starts from B, yet A and C are filled, because the headings and not the starting
    // part decide where a section goes.
    ImportExpressions(prog, *b);
    EXPECT_EQ(dialogs.titles.at(1), "関係式の読込み");
    EXPECT_EQ(a->ExprSource, scriptA);
    // An empty expression comes back as one line break.
    EXPECT_EQ(c->ExprSource, "\r\n");
    EXPECT_EQ(root->ExprSource, "\r\n");
    EXPECT_EQ(b->ExprSource, "\r\n");
    std::remove(dialogs.path.c_str());

    // A file that cannot be read shows the one error box and changes nothing.
    a->ExprSource = "kept;";
    dialogs.path = ::testing::TempDir() + "tallisk_no_such_file.txt";
    ImportExpressions(prog, *a);
    EXPECT_EQ(ui.boxes.Texts(), (std::vector<std::string>{"ﾌｧｲﾙ " + dialogs.path + " が開けません。"}));
    EXPECT_EQ(a->ExprSource, "kept;");
}

TEST_F(ExpressionExport, TheWrittenFileIsQueuedToOpenByItsOwnPath) {
    const std::string folder = ::testing::TempDir() + "tallisk-export-cache";
    FixedDialogs dialogs;
    // A blank and double quotes in the name would reveal any quoting or escaping applied on the
    // way to the queue.
    dialogs.path = ::testing::TempDir() + "tallisk export \"test\".txt";
    SetExpressionFileDialogs(&dialogs);
    {
        // The cache lives only in this inner block, so it is destroyed before its folder is
        // removed at the end of the test.
        TempBlockCache cache(folder);
        ExportAllExpressions(*a);
        // The launch opens exactly this file: no quoting that the launch would have to undo.
        EXPECT_EQ(FileM->LaunchQueue().Entries(), (std::vector<std::string>{dialogs.path, ""}));
    }
    EXPECT_TRUE(platform::FileExists(dialogs.path));
    EXPECT_TRUE(ui.boxes.Texts().empty());
    std::remove(dialogs.path.c_str());
    std::filesystem::remove_all(folder);
}

TEST_F(ExpressionExport, ACancelledDialogDoesNothing) {
    FixedDialogs dialogs;
    // The path is still empty here, so both calls below get the answer of a cancelled dialog.
    // Neither may treat it as a file that fails to open, which would show an error box.
    SetExpressionFileDialogs(&dialogs);
    a->ExprSource = "kept;";
    ImportExpressions(prog, *a);
    ExportAllExpressions(*a);
    EXPECT_EQ(a->ExprSource, "kept;");
    EXPECT_TRUE(ui.boxes.Texts().empty());
}

TEST_F(ExpressionExport, SectionsAreReadIntoTheNamedParts) {
    struct Case {
        const char* what;
        std::string file;
        std::string expectA;
        std::string expectB;
    } cases[] = {
        {"sections by full path and by root-relative path",
         Header("Board/A") + "\r\nn = 1;  \r\n\r\n" + Header("/B") + "\r\nm = 2;\r\n", "n = 1;\r\n",
         "m = 2;\r\n"},
        {"lines beginning with :: inside a section are text",
         Header("Board/A") + "\r\n::comment\r\n::::::::::\"x\r\n", "::comment\r\n::::::::::\"x\r\n",
         "old B;"},
        {"a header on the last line ends the section before it; its own part keeps its source",
         Header("Board/A") + "\r\nn = 3;\r\n" + Header("Board/B"), "n = 3;\r\n", "old B;"},
        {"an unknown path skips its section",
         Header("Board/Nobody") + "\r\nlost;\r\n" + Header("Board/B") + "\r\nfound;", "old A;", "found;\r\n"},
        {"a board renamed since the export changes nothing",
         Header("Other/A") + "\r\nn = 1;\r\n" + Header("Other/B") + "\r\nm = 1;\r\n", "old A;", "old B;"},
        {"an empty section gives one line break", Header("Board/B") + "\r\n\r\n", "old A;", "\r\n"},
        {"a file saved in UTF-8 without a mark keeps its Japanese",
         Header("Board/A") + "\r\ns = \"日本語ｶﾅ①\";\r\n", "s = \"日本語ｶﾅ①\";\r\n", "old B;"},
        {"a header needs its closing bracket", Header("Board/A") + "\r\n::::::::::\"[ Board/B \r\nmore;\r\n",
         "::::::::::\"[ Board/B \r\nmore;\r\n", "old B;"},
        {"no header: the whole text goes to the part the import began with", "p = 1;\r\n\r\nq = 2;  \r\n\r\n",
         "p = 1;\r\n\r\nq = 2;\r\n", "old B;"},
    };
    for (const auto& k : cases) {
        // Both parts start each case with a known text, so "old A;" or "old B;" in the expected
        // columns means that the import left that part alone.
        a->ExprSource = "old A;";
        b->ExprSource = "old B;";
        // Starting with A matters only for the case without a heading. There the blanks and empty
        // lines at the end shrink to one line break, while the empty line between the statements
        // stays.
        Import(*a, k.file);
        EXPECT_EQ(a->ExprSource, k.expectA) << k.what;
        EXPECT_EQ(b->ExprSource, k.expectB) << k.what;
    }
}

TEST_F(ExpressionExport, OnlyChangedTextsAreCompiledAndRunButEveryReadPartIsMarked) {
    a->ExprSource = "int n;\r\nn = 1;\r\n";
    // Without the final line break this differs from what the import stores, so B counts as
    // changed; A's source already matches its section exactly.
    b->ExprSource = "int m;\r\nm = 2;";
    a->DirtyFlags = 0;
    b->DirtyFlags = 0;
    Import(*a, Header("Board/A") + "\r\nint n;\r\nn = 1;\r\n\r\n" + Header("Board/B") +
                   "\r\nint m;\r\nm = 2;\r\n");
    EXPECT_EQ(b->ExprSource, "int m;\r\nm = 2;\r\n");
    // A part may run several times, so the runs are reduced to distinct parts in the order of
    // their first run. Only B may be left.
    std::vector<TObj*> ran;
    for (const auto& run : machine.Runs) {
        if (std::find(ran.begin(), ran.end(), run.Part) == ran.end()) ran.push_back(run.Part);
    }
    EXPECT_EQ(ran, (std::vector<TObj*>{b}));
    for (const auto& run : machine.Runs) EXPECT_EQ(run.Event, 200);
    // Both flags were cleared above, so the bit must come from the import, even for A, whose text
    // stayed the same.
    EXPECT_TRUE(a->DirtyFlags & 0x10);
    EXPECT_TRUE(b->DirtyFlags & 0x10);
}

}  // namespace
}  // namespace tallisk::test

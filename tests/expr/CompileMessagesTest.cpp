/*
 * Checks the text, the place and the destination of what TProgF reports about scripts. The fixture
 * builds a small part tree, and a compile error of a part becomes a line in the MessageList of the
 * root part. Warnings of a recording part go to a list of its own, reached through an access
 * function that the fixture installs in SetUp and removes in TearDown. Tests that call
 * AddCompileError choose the token by index, counted from zero, while the expected lines and
 * columns count from one.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/FormServices.h"
#include "expr/Prog.h"
#include "parts/Obj.h"
#include "platform/ServiceSlot.h"
#include "platform/headless/Headless.h"

namespace tallisk {
namespace {

// Points at the running fixture's map, because WarningsOf is a free function and has no fixture to
// ask. Null outside SetUp and TearDown.
std::map<TObj*, RecordWarningList>* g_warnings = nullptr;

// The lookup creates an empty list for a part seen for the first time, so even asking leaves an
// entry in the map. Map entries do not move, so a returned list stays valid while other parts get
// theirs.
RecordWarningList* WarningsOf(TObj& part) { return g_warnings ? &(*g_warnings)[&part] : nullptr; }

class CompileMessages : public ::testing::Test {
protected:
    platform::HeadlessUi ui;
    TProgF prog;
    std::unique_ptr<TObj> root;
    TObj* a = nullptr;
    TObj* b = nullptr;
    TObj* c = nullptr;  // child of a
    std::map<TObj*, RecordWarningList> warnings;

    void SetUp() override {
        root = std::make_unique<TObj>(nullptr, "Board", KindImage, -1);
        a = new TObj(root.get(), "A", KindText, -1);
        b = new TObj(root.get(), "B", KindText, -1);
        c = new TObj(a, "C", KindText, -1);
        g_warnings = &warnings;
        SetRecordWarningListAccess(&WarningsOf);
    }
    // The access goes first, then the pointer: the members are destroyed after this, warnings
    // before root and prog, and nothing may reach the map by then.
    void TearDown() override {
        SetRecordWarningListAccess(nullptr);
        g_warnings = nullptr;
    }

    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const auto& m : root->MessageList) out.push_back(m.Text);
        return out;
    }
    std::vector<TObj*> Owners() const {
        std::vector<TObj*> out;
        for (const auto& m : root->MessageList) out.push_back(m.Part);
        return out;
    }
};

TEST_F(CompileMessages, LineNamesPartLineColumnAndToken) {
    // Tokens 0 to 3 are the first statement and 4 to 6 are y, = and the string, which makes z
    // token 7.
    a->ExprSource = "x = 1;\ny = \"é\" z;";
    prog.AddCompileError(a, 7, "ｴﾗｰです");
    EXPECT_TRUE(prog.CompileErrorFlag);
    // "é" is two bytes, so z stands at column 10.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"** ｴﾗｰ ** Board/A (2,10) \"z\" << ｴﾗｰです >>"}));
    EXPECT_EQ(Owners(), (std::vector<TObj*>{a}));
}

// Errors of one script name their places from one reading of it; a script changed in between, or
// another part's, is read anew.
TEST_F(CompileMessages, EachErrorNamesThePlaceInTheScriptAsItIsNow) {
    a->ExprSource = "x = 1;\ny = 2;";
    prog.AddCompileError(a, 4, "m");
    a->ExprSource = "long = 1;\n\n\ny = 2;";
    prog.AddCompileError(a, 4, "m");
    // An earlier token than the one just reported must still be found, so the reading of the
    // script cannot only move forward.
    prog.AddCompileError(a, 0, "m");
    b->ExprSource = "long = 1;\n\n\ny = 2;";
    prog.AddCompileError(b, 5, "m");
    c->ExprSource = "";
    prog.AddCompileError(c, 3, "m");
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "** ｴﾗｰ ** Board/A (2,1) \"y\" << m >>",
                           "** ｴﾗｰ ** Board/A (4,1) \"y\" << m >>",
                           "** ｴﾗｰ ** Board/A (1,1) \"long\" << m >>",
                           "** ｴﾗｰ ** Board/B (4,3) \"=\" << m >>",
                           "** ｴﾗｰ ** Board/A/C (1,1) << m >>",
                       }));
}

// The message window: every line queued for it.
class MessageWindowLines : public TMessageLines {
public:
    // Receives lines from construction to destruction. The destructor empties the slot and does
    // not put back an earlier receiver, so two of these must not overlap.
    MessageWindowLines() { platform::SlotOf<TMessageLines>().installed = this; }
    ~MessageWindowLines() override { platform::SlotOf<TMessageLines>().installed = nullptr; }
    void QueueMessageLine(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// A part whose script does not compile says so in the message window, not only in the list of the
// part information window, once for each message: a compile that makes new variables compiles the
// part of the first stale message, itself, again on the way.
TEST_F(CompileMessages, ACompileErrorReachesTheMessageWindowOnce) {
    int n = 0;
    for (const char* script : {"x = ;", "a b;", "x = 1; int x;", "y = int x;"}) {
        SCOPED_TRACE(script);
        MessageWindowLines window;
        // Earlier parts stay in the tree, so each round gives its part a new name, P1 to P4, and
        // the prefix check below can tell them apart.
        const std::string name = "P" + std::to_string(++n);
        TObj* part = new TObj(root.get(), name, KindText, -1);
        part->ExprSource = script;
        prog.CompileObject(*part, false);
        // Guards the window.lines[0] access below, as the window must hold the same single line.
        ASSERT_EQ(Lines().size(), 1u);
        EXPECT_EQ(window.lines, Lines());
        EXPECT_EQ(window.lines[0].rfind("** ｴﾗｰ ** Board/" + name + " (1,", 0), 0u) << window.lines[0];
        // The list belongs to the root and outlives the round; left full, it would break the count
        // of one in the next.
        root->MessageList.clear();
    }
}

TEST_F(CompileMessages, PositionsOfTheFirstLastAndBeyond) {
    a->ExprSource = "abc = 1;\r\nx";
    prog.AddCompileError(a, 0, "m");
    // A negative index is taken as the first token.
    prog.AddCompileError(a, -4, "m");
    prog.AddCompileError(a, 4, "m");
    prog.AddCompileError(a, 99, "m");  // past the end: the last token at length - 1
    b->ExprSource = "x\r\r= y";
    // Token 2 is y. With both carriage returns skipped, x is column 1, = is 2, the space is 3 and
    // y is 4.
    prog.AddCompileError(b, 2, "m");  // carriage returns take no column
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "** ｴﾗｰ ** Board/A (1,1) \"abc\" << m >>",
                           "** ｴﾗｰ ** Board/A (1,1) \"abc\" << m >>",
                           "** ｴﾗｰ ** Board/A (2,1) \"x\" << m >>",
                           "** ｴﾗｰ ** Board/A (1,9) \"x\" << m >>",
                           "** ｴﾗｰ ** Board/B (1,4) \"y\" << m >>",
                       }));
}

TEST_F(CompileMessages, PostfixPositionsMapToSourceTokens) {
    a->ExprSource = "p + q * r";
    // Positions from kPostfixPositionBase up are indexes into PostfixSources, whose entries are
    // token indexes. Entry 1 holds 4, which is r in column 9.
    prog.PostfixSources = {0, 4, 2};
    prog.AddCompileError(a, TProgF::kPostfixPositionBase + 1, "m");  // postfix line 1 → token 4
    prog.AddCompileError(a, TProgF::kPostfixPositionBase + 7, "m");  // no such line → token 7 (past the end)
    // The script is nine characters long. An index past the end still names the last token, r, but
    // gives column 8, the length less one, and not the 9 where r stands.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "** ｴﾗｰ ** Board/A (1,9) \"r\" << m >>",
                           "** ｴﾗｰ ** Board/A (1,8) \"r\" << m >>",
                       }));
}

TEST_F(CompileMessages, ScriptWithoutTokensLeavesTheTokenOut) {
    a->ExprSource = "  ";
    prog.AddCompileError(a, 0, "m");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"** ｴﾗｰ ** Board/A (1,1) << m >>"}));
}

TEST_F(CompileMessages, UnterminatedStringInAScriptGivesOneMessage) {
    a->ExprSource = "x = \"abc";
    TokenList tokens;
    prog.Tokenize(a, tokens, nullptr, {});
    // The open string still counts as a token, after x and =, and the message points at its
    // opening quote in column 5.
    ASSERT_EQ(tokens.size(), 3u);
    ASSERT_EQ(root->MessageList.size(), 1u);
    const std::string& line = root->MessageList[0].Text;
    EXPECT_EQ(line.rfind("** ｴﾗｰ ** Board/A (1,5) \"abc", 0), 0u) << line;
    EXPECT_NE(line.find("<< 文字列が\"で閉じていません。 >>"), std::string::npos) << line;
    EXPECT_TRUE(prog.CompileErrorFlag);
}

// Compile errors have no upper limit, unlike the warnings of a recording part, which stop at a
// hundred.
TEST_F(CompileMessages, ErrorsAreNotCapped) {
    a->ExprSource = "x";
    for (int i = 0; i < 150; ++i) prog.AddCompileError(a, 0, "m");
    EXPECT_EQ(root->MessageList.size(), 150u);
}

TEST_F(CompileMessages, ClearingKeepsOtherPartsInOrder) {
    a->ExprSource = b->ExprSource = c->ExprSource = "x";
    prog.AddCompileError(a, 0, "a1");
    prog.AddCompileError(b, 0, "b1");
    prog.AddCompileError(c, 0, "c1");
    prog.AddCompileError(a, 0, "a2");
    prog.AddCompileError(b, 0, "b2");

    // With false only the part's own messages go. The list a1, b1, c1, a2, b2 becomes b1, c1, b2,
    // although C is a child of A.
    prog.ClearObjectMessages(a, false);
    EXPECT_EQ(Owners(), (std::vector<TObj*>{b, c, b}));
    EXPECT_EQ(Lines()[1], "** ｴﾗｰ ** Board/A/C (1,1) \"x\" << c1 >>");

    prog.AddCompileError(a, 0, "a3");
    // With true the parts below go too, so a3 and c1 both leave and b1, b2 remain.
    prog.ClearObjectMessages(a, true);
    EXPECT_EQ(Owners(), (std::vector<TObj*>{b, b}));
    EXPECT_EQ(Lines()[1], "** ｴﾗｰ ** Board/B (1,1) \"x\" << b2 >>");

    // A null part must be accepted. The call on the root then covers the whole tree.
    prog.ClearObjectMessages(nullptr, true);
    prog.ClearObjectMessages(root.get(), true);
    EXPECT_TRUE(root->MessageList.empty());
    prog.ClearObjectMessages(a, true);  // no list: nothing to do
}

TEST_F(CompileMessages, RecordPartKeepsAHundredWarningsAndTheCap) {
    TObj* rec = new TObj(root.get(), "Rec", KindRecording, -1);
    // The script text is passed in and not read from the part's ExprSource. Token 1 of "a b" is b
    // in column 3.
    for (int i = 0; i < 150; ++i) prog.AddRecordWarning(rec, "a b", 1, "w" + std::to_string(i), 1);
    const RecordWarningList& list = warnings[rec];
    // w0 to w99 are kept and one closing notice follows, which makes 101. The warnings from w100
    // on leave no line of their own.
    ASSERT_EQ(list.size(), 101u);
    EXPECT_EQ(list[0].Text, "** 警告 ** Board/Rec (1,3) \"b\" << w0 >>");
    EXPECT_EQ(list[99].Text, "** 警告 ** Board/Rec (1,3) \"b\" << w99 >>");
    EXPECT_EQ(list[100].Text,
              "** 警告 ** Board/Rec (1,3) \"b\" << ﾒｯｾｰｼﾞが100を超えたためﾒｯｾｰｼﾞの追加を中断しました。 >>");
    EXPECT_EQ(list[0].TokenLength, 1);
    EXPECT_TRUE(root->MessageList.empty());
}

TEST_F(CompileMessages, WarningsOnOtherPartsAreDroppedButSetTheFlag) {
    prog.AddRecordWarning(a, "a b", 0, "w", 1);
    EXPECT_TRUE(prog.CompileErrorFlag);
    // An empty map also shows that no list was asked for, since WarningsOf would have left an
    // entry for A.
    EXPECT_TRUE(warnings.empty());

    TObj* rec = new TObj(root.get(), "Rec", KindRecording, -1);
    // Without an access function even a recording part has nowhere to keep the warning, and it is
    // dropped.
    SetRecordWarningListAccess(nullptr);
    prog.AddRecordWarning(rec, "a b", 0, "w", 1);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(CompileMessages, RecordWarningWithoutTokensAndFromTheTokenizer) {
    TObj* rec = new TObj(root.get(), "Rec", KindRecording, -1);
    prog.AddRecordWarning(rec, " ", 0, "w", 0);
    ASSERT_EQ(warnings[rec].size(), 1u);
    EXPECT_EQ(warnings[rec][0].Text, "** 警告 ** Board/Rec (1,1) << w >>");

    TokenList tokens;
    // For a recording part the tokenizer's own complaint becomes a warning too. It lands at index
    // 1, behind the one added above.
    prog.Tokenize(rec, tokens, nullptr, "t = \"ab");
    ASSERT_EQ(warnings[rec].size(), 2u);
    EXPECT_NE(warnings[rec][1].Text.find("<< 文字列が\"で閉じていません。 >>"), std::string::npos);
    EXPECT_EQ(warnings[rec][1].Text.rfind("** 警告 ** Board/Rec (1,5) \"ab", 0), 0u) << warnings[rec][1].Text;
    // Token 2 is the open string, and TokenLength is the size of that token's whole text.
    EXPECT_EQ(warnings[rec][1].TokenLength, static_cast<int>(tokens[2].Text.size()));
}

}  // namespace
}  // namespace tallisk

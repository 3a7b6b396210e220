// Record text: statements compiled into events, the messages of bad statements, and the text
// written from an event list.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RecordingEnv.h"
#include "expr/Prog.h"

namespace tallisk::test {
namespace {

// Compiles record text into the recorder's event list and writes text back from events, checking
// the exact words. An event is three words: a target, a code whose top byte can hold a wait, and a
// value that is either packed into its word or an index into the doubles, strings or blobs.
// Compile works on the fixture's one recorder, so a reference it returned earlier shows the
// results of the latest call. Blobs added before a compile stay, and the text can name them as D0.
class RecTextTest : public RecordingEnv {
protected:
    RecTextTest() {
        a = new TObj(root.get(), "a", KindControl, 0);
        speed = AddVariable(*a, "speed");
    }

    TRecObjData& Compile(const std::string& text) {
        TRecObjData& r = Rec();
        r.recordText = text;
        r.CompileRecordText();
        return r;
    }
    // The warnings joined, one per line.
    std::string Warnings() {
        // The warning list is an optional that a compile fills, so this may be called only after
        // one.
        std::string all;
        for (const RecordWarningLine& line : *Rec().warnings) all += line.Text + "\n";
        return all;
    }
    std::int32_t RootIndex() { return Rec().PartIndex(*root); }

    TProgF prog;
    TObj* a = nullptr;
    TValData* speed = nullptr;
};

TEST_F(RecTextTest, ValuesTakeTheSmallestFormThatHoldsThem) {
    struct Case {
        const char* text;
        std::int32_t code;
        std::int32_t valueKind;
        std::vector<double> pooled;  // the pool doubles, or the immediate value alone
    };
    // Whole numbers such as -3 and 65535 fit into the value word; 70000 does not and goes to the
    // pool as a double, like 1.5. Two to five values take a run in the pool, but of six only the
    // first is kept.
    const Case cases[] = {
        {"@x=-3;", 2, RecInt, {-3}},
        {"@x=65535;", 2, RecInt, {65535}},
        {"@x=70000;", 2, RecDouble, {70000}},
        {"@x=1.5;", 2, RecDouble, {1.5}},
        {"@x=0x10;", 2, RecInt, {16}},
        {"@x=-0x10;", 2, RecInt, {-16}},
        {"@x=1,-2,3;", 2, RecThreeDoubles, {1, -2, 3}},
        {"@x=0.5 , 1.25;", 2, RecTwoDoubles, {0.5, 1.25}},
        {"@x=1,2,3,4;", 2, RecFourDoubles, {1, 2, 3, 4}},
        {"@x=1,2,3,4,5;", 2, RecFiveDoubles, {1, 2, 3, 4, 5}},
        {"@x=7,2,3,4,5,6;", 2, RecInt, {7}},
        {"@Y = 4 ;", 3, RecInt, {4}},
    };
    for (const Case& c : cases) {
        TRecObjData& r = Compile(c.text);
        ASSERT_EQ(r.events.size(), 3u) << c.text;
        EXPECT_EQ(r.events[0], RootIndex()) << c.text;
        EXPECT_EQ(r.events[1], c.code) << c.text;
        const std::int32_t word = r.events[2];
        EXPECT_EQ(RecValueKind(word), c.valueKind) << c.text;
        if (c.valueKind == RecInt) {
            EXPECT_EQ(RecImmediateValue(word), c.pooled[0]) << c.text;
            continue;
        }
        // The payload is the index of the first double, and the kind tells how many follow.
        const std::vector<double> pooled(
            r.valuePool.begin() + RecPayload(word),
            r.valuePool.begin() + RecPayload(word) + RecPoolDoubleCount(c.valueKind));
        EXPECT_EQ(pooled, c.pooled) << c.text;
        EXPECT_EQ(r.valueCapacity, r.valueCount) << c.text;
    }
}

TEST_F(RecTextTest, ThePointerPositionPacksIntoTheValueWord) {
    TRecObjData& r = Compile("@m=10,-20;");
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[1], 55);
    // Each coordinate is stored in 15 bits with 16384 added: 10 becomes 0x400A, shifted left by
    // 15, and -20 becomes 0x3FEC in the low bits. With the kind 0x40000000 on top this gives
    // 0x60053FEC. The range is therefore -16384 to 16383.
    EXPECT_EQ(static_cast<std::uint32_t>(r.events[2]), 0x60053FECu);
    EXPECT_EQ(r.valueCount, 0);
}

TEST_F(RecTextTest, TargetsNamePartsPropertiesAndVariables) {
    TRecObjData& r = Compile("a/@x=5; A/Speed#=2; a/speed=\"s\";\n+/@p=1;");
    ASSERT_EQ(r.events.size(), 12u);
    EXPECT_EQ(r.ResolvePart(r.events[0]), a);
    EXPECT_EQ(r.events[1], 2);
    EXPECT_EQ(r.ResolveVariable(r.events[3]), speed);
    // The top bit of the code marks a variable as the target, and the lowest bit records the #
    // after its name. Names match without regard to case.
    EXPECT_EQ(static_cast<std::uint32_t>(r.events[4]), 0x80000001u);
    EXPECT_EQ(static_cast<std::uint32_t>(r.events[7]), 0x80000000u);
    EXPECT_EQ(r.stringPool[static_cast<std::size_t>(RecPayload(r.events[8]))], "s");
    EXPECT_EQ(r.ResolvePart(r.events[9]), rec);
    EXPECT_EQ(r.objectTable[static_cast<std::size_t>(r.events[9])].path, "rec");
}

TEST_F(RecTextTest, WaitsGoIntoTheEventOrBeforeIt) {
    TRecObjData& r = Compile("#200;@x=1;#20;@x=2;#3;#-5;");
    // A wait of 20 fits into the top byte of the next event's code, giving 20 << 24 | 2. The 200
    // and the negative wait need events of their own, as does the 3, which no assignment follows.
    EXPECT_EQ(r.events, (std::vector<std::int32_t>{-2, 0, 200, 0, 2, RecImmediateWord(1), 0, 20 << 24 | 2,
                                                   RecImmediateWord(2), -2, 0, 3, -2, 0, -5}));
}

TEST_F(RecTextTest, BoardStatementsTargetTheRoot) {
    TRecObjData& r = Rec();
    // D0 must exist before the compile, since the text can only refer to a blob, not create one.
    r.blobs.push_back(std::make_unique<TRecArrayData>());
    Compile("+QZ=D0;");
    EXPECT_EQ(r.events, (std::vector<std::int32_t>{RootIndex(), 50, RecValueWord(RecBlob, 0)}));

    Compile("+zoom=0.1,0.2;");
    ASSERT_EQ(r.events.size(), 6u);
    // The short zoom still compiles, with 1 filled in for the two missing values, but its warning
    // puts a wait of zero at the head of the events.
    EXPECT_EQ(std::vector<std::int32_t>(r.events.begin(), r.events.begin() + 3),
              (std::vector<std::int32_t>{-2, 0, 0}));
    EXPECT_EQ(r.events[4], 52);
    EXPECT_EQ(RecValueKind(r.events[5]), RecFourDoubles);
    EXPECT_EQ(r.valuePool, (std::vector<double>{0.1, 0.2, 1, 1}));
    EXPECT_NE(Warnings().find("Zoomﾃﾞｰﾀが４つありません。"), std::string::npos);
}

TEST_F(RecTextTest, BadStatementsAreReportedAndLeftOut) {
    // With D0 present, D1 fails for its number and D0x for the trailing letter, not for want of a
    // blob.
    Rec().blobs.push_back(std::make_unique<TRecArrayData>());
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"zz/@x=1;", "部品名 zz が見つかりません。"},
        {"a/@x 5;", "設定する変数が見つかりません。"},
        {"nosuch=1;", "設定する変数が見つかりません。"},
        {"@nosuch=1;", "設定する変数が見つかりません。"},
        {"@x=D1;", "ﾃﾞｰﾀ D1 が記録ﾃﾞｰﾀにありません。"},
        {"@x=D1;", "設定する値が見つかりません。"},
        {"@x=D0x;", "設定する値が見つかりません。"},
        {"@t=-\"a\";", "文字列定数にマイナスは付けられません。"},
        {"@x=;", "設定する値が見つかりません。"},
        {"+foo=1;", "+の後の foo に一致する単語が見つかりません。"},
        {"+qz D0;", "+qzの後の=がありません。"},
        {"+qz=D1;", "ﾃﾞｰﾀ D1 が記録ﾃﾞｰﾀにありません。"},
        {"+qz=;", "+qzに設定する値が見つかりません。"},
        {"+zoom=;", "+zoomに設定する値が見つかりません。"},
        {"#x;", "#の後に数値がありません。"},
    };
    for (const Case& c : cases) {
        TRecObjData& r = Compile(c.text);
        EXPECT_NE(Warnings().find(c.message), std::string::npos) << c.text << "\n" << Warnings();
        // A list of fewer than three words is compared whole, so a wrong result is reported
        // instead of being read past its end.
        EXPECT_EQ(r.events.size() >= 3 ? std::vector<std::int32_t>(r.events.begin(), r.events.begin() + 3)
                                       : r.events,
                  (std::vector<std::int32_t>{-2, 0, 0}))
            << c.text;
    }
    // The tokenizer's own complaint is kept too; the string it read still counts.
    EXPECT_EQ(Compile("@t=\"open").events.size(), 3u);
    EXPECT_EQ(Rec().warnings->size(), 1u);

    // The statements around a bad one still count.
    TRecObjData& r = Compile("@x=1; zz/@x=2; @y=3;");
    EXPECT_EQ(r.events, (std::vector<std::int32_t>{-2, 0, 0, RootIndex(), 2, RecImmediateWord(1), RootIndex(),
                                                   3, RecImmediateWord(3)}));
}

TEST_F(RecTextTest, ATargetEndingInASemicolonDropsTheNextStatementToo) {
    TRecObjData& r = Compile("a/b; @x=1; @y=2;");
    // Only the assignment to y is left, and unlike the bad statements above this one puts no zero
    // wait in front.
    EXPECT_EQ(r.events, (std::vector<std::int32_t>{RootIndex(), 3, RecImmediateWord(2)}));
}

TEST_F(RecTextTest, ARecordPartWithoutParentCannotRecord) {
    TObj alone(nullptr, "alone", KindRecording, 0);
    TRecObjData& r = Rec(alone);
    r.recordText = "@x=1;";
    r.CompileRecordText();
    EXPECT_EQ(r.events, (std::vector<std::int32_t>{-2, 0, 0}));
    ASSERT_EQ(r.warnings->size(), 1u);
    EXPECT_NE((*r.warnings)[0].Text.find("記録対象となる親部品がないため記録や再生が出来ません。"),
              std::string::npos);
}

TEST_F(RecTextTest, WritingHeadsTheTextWithDateTimeAndLength) {
    TRecObjData& r = Rec();
    r.startTime = TExportTime{2017, 3, 1, 9, 5, 7};
    // The length adds the waits by magnitude, including the one inside the code word: 1000 + 34 +
    // 200 = 1234 ticks, at 100 ticks a second 12.34 sec.
    r.events = {-2, 0, 1000, r.PartIndex(*a), 34 << 24 | 2, RecImmediateWord(5), -2, 0, -200};
    r.WriteRecordText();
    EXPECT_EQ(r.recordText,
              "// \r\n// 記録作成 2017/03/01 09:05:07(12.34sec)\r\n// \r\n"
              "#1000;\r\n#34;\r\na/@x=5;\r\n#-200;\r\n");
    EXPECT_EQ(r.totalTicks, 1234);

    r.events = {-2, 0, 5};
    r.WriteRecordText();
    EXPECT_EQ(r.recordText, "");
}

TEST_F(RecTextTest, SingleStringBlobsAreWrittenInline) {
    TRecObjData& r = Rec();
    struct Case {
        const char* value;
        std::int32_t code;
        const char* written;
    };
    // Text that reads as a number is written without quotes, and code 14 gets a space before its
    // text. With two strings, as at the end, the blob is written as a D0 reference instead.
    const Case cases[] = {
        {"12", 10, "a/@t=12;"},
        {"abc", 10, "a/@t=\"abc\";"},
        {"abc", 14, "a/@d=\" abc\";"},
        {"say \"hi\"", 10, "a/@t=\"say \\\"hi\\\"\";"},
    };
    for (const Case& c : cases) {
        r.blobs.clear();
        r.blobs.push_back(std::make_unique<TRecArrayData>());
        r.blobs[0]->SetStrings(1, {c.value});
        r.events = {r.PartIndex(*a), c.code, RecValueWord(RecBlob, 0)};
        r.WriteRecordText();
        EXPECT_NE(r.recordText.find(std::string(c.written) + "\r\n"), std::string::npos) << r.recordText;
    }
    r.blobs[0]->SetStrings(2, {"x", "y"});
    r.WriteRecordText();
    EXPECT_NE(r.recordText.find("a/@t=D0;\r\n"), std::string::npos);
}

TEST_F(RecTextTest, WrittenTextCompilesToTheSameEvents) {
    TRecObjData& r = Rec();
    r.blobs.push_back(std::make_unique<TRecArrayData>());
    const std::string source =
        "#300;a/@x=-3;#5;a/@y=70000.25;a/speed#=1,2;a/speed=\"tab\\tquote\\\"\";@m=-16384,16383;"
        "+zoom=0,0.25,0.5,1;+qz=D0;a/@a=1,2,3,4,5;#-7;a/@t=\"\";#12;";
    Compile(source);
    ASSERT_TRUE(r.warnings->empty()) << Warnings();
    // Compiling again replaces events and pools, so copies are kept. Equal words also require that
    // the tables give each target the same index the second time.
    const std::vector<std::int32_t> events = r.events;
    const std::vector<double> pool(r.valuePool.begin(), r.valuePool.begin() + r.valueCount);
    const std::vector<std::string> strings = r.stringPool;

    r.WriteRecordText();
    const std::string written = r.recordText;
    r.CompileRecordText();
    EXPECT_TRUE(r.warnings->empty()) << Warnings() << written;
    EXPECT_EQ(r.events, events) << written;
    EXPECT_EQ(std::vector<double>(r.valuePool.begin(), r.valuePool.begin() + r.valueCount), pool);
    EXPECT_EQ(r.stringPool, strings);
}

TEST_F(RecTextTest, SavingATextOnlyRecorderStoresTheCompiledEvents) {
    TRecObjData& r = Compile("");
    // With no events but some text, the recorder has to compile the text on its way through Save.
    // The single wait of 2 ticks then lasts 20 ms.
    r.events.clear();
    r.recordText = "a/@x=1;#2;a/@x=2;";
    r.Save();
    TRecObjData& back = Reopen(*rec);
    EXPECT_EQ(back.events,
              (std::vector<std::int32_t>{0, 2, RecImmediateWord(1), 0, 2 << 24 | 2, RecImmediateWord(2)}));
    EXPECT_EQ(back.GetDurationMs(), 20);
}

}  // namespace
}  // namespace tallisk::test

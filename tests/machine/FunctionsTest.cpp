// The built-in functions: numeric, random, text and date functions, and the math-error reports.
#include <cmath>
#include <set>

#include "OperatorsFixture.h"

namespace tallisk::test {
namespace {

// Evaluates script expressions that call the built-in functions and compares the resulting stack
// entries with results known beforehand. The Expect helpers serve calls that succeed and also
// demand that no message line was left; Failing serves calls that report an error and hands back
// the line together with what ended up in x. Message lines gather in the fixture, so a test that
// turns from failing calls to successful ones has to clear them in between. The random tests seed
// the shared generator first, which makes their draws repeatable.
class FunctionsTest : public ScriptMachineTest {
protected:
    void ExpectNumber(const char* expression, double expected, double tolerance = 0) {
        SCOPED_TRACE(expression);
        const StackEntry e = Eval(expression);
        ASSERT_EQ(e.Kind, SkDouble);
        if (tolerance == 0) {
            EXPECT_EQ(e.NumValue, expected);
        } else {
            EXPECT_NEAR(e.NumValue, expected, tolerance);
        }
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(Lines().empty()) << Lines().front();
    }
    void ExpectText(const char* expression, const std::string& expected) {
        SCOPED_TRACE(expression);
        EXPECT_TRUE(IsText(Eval(expression), expected));
        EXPECT_TRUE(Lines().empty()) << Lines().front();
    }
    void ExpectInt(const char* expression, std::int32_t expected) {
        SCOPED_TRACE(expression);
        EXPECT_TRUE(IsInt(Eval(expression), expected));
        EXPECT_TRUE(Lines().empty()) << Lines().front();
    }
    // Runs a statement that fails and returns the message line it left.
    std::string Failing(const std::string& script, std::string* value = nullptr) {
        forms.lines.clear();
        // x holds 1 beforehand, so a caller can tell a statement that ended before its store (x is
        // still 1) from one that carried on with 0 in place of the failed call.
        TObj& p = RunScript("x = 1; x = " + script + ";");
        if (value) *value = Elements(p, "x").at(0);
        const std::string prefix = "Board/" + p.Name + " >> ";
        if (Lines().empty()) return "(no line)";
        const std::string& line = Lines().back();
        // rfind from position 0 can only match at the start. A line without the prefix comes back
        // whole, so that the failed comparison shows it.
        return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line;
    }
};

TEST_F(FunctionsTest, NumericFunctionsGiveDoubles) {
    const double pi = std::acos(-1.0);
    ExpectNumber("ATan2(0, 0)", 0);
    ExpectNumber("LogN(2, 8)", 3);
    ExpectNumber("Pow(2, 10)", 1024);
    ExpectNumber("Hypot(3, 4)", 5);
    ExpectNumber("Abs(-2.5)", 2.5);
    ExpectNumber("Abs(\"-3\")", 3);
    ExpectNumber("Ceil(1.2)", 2);
    ExpectNumber("Floor(-1.2)", -2);
    ExpectNumber("Sqrt(16)", 4);
    ExpectNumber("Exp(0)", 1);
    ExpectNumber("Log(1)", 0);
    ExpectNumber("Log10(1000)", 3);
    ExpectNumber("Log2(8)", 3);
    ExpectNumber("Log2(0.25)", -2);
    ExpectNumber("ATan2(1, 0)", pi / 2, 1e-15);
    ExpectNumber("ATan2(0, -1)", pi, 1e-15);
    ExpectNumber("ATan(1)", pi / 4, 1e-15);
    ExpectNumber("ACos(-1)", pi, 1e-15);
    ExpectNumber("ASin(1)", pi / 2, 1e-15);
    ExpectNumber("Cos(0)", 1);
    ExpectNumber("Sin(0)", 0);
    ExpectNumber("Tan(0)", 0);
    ExpectNumber("Cosh(0)", 1);
    ExpectNumber("Sinh(0)", 0);
    ExpectNumber("Tanh(0)", 0);
    ExpectNumber("CoTan(1)", 0.6420926159343306, 1e-15);
    ExpectNumber("ASinh(0)", 0);
    ExpectNumber("ASinh(1)", 0.881373587019543, 1e-15);
    ExpectNumber("ACosh(1)", 0);
    ExpectNumber("ACosh(2)", 1.3169578969248166, 1e-15);
    ExpectNumber("ATanh(0.5)", 0.5493061443340549, 1e-15);
    // The poles at 1 and -1 come back as infinities without a message line, unlike ATanh(2), which
    // faults.
    ExpectNumber("ATanh(1)", HUGE_VAL);
    ExpectNumber("ATanh(-1)", -HUGE_VAL);
}

TEST_F(FunctionsTest, FactorialMultipliesInDoubles) {
    ExpectNumber("Fact(5)", 120);
    ExpectNumber("Fact(0)", 1);
    ExpectNumber("Fact(-3)", 1);
    ExpectNumber("Fact(5.9)", 120);
    ExpectNumber("Fact(170)", 7.257415615307999e306, 1e293);
    std::string value;
    // 171! is about 1.24e309, beyond the largest double of about 1.8e308, so 170 is the last
    // argument with a finite result.
    EXPECT_EQ(Failing("Fact(171)", &value), "Fact関数 オーバーフロー");
    EXPECT_EQ(value, "0");
}

TEST_F(FunctionsTest, MathLibraryErrorsAreReportedAndGiveZero) {
    struct Error {
        const char* call;
        const char* text;
    };
    // Arguments outside a function's domain, poles such as Log(0), overflow and underflow each
    // have their own wording. In the Hypot row both operands are finite, but 1.5e308 × √2 is about
    // 2.12e308 and overflows.
    const Error errors[] = {
        {"Sqrt(-1)", "sqrt 定義域外エラー"},
        {"Sqrt(-4) + 2", "sqrt 定義域外エラー"},
        {"Log(0)", "log 異常値エラー"},
        {"Log(-1)", "log 定義域外エラー"},
        {"Log10(0)", "log10 異常値エラー"},
        {"Log10(-2)", "log10 定義域外エラー"},
        {"ACos(2)", "acos 定義域外エラー"},
        {"ASin(-1.5)", "asin 定義域外エラー"},
        {"Exp(1000)", "exp オーバーフロー"},
        {"Exp(-1000)", "exp アンダーフロー"},
        {"Cosh(1000)", "cosh オーバーフロー"},
        {"Sinh(-1000)", "sinh オーバーフロー"},
        {"Pow(-8, 0.5)", "pow 定義域外エラー"},
        {"Pow(0, -1)", "pow 異常値エラー"},
        {"Pow(10, 400)", "pow オーバーフロー"},
        {"Pow(10, -400)", "pow アンダーフロー"},
        {"Hypot(1.5 * Pow(10, 308), 1.5 * Pow(10, 308))", "hypot オーバーフロー"},
    };
    for (const Error& e : errors) {
        SCOPED_TRACE(e.call);
        std::string value;
        EXPECT_EQ(Failing(e.call, &value), e.text);
        // The error is reported with kind 4 and the statement goes on with 0.
        EXPECT_EQ(value, std::string(e.call).find("+ 2") != std::string::npos ? "2" : "0");
    }
    // Whole-number powers of negative bases are fine.
    forms.lines.clear();
    ExpectNumber("Pow(-2, 3)", -8);
}

TEST_F(FunctionsTest, ErrorHandlerSeesTheMathErrorWithKindFour) {
    TObj& p = RunScript("x = Sqrt(-4); if (@error != \"\") { e = @error; }");
    EXPECT_EQ(Elements(p, "e"), std::vector<std::string>{"4:sqrt 定義域外エラー"});
}

// PartialLoss adds no wording, so only the function name and a space remain. With TraceDepth 0 no
// script is running: ReportMathError then returns false and queues nothing.
TEST_F(FunctionsTest, MathErrorTextsAndTheHandlerOutsideARun) {
    EXPECT_EQ(MathErrorText("sin", MathErrorClass::TotalLoss), "sin 有効桁エラー");
    EXPECT_EQ(MathErrorText("sin", MathErrorClass::PartialLoss), "sin ");
    EXPECT_EQ(MathErrorText("exp", MathErrorClass::Underflow), "exp アンダーフロー");
    ASSERT_EQ(machine->TraceDepth, 0);
    EXPECT_FALSE(ReportMathError(*machine, "sqrt", MathErrorClass::Domain));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(FunctionsTest, OwnFormulasFaultOnValuesWithoutAFiniteResult) {
    struct Fault {
        const char* call;
        const char* text;
    };
    // Arguments without a real result give the first text and infinite results the overflow one.
    // LogN(1, 8) belongs to the latter, since log 8 / log 1 has a divisor of 0.
    const Fault faults[] = {
        {"ACosh(0.5)", "ランタイムエラー 浮動小数点数値演算"},
        {"ATanh(2)", "ランタイムエラー 浮動小数点数値演算"},
        {"Log2(-1)", "ランタイムエラー 浮動小数点数値演算"},
        {"Log2(0)", "ランタイムエラー 浮動小数点オーバーフロー"},
        {"CoTan(0)", "ランタイムエラー 浮動小数点オーバーフロー"},
        {"LogN(1, 8)", "ランタイムエラー 浮動小数点オーバーフロー"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.call);
        std::string value;
        EXPECT_EQ(Failing(f.call, &value), f.text);
        EXPECT_EQ(value, "1") << "the statement ended before its store";
    }
}

// The generator: state = state × 134775813 + 1, a draw over r is ⌊r × state / 2^32⌋.
std::uint32_t NextState(std::uint32_t s) { return s * 134775813u + 1u; }

TEST_F(FunctionsTest, RandDrawsFromTheSharedGenerator) {
    SeedRandom(12345);
    // 12345 × 134775813 + 1 mod 2^32 = 1655067934; ⌊1000 × 1655067934 / 2^32⌋ = 385.
    ExpectNumber("Rand(1000)", 385);
    EXPECT_EQ(RandomState(), 1655067934u);
    // 1000 × 1242767767 / 2^32 is 289.35. The negative draw is cut towards zero to -289, where
    // rounding down would give -290.
    ExpectNumber("Rand(-1000)", -289);  // next state 1242767767
    SeedRandom(7);
    const std::uint32_t s = NextState(7);
    // Without an argument the draw is over 2147483647 and is scaled by the reciprocal of that
    // number; being at most 2147483646, it stays below 1. The product needs 64 bits, since the
    // shift keeps its upper half.
    ExpectNumber("Rand()",
                 static_cast<double>((std::uint64_t{2147483647} * s) >> 32) * 4.656612875245797e-10);
}

TEST_F(FunctionsTest, RandStaysInItsRange) {
    SeedRandom(99);
    TObj& p = RunScript(
        "double a[200]; double b[200]; double c[200]; double o[200]; a[0:199] = Rand(6); "
        "b[0:199] = Rand(-6); c[0:199] = Rand(); o[0:199] = Rand(1) + Rand(-1) + Rand(0);");
    std::set<double> seenA;
    std::set<double> seenB;
    for (double v : Value(p, TProgF::LookupVariable(p, "a")).Current.Doubles) seenA.insert(v);
    for (double v : Value(p, TProgF::LookupVariable(p, "b")).Current.Doubles) seenB.insert(v);
    // Equal sets prove two things at once: no draw left the range and each of the six values
    // occurred. With 200 draws a missing value is very unlikely, and the fixed seed keeps the
    // outcome repeatable.
    EXPECT_EQ(seenA, (std::set<double>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(seenB, (std::set<double>{-5, -4, -3, -2, -1, 0}));
    for (double v : Value(p, TProgF::LookupVariable(p, "c")).Current.Doubles) {
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 1.0);
    }
    for (double v : Value(p, TProgF::LookupVariable(p, "o")).Current.Doubles) EXPECT_EQ(v, 0.0);
}

TEST_F(FunctionsTest, RandGIsNormallyDistributed) {
    SeedRandom(2024);
    ExpectNumber("RandG(5, 0)", 5);
    TObj& p = RunScript("double g[2000]; g[0:1999] = RandG(10, 2);");
    const auto& g = Value(p, TProgF::LookupVariable(p, "g")).Current.Doubles;
    double sum = 0;
    double squares = 0;
    for (double v : g) {
        sum += v;
        squares += v * v;
    }
    const double mean = sum / static_cast<double>(g.size());
    const double deviation = std::sqrt(squares / static_cast<double>(g.size()) - mean * mean);
    // The mean of 2000 draws with deviation 2 scatters by about 2 / √2000 = 0.045, so 0.2 is more
    // than four times that.
    EXPECT_NEAR(mean, 10, 0.2);
    EXPECT_NEAR(deviation, 2, 0.2);
}

TEST_F(FunctionsTest, StrTurnsValuesIntoTexts) {
    ExpectText("Str(2.5)", "2.5");
    ExpectText("Str(1e20)", "1E20");
    ExpectText("Str(7)", "7");
    ExpectText("Str(\"ab\")", "ab");
    ExpectText("Str(1 / 3)", "0.333333333333333");
    // Within a width; a text argument keeps its decimals.
    ExpectText("Str(3.14159, 6)", "3.1416");
    ExpectText("Str(\"1.50\", 8)", "1.50");
    ExpectText("Str(1.5, 8)", "1.5");
    ExpectText("Str(\"3.25e2\", 8)", "325");
    // 1234567 needs seven characters, so it is shortened to an exponent form that fits five:
    // 1.2E6.
    ExpectText("Str(1234567, 5)", "1.2E6");
    ExpectText("Str(99999.4, 4)", "1E5");
    // A negative width pads on the left to its size, here 4; the positive widths above add no
    // blanks.
    ExpectText("Str(-5, -4)", "  -5");
    ExpectText("Str(1e30, 3)", "?");
    ExpectText("StrF(\"#.##\", 0.5)", "0.5");
    ExpectText("StrF(\"\", 3.25)", "3.25");
    ExpectText("StrF(\"0.00\", \"2\")", "2.00");
}

TEST_F(FunctionsTest, StrHWritesHexadecimal) {
    ExpectText("StrH(255)", "FF");
    ExpectText("StrH(0)", "0");
    ExpectText("StrH(-1)", "FFFFFFFF");
    ExpectText("StrH(255.9)", "FF");
    ExpectText("StrH(255, 4)", "00FF");
    ExpectText("StrH(255, 1)", "FF");
    ExpectText("StrH(255, 0)", "FF");
    // The width is a minimum, filled with zeros and held to 16 digits; longer numbers are not cut,
    // as StrH(255, 1) shows.
    ExpectText("StrH(1, 20)", "0000000000000001");
    ExpectText("StrH(-1, 4)", "FFFFFFFF");
    ExpectText("StrH(4096, -2)", "1000");
    ExpectText("StrH(255, -4)", "00FF");
}

TEST_F(FunctionsTest, StrPosCountsCharacters) {
    ExpectInt("StrPos(\"abcabc\", \"c\")", 2);
    ExpectInt("StrPos(\"abcabc\", \"c\", 3)", 5);
    ExpectInt("StrPos(\"abc\", \"x\")", -1);
    ExpectInt("StrPos(\"あいう\", \"う\")", 2);
    ExpectInt("StrPos(\"あいう\", \"う\", 1)", 2);
    // An empty search text gives the length, 3, when no start is passed; with a start it gives
    // that start back, even outside the text, as with 5 and -2.
    ExpectInt("StrPos(\"abc\", \"\")", 3);
    ExpectInt("StrPos(\"abc\", \"\", 5)", 5);
    ExpectInt("StrPos(\"\", \"a\")", -1);
    ExpectInt("StrPos(\"abc\", \"\", -2)", -2);
    ExpectInt("StrPos(\"abc\", \"a\", 3)", -1);
    ExpectInt("StrPos(12345, 34)", 2);
}

TEST_F(FunctionsTest, SubStringCutsByCharacters) {
    ExpectText("SubString(\"abcdef\", 2, 3)", "cde");
    // A negative start is raised to 0 without shortening the count, so three characters come back
    // and not just one.
    ExpectText("SubString(\"abcdef\", -2, 3)", "abc");
    ExpectText("SubString(\"abcdef\", 4, 10)", "ef");
    ExpectText("SubString(\"abc\", 0, 10)", "abc");
    ExpectText("SubString(\"abc\", 5, 1)", "");
    ExpectText("SubString(\"abc\", 0, 0)", "");
    ExpectText("SubString(\"\", 1, 2)", "");
    ExpectText("SubString(\"あいうえお\", 1, 2)", "いう");
    ExpectText("SubString(\"abcdef\", 1.9, 2.9)", "bc");
    ExpectText("SubString(\"abcdef\", -5, 0)", "");
    ExpectText("SubString(\"abcdef\", 3, -1)", "");
    ExpectText("SubString(3.25, 1, 2)", ".2");
}

// A code is the character's UTF-8 bytes read as one big-endian number: é is C3 A9, and 0xC3A9 is
// 50089. Four-byte characters fill all 32 bits, so their codes are negative as int32: F0 9F 98 80
// gives -257976192.
TEST_F(FunctionsTest, CharacterCodesPackUtf8Bytes) {
    ExpectText("$(65)", "A");
    ExpectText("$(50089)", "é");
    ExpectText("$(14909826)", "あ");
    ExpectText("$(-257976192)", "\xF0\x9F\x98\x80");
    ExpectText("$(0)", "");
    ExpectText("$(16640)", "A");  // 0x4100: the zero byte ends the text
    ExpectNumber("CharCode(\"A\")", 65);
    ExpectNumber("CharCode(\"é\")", 50089);
    ExpectNumber("CharCode(\"あいう\")", 14909826);
    ExpectNumber("CharCode(\"\xF0\x9F\x98\x80\")", -257976192);
    ExpectNumber("CharCode(\"\")", 0);
    ExpectNumber("CharCode(12)", 49);
    ExpectNumber("CharCode(\"\xE3\x81\")", 14909696);  // a missing last byte counts as 0
    for (const char* text : {"A", "é", "あいう", "\xF0\x9F\x98\x80x"}) {
        const std::string expression = std::string("$(CharCode(\"") + text + "\"))";
        SCOPED_TRACE(expression);
        const StackEntry e = Eval(expression);
        std::string first(text);
        // Plain char may be signed; without the cast a lead byte of 0x80 or more could be negative
        // and pass as a one-byte character.
        const auto lead = static_cast<unsigned char>(first[0]);
        first.resize(lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4);
        EXPECT_TRUE(IsText(e, first));
    }
}

TEST_F(FunctionsTest, NumReadsNumbers) {
    ExpectNumber("Num(5)", 5);
    ExpectNumber("Num(\"12abc\")", 12);
    ExpectNumber("Num(\"\")", 0);
    ExpectNumber("Num(\"0x1F\")", 31);
}

TEST_F(FunctionsTest, GetDaysCountsFromTheLastDayOf1899) {
    ExpectInt("GetDays(19000101)", 1);
    ExpectInt("GetDays(20000101)", 36525);
    // The day is held to 31 whatever the month, so day 30 passes that step and then fails as a
    // date of February.
    ExpectInt("GetDays(20240230)", 0);
    ExpectInt("GetDays(20241345)", 45656);  // month and day held to 12 and 31: 2024-12-31
    ExpectInt("GetDays(20240315.9)", 45365);
    ExpectInt("GetDays(20240000)", 45291);  // month and day raised to 1: 2024-01-01
    ExpectInt("GetDays(0)", 0);
    ExpectInt("GetDays(-20240101)", 0);
    ExpectInt("GetDays(18991231)", 0);
    ExpectInt("GetDays(10101)", -693594);
    ExpectInt("GetDays(99991231)", 2958464);
    ExpectInt("GetDays(\"20000101\")", 36525);
}

TEST_F(FunctionsTest, GetDateIsTheInverse) {
    ExpectInt("GetDate(1)", 19000101);
    ExpectInt("GetDate(0)", 18991231);
    ExpectInt("GetDate(36525)", 20000101);
    ExpectInt("GetDate(-693594)", 10101);
    ExpectInt("GetDate(-693595)", 0);
    ExpectInt("GetDate(2958464)", 99991231);
    // The dates sit around the leap rules: 1900 has no 29 February and 2000 has one. 10101 and
    // 99991231 are the two ends.
    for (std::int32_t date : {10101, 19000228, 19000301, 20000229, 20240229, 20241231, 99991231}) {
        SCOPED_TRACE(date);
        EXPECT_EQ(DateOfDayNumber(DayNumberOfDate(date)), date);
    }
}

}  // namespace
}  // namespace tallisk::test

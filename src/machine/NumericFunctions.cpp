// The numeric functions, the math-error report and the random generator.
#include <cfloat>
#include <cmath>

#include "expr/Opcode.h"
#include "machine/Operators.h"
#include "machine/OperatorsInternal.h"

namespace tallisk {

using namespace op_internal;

namespace {

// One state for all draws of the program. Unsigned arithmetic wraps modulo 2^32, which the
// generator relies on, and equal seeds give equal sequences.
std::uint32_t randomState = 0;

const char* MathErrorClassText(MathErrorClass errorClass) {
    switch (errorClass) {
        case MathErrorClass::Domain:
            return "定義域外エラー";
        case MathErrorClass::Singularity:
            return "異常値エラー";
        case MathErrorClass::Overflow:
            return "オーバーフロー";
        case MathErrorClass::Underflow:
            return "アンダーフロー";
        case MathErrorClass::TotalLoss:
            return "有効桁エラー";
        case MathErrorClass::PartialLoss:
            return "";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

}  // namespace

// Joins name and class with one space, so a domain error of sqrt reads "sqrt 定義域外エラー". A class
// with an empty text leaves the name and the trailing space.
std::string MathErrorText(const char* function, MathErrorClass errorClass) {
    return std::string(function) + " " + MathErrorClassText(errorClass);
}

// The return value tells the caller which result to use: true means the error was reported, false
// means no statement is running and nothing was shown. AfterError turns true into 0.
bool ReportMathError(TExecDM& machine, const char* function, MathErrorClass errorClass) {
    if (machine.TraceDepth <= 0) return false;
    ReportRuntimeError(&machine, machine.CurrentPart, 4, MathErrorText(function, errorClass));
    return true;
}

void SeedRandom(std::uint32_t seed) { randomState = seed; }

// Passing this value to SeedRandom later makes the sequence continue from the same point.
std::uint32_t RandomState() { return randomState; }

std::uint32_t DrawRandom(std::uint32_t range) {
    randomState = randomState * 134775813u + 1u;
    // Scales the state to the range by keeping the high half of a 64-bit product, so the result is
    // at least 0 and below range. A state of 2147483648 with range 10 gives 5. Range 0 gives 0,
    // yet the state has still advanced.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(range) * randomState) >> 32);
}

double DrawFraction() {
    randomState = randomState * 134775813u + 1u;
    // Dividing by 2^32 keeps the result at or above 0 and strictly below 1.
    return static_cast<double>(randomState) / 4294967296.0;
}

namespace {

// A library function's result and its error class, found by looking at the argument and the
// result the way the library's error convention does.  `value` is the library's own result.
struct Outcome {
    double value = 0;
    bool failed = false;
    // Has a meaning only while failed is true; Ok fills in Domain just as a placeholder.
    MathErrorClass error = MathErrorClass::Domain;
};

Outcome Ok(double v) { return {v, false, MathErrorClass::Domain}; }
Outcome Fail(MathErrorClass c, double v) { return {v, true, c}; }

// Overflow when a finite argument gives an infinite result, underflow when it gives 0 from an
// argument that cannot give 0 exactly.
Outcome RangeChecked(double r, bool finiteArguments, bool zeroIsUnderflow) {
    // An infinite argument may give an infinite result without any error, so the checks apply to
    // finite arguments only. exp(1000) is an overflow and exp(-1000), which rounds to 0, an
    // underflow.
    if (finiteArguments && std::isinf(r)) return Fail(MathErrorClass::Overflow, r);
    if (finiteArguments && zeroIsUnderflow && r == 0) return Fail(MathErrorClass::Underflow, r);
    return Ok(r);
}

// Calls the one-argument library function and classifies the outcome without reporting it, so that
// both the running machine and QuietNumberFunction can use it. A NaN argument fails none of the
// comparisons here and comes back as an ordinary result.
Outcome Library1(std::int32_t op, double x) {
    const bool finite = std::isfinite(x);
    switch (op) {
        case OpAbs:
            return Ok(std::fabs(x));
        case OpACos:
            return std::fabs(x) > 1 ? Fail(MathErrorClass::Domain, std::acos(x)) : Ok(std::acos(x));
        case OpASin:
            return std::fabs(x) > 1 ? Fail(MathErrorClass::Domain, std::asin(x)) : Ok(std::asin(x));
        case OpATan:
            return Ok(std::atan(x));
        case OpCeil:
            return Ok(std::ceil(x));
        case OpFloor:
            return Ok(std::floor(x));
        case OpCos:
            // Only an infinite angle is a domain error; finite angles of any size are accepted.
            return std::isinf(x) ? Fail(MathErrorClass::Domain, std::cos(x)) : Ok(std::cos(x));
        case OpSin:
            return std::isinf(x) ? Fail(MathErrorClass::Domain, std::sin(x)) : Ok(std::sin(x));
        case OpTan:
            return std::isinf(x) ? Fail(MathErrorClass::Domain, std::tan(x)) : Ok(std::tan(x));
        case OpCosh:
            // cosh never gets below 1, and sinh gives 0 exactly for 0, so a zero result is not
            // taken for an underflow.
            return RangeChecked(std::cosh(x), finite, false);
        case OpSinh:
            return RangeChecked(std::sinh(x), finite, false);
        case OpTanh:
            return Ok(std::tanh(x));
        case OpExp:
            return RangeChecked(std::exp(x), finite, true);
        case OpLog:
        case OpLog10: {
            const double r = op == OpLog ? std::log(x) : std::log10(x);
            if (x < 0) return Fail(MathErrorClass::Domain, r);
            // Zero is told apart from negative arguments: log(0) is a singularity with the result
            // minus infinity, log(-1) a domain error with NaN. Negative zero compares equal to 0
            // and lands here too.
            if (x == 0) return Fail(MathErrorClass::Singularity, r);
            return Ok(r);
        }
        case OpSqrt:
            return x < 0 ? Fail(MathErrorClass::Domain, std::sqrt(x)) : Ok(std::sqrt(x));
        default:
            return Ok(0);
    }
}

// Gives the name that opens the error message. Functions computed by Derived1 or LogBase have no
// entry, as their results do not pass through AfterError.
const char* LibraryName(std::int32_t op) {
    switch (op) {
        case OpAbs:
            return "fabs";
        case OpACos:
            return "acos";
        case OpASin:
            return "asin";
        case OpATan:
            return "atan";
        case OpATan2:
            return "atan2";
        case OpCeil:
            return "ceil";
        case OpCos:
            return "cos";
        case OpCosh:
            return "cosh";
        case OpExp:
            return "exp";
        case OpFloor:
            return "floor";
        case OpHypot:
            return "hypot";
        case OpLog:
            return "log";
        case OpLog10:
            return "log10";
        case OpPow:
            return "pow";
        case OpSin:
            return "sin";
        case OpSinh:
            return "sinh";
        case OpSqrt:
            return "sqrt";
        case OpTan:
            return "tan";
        case OpTanh:
            return "tanh";
        default:
            return "";
    }
}

Outcome Library2(std::int32_t op, double x, double y) {
    const bool finite = std::isfinite(x) && std::isfinite(y);
    switch (op) {
        case OpATan2:
            return Ok(std::atan2(x, y));
        case OpHypot:
            return RangeChecked(std::hypot(x, y), finite, false);
        case OpPow: {
            const double r = std::pow(x, y);
            // A negative base needs a whole exponent: pow(-8, 0.5) is a domain error, while
            // pow(-8, 3) gives -512. An infinite exponent is left out of this test.
            if (x < 0 && std::isfinite(y) && y != std::floor(y)) return Fail(MathErrorClass::Domain, r);
            if (x == 0 && y < 0) return Fail(MathErrorClass::Singularity, r);
            // A zero base gives 0 exactly for a positive exponent, so only a nonzero base can
            // underflow, as in pow(0.5, 2000).
            return RangeChecked(r, finite, x != 0);
        }
        default:
            return Ok(0);
    }
}

// A library function's value after its error went through the math-error handler: 0 while a
// statement runs, else the library's own result.
double AfterError(TExecDM& m, std::int32_t op, const Outcome& o) {
    if (!o.failed) return o.value;
    // For sqrt(-1) a running statement gets the report and then 0; without a running statement the
    // caller gets NaN.
    return ReportMathError(m, LibraryName(op), o.error) ? 0.0 : o.value;
}

double Factorial(TExecDM& m, double x) {
    const std::int32_t n = TruncateToInt32(x);
    double r = 1.0;
    // Starts at 2, so any n below 2, negative ones included, gives 1. The product turns infinite
    // at i = 171, which ends the loop early however large n is.
    for (std::int32_t i = 2; i <= n; ++i) {
        r *= i;
        if (std::isinf(r)) {
            // Reported directly and not through ReportMathError, so this path does not look at
            // TraceDepth.
            ReportRuntimeError(&m, m.CurrentPart, 4, "Fact関数 オーバーフロー");
            return 0;
        }
    }
    return r;
}

// The functions computed from the library's other functions.
double Derived1(std::int32_t op, double x) {
    switch (op) {
        case OpACosh:
            // Equals log(x + sqrt(x * x - 1)) but does not square x, which would overflow for
            // large arguments. For x = 1 the root is 0 and the result log(1) = 0.
            return std::log(x + (x + 1) * std::sqrt((x - 1) / (x + 1)));
        case OpASinh:
            return std::log(x + std::sqrt(x * x + 1));
        case OpATanh:
            // The quotient below would divide by zero at 1 and take the logarithm of 0 at -1, so
            // both ends are answered with their limits.
            if (x == 1) return HUGE_VAL;
            if (x == -1) return -HUGE_VAL;
            return 0.5 * std::log((1 + x) / (1 - x));
        case OpCoTan:
            return 1 / std::tan(x);
        default:
            return std::log2(x);
    }
}

// The base comes first: x = 2 and y = 8 give 3 / 1 = 3.
double LogBase(double x, double y) { return std::log2(y) / std::log2(x); }

double Compute1(TExecDM& m, std::int32_t op, double x) {
    switch (op) {
        case OpATanh:
            // The infinities at both ends are wanted results, so they bypass Checked, which the
            // other derived values go through.
            if (x == 1 || x == -1) return Derived1(op, x);
            return Checked(Derived1(op, x), x);
        case OpACosh:
        case OpASinh:
        case OpCoTan:
        case OpLog2:
            return Checked(Derived1(op, x), x);
        case OpFact:
            return Factorial(m, x);
        default:
            return AfterError(m, op, Library1(op, x));
    }
}

double Compute2(TExecDM& m, std::int32_t op, double x, double y) {
    switch (op) {
        case OpATan2:
            // Answers 0 whatever the signs of the two zeros; the library would give pi for a
            // negative zero in y. QuietNumberFunction makes the same exception, and the two must
            // stay in step.
            if (x == 0 && y == 0) return 0;
            break;
        case OpLogN:
            return Checked(LogBase(x, y), x, y);
        default:
            break;
    }
    return AfterError(m, op, Library2(op, x, y));
}

// Op is a template argument because a handler receives nothing but the machine; each instantiation
// is a separate handler for its opcode.
template <std::int32_t Op>
void Function1(TExecDM& m) {
    const double x = EntryNumber(PopOperand(m));
    // The result takes the argument's place before an error report can run other statements.
    StackEntry& result = KeepResult(m);
    SetDouble(result, Compute1(m, Op, x));
}

template <std::int32_t Op>
void Function2(TExecDM& m) {
    // The last argument lies on top of the stack and is popped first: for pow(2, 10) y is 10 and x
    // is 2. Both are plain numbers before the result overwrites a slot.
    const double y = EntryNumber(PopOperand(m));
    const double x = EntryNumber(PopOperand(m));
    StackEntry& result = KeepResult(m);
    SetDouble(result, Compute2(m, Op, x, y));
}

void RandomWhole(TExecDM& m) {
    StackEntry& e = PopOperand(m);
    CoerceToInt(e);
    const std::int32_t k = e.IntValue;
    // Negating in unsigned arithmetic also works for the smallest 32-bit integer, whose magnitude
    // 2147483648 has no signed form.
    const std::uint32_t range = k < 0 ? 0u - static_cast<std::uint32_t>(k) : static_cast<std::uint32_t>(k);
    AtLeastOneRepetition(m);
    const double v = static_cast<double>(DrawRandom(range));
    // The sign of the argument is put back after the draw: 6 gives 0 to 5, -6 gives 0 down to -5.
    SetDouble(e, k < 0 ? -v : v);
    KeepResult(m);
}

void RandomFraction(TExecDM& m) {
    AtLeastOneRepetition(m);
    // The factor is 1 / 2147483647 and the largest draw is 2147483646, so the result stays below
    // 1.
    const double v = static_cast<double>(DrawRandom(2147483647u)) * 4.656612875245797e-10;
    SetDouble(m.Push(), v);
}

// Draws a normally distributed value by the polar method. The deviation s is on top of the stack
// with the mean below it, and the mean's slot receives the result.
void RandomNormal(TExecDM& m) {
    const double s = EntryNumber(PopOperand(m));
    StackEntry& e = PopOperand(m);
    const double mean = EntryNumber(e);
    AtLeastOneRepetition(m);
    double u = 0;
    double q = 0;
    // q = 0 would make the logarithm's quotient undefined: draw again, as for q >= 1.
    do {
        // Maps the fraction to the range from -1 up to but not including 1. The pair is a point in
        // a square, and only points inside the unit circle are used, so the number of draws per
        // call varies.
        u = 2 * DrawFraction() - 1;
        const double v = 2 * DrawFraction() - 1;
        q = u * u + v * v;
    } while (q >= 1 || q == 0);
    // With u = 0.6 and v = 0, q is 0.36 and the root about 2.38, which gives mean + 1.43 * s.
    SetDouble(e, mean + s * u * std::sqrt(-2 * std::log(q) / q));
    KeepResult(m);
}

}  // namespace

namespace op_internal {

// Computes a numeric function without a machine: no report, no stack and no change to the random
// state. False means there is no usable value, and out may then be untouched or hold the library's
// failed result. For one-argument functions y is ignored.
bool QuietNumberFunction(std::int32_t op, double x, double y, double& out) {
    Outcome o;
    switch (op) {
        case OpACosh:
        case OpASinh:
        case OpATanh:
        case OpCoTan:
        case OpLog2:
            out = Derived1(op, x);
            return std::isfinite(out);
        case OpLogN:
            out = LogBase(x, y);
            return std::isfinite(out);
        // The factorial may have to report and the random functions advance the shared state, so
        // neither can be answered quietly.
        case OpFact:
        case OpRandG:
        case OpRand1:
        case OpRand0:
            return false;
        case OpATan2:
            if (x == 0 && y == 0) {
                out = 0;
                return true;
            }
            o = Library2(op, x, y);
            break;
        case OpHypot:
        case OpPow:
            o = Library2(op, x, y);
            break;
        default:
            // The range test relies on the numeric opcodes lying between OpAbs and OpTanh. Opcodes
            // in that range without a case of their own go to Library1, which answers 0 for one it
            // does not know.
            if (op < OpAbs || op > OpTanh) return false;
            o = Library1(op, x);
            break;
    }
    out = o.value;
    return !o.failed;
}

// Pairs each opcode with its handler. The choice between Function1 and Function2 fixes how many
// operands are popped, so it must match the number of arguments the opcode has on the stack.
void RegisterNumericFunctions() {
    InstallOwn(OpAbs, Function1<OpAbs>);
    InstallOwn(OpACos, Function1<OpACos>);
    InstallOwn(OpACosh, Function1<OpACosh>);
    InstallOwn(OpASin, Function1<OpASin>);
    InstallOwn(OpASinh, Function1<OpASinh>);
    InstallOwn(OpATan, Function1<OpATan>);
    InstallOwn(OpATan2, Function2<OpATan2>);
    InstallOwn(OpATanh, Function1<OpATanh>);
    InstallOwn(OpCeil, Function1<OpCeil>);
    InstallOwn(OpCos, Function1<OpCos>);
    InstallOwn(OpCosh, Function1<OpCosh>);
    InstallOwn(OpCoTan, Function1<OpCoTan>);
    InstallOwn(OpExp, Function1<OpExp>);
    InstallOwn(OpFact, Function1<OpFact>);
    InstallOwn(OpFloor, Function1<OpFloor>);
    InstallOwn(OpHypot, Function2<OpHypot>);
    InstallOwn(OpLog, Function1<OpLog>);
    InstallOwn(OpLog2, Function1<OpLog2>);
    InstallOwn(OpLog10, Function1<OpLog10>);
    InstallOwn(OpLogN, Function2<OpLogN>);
    InstallOwn(OpPow, Function2<OpPow>);
    InstallOwn(OpRandG, RandomNormal);
    InstallOwn(OpRand1, RandomWhole);
    InstallOwn(OpRand0, RandomFraction);
    InstallOwn(OpSin, Function1<OpSin>);
    InstallOwn(OpSinh, Function1<OpSinh>);
    InstallOwn(OpSqrt, Function1<OpSqrt>);
    InstallOwn(OpTan, Function1<OpTan>);
    InstallOwn(OpTanh, Function1<OpTanh>);
}

}  // namespace op_internal
}  // namespace tallisk

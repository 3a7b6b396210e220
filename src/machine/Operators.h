#pragma once
// The machine's operators and built-in functions: arithmetic, comparisons, logic and bits, text
// join, ranges, the enumerator "@", the numeric, text and date functions and the run-control
// functions.  Each is an opcode handler installed into the machine's handler table.
#include <cstdint>
#include <string>

namespace tallisk {

class TExecDM;

// Installs the handlers of every operator and function of this unit (call once at start-up,
// after the machine exists or before; the table is global).
void RegisterOperatorHandlers();

// The error classes of the math library's error convention.
enum class MathErrorClass {
    Domain,
    Singularity,
    Overflow,
    Underflow,
    TotalLoss,
    PartialLoss,
};

// The report text of a math error: the function's name, a blank and the class text.
std::string MathErrorText(const char* function, MathErrorClass errorClass);
// The handler that math errors of the functions go through.  While a statement runs it reports
// the error (kind 4) on the running part and returns true: the caller's result becomes 0.  Outside
// a run it does nothing and returns false: the library's own result stands.
bool ReportMathError(TExecDM& machine, const char* function, MathErrorClass errorClass);

// The uniform generator that Rand and RandG draw from; one 32-bit state for every part.  The
// run engine seeds it once when it is created.
void SeedRandom(std::uint32_t seed);
std::uint32_t RandomState();
// One draw over the range r: a whole number in 0 .. r - 1 (0 for r = 0).
std::uint32_t DrawRandom(std::uint32_t range);
// One fractional draw in [0, 1).
double DrawFraction();

// Day numbers counted from 1899-12-31 (day 0), proleptic Gregorian, years 1 to 9999.
// GetDays: year × 10000 + month × 100 + day → day number, 0 when no date can be formed.
std::int32_t DayNumberOfDate(std::int32_t date);
// GetDate: day number → year × 10000 + month × 100 + day, 0 outside the years 1 to 9999.
std::int32_t DateOfDayNumber(std::int32_t day);

}  // namespace tallisk

// The date functions GetDays and GetDate: dates written as year × 10000 + month × 100 + day and
// day numbers counted from 1899-12-31, in the proleptic Gregorian calendar of the years 1 to 9999.
#include <algorithm>

#include "expr/Opcode.h"
#include "machine/Operators.h"
#include "machine/OperatorsInternal.h"

namespace tallisk {

using namespace op_internal;

namespace {

// Days since 1970-01-01 of a civil date, and back (valid far beyond the years 1 to 9999).
constexpr std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // January and February count as months of the previous year, so a leap day falls at the very
    // end of the shifted year.
    y -= m <= 2 ? 1 : 0;
    // Subtracting 399 first makes the truncating division round down for negative years, keeping
    // yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Day of the year counted from 1 March: 1 April has shifted month 1, giving (153 + 2) / 5 =
    // 31.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, std::int64_t& m, std::int64_t& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing: doe 1460, a 29 February, becomes 1459 and stays in
    // year 3.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

// Day 0 itself, so 1900-01-01 is day 1 and earlier dates are negative.
constexpr std::int64_t kDayZero = DaysFromCivil(1899, 12, 31);

bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table unchecked.
std::int64_t DaysInMonth(std::int64_t y, std::int64_t m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

void GetDays(TExecDM& m) {
    StackEntry& e = PopOperand(m);
    SetInt(e, DayNumberOfDate(TruncateToInt32(EntryNumber(e))));
    KeepResult(m);
}

void GetDate(TExecDM& m) {
    StackEntry& e = PopOperand(m);
    SetInt(e, DateOfDayNumber(TruncateToInt32(EntryNumber(e))));
    KeepResult(m);
}

}  // namespace

// Month and day are clamped before the length check: 20231345 counts as 2023-12-31, but 20230230
// gives 0, the same result as 18991231.
std::int32_t DayNumberOfDate(std::int32_t date) {
    const std::int64_t year = std::max(date / 10000, 0);
    const std::int64_t month = std::min(std::max(date / 100 % 100, 1), 12);
    const std::int64_t day = std::min(std::max(date % 100, 1), 31);
    if (year < 1 || year > 9999 || day > DaysInMonth(year, month)) return 0;
    return static_cast<std::int32_t>(DaysFromCivil(year, month, day) - kDayZero);
}

std::int32_t DateOfDayNumber(std::int32_t day) {
    std::int64_t y = 0;
    std::int64_t mo = 0;
    std::int64_t d = 0;
    // The sum is 64-bit, so extreme day numbers cannot overflow before the year check.
    CivilFromDays(kDayZero + day, y, mo, d);
    if (y < 1 || y > 9999) return 0;
    return static_cast<std::int32_t>(y * 10000 + mo * 100 + d);
}

namespace op_internal {

void RegisterDateFunctions() {
    SetOpHandler(OpGetDays, GetDays);
    SetOpHandler(OpGetDate, GetDate);
}

}  // namespace op_internal
}  // namespace tallisk

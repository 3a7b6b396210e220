// The shortcuts of operand resolution give what the plain resolution gives: a value written in
// place over the operand's own entries, an operand read straight as a number, and elements read
// straight as numbers.
#include <cmath>
#include <cstring>

#include "MachineFixture.h"
#include "machine/ExecInternal.h"
#include "machine/ValueConv.h"

namespace tallisk::test {
namespace {

StackEntry D(double v) { return StackEntry::Double(v); }
// The reference entry goes on top of its indices, and IndexCount tells the resolution how many
// operands below it belong to it: {D(2), Ref(a, 1)} stands for a[2].
StackEntry Ref(std::int32_t variable, std::uint8_t indexCount = 0) {
    StackEntry e;
    e.Kind = SkReference;
    e.IntValue = variable;
    e.IndexCount = indexCount;
    return e;
}
// A step of 0 leaves the direction to the resolution, so Range(3, 0) can count down. openEnd is
// carried in IntValue, a field that a range does not need for its bounds.
StackEntry Range(double start, double end, double step = 0, bool openEnd = false) {
    StackEntry e;
    e.Kind = SkRange;
    e.NumValue = start;
    e.RangeEnd = end;
    e.RangeStep = step;
    e.IntValue = openEnd ? 1 : 0;
    return e;
}

// Compares the bytes, because == would take -0.0 for 0.0 and would reject a NaN compared with
// itself.
bool SameNumber(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The same value: the kind and the field that the kind reads.
::testing::AssertionResult SameValue(const StackEntry& a, const StackEntry& b) {
    // Kinds are compared first, so an int 25 and a double 25 count as different. Kinds other than
    // the three below are equal by kind alone.
    if (a.Kind != b.Kind)
        return ::testing::AssertionFailure() << "kinds " << int(a.Kind) << " " << int(b.Kind);
    const bool same = a.Kind == SkDouble   ? SameNumber(a.NumValue, b.NumValue)
                      : a.Kind == SkInt    ? a.IntValue == b.IntValue
                      : a.Kind == SkString ? a.TextValue == b.TextValue
                                           : true;
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << EntryNumber(a) << " / " << EntryNumber(b) << " texts '"
                                         << a.TextValue << "' '" << b.TextValue << "'";
}

// The tests call the machine's resolution methods directly instead of running a statement, so the
// fixture itself sets CurrentPart, against which the variable numbers in the entries are resolved,
// and takes it away again before the base fixture is torn down.
class OperandPathsTest : public MachineTest {
protected:
    OperandPathsTest() : p(AddPart("p")) { machine->CurrentPart = &p; }
    ~OperandPathsTest() override { machine->CurrentPart = nullptr; }

    // The operand's entries pushed on an empty stack; returns the position of its top entry.
    std::int32_t Lay(const std::vector<StackEntry>& entries) {
        // Starting from height 0 means that an operand which uses up all its entries must end with
        // its bottom at 0. The same entries give the same top position each time, so a position
        // from an earlier call stays valid after laying them again.
        machine->StackHeight = 0;
        for (const StackEntry& e : entries) machine->Push() = e;
        return machine->StackHeight - 1;
    }

    TObj& p;
};

// EvaluateOperand supplies the reference value, its bottom and the repetition count. The same
// entries then go through OperandNumber and ExpandRange, and, where possible, through a twin with
// one index more. All of them must agree in value, in stack use and in the count they leave.
TEST_F(OperandPathsTest, InPlaceAndNumberReadsGiveThePlainValue) {
    const std::int32_t a = AddDoubles(p, "a", {10, 11.5, 12, 13});
    // The neighbours 20 and 31 mix to 25.5 at index 1.5, so an int array has to yield a double
    // there. A reader that stays with ints would be noticed.
    const std::int32_t n = AddInts(p, "n", {10, 20, 31});
    const std::int32_t s = AddStrings(p, "s", {"1", "2x", "3"});
    const std::int32_t idx = AddInts(p, "idx", {3, 1});
    const std::int32_t scalar = AddVariable(p, "scalar", ValDouble);
    Value(p, scalar).Current.Doubles = {6.25};
    const std::int32_t word = AddVariable(p, "word", ValString);
    Value(p, word).Current.Strings = {"w"};
    const std::int32_t m = AddVariable(p, "m", ValDouble, {3, 4});
    // Elements lie in row order, so m[2][1] is element 2 * 4 + 1 = 9 and holds 11.25. Used as an
    // index into the four elements of a, it lies beyond the end and is fractional as well.
    for (int i = 0; i < 12; ++i) Value(p, m).Current.Doubles[static_cast<std::size_t>(i)] = i * 1.25;
    TObj& q = AddPart("q");
    q.DataList = {"4", "x", "6.5"};
    q.X = 17.5;
    const std::int32_t list = AddProperty(p, "", sysvar::D, q, 3);
    const std::int32_t x = AddProperty(p, "", sysvar::X, q, 3);
    const std::int32_t at = AddProperty(p, "", sysvar::Repetition, p);

    struct Case {
        const char* what;
        std::vector<StackEntry> entries;
    };
    // Entries are listed in push order: indices first, the reference last. The loop relies on this
    // when it takes entries.back() as the entry that names the operand.
    const Case cases[] = {
        {"a plain number", {D(2.5)}},
        {"a text", {StackEntry::Text("7x")}},
        {"a range", {Range(3, 9, 2)}},
        {"a whole array", {Ref(a)}},
        {"a number variable", {Ref(scalar)}},
        {"a text variable", {Ref(word)}},
        {"an element", {D(2), Ref(a, 1)}},
        {"doubles mixed", {D(1.5), Ref(a, 1)}},
        {"ints mixed", {D(1.5), Ref(n, 1)}},
        {"texts mixed", {D(0.5), Ref(s, 1)}},
        {"a text that is no number", {D(1), Ref(s, 1)}},
        {"below and beyond", {D(-4), Ref(a, 1)}},
        {"beyond", {D(9), Ref(a, 1)}},
        {"a range index", {Range(0, 3), Ref(a, 1)}},
        {"an open range index", {Range(1, 0, 0, true), Ref(a, 1)}},
        {"a range beyond the array", {Range(0, 9), Ref(n, 1)}},
        {"a range that steps between elements", {Range(0, 2, 0.5), Ref(n, 1)}},
        {"a text index", {StackEntry::Text("2"), Ref(a, 1)}},
        {"an index that is no number", {D(std::nan("")), Ref(a, 1)}},
        {"one index of two dimensions", {D(1), Ref(m, 1)}},
        {"two ranges", {Range(0, 2), Range(3, 0), Ref(m, 2)}},
        {"an array as index", {Ref(idx), Ref(a, 1)}},
        {"an element as index", {D(2), D(1), Ref(m, 2), Ref(a, 1)}},
        {"an index beyond the dimensions", {D(0), Ref(a), D(3), Ref(m, 2), D(1), Ref(a, 3)}},
        {"data lines", {D(1), Ref(list, 1)}},
        {"data lines mixed", {D(1.5), Ref(list, 1)}},
        {"a property", {Ref(x)}},
        {"the repetition", {Ref(at)}},
        {"a pair that does not exist", {D(1), Ref(999, 1)}},
        {"an odd pair index", {Ref(a + 1)}},
    };
    for (const Case& c : cases) {
        // The repetitions run past the end of the shorter operands, and 13 is past even the twelve
        // elements of m, so the paths must also agree once an operand has run out of values.
        for (const std::int32_t repetition : {0, 1, 2, 5, 13}) {
            SCOPED_TRACE(std::string(c.what) + " at repetition " + std::to_string(repetition));
            machine->RepetitionIndex = repetition;

            const std::int32_t top = Lay(c.entries);
            // Resolution can raise the repetition count as a side effect. It is set to 0 before
            // each read so that the count found afterwards belongs to that read alone.
            machine->RepetitionCount = 0;
            std::int32_t bottom = -1;
            const StackEntry plain = machine->EvaluateOperand(top, bottom);
            const std::int32_t count = machine->RepetitionCount;
            EXPECT_EQ(bottom, machine->OperandBottom(top));
            EXPECT_EQ(bottom, 0) << "the case is one operand";

            // As many indices as dimensions, at most one: the same read with one more index,
            // which the variable ignores, goes the general way, past the shortcuts.
            const TVarItem* named = machine->TargetLine(c.entries.back().IntValue);
            // The lookup is done for any top entry, even one that is no reference; the test of
            // Kind below discards those. A number that names no variable counts as
            // one-dimensional, so Ref(999, 1) gets a twin too.
            const int dims = named && named->Value ? named->Value->DimCount : 1;
            const std::uint8_t k = c.entries.back().IndexCount;
            // A one-dimensional variable read whole reads as its range from the first element to
            // the last, likewise with an index more.
            const bool whole = k == 0 && dims == 1 && named && named->Value;
            // The twin is built only where the added index is surplus. m with one index has two
            // dimensions, so there the addition would be taken as the column and change the value.
            if (c.entries.back().Kind == SkReference && k <= 1 && (k == dims || whole)) {
                std::vector<StackEntry> twin = c.entries;
                // For the whole of a, with its four elements, the twin becomes {Range(0, 3), D(0),
                // Ref(a, 2)}.
                if (whole)
                    twin.insert(twin.end() - 1, Range(0, static_cast<double>(named->Value->Sizes[0] - 1)));
                // Inserted directly below the reference, the 0 is the last index. An element a[2]
                // thus becomes {D(2), D(0), Ref(a, 2)}.
                twin.insert(twin.end() - 1, D(0));
                twin.back().IndexCount = static_cast<std::uint8_t>(whole ? 2 : k + 1);
                const std::int32_t twinTop = Lay(twin);
                machine->RepetitionCount = 0;
                std::int32_t twinBottom = -1;
                EXPECT_TRUE(SameValue(machine->EvaluateOperand(twinTop, twinBottom), plain));
                EXPECT_EQ(machine->RepetitionCount, count);
                EXPECT_EQ(twinBottom, 0);
            }

            // The twin has overwritten the stack, so the entries are laid again before the next
            // read; top still fits because their number is the same.
            Lay(c.entries);
            machine->RepetitionCount = 0;
            std::int32_t numberBottom = -1;
            const double number = machine->OperandNumber(top, numberBottom);
            // Bits must match except for NaN, where any two NaNs are accepted, since their
            // payloads may differ by the route of the calculation.
            EXPECT_TRUE(SameNumber(number, EntryNumber(plain)) ||
                        (std::isnan(number) && std::isnan(EntryNumber(plain))))
                << number << " / " << EntryNumber(plain);
            EXPECT_EQ(numberBottom, bottom);
            EXPECT_EQ(machine->RepetitionCount, count);

            Lay(c.entries);
            machine->RepetitionCount = 0;
            // ExpandRange expects the operand to be popped already, with its top entry just above
            // the stack. It then lowers StackHeight to the operand's bottom and leaves the value
            // in the entry there, which is what AboveTop reads.
            machine->StackHeight = top;
            machine->ExpandRange();
            if (c.entries.back().Kind == SkReference || c.entries.back().Kind == SkRange) {
                EXPECT_TRUE(SameValue(machine->AboveTop(), plain));
                EXPECT_EQ(machine->StackHeight, bottom);
                EXPECT_EQ(machine->RepetitionCount, count);
            }
        }
    }
    machine->RepetitionIndex = 0;
    machine->RepetitionCount = 0;
    machine->StackHeight = 0;
}

// ElementEntry gives the expected entry for an element; ElementNumber and ReadElement must match
// it, both when called with a type and buffer and when called with a ReferenceShape.
TEST_F(OperandPathsTest, ElementsReadAsNumbersAsTheirEntriesDo) {
    TValBuffer buffer;
    buffer.Doubles = {1.5, -0.0, 1e300};
    buffer.Ints = {7, -3, 2147483647};
    // Four texts stand against three doubles and three ints, so index 3 is an element for texts
    // and out of range for the number types.
    buffer.Strings = {"12", "", "x", " 3.5"};
    std::vector<std::string> lines = buffer.Strings;
    for (const std::uint8_t type : {ValDouble, ValInt, ValString, ValUnset}) {
        // The low 32 bits of 1 << 40 are all zero, so an index cut to 32 bits would quietly read
        // element 0 instead of being treated as out of range.
        for (const std::int64_t i : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}, std::int64_t{2},
                                     std::int64_t{3}, std::int64_t{4}, std::int64_t{1} << 40}) {
            SCOPED_TRACE("type " + std::to_string(type) + " element " + std::to_string(i));
            const StackEntry plain = exec_internal::ElementEntry(type, buffer, i);
            EXPECT_TRUE(SameNumber(exec_internal::ElementNumber(type, buffer, i), EntryNumber(plain)));
            // The entry starts with another value in it, as a reused stack slot does, so a read
            // that forgets to set the kind shows up.
            StackEntry inPlace = StackEntry::Text("left over");
            exec_internal::ReadElement(type, buffer, i, inPlace);
            EXPECT_TRUE(SameValue(inPlace, plain));

            exec_internal::ReferenceShape shape;
            shape.Type = type;
            shape.Buffer = &buffer;
            EXPECT_TRUE(SameNumber(exec_internal::ElementNumber(shape, i), EntryNumber(plain)));
            // From here the shape takes its texts from a list of lines, as the data lines of a
            // part do.
            shape.Type = ValString;
            shape.Lines = &lines;
            StackEntry line;
            exec_internal::ReadElement(shape, i, line);
            EXPECT_EQ(line.Kind, SkString);
            // An index outside the list, on either side, yields an empty text and not the nearest
            // line. Clamping is therefore up to the caller.
            EXPECT_EQ(line.TextValue, i >= 0 && i < 4 ? lines[static_cast<std::size_t>(i)] : std::string());
            EXPECT_TRUE(SameNumber(exec_internal::ElementNumber(shape, i), EntryNumber(line)));
        }
    }
}

}  // namespace
}  // namespace tallisk::test

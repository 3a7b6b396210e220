#pragma once
// A statement's code prepared once for its repetitions.  A statement over a range of a million
// elements runs its code a million times; instead of decoding the stored words and looking up
// every variable again each time, the repetitions after the first run a prepared list of steps
// whose operands are already decoded and whose variables are already found.  Where each entry of
// the stack lies and what kind of value it holds is known when the code is prepared, so the steps
// read and write numbers in fixed slots without looking at kinds, and the store at the end writes
// the number straight into its element.  Only what gives exactly the values of the general loop
// is prepared: numbers, ranges, variables read whole or through one plain or range index, the
// operators and numeric functions of the machine's own handlers, and one store at the end.  A
// value the steps do not cover (a text, an element between two others, a value that would be
// reported as an error, a variable whose type changed) hands the repetition back to the general
// loop before anything was changed; a store with more to do than writing one element (a resize, a
// conversion, a growth) is done by the general store on the stack as the general loop leaves it.
#include <array>
#include <cstdint>
#include <vector>

#include "machine/ExecInternal.h"
#include "machine/StackEntry.h"

namespace tallisk {

class TExecDM;
class TObj;
class TValData;

class TRepeatCode {
public:
    enum class Outcome {
        Ran,        // the repetitions ran to the end
        RanNested,  // the last one ran, and its store ran other statements: prepare again
        General,    // nothing of the repetition at the repetition index was changed: the
                    // general loop runs it
    };

    // Prepares the statement that begins at `position` of the part's code.  False when the
    // statement holds anything the steps do not cover.
    bool Build(TExecDM& machine, const TObj& part, std::int32_t position);
    // Runs the repetitions from the machine's repetition index (at least 1) on, up to the next one
    // that the general loop has to see: the last, or one at which it checks the run's time.  `ran`
    // counts the repetitions that ran; the repetition index is left at the last one begun.
    Outcome Run(TExecDM& machine, std::uint64_t& ran);

    // The deepest the stack gets.
    static constexpr int kMaxDepth = 32;

private:
    // What a step does.  `d` is the slot it writes (and its left operand), `b` the slot of its
    // right operand or index; a "K" step takes its right operand from `constant`, and follows the
    // step of the same operator that takes it from `b`.
    enum class Code : std::uint8_t {
        Const,           // d = constant
        Repetition,      // d = the repetition index "@"
        Read,            // d = a variable read whole
        RangeRead,       // d = a variable read through a range of constants (`walk`)
        IndexRead,       // d = a variable read through the number in b
        IndexRangeRead,  // d = a variable read through the range in b
        RangeValue,      // the range in d becomes its value at this repetition
        Range,           // d (a number or a range of kind `type`) ":" b
        Negate,
        Not,
        BitNot,
        Function1,  // the numeric function `op` of d
        Sqrt,       // the commonest of them
        Add,
        AddK,
        Subtract,
        SubtractK,
        Multiply,  // a double on the left is held at 1e100
        MultiplyK,
        MultiplyWhole,  // an int on the left
        MultiplyWholeK,
        Divide,
        DivideK,
        Remainder,
        RemainderK,
        Binary,  // the other operators and numeric functions of two operands (`op`)
        BinaryK,
        StoreValue,    // the store into a whole variable
        StoreElement,  // the store into an element: the elements in turn, or through index b
        StoreGeneral,  // the general store
    };
    struct Step {
        Code code = Code::Const;
        std::uint8_t d = 0;
        std::uint8_t b = 0;
        std::uint8_t type = 0;      // reads: the element type; stores: the stored value's kind
        std::int32_t op = 0;        // the opcode of an operator, a function or a store
        std::int32_t variable = 0;  // a store's target pair
        TValData* value = nullptr;  // the variable read or written
        NumberEntry constant;
        exec_internal::RangeWalk walk;  // a range of constants read through or stored through
        bool indexed = false;           // an element store through an index
        bool constantIndex = false;     // ... of constants, whose entry is `storeEntries_[0]`
    };

    Outcome RunOnce(TExecDM& machine, std::int32_t base);
    Outcome Store(TExecDM& machine, const Step& step, std::int32_t base);

    std::vector<Step> steps_;
    // The entries below the store as the general loop has them: the kinds, the targets and the
    // constants that no step writes (`storeLive_` 0); the others are taken from the slots.
    std::vector<NumberEntry> storeEntries_;
    std::vector<std::uint8_t> storeLive_;
    std::int32_t start_ = 0;    // the code position of the statement's first opcode after its header
    std::int32_t storeAt_ = 0;  // the code position of the store opcode
    std::int32_t discard_ = 0;  // the count of the discard that follows the store
    int depth_ = 0;
    // The slots, kept from one repetition to the next.  Every number lies in NumValue, ints too.
    std::array<NumberEntry, kMaxDepth + 1> slots_;
};

}  // namespace tallisk

#pragma once
// A statement's code prepared once for its repetitions.  A statement over a range of a million
// elements runs its code a million times; instead of decoding the stored words and looking up
// every variable again each time, the repetitions after the first run a prepared list of steps
// whose operands are already decoded and whose variables are already found, on a small stack of
// numbers.  Only what gives exactly the values of the general loop is prepared: numbers, ranges,
// variables read whole or through one plain or range index, the operators and numeric functions
// of the machine's own handlers, and one store at the end (done by the general store).  A value the
// steps do not cover (a text, an element between two others, a value that would be reported as an
// error) hands the repetition back to the general loop before anything was changed.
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
        Ran,        // the repetition ran to the end
        RanNested,  // it ran, and its store ran other statements: prepare again before the next
        General,    // nothing was changed: the general loop runs this repetition
    };

    // Prepares the statement that begins at `position` of the part's code.  False when the
    // statement holds anything the steps do not cover.
    bool Build(TExecDM& machine, const TObj& part, std::int32_t position);
    // Runs one repetition at the machine's repetition index (at least 1).
    Outcome Run(TExecDM& machine);

    // The deepest the steps' stack gets.
    static constexpr int kMaxDepth = 32;

private:
    struct Step {
        std::int32_t op = 0;  // the opcode, or a store's opcode
        std::int32_t variable = 0;
        std::int32_t indexCount = 0;
        TValData* value = nullptr;  // the variable read or written; none for the repetition "@"
        NumberEntry constant;
        exec_internal::RangeWalk walk;  // a variable read through a range of constants: its walk
        // Where an operator's right operand comes from: the stack, `constant`, or the read that
        // `readOp` (OpPushVariable or the range read) does with this step's variable.
        enum class Right : std::uint8_t { Stack, Constant, Read } right = Right::Stack;
        std::int32_t readOp = 0;
    };
    // The value of a variable read through `indexCount` indices (or false when the steps do not
    // cover it).
    static bool Read(TExecDM& machine, const Step& step, int indexCount, const NumberEntry* index,
                     NumberEntry& out);
    // The value that a read step (or an operator's read operand) gives.
    static bool ReadStep(TExecDM& machine, std::int32_t readOp, const Step& step, NumberEntry& out);
    // Element `i` of a variable of numbers (false for other elements, or `i` below 0).
    static bool ReadAt(const TValData& v, std::int64_t i, NumberEntry& out);
    // Folds the last steps when they compute a range of constants, read a variable through one, or
    // apply an operator to a constant number.
    void Fold();

    std::vector<Step> steps_;
    std::int32_t storeAt_ = 0;  // the code position of the store opcode
    std::int32_t discard_ = 0;  // the count of the discard that follows the store
    int depth_ = 0;
    // The steps' stack, kept from one repetition to the next.
    std::array<NumberEntry, kMaxDepth + 1> stack_;
};

}  // namespace tallisk

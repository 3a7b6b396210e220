#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "machine/ExecServices.h"
#include "machine/StackEntry.h"
#include "parts/Obj.h"

namespace tallisk {

class TObj;
class TValData;
class TMachineServices;
class TValDataServices;
struct TVarItem;
namespace exec_internal {
struct RangeWalk;
}

// Bits of a statement's header word (the word after its opcode 0).
inline constexpr std::uint32_t HeaderLengthMask = 0x0FFFFFFF;
inline constexpr std::uint32_t HeaderRerunOnce = 1u << 29;
inline constexpr std::uint32_t HeaderReEntered = 1u << 30;
inline constexpr std::uint32_t HeaderRunning = 1u << 31;
// The run loop clears the flags by keeping the low 24 bits.
inline constexpr std::uint32_t HeaderKeepMask = 0x00FFFFFF;

// Bits of a variable-list flags word that the machine uses.
inline constexpr std::int32_t VarChangedBit = 0x20000000;
inline constexpr std::int32_t VarPropertyIdOf(std::int32_t flags) { return (flags >> 8) & 0xFFF; }

// Why a statement runs (the last argument of RunCode).  1..199 are event ids.
enum RunCauseCode : std::int32_t {
    CauseVariable = 0,
    CauseCompile = 200,
    CauseEquation = 201,
    CauseEquationVariable = 203,
    CauseConnector = 205,
    CauseDelayed = 206,
    CauseFunctionArgument = 207,
    CauseFunctionCall = 208,
    CauseIfVariable = 209,
    CauseRecording = 210,
};

// The faults that end a statement.  Handlers throw them; the run that executes the statement
// reports them and goes on.
enum class FaultKind {
    IntegerDivideByZero,
    InvalidFloatOperation,
    ArgumentOutOfRange,
    FloatOverflow,
    FloatUnderflow,
    StackOverflow,  // the value stack or the changed list is full
    Other,
};

class MachineFault : public std::exception {
public:
    explicit MachineFault(FaultKind kind, std::string message = {})
        : kind_(kind), message_(std::move(message)) {}
    FaultKind Kind() const { return kind_; }
    const char* what() const noexcept override { return message_.c_str(); }
    // The text of the run-time error: fixed per kind, the message for any other fault.
    std::string FaultText() const;

private:
    FaultKind kind_;
    std::string message_;
};

class TExecDM;
class ExecServiceLinks;

// The handlers of the opcodes that other units of the machine implement (operators, functions,
// object commands, user function calls, equations).  Each reads its own operand words through
// TExecDM::ReadOperand.  An opcode without a handler skips its operand words and does nothing.
// The machine's own opcodes (0-17, 43-46, 53, 115, 121, 123) are never taken from the table.
using TOpHandler = void (*)(TExecDM& machine);
void SetOpHandler(std::int32_t op, TOpHandler handler);
TOpHandler GetOpHandler(std::int32_t op);

// The script machine: runs one statement of a part's compiled code at a time on a value stack
// shared by all nested runs.  One instance lives from start-up to exit, reached through `ExecDM`.
class TExecDM {
public:
    static constexpr std::int32_t kStackSize = 1024;
    static constexpr std::int32_t kPropagationLimit = 768;
    static constexpr std::int32_t kArgumentSlots = 256;
    static constexpr std::int32_t kRunLimitMs = 30000;

    // Makes the placeholder part.
    TExecDM();
    ~TExecDM();

    // What the part tree and its variables ask of the machine; the program's start-up installs
    // them.
    TMachineServices& PartServices();
    TValDataServices& ValueServices();
    TExecDM(const TExecDM&) = delete;
    TExecDM& operator=(const TExecDM&) = delete;

    struct TLineState {
        double LastX = 0;
        double LastY = 0;
        std::int32_t LastColor = 0;
        double LastWidth = 1.0;
    };
    // Per run, at the index of the stack height when the run began: the arguments of RunCode.
    struct TRunSlots {
        std::array<TObj*, kStackSize> Part{};
        std::array<std::int32_t, kStackSize> Position{};
        std::array<RunSource, kStackSize> Source{};
        std::array<std::int32_t, kStackSize> Cause{};
    };

    std::int32_t StackHeight = 0;
    // Runs the repetitions after a statement's first from its code prepared once (RepeatCode.h)
    // where that gives the same values; off, every repetition goes through the general loop.
    bool PreparedRepetitions = true;
    // The repetitions that ran from prepared code.
    std::uint64_t PreparedRepetitionsRun = 0;
    // Counts the statement runs begun, so that a step can tell whether it ran other statements.
    std::uint32_t RunsStarted = 0;
    std::int32_t RepetitionCount = 0;
    std::int32_t RepetitionIndex = 0;
    std::int32_t RunStartMs = 0;
    TLineState LineState;
    std::unique_ptr<TObj> PlaceholderPart;
    TRunSlots RunSlots;
    TObj* CurrentPart = nullptr;
    // Index of the next code word in the current part's code list; -1 stops the run.
    std::int32_t ProgramCounter = -1;
    std::int32_t TraceDepth = 0;
    std::array<StackEntry, kStackSize> Stack;
    std::array<TValData*, kArgumentSlots> ArgumentScratch{};
    std::array<std::int32_t, kStackSize> ChangedList{};
    std::int32_t ChangedCount = 0;
    // The part whose variable list each entry of ChangedList indexes.
    std::array<TObj*, kStackSize> ChangedOwners{};

    // Runs the statement that begins at `position` of the part's code list.
    void RunCode(TObj& part, std::int32_t position, RunSource source, std::int32_t cause);
    std::int32_t GetRunDepth() const { return StackHeight; }
    // "if(" + the guards' If-variable names + "){" for a statement with a guard block, else empty.
    std::string GetGuardPrefixText(std::int32_t position) const;

    // --- for the opcode handlers ---
    // The hot accessors are inline: every opcode goes through several of them.
    // The next code word (0 and the run stopped when the code ends).
    std::int32_t ReadOperand() {
        if (CurrentPart && ProgramCounter >= 0) {
            const std::vector<std::int32_t>& code = CurrentPart->CodeList;
            if (static_cast<std::size_t>(ProgramCounter) < code.size())
                return code[static_cast<std::size_t>(ProgramCounter++)];
        }
        Stop();
        return 0;
    }
    void Stop() { ProgramCounter = -1; }
    // A new entry on top; a full stack ends the statement with the stack overflow error.
    StackEntry& Push() {
        if (StackHeight >= kStackSize) ThrowStackOverflow();
        return Stack[static_cast<std::size_t>(StackHeight++)];
    }
    StackEntry& Top() { return Stack[static_cast<std::size_t>(StackHeight > 0 ? StackHeight - 1 : 0)]; }
    // The entry just above the top: the one most recently popped.  (A full stack has none; the
    // last entry stands in so that malformed code reads nothing outside the stack.)
    StackEntry& AboveTop() {
        return Stack[static_cast<std::size_t>(StackHeight < kStackSize ? StackHeight : kStackSize - 1)];
    }
    // Entry at a position; positions below 0 (malformed code) read as an int 0.
    const StackEntry& EntryAt(std::int32_t position) const {
        return static_cast<std::uint32_t>(position) < static_cast<std::uint32_t>(kStackSize)
                   ? Stack[static_cast<std::size_t>(position)]
                   : ZeroEntry();
    }
    // The pair at an index of the current part's variable list: name line, target line.
    TVarItem* NameLine(std::int32_t index) const {
        if (!CurrentPart || index < 0 || index % 2 != 0 ||
            static_cast<std::size_t>(index) + 1 >= CurrentPart->VarList.size())
            return nullptr;
        return &CurrentPart->VarList[static_cast<std::size_t>(index)];
    }
    TVarItem* TargetLine(std::int32_t index) const {
        TVarItem* name = NameLine(index);
        return name ? name + 1 : nullptr;
    }
    // Raises the running statement's repetition count to `count` (never lowers it).
    void RaiseRepetitionCount(std::int64_t count) {
        if (count > RepetitionCount)
            RepetitionCount = static_cast<std::int32_t>(std::min<std::int64_t>(count, 0x7FFFFFFF));
    }

    // --- operands ---
    void PopValues(std::int32_t n);
    void PushInt(std::int32_t value);
    void PushDouble(std::int32_t record);
    void PushString(std::int32_t index);
    void PushReference(std::int32_t variable, std::int32_t indexCount);
    void ResolveElement(std::int32_t variable, std::int32_t indexCount, bool withValue);
    // Resolves the entry just above the top (a reference with the index entries below it, or a
    // range) into a plain value at the new position just above the top.
    void ExpandRange();
    void PushObjectProperty(TObj* part, std::int32_t id);
    void ReadObjectProperty(TObj* part, std::int32_t id, StackEntry& out);
    void ApplyPropertyChange(TObj& part, std::int32_t id);
    // The lowest stack position of the operand whose top entry is at `position`.
    std::int32_t OperandBottom(std::int32_t position) const;
    // The position below a reference and all of its index entries.
    std::int32_t SkipOperand(std::int32_t position) const { return OperandBottom(position) - 1; }
    // The value of the operand whose top entry is at `position`, without touching the stack;
    // `bottom` receives the operand's lowest position.  May raise the repetition count.
    StackEntry EvaluateOperand(std::int32_t position, std::int32_t& bottom);
    // The same written into `out`, which may be an entry of the operand (it is written last).
    void EvaluateOperandInto(std::int32_t position, std::int32_t& bottom, StackEntry& out);
    // The same read as a number.
    double OperandNumber(std::int32_t position, std::int32_t& bottom);
    // The element that a reference with `indexCount` indices into `v` reads without the general
    // walk (a variable without dimensions, a one-dimensional variable read whole, or one plain or
    // range index into a one-dimensional variable that falls on an element); -1 when the walk must
    // decide.  `index` is the index
    // entry.  May raise the repetition count.
    std::int64_t DirectElement(const TValData& v, int indexCount, const NumberEntry* index);

    // --- assignment ---
    void AssignValue(std::int32_t op);
    void AssignElement(bool delayed);
    void DeclareArraySizes(std::int32_t variable, std::int32_t k);
    bool AdaptVariableType(const StackEntry& entry, TValData& value);
    // The element type that a store of a value of kind `kind` (an element type) gives the
    // variable: its own unless the store converts it.
    std::uint8_t StoredType(const TValData& value, std::int32_t kind) const;
    // The stores of a computed number that prepared repetitions make without the stack.  Each does
    // what AssignValue or AssignElement does with the variable of the pair `pair` as its target,
    // or returns false, having changed nothing, where the general store has more to do (a resize, a
    // conversion, a growth, an element between two others, a text).  The value of the assignment
    // is not put on the stack.
    bool StoreValueQuickly(std::int32_t pair, TValData& v, std::int32_t op, const NumberEntry& value);
    // `index`: the one index entry (a number, or a range whose walk is `walk`); none for the
    // elements in turn.
    bool StoreElementQuickly(std::int32_t pair, TValData& v, bool delayed, const NumberEntry* index,
                             const exec_internal::RangeWalk* walk, const NumberEntry& value);
    // Lists the pair as changed (once until propagated) and marks the kind of store.
    void RecordChange(std::int32_t pairIndex, TValData* value, bool delayed);
    // Takes the changed mark off the listed pairs [from, to) without handing them on.
    void ClearChangedMarks(std::int32_t from, std::int32_t to);

private:
    struct Frame;

    void Execute(std::uint32_t op);
    void StatementBegin();
    void StatementEnd();
    void GuardTest();
    void IfStore();
    void StoreTruth(std::int32_t index);
    // Writes a property field of a part; true when the change is to be recorded.
    bool StoreProperty(TObj& part, std::int32_t id, const StackEntry& value, bool compound);
    bool StoreDataLine(TObj& part, const std::string& text, bool compound);
    // Moves to the next repetition; after the last one hands the changes on and ends the run
    // (false).
    bool NextRepetition();
    bool NextRepetitionTimedOut();
    // Runs the repetition at RepetitionIndex, and those after it up to the next that the loop has
    // to see, from the statement's prepared code; false when the general loop is to run the one at
    // RepetitionIndex.
    bool RunPreparedRepetition();
    // Writes the header as opcode 0 found it, keeping the bits of `keepMask`, adding `setMask`.
    void WriteSavedHeader(std::uint32_t keepMask, std::uint32_t setMask);
    std::uint32_t HeaderInCode() const;
    void EndWithFault(const std::string& text, std::int32_t kind);
    // Lists a quick store's change as AssignValue and AssignElement do.
    void RecordStore(std::int32_t pair, TValData& v, bool changed, bool delayed);
    // EvaluateOperand's work; without `out` the value goes to the operand's lowest entry.
    void ResolveOperand(std::int32_t position, std::int32_t& bottom, StackEntry* out);
    [[noreturn]] static void ThrowStackOverflow();
    static const StackEntry& ZeroEntry();

    Frame* frame_ = nullptr;
    std::unique_ptr<ExecServiceLinks> links_;
};

// The machine while it exists.
extern TExecDM* ExecDM;

// Hands on the changes listed from `first` on: runs dependents, tells the hub, applies properties.
void PropagateChangedVariables(TExecDM& machine, std::int32_t first);

// The one report path for errors found while statements run: fires "@error" (43) on the part,
// then, unless handled or suppressed by a setting, shows the message in the message window.
// `machine` (or none) lists its active runs in the object information window.
void ReportRuntimeError(TExecDM* machine, TObj* part, std::int32_t kind, const std::string& message);

}  // namespace tallisk

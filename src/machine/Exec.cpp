// The machine, its run loop and the opcodes that steer a statement (begin, end, guards, the
// If-variable store, jumps).
#include "machine/Exec.h"

#include <algorithm>
#include <stdexcept>

#include "common/FormServices.h"
#include "common/MsgBox.h"
#include "common/TextHelpers.h"
#include "common/TimeOfDay.h"
#include "expr/Opcode.h"
#include "expr/Prog.h"
#include "machine/ConnectorFlow.h"
#include "machine/ConnectorGeometry.h"
#include "machine/ExecInternal.h"
#include "machine/RepeatCode.h"
#include "machine/StoredCode.h"
#include "machine/ValueConv.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"

namespace tallisk {

using namespace exec_internal;

// RunCode saves the machine's shared registers in locals, opens a Frame and feeds opcodes to
// Execute until ProgramCounter turns negative or the code ends, then puts the registers back, so
// runs nest freely. Opcode 0 sets a running mark in the statement's header, which is how a nested
// run of the same statement is recognised. StatementEnd, GuardTest and IfStore repeat a statement
// by moving ProgramCounter back to the word after the header. Changed variables wait in
// ChangedList until the last repetition and are then handed on. Faults travel as exceptions to the
// RunCode call whose statement raised them, so the outer run goes on.
TExecDM* ExecDM = nullptr;

// The listed opcodes have one operand word each, and FixedOperandWords relies on that. If one were
// missing here and had no handler, its operand would be read as the next opcode.
bool exec_internal::TakesPartOperand(std::uint32_t op) {
    switch (op) {
        case OpGetImage:
        case OpDraw1:
        case OpDraw2:
        case OpDraw3:
        case OpSet2:
        case OpSet3:
        case OpRun0:
        case OpRun1:
        case OpRun2:
        case OpStop:
        case OpGoto1:
        case OpGoto2:
        case OpSetPageTime1:
        case OpSetPageTime2:
        case OpGet1:
        case OpGet2:
        case OpGetBackImage:
        case OpGetViewImage:
        case OpHttpGet:
            return true;
        default:
            return false;
    }
}

// For the fixed kinds the text comes from the kind alone and any message given to the constructor
// is ignored. RunCode puts its runtime error prefix before the text, except for a stack overflow,
// which is reported bare.
std::string MachineFault::FaultText() const {
    switch (kind_) {
        case FaultKind::IntegerDivideByZero:
            return "ゼロ除算エラー";
        case FaultKind::InvalidFloatOperation:
            return "浮動小数点数値演算";
        case FaultKind::ArgumentOutOfRange:
            return "範囲外のパラメータ";
        case FaultKind::FloatOverflow:
            return "浮動小数点オーバーフロー";
        case FaultKind::FloatUnderflow:
            return "浮動小数点アンダーフロー";
        case FaultKind::StackOverflow:
            return kStackOverflowText;
        default:
            return message_;
    }
}

namespace {

// The table is a function-local static, so it is built on first use and registration does not
// depend on the order in which units are initialised. Entries start as null, which Execute takes
// as "no handler".
std::array<TOpHandler, kLastOpcode + 1>& Handlers() {
    static std::array<TOpHandler, kLastOpcode + 1> handlers{};
    return handlers;
}

// Operand words of the opcodes that later units handle, so that an opcode without a handler
// still leaves the code in step.  Opcode 47 carries its argument count in its second word.
std::int32_t FixedOperandWords(std::uint32_t op) {
    return op == OpEquation || op == OpEnumerator || TakesPartOperand(op) ? 1 : 0;
}

// Keeps the message pump quiet while a handler may grab images.
struct PumpSuppressed {
    // Suppression is tied to the object's lifetime because handlers report faults by throwing: the
    // destructor resumes the pump on that way out too.
    PumpSuppressed() { SuppressMessagePump(); }
    ~PumpSuppressed() { ResumeMessagePump(); }
};

// Reads an element as a whole number for truth tests. An index outside an int variable gives 0,
// which counts as false; other element types are converted through their number.
std::int32_t IntElement(const TValData& v, std::int32_t i) {
    if (v.ElemType == ValInt) {
        return i >= 0 && i < static_cast<std::int32_t>(v.Current.Ints.size())
                   ? v.Current.Ints[static_cast<std::size_t>(i)]
                   : 0;
    }
    return TruncateToInt32(ElementNumber(v.ElemType, v.Current, i));
}

}  // namespace

// An opcode outside the table is ignored without notice, and a null handler takes the entry back
// to skipping its operands.
void SetOpHandler(std::int32_t op, TOpHandler handler) {
    if (op >= 0 && op <= kLastOpcode) Handlers()[static_cast<std::size_t>(op)] = handler;
}

TOpHandler GetOpHandler(std::int32_t op) {
    return op >= 0 && op <= kLastOpcode ? Handlers()[static_cast<std::size_t>(op)] : nullptr;
}

// What one RunCode call keeps for its statement.
struct TExecDM::Frame {
    std::int32_t position = 0;      // the statement's opcode 0
    std::uint32_t savedHeader = 0;  // the header as opcode 0 found it
    std::int32_t base = 0;          // the stack height when the run began (its reserved entry)
    std::int32_t changedStart = 0;  // ChangedCount when the run began
    bool begun = false;             // an opcode 0 took the header: only then is it written back
    // The statement's prepared code, made at its second repetition; remade after a repetition
    // that the general loop ran (it may have run other statements), a few times at most.
    std::unique_ptr<TRepeatCode> prepared;
    // False means Build must run before the next prepared repetition. The TRepeatCode object
    // itself is kept and built again in place.
    bool preparedValid = false;
    // Counts the Build calls of this run; it is also set straight to the limit when Build fails,
    // so that no further attempt is made.
    std::int32_t preparations = 0;
};

// The services the machine gives the folders below it: running code and the connector
// behaviours for the part tree, and the variables' number text, error report and propagation.
class ExecServiceLinks final : public TMachineServices, public TValDataServices {
public:
    explicit ExecServiceLinks(TExecDM& machine) : machine_(machine) {}

    void RunCode(TObj& part, std::int32_t entry, TObj* cause, std::int32_t event) override {
        machine_.RunCode(part, entry, RunSource{cause, nullptr}, event);
    }
    TObj* FindValuePartUnder(TConnector& connector, TObj& part) override {
        return connector.FindOverPart(part);
    }
    void PassChange(TConnector& linked, TObj& origin, std::int32_t event,
                    std::vector<TConnector*>& visited) override {
        PushPartProperty(linked, origin, event, visited);
    }
    IntRect DrawConnector(TConnector& connector, TImg& image, const TObjMatrix& transform,
                          double viewScale) override {
        return tallisk::DrawConnector(connector, &image, transform, viewScale);
    }

    // The qualified name is needed: inside the class the unqualified name finds this member, which
    // would then call itself without end.
    std::string NumberText(double value) override { return tallisk::NumberText(value); }
    TExecDM* ScriptMachine() override { return &machine_; }
    void ReportRuntimeError(TExecDM* machine, TObj* part, std::int32_t kind,
                            const std::string& text) override {
        tallisk::ReportRuntimeError(machine, part, kind, text);
    }
    void NotifyChanged(TValData& value, std::int32_t cause) override { NotifyValueChanged(value, cause); }
    void SetFromObjectProperty(TValData& value, TObj& part, std::int32_t id, std::int32_t cause) override {
        SetValueFromObjectProperty(value, part, id, cause);
    }
    void CheckStoredCode(TObj& part) override { CheckStoredCodeTree(part); }

private:
    TExecDM& machine_;
};

TExecDM::TExecDM() {
    PlaceholderPart = std::make_unique<TObj>(nullptr, "ExecDM", 1, -1);
    links_ = std::make_unique<ExecServiceLinks>(*this);
    ExecDM = this;
}

// The global is cleared only if it still points here, so destroying one machine does not unhook
// another made after it. References from PartServices and ValueServices end with links_.
TExecDM::~TExecDM() {
    if (ExecDM == this) ExecDM = nullptr;
    links_.reset();
}

TMachineServices& TExecDM::PartServices() { return *links_; }
TValDataServices& TExecDM::ValueServices() { return *links_; }

void TExecDM::ThrowStackOverflow() { throw MachineFault(FaultKind::StackOverflow); }

const StackEntry& TExecDM::ZeroEntry() {
    static const StackEntry zero;
    return zero;
}

// The stack height at entry serves as the run's slot number in RunSlots and as the height to
// return to. Everything a nested run may alter is saved first, since the members are shared by all
// runs.
void TExecDM::RunCode(TObj& part, std::int32_t position, RunSource source, std::int32_t cause) {
    if (StackHeight >= kStackSize) {
        // No run slot is left.  Report without firing "@error": its handlers could not run either.
        ReportRuntimeErrorQuietly(this, &part, 6, kStackOverflowText);
        return;
    }
    const std::int32_t savedPc = ProgramCounter;
    TObj* const savedPart = CurrentPart;
    const std::int32_t savedCount = RepetitionCount;
    const std::int32_t savedIndex = RepetitionIndex;
    const std::int32_t savedChanged = ChangedCount;
    Frame* const savedFrame = frame_;

    ProgramCounter = position;
    CurrentPart = &part;
    RepetitionIndex = 0;
    RepetitionCount = 0;
    const auto slot = static_cast<std::size_t>(StackHeight);
    RunSlots.Part[slot] = &part;
    RunSlots.Position[slot] = position;
    RunSlots.Source[slot] = source;
    RunSlots.Cause[slot] = cause;

    ++RunsStarted;
    Frame frame;
    frame.position = position;
    frame.base = StackHeight;
    // Entries of ChangedList below this index belong to outer runs; this run propagates or unmarks
    // from here on, except after a fault.
    frame.changedStart = savedChanged;
    // Must be set before the trace below, because HeaderInCode finds the header through frame_.
    frame_ = &frame;
    try {
        // A statement whose header already says running will stop at its opcode 0, so no trace
        // line is made for it.
        if (RunShared().TraceSwitch && !(HeaderInCode() & HeaderRunning)) {
            std::string line;
            // One "|-" per level, counting from zero: depth 0 gives one and depth 2 gives three.
            for (std::int32_t i = 0; i <= TraceDepth; ++i) line += "|-";
            line += part.GetPath();
            if (ProgF) {
                line += Trim(ProgF->GetStatementText(part, position, true, GetGuardPrefixText(position)));
                line += TProgF::GetRunCauseText(part, source.Value, source.Part, cause);
            }
            MessageLines().QueueMessageLine(line);
        }
    } catch (...) {
        // A trace line that cannot be made is left out; the statement still runs.
    }
    ++TraceDepth;
    // Only the outermost run sets the clock, so the time limit covers a statement together with
    // all the runs nested in it.
    if (StackHeight == 0) RunStartMs = MsOfDay();
    // Reserves the entry at the run's base. Without it a nested run started before anything was
    // pushed would take the same slot number and overwrite this run's arguments.
    ++StackHeight;

    try {
        while (ProgramCounter >= 0) {
            // Part and code list are looked up again for each opcode, so a change made by a
            // handler is seen before the next word is read.
            const std::vector<std::int32_t>& code = CurrentPart->CodeList;
            const auto size = static_cast<std::int32_t>(code.size());
            if (ProgramCounter >= size) break;
            const auto op = static_cast<std::uint32_t>(code[static_cast<std::size_t>(ProgramCounter++)]);
            // The commonest opcode, a whole-number constant (equations push little else), is
            // taken here; everything else, and a constant cut off by the end, goes to Execute.
            if (op == OpPushInt && ProgramCounter < size) {
                Push().SetInt(code[static_cast<std::size_t>(ProgramCounter++)]);
                continue;
            }
            // A word that is no opcode is stepped over singly. Negative words become large when
            // unsigned and are caught here too, which keeps Execute's table index in range.
            if (op > static_cast<std::uint32_t>(kLastOpcode)) continue;
            Execute(op);
        }
    } catch (const MachineFault& fault) {
        if (fault.Kind() == FaultKind::StackOverflow) {
            EndWithFault(fault.FaultText(), 6);
        } else {
            EndWithFault("ランタイムエラー " + fault.FaultText(), 4);
        }
    } catch (const std::out_of_range&) {
        EndWithFault("ランタイムエラー " + MachineFault(FaultKind::ArgumentOutOfRange).FaultText(), 4);
    } catch (const std::exception& e) {
        EndWithFault(std::string("ランタイムエラー ") + e.what(), 4);
    } catch (...) {
        EndWithFault("ランタイムエラー ", 4);
    }

    ProgramCounter = savedPc;
    CurrentPart = savedPart;
    RepetitionCount = savedCount;
    RepetitionIndex = savedIndex;
    // Drops whatever the statement left on the stack together with the reserved entry.
    StackHeight = frame.base;
    ChangedCount = savedChanged;
    frame_ = savedFrame;
    RunSlots.Part[static_cast<std::size_t>(StackHeight)] = nullptr;
    RunSlots.Position[static_cast<std::size_t>(StackHeight)] = 0;
    --TraceDepth;
}

// Stops first, so the run is over even if reporting throws. The header is then cleared in the code
// itself, since a leftover running mark would make every later run of the statement stop at once.
void TExecDM::EndWithFault(const std::string& text, std::int32_t kind) {
    Stop();
    try {
        ReportRuntimeError(this, CurrentPart, kind, text);
    } catch (...) {
    }
    if (frame_ && frame_->begun && CurrentPart) {
        const auto at = static_cast<std::size_t>(frame_->position + 1);
        if (frame_->position >= 0 && at < CurrentPart->CodeList.size())
            CurrentPart->CodeList[at] = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(CurrentPart->CodeList[at]) & HeaderKeepMask);
    }
    // Every change still waiting, of the outer runs too, is given up: its owner's mark goes.
    ClearChangedMarks(0, ChangedCount);
}

// Only the marks are removed; the entries stay and the caller decides about ChangedCount. An entry
// without an owner, or with an index beyond the owner's present variable list, is passed over.
void TExecDM::ClearChangedMarks(std::int32_t from, std::int32_t to) {
    for (std::int32_t i = std::max(from, 0); i < to && i < kStackSize; ++i) {
        TObj* owner = ChangedOwners[static_cast<std::size_t>(i)];
        const std::int32_t b = ChangedList[static_cast<std::size_t>(i)];
        if (!owner || b < 0 || b >= static_cast<std::int32_t>(owner->VarList.size())) continue;
        owner->VarList[static_cast<std::size_t>(b)].Code &= ~VarChangedBit;
    }
}

// Returns the header as it stands now, including marks set by nested runs, unlike savedHeader.
// Without a current part, a frame or a valid position it returns 0, which reads as no flags set.
std::uint32_t TExecDM::HeaderInCode() const {
    if (!CurrentPart || !frame_) return 0;
    const std::int32_t at = frame_->position + 1;
    if (frame_->position < 0 || at >= static_cast<std::int32_t>(CurrentPart->CodeList.size())) return 0;
    return static_cast<std::uint32_t>(CurrentPart->CodeList[static_cast<std::size_t>(at)]);
}

// savedHeader was read before the running mark was set, so writing it back also removes the
// running and re-entered marks made since. Before opcode 0 has been executed there is nothing
// saved and nothing is written.
void TExecDM::WriteSavedHeader(std::uint32_t keepMask, std::uint32_t setMask) {
    if (!CurrentPart || !frame_ || !frame_->begun) return;
    const std::int32_t at = frame_->position + 1;
    if (frame_->position < 0 || at >= static_cast<std::int32_t>(CurrentPart->CodeList.size())) return;
    CurrentPart->CodeList[static_cast<std::size_t>(at)] =
        static_cast<std::int32_t>((frame_->savedHeader & keepMask) | setMask);
}

void TExecDM::Execute(std::uint32_t op) {
    switch (op) {
        case OpStatementBegin:
            StatementBegin();
            return;
        case OpStatementEnd:
            StatementEnd();
            return;
        case OpDiscard:
            PopValues(ReadOperand());
            return;
        case OpPushInt:
            PushInt(ReadOperand());
            return;
        case OpPushDouble:
            PushDouble(ReadOperand());
            return;
        case OpPushString:
            PushString(ReadOperand());
            return;
        case OpPushVariable:
        case OpAssignTarget:
            PushReference(ReadOperand(), 0);
            return;
        case OpCompoundTarget: {
            const std::int32_t v = ReadOperand();
            // Two references to the same variable go on the stack for one operand word.
            PushReference(v, 0);
            PushReference(v, 0);
            return;
        }
        case OpPushElement:
        case OpAssignElementTarget: {
            const std::int32_t v = ReadOperand();
            const std::int32_t k = ReadOperand();
            ResolveElement(v, k, false);
            return;
        }
        case OpCompoundElementTarget: {
            const std::int32_t v = ReadOperand();
            const std::int32_t k = ReadOperand();
            ResolveElement(v, k, true);
            return;
        }
        case OpDeclareArray:
        case OpDeclareArrayAssign: {
            const std::int32_t v = ReadOperand();
            const std::int32_t k = ReadOperand();
            DeclareArraySizes(v, k);
            return;
        }
        case OpStore:
        case OpStoreDelayed:
        case OpStoreCompound:
            AssignValue(static_cast<std::int32_t>(op));
            return;
        case OpStoreElement:
            AssignElement(false);
            return;
        case OpStoreElementDelayed:
            AssignElement(true);
            return;
        case OpGuard:
            GuardTest();
            return;
        case OpIfStore:
            IfStore();
            return;
        case OpJumpIfFalse: {
            const std::int32_t skip = ReadOperand();
            // Popping only lowers the height; the condition stays readable through AboveTop. A
            // reference or range is first resolved into a plain value there, which is why AboveTop
            // is asked again for the test.
            if (StackHeight > 0) --StackHeight;
            if (AboveTop().Kind == SkReference || AboveTop().Kind == SkRange) ExpandRange();
            // Only forward jumps exist; a negative skip would loop forever.
            if (!IsTrue(AboveTop()) && ProgramCounter >= 0) ProgramCounter += std::max(skip, 0);
            return;
        }
        case OpJump: {
            const std::int32_t skip = ReadOperand();
            // A stopped run has -1 here, and adding a skip would revive it: -1 plus 5 would go on
            // at word 4.
            if (ProgramCounter >= 0) ProgramCounter += std::max(skip, 0);
            return;
        }
        case OpNop53:
        case OpNop121:
            return;
        case OpPushZero:
            // The operand is read only to step over it; the value pushed is 0 whatever it holds.
            ReadOperand();
            PushInt(0);
            return;
        default:
            break;
    }
    if (TOpHandler handler = Handlers()[op]) {
        if (op == OpGetImage || op == OpGetBackImage || op == OpGetViewImage) {
            PumpSuppressed quiet;
            handler(*this);
        } else {
            handler(*this);
        }
        return;
    }
    std::int32_t words = FixedOperandWords(op);
    // The first word is dropped and the second says how many more follow: with a second word of 2,
    // four operand words are passed in all. A negative count is taken as 0, and the loop below
    // ends early if the code runs out.
    if (op == OpCallFunction) {
        ReadOperand();
        words = std::max(ReadOperand(), 0);
    }
    for (std::int32_t i = 0; i < words && ProgramCounter >= 0; ++i) ReadOperand();
}

void TExecDM::StatementBegin() {
    const std::uint32_t header = static_cast<std::uint32_t>(ReadOperand());
    frame_->savedHeader = header;
    frame_->begun = true;
    const std::int32_t at = frame_->position + 1;
    const bool inCode = frame_->position >= 0 && at < static_cast<std::int32_t>(CurrentPart->CodeList.size());
    // The same statement is already active further out. This run does nothing except leave the
    // re-entered mark in the code, which the outer run's IfStore looks for, and it leaves the
    // header for the outer run to restore.
    if (header & HeaderRunning) {
        if (inCode) {
            auto& word = CurrentPart->CodeList[static_cast<std::size_t>(at)];
            word = static_cast<std::int32_t>(static_cast<std::uint32_t>(word) | HeaderReEntered);
        }
        Stop();
        return;
    }
    if (inCode)
        CurrentPart->CodeList[static_cast<std::size_t>(at)] =
            static_cast<std::int32_t>(header | HeaderRunning);
}

bool TExecDM::NextRepetitionTimedOut() {
    // The clock is read only at every hundredth repetition to keep short repetitions cheap, so a
    // run can pass the limit by up to that many.
    if (RepetitionIndex % 100 != 0) return false;
    const std::int32_t elapsed = MsSince(RunStartMs);
    if (elapsed >= 1000 && MachineInfoWindow().Exists()) {
        MachineInfoWindow().SetCaption("関係式実行中 [Max30秒] (" + std::to_string(RepetitionIndex) + "/" +
                                       std::to_string(RepetitionCount) + ")");
    }
    if (elapsed <= kRunLimitMs) return false;
    ReportRuntimeError(this, CurrentPart, 5, "実行時間タイムオーバー(３０秒)エラー");
    // The stopped statement's changes are not handed on; unmarking them lets later stores
    // list them again.
    ClearChangedMarks(frame_->changedStart, ChangedCount);
    WriteSavedHeader(0xFFFFFFFFu, 0);
    Stop();
    return true;
}

// RepetitionCount can grow during a repetition, so it is compared afresh each time. A count of 0
// or 1 gives a single pass; a count of 3 runs indices 0, 1 and 2.
bool TExecDM::NextRepetition() {
    ++RepetitionIndex;
    if (RepetitionIndex >= RepetitionCount) {
        // Changes are handed on while the header still says running, so a dependent that leads
        // back to this statement is stopped at its opcode 0. Restoring the header first would let
        // it recurse.
        PropagateChangedVariables(*this, frame_->changedStart);
        WriteSavedHeader(0xFFFFFFFFu, 0);
        Stop();
        return false;
    }
    // Skips opcode 0 and the header word. Going through opcode 0 again would find the running mark
    // and stop the statement.
    ProgramCounter = frame_->position + 2;
    return true;
}

// Each turn moves to the next repetition and offers it to the prepared code. The loop ends when
// the run has stopped or when the general loop must execute the repetition, with ProgramCounter
// already set for it.
void TExecDM::StatementEnd() {
    while (NextRepetition() && !NextRepetitionTimedOut() && RunPreparedRepetition()) {
    }
}

bool TExecDM::RunPreparedRepetition() {
    // Preparing again after every general repetition is cheap next to a repetition; a statement
    // that keeps meeting values the prepared code leaves to the general loop stops trying.
    constexpr std::int32_t kMostPreparations = 8;
    Frame& f = *frame_;
    if (!PreparedRepetitions) return false;
    if (!f.preparedValid) {
        if (f.preparations >= kMostPreparations) return false;
        ++f.preparations;
        if (!f.prepared) f.prepared = std::make_unique<TRepeatCode>();
        if (!f.prepared->Build(*this, *CurrentPart, f.position)) {
            f.preparations = kMostPreparations;
            return false;
        }
        f.preparedValid = true;
    }
    std::uint64_t ran = 0;
    const TRepeatCode::Outcome outcome = f.prepared->Run(*this, ran);
    PreparedRepetitionsRun += ran;
    // Ran keeps the prepared code. RanNested means the repetitions are done but the code must be
    // built again before its next use. Any other outcome leaves the current repetition to the
    // general loop.
    switch (outcome) {
        case TRepeatCode::Outcome::Ran:
            return ProgramCounter >= 0;
        case TRepeatCode::Outcome::RanNested:
            f.preparedValid = false;
            return ProgramCounter >= 0;
        default:
            f.preparedValid = false;
            return false;
    }
}

// The low 16 bits of each word name a variable pair and bit 16 inverts the test: 4 passes when
// pair 4 is nonzero, 0x10004 when it is zero. All guards must pass. The loop does not stop at a
// failure, because each word must be read and each variable may raise the repetition count.
void TExecDM::GuardTest() {
    const std::int32_t n = ReadOperand();
    bool failed = false;
    for (std::int32_t i = 0; i < n && ProgramCounter >= 0; ++i) {
        const std::int32_t word = ReadOperand();
        const TVarItem* target = TargetLine(word & 0xFFFF);
        const TValData* v = target ? target->Value : nullptr;
        const std::int32_t c = v ? v->Count : 1;
        if (c > 1 && c > RepetitionCount) RepetitionCount = c;
        // A shorter variable repeats its last element: with 3 elements, repetition 4 reads element
        // 2, and a single value guards every repetition. A missing variable reads as 0.
        const std::int32_t element = v ? IntElement(*v, std::min(RepetitionIndex, c - 1)) : 0;
        if ((word & 0x10000) ? element != 0 : element == 0) failed = true;
    }
    // A failed guard skips only this repetition. If the words ran out the run has stopped, and
    // NextRepetition could start it again.
    if (failed && ProgramCounter >= 0) NextRepetition();
}

// Expects the condition already popped, just above the top. Resolving it comes first because that
// may raise RepetitionCount, which the size check then uses.
void TExecDM::StoreTruth(std::int32_t index) {
    if (AboveTop().Kind == SkReference || AboveTop().Kind == SkRange) ExpandRange();
    const bool truth = IsTrue(AboveTop());
    TVarItem* target = TargetLine(index);
    TValData* variable = target ? target->Value : nullptr;
    if (!variable) return;
    // A variable with dimensions is fitted to the repetitions: 3 repetitions and 2 elements resize
    // it to 3. One without dimensions keeps its size, and truths beyond its last element are
    // dropped below.
    if (RepetitionCount != variable->Count && !(RepetitionCount == 0 && variable->Count == 1) &&
        variable->DimCount > 0) {
        variable->SetSizes(std::max(RepetitionCount, 1), 0, 0, 0, this);
        variable->AssignMarks |= 0x1;
    }
    const std::int32_t i = RepetitionIndex;
    // An unchanged truth is not stored and leaves no mark, so IfStore notifies dependents only if
    // at least one element really changed.
    if (i >= variable->Count || IntElement(*variable, i) == (truth ? 1 : 0)) return;
    StackEntry value;
    value.Kind = SkInt;
    value.IntValue = truth ? 1 : 0;
    StoreElement(variable->ElemType, variable->Current, i, value);
    if (TVarItem* name = NameLine(index)) name->Code |= VarChangedBit;
}

void TExecDM::IfStore() {
    const std::int32_t index = ReadOperand();
    if (RepetitionIndex < RepetitionCount - 1) {
        StoreTruth(index);
        ++RepetitionIndex;
        ProgramCounter = frame_->position + 2;
        // The result can be ignored: on a timeout the call has already stopped the run, overriding
        // the position set above.
        NextRepetitionTimedOut();
        return;
    }
    StoreTruth(index);
    // Asked again because evaluating the condition may have raised the count: a first pass that
    // began with count 0 can find 3 here and must go on with index 1.
    if (RepetitionIndex < RepetitionCount - 1) {
        ++RepetitionIndex;
        ProgramCounter = frame_->position + 2;
        return;
    }
    PropagateChangedVariables(*this, frame_->changedStart);
    ChangedCount = frame_->changedStart;
    const TVarItem* name = NameLine(index);
    // The mark on the name line gathers changes over all repetitions. In the second evaluation
    // HeaderRerunOnce is set, so no notice is sent and the statement cannot keep triggering
    // itself.
    if (name && (name->Code & VarChangedBit) && !(HeaderInCode() & HeaderRerunOnce)) {
        if (TVarItem* target = TargetLine(index); target && target->Value)
            target->Value->NotifyChanged(CauseIfVariable);
        if (HeaderInCode() & HeaderReEntered) {
            // A guarded statement changed what the condition reads: evaluate it once more,
            // without notifying again.
            WriteSavedHeader(0xFFFFFFFFu, HeaderRerunOnce);
            // Keeps the run's reserved entry and drops everything above it, as at the start of the
            // run.
            StackHeight = frame_->base + 1;
            RepetitionIndex = 0;
            RepetitionCount = 0;
            ChangedCount = frame_->changedStart;
            // Unlike a repetition this goes back to opcode 0 itself, so the header with
            // HeaderRerunOnce is read and saved anew. The running mark was removed just above, or
            // opcode 0 would stop here.
            ProgramCounter = frame_->position;
            return;
        }
    }
    // Keeping only the low bits also clears HeaderRerunOnce, so the next run of the statement can
    // notify again.
    WriteSavedHeader(HeaderKeepMask, 0);
    Stop();
    if (TVarItem* line = NameLine(index)) line->Code &= ~VarChangedBit;
}

std::string TExecDM::GetGuardPrefixText(std::int32_t position) const {
    return CurrentPart ? TProgF::GetGuardPrefixText(*CurrentPart, position) : std::string();
}

}  // namespace tallisk

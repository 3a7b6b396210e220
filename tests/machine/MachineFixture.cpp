/*
 * Sets up the board, the machine and the service slots that machine tests run on, and writes
 * parts, variables and code words by hand. The methods that add variables append two entries to a
 * part's VarList, a name line and a value line, and return the index of the name line; code words
 * use that index as operand, and the value sits one entry further on. CodeBuilder appends
 * statements and returns their positions, from which Run starts the machine. Handlers replaced
 * through InstallHandler outlive a test, so the destructor puts them back.
 */
#include "MachineFixture.h"

#include "common/NumberText.h"
#include "machine/ValueConv.h"

namespace tallisk::test {

// Guards {3, 7} become OpGuard, 2, 3, 7 ahead of the body; the count marks where the body begins.
std::int32_t CodeBuilder::Guarded(std::initializer_list<std::int32_t> guards,
                                  std::initializer_list<std::int32_t> body) {
    std::vector<std::int32_t> words{OpGuard, static_cast<std::int32_t>(guards.size())};
    words.insert(words.end(), guards);
    words.insert(words.end(), body);
    return Statement(words);
}

std::int32_t CodeBuilder::Statement(const std::vector<std::int32_t>& body, std::int32_t token) {
    const auto position = static_cast<std::int32_t>(code_.size());
    code_.push_back(OpStatementBegin);
    // Holds the place of the length, which is known only once the whole statement is written.
    code_.push_back(0);
    code_.insert(code_.end(), body.begin(), body.end());
    code_.push_back(OpStatementEnd);
    code_.push_back(static_cast<std::int32_t>(0x80000000u | static_cast<std::uint32_t>(token)));
    // The length covers the statement from its opening word to the end word: a three-word body
    // gives 2 + 3 + 2 = 7, so position + 7 is where the next statement starts.
    code_[static_cast<std::size_t>(position + 1)] = static_cast<std::int32_t>(code_.size()) - position;
    return position;
}

std::int32_t CodeBuilder::Condition(std::initializer_list<std::int32_t> body, std::int32_t ifVariable,
                                    std::int32_t token) {
    const auto position = static_cast<std::int32_t>(code_.size());
    code_.push_back(OpStatementBegin);
    code_.push_back(0);
    code_.insert(code_.end(), body);
    // The store has to follow the body, whose result it takes, and lies inside the frame, so it
    // adds two words to the length.
    code_.push_back(OpIfStore);
    code_.push_back(ifVariable);
    code_.push_back(OpStatementEnd);
    code_.push_back(static_cast<std::int32_t>(0x80000000u | static_cast<std::uint32_t>(token)));
    code_[static_cast<std::size_t>(position + 1)] = static_cast<std::int32_t>(code_.size()) - position;
    return position;
}

MachineTest::MachineTest() {
    platform::SlotOf<TMessageLines>().installed = &forms;
    board = std::make_unique<TObj>(nullptr, "Board", KindControl, -1);
    machine = std::make_unique<TExecDM>();
    services.Install<TSimMainServices>(engine);
    services.Install<TMachineServices>(machine->PartServices());
    services.Install<TValDataServices>(machine->ValueServices());
    RunShared() = TRunShared{};
    RunShared().CurrentRoot = board.get();
    RunShared().ShowCalcErrors = true;
}

MachineTest::~MachineTest() {
    // Newest first: if one operator was replaced twice, the last step puts back the handler that
    // stood before the first replacement.
    for (auto it = savedHandlers.rbegin(); it != savedHandlers.rend(); ++it)
        SetOpHandler(it->first, it->second);
    // The board goes without the machine, as it went before the machine existed.
    services.RemoveAll();
    machine.reset();
    board.reset();
    // CurrentRoot pointed at the board just destroyed; the reset drops that pointer.
    RunShared() = TRunShared{};
    platform::SlotOf<TMessageLines>().installed = nullptr;
}

void MachineTest::InstallHandler(std::int32_t op, TOpHandler handler) {
    savedHandlers.emplace_back(op, GetOpHandler(op));
    SetOpHandler(op, handler);
}

TObj& MachineTest::AddPart(const std::string& name, std::int32_t kind) {
    return *new TObj(board.get(), name, kind, -1);
}

std::int32_t MachineTest::AddVariable(TObj& part, const std::string& name, std::uint8_t type,
                                      std::vector<std::int32_t> sizes, bool dynamic) {
    auto v = std::make_unique<TValData>();
    v->Owner = &part;
    v->DimCount = static_cast<std::int8_t>(sizes.size());
    v->Dynamic = dynamic;
    v->ConvertType(type);
    // DimCount was taken above from the real number of sizes; the padding only lets SetSizes read
    // four entries and must stay behind it.
    sizes.resize(4, 0);
    v->SetSizes(sizes[0], sizes[1], sizes[2], sizes[3]);
    const auto index = static_cast<std::int32_t>(part.VarList.size());
    part.VarList.emplace_back(name, OwnVariableFlags(type));
    part.VarList.emplace_back("");
    part.VarList.back().SetOwned(std::move(v));
    return index;
}

std::int32_t MachineTest::AddDoubles(TObj& part, const std::string& name, std::vector<double> values,
                                     bool dynamic) {
    const std::int32_t i =
        AddVariable(part, name, ValDouble, {static_cast<std::int32_t>(values.size())}, dynamic);
    Value(part, i).Current.Doubles = values;
    return i;
}

std::int32_t MachineTest::AddInts(TObj& part, const std::string& name, std::vector<std::int32_t> values,
                                  bool dynamic) {
    const std::int32_t i =
        AddVariable(part, name, ValInt, {static_cast<std::int32_t>(values.size())}, dynamic);
    Value(part, i).Current.Ints = values;
    return i;
}

std::int32_t MachineTest::AddStrings(TObj& part, const std::string& name, std::vector<std::string> values) {
    const std::int32_t i = AddVariable(part, name, ValString, {static_cast<std::int32_t>(values.size())});
    Value(part, i).Current.Strings = values;
    return i;
}

std::int32_t MachineTest::AddProperty(TObj& part, const std::string& name, std::int32_t id, TObj& target,
                                      std::int32_t kind) {
    const auto index = static_cast<std::int32_t>(part.VarList.size());
    part.VarList.emplace_back(name, PropertyFlags(kind, id));
    part.VarList.emplace_back(kind == 3 ? target.Name : std::string());
    part.VarList.back().Part = &target;
    return index;
}

// Stores a plain pointer where AddVariable uses SetOwned, so the value keeps its owner and must
// outlive the references to it.
std::int32_t MachineTest::AddReference(TObj& part, const std::string& name, TValData& value,
                                       std::int32_t kind) {
    const auto index = static_cast<std::int32_t>(part.VarList.size());
    part.VarList.emplace_back(name, kind << 20 | kInUse | value.ElemType);
    part.VarList.emplace_back(kind == 3 && value.Owner ? value.Owner->Name : std::string());
    part.VarList.back().Value = &value;
    return index;
}

std::int32_t MachineTest::AddIfVariable(TObj& part, const std::string& conditionText) {
    const std::int32_t i = AddVariable(part, conditionText, ValInt, {1});
    part.VarList[static_cast<std::size_t>(i)].Code = 0x50100001;
    return i;
}

std::int32_t MachineTest::AddErrorRecorder(TObj& part) {
    const std::int32_t error = AddProperty(part, "", sysvar::Error, part);
    const std::int32_t seen = AddStrings(part, "seen", {""});
    Value(part, seen).Dynamic = true;
    CodeBuilder code(part.CodeList);
    // The entry ties @error of this part to the statement just written, whose position Statement
    // returns; that statement stores the error in seen and discards one stack entry.
    part.Referrers.push_back(
        {sysvar::Error, &part,
         code.Statement({OpAssignTarget, seen, OpPushVariable, error, OpStore, OpDiscard, 1})});
    return seen;
}

std::int32_t MachineTest::RecordIndex(TObj& part, double value) {
    part.CodeRecords.push_back(value);
    return static_cast<std::int32_t>(part.CodeRecords.size()) - 1;
}

std::int32_t MachineTest::StringIndex(TObj& part, const std::string& value) {
    part.StringConsts.push_back(value);
    return static_cast<std::int32_t>(part.StringConsts.size()) - 1;
}

void MachineTest::DependsOn(TValData& value, TObj& part, std::int32_t position) {
    if (!value.Dependents) value.Dependents.emplace();
    value.Dependents->push_back({&part, position});
}

void MachineTest::Run(TObj& part, std::int32_t position, std::int32_t cause) {
    machine->RunCode(part, position, RunSource{}, cause);
}

namespace {

double Number(const StackEntry& e) { return EntryNumber(e); }

void PopResolved(TExecDM& m) {
    // The popped entry stays readable through AboveTop after the height drops, and a reference or
    // range there is expanded before use. An empty stack keeps height 0.
    if (m.StackHeight > 0) --m.StackHeight;
    if (m.AboveTop().Kind == SkReference || m.AboveTop().Kind == SkRange) m.ExpandRange();
}

}  // namespace

void AddForTests(TExecDM& m) {
    PopResolved(m);
    const double right = Number(m.AboveTop());
    PopResolved(m);
    StackEntry& left = m.AboveTop();
    // The sum reuses the left operand's slot: with 2 and 3 at height 2, both are popped, 5 is
    // written at height 0 and the height goes back to 1.
    left.NumValue = Number(left) + right;
    left.Kind = SkDouble;
    ++m.StackHeight;
}

void RangeForTests(TExecDM& m) {
    PopResolved(m);
    const StackEntry right = m.AboveTop();
    if (m.StackHeight > 0) --m.StackHeight;
    // A range on the left is not expanded, so that a second colon can still add a step to it.
    if (m.AboveTop().Kind == SkReference) m.ExpandRange();
    StackEntry& left = m.AboveTop();
    if (left.Kind == SkRange) {
        // 1:9:2 first makes the range 1 to 9 with step 0, meaning none given yet, then sets step
        // 2; one more :3 would multiply it to 6.
        left.RangeStep = left.RangeStep == 0 ? Number(right) : left.RangeStep * Number(right);
    } else {
        left.NumValue = Number(left);
        left.RangeEnd = Number(right);
        left.RangeStep = 0;
        left.IntValue = right.Kind == SkString && right.TextValue.empty() ? 1 : 0;
        left.Kind = SkRange;
    }
    ++m.StackHeight;
}

}  // namespace tallisk::test

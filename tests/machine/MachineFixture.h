#pragma once
// A board of hand-made parts, variables and code words for running the machine on programs whose
// results are known.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/FormServices.h"
#include "expr/Opcode.h"
#include "expr/SystemVariables.h"
#include "machine/Exec.h"
#include "machine/ExecServices.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "platform/ServiceSlot.h"
#include "platform/headless/Headless.h"

namespace tallisk::test {

// Flags words of variable-list name lines, as the compiler writes them.
inline constexpr std::int32_t kInUse = 1 << 28;
inline std::int32_t OwnVariableFlags(std::uint8_t type) { return 1 << 20 | kInUse | type; }
inline std::int32_t PropertyFlags(std::int32_t kind, std::int32_t id) {
    return kind << 20 | kInUse | id << 8 | 9;
}

// The message window: every queued line.
class RecordingForms : public TMessageLinesNone {
public:
    void QueueMessageLine(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// The run engine's changed-value set and its flush at a run step.
class TestRunEngine : public TSimMainServicesNone {
public:
    void AddChangedValue(TValData& value) override {
        for (TValData* v : set)
            if (v == &value) return;
        set.push_back(&value);
    }
    void RemoveChangedValue(TValData& value) override { Forget(value); }
    void RemoveChangedValueBySearch(TValData& value) override { Forget(value); }
    // Commits every queued value, then notifies those that changed (cause 206).
    void Flush() {
        std::vector<TValData*> taken;
        for (TValData* v : set) {
            if (v && v->Queued) {
                v->Queued = false;
                taken.push_back(v);
            }
        }
        set.clear();
        std::vector<TValData*> changed;
        for (TValData* v : taken)
            if (v->CommitNext()) changed.push_back(v);
        for (TValData* v : changed) v->NotifyChanged(CauseDelayed);
    }
    std::vector<TValData*> set;

private:
    void Forget(TValData& value) {
        for (TValData*& v : set)
            if (v == &value) v = nullptr;
    }
};

// Appends statements to a code list: opcode 0, the header, the body, opcode 1 and the end word.
class CodeBuilder {
public:
    explicit CodeBuilder(std::vector<std::int32_t>& code) : code_(code) {}
    std::int32_t Statement(std::initializer_list<std::int32_t> body, std::int32_t token = 0) {
        return Statement(std::vector<std::int32_t>(body), token);
    }
    std::int32_t Statement(const std::vector<std::int32_t>& body, std::int32_t token = 0);
    // A statement inside if blocks: the guard block (opcode 43, n, the guard words), then the body.
    std::int32_t Guarded(std::initializer_list<std::int32_t> guards,
                         std::initializer_list<std::int32_t> body);
    // An if-condition statement: the body, then opcode 44 with the If-variable.
    std::int32_t Condition(std::initializer_list<std::int32_t> body, std::int32_t ifVariable,
                           std::int32_t token = 0);

private:
    std::vector<std::int32_t>& code_;
};

class MachineTest : public ::testing::Test {
protected:
    MachineTest();
    ~MachineTest() override;

    // A new part under the board (kind 5, a control without kind data).
    TObj& AddPart(const std::string& name, std::int32_t kind = KindControl);
    // An own variable; returns the index of its name line.
    std::int32_t AddVariable(TObj& part, const std::string& name, std::uint8_t type,
                             std::vector<std::int32_t> sizes = {}, bool dynamic = false);
    std::int32_t AddDoubles(TObj& part, const std::string& name, std::vector<double> values,
                            bool dynamic = false);
    std::int32_t AddInts(TObj& part, const std::string& name, std::vector<std::int32_t> values,
                         bool dynamic = false);
    std::int32_t AddStrings(TObj& part, const std::string& name, std::vector<std::string> values);
    // A reference pair to a property of `target`.
    std::int32_t AddProperty(TObj& part, const std::string& name, std::int32_t id, TObj& target,
                             std::int32_t kind = 2);
    // A reference pair to another part's variable.
    std::int32_t AddReference(TObj& part, const std::string& name, TValData& value, std::int32_t kind = 3);
    // An If-variable (int32, one dimension).
    std::int32_t AddIfVariable(TObj& part, const std::string& conditionText);
    // An "@error" handler of the part that copies each error ("code:text") into a new text
    // variable "seen"; returns the index of "seen".
    std::int32_t AddErrorRecorder(TObj& part);

    TValData& Value(TObj& part, std::int32_t index) {
        return *part.VarList[static_cast<std::size_t>(index + 1)].Value;
    }
    std::int32_t RecordIndex(TObj& part, double value);
    std::int32_t StringIndex(TObj& part, const std::string& value);
    // The statement at `position` reads the variable.
    static void DependsOn(TValData& value, TObj& part, std::int32_t position);
    void Run(TObj& part, std::int32_t position, std::int32_t cause = CauseCompile);
    static std::vector<double> Doubles(const TValData& v) { return v.Current.Doubles; }
    static std::vector<std::int32_t> Ints(const TValData& v) { return v.Current.Ints; }
    static std::uint32_t Header(const TObj& part, std::int32_t position) {
        return static_cast<std::uint32_t>(part.CodeList[static_cast<std::size_t>(position + 1)]);
    }

    platform::HeadlessUi ui;
    RecordingForms forms;
    TestRunEngine engine;
    std::unique_ptr<TObj> board;
    std::unique_ptr<TExecDM> machine;
    // The run engine's changed-value set and the machine's own services.
    platform::ServiceInstallations services;
    // Handlers that tests install for operators the machine itself does not define.
    std::vector<std::pair<std::int32_t, TOpHandler>> savedHandlers;
    void InstallHandler(std::int32_t op, TOpHandler handler);
};

// Test stand-ins for operators of the later units: "+" on numbers, and ":" making ranges.
void AddForTests(TExecDM& m);
void RangeForTests(TExecDM& m);

}  // namespace tallisk::test

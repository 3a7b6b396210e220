#pragma once
// Scripts compiled by the real compiler and run on the real machine with the operators and
// functions installed.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "MachineFixture.h"
#include "expr/Prog.h"
#include "machine/Operators.h"
#include "machine/ValueConv.h"

namespace tallisk::test {

class ScriptMachineTest : public MachineTest {
protected:
    ScriptMachineTest() {
        for (std::int32_t op = 0; op <= kLastOpcode; ++op)
            saved_[static_cast<std::size_t>(op)] = GetOpHandler(op);
        RegisterOperatorHandlers();
    }
    ~ScriptMachineTest() override {
        for (std::int32_t op = 0; op <= kLastOpcode; ++op)
            SetOpHandler(op, saved_[static_cast<std::size_t>(op)]);
    }

    // A new part with the script, compiled and with every statement run once.  Compile messages
    // fail the test.
    TObj& RunScript(const std::string& script) {
        TObj& part = AddPart("p" + std::to_string(++parts_));
        part.ExprSource = script;
        prog.CompileObject(part, true);
        for (const auto& message : board->MessageList)
            ADD_FAILURE() << "compile message for \"" << script << "\": " << message.Text;
        board->MessageList.clear();
        return part;
    }
    // The value of an expression statement: what its last repetition left in the entry above the
    // run's own.
    StackEntry Eval(const std::string& expression) {
        RunScript(expression + ";");
        return machine->Stack[1];
    }

    TValData* Variable(TObj& part, const std::string& name) {
        const int i = TProgF::LookupVariable(part, name);
        return i < 0 ? nullptr : part.VarList[static_cast<std::size_t>(i) + 1].Value;
    }
    // Every element of a variable as text (numbers by their number text), for comparing results
    // of any element type at once.
    std::vector<std::string> Elements(TObj& part, const std::string& name) {
        std::vector<std::string> out;
        const TValData* v = Variable(part, name);
        if (!v) {
            ADD_FAILURE() << "no variable " << name;
            return out;
        }
        switch (v->ElemType) {
            case ValDouble:
                for (double d : v->Current.Doubles) out.push_back(NumberText(d));
                break;
            case ValInt:
                for (std::int32_t i : v->Current.Ints) out.push_back(std::to_string(i));
                break;
            case ValString:
                out = v->Current.Strings;
                break;
            default:
                break;
        }
        return out;
    }

    // The message-window lines.
    const std::vector<std::string>& Lines() const { return forms.lines; }

    TProgF prog;

private:
    std::array<TOpHandler, kLastOpcode + 1> saved_{};
    int parts_ = 0;
};

// Expected stack results.
inline ::testing::AssertionResult IsDouble(const StackEntry& e, double v) {
    if (e.Kind != SkDouble)
        return ::testing::AssertionFailure() << "kind " << int(e.Kind) << ", not a double";
    if (!(e.NumValue == v) && !(std::isnan(v) && std::isnan(e.NumValue)))
        return ::testing::AssertionFailure() << e.NumValue << " != " << v;
    return ::testing::AssertionSuccess();
}
inline ::testing::AssertionResult IsInt(const StackEntry& e, std::int32_t v) {
    if (e.Kind != SkInt) return ::testing::AssertionFailure() << "kind " << int(e.Kind) << ", not an int";
    if (e.IntValue != v) return ::testing::AssertionFailure() << e.IntValue << " != " << v;
    return ::testing::AssertionSuccess();
}
inline ::testing::AssertionResult IsText(const StackEntry& e, const std::string& v) {
    if (e.Kind != SkString) return ::testing::AssertionFailure() << "kind " << int(e.Kind) << ", not a text";
    if (e.TextValue != v)
        return ::testing::AssertionFailure() << "\"" << e.TextValue << "\" != \"" << v << "\"";
    return ::testing::AssertionSuccess();
}

}  // namespace tallisk::test

/*
 * Test bed for the expression compiler: a board root, a program object and service objects that
 * record the compiler's requests instead of acting on them. SetUp installs the services before it
 * builds the root, and TearDown destroys the root before it removes them, so the part tree lives
 * entirely while services are in place. A test stores a script in a part, compiles it, then reads
 * back the part's variable list and code words; messages are read from the root. Expected code is
 * assembled with the frame helpers and compared word for word.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expr/CompilerServices.h"
#include "expr/Opcode.h"
#include "expr/Prog.h"
#include "expr/VariableFlags.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "platform/ServiceSlot.h"
#include "platform/headless/Headless.h"

namespace tallisk::test {

// The statement-end word that names the statement's first token.
constexpr std::int32_t End(std::uint32_t token) { return static_cast<std::int32_t>(0x80000000u | token); }

// Records every statement run that the compiler asks of the machine.
class RecordingMachine : public TMachineServicesNone {
public:
    // RunCode fills this by position, so the field order has to match its argument order.
    struct Run {
        TObj* Part;
        std::int32_t Entry;
        TObj* Cause;
        std::int32_t Event;
    };
    std::vector<Run> Runs;
    void RunCode(TObj& part, std::int32_t entry, TObj* cause, std::int32_t event) override {
        Runs.push_back({&part, entry, cause, event});
    }
};

// What the compiler asks of the run engine, the main window and the part kinds, recorded.
class RecordingHost : public TCompilerRunEngineNone,
                      public TCompilerMainWindowNone,
                      public TCompilerKindsNone {
public:
    // Null until a test sets it, so by default the compiler is told that no board is current.
    TObj* Root = nullptr;
    std::vector<std::pair<std::int32_t, std::int32_t>> Inserted;
    std::vector<std::int32_t> Removed;
    std::vector<std::pair<TObj*, std::string>> TextPartRequests;
    std::vector<TObj*> ExeUpdates;

    TObj* CurrentRoot() override { return Root; }
    void OnReferrerInserted(std::int32_t index, std::int32_t id) override {
        Inserted.emplace_back(index, id);
    }
    void OnReferrerRemoved(std::int32_t index) override { Removed.push_back(index); }
    void RequestReferencedTextPart(TObj& parent, const std::string& name) override {
        TextPartRequests.emplace_back(&parent, name);
    }
    void UpdateExeMode(TObj& part) override { ExeUpdates.push_back(&part); }
};

class CompilerTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the installations and the root go before the
    // host, machine and program they refer to.
    platform::HeadlessUi ui;
    TProgF prog;
    RecordingMachine machine;
    RecordingHost host;
    std::unique_ptr<TObj> root;

    platform::ServiceInstallations services;

    void SetUp() override {
        services.Install<TProgServices>(prog.PartServices());
        services.Install<TMachineServices>(machine);
        // One host object answers under three interfaces, which keeps its recorded calls together.
        services.Install<TCompilerRunEngine>(host);
        services.Install<TCompilerMainWindow>(host);
        services.Install<TCompilerKinds>(host);
        root = std::make_unique<TObj>(nullptr, "Board", KindImage, -1);
    }
    void TearDown() override {
        root.reset();
        services.RemoveAll();
    }

    // Stores the script without compiling it. The part is handed to its parent and not deleted
    // here, so the pointer is usable only while the tree holds the part.
    TObj* Part(TObj* parent, const std::string& name, const std::string& script = {}) {
        TObj* part = new TObj(parent, name, KindText, -1);
        part->ExprSource = script;
        return part;
    }
    // Replaces the part's source and returns the same part, so creation and compilation can be
    // nested in one expression.
    TObj* Compile(TObj* part, const std::string& script) {
        part->ExprSource = script;
        prog.CompileObject(*part, false);
        return part;
    }
    static int Var(const TObj& part, const std::string& text) { return TProgF::LookupVariable(part, text); }
    static TValData* Value(const TObj& part, const std::string& text) {
        const int i = Var(part, text);
        // Variables take two entries: text and flags at i, the target at i + 1. With two
        // variables, the second has its text at 2 and its value at 3.
        return i < 0 ? nullptr : part.VarList[static_cast<std::size_t>(i) + 1].Value;
    }
    static std::int32_t Flags(const TObj& part, const std::string& text) {
        const int i = Var(part, text);
        // An absent variable gives 0, so a test that expects cleared flags should also check that
        // the variable exists.
        return i < 0 ? 0 : part.VarList[static_cast<std::size_t>(i)].Code;
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& m : root->MessageList) out.push_back(m.Text);
        return out;
    }
    // The message texts without the part, place and token.
    std::vector<std::string> Reasons() const {
        std::vector<std::string> out;
        for (const auto& m : root->MessageList) {
            const std::size_t b = m.Text.rfind("<< ");
            // Drops the marker's three characters and the last three of the text. For "P << bad
            // >>" the marker is at 2 and the size is 11, so 11 - 2 - 6 = 3 characters are taken
            // from 5: "bad".
            out.push_back(b == std::string::npos ? m.Text : m.Text.substr(b + 3, m.Text.size() - b - 6));
        }
        return out;
    }
    // The statement frame around expression code: begin, header, code, end words.
    static std::vector<std::int32_t> Statement(std::vector<std::int32_t> body, std::int32_t firstToken) {
        std::vector<std::int32_t> words{OpStatementBegin, 0};
        words.insert(words.end(), body.begin(), body.end());
        words.push_back(OpStatementEnd);
        words.push_back(End(static_cast<std::uint32_t>(firstToken)));
        // The length is set last because it counts the whole frame: a body of 6 words gives 10,
        // with two words before it and two after.
        words[1] = static_cast<std::int32_t>(words.size());
        return words;
    }
    static std::vector<std::int32_t> Join(std::initializer_list<std::vector<std::int32_t>> parts) {
        std::vector<std::int32_t> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
};

// A compiler test around one text part "A" on the board.
class OnePartTest : public CompilerTest {
protected:
    TObj* a = nullptr;
    void SetUp() override {
        // The base must run first, since the new part needs the root as its parent.
        CompilerTest::SetUp();
        a = Part(root.get(), "A");
    }
};

}  // namespace tallisk::test

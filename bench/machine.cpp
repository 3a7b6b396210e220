// The script machine on a loop-heavy numeric statement against the same computation in Lua 5.4,
// and the text functions over a 1,000-element range against Lua's string library.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <lua.hpp>
#include <memory>
#include <string>

#include "Millis.h"
#include "expr/Prog.h"
#include "machine/Exec.h"
#include "machine/Operators.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "platform/ServiceSlot.h"

namespace {

using namespace tallisk;

// One million repetitions: the range over the one-element array z sets the count and adds 0.
constexpr const char* kNumericScript =
    "double z[1];\n"
    "s =+= (@ % 7) * 0.5 + Sqrt(@) + z[0:999999];\n";
// Each pass adds the same three terms as the script. The closing `+ 0` stands for adding an
// element of z, so Lua isn't spared an addition per repetition.
constexpr const char* kNumericLua =
    "local s = 0\n"
    "for i = 0, 999999 do s = s + (i % 7) * 0.5 + math.sqrt(i) + 0 end\n"
    "return s\n";

// A text per element, then search, cut and character codes over all of them.
constexpr const char* kTextScript =
    "string t[1000];\n"
    "t[0:999] = \"item\" !! @ !! \"-あいう\";\n"
    "n =+= StrPos(t[], \"9\") + CharCode(SubString(t[], 2, 3)) + StrPos(t[], \"う\", 2);\n";
// The chunk builds t once and returns the closure that is timed. Its arithmetic turns Lua's
// one-based byte positions into zero-based character positions, with -1 for no match. For i = 9
// the text is `item9-あいう`: '9' is found at 5 and gives 4, the code of 'e' gives 101, and 'う' at
// byte 11 of `rest` has 6 characters before it, which gives 2 + 6 = 8, so n grows by 113.
constexpr const char* kTextLua =
    "local t = {}\n"
    "for i = 0, 999 do t[i] = 'item' .. i .. '-あいう' end\n"
    "return function()\n"
    "  local n = 0\n"
    "  for i = 0, 999 do\n"
    "    local s = t[i]\n"
    "    local rest = string.sub(s, 3)\n"
    "    local p = string.find(rest, 'う', 1, true)\n"
    "    n = n + ((string.find(s, '9', 1, true) or 0) - 1) + string.byte(string.sub(s, 3, 5))\n"
    "        + (p and 2 + utf8.len(rest, 1, p - 1) or -1)\n"
    "  end\n"
    "  return n\n"
    "end\n";

// A board part holding a compiled script; Run runs its last statement once.
class Script {
public:
    explicit Script(const char* source) {
        // Several Script objects are built in one run, but the handlers are registered only for
        // the first.
        static bool registered = false;
        if (!registered) {
            RegisterOperatorHandlers();
            registered = true;
        }
        // The services of both the compiler and the machine are installed before the part is built
        // and its text compiled.
        services_.Install<TProgServices>(prog_.PartServices());
        services_.Install<TMachineServices>(machine_.PartServices());
        services_.Install<TValDataServices>(machine_.ValueServices());
        board_ = std::make_unique<TObj>(nullptr, "Board", KindControl, -1);
        part_ = new TObj(board_.get(), "p", KindControl, -1);
        part_->ExprSource = source;
        prog_.CompileObject(*part_, true);
        // Walks the compiled statements to find where the last one starts. The second word of a
        // statement holds its length in the low 28 bits, counted from the statement's own start.
        // With lengths 10 and 40, `at` goes 0, 10, 50 and `last_` stays at 10. That statement is
        // the sum, so Run doesn't repeat the fill of t.
        for (std::size_t at = 0; at + 1 < part_->CodeList.size();) {
            last_ = static_cast<std::int32_t>(at);
            const std::int32_t length = part_->CodeList[at + 1] & 0x0FFFFFFF;
            // The mask rules out a negative length, so this catches zero, on which `at` would
            // never advance.
            if (length <= 0) break;
            at += static_cast<std::size_t>(length);
        }
    }
    double Run() {
        machine_.RunCode(*part_, last_, RunSource{}, CauseCompile);
        return Result();
    }
    // VarList is read as pairs, a name entry followed by the entry with its value. The scripts
    // call their sum `s` or `n`, so z and t are passed over; a new script must use one of these
    // names too.
    double Result() const {
        for (std::size_t i = 0; i + 1 < part_->VarList.size(); i += 2) {
            const TValData* v = part_->VarList[i + 1].Value;
            if (v && (part_->VarList[i].Text == "s" || part_->VarList[i].Text == "n") &&
                !v->Current.Doubles.empty())
                return v->Current.Doubles[0];
        }
        return std::nan("");
    }

private:
    // Members are destroyed in reverse order: the board goes first, then the installations, and
    // only then the machine and compiler whose services were installed.
    TProgF prog_;
    TExecDM machine_;
    platform::ServiceInstallations services_;
    std::unique_ptr<TObj> board_;
    TObj* part_ = nullptr;
    std::int32_t last_ = 0;
};

// A Lua state holding a function to call.
class LuaChunk {
public:
    // `factory` true: the chunk returns the function to time; else the chunk itself is timed.
    LuaChunk(const char* source, bool factory) : state_(luaL_newstate()) {
        // The chunks call math, string and utf8, which a new state lacks until the libraries are
        // opened.
        luaL_openlibs(state_);
        if (luaL_loadstring(state_, source) != LUA_OK) std::abort();
        // Loading only compiles the chunk and leaves it on the stack. For a factory, this call
        // replaces it with the closure it returns, so the setup runs once and outside the timing.
        if (factory && lua_pcall(state_, 0, 1, 0) != LUA_OK) std::abort();
        // Pops the function into the registry, which keeps it from being collected and leaves the
        // stack empty.
        ref_ = luaL_ref(state_, LUA_REGISTRYINDEX);
    }
    ~LuaChunk() { lua_close(state_); }
    // A copy would share the state and close it a second time.
    LuaChunk(const LuaChunk&) = delete;
    LuaChunk& operator=(const LuaChunk&) = delete;
    // The call consumes the pushed function and leaves one number, which is popped again, so the
    // stack doesn't grow however often this runs.
    double Run() {
        lua_rawgeti(state_, LUA_REGISTRYINDEX, ref_);
        if (lua_pcall(state_, 0, 1, 0) != LUA_OK) std::abort();
        const double v = lua_tonumber(state_, -1);
        lua_pop(state_, 1);
        return v;
    }

private:
    lua_State* state_;
    int ref_ = LUA_NOREF;
};

// The script is compiled before the loop, so only its execution and the lookup of the result are
// timed.
void BM_MachineNumeric(benchmark::State& state) {
    Script script(kNumericScript);
    for (auto _ : state) benchmark::DoNotOptimize(script.Run());
}
void BM_LuaNumeric(benchmark::State& state) {
    LuaChunk lua(kNumericLua, false);
    for (auto _ : state) benchmark::DoNotOptimize(lua.Run());
}
void BM_MachineText(benchmark::State& state) {
    Script script(kTextScript);
    for (auto _ : state) benchmark::DoNotOptimize(script.Run());
}
void BM_LuaText(benchmark::State& state) {
    LuaChunk lua(kTextLua, true);
    for (auto _ : state) benchmark::DoNotOptimize(lua.Run());
}
BENCHMARK(BM_MachineNumeric)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaNumeric)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MachineText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaText)->Unit(benchmark::kMicrosecond);

}  // namespace

using tallisk::bench::Interleave;
using tallisk::bench::Print;

int main(int argc, char** argv) {
    tallisk::bench::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    {
        Script numeric(kNumericScript);
        LuaChunk lua(kNumericLua, false);
        // These first runs lie outside the comparison below and check that both sides compute the
        // same sum.
        const double ours = numeric.Run();
        const double theirs = lua.Run();
        // The tolerance is relative because rounding may differ with the order of the additions.
        // The sum is about 6.68e8, so a difference up to about 0.67 passes.
        if (std::fabs(ours - theirs) > 1e-9 * std::fabs(theirs))
            std::printf("warning: numeric results differ: %.17g vs %.17g\n", ours, theirs);
        Print("machine_numeric", Interleave([&] { benchmark::DoNotOptimize(numeric.Run()); },
                                            [&] { benchmark::DoNotOptimize(lua.Run()); }, 7));
    }
    {
        Script text(kTextScript);
        LuaChunk lua(kTextLua, true);
        const double ours = text.Run();
        const double theirs = lua.Run();
        // Positions and character codes are whole numbers and their sum is small, so doubles hold
        // it exactly and no tolerance is needed.
        if (ours != theirs) std::printf("warning: text results differ: %.17g vs %.17g\n", ours, theirs);
        Print("machine_text_functions", Interleave([&] { benchmark::DoNotOptimize(text.Run()); },
                                                   [&] { benchmark::DoNotOptimize(lua.Run()); }, 21, 20));
    }
    return 0;
}

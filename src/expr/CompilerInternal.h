#pragma once
// Helpers shared by the compiler's units; not for use outside expr/.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expr/Prog.h"
#include "expr/VariableFlags.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"

namespace tallisk::compiler {

inline std::size_t PairCount(const TObj& part) { return part.VarList.size() / 2; }
inline bool HasTarget(const TVarItem& target) { return target.Part != nullptr || target.Value != nullptr; }

// Cuts a reference's target.  An own variable's line keeps the value it owns.
inline void CutTarget(TVarItem& target) {
    if (target.Owned) return;
    target.Part = nullptr;
    target.Value = nullptr;
}

// Takes the pair at name line `line` out of the list and hands over an owned value.
inline std::unique_ptr<TValData> RemovePair(TObj& part, std::size_t line) {
    std::unique_ptr<TValData> owned = std::move(part.VarList[line + 1].Owned);
    part.VarList.erase(part.VarList.begin() + static_cast<std::ptrdiff_t>(line),
                       part.VarList.begin() + static_cast<std::ptrdiff_t>(line) + 2);
    return owned;
}

// Adds a pair and returns the index of its name line.
inline std::int32_t AddPair(TObj& part, const std::string& name, std::int32_t flags,
                            const std::string& partText) {
    const auto line = static_cast<std::int32_t>(part.VarList.size());
    part.VarList.emplace_back(name, flags);
    part.VarList.emplace_back(partText);
    return line;
}

inline bool IsOwnVariablePair(const TVarItem& nameLine) {
    return FlagsKind(nameLine.Code) == RefOwn && FlagsPropertyId(nameLine.Code) == 0;
}

// A part whose name, or an ancestor's, begins with "*" is transient and registers nothing.
inline bool IsTransient(const TObj& part) {
    for (const TObj* p = &part; p; p = p->Parent) {
        if (!p->Name.empty() && p->Name[0] == '*') return true;
    }
    return false;
}

inline bool IsBelow(const TObj& part, const TObj& ancestor) {
    for (const TObj* p = part.Parent; p; p = p->Parent) {
        if (p == &ancestor) return true;
    }
    return false;
}

template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
    if (item && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// Keeps the host's compile-error flag across a nested compile.
class ErrorFlagKeeper {
public:
    explicit ErrorFlagKeeper(TProgF& host) : host_(host), saved_(host.CompileErrorFlag) {}
    ~ErrorFlagKeeper() { host_.CompileErrorFlag = saved_; }
    ErrorFlagKeeper(const ErrorFlagKeeper&) = delete;
    ErrorFlagKeeper& operator=(const ErrorFlagKeeper&) = delete;

private:
    TProgF& host_;
    bool saved_;
};

inline void CompileKeepingFlag(TProgF& host, TObj& part) {
    ErrorFlagKeeper keep(host);
    host.CompileObject(part, false);
}

}  // namespace tallisk::compiler

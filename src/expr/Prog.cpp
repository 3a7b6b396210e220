/*
 * Builds the compiler host's vocabulary, publishes the host through a global pointer and answers
 * lookups of tokens and system variables. Each lookup goes through a case-blind index that yields
 * a position, which is then used as a subscript into the matching list, so list and index must
 * keep the same order. An adapter hands the part tree's requests on to the host.
 */
#include "expr/Prog.h"

#include <algorithm>
#include <cstring>

#include "expr/NameCompare.h"
#include "parts/Obj.h"
#include "parts/Services.h"

namespace tallisk {

TProgF* ProgF = nullptr;

namespace {

// The blank, "?", the double quote, then the operator and bracket characters.
constexpr char kDelimiters[] = " ?\";:+-*/%#,!=<>&|^~()[]{}";
// sizeof also counts the closing zero, hence the - 1.
static_assert(sizeof(kDelimiters) - 1 == 26);

// Pure forwarding, but some names differ on the two sides: ResolveReferencesTo runs DetachObject,
// and UpgradeGetSyntax runs UpgradeOldOperators. The host owns this object through services_, so
// the reference stays valid for its lifetime.
class HostServices : public TProgServices {
public:
    explicit HostServices(TProgF& host) : host_(host) {}
    void ClearForeignVariableEntries(TObj& part) override { host_.ClearForeignReferences(part); }
    void ClearObjectMessages(TObj& part, bool withDescendants) override {
        host_.ClearObjectMessages(&part, withDescendants);
    }
    void CompileObject(TObj& part, bool run) override { host_.CompileObject(part, run); }
    void CompileTree(TObj& part, bool run) override { host_.CompileTree(part, run); }
    void CopyVariableValues(TObj& part, TObj& source) override { host_.CopyVariableValues(part, source); }
    void DetachObjectTree(TObj& part) override { host_.DetachObjectTree(part); }
    void RecompileReferrers(TObj& part) override { host_.RecompileReferrers(part); }
    void ResolveReferencesTo(TObj& part) override { host_.DetachObject(part); }
    void UnlinkVariableReferences(TObj& part) override { host_.UnregisterDependencies(part); }
    void UnlinkVariableReferencesDeep(TObj& part) override { host_.UnregisterTree(part); }
    void UpgradeGetSyntax(TObj& part) override { host_.UpgradeOldOperators(part); }
    void UpgradeOldestKeywords(TObj& part) override { host_.UpgradePropertyNames(part); }
    std::int32_t UpgradeStringPlus(TObj& part, bool ask) override {
        return host_.UpgradeStringPlus(part, ask);
    }
    std::int32_t UserSystemVariableId(const std::string& name, bool any) override {
        return host_.UserSystemVariableId(name, any);
    }

private:
    TProgF& host_;
};

}  // namespace

TProgF::TProgF() {
    BuildTokenTable();
    BuildSystemVariableLists();
    services_ = std::make_unique<HostServices>(*this);
    // Set last, so that the pointer leads to a host whose tables and services exist.
    ProgF = this;
}

TProgF::~TProgF() {
    // A host constructed later has taken over the pointer, and destroying this one must not clear
    // it.
    if (ProgF == this) ProgF = nullptr;
}

// All delimiters are ASCII, so no byte of a multi-byte UTF-8 character matches and such characters
// are never split.
bool TProgF::IsDelimiter(unsigned char b) {
    return b != 0 && std::memchr(kDelimiters, b, sizeof(kDelimiters) - 1) != nullptr;
}

int TProgF::FindToken(std::string_view text) const {
    if (text.empty()) return -1;
    return tokenIndex_.Find(text);
}

// 0 stands for "unknown" here, so no listed variable can usefully have that id.
SystemVariableId TProgF::FindInList(const NameIdList& list, const NoCaseIndex& index, std::string_view name) {
    const int found = index.Find(name);
    return found < 0 ? 0 : list[static_cast<std::size_t>(found)].second;
}

// The lists hold names with their "@", which is put back before the search. With `anyId` false, id
// 29 passes and 30 gives 0.
SystemVariableId TProgF::UserSystemVariableId(std::string_view name, bool anyId) const {
    std::string full = "@";
    full.append(name);
    const SystemVariableId id = FindInList(userVariables_, userIndex_, full);
    if (id == 0) return 0;
    // Object-function names are listed for recordings but are no variables of a script.
    if (anyId || id < 30 || id == sysvar::Error) return id;
    return 0;
}

// The internal list is asked only when the first search gives 0, so a name in both resolves to the
// scripts' id.
SystemVariableId TProgF::SystemVariableIdByName(std::string_view name) const {
    if (const SystemVariableId id = FindInList(userVariables_, userIndex_, name)) return id;
    return FindInList(internalVariables_, internalIndex_, name);
}

// A linear scan, since the indexes work by name only; if several names share an id, the first
// listed is returned.
std::string TProgF::SystemVariableNameById(SystemVariableId id) const {
    for (const NameIdList* list : {&userVariables_, &internalVariables_}) {
        for (const auto& [name, entryId] : *list) {
            if (entryId == id) return name;
        }
    }
    return {};
}

}  // namespace tallisk

// Which statements read which variables and properties: the dependents of variables and the
// referrer lists of parts, kept in tree order so that dependents run in a stable order.
#include "common/Globals.h"
#include "expr/CompilerInternal.h"
#include "expr/CompilerServices.h"
#include "parts/Connector.h"
#include "parts/Services.h"

namespace tallisk {

using namespace compiler;

namespace {

// Short-circuiting means the run engine is asked for its current root only while a board is
// running.
bool ReportsToRunEngine(const TObj& owner) {
    return BoardRunning != 0 && &owner == CompilerRunEngine().CurrentRoot();
}

// Removes every triple of `owner`'s referrer list whose dependent is `part`, last first.
void RemoveReferrersOf(TObj& owner, const TObj& part) {
    // Taken once before the loop, so one answer covers the whole pass.
    const bool report = ReportsToRunEngine(owner);
    // Walking down means an erase shifts only entries that were already visited, so no index is
    // skipped.
    for (std::size_t i = owner.Referrers.size(); i-- > 0;) {
        if (owner.Referrers[i].Target != &part) continue;
        owner.Referrers.erase(owner.Referrers.begin() + static_cast<std::ptrdiff_t>(i));
        // The engine counts in slots of three per entry, so removing entry 2 is reported as 6. The
        // report follows the erase here, while registration reports ahead of its insert.
        if (report) CompilerRunEngine().OnReferrerRemoved(static_cast<std::int32_t>(3 * i));
    }
}

}  // namespace

// Enters `part` as a reader of the variables and properties named by `lines`, which hold the
// positions of name entries in its VarList, with the target at the next position. `codeIndex` is
// stored in each new entry. Nothing here looks for an existing entry, so registering the same line
// twice gives two entries; UnregisterDependencies removes both.
void TProgF::RegisterDependencies(const std::vector<std::int32_t>& lines, TObj& part,
                                  std::int32_t codeIndex) {
    if (IsTransient(part)) return;
    const std::int32_t order = part.GetTreeIndex();
    for (const std::int32_t line : lines) {
        // A name entry without a target entry behind it is skipped, as is a negative position.
        if (line < 0 || static_cast<std::size_t>(line) + 1 >= part.VarList.size()) continue;
        TVarItem& nameLine = part.VarList[static_cast<std::size_t>(line)];
        const TVarItem& target = part.VarList[static_cast<std::size_t>(line) + 1];
        // The mark is set even when the pair turns out to have no target and no list entry is
        // made.
        nameLine.Code |= VariableFlags::Registered;
        const SystemVariableId id = FlagsPropertyId(nameLine.Code);
        if (id == 0) {
            if (!target.Value) continue;
            auto& dependents = target.Value->Dependents;
            if (!dependents) dependents.emplace();
            // Stops at the first dependent with a greater tree index, so equal indices keep their
            // order of registration. With readers at 2, 5 and 9, a new reader at 5 goes in at
            // position 2. Entries with a null part do not end the search.
            auto at = std::find_if(dependents->begin(), dependents->end(), [&](const TValDependent& d) {
                return d.Part && d.Part->GetTreeIndex() > order;
            });
            dependents->insert(at, TValDependent{&part, codeIndex});
            continue;
        }
        if (id == sysvar::Repetition || !target.Part) continue;
        // Ids in the range MouseX to NowDate are kept in the list of the target's root, the others
        // in the list of the target itself. UnregisterDependencies has to look in both places for
        // this reason.
        TObj* owner = (id >= sysvar::MouseX && id <= sysvar::NowDate) ? target.Part->Root : target.Part;
        if (!owner) continue;
        auto& list = owner->Referrers;
        auto at = std::find_if(list.begin(), list.end(), [&](const THandler& h) {
            return h.Target && h.Target->GetTreeIndex() > order;
        });
        const auto index = static_cast<std::int32_t>(at - list.begin());
        // The engine hears of the position before the list grows, again in slots of three:
        // position 4 is reported as 12.
        if (ReportsToRunEngine(*owner)) CompilerRunEngine().OnReferrerInserted(3 * index, id);
        list.insert(at, THandler{id, &part, codeIndex});
    }
}

// Finds the lists to clean through the targets still held in the part's VarList, so it must run
// before those targets are cut or the pairs removed. The Registered mark is not consulted.
void TProgF::UnregisterDependencies(TObj& part) {
    for (std::size_t i = 0; i + 1 < part.VarList.size(); i += 2) {
        const TVarItem& target = part.VarList[i + 1];
        if (FlagsPropertyId(part.VarList[i].Code) != 0) {
            if (!target.Part) continue;
            RemoveReferrersOf(*target.Part, part);
            // The sweep ignores the property id, so the root is searched even for ids that
            // registered with the target. A later pair with the same target then simply finds
            // nothing left.
            if (target.Part->Root) RemoveReferrersOf(*target.Part->Root, part);
            continue;
        }
        TValData* value = target.Value;
        if (!value || !value->Owner || !value->Dependents) continue;
        std::erase_if(*value->Dependents, [&](const TValDependent& d) { return d.Part == &part; });
        // An emptied list is dropped altogether; RegisterDependencies creates it again when the
        // next reader arrives.
        if (value->Dependents->empty()) value->Dependents.reset();
    }
}

void TProgF::UnregisterTree(TObj& part) {
    UnregisterDependencies(part);
    for (std::size_t i = 0; i < part.Children.size(); ++i) UnregisterTree(*part.Children[i]);
}

// Blanks the pairs that are not the part's own variables. The pairs stay in place instead of being
// erased, so positions held elsewhere, such as a connector's VarIndex, still point at the same
// pair.
void TProgF::ClearForeignReferences(TObj& part) {
    for (std::size_t k = PairCount(part); k-- > 0;) {
        TVarItem& nameLine = part.VarList[2 * k];
        if (FlagsKind(nameLine.Code) == RefOwn) continue;
        TVarItem& target = part.VarList[2 * k + 1];
        nameLine.Text.clear();
        nameLine.Code = 0;
        target.Text.clear();
        CutTarget(target);
    }
}

// Completes the removal of an own variable whose name entry stood at `line`: shifts the owner's
// connectors, then cuts the variable out of its readers. Readers are collected in `recompile` for
// the caller to compile; with null they are just cut.
void TProgF::UnregisterReferrer(std::int32_t line, const std::string& /*name*/, TValData* value,
                                std::vector<TObj*>* recompile) {
    if (!value) return;
    TObj* owner = value->Owner;
    if (owner) {
        // The pair is gone from the list already: move the bindings by hand.
        for (const auto& connector : owner->Connectors) {
            if (!connector) continue;
            if (connector->VarIndex == line) {
                connector->VarIndex = -1;
            } else if (connector->VarIndex > line) {
                connector->VarIndex -= 2;
            }
        }
    }
    if (!value->Dependents) return;
    // A copy is walked, so changes to the value's own list during the loop cannot disturb the
    // iteration.
    const std::vector<TValDependent> dependents = *value->Dependents;
    for (const TValDependent& d : dependents) {
        TObj* reader = d.Part;
        if (!reader || reader == owner || reader->VarList.empty()) continue;
        for (std::size_t i = 0; i + 1 < reader->VarList.size(); i += 2) {
            // A nonzero property id means the pair refers to a property, so its Value is not
            // compared. The search ends at the first match.
            if (FlagsPropertyId(reader->VarList[i].Code) == 0 && reader->VarList[i + 1].Value == value) {
                CutTarget(reader->VarList[i + 1]);
                break;
            }
        }
        if (recompile) AddOnce(*recompile, reader);
    }
}

// Cuts other parts loose from one property of `part` and recompiles them. Entries where the part
// reads its own property stay.
void TProgF::DropPropertyReferrers(TObj& part, SystemVariableId id) {
    std::vector<TObj*> noted;
    for (std::size_t i = part.Referrers.size(); i-- > 0;) {
        // Copied, because the erase below would leave a reference pointing at another entry.
        const THandler h = part.Referrers[i];
        if (h.Event != id || !h.Target || h.Target == &part || h.Target->VarList.empty()) continue;
        part.Referrers.erase(part.Referrers.begin() + static_cast<std::ptrdiff_t>(i));
        auto& list = h.Target->VarList;
        for (std::size_t k = 0; k + 1 < list.size(); k += 2) {
            if (FlagsPropertyId(list[k].Code) == id && list[k + 1].Part == &part) {
                CutTarget(list[k + 1]);
                break;
            }
        }
        AddOnce(noted, h.Target);
    }
    // Compiling waits until the walk is over, since a compile can register dependencies and so
    // change the list being indexed. AddOnce keeps a reader with several entries from being
    // compiled repeatedly.
    for (TObj* other : noted) CompileKeepingFlag(*this, *other);
}

// Re-resolves references to `part` held by other parts. Readers are gathered first, from the
// property referrers and from the dependents of its own variables; then each pair that reaches the
// part is resolved again by its text, and readers whose target changed are compiled.
void TProgF::DetachObject(TObj& part) {
    std::vector<TObj*> check;
    for (const THandler& h : part.Referrers) {
        if (h.Target != &part && h.Target && !h.Target->VarList.empty()) AddOnce(check, h.Target);
    }
    std::vector<TValData*> referenced;
    for (std::size_t i = 0; i + 1 < part.VarList.size(); i += 2) {
        const std::int32_t flags = part.VarList[i].Code;
        TValData* value = part.VarList[i + 1].Value;
        if (FlagsKind(flags) == RefOwn) {
            if (!value) continue;
            SimMainServices().RemoveChangedValueBySearch(*value);
            if (!value->Dependents) continue;
            for (const TValDependent& d : *value->Dependents) {
                if (d.Part && d.Part != &part && !d.Part->VarList.empty()) AddOnce(check, d.Part);
            }
        } else if (FlagsPropertyId(flags) == 0 && value) {
            // Variables of others that this part refers to are kept aside for the by-reference
            // cleanup at the end.
            referenced.push_back(value);
        }
    }

    std::vector<TObj*> noted;
    for (TObj* reader : check) {
        for (std::size_t i = 0; i + 1 < reader->VarList.size(); i += 2) {
            const std::int32_t flags = reader->VarList[i].Code;
            TVarItem& target = reader->VarList[i + 1];
            const SystemVariableId property = FlagsPropertyId(flags);
            const bool reaches =
                property != 0 ? target.Part == &part : (target.Value && target.Value->Owner == &part);
            if (!reaches) continue;
            SystemVariableId id = property;
            // The texts are copied because resolving can grow the reader's VarList, which would
            // leave references into it dangling.
            const std::string name = reader->VarList[i].Text;
            const std::string partText = target.Text;
            const RefTarget again = ResolvePartReference(FlagsKind(flags), *reader, partText, name, id);
            // Resolving may have added pairs to the reader itself.
            TVarItem& current = reader->VarList[i + 1];
            // A pair that resolves to the same target keeps its binding, and its reader needs no
            // compile on that account.
            if (again.Part != current.Part || again.Value != current.Value) {
                CutTarget(current);
                AddOnce(noted, reader);
            }
        }
    }
    for (TObj* reader : noted) CompileKeepingFlag(*this, *reader);
    if (!referenced.empty()) DropByReferenceVariablesAround(part, referenced);
}

void TProgF::DetachObjectTree(TObj& part) {
    DetachObject(part);
    for (std::size_t i = 0; i < part.Children.size(); ++i) DetachObjectTree(*part.Children[i]);
}

}  // namespace tallisk

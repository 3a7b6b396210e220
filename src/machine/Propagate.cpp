// Change propagation: what happens to the variables and properties a statement changed, and the
// setters that change a variable and notify in one step.
#include <algorithm>
#include <string>
#include <vector>

#include "machine/ConnectorFlow.h"
#include "machine/Exec.h"
#include "machine/ExecInternal.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"

namespace tallisk {

using namespace exec_internal;

// Walks the change list from `first`, taking a negative `first` as 0. ChangedCount is read anew at
// each step, so pairs that a run started here appends are handled by the same loop. Each entry is
// the index of a name line in its owner's VarList, with the value or part in the line after it.
void PropagateChangedVariables(TExecDM& machine, std::int32_t first) {
    // Tested before anything is notified, because a notification can run statements that store and
    // propagate in turn.
    if (machine.StackHeight > TExecDM::kPropagationLimit) {
        ReportRuntimeError(&machine, machine.CurrentPart, 6, kStackOverflowText);
        // Nothing is handed on; unmarking lets later stores list these pairs again.
        machine.ClearChangedMarks(first, machine.ChangedCount);
        return;
    }
    for (std::int32_t i = std::max(first, 0); i < machine.ChangedCount; ++i) {
        // Runs started below may recompile parts: every list is looked up again each time.
        TObj* owner = machine.ChangedOwners[static_cast<std::size_t>(i)];
        const std::int32_t b = machine.ChangedList[static_cast<std::size_t>(i)];
        // The pair needs both lines, b and b + 1. An index left over from a longer list is
        // skipped, not read past the end.
        if (!owner || b < 0 || b + 1 >= static_cast<std::int32_t>(owner->VarList.size())) continue;
        TVarItem& name = owner->VarList[static_cast<std::size_t>(b)];
        if (!(name.Code & VarChangedBit)) continue;
        // The mark goes before any notification: a store made by a run started below can then list
        // the pair again, and a second entry for the same pair is passed over unless it was marked
        // anew.
        name.Code &= ~VarChangedBit;
        const std::int32_t flags = name.Code;
        const std::string pairName = name.Text;
        const TVarItem& target = owner->VarList[static_cast<std::size_t>(b + 1)];
        // A nonzero id means the pair stands for a part's property, so the line after the name is
        // read for its Part and not for its Value.
        const std::int32_t id = VarPropertyIdOf(flags);
        if (id != 0) {
            TObj* part = target.Part;
            if (!part) continue;
            MachineInfoWindow().TraceWatchedValue(machine, pairName, flags, nullptr, part,
                                                  machine.StackHeight);
            machine.ApplyPropertyChange(*part, id);
            continue;
        }
        TValData* value = target.Value;
        if (!value) continue;
        // The two mark bits are independent: with 3 the value is both queued and notified at once,
        // with 0 it is only traced. Queued keeps a value from being added twice.
        if (value->AssignMarks & 0x2) {
            ChangeHub().NotifyVariableQueued(*value, machine.CurrentPart);
            if (!value->Queued) {
                value->Queued = true;
                SimMainServices().AddChangedValue(*value);
            }
        }
        MachineInfoWindow().TraceWatchedValue(machine, pairName, flags, value, nullptr, machine.StackHeight);
        if (value->AssignMarks & 0x1) {
            ChangeHub().NotifyVariableChanged(*value, machine.CurrentPart);
            value->NotifyChanged(CauseVariable);
        }
    }
}

namespace exec_internal {

// Runs the code that depends on the value first, then pushes the value through the owner's
// connectors. A change caused by compiling does neither.
void NotifyValueChanged(TValData& value, std::int32_t cause) {
    if (cause == CauseCompile) return;
    auto& dependents = value.Dependents;
    // Goes by index and tests the list again at each step, since the code run below may change it;
    // the entry is copied for the same reason.
    for (std::size_t i = 0; dependents && i < dependents->size();) {
        const TValDependent dependent = (*dependents)[i];
        if (dependent.CodeIndex == -1) {
            ++i;
            continue;
        }
        if (!dependent.Part || dependent.Part->CodeList.empty()) {
            // `i` stays put after the erase: with entry 1 of three removed, the former entry 2 is
            // now at 1 and comes next.
            dependents->erase(dependents->begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (ExecDM) ExecDM->RunCode(*dependent.Part, dependent.CodeIndex, RunSource{nullptr, &value}, cause);
        ++i;
    }
    if (value.ConnectorIndex == -1 || (value.Flags & ValEquationUnknown)) return;
    TObj* owner = value.Owner;
    if (!owner || value.ConnectorIndex < 0 ||
        value.ConnectorIndex >= static_cast<std::int32_t>(owner->Connectors.size())) {
        // An index that no longer fits is reset to -1, so later calls return at the test above.
        value.ConnectorIndex = -1;
        return;
    }
    // Connectors from this one on that share its VarIndex are pushed too: starting at 2, connector
    // 4 with the same VarIndex follows, while 3 with another is passed over.
    const std::int32_t key = owner->Connectors[static_cast<std::size_t>(value.ConnectorIndex)]->VarIndex;
    std::vector<TConnector*> visited;
    for (std::size_t i = static_cast<std::size_t>(value.ConnectorIndex); i < owner->Connectors.size(); ++i) {
        TConnector& connector = *owner->Connectors[i];
        if (connector.Kind == FixInput || connector.VarIndex != key || connector.PushBusy) continue;
        if (connector.Links.empty()) continue;
        visited.push_back(&connector);
        // A copy, so that changes to the links during a push cannot upset the loop.
        const std::vector<TConnector*> links = connector.Links;
        for (TConnector* linked : links) {
            if (linked) PushValue(*linked, value, visited);
        }
    }
}

void SetValueFromObjectProperty(TValData& value, TObj& part, std::int32_t id, std::int32_t cause) {
    bool changed = false;
    if (id == 14) {
        changed = value.PutStrings(*DataListOf(part).Lines);
    } else {
        // Text and numbers need one dimension; changing the count is itself a change, even if the
        // content then stays equal.
        if (value.DimCount != 1) {
            value.SetDimensionCount(1);
            changed = true;
        }
        if (id == 10 || id == 15) {
            changed |=
                value.PutStrings(SplitAtLineBreakAt(id == 10 ? part.Text : part.GetPageName(part.CurPage)));
        } else {
            double number = 0;
            switch (id) {
                case 1:
                    number = part.PagePos;
                    break;
                case 2:
                    number = part.X;
                    break;
                case 3:
                    number = part.Y;
                    break;
                case 4:
                    number = part.Alpha;
                    break;
                case 5:
                    number = part.Angle;
                    break;
                case 6:
                    number = part.ScaleX;
                    break;
                case 7:
                    number = part.Width;
                    break;
                case 8:
                    number = part.ScaleY;
                    break;
                case 9:
                    number = part.Height;
                    break;
                case 11:
                    number = part.PageCount();
                    break;
                case 13:
                    number = part.GetNameNumber();
                    break;
                case 28:
                    number = RunMode() ? RunShared().TimeValue : LocalTimeValue();
                    break;
                case 29:
                    number = RunMode() ? RunShared().DateValue : LocalDateValue();
                    break;
                case 101:
                    number = 1;
                    break;
                // An id without a case stores 0.
                default:
                    break;
            }
            changed |= value.PutNumber(number);
        }
    }
    // Notifies once, after the value is complete, and not at all when nothing changed.
    if (changed) value.NotifyChanged(cause);
}

}  // namespace exec_internal
}  // namespace tallisk

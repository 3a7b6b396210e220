// Values travelling over connector links: from a changed variable, from a part's own property and
// when links are made or cut.
#include "machine/ConnectorFlow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/NumberText.h"
#include "common/TextHelpers.h"
#include "machine/ConnectorGeometry.h"
#include "machine/ExecServices.h"
#include "machine/RunCommandServices.h"
#include "machine/ValueConv.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"

namespace tallisk {

namespace {

// Run causes and property codes of the flow.
constexpr std::int32_t kCauseConnector = 205;
constexpr std::int32_t kCodePage = 1;
constexpr std::int32_t kCodeText = 10;
constexpr std::int32_t kCodeData = 14;
// Matches no case of PropertyNumber, so a press or page target receives 0, while a table target is
// not written at all.
constexpr std::int32_t kCodeZero = 100;

bool Contains(const std::vector<TConnector*>& list, const TConnector* c) {
    return std::find(list.begin(), list.end(), c) != list.end();
}

// A dependent whose CodeIndex is -1 does not count, so a list that holds only such entries answers
// the same as no list.
bool HasLiveDependent(const TValData& value) {
    if (!value.Dependents) return false;
    for (const TValDependent& d : *value.Dependents) {
        if (d.CodeIndex != -1) return true;
    }
    return false;
}

// Values move only inside the board that the run engine has open.
bool OnOpenBoard(const TConnector& c) { return c.Owner && c.Owner->Root == RunShared().CurrentRoot; }

// An index past the end of the owner's list counts as unbound too, and the pushes then go by the
// part under the connector instead.
bool IsBound(const TConnector& c) {
    return c.Owner && c.VarIndex >= 0 && static_cast<std::size_t>(c.VarIndex) < c.Owner->VarList.size();
}

// Only the upper four bits of the byte count: 0x10 makes a press part, 0x0F does not.
bool IsPressPart(const TObj& part) { return (part.Settings.Bytes[5] >> 4) != 0; }

std::vector<std::string>* CellsOf(TObj& part) {
    return part.Kind == KindTable ? MachineTables().TableCells(part) : nullptr;
}

// The lines a part's "@d" shows: a table's cells, else its data lines (one empty line at least).
std::vector<std::string>& DataLinesOf(TObj& part) {
    if (std::vector<std::string>* cells = CellsOf(part)) return *cells;
    // Adds the empty line to the part itself, because callers receive a reference to the live list
    // and not a copy.
    if (part.DataList.empty()) part.DataList.emplace_back();
    return part.DataList;
}

double PropertyNumber(TObj& part, std::int32_t code) {
    switch (code) {
        case kCodePage:
            return part.PagePos;
        case kCodeText:
            return LeadingDecimalNumber(part.Text);
        case kCodeData: {
            const std::vector<std::string>& lines = DataLinesOf(part);
            // Only a table's cells can be empty here; data lines have at least one entry by now.
            return lines.empty() ? 0.0 : LeadingDecimalNumber(lines.front());
        }
        default:
            return 0.0;
    }
}

// A number into a part that is pressed by rising values.  The number is kept in the table's
// cells, or in the data lines of the part whose connector received it.
void ApplyPress(TObj& target, double x, TObj& receiver) {
    // The previous number must be read before it is overwritten, since the press at the end
    // depends on the step from old to new. A missing cell or line counts as 0.
    double old = 0;
    if (target.Kind == KindTable) {
        std::vector<std::string>* cells = CellsOf(target);
        if (cells && !cells->empty()) old = TextToNumber(cells->front());
        if (old != x) MachineTables().SetTableCells(target, {ConnectorNumberText(x)}, &receiver);
    } else {
        if (!receiver.DataList.empty()) old = TextToNumber(receiver.DataList.front());
        // An unchanged number neither rewrites the line nor fires the data event.
        if (old != x) {
            std::string line = ConnectorNumberText(x);
            if (receiver.DataList.size() == 1) {
                receiver.DataList.front() = std::move(line);
            } else {
                // An empty list and one with several lines both end up as exactly one line holding
                // the number.
                receiver.DataList.clear();
                receiver.DataList.push_back(std::move(line));
            }
            TObj::FireEvent(receiver, kCodeData);
        }
    }
    // Presses only when the value crosses 1 from below: 0 to 1 presses, 1 to 2 does not, and the
    // value must fall below 1 before it can press again.
    if (x >= 1 && old < 1) MachineRunEngine().PressThroughContact(target);
}

// A number into a part with several pages.
void ApplyPage(TObj& part, double x) {
    // Page positions count from 0, so a part with three pages has last = 2 and an incoming 5
    // becomes 2. Only the upper end is limited here; a negative number goes on to ChangePagePos as
    // it is.
    const double last = part.PageCount() - 1;
    if (x > last) x = last;
    if (part.Kind == KindRecording && part.GetScaleY() > 0) {
        if (x < 1) {
            // A number below 1 moves the recording only while it is not playing, so a source that
            // falls back to 0 does not interrupt playback.
            if (!CommandRecording().RecorderPlaying(part)) part.ChangePagePos(&part, -1, x);
        } else {
            // A recording starts again from its first page.
            if (part.PagePos >= 1) part.ChangePagePos(&part, -1, 0);
            part.ChangePagePos(&part, -1, x);
        }
        return;
    }
    part.ChangePagePos(&part, -1, x);
}

// The elements of a value as cell texts; false for an unset value.
bool ElementTexts(const TValData& value, std::vector<std::string>& texts) {
    // Number elements are appended and strings replace the whole list, so the caller passes an
    // empty list to get the same result for each type.
    switch (value.ElemType) {
        case ValDouble:
            for (double d : value.Current.Doubles) texts.push_back(ConnectorNumberText(d));
            return true;
        case ValInt:
            for (std::int32_t i : value.Current.Ints) texts.push_back(std::to_string(i));
            return true;
        case ValString:
            texts = value.Current.Strings;
            return true;
        default:
            return false;
    }
}

// Pushes into a connector's links.  The connector is busy meanwhile, so that nothing pushed on
// comes back into it.
template <class Push>
void ForwardOverLinks(TConnector& c, std::vector<TConnector*>& visited, Push push) {
    // An output connector is not entered in the visited list; this flag is what stops a ring of
    // links from coming back into it. The earlier state is put back afterwards.
    const bool wasBusy = c.PushBusy;
    c.PushBusy = true;
    // Works on a copy, because a push can run further code that changes the connector's links
    // during the loop.
    const std::vector<TConnector*> links = c.Links;
    for (TConnector* linked : links) {
        if (linked && !Contains(visited, linked)) push(*linked);
    }
    c.PushBusy = wasBusy;
}

}  // namespace

// Keeps the short text when it reads back as the same number; otherwise it writes 17 significant
// digits, which are enough to restore any finite double exactly. Infinities and NaN keep the short
// form.
std::string ConnectorNumberText(double value) {
    std::string text = NumberText(value);
    if (std::isfinite(value) && TextToNumber(text) != value) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", value);
        text = buffer;
    }
    return text;
}

// --- sources ---

std::vector<TConnector*> CollectSources(TConnector& q, TObj* target, bool byVariable) {
    // Looks at all connectors of q's owner, q included, that share q's destination: the same
    // variable, or the same part underneath, where a null target means those over nothing. The
    // sources are the far ends of their links that have an assigned variable.
    std::vector<TConnector*> sources;
    if (!q.Owner) return sources;
    for (const auto& held : q.Owner->Connectors) {
        TConnector& mine = *held;
        if (mine.Links.empty()) continue;
        const bool taken = byVariable ? q.VarIndex != -1 && mine.VarIndex == q.VarIndex
                                      : mine.FindTargetPart(*q.Owner) == target;
        if (!taken) continue;
        for (TConnector* linked : mine.Links) {
            const TValData* value = linked ? linked->BoundVariable() : nullptr;
            if (!value || !(value->Flags & ValAssigned)) continue;
            // A source named "in" hands its value through unsummed.
            if (LowerAscii(linked->GetVariableName()) == "in") return {};
            // The empty list also drops sources already gathered. Callers sum only from two
            // sources up, so the pushed value then passes unchanged.
            sources.push_back(linked);
        }
    }
    return sources;
}

// Takes only the first number of each source's variable: sources starting with 2 and 3.5 give 5.5.
// A null or unbound source adds nothing.
double SumSources(const std::vector<TConnector*>& sources) {
    double sum = 0.0;
    for (const TConnector* source : sources) {
        if (const TValData* value = source ? source->BoundVariable() : nullptr)
            sum += value->GetFirstNumber();
    }
    return sum;
}

// Yields one triple per source in the same order, even for a null source, so both lists can be
// walked by the same index.
std::vector<TSourceTriple> BuildSourceTriples(const std::vector<TConnector*>& sources) {
    std::vector<TSourceTriple> triples;
    for (const TConnector* source : sources) {
        TSourceTriple triple;
        TObj* part = source ? source->Owner : nullptr;
        if (part) {
            const auto& list = part->VarList;
            // The list holds pairs, the name at an even index and its value right after it. The
            // bound i + 1 leaves out a last name without a value, and of equal names the last one
            // wins.
            for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
                const std::string name = LowerAscii(list[i].Text);
                if (name == "w") triple.W = list[i + 1].Value;
                if (name == "in") triple.In = list[i + 1].Value;
            }
            for (const auto& held : part->Connectors) {
                if (!triple.In || held->BoundVariable() != triple.In) continue;
                TConnector* far = held->Links.empty() ? nullptr : held->Links.front();
                if (far && far->Owner) {
                    TObj* table = far->FindTargetPart(*far->Owner);
                    if (table && table->Kind == KindTable) triple.Table = table;
                }
                // Only the first connector bound to the "in" variable is considered, whether or
                // not its first link led to a table.
                break;
            }
        }
        triples.push_back(triple);
    }
    return triples;
}

// --- pushes ---

void PushValue(TConnector& q, const TValData& value, std::vector<TConnector*>& visited) {
    // OnOpenBoard also establishes that q.Owner is not null, which the dereferences below rely on.
    if (q.PushBusy || !OnOpenBoard(q)) return;
    if (q.Kind == FixOutput) {
        ForwardOverLinks(q, visited, [&](TConnector& next) { PushValue(next, value, visited); });
        return;
    }
    // Marked before anything is handed on, so that a ring of links ends when it gets back here.
    visited.push_back(&q);

    if (IsBound(q)) {
        TValData* variable = q.BoundVariable();
        if (!variable) return;
        const std::vector<TConnector*> sources = CollectSources(q, nullptr, true);
        // A variable with this flag is left untouched, whatever the sources deliver.
        if (variable->Flags & ValEquationUnknown) return;
        // With two or more sources the variable takes their sum, whether or not anything depends
        // on it. A single value is assigned only if a live dependent exists. Either way the push
        // ends here, without going on over q's links.
        if (sources.size() >= 2) {
            variable->SetNumber(SumSources(sources));
        } else if (HasLiveDependent(*variable)) {
            variable->AssignFrom(value, kCauseConnector);
        }
        return;
    }

    TObj* target = q.FindTargetPart(*q.Owner);
    if (!target) {
        // Over nothing: a relay that hands on the sum of its sources, or the value itself.
        const std::vector<TConnector*> sources = CollectSources(q, nullptr, false);
        TValData sum;
        // Points either to the caller's value or to the local sum, which therefore has to outlive
        // the loop below. Two sources of 2 and 3 send 5 to each link, not the value that triggered
        // the push.
        const TValData* carried = &value;
        if (sources.size() >= 2) {
            sum.PutNumber(SumSources(sources));
            carried = &sum;
        }
        const std::vector<TConnector*> links = q.Links;
        for (TConnector* linked : links) {
            if (linked && !Contains(visited, linked)) PushValue(*linked, *carried, visited);
        }
        return;
    }

    const std::vector<TConnector*> sources = CollectSources(q, target, false);
    const bool summed = sources.size() >= 2;
    const double x = summed ? SumSources(sources) : value.GetFirstNumber();
    // The press test comes before the table test, so a table with the press setting gets one
    // number through ApplyPress instead of its cells being filled with the elements.
    if (IsPressPart(*target)) {
        ApplyPress(*target, x, *q.Owner);
    } else if (target->Kind == KindTable) {
        std::vector<std::string> texts;
        // A sum fills a single cell, while an unsummed value gives one cell text per element. An
        // unset value leaves the table as it is.
        if (summed) {
            texts.push_back(ConnectorNumberText(x));
        } else if (!ElementTexts(value, texts)) {
            return;
        }
        MachineTables().SetTableCells(*target, texts, q.Owner);
    } else if (target->PageCount() >= 2) {
        ApplyPage(*target, x);
    }
}

// Carries a part's own property instead of a variable's value. Unlike PushValue it sums no
// sources, and after serving a variable or a part it still goes on over q's links.
void PushPartProperty(TConnector& q, TObj& part, std::int32_t code, std::vector<TConnector*>& visited) {
    if (q.PushBusy || !OnOpenBoard(q)) return;
    if (q.Kind == FixOutput) {
        ForwardOverLinks(q, visited, [&](TConnector& next) { PushPartProperty(next, part, code, visited); });
        return;
    }
    visited.push_back(&q);

    if (IsBound(q)) {
        TValData* variable = q.BoundVariable();
        if (variable && !(variable->Flags & ValEquationUnknown) && HasLiveDependent(*variable))
            variable->SetFromObjectProperty(part, code, kCauseConnector);
    } else {
        TObj* target = q.FindTargetPart(*q.Owner);
        // Over nothing the push stops; there is no relaying as in PushValue.
        if (!target) return;
        const double x = PropertyNumber(part, code);
        if (IsPressPart(*target)) {
            ApplyPress(*target, x, *q.Owner);
        } else if (target->Kind == KindTable) {
            std::vector<std::string>* cells = CellsOf(*target);
            // Copied as text, because the write below can change or replace the cells that the
            // pointer refers to. For the same reason the cells are fetched again afterwards.
            const std::string before = cells && !cells->empty() ? cells->front() : std::string();
            bool write = true;
            std::vector<std::string> texts;
            if (code == kCodePage) {
                texts.push_back(ConnectorNumberText(part.PagePos));
            } else if (code == kCodeText) {
                texts.push_back(part.Text);
            } else if (code == kCodeData) {
                texts = DataLinesOf(part);
            } else {
                write = false;
            }
            if (write) MachineTables().SetTableCells(*target, texts, q.Owner);
            cells = CellsOf(*target);
            const std::string after = cells && !cells->empty() ? cells->front() : std::string();
            // Only the first cell is compared, so a change confined to later cells does not make
            // the table read its connector inputs again.
            if (after != before) MachineTables().ReadTableConnectorInputs(*target);
        } else if (target->PageCount() >= 2) {
            ApplyPage(*target, x);
        }
    }

    const std::vector<TConnector*> links = q.Links;
    for (TConnector* linked : links) {
        if (linked && !Contains(visited, linked)) PushPartProperty(*linked, part, code, visited);
    }
}

// --- the services ---

void TConnectorFlow::MoveLinkedPorts(TConnector& connector, TObj* source) {
    // The qualifier selects the free function; without it the name would find this member and call
    // itself.
    tallisk::MoveLinkedPorts(connector, source);
}

void TConnectorFlow::PushPartProperty(TConnector& target, TObj& part, std::int32_t code) {
    std::vector<TConnector*> visited;
    tallisk::PushPartProperty(target, part, code, visited);
}

void TConnectorFlow::RefreshAfterLink(TConnector& connector) {
    // The search has its own list, so connectors noted while looking for the driver do not count
    // as already served in the push.
    std::vector<TConnector*> searched;
    TValData* driver = connector.FindSourceVariable(searched);
    // A driver that statements depend on is already kept up to date by them.
    if (driver && !HasLiveDependent(*driver)) {
        std::vector<TConnector*> visited;
        tallisk::PushValue(connector, *driver, visited);
    }
    // An input connector or one tied to a variable has nothing of its own to send from the part
    // underneath.
    if (connector.Kind == FixInput || connector.VarIndex != -1 || !connector.Owner) return;
    TObj* target = connector.FindTargetPart(*connector.Owner);
    if (!target) return;
    std::int32_t code = 0;
    // The order decides: a press part with several pages sends its data line, not its page. A part
    // that fits none of the cases leaves the code at 0 and sends nothing.
    if (IsPressPart(*target) || target->Kind == KindTable) {
        code = kCodeData;
    } else if (target->PageCount() >= 2) {
        code = kCodePage;
    } else if (target->Kind == KindText) {
        code = kCodeText;
    }
    if (code == 0) return;
    // The part under the connector pushes its own value through the connector as any change of
    // it would: the press and page rules apply here (the owner's data lines take the number, a
    // recording part starts again), then the far side of the new link gets it.
    std::vector<TConnector*> visited;
    // Starts with a fresh list, since the driver's push above may already have visited the far
    // connectors, which would then be skipped.
    tallisk::PushPartProperty(connector, *target, code, visited);
}

void TConnectorFlow::RefreshAfterUnlink(TConnector& connector, TValData* before, TConnector& removed) {
    TValData* driver = nullptr;
    if (before) {
        std::vector<TConnector*> searched;
        driver = connector.FindSourceVariable(searched);
        // A driver with live dependents is treated as none, so the zero rules below apply to it.
        if (driver && HasLiveDependent(*driver)) driver = nullptr;
    }
    std::vector<TConnector*> visited;
    if (driver) {
        // If the same variable still drives the connector after the cut, its value is already in
        // place and nothing is pushed.
        if (driver != before) tallisk::PushValue(connector, *driver, visited);
        return;
    }
    if (!connector.Owner) return;
    if (connector.VarIndex != -1) {
        tallisk::PushPartProperty(connector, *connector.Owner, kCodeZero, visited);
        return;
    }
    TObj* target = connector.FindTargetPart(*connector.Owner);
    // Only the loss of an output connector resets the part; cutting a link to another kind leaves
    // its state alone.
    if (!target || removed.Kind != FixOutput) return;
    // Another output that still feeds the same part keeps it as it is.
    for (const auto& held : connector.Owner->Connectors) {
        // The connector itself is among those checked, so an output still linked to it also
        // prevents the reset.
        if (held->FindTargetPart(*connector.Owner) != target) continue;
        for (const TConnector* linked : held->Links) {
            if (linked && linked->Kind == FixOutput) return;
        }
    }
    // Code 100 reads as 0: a press part stores 0 and a part with pages goes to its first, with the
    // recording rule of ApplyPage still applying. A table without the press setting keeps its
    // cells.
    tallisk::PushPartProperty(connector, *connector.Owner, kCodeZero, visited);
}

}  // namespace tallisk

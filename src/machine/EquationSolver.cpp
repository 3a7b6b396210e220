// The solver of a part's equations: gathers the equations that share unknowns (in one part and
// through connectors), builds one dense linear system, solves it by Gaussian elimination with
// partial pivoting and writes the solution into the unknowns.
#include "machine/EquationSolver.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/FormServices.h"
#include "common/TextHelpers.h"
#include "expr/Prog.h"
#include "machine/Exec.h"
#include "machine/ExecInternal.h"
#include "machine/ValueConv.h"
#include "parts/Connector.h"
#include "parts/Equation.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"

namespace tallisk {

using namespace exec_internal;

namespace {

constexpr double kPivotRatio = 1e-8;
constexpr double kTinyDiagonal = 1e-80;
constexpr double kNoWeight = 1e100;
constexpr std::int32_t kAliasMark = 0x8000;
constexpr std::int32_t kPositionMask = 0x7FFF;
// A system whose matrix would hold more values than this is refused rather than allocated
// (a large array unknown adds one column per element).
constexpr std::size_t kMaxMatrixCells = std::size_t{1} << 24;

TValData* VariableOf(const TObj* owner, std::int32_t ref) {
    if (!owner) return nullptr;
    const auto line = static_cast<std::size_t>(ref & TEquationData::RefIndexMask);
    return line + 1 < owner->VarList.size() ? owner->VarList[line + 1].Value : nullptr;
}

std::string NameOf(const TObj* owner, std::int32_t ref) {
    const auto line = static_cast<std::size_t>(ref & TEquationData::RefIndexMask);
    return owner && line < owner->VarList.size() ? owner->VarList[line].Text : std::string();
}

double ValueAt(const TEquationData& e, std::size_t i) { return i < e.Values.size() ? e.Values[i] : 0.0; }

TConnector* ConnectorAt(const TObj* owner, std::int32_t index) {
    if (!owner || index < 0 || index >= static_cast<std::int32_t>(owner->Connectors.size())) return nullptr;
    return owner->Connectors[static_cast<std::size_t>(index)].get();
}

TEquationData* RecordAt(const TObj* owner, std::int32_t index) {
    if (!owner || index < 0 || index >= static_cast<std::int32_t>(owner->EquationList.size())) return nullptr;
    return owner->EquationList[static_cast<std::size_t>(index)].get();
}

bool Contains(const std::vector<TConnector*>& list, const TConnector* c) {
    return std::find(list.begin(), list.end(), c) != list.end();
}

// Calls `follow` for each connector linked to `connector` and not yet visited.  The links are
// copied first: following may change them.
template <class Follow>
void ForEachUnvisitedLink(const TConnector& connector, const std::vector<TConnector*>& visited,
                          Follow follow) {
    const std::vector<TConnector*> links = connector.Links;
    for (TConnector* l : links) {
        if (l && !Contains(visited, l)) follow(*l);
    }
}

// The unbound connectors of one part act as one junction: `follow` goes on from each of them.
template <class Follow>
void ForEachJunctionLink(const TObj& owner, const std::vector<TConnector*>& visited, Follow follow) {
    for (std::size_t i = 0; i < owner.Connectors.size(); ++i) {
        TConnector* d = owner.Connectors[i].get();
        if (!d || Contains(visited, d) || d->VarIndex != -1 || d->Links.empty()) continue;
        ForEachUnvisitedLink(*d, visited, follow);
    }
}

// The element of a variable that an unknown term selects: its index values (one per
// dimension) taken row-major, each truncated and held to its dimension.
std::int32_t ElementOf(const TValData& v, const TEquationData& e, std::size_t firstIndex) {
    const int dims = std::clamp<int>(v.DimCount, 0, 4);
    std::int64_t k = 0;
    for (int d = 0; d < dims; ++d) {
        const std::int64_t size = std::max(v.Sizes[d], 1);
        const std::int64_t i =
            std::clamp<std::int64_t>(TruncateToInt32(ValueAt(e, firstIndex + d)), 0, size - 1);
        k = std::min<std::int64_t>(k * size + i, std::int64_t{1} << 40);
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(k, 0, std::max(v.Count, 1) - 1));
}

// One term of an equation as the solver reads it.
struct Term {
    std::int32_t ref = 0;
    TValData* variable = nullptr;
    double coefficient = 0;
    std::int32_t element = 0;
};

// Calls `visit` with each term of an equation, in order.
template <class Visit>
void ForEachTerm(const TEquationData& e, Visit visit) {
    std::size_t i = 0;
    for (std::int32_t ref : e.VarRefs) {
        Term t;
        t.ref = ref;
        t.variable = VariableOf(e.Owner, ref);
        t.coefficient = ValueAt(e, i);
        ++i;
        if (t.variable && t.variable->DimCount > 0) {
            t.element = ElementOf(*t.variable, e, i);
            i += static_cast<std::size_t>(t.variable->DimCount);
        }
        visit(t);
    }
}

// The message-window line of one equation of a system that could not be solved.
std::string EquationLine(TEquationData& e) {
    std::string line = "? ";
    if (e.Owner) {
        line += e.Owner->GetPath();
        if (ProgF) line += Trim(ProgF->GetStatementText(*e.Owner, e.CodeIndex, true, std::string()));
    }
    line += " << ";
    bool first = true;
    ForEachTerm(e, [&](const Term& t) {
        if (first) {
            line += NumberText(t.coefficient);
        } else {
            line += t.coefficient >= 0 ? "+" + NumberText(t.coefficient)
                                       : "-" + NumberText(std::fabs(t.coefficient));
        }
        line += "*" + NameOf(e.Owner, t.ref);
        first = false;
    });
    line += " = " + NumberText(e.Values.empty() ? 0.0 : e.Values.back()) + " >>";
    return line;
}

// Row b repeats row a with a positive ratio (constant column included).
bool IsDuplicateRow(const double* a, const double* b, int columns) {
    bool haveRatio = false;
    double ratio = 0;
    for (int c = 0; c < columns; ++c) {
        const bool zeroA = a[c] == 0;
        const bool zeroB = b[c] == 0;
        if (zeroA && zeroB) continue;
        if (zeroA != zeroB) return false;
        if (!haveRatio) {
            ratio = a[c] / b[c];
            haveRatio = true;
            if (!(ratio > 0)) return false;
            continue;
        }
        if (std::fabs(a[c] - ratio * b[c]) > kPivotRatio * ratio) return false;
    }
    return haveRatio;
}

void ReportTooLarge(TObj* part, std::size_t cells) {
    ReportRuntimeError(nullptr, part, 2, "配列ﾒﾓﾘ確保エラー ( " + std::to_string(cells) + " )");
}

// Clears every mark a solve set, also when it ends early.
class SystemMarks {
public:
    explicit SystemMarks(TEquationData::TSystem& system) : system_(system) {}
    ~SystemMarks() {
        for (TEquationData* e : system_.Touched) {
            if (!e) continue;
            e->Gathered = false;
            e->Evaluated = false;
        }
        for (TValData* v : system_.Unknowns) {
            if (v) v->Flags = static_cast<std::uint8_t>(v->Flags & ~ValGathered);
        }
    }
    SystemMarks(const SystemMarks&) = delete;
    SystemMarks& operator=(const SystemMarks&) = delete;

private:
    TEquationData::TSystem& system_;
};

// The gathering walks and the solve of a gathered system call each other.
void GatherSystem(TEquationData& record, TEquationData::TSystem& system);
void FollowLink(TConnector& connector, std::uint8_t flags, std::vector<TConnector*>& visited,
                TEquationData::TSystem& system);
void CollectAliases(TConnector& connector, std::uint8_t flags, std::int32_t position,
                    std::vector<TConnector*>& visited, std::vector<TValData*>& groups);
void SolveSystem(TEquationData& record, TEquationData::TSystem& system);

}  // namespace

void Solve(TEquationData& record, const std::vector<double>* values) {
    if (record.Gathered) {
        record.Evaluated = true;
        if (values) record.Values = *values;
        return;
    }
    if (values) {
        record.Values = *values;
        record.Evaluated = true;
    }
    TEquationData::TSystem system;
    SystemMarks marks(system);
    GatherSystem(record, system);
    // A statement run while gathering may have recompiled this record's part.
    if (system.Touched.empty() || system.Touched.front() != &record) return;
    SolveSystem(record, system);
}

namespace {

void GatherSystem(TEquationData& record, TEquationData::TSystem& system) {
    TEquationData* q = &record;
    q->Gathered = true;
    system.Touched.push_back(q);
    TObj* const owner = q->Owner;
    if (!q->Evaluated) {
        if (ExecDM && owner) ExecDM->RunCode(*owner, q->CodeIndex, RunSource{}, CauseEquation);
        // The statement may have recompiled the part and taken the record with it.
        if (std::find(system.Touched.begin(), system.Touched.end(), q) == system.Touched.end()) return;
        if (!q->Evaluated) {
            q->Gathered = false;
            return;
        }
    }
    system.Equations.push_back(q);
    const std::vector<std::int32_t> refs = q->VarRefs;
    for (std::int32_t ref : refs) {
        TValData* v = VariableOf(owner, ref);
        if (!v) continue;
        const std::uint8_t f = v->Flags;
        if (!(f & ValEquationUnknown) || (f & ValGathered)) continue;
        v->Flags = static_cast<std::uint8_t>(f | ValGathered);
        system.Unknowns.push_back(v);
        for (std::size_t k = 0; v->Equations && k < v->Equations->size(); ++k) {
            std::int32_t& x = (*v->Equations)[k];
            if (x < 0 || x >= static_cast<std::int32_t>(owner->EquationList.size())) x = 0;
            TEquationData* other = RecordAt(owner, x);
            if (other && !other->Gathered) GatherSystem(*other, system);
        }
        if (v->ConnectorIndex == -1) continue;
        TConnector* c = ConnectorAt(v->Owner, v->ConnectorIndex);
        if (!c) continue;
        std::vector<TConnector*> visited{c};
        ForEachUnvisitedLink(*c, visited, [&](TConnector& l) { FollowLink(l, f, visited, system); });
    }
}

void FollowLink(TConnector& connector, std::uint8_t flags, std::vector<TConnector*>& visited,
                TEquationData::TSystem& system) {
    visited.push_back(&connector);
    TObj* const owner = connector.Owner;
    if (!owner) return;
    const auto follow = [&](TConnector& l) { FollowLink(l, flags, visited, system); };
    if (connector.VarIndex == -1) {
        ForEachJunctionLink(*owner, visited, follow);
        return;
    }
    TValData* w = VariableOf(owner, connector.VarIndex);
    if (w && w->Flags == flags) {
        w->Flags = static_cast<std::uint8_t>(w->Flags | ValGathered);
        system.Unknowns.push_back(w);
        for (std::size_t k = 0; w->Equations && k < w->Equations->size(); ++k) {
            TEquationData* other = RecordAt(owner, (*w->Equations)[k]);
            if (other && !other->Gathered) GatherSystem(*other, system);
        }
    }
    ForEachUnvisitedLink(connector, visited, follow);
}

void CollectAliases(TConnector& connector, std::uint8_t flags, std::int32_t position,
                    std::vector<TConnector*>& visited, std::vector<TValData*>& groups) {
    visited.push_back(&connector);
    TObj* const owner = connector.Owner;
    if (!owner) return;
    const auto follow = [&](TConnector& l) { CollectAliases(l, flags, position, visited, groups); };
    if (connector.VarIndex == -1) {
        ForEachJunctionLink(*owner, visited, follow);
        return;
    }
    TValData* w = VariableOf(owner, connector.VarIndex);
    if (w && w->Flags == flags) {
        groups.push_back(w);
        w->SolverSlot = position + kAliasMark;
    }
    ForEachUnvisitedLink(connector, visited, follow);
}

void SolveSystem(TEquationData& record, TEquationData::TSystem& system) {
    std::vector<TEquationData*> equations;
    for (TEquationData* e : system.Equations) {
        if (e) equations.push_back(e);
    }
    const std::vector<TValData*>& unknownVars = system.Unknowns;
    if (unknownVars.size() > static_cast<std::size_t>(kPositionMask)) {
        ReportTooLarge(record.Owner, unknownVars.size());
        return;
    }

    // Positions of the variables, and alias groups: v, the variables linked to it, v, separator.
    // The unknowns' variables, sorted, for telling whether a variable is one of them.
    std::vector<const TValData*> isUnknown(unknownVars.begin(), unknownVars.end());
    std::sort(isUnknown.begin(), isUnknown.end());
    const auto unknown = [&](const TValData* v) {
        return std::binary_search(isUnknown.begin(), isUnknown.end(), v);
    };
    for (std::size_t p = 0; p < unknownVars.size(); ++p) {
        TValData* v = unknownVars[p];
        v->Flags = static_cast<std::uint8_t>(v->Flags & ~ValGathered);
        v->SolverSlot = static_cast<std::int32_t>(p);
    }
    std::vector<TValData*> groups{nullptr};
    for (std::size_t p = 0; p < unknownVars.size(); ++p) {
        TValData* v = unknownVars[p];
        if (v->SolverSlot >= kAliasMark) continue;
        if (v->ConnectorIndex != -1) {
            if (TConnector* c = ConnectorAt(v->Owner, v->ConnectorIndex)) {
                const std::size_t before = groups.size();
                std::vector<TConnector*> visited{c};
                // The walk starts at the variable's own connector: it is its group's first member.
                CollectAliases(*c, v->Flags, static_cast<std::int32_t>(p), visited, groups);
                if (groups.size() > before) {
                    groups.push_back(v);
                    groups.push_back(nullptr);
                }
            }
        }
        v->SolverSlot &= ~kAliasMark;
    }

    // The unknowns: every element of every variable, masters before their aliases.
    std::vector<std::int32_t> unknownOwner;  // position of the variable in U
    std::vector<std::int32_t> unknownElement;
    std::int32_t total = 0;
    for (std::size_t p = 0; p < unknownVars.size(); ++p) {
        TValData* v = unknownVars[p];
        if (v->SolverSlot & kAliasMark) {
            const TValData* master = unknownVars[static_cast<std::size_t>(v->SolverSlot & kPositionMask)];
            v->SolverSlot = (v->SolverSlot & 0xFFFF) | ((master->SolverSlot & kPositionMask) << 16);
        }
        const std::int32_t count = std::max(v->Count, 1);
        if (static_cast<std::int64_t>(total) + count > kPositionMask) {
            ReportTooLarge(record.Owner, static_cast<std::size_t>(total) + static_cast<std::size_t>(count));
            return;
        }
        v->SolverSlot = (v->SolverSlot & ~kPositionMask) | total;
        for (std::int32_t j = 0; j < count; ++j) {
            unknownOwner.push_back(static_cast<std::int32_t>(p));
            unknownElement.push_back(j);
        }
        total += count;
    }
    const auto firstOf = [](const TValData* v) { return v->SolverSlot & kPositionMask; };
    const auto unknownCount = static_cast<std::int32_t>(unknownOwner.size());

    // Marks: which unknowns the equations name, and which as summed terms.
    std::vector<char> referenced(unknownOwner.size(), 0);
    std::vector<char> summed(unknownOwner.size(), 0);
    // The terms of every equation, one after the other (unknown, coefficient); equation r's from
    // termStart[r] to termStart[r + 1].
    std::vector<std::pair<std::int32_t, double>> terms;
    std::vector<std::size_t> termStart{0};
    termStart.reserve(equations.size() + 1);
    // Terms mostly name the variable the term before named: one lookup serves a run of them.
    const TValData* lastVariable = nullptr;
    bool lastIsUnknown = false;
    for (TEquationData* e : equations) {
        ForEachTerm(*e, [&](const Term& t) {
            if (t.variable != lastVariable || !lastVariable) {
                lastVariable = t.variable;
                lastIsUnknown = unknown(t.variable);
            }
            if (!lastIsUnknown) return;  // not an unknown of this system
            const std::int32_t u = firstOf(t.variable) + t.element;
            if (u >= unknownCount) return;
            referenced[static_cast<std::size_t>(u)] = 1;
            if (t.ref & TEquationData::RefSummed) summed[static_cast<std::size_t>(u)] = 1;
            terms.emplace_back(u, t.coefficient);
        });
        termStart.push_back(terms.size());
    }

    // Columns: an alias shares its master's column except for summed elements.
    std::vector<std::int32_t> columnOf(unknownOwner.size(), -1);
    std::vector<std::int32_t> columnUnknown;
    for (std::int32_t u = 0; u < unknownCount; ++u) {
        const TValData* v = unknownVars[static_cast<std::size_t>(unknownOwner[static_cast<std::size_t>(u)])];
        const bool alias = (v->SolverSlot & kAliasMark) != 0;
        if (!alias || summed[static_cast<std::size_t>(u)]) {
            columnOf[static_cast<std::size_t>(u)] = static_cast<std::int32_t>(columnUnknown.size());
            columnUnknown.push_back(u);
            continue;
        }
        const std::int32_t shared =
            ((v->SolverSlot >> 16) & kPositionMask) + unknownElement[static_cast<std::size_t>(u)];
        // An alias with an element its master lacks: nothing can be solved.
        if (shared >= unknownCount || columnOf[static_cast<std::size_t>(shared)] < 0) return;
        columnOf[static_cast<std::size_t>(u)] = columnOf[static_cast<std::size_t>(shared)];
    }
    const int m = static_cast<int>(columnUnknown.size()) + 1;
    const std::size_t mostRows = equations.size() + unknownOwner.size() + static_cast<std::size_t>(m) + 1;
    if (mostRows * static_cast<std::size_t>(m) > kMaxMatrixCells) {
        ReportTooLarge(record.Owner, mostRows * static_cast<std::size_t>(m));
        return;
    }

    std::vector<double> rows;
    rows.reserve(mostRows * static_cast<std::size_t>(m));
    auto newRow = [&]() -> double* {
        rows.resize(rows.size() + static_cast<std::size_t>(m), 0.0);
        return rows.data() + rows.size() - static_cast<std::size_t>(m);
    };
    for (std::size_t r = 0; r < equations.size(); ++r) {
        double* row = newRow();
        for (std::size_t k = termStart[r]; k < termStart[r + 1]; ++k)
            row[columnOf[static_cast<std::size_t>(terms[k].first)]] += terms[k].second;
        row[m - 1] = equations[r]->Values.empty() ? 0.0 : equations[r]->Values.back();
    }

    // Junction rows: the summed unknowns of one connected group add up to 0.
    std::vector<char> covered(static_cast<std::size_t>(m), 0);
    for (std::int32_t u = 0; u < unknownCount; ++u) {
        if (!summed[static_cast<std::size_t>(u)]) continue;
        const TValData* v = unknownVars[static_cast<std::size_t>(unknownOwner[static_cast<std::size_t>(u)])];
        if (v->ConnectorIndex == -1 ||
            covered[static_cast<std::size_t>(columnOf[static_cast<std::size_t>(u)])])
            continue;
        const auto at = std::find(groups.begin(), groups.end(), v);
        if (at == groups.end()) continue;
        auto from = at;
        while (from != groups.begin() && *(from - 1) != nullptr) --from;
        const std::int32_t element = unknownElement[static_cast<std::size_t>(u)];
        double* row = newRow();
        for (auto g = from; g != groups.end() && *g != nullptr; ++g) {
            if (!unknown(*g) || element >= (*g)->Count) continue;
            const std::int32_t member = firstOf(*g) + element;
            if (member >= unknownCount) continue;
            const std::int32_t column = columnOf[static_cast<std::size_t>(member)];
            row[column] = 1.0;
            covered[static_cast<std::size_t>(column)] = 1;
        }
    }

    // Duplicate rows (a positive multiple of an earlier row) go.
    for (std::size_t a = 0; a < rows.size() / static_cast<std::size_t>(m); ++a) {
        std::size_t b = a + 1;
        while (b < rows.size() / static_cast<std::size_t>(m)) {
            if (IsDuplicateRow(rows.data() + a * static_cast<std::size_t>(m),
                               rows.data() + b * static_cast<std::size_t>(m), m)) {
                rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(b * static_cast<std::size_t>(m)),
                           rows.begin() + static_cast<std::ptrdiff_t>((b + 1) * static_cast<std::size_t>(m)));
            } else {
                ++b;
            }
        }
    }

    // Unknowns that no row names are set to 0.
    for (int j = 0; j + 1 < m; ++j) {
        bool used = false;
        for (std::size_t r = 0; r < rows.size() && !used; r += static_cast<std::size_t>(m))
            used = rows[r + static_cast<std::size_t>(j)] != 0;
        if (!used) newRow()[j] = 1.0;
    }

    std::vector<double> x;
    std::vector<double> copy = rows;
    int result = GaussSolve(rows, m, x);
    if (result != 0) {
        // Pin unknowns to 0 one at a time, the one of smallest present magnitude first, until
        // the system can be solved.
        rows = copy;
        const std::size_t extra = rows.size();
        rows.resize(rows.size() + static_cast<std::size_t>(m), 0.0);
        std::vector<double> weight(static_cast<std::size_t>(m - 1), kNoWeight);
        for (int j = 0; j + 1 < m; ++j) {
            const std::int32_t u = columnUnknown[static_cast<std::size_t>(j)];
            if (summed[static_cast<std::size_t>(u)]) continue;
            const TValData* v =
                unknownVars[static_cast<std::size_t>(unknownOwner[static_cast<std::size_t>(u)])];
            weight[static_cast<std::size_t>(j)] = std::fabs(
                ElementNumber(v->ElemType, v->Current, unknownElement[static_cast<std::size_t>(u)]));
        }
        for (;;) {
            int pick = -1;
            for (int j = 0; j + 1 < m; ++j) {
                const double w = weight[static_cast<std::size_t>(j)];
                if (w < kNoWeight && (pick < 0 || w < weight[static_cast<std::size_t>(pick)])) pick = j;
            }
            if (pick < 0) break;
            weight[static_cast<std::size_t>(pick)] = kNoWeight;
            std::fill(rows.begin() + static_cast<std::ptrdiff_t>(extra), rows.end(), 0.0);
            rows[extra + static_cast<std::size_t>(pick)] = 1.0;
            copy = rows;
            result = GaussSolve(rows, m, x);
            if (result == 0) break;
            rows = copy;
        }
    }

    if (result != 0) {
        if (!RunShared().ShowCalcErrors) return;
        const std::string text =
            result == -1 ? "方程式計算エラー(式が不足しています)" : "方程式計算エラー(式に矛盾があります)";
        for (TEquationData* e : equations) Forms().QueueMessageLine(EquationLine(*e));
        ReportRuntimeError(nullptr, record.Owner, 3, text);
        return;
    }

    std::vector<TValData*> changed;
    for (TValData* v : unknownVars) {
        bool any = false;
        for (std::int32_t j = 0; j < std::max(v->Count, 1); ++j) {
            const std::int32_t u = firstOf(v) + j;
            if (u >= unknownCount || !referenced[static_cast<std::size_t>(u)]) continue;
            const double value = x[static_cast<std::size_t>(columnOf[static_cast<std::size_t>(u)])];
            any |= StoreNumberElement(v->ElemType, v->Current, j, value);
        }
        if (any) changed.push_back(v);
    }
    for (TValData* v : changed) v->NotifyChanged(CauseEquationVariable);
}

}  // namespace

int GaussSolve(std::vector<double>& rows, int columns, std::vector<double>& x) {
    const int m = columns;
    const auto width = static_cast<std::size_t>(m);
    const std::size_t rowCount = m > 0 ? rows.size() / width : 0;
    auto at = [&](std::size_t r, int c) -> double& { return rows[r * width + static_cast<std::size_t>(c)]; };
    x.assign(static_cast<std::size_t>(std::max(m - 1, 0)), 0.0);

    double e = 0;
    for (int i = 0; i + 1 < m; ++i) {
        const auto pivotRow = static_cast<std::size_t>(i);
        std::size_t best = pivotRow;
        double c = 0;
        for (std::size_t r = pivotRow; r < rowCount; ++r) {
            const double magnitude = std::fabs(at(r, i));
            if (magnitude > c) {
                c = magnitude;
                best = r;
            }
        }
        if (!(c > e)) return -1;
        if (kPivotRatio * c > e) e = kPivotRatio * c;
        if (best != pivotRow) {
            std::swap_ranges(rows.begin() + static_cast<std::ptrdiff_t>(best * width),
                             rows.begin() + static_cast<std::ptrdiff_t>((best + 1) * width),
                             rows.begin() + static_cast<std::ptrdiff_t>(pivotRow * width));
        }
        // Plain pointers to the rows let the compiler see that the pivot row and the row it
        // changes are apart, and run the inner loop on several values at once.
        const double* const pivotValues = rows.data() + pivotRow * width;
        const double pivot = pivotValues[i];
        for (std::size_t r = pivotRow + 1; r < rowCount; ++r) {
            double* const row = rows.data() + r * width;
            if (row[i] == 0) continue;
            const double f = row[i] / pivot;
            for (int k = i + 1; k < m; ++k) row[k] -= f * pivotValues[k];
            row[i] = 0;
        }
    }
    for (int i = m - 2; i >= 0; --i) {
        const auto r = static_cast<std::size_t>(i);
        if (!(std::fabs(at(r, i)) > kTinyDiagonal)) {
            x[r] = 0;
            continue;
        }
        double sum = at(r, m - 1);
        for (int k = i + 1; k + 1 < m; ++k) sum -= at(r, k) * x[static_cast<std::size_t>(k)];
        x[r] = sum / at(r, i);
    }
    for (std::size_t r = 0; r < rowCount; ++r) {
        double sum = 0;
        for (int k = 0; k + 1 < m; ++k) sum += std::fabs(at(r, k));
        if (sum < kPivotRatio && std::fabs(at(r, m - 1)) > kPivotRatio) return 1;
    }
    return 0;
}

}  // namespace tallisk

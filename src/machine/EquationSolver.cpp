// The solver of a part's equations: gathers the equations that share unknowns (in one part and
// through connectors), builds one dense linear system, solves it by Gaussian elimination with
// partial pivoting and writes the solution into the unknowns.
#include "machine/EquationSolver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <numeric>
#include <string>

#include "common/FormServices.h"
#include "common/TextHelpers.h"
#include "expr/Prog.h"
#include "machine/EquationRun.h"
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

// Two doubles on one vector: SSE2 has them everywhere.
using Lanes = double __attribute__((vector_size(16)));

inline Lanes Both(double v) { return Lanes{v, v}; }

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
// dimension, `indices` the first; missing values read as 0) taken row-major, each truncated and
// held to its dimension.
inline std::int32_t ElementOf(const TValData& v, const double* values, std::size_t count,
                              std::size_t indices) {
    const int dims = std::clamp<int>(v.DimCount, 0, 4);
    std::int64_t k = 0;
    for (int d = 0; d < dims; ++d) {
        const std::int64_t size = std::max(v.Sizes[d], 1);
        const std::size_t at = indices + static_cast<std::size_t>(d);
        const double index = at < count ? values[at] : 0.0;
        const std::int64_t i = std::clamp<std::int64_t>(TruncateToInt32(index), 0, size - 1);
        k = std::min<std::int64_t>(k * size + i, std::int64_t{1} << 40);
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(k, 0, std::max(v.Count, 1) - 1));
}

// The end of the run of entries from `from` on that agree with the entry at `from` in the bits
// of `mask`.
std::size_t RunEnd(const std::int32_t* list, std::size_t from, std::size_t size, std::int32_t mask) {
    const std::int32_t first = list[from] & mask;
    std::size_t r = from + 1;
    // Eight at a time on vectors while all match.
    using Ints = std::int32_t __attribute__((vector_size(16)));
    const Ints firsts = {first, first, first, first};
    const Ints masks = {mask, mask, mask, mask};
    while (r + 8 <= size) {
        Ints x;
        Ints y;
        std::memcpy(&x, list + r, sizeof x);
        std::memcpy(&y, list + r + 4, sizeof y);
        const Ints differ = ((x ^ firsts) | (y ^ firsts)) & masks;
        if (differ[0] | differ[1] | differ[2] | differ[3]) break;
        r += 8;
    }
    while (r < size && (list[r] & mask) == first) ++r;
    return r;
}

// The end of the run of references from `from` on that name the line `from` names.
std::size_t LineRunEnd(const std::int32_t* refs, std::size_t from, std::size_t size) {
    return RunEnd(refs, from, size, TEquationData::RefIndexMask);
}

// One term of an equation as the solver reads it.
struct Term {
    std::int32_t ref = 0;
    double coefficient = 0;
    std::int32_t element = 0;
};

// Reads the terms of an equation in order, a run of references naming one variable at a time:
// `begin(variable)` (null for a reference to none) gives a number added to the elements of the
// run's terms, or a negative one when they are not wanted, and `each(term)` receives every wanted
// term.  Nothing may run meanwhile.
template <class Begin, class Each>
void ReadTerms(const TEquationData& e, Begin begin, Each each) {
    const double* const values = e.Values.data();
    const std::size_t count = e.Values.size();
    const auto value = [&](std::size_t i) { return i < count ? values[i] : 0.0; };
    const std::int32_t* const refs = e.VarRefs.data();
    const std::size_t size = e.VarRefs.size();
    std::size_t i = 0;
    Term t;
    for (std::size_t r = 0; r < size;) {
        const std::size_t end = LineRunEnd(refs, r, size);
        const TValData* const variable = VariableOf(e.Owner, refs[r]);
        const int dims = variable ? variable->DimCount : 0;
        const std::int32_t base = begin(variable);
        if (base < 0) {
            // A term holds its coefficient and an index value per dimension.
            i += (end - r) * (1 + static_cast<std::size_t>(std::max(dims, 0)));
            r = end;
            continue;
        }
        if (dims == 1) {
            const std::int32_t last =
                std::min(std::max(variable->Sizes[0], 1), std::max(variable->Count, 1)) - 1;
            const double limit = static_cast<double>(last) + 1;
            const auto element = [last](double index) {
                return static_cast<std::int32_t>(std::clamp<std::int64_t>(TruncateToInt32(index), 0, last));
            };
            // A reader that takes a span of terms at once gets the terms whose indices count up
            // one by one from a whole number inside the array, both values present.
            if constexpr (requires { each.Span(refs, values, base, r); }) {
                while (r < end && i + 1 < count) {
                    const double from = values[i + 1];
                    if (!(from >= 0 && from < limit) || from != static_cast<std::int32_t>(from)) break;
                    // Terms left in the run, with both values present, and elements left in the array.
                    const std::size_t most =
                        std::min({end - r, (count - i) / 2, static_cast<std::size_t>(limit - from)});
                    std::size_t n = 1;
                    // Two indices at a time on vectors.
                    Lanes expected = {from + 1, from + 2};
                    for (; n + 2 <= most; n += 2) {
                        Lanes first;
                        Lanes second;
                        std::memcpy(&first, values + i + 2 * n, sizeof first);
                        std::memcpy(&second, values + i + 2 * n + 2, sizeof second);
                        const auto same = __builtin_shufflevector(first, second, 1, 3) == expected;
                        if (!(same[0] & same[1])) break;
                        expected += Both(2);
                    }
                    for (double index = from + static_cast<double>(n);
                         n < most && values[i + 2 * n + 1] == index; ++n, index += 1) {
                    }
                    each.Span(refs + r, values + i, base + static_cast<std::int32_t>(from), n);
                    r += n;
                    i += 2 * n;
                }
            }
            // Both values present and the index inside the array: the common case.
            for (; r < end && i + 1 < count; ++r, i += 2) {
                const double index = values[i + 1];
                t.ref = refs[r];
                t.coefficient = values[i];
                t.element =
                    base + (index >= 0 && index < limit ? static_cast<std::int32_t>(index) : element(index));
                each(t);
            }
            for (; r < end; ++r) {
                t.ref = refs[r];
                t.coefficient = value(i++);
                t.element = base + element(value(i++));
                each(t);
            }
            continue;
        }
        for (; r < end; ++r) {
            t.ref = refs[r];
            t.coefficient = value(i++);
            t.element = base;
            if (dims > 0) {
                t.element = base + ElementOf(*variable, values, count, i);
                i += static_cast<std::size_t>(dims);
            }
            each(t);
        }
    }
}

// Adds the terms of an equation to its row where every unknown has a column of its own, and marks
// the unknowns named and those named as summed terms.
struct RowWriter {
    double* row;
    std::int32_t unknowns;
    char* referenced;
    char* summed;

    void operator()(const Term& t) const {
        const std::int32_t u = t.element;
        if (u >= unknowns) return;
        referenced[u] = 1;
        if (t.ref & TEquationData::RefSummed) summed[u] = 1;
        row[u] += t.coefficient;
    }
    // `n` terms naming the unknowns from `u` on, one after another; their coefficients are every
    // second value from `values` on.
    void Span(const std::int32_t* refs, const double* values, std::int32_t u, std::size_t n) const {
        if (static_cast<std::int64_t>(u) + static_cast<std::int64_t>(n) > unknowns) {
            for (std::size_t j = 0; j < n; ++j)
                (*this)(Term{refs[j], values[2 * j], u + static_cast<std::int32_t>(j)});
            return;
        }
        double* const at = row + u;
        for (std::size_t j = 0; j < n; ++j) at[j] += values[2 * j];
        std::fill_n(referenced + u, n, 1);
        std::int32_t anySummed = 0;
        for (std::size_t j = 0; j < n; ++j) anySummed |= refs[j];
        if (!(anySummed & TEquationData::RefSummed)) return;
        for (std::size_t j = 0; j < n; ++j) {
            if (refs[j] & TEquationData::RefSummed) summed[static_cast<std::size_t>(u) + j] = 1;
        }
    }
};

// The message-window line of one equation of a system that could not be solved.
std::string EquationLine(TEquationData& e) {
    std::string line = "? ";
    if (e.Owner) {
        line += e.Owner->GetPath();
        if (ProgF) line += Trim(ProgF->GetStatementText(*e.Owner, e.CodeIndex, true, std::string()));
    }
    line += " << ";
    bool first = true;
    ReadTerms(
        e, [](const TValData*) { return 0; },
        [&](const Term& t) {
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

// IsDuplicateRow from column `first` on, where both rows have their first non-zero value, two
// columns at a time.
bool IsDuplicateFrom(const double* a, const double* b, int first, int columns) {
    const double ratio = a[first] / b[first];
    if (!(ratio > 0)) return false;
    const double limit = kPivotRatio * ratio;
    int c = first + 1;
    // Two columns at a time on vectors.  Two zeros never differ: 0 - ratio × 0 stays within the
    // limit (or is not a number, which no comparison passes).
    using Doubles = double __attribute__((vector_size(16)));
    const Doubles zero = {0, 0};
    const Doubles ratios = {ratio, ratio};
    const Doubles limits = {limit, limit};
    for (; c + 2 <= columns; c += 2) {
        Doubles x;
        Doubles y;
        std::memcpy(&x, a + c, sizeof x);
        std::memcpy(&y, b + c, sizeof y);
        const Doubles d = x - ratios * y;
        const auto differ = ((x == zero) ^ (y == zero)) | (d > limits) | (d < -limits);
        if (differ[0] | differ[1]) return false;
    }
    for (; c < columns; ++c) {
        if (((a[c] == 0) != (b[c] == 0)) || std::fabs(a[c] - ratio * b[c]) > limit) return false;
    }
    return true;
}

// Row b repeats row a with a positive ratio (constant column included): the general way, column
// by column.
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

// Of a row its first two non-zero columns (`columns` for none), their values, its last value, and
// whether these lie well inside the range of doubles: enough to tell most pairs of rows that
// IsDuplicateRow would say no to.
struct RowStart {
    int first = 0;
    int second = 0;
    double lead = 0;
    double next = 0;
    double last = 0;  // 0 unless the last column lies beyond the second
    bool moderate = false;
    bool lastModerate = false;
};

RowStart StartOf(const double* row, int columns) {
    RowStart s;
    int c = 0;
    while (c < columns && row[c] == 0) ++c;
    s.first = c;
    if (c < columns) ++c;
    while (c < columns && row[c] == 0) ++c;
    s.second = c;
    if (s.first < columns) s.lead = row[s.first];
    if (s.second < columns) s.next = row[s.second];
    if (s.second + 1 < columns) s.last = row[columns - 1];
    const auto moderate = [](double v) {
        const double magnitude = std::fabs(v);
        return magnitude >= 1e-100 && magnitude <= 1e100;
    };
    s.moderate = s.second < columns && moderate(s.lead) && moderate(s.next);
    s.lastModerate = s.moderate && moderate(s.last);
    return s;
}

// Whether IsDuplicateRow surely says no to rows a and b, told from their starts; false when unsure.
bool SurelyNoDuplicate(const RowStart& sa, const RowStart& sb, int columns) {
    // Zero patterns that differ, in the first columns or the last, or no values at all.
    if (sa.first != sb.first || sa.second != sb.second || (sa.last == 0) != (sb.last == 0) ||
        sa.first == columns)
        return true;
    const double pa = sa.lead;
    const double pb = sb.lead;
    // A ratio below 0.
    if ((pa > 0 && pb < 0) || (pa < 0 && pb > 0)) return true;
    // A column's test |xa - ratio × xb| > 1e-8 × ratio, multiplied by |pb|, without the division:
    // |xa × pb - pa × xb| > 1e-8 × |pa|.  Rounding moves either side by far less than the margin
    // for values of moderate size.
    const auto apart = [&](double xa, double xb) {
        const double left = xa * pb;
        const double right = pa * xb;
        return std::fabs(left - right) - kPivotRatio * std::fabs(pa) >
               1e-12 * (std::fabs(left) + std::fabs(right));
    };
    return (sa.moderate && sb.moderate && apart(sa.next, sb.next)) ||
           (sa.lastModerate && sb.lastModerate && apart(sa.last, sb.last));
}

// The rows that may repeat a row, found without trying every pair.  Rows of moderate starts are
// sorted by their zero pattern and the ratio q = next / lead of their first two values; a repeat of
// a row has the same pattern and, the second column's test divided by |pa × pb|, a ratio within
// 1e-8 / |pb| + 1e-12 × (|qa| + |qb|) of the row's: rows further apart in the order are passed over.
// The other rows are tried against every row of their pattern.
class RepeatCandidates {
public:
    RepeatCandidates(const double* rows, std::size_t count, int columns) : columns_(columns) {
        starts_.resize(count);
        ratio_.resize(count);
        where_.assign(count, 0);
        // The sort key of a row: its zero pattern, then its ratio, then its place.
        struct Sorted {
            std::uint64_t pattern;
            double ratio;
            std::size_t row;
        };
        std::vector<Sorted> order;
        order.reserve(count);
        for (std::size_t r = 0; r < count; ++r) {
            const RowStart& s = starts_[r] = StartOf(rows + r * static_cast<std::size_t>(columns), columns);
            if (s.first == columns) continue;  // no values: repeats nothing
            if (!s.moderate) {
                loose_.push_back(r);
                continue;
            }
            ratio_[r] = s.next / s.lead;
            widest_ = std::max(widest_, kPivotRatio / std::fabs(s.lead));
            order.push_back({static_cast<std::uint64_t>(s.first) << 32 | static_cast<std::uint32_t>(s.second),
                             ratio_[r], r});
        }
        std::sort(order.begin(), order.end(), [](const Sorted& a, const Sorted& b) {
            if (a.pattern != b.pattern) return a.pattern < b.pattern;
            if (a.ratio != b.ratio) return a.ratio < b.ratio;
            return a.row < b.row;
        });
        sorted_.reserve(order.size());
        for (const Sorted& o : order) {
            where_[o.row] = sorted_.size();
            sorted_.push_back(o.row);
        }
    }

    int First(std::size_t r) const { return starts_[r].first; }

    // Calls `take(b)` for every row b after a that IsDuplicateRow might find a repeat of row a.
    template <class Take>
    void ForEach(std::size_t a, Take take) const {
        const RowStart& sa = starts_[a];
        if (sa.first == columns_) return;
        const auto consider = [&](std::size_t b) {
            if (b > a && !SurelyNoDuplicate(sa, starts_[b], columns_)) take(b);
        };
        const auto samePattern = [&](std::size_t b) {
            return starts_[b].first == sa.first && starts_[b].second == sa.second;
        };
        if (!sa.moderate) {
            for (std::size_t b = a + 1; b < starts_.size(); ++b) {
                if (samePattern(b)) consider(b);
            }
            return;
        }
        for (const std::size_t b : loose_) consider(b);
        const double qa = ratio_[a];
        // |qa - qb| <= widest + 1e-12 × (|qa| + |qb|), with |qb| <= |qa| + |qa - qb|.
        const double reach = (widest_ + 2e-12 * std::fabs(qa)) * (1 + 1e-9);
        const std::size_t at = where_[a];
        for (std::size_t k = at + 1; k < sorted_.size(); ++k) {
            const std::size_t b = sorted_[k];
            if (!samePattern(b) || ratio_[b] - qa > reach) break;
            consider(b);
        }
        for (std::size_t k = at; k-- > 0;) {
            const std::size_t b = sorted_[k];
            if (!samePattern(b) || qa - ratio_[b] > reach) break;
            consider(b);
        }
    }

private:
    int columns_;
    std::vector<RowStart> starts_;
    std::vector<double> ratio_;
    std::vector<std::size_t> sorted_;
    std::vector<std::size_t> where_;
    std::vector<std::size_t> loose_;
    double widest_ = 0;
};

void ReportTooLarge(TObj* part, std::size_t cells) {
    ReportRuntimeError(nullptr, part, 2, "配列ﾒﾓﾘ確保エラー ( " + std::to_string(cells) + " )");
}

// The matrix, its copy and the solution of a solve, kept from one solve to the next: a solve
// allocates (and touches fresh pages) only when its system outgrows the last.  A solve begun while
// another holds them (a change it notifies may solve again) has buffers of its own.
class MatrixBuffers {
public:
    MatrixBuffers() : held_(Kept().busy ? &own_ : &Kept()) {
        held_->busy = true;
        held_->rows.clear();
    }
    ~MatrixBuffers() {
        held_->busy = false;
        // A large system does not keep its memory.
        constexpr std::size_t kKeptCells = std::size_t{1} << 20;
        if (held_->rows.capacity() > kKeptCells || held_->copy.capacity() > kKeptCells) {
            held_->rows = {};
            held_->copy = {};
            held_->x = {};
        }
    }
    MatrixBuffers(const MatrixBuffers&) = delete;
    MatrixBuffers& operator=(const MatrixBuffers&) = delete;

    std::vector<double>& Rows() const { return held_->rows; }
    std::vector<double>& Copy() const { return held_->copy; }
    std::vector<double>& Solution() const { return held_->x; }

private:
    struct Buffers {
        std::vector<double> rows;
        std::vector<double> copy;
        std::vector<double> x;
        bool busy = false;
    };
    static Buffers& Kept() {
        thread_local Buffers kept;
        return kept;
    }
    mutable Buffers own_;
    Buffers* held_;
};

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

// The statements that gathering has run so far.
std::uint64_t& GatherRuns() {
    static std::uint64_t runs = 0;
    return runs;
}

// A record's references for the walk that gathers from it, kept as runs naming one variable (the
// first reference and the run's length), in a list kept per level of the walk, so that after the
// first solves copying allocates nothing.
class RefRuns {
public:
    struct Run {
        std::int32_t ref;
        std::size_t length;
    };
    explicit RefRuns(const std::vector<std::int32_t>& refs) : list_(Level(depth_++)) {
        list_.clear();
        for (std::size_t r = 0; r < refs.size();) {
            const std::size_t end = LineRunEnd(refs.data(), r, refs.size());
            list_.push_back({refs[r], end - r});
            r = end;
        }
    }
    ~RefRuns() { --depth_; }
    RefRuns(const RefRuns&) = delete;
    RefRuns& operator=(const RefRuns&) = delete;
    const std::vector<Run>& operator*() const { return list_; }

private:
    static std::vector<Run>& Level(std::size_t level) {
        // A deque keeps the lists of the outer levels in place while it grows.
        static std::deque<std::vector<Run>> levels;
        while (levels.size() <= level) levels.emplace_back();
        return levels[level];
    }
    static inline std::size_t depth_ = 0;
    std::vector<Run>& list_;
};

// The gathering walks and the solve of a gathered system call each other.
void GatherSystem(TEquationData& record, TEquationData::TSystem& system);
void FollowLink(TConnector& connector, std::uint8_t flags, std::vector<TConnector*>& visited,
                TEquationData::TSystem& system);
void CollectAliases(TConnector& connector, std::uint8_t flags, std::int32_t position,
                    std::vector<TConnector*>& visited, std::vector<TValData*>& groups);
void SolveSystem(TEquationData& record, TEquationData::TSystem& system);

}  // namespace

TEquationShortcuts& EquationShortcuts() {
    static TEquationShortcuts shortcuts;
    return shortcuts;
}

void Solve(TEquationData& record, std::vector<double>* values) {
    // The caller's buffer takes the record's old values in exchange: nothing is copied.
    if (values) record.Values.swap(*values);
    if (record.Gathered) {
        record.Evaluated = true;
        return;
    }
    if (values) record.Evaluated = true;
    TEquationData::TSystem system;
    // Room for a system of moderate size from the start.
    constexpr std::size_t kUsualRecords = 64;
    system.Touched.reserve(kUsualRecords);
    system.Equations.reserve(kUsualRecords);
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
        if (ExecDM && owner && !TakeConstantValues(*ExecDM, *q)) {
            ++GatherRuns();
            ExecDM->RunCode(*owner, q->CodeIndex, RunSource{}, CauseEquation);
            // The statement may have recompiled the part and taken the record with it.
            if (std::find(system.Touched.begin(), system.Touched.end(), q) == system.Touched.end()) return;
        }
        if (!q->Evaluated) {
            q->Gathered = false;
            return;
        }
    }
    system.Equations.push_back(q);
    // Following a variable may run statements, which may recompile the part and take the record.
    const RefRuns copy(q->VarRefs);
    const auto take = [&](std::int32_t ref) {
        TValData* v = VariableOf(owner, ref);
        if (!v) return;
        const std::uint8_t f = v->Flags;
        if (!(f & ValEquationUnknown) || (f & ValGathered)) return;
        v->Flags = static_cast<std::uint8_t>(f | ValGathered);
        system.Unknowns.push_back(v);
        // The list names a record once per term: a repeat of the entry before it is passed over
        // while that record stays gathered and no statement has run since.
        const bool skipRepeats = EquationShortcuts().Enabled;
        const TEquationData* gathered = nullptr;
        std::int32_t last = -1;
        std::uint64_t runs = 0;
        for (std::size_t k = 0; v->Equations && k < v->Equations->size(); ++k) {
            std::int32_t& x = (*v->Equations)[k];
            if (x == last && skipRepeats && runs == GatherRuns() && gathered && gathered->Gathered) {
                k = RunEnd(v->Equations->data(), k, v->Equations->size(), -1) - 1;
                continue;
            }
            if (x < 0 || x >= static_cast<std::int32_t>(owner->EquationList.size())) x = 0;
            TEquationData* other = RecordAt(owner, x);
            if (other && !other->Gathered) GatherSystem(*other, system);
            last = x;
            gathered = other;
            runs = GatherRuns();
        }
        if (v->ConnectorIndex == -1) return;
        TConnector* c = ConnectorAt(v->Owner, v->ConnectorIndex);
        if (!c) return;
        std::vector<TConnector*> visited{c};
        ForEachUnvisitedLink(*c, visited, [&](TConnector& l) { FollowLink(l, f, visited, system); });
    };
    // The references of a run name the variable its first one names: unless taking it ran a
    // statement, the rest of the run is passed over.  Taking reads nothing of a reference but its
    // line.
    for (const RefRuns::Run& run : *copy) {
        for (std::size_t k = 0; k < run.length; ++k) {
            const std::uint64_t runs = GatherRuns();
            take(run.ref);
            if (runs == GatherRuns()) break;
        }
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
    equations.reserve(system.Equations.size());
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
        unknownOwner.insert(unknownOwner.end(), static_cast<std::size_t>(count),
                            static_cast<std::int32_t>(p));
        const std::size_t from = unknownElement.size();
        unknownElement.resize(from + static_cast<std::size_t>(count));
        std::iota(unknownElement.begin() + static_cast<std::ptrdiff_t>(from), unknownElement.end(), 0);
        total += count;
    }
    const auto firstOf = [](const TValData* v) { return v->SolverSlot & kPositionMask; };
    const auto unknownCount = static_cast<std::int32_t>(unknownOwner.size());

    // Without aliases every unknown has a column of its own, in order: the rows can be written
    // as the terms are read.  Otherwise the terms are listed first and placed once the columns
    // are known.
    const bool direct = EquationShortcuts().Enabled &&
                        std::none_of(unknownVars.begin(), unknownVars.end(),
                                     [](const TValData* v) { return (v->SolverSlot & kAliasMark) != 0; });
    // The matrix: a row per equation, with room for the junction, free-unknown and pinning rows.
    const MatrixBuffers buffers;
    std::vector<double>& rows = buffers.Rows();
    const auto startRows = [&](int columns) {
        const auto width = static_cast<std::size_t>(columns);
        const std::size_t most = (equations.size() + unknownOwner.size() + width + 1) * width;
        if (most > kMaxMatrixCells) {
            ReportTooLarge(record.Owner, most);
            return false;
        }
        rows.reserve(most);
        rows.assign(equations.size() * width, 0.0);
        return true;
    };
    int m = unknownCount + 1;
    if (direct) {
        if (!startRows(m)) return;
        ++EquationShortcuts().SystemsWritten;
    }

    // Marks: which unknowns the equations name, and which as summed terms.
    std::vector<char> referenced(unknownOwner.size(), 0);
    std::vector<char> summed(unknownOwner.size(), 0);
    // The listed terms (equation, unknown, coefficient), in order.
    struct Listed {
        std::size_t row;
        std::int32_t unknown;
        double coefficient;
    };
    std::vector<Listed> terms;
    // A run of terms names one variable: one lookup serves the run, and the next run too when it
    // names the same variable.  The terms come numbered as unknowns.
    const TValData* lastVariable = nullptr;
    std::int32_t lastFirst = -1;
    const auto beginRun = [&](const TValData* v) {
        if (v != lastVariable || !lastVariable) {
            lastVariable = v;
            lastFirst = unknown(v) ? firstOf(v) : -1;  // -1: not an unknown of this system
        }
        return lastFirst;
    };
    for (std::size_t r = 0; r < equations.size(); ++r) {
        if (direct) {
            ReadTerms(*equations[r], beginRun,
                      RowWriter{rows.data() + r * static_cast<std::size_t>(m), unknownCount,
                                referenced.data(), summed.data()});
            continue;
        }
        ReadTerms(*equations[r], beginRun, [&](const Term& t) {
            const std::int32_t u = t.element;
            if (u >= unknownCount) return;
            referenced[static_cast<std::size_t>(u)] = 1;
            if (t.ref & TEquationData::RefSummed) summed[static_cast<std::size_t>(u)] = 1;
            terms.push_back({r, u, t.coefficient});
        });
    }

    // Columns: an alias shares its master's column except for summed elements.
    std::vector<std::int32_t> columnOf(unknownOwner.size(), -1);
    std::vector<std::int32_t> columnUnknown;
    columnUnknown.reserve(unknownOwner.size());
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
    if (!direct) {
        m = static_cast<int>(columnUnknown.size()) + 1;
        if (!startRows(m)) return;
        for (const Listed& t : terms)
            rows[t.row * static_cast<std::size_t>(m) +
                 static_cast<std::size_t>(columnOf[static_cast<std::size_t>(t.unknown)])] += t.coefficient;
    }
    for (std::size_t r = 0; r < equations.size(); ++r)
        rows[r * static_cast<std::size_t>(m) + static_cast<std::size_t>(m - 1)] =
            equations[r]->Values.empty() ? 0.0 : equations[r]->Values.back();
    auto newRow = [&]() -> double* {
        rows.resize(rows.size() + static_cast<std::size_t>(m), 0.0);
        return rows.data() + rows.size() - static_cast<std::size_t>(m);
    };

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

    // Duplicate rows (a positive multiple of an earlier row) go.  Most pairs differ in their first
    // two values, which the rows' starts tell without the full comparison.  A row that goes is
    // compared with no later one; the rest close up afterwards, in order.
    const auto width = static_cast<std::size_t>(m);
    const bool quickPairs = EquationShortcuts().Enabled;
    const std::size_t rowCount = rows.size() / width;
    std::vector<char> gone(rowCount, 0);
    bool anyGone = false;
    if (quickPairs) {
        const RepeatCandidates candidates(rows.data(), rowCount, m);
        for (std::size_t a = 0; a < rowCount; ++a) {
            if (gone[a]) continue;
            const double* const rowA = rows.data() + a * width;
            // Whether b repeats a does not depend on the other rows: the order they are tried in
            // does not matter.
            candidates.ForEach(a, [&](std::size_t b) {
                if (!gone[b] && IsDuplicateFrom(rowA, rows.data() + b * width, candidates.First(a), m)) {
                    gone[b] = 1;
                    anyGone = true;
                }
            });
        }
    } else {
        for (std::size_t a = 0; a < rowCount; ++a) {
            if (gone[a]) continue;
            for (std::size_t b = a + 1; b < rowCount; ++b) {
                if (!gone[b] && IsDuplicateRow(rows.data() + a * width, rows.data() + b * width, m)) {
                    gone[b] = 1;
                    anyGone = true;
                }
            }
        }
    }
    if (anyGone) {
        std::size_t kept = 0;
        for (std::size_t r = 0; r < rowCount; ++r) {
            if (gone[r]) continue;
            if (kept != r)
                std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(r * width), width,
                            rows.begin() + static_cast<std::ptrdiff_t>(kept * width));
            ++kept;
        }
        rows.resize(kept * width);
    }

    // Unknowns that no row names are set to 0.
    for (int j = 0; j + 1 < m; ++j) {
        bool used = false;
        for (std::size_t r = 0; r < rows.size() && !used; r += static_cast<std::size_t>(m))
            used = rows[r + static_cast<std::size_t>(j)] != 0;
        if (!used) newRow()[j] = 1.0;
    }

    std::vector<double>& x = buffers.Solution();
    std::vector<double>& copy = buffers.Copy();
    copy.assign(rows.begin(), rows.end());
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
        for (TEquationData* e : equations) MessageLines().QueueMessageLine(EquationLine(*e));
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

// Where the processor has them, the elimination runs on 256-bit vectors: each value still takes
// one multiplication and one subtraction (no fused steps), so every result is the same.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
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
        // The rows that change go two at a time, so that each pivot value is loaded once for
        // both; every value still takes its own multiplication and subtraction, as one at a time.
        // The rows are apart from each other and from the pivot row.
        const double* __restrict const pivotValues = rows.data() + pivotRow * width;
        const double pivot = pivotValues[i];
        double* waiting = nullptr;
        double waitingFactor = 0;
        for (std::size_t r = pivotRow + 1; r < rowCount; ++r) {
            double* const row = rows.data() + r * width;
            if (row[i] == 0) continue;
            const double f = row[i] / pivot;
            row[i] = 0;
            if (!waiting) {
                waiting = row;
                waitingFactor = f;
                continue;
            }
            double* __restrict const first = waiting;
            double* __restrict const second = row;
            for (int k = i + 1; k < m; ++k) {
                const double p = pivotValues[k];
                first[k] -= waitingFactor * p;
                second[k] -= f * p;
            }
            waiting = nullptr;
        }
        if (waiting) {
            double* __restrict const last = waiting;
            for (int k = i + 1; k < m; ++k) last[k] -= waitingFactor * pivotValues[k];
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
        // Only a row whose constant is not negligible can contradict, and a sum of magnitudes never
        // falls: once it reaches the limit the rest of the row cannot change the outcome.
        if (!(std::fabs(at(r, m - 1)) > kPivotRatio)) continue;
        // The elimination left zeros before each pivot row's own column, and in every column of
        // the rows below the last pivot: the sum starts where a row can hold something else.
        double sum = 0;
        for (int k = static_cast<int>(std::min<std::size_t>(r, static_cast<std::size_t>(m - 1)));
             k + 1 < m && sum < kPivotRatio; ++k)
            sum += std::fabs(at(r, k));
        if (sum < kPivotRatio) return 1;
    }
    return 0;
}

}  // namespace tallisk

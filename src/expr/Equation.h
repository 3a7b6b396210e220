#pragma once
#include <cstdint>
#include <vector>

namespace tallisk {

class TObj;
class TVFile;
class TValData;
class TConnector;

// One linear equation of a part's script: the unknown terms it names, the position of its
// statement and the values that statement last computed (for each term its coefficient and the
// index values of an array unknown, the constant term last).  The part owns its equations.
//
// The solver gathers every equation that shares an unknown with the one whose statement ran (in
// its part and, through connectors, in other parts), solves them together by Gaussian
// elimination and writes the solution into the unknowns.  It runs statements and reports through
// the script machine, which defines it (machine/EquationSolver.cpp).
class TEquationData {
public:
    // Stored counts above this are refused.
    static constexpr std::int32_t MaxStoredCount = 65536;
    // Bits of a term reference.
    static constexpr std::int32_t RefIndexMask = 0xFFFFFF;
    static constexpr std::int32_t RefSummed = 0x1000000;

    explicit TEquationData(TObj* owner);
    // A record that disappears while a solve holds it is dropped from that solve.
    ~TEquationData();
    TEquationData(const TEquationData&) = delete;
    TEquationData& operator=(const TEquationData&) = delete;

    TObj* Owner = nullptr;
    std::int32_t CodeIndex = 0;
    // Per unknown term: bits 0-23 the index of its name entry in the owner's variable list, bit 24
    // a summed term.
    std::vector<std::int32_t> VarRefs;
    std::int32_t ValueCount = 0;
    // Empty when there are none.
    std::vector<double> Values;
    bool Evaluated = false;
    bool Gathered = false;

    // int32 code position, int32 n and the n references, int32 m and m doubles.
    void SaveToVFile(TVFile& file) const;
    // False when n or m is above 65536, n is negative, or the counts exceed the bytes left.
    bool LoadFromVFile(TVFile& file);

    // --- the solver ---
    // The equations (E) and unknown variables (U) of one system under construction.  Records
    // destroyed meanwhile turn into null entries.
    struct TSystem {
        TSystem();
        ~TSystem();
        TSystem(const TSystem&) = delete;
        TSystem& operator=(const TSystem&) = delete;

        std::vector<TEquationData*> Equations;
        std::vector<TValData*> Unknowns;
        // Every record marked gathered by this solve, so that no mark outlives it.
        std::vector<TEquationData*> Touched;
    };

    // Takes the values the statement computed (or none) and solves the system this equation
    // belongs to.  While a solve gathers this record, only the values are kept.
    void Solve(const std::vector<double>* values);
    // Adds the record (running its statement when its values are not current), its unknowns and
    // everything linked to them to the system.
    static void GatherSystem(TEquationData& record, TSystem& system);
    // Walks the links from `connector`, adding linked unknowns whose flags byte is `flags`.
    static void FollowLink(TConnector& connector, std::uint8_t flags, std::vector<TConnector*>& visited,
                           TSystem& system);
    // The same walk, marking each linked unknown as an alias of the unknown at `position` and
    // appending it to `groups`.
    static void CollectAliases(TConnector& connector, std::uint8_t flags, std::int32_t position,
                               std::vector<TConnector*>& visited, std::vector<TValData*>& groups);
    // Builds the matrix of the gathered system, solves it and writes back the solution, or
    // reports the equations against this record's owner.
    void SolveSystem(TSystem& system);
    // Elimination with partial pivoting of `rows` (row after row, `columns` values each, the
    // constant last); `x` receives columns - 1 values.  0 solved, -1 too few independent
    // equations, 1 contradicting equations.
    static int GaussSolve(std::vector<double>& rows, int columns, std::vector<double>& x);
};

}  // namespace tallisk

#pragma once
#include <cstdint>
#include <vector>

namespace tallisk {

class TObj;
class TVFile;
class TValData;

// One linear equation of a part's script: the unknown terms it names, the position of its
// statement and the values that statement last computed (for each term its coefficient and the
// index values of an array unknown, the constant term last).  The part owns its equations; the
// script machine solves them.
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

    // The equations (E) and unknown variables (U) of one system that a solve is building.  A
    // record destroyed meanwhile (a statement the solve runs may recompile its part) turns into
    // a null entry of every system under way.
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
};

}  // namespace tallisk

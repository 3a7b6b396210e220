#pragma once
// The solver of the equations of parts' scripts: it gathers every equation that shares an
// unknown with the one whose statement ran (in its part and, through connectors, in other parts),
// solves them together by Gaussian elimination and writes the solution into the unknowns.
#include <cstdint>
#include <vector>

namespace tallisk {

class TEquationData;

// The solve's shortcuts, each giving what the general way gives: statements that only push
// constants hand their values over without running, gathering passes over an unknown's repeated
// entries of one record, systems without linked aliases write each equation's row as its terms are
// read, and only rows that may repeat each other are compared in full.  Off, every statement runs,
// the terms are listed first and every pair of rows is compared column by column.  The counts tell
// whether a shortcut was taken.
struct TEquationShortcuts {
    bool Enabled = true;
    std::uint64_t StatementsTaken = 0;
    std::uint64_t SystemsWritten = 0;
};
TEquationShortcuts& EquationShortcuts();

// Takes the values the record's statement computed (or none; the buffer receives the record's
// old values in exchange) and solves the system the record belongs to.  While a solve gathers the
// record, only the values are kept.
void Solve(TEquationData& record, std::vector<double>* values);
// Elimination with partial pivoting of `rows` (row after row, `columns` values each, the constant
// last); `x` receives columns - 1 values.  0 solved, -1 too few independent equations, 1
// contradicting equations.
int GaussSolve(std::vector<double>& rows, int columns, std::vector<double>& x);

}  // namespace tallisk

#pragma once
// The solver of the equations of parts' scripts: it gathers every equation that shares an
// unknown with the one whose statement ran (in its part and, through connectors, in other parts),
// solves them together by Gaussian elimination and writes the solution into the unknowns.
#include <vector>

namespace tallisk {

class TEquationData;

// Takes the values the record's statement computed (or none) and solves the system the record
// belongs to.  While a solve gathers the record, only the values are kept.
void Solve(TEquationData& record, const std::vector<double>* values);
// Elimination with partial pivoting of `rows` (row after row, `columns` values each, the constant
// last); `x` receives columns - 1 values.  0 solved, -1 too few independent equations, 1
// contradicting equations.
int GaussSolve(std::vector<double>& rows, int columns, std::vector<double>& x);

}  // namespace tallisk

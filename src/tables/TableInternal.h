#pragma once
// Helpers that the table part's units share among themselves.
namespace tallisk {

class TObj;

// The part stops holding the program's one table selection (it is being destroyed).
void ForgetSelectedTable(const TObj& part);

}  // namespace tallisk

#pragma once
// The check of code that a board file gave a part.  Stored code is outside input: before the
// machine may run it, every statement must be framed by its length and end words, every operand
// word must lie inside its statement, every jump must land inside it, and every constant,
// variable and equation index must name an entry that exists.  Checking once after the read
// lets the run loop trust positions inside a sound statement.

namespace tallisk {

class TObj;

bool StoredCodeIsSound(const TObj& part);
// Checks the part and its descendants.  A part whose code fails loses its compiled code (it runs
// nothing until it is compiled again) and the document root gets a compile message naming it.
void CheckStoredCodeTree(TObj& part);

}  // namespace tallisk

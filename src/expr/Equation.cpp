/*
 * Stores an equation record as 32-bit counts followed by their items and reads it back, checking
 * the counts against a limit and the bytes left before it allocates.
 */
#include "expr/Equation.h"

#include "container/VFile.h"

namespace tallisk {

TEquationData::TEquationData(TObj* owner) : Owner(owner) {}

TEquationData::~TEquationData() = default;

void TEquationData::SaveToVFile(TVFile& file) const {
    file.WriteLong(CodeIndex);
    file.WriteLong(static_cast<std::int32_t>(VarRefs.size()));
    for (std::int32_t ref : VarRefs) file.WriteLong(ref);
    file.WriteLong(ValueCount);
    for (std::int32_t i = 0; i < ValueCount; ++i) {
        // Pads with 0.0 when Values is shorter than ValueCount, so the stored count matches the
        // doubles after it.
        file.WriteDouble(static_cast<std::size_t>(i) < Values.size() ? Values[i] : 0.0);
    }
}

// A false return can leave the record partly overwritten, as CodeIndex is read before the counts
// are checked.
bool TEquationData::LoadFromVFile(TVFile& file) {
    const std::int64_t end = file.GetSize();
    auto left = [&] { return end - file.GetPosition(); };
    if (left() < 8) return false;
    CodeIndex = file.ReadLong();
    const std::int32_t n = file.ReadLong();
    // The extra 4 bytes are the value count behind the references: n = 3 needs 16 bytes left.
    if (n < 0 || n > MaxStoredCount || static_cast<std::int64_t>(n) * 4 + 4 > left()) return false;
    VarRefs.assign(static_cast<std::size_t>(n), 0);
    for (std::int32_t& ref : VarRefs) ref = file.ReadLong();
    Values = {};
    const std::int32_t m = file.ReadLong();
    ValueCount = m;
    // A negative m passes and leaves Values empty.
    if (m > MaxStoredCount || static_cast<std::int64_t>(m) * 8 > left()) return false;
    if (m > 0) {
        Values.resize(static_cast<std::size_t>(m));
        for (double& v : Values) v = file.ReadDouble();
    }
    return true;
}

}  // namespace tallisk

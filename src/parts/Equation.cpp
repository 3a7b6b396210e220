#include "parts/Equation.h"

#include <algorithm>

#include "container/VFile.h"

namespace tallisk {

namespace {

// The systems of the solves under way, innermost last.
std::vector<TEquationData::TSystem*>& ActiveSystems() {
    static std::vector<TEquationData::TSystem*> systems;
    return systems;
}

}  // namespace

TEquationData::TSystem::TSystem() { ActiveSystems().push_back(this); }

TEquationData::TSystem::~TSystem() {
    auto& systems = ActiveSystems();
    systems.erase(std::remove(systems.begin(), systems.end(), this), systems.end());
}

TEquationData::TEquationData(TObj* owner) : Owner(owner) {}

TEquationData::~TEquationData() {
    // Running statements may recompile a part in the middle of a solve.
    for (TSystem* system : ActiveSystems()) {
        std::replace(system->Equations.begin(), system->Equations.end(), this,
                     static_cast<TEquationData*>(nullptr));
        std::replace(system->Touched.begin(), system->Touched.end(), this,
                     static_cast<TEquationData*>(nullptr));
    }
}

void TEquationData::SaveToVFile(TVFile& file) const {
    file.WriteLong(CodeIndex);
    file.WriteLong(static_cast<std::int32_t>(VarRefs.size()));
    for (std::int32_t ref : VarRefs) file.WriteLong(ref);
    file.WriteLong(ValueCount);
    for (std::int32_t i = 0; i < ValueCount; ++i) {
        file.WriteDouble(static_cast<std::size_t>(i) < Values.size() ? Values[i] : 0.0);
    }
}

bool TEquationData::LoadFromVFile(TVFile& file) {
    const std::int64_t end = file.GetSize();
    auto left = [&] { return end - file.GetPosition(); };
    if (left() < 8) return false;
    CodeIndex = file.ReadLong();
    const std::int32_t n = file.ReadLong();
    if (n < 0 || n > MaxStoredCount || static_cast<std::int64_t>(n) * 4 + 4 > left()) return false;
    VarRefs.assign(static_cast<std::size_t>(n), 0);
    for (std::int32_t& ref : VarRefs) ref = file.ReadLong();
    Values = {};
    const std::int32_t m = file.ReadLong();
    ValueCount = m;
    // A refused record holds no values, and says so: older boards keep refused records, and
    // saving one with the refused count would write that many values.
    if (m > MaxStoredCount || static_cast<std::int64_t>(m) * 8 > left()) {
        ValueCount = 0;
        return false;
    }
    if (m > 0) {
        Values.resize(static_cast<std::size_t>(m));
        for (double& v : Values) v = file.ReadDouble();
    }
    return true;
}

}  // namespace tallisk

/*
 * Turns the ids in a part-tree record into objects, whichever comes first, the reference or the
 * object's own record. A lookup creates a placeholder in an empty entry, and a later take hands
 * that same object to its owner, so earlier pointers stay good. The container's table and `taken_`
 * run in parallel and grow together. Entries keep their pointer after being taken; the flag alone
 * says who owns the object.
 */
#include "parts/SerialIds.h"

#include <algorithm>
#include <variant>

#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"

namespace tallisk {

// Defined here because destroying the unique_ptr members needs the complete classes, which the
// header only declares.
TSerialIdTable::Leftovers::Leftovers() = default;
TSerialIdTable::Leftovers::~Leftovers() = default;
TSerialIdTable::Leftovers::Leftovers(Leftovers&&) noexcept = default;
TSerialIdTable::Leftovers& TSerialIdTable::Leftovers::operator=(Leftovers&&) noexcept = default;

// With a stored count of 5000 and a limit of 3000, both the table and the id count become 3000. A
// stored count of 10 gives 1024 entries but an id count of 10.
TSerialIdTable::TSerialIdTable(TPFile& container, std::int32_t storedCount, std::int64_t limit)
    : container_(&container) {
    limit_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(limit, kGrowStep, kMaxIds));
    std::int32_t size = storedCount;
    if (size < kGrowStep || size > kMaxIds) size = kGrowStep;
    size = std::min(size, limit_);
    container.ReleaseIdTable();
    container.IdTable.assign(static_cast<std::size_t>(size), TIdObject{});
    // References are checked against the id count; it must never exceed what the table holds.
    container.IdCount = std::clamp(storedCount, 0, size);
    taken_.assign(static_cast<std::size_t>(size), false);
}

TSerialIdTable::~TSerialIdTable() {
    // Whatever is still here was never claimed; TakeLeftovers moved it out when the reader wanted
    // to keep it.
    Leftovers rest = TakeLeftovers();
    // `rest` is destroyed after this call, so the table is released before the unclaimed objects
    // are deleted.
    container_->ReleaseIdTable();
}

// With 1024 entries and a limit of 5000, id 2500 grows the table to 2048 and then 3072. Growth in
// whole steps can pass `limit_`, but ids from there on are still refused by the first test. The
// container's id count does not change.
bool TSerialIdTable::Reserve(std::int32_t id) {
    if (id < 0 || id >= limit_) return false;
    auto& table = container_->IdTable;
    while (static_cast<std::int64_t>(id) >= static_cast<std::int64_t>(table.size()) &&
           static_cast<std::int64_t>(table.size()) < kMaxIds) {
        const std::size_t grown = std::min<std::size_t>(table.size() + kGrowStep, kMaxIds);
        table.resize(grown, TIdObject{});
        taken_.resize(grown, false);
    }
    return static_cast<std::size_t>(id) < table.size();
}

TObj* TSerialIdTable::PartAt(std::int32_t id) {
    if (!Reserve(id)) return nullptr;
    // The entry is fetched after Reserve, since growing the table can move its entries.
    TIdObject& entry = container_->IdTable[static_cast<std::size_t>(id)];
    if (std::holds_alternative<std::monostate>(entry)) entry = new TObj();
    auto* part = std::get_if<TObj*>(&entry);
    return part ? *part : nullptr;
}

TConnector* TSerialIdTable::ConnectorAt(std::int32_t id) {
    if (!Reserve(id)) return nullptr;
    TIdObject& entry = container_->IdTable[static_cast<std::size_t>(id)];
    if (std::holds_alternative<std::monostate>(entry)) entry = new TConnector();
    auto* connector = std::get_if<TConnector*>(&entry);
    return connector ? *connector : nullptr;
}

TValData* TSerialIdTable::VariableAt(std::int32_t id) {
    if (!Reserve(id)) return nullptr;
    TIdObject& entry = container_->IdTable[static_cast<std::size_t>(id)];
    if (std::holds_alternative<std::monostate>(entry)) entry = new TValData();
    auto* value = std::get_if<TValData*>(&entry);
    return value ? *value : nullptr;
}

// The entry must still be empty, so this has to precede any lookup of the root's id. Marking it
// taken keeps TakePart and TakeLeftovers from handing out an object that already has an owner.
bool TSerialIdTable::PutRoot(std::int32_t id, TObj* root) {
    if (!Reserve(id)) return false;
    TIdObject& entry = container_->IdTable[static_cast<std::size_t>(id)];
    if (!std::holds_alternative<std::monostate>(entry) || taken_[static_cast<std::size_t>(id)]) return false;
    entry = root;
    taken_[static_cast<std::size_t>(id)] = true;
    return true;
}

bool TSerialIdTable::IsTaken(std::int32_t id) const {
    return id >= 0 && static_cast<std::size_t>(id) < taken_.size() && taken_[static_cast<std::size_t>(id)];
}

// The taken test comes first because PartAt would still return an object handed out earlier. An id
// of another class yields null and is not marked.
std::unique_ptr<TObj> TSerialIdTable::TakePart(std::int32_t id) {
    if (IsTaken(id)) return nullptr;
    TObj* part = PartAt(id);
    if (!part) return nullptr;
    taken_[static_cast<std::size_t>(id)] = true;
    return std::unique_ptr<TObj>(part);
}

std::unique_ptr<TConnector> TSerialIdTable::TakeConnector(std::int32_t id) {
    if (IsTaken(id)) return nullptr;
    TConnector* connector = ConnectorAt(id);
    if (!connector) return nullptr;
    taken_[static_cast<std::size_t>(id)] = true;
    return std::unique_ptr<TConnector>(connector);
}

std::unique_ptr<TValData> TSerialIdTable::TakeVariable(std::int32_t id) {
    if (IsTaken(id)) return nullptr;
    TValData* value = VariableAt(id);
    if (!value) return nullptr;
    taken_[static_cast<std::size_t>(id)] = true;
    return std::unique_ptr<TValData>(value);
}

TSerialIdTable::Leftovers TSerialIdTable::TakeLeftovers() {
    Leftovers out;
    auto& table = container_->IdTable;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i < taken_.size() && taken_[i]) continue;
        TIdObject& entry = table[i];
        if (auto* part = std::get_if<TObj*>(&entry)) {
            out.parts.emplace_back(*part);
        } else if (auto* connector = std::get_if<TConnector*>(&entry)) {
            out.connectors.emplace_back(*connector);
        } else if (auto* value = std::get_if<TValData*>(&entry)) {
            out.variables.emplace_back(*value);
        }
        // Empty entries are marked too, so later takes of these ids fail and a second call, as in
        // the destructor, finds nothing among them.
        if (i < taken_.size()) taken_[i] = true;
    }
    return out;
}

}  // namespace tallisk

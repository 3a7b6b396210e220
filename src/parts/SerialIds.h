#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "container/PFile.h"

namespace tallisk {

class TObj;
class TConnector;
class TValData;

// Resolves the serial ids of a part-tree record back into objects while the record is read.  The
// table itself is the container's (`TPFile::IdTable`, `TPFile::IdCount`); this class sizes it,
// grows it and keeps the books that the bare table cannot:
// - every entry holds one class (the variant), so an id stored as a part never comes back as a
//   connector or a variable;
// - an entry is taken over by the tree at most once, so no record can get two owners (a double
//   free) or make a part its own ancestor;
// - placeholders that no record ever claimed are handed back (`TakeLeftovers`) instead of leaking.
// The table's size is bounded by the bytes of the record: an id at or above that many cannot
// name an object of the record, and a stored count must not make the table allocate gigabytes.
class TSerialIdTable {
public:
    static constexpr std::int32_t kMaxIds = 268435456;  // 2^28
    static constexpr std::int32_t kGrowStep = 1024;

    // Sets up the container's table from the count stored at the head of the record: below 1024
    // or above 2^28 it becomes 1024; it never exceeds `limit` (the record's byte size, at least
    // 1024).  The container's id count becomes the usable part of the stored count.
    TSerialIdTable(TPFile& container, std::int32_t storedCount, std::int64_t limit);
    // Releases the container's table; placeholders not taken by then are destroyed.
    ~TSerialIdTable();
    TSerialIdTable(const TSerialIdTable&) = delete;
    TSerialIdTable& operator=(const TSerialIdTable&) = delete;

    TPFile& Container() const { return *container_; }
    std::int32_t Size() const { return static_cast<std::int32_t>(container_->IdTable.size()); }
    // True when `id` is usable: not negative and, after growing by steps of 1024, below the size.
    bool Reserve(std::int32_t id);

    // The object at `id`; an empty entry gets a placeholder made by the plain constructor.  Null
    // when the id is unusable or the entry holds another class.
    TObj* PartAt(std::int32_t id);
    TConnector* ConnectorAt(std::int32_t id);
    TValData* VariableAt(std::int32_t id);

    // Puts the root at `id` as an object the tree already owns.
    bool PutRoot(std::int32_t id, TObj* root);

    // Hands the object at `id` (a placeholder, or a new object when the entry is empty) to the
    // caller, who owns it from now on.  Null when the id is unusable, holds another class, or
    // was taken before.
    std::unique_ptr<TObj> TakePart(std::int32_t id);
    std::unique_ptr<TConnector> TakeConnector(std::int32_t id);
    std::unique_ptr<TValData> TakeVariable(std::int32_t id);
    bool IsTaken(std::int32_t id) const;

    // Placeholders that no record claimed, for the root to keep: references made to them while
    // reading stay valid as long as the tree lives.
    struct Leftovers {
        std::vector<std::unique_ptr<TObj>> parts;
        std::vector<std::unique_ptr<TConnector>> connectors;
        std::vector<std::unique_ptr<TValData>> variables;
        Leftovers();
        ~Leftovers();
        Leftovers(Leftovers&&) noexcept;
        Leftovers& operator=(Leftovers&&) noexcept;
        bool Empty() const { return parts.empty() && connectors.empty() && variables.empty(); }
    };
    Leftovers TakeLeftovers();

private:
    TPFile* container_;
    std::int32_t limit_;
    std::vector<bool> taken_;
};

}  // namespace tallisk

// Equations: the stream record and its limits.
#include <memory>

#include "RecordsFixture.h"
#include "parts/Equation.h"
#include "parts/Obj.h"

namespace tallisk::test {
namespace {

using EquationRecordTest = RecordsTest;

// The record is the code index, a count with that many references, then a count with that many
// doubles. Evaluated and Gathered have no place in it and are false after a load.
TEST_F(EquationRecordTest, RecordReadsAndWritesTheStoredBytes) {
    ByteWriter w;
    w.I32(40).I32(2).I32(5).I32(0x1000007).I32(3).F64(2).F64(-3).F64(10);
    // The extra four bytes are 0x5EED in little-endian order. They are added outside the writer so
    // that w still holds the bare record for the comparison below.
    auto file = StreamWith(w.Bytes() + std::string("\xED\x5E\0\0", 4));
    TObj owner;
    TEquationData e(&owner);
    ASSERT_TRUE(e.LoadFromVFile(*file));
    EXPECT_EQ(file->ReadInt(), 0x5EED);
    EXPECT_EQ(e.Owner, &owner);
    EXPECT_EQ(e.CodeIndex, 40);
    EXPECT_EQ(e.VarRefs, (std::vector<std::int32_t>{5, 0x1000007})) << "the summed mark is kept as stored";
    EXPECT_EQ(e.ValueCount, 3);
    EXPECT_EQ(e.Values, (std::vector<double>{2, -3, 10}));
    EXPECT_FALSE(e.Evaluated);
    EXPECT_FALSE(e.Gathered);

    auto out = EmptyStream();
    e.SaveToVFile(*out);
    EXPECT_EQ(Hex(Contents(*out)), Hex(w.Bytes()));

    TEquationData none(&owner);
    ByteWriter empty;
    // An equation with no references and no values is valid and takes just its three numbers, 12
    // bytes.
    empty.I32(0).I32(0).I32(0);
    ASSERT_TRUE(none.LoadFromVFile(*StreamWith(empty.Bytes())));
    EXPECT_TRUE(none.Values.empty());
    auto again = EmptyStream("again");
    none.SaveToVFile(*again);
    EXPECT_EQ(Hex(Contents(*again)), Hex(empty.Bytes()));
}

TEST_F(EquationRecordTest, CountsAreLimited) {
    // The stored counts are given apart from the numbers of elements really written, so a record
    // can claim more than it holds.
    auto record = [](std::int32_t n, std::int32_t storedN, std::int32_t m, std::int32_t storedM) {
        ByteWriter w;
        w.I32(0).I32(storedN);
        for (std::int32_t i = 0; i < n; ++i) w.I32(i);
        w.I32(storedM);
        for (std::int32_t i = 0; i < m; ++i) w.F64(i);
        return w.Bytes();
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    };
    // Both limits lie at 65536 inclusive. The 65537 records contain all their data, so it is the
    // limit that refuses them; 60000 values is within the limit, but two doubles are present, so
    // there the remaining bytes decide.
    const Case cases[] = {
        {"65536 references", record(65536, 65536, 1, 1), true},
        {"65536 values", record(1, 1, 65536, 65536), true},
        {"65537 references", record(65537, 65537, 0, 0), false},
        {"65537 values", record(0, 0, 65537, 65537), false},
        {"negative reference count", record(0, -1, 0, 0), false},
        {"references beyond the bytes", record(2, 1000, 0, 0), false},
        {"values beyond the bytes", record(1, 1, 2, 60000), false},
        {"cut short", std::string("\0\0\0", 3), false},
    };
    TObj owner;
    for (const Case& c : cases) {
        TEquationData e(&owner);
        EXPECT_EQ(e.LoadFromVFile(*StreamWith(c.bytes)), c.ok) << c.what;
    }
}

TEST_F(EquationRecordTest, ARecordDestroyedDuringASolveLeavesAnEmptyPlace) {
    // Statements run by a solve may recompile a part and so delete records the solve holds.
    TObj owner;
    auto kept = std::make_unique<TEquationData>(&owner);
    auto dropped = std::make_unique<TEquationData>(&owner);
    TEquationData::TSystem outer;
    outer.Equations = {kept.get(), dropped.get()};
    outer.Touched = {dropped.get(), kept.get()};
    {
        // A second system is opened while the first is alive, as in a nested solve; both hold the
        // record that is about to go.
        TEquationData::TSystem inner;
        inner.Touched = {dropped.get()};
        // Destroying the record puts null in its place in both systems. The entry is not erased,
        // so the other records keep their positions.
        dropped.reset();
        EXPECT_EQ(inner.Touched, (std::vector<TEquationData*>{nullptr}));
    }
    EXPECT_EQ(outer.Equations, (std::vector<TEquationData*>{kept.get(), nullptr}));
    EXPECT_EQ(outer.Touched, (std::vector<TEquationData*>{nullptr, kept.get()}));
    // A system that ended is no longer told.
    TEquationData::TSystem later;
    later.Equations = {kept.get()};
    auto stray = std::make_unique<TEquationData>(&owner);
    // The inner system is gone by now, so this destruction must reach just the living ones, and it
    // leaves a list that does not hold the record unchanged.
    stray.reset();
    EXPECT_EQ(later.Equations, (std::vector<TEquationData*>{kept.get()}));
}

}  // namespace
}  // namespace tallisk::test

// Variables: the stream record, conversions, reshaping and their lifecycle.
#include <climits>
#include <cstdint>
#include <cstdio>

#include "RecordsFixture.h"
#include "parts/Obj.h"
#include "parts/SerialIds.h"
#include "parts/Services.h"
#include "parts/Valdata.h"

namespace tallisk::test {
namespace {

// The machine's and the run engine's sides of variables.
class RecordingValServices : public TValDataServicesNone, public TSimMainServicesNone {
public:
    // Addresses only: the values are being destroyed when the removals come.
    void AddChangedValue(TValData& v) override { added.push_back(Address(&v)); }
    // A value can leave the changed set through its slot or by a search. The two are logged apart
    // so that a test can tell which way was taken.
    void RemoveChangedValue(TValData& v) override { removed.push_back(Address(&v)); }
    void RemoveChangedValueBySearch(TValData& v) override { searched.push_back(Address(&v)); }
    // Fifteen significant digits without trailing zeros: 1.5 gives "1.5" and 2 gives "2". The
    // longest result, with sign and exponent, fits well within the 40 characters.
    std::string NumberText(double v) override {
        char text[40];
        std::snprintf(text, sizeof text, "%.15g", v);
        return text;
    }
    // Kind and text are joined as "2:text", and the part goes into a parallel list at the same
    // index.
    void ReportRuntimeError(TExecDM*, TObj* part, std::int32_t kind, const std::string& text) override {
        reports.push_back(std::to_string(kind) + ":" + text);
        reportParts.push_back(part);
    }
    static std::uintptr_t Address(const TValData* v) { return reinterpret_cast<std::uintptr_t>(v); }
    std::vector<std::uintptr_t> added, removed, searched;
    std::vector<std::string> reports;
    std::vector<TObj*> reportParts;
};

// Puts one recording object in place of both services. It is a member of the fixture, so the
// registrations are withdrawn in TearDown, in the reverse of the order in which they were made.
class VariableRecordTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        SetValDataServices(&services_);
        SetSimMainServices(&services_);
    }
    void TearDown() override {
        SetSimMainServices(nullptr);
        SetValDataServices(nullptr);
        RecordsTest::TearDown();
    }
    // A fresh stream for each call keeps the result to this one record. The value is not const
    // because saving also changes its flags.
    std::string Saved(TValData& v) {
        auto out = EmptyStream();
        v.SaveToVFile(*out);
        return Contents(*out);
    }
    RecordingValServices services_;
};

// A 1-dimensional value of the given type and elements.
void MakeArray(TValData& v, std::uint8_t type, int n) {
    // The dimension count comes first, since SetSizes ignores sizes beyond it. ConvertType then
    // gives the still unset value its n elements.
    v.DimCount = 1;
    v.SetSizes(n, 0, 0, 0);
    v.ConvertType(type);
}

TEST_F(VariableRecordTest, DoubleArrayWithDependentsReadsTheStoredBytes) {
    TSerialIdTable ids(*pfile_, 10, 1 << 20);
    // Asking for id 3 before the load creates the part's placeholder, so the loaded dependent can
    // be compared by pointer.
    TObj* dependent = ids.PartAt(3);
    ByteWriter w;
    w.U8(ValDouble).U8(ValHasDependents | ValAssigned).I32(1);
    // Four pairs: only id 3 names a part of the record's id count (10).
    w.I32(8).I32(3).I32(10).I32(-1).I32(5).I32(12).I32(7).I32(5000).I32(9);
    // The low bits of the shape byte give one dimension; then come the element count, four sizes
    // and the current values. This value is not queued, so no next values are stored and they are
    // zeros after the load.
    w.U8(0x01).I32(2).I32(2).I32(0).I32(0).I32(0).F64(1.5).F64(-2.25);
    w.I32(0x5EED);
    auto file = StreamWith(w.Bytes());
    TObj owner;
    TValData v;
    ASSERT_TRUE(v.LoadFromVFile(&owner, *file, &ids));
    EXPECT_EQ(file->ReadInt(), 0x5EED) << "the record must end where its layout says";

    EXPECT_EQ(v.Owner, &owner);
    EXPECT_EQ(v.ElemType, ValDouble);
    // The bit that announces dependents belongs to the record. After loading, the list itself
    // shows that they exist, and saving sets the bit again.
    EXPECT_EQ(v.Flags, ValAssigned);
    EXPECT_EQ(v.ConnectorIndex, 1);
    ASSERT_TRUE(v.Dependents);
    EXPECT_EQ(*v.Dependents, (std::vector<TValDependent>{{dependent, 10}}));
    EXPECT_FALSE(v.Equations);
    EXPECT_EQ(v.DimCount, 1);
    EXPECT_FALSE(v.Queued);
    EXPECT_EQ(v.QueueSlot, TValData::NoSlot);
    EXPECT_EQ(v.Count, 2);
    EXPECT_EQ(v.Current.Doubles, (std::vector<double>{1.5, -2.25}));
    EXPECT_EQ(v.Next.Doubles, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(v.NextMarks, (std::vector<std::uint8_t>{0, 0}));

    // Written back with the part's id at the time of writing; the skipped pairs are gone.
    dependent->SerialId = 3;
    ByteWriter expected;
    // The count is in numbers, not in pairs: one remaining dependent is written as 2, followed by
    // 3 and 10.
    expected.U8(ValDouble).U8(ValHasDependents | ValAssigned).I32(1).I32(2).I32(3).I32(10);
    expected.U8(0x01).I32(2).I32(2).I32(0).I32(0).I32(0).F64(1.5).F64(-2.25);
    EXPECT_EQ(Hex(Saved(v)), Hex(expected.Bytes()));
}

TEST_F(VariableRecordTest, StringListAndQueuedIntRecordsWriteBackTheSameBytes) {
    ByteWriter strings;
    strings.U8(ValString).U8(ValDeclared).I32(-1).U8(0x01).I32(3).I32(3).I32(0).I32(0).I32(0);
    strings.I32(3).Str("a").Str("日本").Str("");
    ByteWriter queued;
    queued.U8(ValInt).U8(ValHasEquations | ValEquationUnknown | ValDeclared).I32(0).I32(2).I32(0).I32(3);
    // In the shape byte 0x80 stands for Dynamic, 0x40 for Queued and 0x02 for two dimensions; the
    // sizes 2 and 2 give the count of 4.
    queued.U8(0x80 | 0x40 | 0x02).I32(4).I32(2).I32(2).I32(0).I32(0);
    // A queued record goes on after the current values (1 to 4) with the next values (5 to -8) and
    // one mark byte per element.
    queued.I32(1).I32(2).I32(3).I32(4).I32(5).I32(6).I32(7).I32(-8).U8(1).U8(0).U8(0).U8(1);

    TObj owner;
    TValData s;
    ASSERT_TRUE(s.LoadFromVFile(&owner, *StreamWith(strings.Bytes()), nullptr));
    EXPECT_EQ(s.Current.Strings, (std::vector<std::string>{"a", "日本", ""}));
    EXPECT_EQ(s.Next.Strings, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(Hex(Saved(s)), Hex(strings.Bytes()));

    TValData q;
    ASSERT_TRUE(q.LoadFromVFile(&owner, *StreamWith(queued.Bytes()), nullptr));
    EXPECT_TRUE(q.Queued);
    EXPECT_TRUE(q.Dynamic);
    EXPECT_EQ(q.QueueSlot, TValData::NoSlot) << "the run engine rebuilds its set when a run starts";
    EXPECT_EQ(*q.Equations, (std::vector<std::int32_t>{0, 3}));
    EXPECT_EQ(q.Current.Ints, (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(q.Next.Ints, (std::vector<std::int32_t>{5, 6, 7, -8}));
    EXPECT_EQ(q.NextMarks, (std::vector<std::uint8_t>{1, 0, 0, 1}));
    // Loading a queued value does not enter it in the changed set.
    EXPECT_TRUE(services_.added.empty());
    EXPECT_EQ(Hex(Saved(q)), Hex(queued.Bytes()));
}

// The value is assembled field by field rather than read from bytes, so saving has to produce a
// record that loading accepts. Two by three elements give the count of 6.
TEST_F(VariableRecordTest, BuiltValueRoundTripsThroughTheRecord) {
    TSerialIdTable ids(*pfile_, 10, 1 << 20);
    TObj* dependent = ids.PartAt(4);
    dependent->SerialId = 4;
    TObj owner;
    TValData v;
    v.DimCount = 2;
    v.SetSizes(2, 3, 0, 0);
    v.ConvertType(ValDouble);
    v.Current.Doubles = {1, 2, 3, 4.5, -5, 6e300};
    v.Next.Doubles = {0, 0, 9, 0, 0, 0};
    v.NextMarks = {0, 0, 1, 0, 0, 0};
    // Next values and marks are stored for queued values, so the 9 and its mark depend on this.
    // The slot 17 is not part of the record.
    v.Queued = true;
    v.QueueSlot = 17;
    v.ConnectorIndex = 2;
    // The same part may appear twice, and an index of -1 is kept as it is.
    v.Dependents = std::vector<TValDependent>{{dependent, 7}, {dependent, -1}};
    v.Equations = std::vector<std::int32_t>{};
    v.Flags = ValAssigned | ValGathered;
    const std::string first = Saved(v);
    EXPECT_EQ(v.Flags, ValAssigned) << "writing cuts the flags to their low four bits";

    TValData back;
    ASSERT_TRUE(back.LoadFromVFile(&owner, *StreamWith(first), &ids));
    EXPECT_EQ(Hex(Saved(back)), Hex(first));
    EXPECT_EQ(back.ElemType, v.ElemType);
    EXPECT_EQ(back.Flags, v.Flags);
    EXPECT_EQ(back.DimCount, v.DimCount);
    EXPECT_EQ(back.Count, 6);
    EXPECT_EQ(std::vector<std::int32_t>(back.Sizes, back.Sizes + 4),
              std::vector<std::int32_t>(v.Sizes, v.Sizes + 4));
    EXPECT_EQ(back.Current, v.Current);
    EXPECT_EQ(back.Next, v.Next);
    EXPECT_EQ(back.NextMarks, v.NextMarks);
    EXPECT_EQ(back.Dependents, v.Dependents);
    ASSERT_TRUE(back.Equations) << "an empty equation list still exists";
    EXPECT_TRUE(back.Equations->empty());
    EXPECT_EQ(back.ConnectorIndex, 2);
}

// Covers two further record forms: a string list held as one UTF-16 text, and a value stored
// without data.
TEST_F(VariableRecordTest, OlderStringAndNoDataFormsAreRead) {
    struct Case {
        std::u16string text;
        std::vector<std::string> items;
    };
    // Spaces and commas separate items, quotes keep an item together and a doubled quote inside
    // them stands for one. In the second text the comma at the end adds an empty last item, which
    // makes three.
    const Case cases[] = {
        {u"a,\"b c\",d", {"a", "b c", "d"}},
        {u" x  \"q\"\"z\" ,", {"x", "q\"z", ""}},
        {u"日本 語", {"日本", "語"}},
    };
    TObj owner;
    for (const Case& c : cases) {
        std::string utf16;
        for (char16_t ch : c.text)
            utf16 += std::string{static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8)};
        const auto n = static_cast<std::int32_t>(c.items.size());
        ByteWriter w;
        w.U8(ValString).U8(0).I32(-1).U8(0x01).I32(n).I32(n).I32(0).I32(0).I32(0);
        // The bit 0x40000000 marks the text form, and the rest of the number is the length in
        // bytes, not in characters. The text has its low byte first, as built above.
        w.I32(0x40000000 | static_cast<std::int32_t>(utf16.size())).Raw(utf16).I32(0x5EED);
        auto file = StreamWith(w.Bytes());
        TValData v;
        ASSERT_TRUE(v.LoadFromVFile(&owner, *file, nullptr));
        EXPECT_EQ(v.Current.Strings, c.items);
        EXPECT_EQ(v.Next.Strings, std::vector<std::string>(c.items.size()));
        EXPECT_EQ(file->ReadInt(), 0x5EED);
    }

    ByteWriter noData;
    // With ValNoData the record ends after the connector index, 6 bytes in. The stored type is not
    // used: the value becomes a double scalar holding 0, and the flag itself is dropped.
    noData.U8(ValInt).U8(ValNoData | ValDeclared).I32(-1).I32(0x5EED);
    auto file = StreamWith(noData.Bytes());
    TValData v;
    ASSERT_TRUE(v.LoadFromVFile(&owner, *file, nullptr));
    EXPECT_EQ(file->ReadInt(), 0x5EED);
    EXPECT_EQ(v.ElemType, ValDouble);
    EXPECT_EQ(v.Flags, ValDeclared);
    EXPECT_EQ(v.DimCount, 0);
    EXPECT_EQ(v.Count, 1);
    EXPECT_EQ(std::vector<std::int32_t>(v.Sizes, v.Sizes + 4), (std::vector<std::int32_t>{1, 0, 0, 0}));
    EXPECT_EQ(v.Current.Doubles, std::vector<double>{0.0});
    EXPECT_EQ(v.Next.Doubles, std::vector<double>{0.0});
}

// Each record breaks one rule, and the counts are chosen so that trusting them would reserve a
// great deal of memory before the shortage of bytes showed.
TEST_F(VariableRecordTest, MalformedRecordsFailWithoutLargeAllocations) {
    auto head = [](std::uint8_t type, std::uint8_t flags) {
        ByteWriter w;
        w.U8(type).U8(flags).I32(-1);
        return w;
    };
    // Fills in two of the four sizes and leaves the others 0. Count and sizes are passed
    // separately so that they can contradict each other.
    auto shape = [&](std::uint8_t type, std::uint8_t shapeByte, std::int32_t count, std::int32_t s0,
                     std::int32_t s1) {
        ByteWriter w = head(type, 0);
        w.U8(shapeByte).I32(count).I32(s0).I32(s1).I32(0).I32(0);
        return w;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Some examples: 100000000 doubles would need 800 MB and 8 bytes follow; a count of 5 does not
    // match 2 times 2; and 0x41 announces a queued value, so after the current 7 and the next 8 a
    // mark byte is still due.
    const Case cases[] = {
        {"cut short", head(ValDouble, 0).Bytes().substr(0, 3)},
        {"dependents beyond the bytes", head(ValDouble, ValHasDependents).I32(0x7FFFFFFE).Bytes()},
        {"negative dependents count", head(ValDouble, ValHasDependents).I32(-2).Bytes()},
        {"equations beyond the bytes", head(ValDouble, ValHasEquations).I32(1000000).I32(1).Bytes()},
        {"elements beyond the bytes", shape(ValDouble, 1, 100000000, 100000000, 0).F64(1).Bytes()},
        {"five dimensions", shape(ValInt, 5, 1, 1, 1).I32(7).Bytes()},
        {"count not the product of the sizes",
         shape(ValInt, 2, 5, 2, 2).I32(1).I32(2).I32(3).I32(4).I32(5).Bytes()},
        {"size below one", shape(ValInt, 2, 0, 0, 3).Bytes()},
        {"unknown element type", shape(5, 0, 1, 1, 0).I32(7).Bytes()},
        {"strings beyond the bytes", shape(ValString, 1, 1, 1, 0).I32(0x3FFFFFFF).Bytes()},
        {"string elements without data", shape(ValString, 1, 90000000, 90000000, 0).I32(0).Bytes()},
        {"queued marks missing", shape(ValInt, 0x41, 1, 1, 0).I32(7).I32(8).Bytes()},
    };
    TObj owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TValData v;
        EXPECT_FALSE(v.LoadFromVFile(&owner, *StreamWith(c.bytes), nullptr));
        // After a failure the value looks like a new one: type unset, count 1 and no elements of
        // any kind.
        EXPECT_EQ(v.ElemType, ValUnset);
        EXPECT_EQ(v.Count, 1);
        EXPECT_TRUE(v.Current.Strings.empty() && v.Current.Doubles.empty() && v.Current.Ints.empty());
    }
}

TEST_F(VariableRecordTest, ConvertTypeFollowsTheElementTable) {
    TValData fresh;
    // Giving an unset value its first type creates one zero element and loses nothing.
    EXPECT_FALSE(fresh.ConvertType(ValDouble));
    EXPECT_EQ(fresh.Current.Doubles, std::vector<double>{0.0});
    EXPECT_EQ(fresh.Next.Doubles, std::vector<double>{0.0});

    struct Case {
        std::vector<std::string> texts;
        std::uint8_t target;
        bool lost;
    };
    // The result says whether a text was anything other than the plain form of its number. "1.50"
    // reads as 1.5, which would be written "1.5", so it counts as lost, as does the leading space
    // in " 12".
    const Case cases[] = {
        {{"1", "2x"}, ValInt, true}, {{"1", "2"}, ValInt, false}, {{"12"}, ValDouble, false},
        {{"1.50"}, ValDouble, true}, {{" 12"}, ValDouble, true},  {{"12abc"}, ValInt, true},
    };
    for (const Case& c : cases) {
        TValData v;
        MakeArray(v, ValString, static_cast<int>(c.texts.size()));
        v.Current.Strings = c.texts;
        v.Next.Strings = c.texts;
        EXPECT_EQ(v.ConvertType(c.target), c.lost) << c.texts[0];
        EXPECT_EQ(v.ElemType, c.target);
    }
    TValData ints;
    MakeArray(ints, ValString, 2);
    ints.Current.Strings = {"1", "2x"};
    ints.ConvertType(ValInt);
    // The number at the start of a text is kept: "2x" becomes 2 although the conversion reports a
    // loss.
    EXPECT_EQ(ints.Current.Ints, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(ints.Next.Ints, (std::vector<std::int32_t>{0, 0}));

    TValData big;
    MakeArray(big, ValDouble, 3);
    big.Current.Doubles = {3e9, -3e9, -2.7};
    // Values beyond the int range are held at its ends and fractions are cut towards zero, so -2.7
    // becomes -2. This is not reported as a loss, unlike the text cases above.
    EXPECT_FALSE(big.ConvertType(ValInt));
    EXPECT_EQ(big.Current.Ints, (std::vector<std::int32_t>{INT_MAX, INT_MIN, -2}));
    EXPECT_FALSE(big.ConvertType(ValString));
    EXPECT_EQ(big.Current.Strings, (std::vector<std::string>{"2147483647", "-2147483648", "-2"}));

    TValData declared;
    MakeArray(declared, ValInt, 1);
    // A declared value keeps its type: each conversion is refused, even the one to ValUnset, and
    // the elements stay.
    declared.Flags |= ValDeclared;
    for (std::uint8_t t : {ValDouble, ValString, ValUnset}) EXPECT_FALSE(declared.ConvertType(t));
    EXPECT_EQ(declared.ElemType, ValInt);
    EXPECT_EQ(declared.Current.Ints.size(), 1u);
}

TEST_F(VariableRecordTest, SetSizesReshapesAndReportsTheLimit) {
    TObj owner;
    TValData v;
    v.Owner = &owner;
    MakeArray(v, ValDouble, 2);
    v.Current.Doubles = {1, 2};
    // The two old elements stay in front and the new ones are 0. With one dimension the three
    // nines have no effect.
    v.SetSizes(4, 9, 9, 9);
    EXPECT_EQ(v.Current.Doubles, (std::vector<double>{1, 2, 0, 0}));
    EXPECT_EQ(v.Sizes[1], 0) << "sizes past the dimension count keep their values";

    v.DimCount = 2;
    // Sizes below one are raised to one, so this is a 1 by 1 value that keeps its first element.
    v.SetSizes(0, -3, 0, 0);
    EXPECT_EQ(v.Sizes[0], 1);
    EXPECT_EQ(v.Sizes[1], 1);
    EXPECT_EQ(v.Count, 1);
    EXPECT_EQ(v.Current.Doubles, std::vector<double>{1});

    v.Queued = true;
    v.QueueSlot = 3;
    v.NextMarks = {1};
    // 400 million elements are over the limit. The value then falls back to a single zero with all
    // four sizes 1, the old content is not kept, and the queued state, marks and slot are given up
    // as well.
    v.SetSizes(20000, 20000, 0, 0);
    EXPECT_EQ(services_.reports, std::vector<std::string>{"2:配列ﾒﾓﾘ確保エラー ( 1 )"});
    EXPECT_EQ(services_.reportParts, std::vector<TObj*>{&owner});
    EXPECT_EQ(v.Count, 1);
    EXPECT_EQ(std::vector<std::int32_t>(v.Sizes, v.Sizes + 4), (std::vector<std::int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(v.Current.Doubles, std::vector<double>{0});
    EXPECT_TRUE(v.NextMarks.empty());
    EXPECT_FALSE(v.Queued);
    EXPECT_EQ(v.QueueSlot, TValData::NoSlot);
}

TEST_F(VariableRecordTest, SetElementCountGrowsTheLastDimension) {
    TValData v;
    MakeArray(v, ValInt, 2);
    v.Current.Ints = {4, 7};
    v.NextMarks = {1, 0};
    // New elements repeat the last one, unlike those added by SetSizes, which are zero. Their
    // marks start at 0, so they do not count as changed.
    EXPECT_TRUE(v.SetElementCount(5));
    EXPECT_EQ(v.Current.Ints, (std::vector<std::int32_t>{4, 7, 7, 7, 7}));
    EXPECT_EQ(v.NextMarks, (std::vector<std::uint8_t>{1, 0, 0, 0, 0}));
    // Requests are held between 1 and 1000 and still succeed: 5000 gives 1000 elements, and 0
    // gives one.
    EXPECT_TRUE(v.SetElementCount(5000));
    EXPECT_EQ(v.Count, 1000);
    EXPECT_EQ(v.Sizes[0], 1000);
    EXPECT_TRUE(v.SetElementCount(0));
    EXPECT_EQ(v.Current.Ints, std::vector<std::int32_t>{4});

    TValData grid;
    grid.DimCount = 2;
    grid.SetSizes(3, 2, 0, 0);
    grid.ConvertType(ValString);
    grid.Current.Strings = {"a", "b", "c", "d", "e", "f"};
    // The first size stays 3 and the last grows to whole rows: 7 elements need 3 of them, so the
    // count becomes 9 and the added places repeat "f".
    EXPECT_TRUE(grid.SetElementCount(7));
    EXPECT_EQ(grid.Sizes[0], 3);
    EXPECT_EQ(grid.Sizes[1], 3);
    EXPECT_EQ(grid.Count, 9);
    EXPECT_EQ(grid.Current.Strings.back(), "f");
    EXPECT_EQ(grid.Next.Strings.size(), 9u);

    TValData scalar;
    scalar.ConvertType(ValDouble);
    // A value without dimensions has no last size to grow, so the call is refused and the count
    // stays 1.
    EXPECT_FALSE(scalar.SetElementCount(4));
    EXPECT_EQ(scalar.Count, 1);
}

TEST_F(VariableRecordTest, FirstNumberAndName) {
    // Leading spaces are skipped and reading stops at the first character that does not fit:
    // "2.5e1abc" gives 25. An exponent without digits is left out, so "7e" is 7, and text without
    // a number gives 0.
    const std::pair<const char*, double> texts[] = {
        {"  2.5e1abc", 25}, {"abc", 0}, {"-.5", -0.5}, {"7e", 7}, {"", 0}, {"+3.", 3},
    };
    for (const auto& [text, number] : texts) {
        TValData v;
        v.ConvertType(ValString);
        v.Current.Strings = {text};
        EXPECT_DOUBLE_EQ(v.GetFirstNumber(), number) << text;
    }
    TValData unset;
    EXPECT_EQ(unset.GetFirstNumber(), 0.0);

    TObj owner;
    owner.VarList.emplace_back("Speed", 0x10100000);
    owner.VarList.emplace_back("");
    owner.VarList.back().SetOwned(std::make_unique<TValData>());
    TValData* held = owner.VarList.back().Value;
    held->Owner = &owner;
    // The name is found through the owner: the value sits in entry 1, and the entry before it
    // holds "Speed". A value that is not in its owner's list has an empty name, as the stray one
    // shows.
    EXPECT_EQ(held->GetName(), "Speed");
    TValData stray;
    stray.Owner = &owner;
    EXPECT_EQ(stray.GetName(), "");
}

// A copy takes over contents, marks and the queued state, but not what ties the source to its
// place: connector, dependents, equations and assign marks.
TEST_F(VariableRecordTest, CopiesAndDestructionKeepTheChangedValueSet) {
    TObj a, b;
    auto source = std::make_unique<TValData>();
    source->Owner = &a;
    MakeArray(*source, ValString, 2);
    source->Current.Strings = {"x", "y"};
    source->Queued = true;
    source->QueueSlot = 5;
    source->NextMarks = {0, 1};
    source->ConnectorIndex = 3;
    source->AssignMarks = 3;
    source->Dependents = std::vector<TValDependent>{{&a, 0}};
    source->Equations = std::vector<std::int32_t>{1};

    auto copy = std::make_unique<TValData>(&b, *source);
    EXPECT_EQ(copy->Owner, &b);
    EXPECT_EQ(copy->Current.Strings, source->Current.Strings);
    EXPECT_EQ(copy->NextMarks, source->NextMarks);
    EXPECT_TRUE(copy->Queued);
    EXPECT_EQ(copy->QueueSlot, TValData::NoSlot);
    EXPECT_EQ(copy->ConnectorIndex, -1);
    EXPECT_EQ(copy->AssignMarks, 0);
    EXPECT_FALSE(copy->Dependents);
    EXPECT_FALSE(copy->Equations);
    // The queued copy enters the changed set itself and does not inherit slot 5, which still
    // belongs to the source.
    EXPECT_EQ(services_.added, std::vector<std::uintptr_t>{RecordingValServices::Address(copy.get())});

    // The address is read before the reset, as the pointer is null afterwards. The source has a
    // slot, so it is removed through it and not by a search.
    const std::uintptr_t sourceAddress = RecordingValServices::Address(source.get());
    source.reset();
    EXPECT_EQ(services_.removed, std::vector<std::uintptr_t>{sourceAddress});

    // Reshaping gives up the queued state but leaves the set's slot alone.
    copy->SetSizes(4, 0, 0, 0);
    const std::uintptr_t copyAddress = RecordingValServices::Address(copy.get());
    copy.reset();
    // The recording service hands out no slots, so the copy never had one, and its end arrives as
    // a search instead.
    EXPECT_EQ(services_.searched, std::vector<std::uintptr_t>{copyAddress});
}

}  // namespace
}  // namespace tallisk::test

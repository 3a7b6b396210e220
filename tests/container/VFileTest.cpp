/*
 * Pins down how a container's streams read and write through a list of extents, where a positive
 * length means bytes in the container's own file and a negative one bytes in a temporary file
 * handed out in blocks of 4096. A typical test opens a container, writes through one or more
 * streams, then checks the extents, the map of used blocks and the bytes read back. Streams on one
 * name share one list, so a change made through one shows in the others. The list type and the
 * in-memory reader are run beside a model that must agree with them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ContainerFixture.h"

namespace tallisk::test {
namespace {

class VFileTest : public ContainerTest {
protected:
    // A container whose entry "s" holds `data` in one stored extent.
    std::unique_ptr<TPFile> Stored(const std::string& data) {
        path_ = WriteFile("s.qzb", BuildContainer({{"s", data}}));
        auto pfile = cache_->NewPFile(path_);
        // Where the data of "s" begin: the header of 4096 bytes, the entry count (4), the name
        // length (4), the name (1), the size of the extent list (4) and one offset and length pair
        // (8), which gives 4117. A longer name or a second entry would move it.
        dataStart_ = 4096 + 4 + 4 + 1 + 4 + 8;
        return pfile;
    }
    // The letters repeat every 23 bytes, and 4096 is not a multiple of 23, so neighbouring blocks
    // start on different letters (block 0 on 'a', block 1 on 'c'). A block read from the wrong
    // place therefore shows up in a comparison.
    static std::string Pattern(std::size_t n) {
        std::string s(n, '\0');
        for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
        return s;
    }
    // Each map word holds one bit per temporary block, 32 to a word, so the sum of set bits counts
    // the blocks in use by all streams of the container together.
    static int UsedBlocks(const TPFile& pfile) {
        int used = 0;
        for (std::uint32_t word : pfile.TempBlockMap) used += __builtin_popcount(word);
        return used;
    }
    std::string path_;
    std::int32_t dataStart_ = 0;
};

TEST_F(VFileTest, WriteIntoStoredExtentCopiesOneBlockIntoTheTemporaryFile) {
    const std::string original = Pattern(10000);
    auto pfile = Stored(original);
    const std::string fileBefore = ReadFile(path_);
    const std::int32_t d = dataStart_;
    struct Case {
        std::int32_t at;
        std::string bytes;
        std::vector<TExtent> extents;
    };
    // The copied block starts at the write position, not at a multiple of 4096. A write at 1000
    // leaves 1000 stored bytes, copies 4096 and resumes the stored data at 1000 + 4096 = 5096 with
    // 4904 bytes. At 8000 only 2000 bytes remain, so the block is partly filled and no tail
    // follows; at 0 there is no leading piece.
    const Case cases[] = {
        {1000, "X", {{d, 1000}, {0, -4096}, {d + 5096, 4904}}},
        {5000, "0123456789", {{d, 5000}, {0, -4096}, {d + 9096, 904}}},
        {8000, "Y", {{d, 8000}, {0, -2000}}},
        {0, "Z", {{0, -4096}, {d + 4096, 5904}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        TVFile reset(pfile.get(), "s");
        // Clear gives back the block that the case before took, so each case finds block 0 free
        // again and can expect offset 0. Dropping the name and setting the list by hand then
        // restores the single stored extent.
        reset.Clear();
        pfile->RenameFile("s", "gone");
        pfile->DeleteFile("gone");
        auto restored = pfile->GetExtentList("s");
        restored->Extents = {{d, 10000}};
        // Opened only now, since a stream bound before the name was dropped would no longer reach
        // the new list.
        TVFile f(pfile.get(), "s");
        f.Seek(c.at);
        ASSERT_EQ(f.Write(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size())),
                  static_cast<int>(c.bytes.size()));
        EXPECT_EQ(f.Extents(), c.extents);
        EXPECT_EQ(f.GetPosition(), c.at + static_cast<std::int32_t>(c.bytes.size()));
        std::string expected = original;
        expected.replace(c.at, c.bytes.size(), c.bytes);
        EXPECT_EQ(ReadAll(pfile.get(), "s"), expected);
    }
    // Nothing reaches the main file, not even once the cache has written everything back.
    pfile->FlushCache();
    EXPECT_EQ(ReadFile(path_), fileBefore);
}

// One stream that splits its stored extent again and again keeps finding every byte, read by
// itself and by a stream opened before, in pieces that cross the extents.
TEST_F(VFileTest, ScatteredWritesSplitTheStoredExtentAndEveryByteStillReads) {
    std::string expected = Pattern(40000);
    auto pfile = Stored(expected);
    TVFile f(pfile.get(), "s");
    TVFile earlier(pfile.get(), "s");
    // Each position lies in a stretch that is still stored when its turn comes: the copy made at
    // 10000 ends at 14096, so 15000 is untouched, and the one made at 1000 ends at 5096, below
    // 5500. Every write must therefore split an extent.
    const std::int32_t positions[] = {10000, 20000, 30000, 1000, 36000, 15000, 25000, 5500};
    std::size_t extents = 1;
    for (const std::int32_t at : positions) {
        SCOPED_TRACE(at);
        f.Seek(at);
        ASSERT_EQ(f.Write("#", 1), 1);
        expected[static_cast<std::size_t>(at)] = '#';
        EXPECT_GT(f.Extents().size(), extents);
        extents = f.Extents().size();
        for (TVFile* stream : {&f, &earlier}) {
            EXPECT_EQ(stream->GetSize(), 40000);
            std::string back(40000, '\0');
            // Pieces of 7000 do not line up with blocks of 4096 or with the splits; the last one,
            // from 35000, is cut to 5000 so that it stops at the end.
            for (std::int32_t from = 0; from < 40000; from += 7000) {
                const std::int32_t n = std::min(7000, 40000 - from);
                stream->Seek(from);
                ASSERT_EQ(stream->Read(back.data() + from, n), n);
            }
            EXPECT_EQ(back, expected);
        }
    }
    // One extent at the start and at least one more for each of the eight writes.
    EXPECT_GE(extents, 9u);
}

// A file's extents behave as a vector of them through every change the streams and the writers
// make, whether they are held in place or in memory of their own.
TEST(ExtentsTest, ChangesGiveWhatAVectorGives) {
    TExtents extents;
    std::vector<TExtent> model;
    // A fixed seed makes each run take the same steps, so a failing step number can be reproduced.
    // The shift drops the lowest bits, which repeat after a short cycle in a generator of this
    // kind.
    std::uint32_t seed = 7;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 4000; ++step) {
        // The step number serves as the offset, so no two values are alike and a misplaced or
        // doubled element is noticed.
        const TExtent value{static_cast<std::int32_t>(step), -static_cast<std::int32_t>(step % 97)};
        // Draws an index from 0 to `size`, both included. Insertion passes the full size because
        // the end is a valid place; erasing passes size - 1 so that the index names an element,
        // which is why the list must not be empty there.
        const auto at = [&](std::size_t size) {
            return static_cast<std::ptrdiff_t>(next(static_cast<std::uint32_t>(size + 1)));
        };
        switch (next(9)) {
            case 0:
            case 1:
                extents.push_back(value);
                model.push_back(value);
                break;
            case 2:
            case 3: {
                const std::ptrdiff_t i = at(model.size());
                EXPECT_EQ(*extents.insert(extents.begin() + i, value), value);
                model.insert(model.begin() + i, value);
                break;
            }
            case 4:
                if (!model.empty()) {
                    const std::ptrdiff_t i = at(model.size() - 1);
                    const auto after = extents.erase(extents.begin() + i);
                    model.erase(model.begin() + i);
                    EXPECT_EQ(after - extents.begin(), i);
                }
                break;
            case 5:
                if (!model.empty()) {
                    const std::ptrdiff_t i = at(model.size() - 1);
                    // The end lies between i and the size, so the range may be empty or may reach
                    // the end of the list.
                    const std::ptrdiff_t j = i + at(model.size() - static_cast<std::size_t>(i));
                    extents.erase(extents.begin() + i, extents.begin() + j);
                    model.erase(model.begin() + i, model.begin() + j);
                }
                break;
            case 6:
                if (next(4) == 0) {
                    extents.clear();
                    model.clear();
                } else if (!model.empty()) {
                    extents.back().Length -= 1;
                    model.back().Length -= 1;
                }
                break;
            case 7: {
                // The list goes out into a copy and comes back by move, so the model needs no
                // change. The source has to be empty after the move, which is asserted here as a
                // rule of this type.
                TExtents copy = extents;
                extents = TExtents();
                EXPECT_TRUE(extents.empty());
                extents = std::move(copy);
                EXPECT_TRUE(copy.empty());
                break;
            }
            default:
                if (next(3) == 0) {
                    extents = {value};
                    model = {value};
                } else {
                    // Assigns into a list that has just been moved from, which must work as with a
                    // fresh one; the contents end up as they were.
                    TExtents moved(std::move(extents));
                    extents = moved;
                }
                break;
        }
        // Asserted rather than expected, because after the first difference the later steps would
        // only repeat it.
        ASSERT_EQ(extents.size(), model.size()) << step;
        ASSERT_TRUE(extents == model) << step;
        ASSERT_EQ(extents.empty(), model.empty());
        if (!model.empty()) {
            ASSERT_EQ(extents.front(), model.front());
        }
    }
}

// A container opened without a path has no stored data, so everything goes to temporary blocks.
// 5000 bytes take 4096 + 904; the next 100 still fit the second block and only lengthen its extent
// to 1004.
TEST_F(VFileTest, AppendsFillTheLastBlockBeforeTakingANewOne) {
    auto pfile = cache_->NewPFile("");
    TVFile f(pfile.get(), "n");
    const std::string data = Pattern(5000);
    f.Write(data.data(), 5000);
    ASSERT_EQ(f.Extents().size(), 2u);
    EXPECT_EQ(f.Extents()[0].Length, -4096);
    EXPECT_EQ(f.Extents()[1].Length, -904);
    EXPECT_EQ(UsedBlocks(*pfile), 2);
    f.Write(data.data(), 100);
    ASSERT_EQ(f.Extents().size(), 2u);
    EXPECT_EQ(f.Extents()[1].Length, -1004);
    EXPECT_EQ(UsedBlocks(*pfile), 2);
    EXPECT_EQ(ReadAll(pfile.get(), "n"), data + data.substr(0, 100));
}

// The gap from 0 to 10000 becomes real zero bytes of the stream, so its size is 10001 after a
// single byte was written.
TEST_F(VFileTest, WriteBeyondTheEndFillsTheGapWithZeros) {
    auto pfile = cache_->NewPFile("");
    TVFile f(pfile.get(), "g");
    f.Seek(10000);
    f.WriteByte(0x7F);
    EXPECT_EQ(f.GetSize(), 10001);
    EXPECT_EQ(ReadAll(pfile.get(), "g"), std::string(10000, '\0') + "\x7F");
}

TEST_F(VFileTest, ReadingPastTheEndGivesZerosAndAdvances) {
    auto pfile = Stored(Pattern(300));
    TVFile f(pfile.get(), "s");
    // Filled with a letter so that zeros written by the read can be told from bytes it left alone.
    std::string buffer(100, 'q');
    f.Seek(290);
    // Only 10 of the 100 bytes exist, yet the full count is returned and the position passes the
    // end. A caller can't detect the end from the result and has to ask for the size.
    EXPECT_EQ(f.Read(buffer.data(), 100), 100);
    EXPECT_EQ(buffer, Pattern(300).substr(290) + std::string(90, '\0'));
    EXPECT_EQ(f.GetPosition(), 390);
}

TEST_F(VFileTest, SizeOfAnEmptyStreamResetsThePosition) {
    auto pfile = cache_->NewPFile("");
    TVFile f(pfile.get(), "e");
    f.Seek(50);
    // Asking for the size changes the stream here: when it is empty the position goes back to 0,
    // so a seek made before the question is lost.
    EXPECT_EQ(f.GetSize(), 0);
    EXPECT_EQ(f.GetPosition(), 0);
}

TEST_F(VFileTest, TruncateKeepsOrFreesTheCutBlock) {
    auto pfile = cache_->NewPFile("");
    TVFile f(pfile.get(), "t");
    const std::string data = Pattern(6000);
    f.Write(data.data(), 6000);
    f.Seek(123);
    // 5000 bytes still need 904 of the second block, so both blocks stay; cutting to exactly 4096
    // frees the second. A length beyond the end, 9000, does not grow the stream, and the unchanged
    // size is returned.
    EXPECT_EQ(f.Truncate(5000), 5000);
    EXPECT_EQ(f.GetPosition(), 123);
    EXPECT_EQ(UsedBlocks(*pfile), 2);
    EXPECT_EQ(f.Truncate(4096), 4096);
    EXPECT_EQ(UsedBlocks(*pfile), 1);
    EXPECT_EQ(f.Truncate(9000), 4096);
    EXPECT_EQ(ReadAll(pfile.get(), "t"), data.substr(0, 4096));
}

TEST_F(VFileTest, ClearShrinksTheBlockMapAndTheLowestFreeBlockIsReused) {
    auto pfile = cache_->NewPFile("");
    TVFile a(pfile.get(), "a");
    TVFile b(pfile.get(), "b");
    const std::string data = Pattern(4096);
    // 41 blocks need two map words. Freeing block 40 leaves bits 32 to 39 set, so the second word
    // must stay; once the other stream is cleared too, both words go and the next write gets block
    // 0.
    for (int i = 0; i < 40; ++i) a.Write(data.data(), 4096);  // blocks 0..39
    b.Write("b", 1);                                          // block 40
    ASSERT_EQ(pfile->TempBlockMap.size(), 2u);
    b.Clear();
    EXPECT_EQ(pfile->TempBlockMap.size(), 2u);  // blocks 32..39 still used
    a.Clear();
    EXPECT_TRUE(pfile->TempBlockMap.empty());
    b.Write("b", 1);
    EXPECT_EQ(b.Extents(), (std::vector<TExtent>{{0, -1}}));
}

TEST_F(VFileTest, SmallNeighbouringTemporaryExtentsMergeWhenWritten) {
    // Builds by hand a stream of two stored extents, 100 bytes each, at 8192 and 12288. The list
    // size is 16 because each extent takes 8 bytes.
    ByteWriter w;
    w.PadTo(2254).Raw("Quorvelan 021000").PadTo(2272).I32(4096).PadTo(4096);
    w.I32(1).I32(1).Raw("m").I32(16).I32(8192).I32(100).I32(12288).I32(100);
    w.PadTo(8192).Raw(Pattern(100)).PadTo(12288).Raw(Pattern(100));
    auto pfile = cache_->NewPFile(WriteFile("m.qzb", w.Bytes()));
    TVFile f(pfile.get(), "m");
    f.Seek(0);
    f.Write("A", 1);
    f.Seek(100);
    f.Write("B", 1);
    // The write into each stored extent has copied it to a block of its own. They stay apart until
    // the next write into one of them, which joins both in block 0, since 200 bytes fit one block,
    // and frees block 1.
    EXPECT_EQ(f.Extents(), (std::vector<TExtent>{{0, -100}, {4096, -100}}));
    f.Seek(50);
    f.Write("C", 1);
    EXPECT_EQ(f.Extents(), (std::vector<TExtent>{{0, -200}}));
    EXPECT_FALSE(pfile->TempBlockUsed(1));
    std::string expected = Pattern(100) + Pattern(100);
    expected[0] = 'A', expected[100] = 'B', expected[50] = 'C';
    EXPECT_EQ(ReadAll(pfile.get(), "m"), expected);
}

TEST_F(VFileTest, ValueEncodingsMatchTheStoredBytes) {
    auto pfile = cache_->NewPFile("");
    TVFile f(pfile.get(), "v");
    f.WriteBool(true);
    f.WriteByte(0xAB);
    f.WriteInt(0x01020304);
    f.WriteLong(-2);
    f.WriteDouble(1.5);
    f.WriteRect(-1, 2, 3, 4);
    // A string is stored as a length word and its bytes without a terminator, so these three bytes
    // take 7, and the empty string is a lone zero word.
    f.WriteString("\xE9\x83\xA8");
    f.WriteString("");
    ByteWriter expected;
    expected.U8(1)
        .U8(0xAB)
        .I32(0x01020304)
        .I32(-2)
        .F64(1.5)
        .I32(-1)
        .I32(2)
        .I32(3)
        .I32(4)
        .Str("\xE9\x83\xA8")
        .I32(0);
    EXPECT_EQ(Hex(ReadAll(pfile.get(), "v")), Hex(expected.Bytes()));

    f.Seek(0);
    EXPECT_TRUE(f.ReadBool());
    EXPECT_EQ(f.ReadByte(), 0xAB);
    EXPECT_EQ(f.ReadInt(), 0x01020304);
    // WriteLong stores four bytes, so its value is read back with ReadInt32.
    EXPECT_EQ(f.ReadInt32(), -2);
    EXPECT_EQ(f.ReadDouble(), 1.5);
    std::int32_t l, t, r, b;
    f.ReadRect(l, t, r, b);
    EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({-1, 2, 3, 4}));
    EXPECT_EQ(f.ReadString(), "\xE9\x83\xA8");
    EXPECT_EQ(f.ReadString(), "");
    EXPECT_EQ(f.GetPosition(), f.GetSize());
}

TEST_F(VFileTest, StringFormsByTheirLengthWord) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string asString;
        std::u16string asText;
        std::int32_t consumed;
    };
    // The literal is split because a hex escape would take the following 'a' as one more digit.
    // The explicit length keeps the zero byte, the upper half of the last UTF-16 unit.
    const std::string utf16(
        "\xE8\x90\xC1\x54"
        "a\0",
        6);                                          // 部品a
    const std::string cp932("\x95\x94\x95\x69", 4);  // 部品
    ByteWriter wide, plain, sjis, tooLong, scrambled, odd, negativeBig;
    // The "next" behind a form would turn up in the result if the reader took too many bytes.
    wide.U32(0x40000006).Raw(utf16).Raw("next");
    plain.Str("abc").Raw("next");
    sjis.Str(cp932);
    tooLong.U32(0x1000000).Raw("next");
    scrambled.U32(0x80000003).Raw("xyz").Raw("next");
    odd.U32(0xC0000000).Raw("next");
    negativeBig.U32(0x8FFFFFFF).Raw("next");
    // Bit 30 marks UTF-16 and the lower bits give its length in bytes, so 0x40000006 consumes 4 +
    // 6 = 10. Bit 31 marks the scrambled form, whose 3 bytes are skipped and give an empty string:
    // 4 + 3 = 7. A length over the limit or of zero consumes the word alone, so the position stays
    // at 4.
    const Case cases[] = {
        {"UTF-16 with bit 30", wide.Bytes(),
         "\xE9\x83\xA8\xE5\x93\x81"
         "a",
         u"\u90E8\u54C1a", 10},
        {"counted UTF-8", plain.Bytes(), "abc", u"abc", 7},
        {"system code page", sjis.Bytes(), cp932, u"\u90E8\u54C1", 8},
        {"length 0x1000000", tooLong.Bytes(), "", u"", 4},
        {"scrambled legacy form", scrambled.Bytes(), "", u"", 7},
        {"bit 30 without a length", odd.Bytes(), "", u"", 4},
        {"negative beyond the limit", negativeBig.Bytes(), "", u"", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto pfile = cache_->NewPFile("");
        TVFile f(pfile.get(), "s");
        f.Write(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()));
        f.Seek(0);
        // ReadString converts UTF-16 to UTF-8 but hands out code page bytes unchanged; ReadText
        // turns every form into UTF-16. Both must consume the same number of bytes.
        EXPECT_EQ(f.ReadString(), c.asString);
        EXPECT_EQ(f.GetPosition(), c.consumed);
        f.Seek(0);
        EXPECT_EQ(f.ReadText(), c.asText);
        EXPECT_EQ(f.GetPosition(), c.consumed);
    }
}

TEST_F(VFileTest, ACountedStringLongerThanTheStreamKeepsOnlyWhatIsThere) {
    auto pfile = cache_->NewPFile("");
    TVFile f(pfile.get(), "s");
    ByteWriter w;
    w.I32(0xFFFFF).Raw("abc");
    f.Write(w.Bytes().data(), static_cast<std::int32_t>(w.Size()));
    f.Seek(0);
    EXPECT_EQ(f.ReadString(), "abc");
    // The position moves by the claimed length, not by the three bytes found, so whatever is read
    // next lies past the end.
    EXPECT_EQ(f.GetPosition(), 4 + 0xFFFFF);
}

// A stream's bytes in memory read exactly as the stream itself: the same values, the same
// positions, zeros past the end, counted strings running past the end.
TEST_F(VFileTest, BytesInMemoryReadAsTheStream) {
    ByteWriter record;
    record.I32(7).Str("abc").U32(0x40000004).Raw(std::string("\xE8\x90\xC1\x54", 4)).U32(0x80000002).Raw("xy");
    record.U8(9).I32(0xFFFFF).Raw("tail");
    auto pfile = cache_->NewPFile("");
    TVFile f(pfile.get(), "s");
    f.Write(record.Bytes().data(), static_cast<std::int32_t>(record.Size()));
    // Taken while `f` stands at its end, yet reading starts at 0, so only `f` is rewound before
    // the comparison.
    TStreamBytes memory(f);
    EXPECT_EQ(memory.GetSize(), f.GetSize());
    f.Seek(0);
    // Each call advances both readers, so the order of the calls below must follow the layout of
    // the record.
    const auto same = [&](const char* what, auto read) {
        EXPECT_EQ(read(memory), read(f)) << what;
        EXPECT_EQ(memory.GetPosition(), f.GetPosition()) << what;
    };
    const auto readInt = [](auto& s) { return s.ReadInt(); };
    const auto readString = [](auto& s) { return s.ReadString(); };
    same("word", readInt);
    same("counted", readString);
    same("UTF-16", readString);
    same("scrambled", readString);
    same("byte", [](auto& s) { return s.ReadByte(); });
    same("past the end", readString);
    same("word past the end", readInt);
    // A negative position, one inside the first word, one past the end, and one where six more
    // bytes would overflow 32 bits.
    for (const std::int32_t at : {-3, 2, 1000, INT32_MAX - 2}) {
        f.Seek(at);
        memory.Seek(at);
        same("word at a position", [](auto& s) {
            // The ones show whether a failing read leaves the buffer alone; the count and the
            // bytes are packed into one string so that a single comparison covers both.
            std::uint8_t b[6] = {1, 1, 1, 1, 1, 1};
            const std::int32_t n = s.Read(b, 6);
            return std::to_string(n) + ":" + std::string(b, b + 6);
        });
    }

    TVFile empty(pfile.get(), "none");
    TStreamBytes none(empty);
    none.Seek(12);
    EXPECT_EQ(none.GetSize(), 0);
    EXPECT_EQ(none.GetPosition(), 0);
    EXPECT_EQ(none.ReadString(), "");
}

TEST_F(VFileTest, StreamWhoseNameLeftTheDirectoryFails) {
    auto pfile = Stored("stored bytes");
    TVFile f(pfile.get(), "s");
    EXPECT_TRUE(f.IsBound());
    pfile->DeleteFile("s");
    EXPECT_FALSE(f.IsBound());
    EXPECT_EQ(f.GetSize(), 0);
    // The write fails and does not bring the deleted file back, yet the position still advances by
    // 3, so it is no sign of success.
    EXPECT_EQ(f.Write("new", 3), -1);
    EXPECT_EQ(f.GetPosition(), 3);
    char buffer[4] = {'k', 'e', 'e', 'p'};
    f.Seek(0);
    EXPECT_EQ(f.Read(buffer, 4), -1);
    EXPECT_EQ(std::string(buffer, 4), "keep");
    EXPECT_FALSE(pfile->HasFile("s"));

    // A rename takes the list away from the old name too.
    TVFile g(pfile.get(), "p!0");
    g.Write("abc", 3);
    pfile->RenameFile("p!0", "q!0");
    // The stream stays tied to the old name and does not follow the data to the new one.
    EXPECT_EQ(g.Write("d", 1), -1);
    EXPECT_EQ(ReadAll(pfile.get(), "q!0"), "abc");
}

TEST_F(VFileTest, RenamingOntoAnExistingFileFreesItsBlocks) {
    auto pfile = cache_->NewPFile("");
    TVFile a(pfile.get(), "a");
    TVFile b(pfile.get(), "b");
    a.Write("first", 5);
    b.Write(Pattern(9000).data(), 9000);
    // One block for the 5 bytes and three for 9000 (4096 + 4096 + 808). The rename frees the three
    // that the replaced file held.
    EXPECT_EQ(UsedBlocks(*pfile), 4);
    pfile->RenameFile("a", "b");
    EXPECT_EQ(UsedBlocks(*pfile), 1);
    EXPECT_FALSE(pfile->HasFile("a"));
    EXPECT_EQ(ReadAll(pfile.get(), "b"), "first");
}

TEST_F(VFileTest, EveryStreamOnANameSeesTheOthersChanges) {
    auto pfile = cache_->NewPFile("");
    TVFile a(pfile.get(), "x");
    TVFile b(pfile.get(), "x");
    a.Write("12345", 5);
    EXPECT_EQ(b.GetSize(), 5);
    a.Write("678", 3);  // grows the same extent
    EXPECT_EQ(b.GetSize(), 8);
    char buffer[8];
    // The read starts at 0, because each stream has its own position even though the extents are
    // shared.
    b.Read(buffer, 8);
    EXPECT_EQ(std::string(buffer, 8), "12345678");
}

TEST_F(VFileTest, CopyAndCompare) {
    auto pfile = Stored(Pattern(70000));
    TVFile s(pfile.get(), "s");
    TVFile copy(pfile.get(), "copy");
    copy.Write("old", 3);
    s.Seek(17);
    // Copies the whole stream whatever its position, which is 17 again afterwards, and replaces
    // the old contents of the target instead of appending.
    s.CopyTo(copy);
    EXPECT_EQ(s.GetPosition(), 17);
    EXPECT_EQ(ReadAll(pfile.get(), "copy"), Pattern(70000));
    EXPECT_TRUE(s.SameContent(copy));
    const std::string bytes = Pattern(70000) + "more";
    // Memory longer than the stream counts as the same if it begins with the stream's bytes; one
    // byte too few does not.
    EXPECT_TRUE(s.SameAsMemory(bytes.data(), static_cast<std::int64_t>(bytes.size())));
    EXPECT_FALSE(s.SameAsMemory(bytes.data(), 69999));
    copy.Seek(69999);
    copy.Write("!", 1);
    EXPECT_FALSE(s.SameContent(copy));
    s.CopyTo(s);
    EXPECT_EQ(ReadAll(pfile.get(), "s"), Pattern(70000));
}

TEST_F(VFileTest, LoadFromAndSaveToDiskFiles) {
    auto pfile = cache_->NewPFile("");
    TVFile f(pfile.get(), "f");
    const std::string disk = WriteFile("in.bin", Pattern(100000));
    f.Write("<", 1);
    // Loading writes at the current position, behind the "<", while saving below takes the whole
    // stream from its start.
    EXPECT_TRUE(f.LoadFromFile(disk, true));
    EXPECT_EQ(ReadAll(pfile.get(), "f"), "<" + Pattern(100000));
    EXPECT_TRUE(f.SaveToFile(folder_ + "/out.bin", true));
    EXPECT_EQ(ReadFile(folder_ + "/out.bin"), "<" + Pattern(100000));

    EXPECT_FALSE(f.LoadFromFile(folder_ + "/missing.bin", true));
    EXPECT_FALSE(f.SaveToFile(folder_ + "/no/such/folder/out.bin", true));
    EXPECT_EQ(Boxes(),
              (std::vector<std::string>{"ﾌｧｲﾙが読めません。" + folder_ + "/missing.bin",
                                        "ﾌｧｲﾙに書けません。" + folder_ + "/no/such/folder/out.bin"}));
    // The failed load has neither cut nor grown the stream.
    EXPECT_EQ(f.GetSize(), 100001);
}

TEST_F(VFileTest, WritesThatWouldPassTwoGigabytesFail) {
    auto pfile = cache_->NewPFile("");
    TVFile f(pfile.get(), "big");
    // Positions are 32-bit signed, and three bytes from here would end beyond INT32_MAX. The write
    // has to fail before it fills the gap with zeros, so the size stays 0.
    f.Seek(INT32_MAX - 1);
    EXPECT_EQ(f.Write("abc", 3), -1);
    EXPECT_EQ(f.GetSize(), 0);
    f.Seek(-5);
    EXPECT_EQ(f.Write("abc", 3), -1);
    char c = 'k';
    // Set again because a failed write can still move the position.
    f.Seek(-5);
    EXPECT_EQ(f.Read(&c, 1), -1);
}

}  // namespace
}  // namespace tallisk::test

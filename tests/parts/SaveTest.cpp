// Saving boards: the document saves of the root part and the files they leave.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "PartsTestSupport.h"
#include "ScopedFileSizeLimit.h"
#include "common/MsgBox.h"
#include "container/ImageBoard.h"
#include "imaging/Image.h"
#include "imaging/Jpeg.h"
#include "parts/ObjData.h"
#include "parts/ObjSave.h"

namespace tallisk::test {
namespace save_test {

// Returns 0 when stat fails, so a missing file never passes for a real one. The tests compare the
// number before and after a save: the same inode means the file was updated in place, another one
// means a new file took its name.
ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Needs at least n bytes: with fewer the start position wraps round and substr throws
// std::out_of_range.
std::string Tail(const std::string& bytes, std::size_t n) { return bytes.substr(bytes.size() - n); }

// An image part's picture as the image kind keeps it: a stored image in "<path>!1".  Before a
// save at a reduced quality it sets the picture aside and writes a recompressed copy.
class PictureData : public TKindData {
public:
    using TKindData::TKindData;
    std::string Stream() const { return Owner().GetPath() + "!1"; }
    // Loads the stored picture, renames it to ":" plus its name, then writes a recompressed copy
    // under the plain name. The plain name goes into `names`, which tells the caller which
    // pictures were set aside. A part without a stored picture counts as done and adds nothing.
    bool FlushForSave(std::int32_t quality, std::vector<std::string>& names) override {
        TPFile& pfile = *Owner().Root->PFile;
        const std::string name = Stream();
        if (!pfile.HasFile(name)) return true;
        TImg picture(24, 16);
        {
            // The inner scope closes this handle before the stream it reads is renamed.
            TVFile stored(&pfile, name);
            picture.LoadStored(stored);
        }
        // The rename has to come before the copy is written, since the copy takes over the plain
        // name and would otherwise replace the full-quality bytes.
        pfile.RenameFile(name, ":" + name);
        names.push_back(name);
        TVFile copy(&pfile, name);
        picture.SaveStored(copy, quality);
        return true;
    }
};

// The quality byte of a stored image (bytes 0, 0, quality, kind).
int StoredQuality(const std::string& stored) {
    // -1 lies outside the byte range 0 to 255, so a missing or cut-off stream cannot be mistaken
    // for a real quality.
    return stored.size() > 3 ? static_cast<std::uint8_t>(stored[2]) : -1;
}

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/tallisk-save-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        RegisterKindData(KindImage, [](TObj& owner) -> std::unique_ptr<TKindData> {
            return std::make_unique<PictureData>(owner);
        });
    }
    // Undoes what outlives a test: the kind registration, the progress state, the DrawingToolsOn
    // switch and the directory on disk.
    void TearDown() override {
        UnregisterKindData(KindImage);
        BeginProgress("", false);
        DrawingToolsOn = false;
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // A 640 x 480 board with a control and an image part whose picture is stored at quality 100.
    std::unique_ptr<TObj> NewBoard() {
        // The root's name starts the path of each part below it, which is why the picture is found
        // as "board/pic!1".
        auto root = std::make_unique<TObj>(nullptr, "board", KindControl, 0);
        root->Width = 640;
        root->Height = 480;
        // Red 0x20, green 0x60, blue 0xA0. The image board test looks for these channels in the
        // decoded picture, and the document icon test looks for them in the palette.
        root->PFile->Header.SetBackgroundColor(0x2060A0);
        // No recompression unless a test asks for it (the default options ask for quality 100).
        root->PFile->Header.SetSaveOptions(0x80000000u);
        // The parent's Children list owns the new part, so the bare `new` needs no matching
        // delete.
        new TObj(root.get(), "button", KindControl, 0);
        TObj* picture = new TObj(root.get(), "pic", KindImage, 0);
        TImg image(24, 16);
        // A gradient that stays inside its channels: the largest red is 23 * 10 = 230 and the
        // largest blue 15 * 15 = 225, so the last pixel is 0xFFE600E1 and nothing spills into a
        // neighbouring channel.
        for (std::int32_t y = 0; y < 16; ++y)
            for (std::int32_t x = 0; x < 24; ++x)
                image.Row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 10 << 16 | y * 15);
        TVFile stored(root->PFile.get(), picture->GetPath() + "!1");
        image.SaveStored(stored, 100);
        return root;
    }
    // Keeps the order of Children, so comparing two results checks the order as well as the names.
    static std::vector<std::string> ChildNames(const TObj& root) {
        std::vector<std::string> names;
        for (const auto& child : root.Children) names.push_back(child->Name);
        return names;
    }
    // A copy of a file that a board holds, to be opened on its own.
    std::string CopyOf(const std::string& path, const std::string& name) {
        // The name may be reused: the in-place test copies to "check.jpeg" in both rounds, and the
        // second copy replaces the first.
        const std::string copy = dir_ + "/" + name;
        platform::WriteFileAtomically(copy, platform::ReadWholeFile(path));
        return copy;
    }
    // Opens the file apart from any board, so the result shows what reached the disk and not what
    // a board holds in memory.
    std::string ReadFromFile(const std::string& path, const std::string& name) {
        auto pfile = FileM->NewPFile(path);
        return ReadVirtualFile(*pfile, name);
    }

    PartsEnv env;
    std::string dir_;
};

TEST_F(SaveTest, AnImageBoardIsAPictureForViewersAndABoardForUs) {
    auto board = NewBoard();
    const std::string path = dir_ + "/lesson.jpeg";
    ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    EXPECT_EQ(board->DirtyFlags, 0);
    const std::string bytes = platform::ReadWholeFile(path);

    DecodedPicture decoded;
    ASSERT_TRUE(DecodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), decoded));
    // The 640 x 480 page is scaled by 0.8 to 512 x 384, which keeps its 4:3 shape.
    EXPECT_EQ(decoded.Width, 512);
    EXPECT_EQ(decoded.Height, 384);
    // Row 192, column 256 of a picture 512 wide, a spot where the background shows. JPEG is lossy,
    // hence the tolerance of 3 per channel.
    const std::uint32_t centre = decoded.Pixels[192 * 512 + 256];
    EXPECT_NEAR(static_cast<int>(centre >> 16 & 0xFF), 0x20, 3);
    EXPECT_NEAR(static_cast<int>(centre >> 8 & 0xFF), 0x60, 3);
    EXPECT_NEAR(static_cast<int>(centre & 0xFF), 0xA0, 3);
    // A second opinion from an independent decoder, taken only on machines that have it.
    if (platform::FileExists("/usr/bin/identify")) {
        std::FILE* pipe =
            ::popen(("/usr/bin/identify -format '%m %w %h' '" + path + "' 2>/dev/null").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[128] = {};
        const std::size_t got = std::fread(line, 1, sizeof line - 1, pipe);
        EXPECT_EQ(::pclose(pipe), 0);
        EXPECT_EQ(std::string(line, got), "JPEG 512 384");
    }

    // The 16 characters are expected at a fixed offset, 65536 + 2254 = 67790.
    EXPECT_EQ(bytes.substr(0x10000 + 2254, 16), "Quorvelan 021211");
    // The file ends in a 41-byte trailer: 4 bytes, then 27 characters that name the layout, then
    // 10 more bytes.
    EXPECT_EQ(Tail(bytes, 41).substr(4, 27), "Image + Quorvelan Data 5.71");
    TObj reopened(path);
    // Kind 0 marks a board that did not open. Stopping here keeps the checks below from reading an
    // empty part.
    ASSERT_NE(reopened.Kind, 0);
    EXPECT_EQ(ChildNames(reopened), ChildNames(*board));
    EXPECT_EQ(reopened.Width, 640);
    // EXPECT_TRUE around the comparison keeps binary picture data out of the failure message.
    EXPECT_TRUE(ReadVirtualFile(*reopened.PFile, "board/pic!1") ==
                ReadVirtualFile(*board->PFile, "board/pic!1"));
}

TEST_F(SaveTest, TheOlderLayoutCarriesThePageAtFullSize) {
    auto board = NewBoard();
    const std::string path = dir_ + "/old.jpeg";
    ASSERT_EQ(board->SaveAsJpegBoard(path), 0);
    const std::string bytes = platform::ReadWholeFile(path);
    // The trailer has the same shape as in the newer layout, and only the version at its end tells
    // the two apart.
    EXPECT_EQ(Tail(bytes, 41).substr(4, 27), "Image + Quorvelan Data 5.70");
    DecodedPicture decoded;
    ASSERT_TRUE(DecodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), decoded));
    EXPECT_EQ(decoded.Width, 640);
    EXPECT_EQ(decoded.Height, 480);
    TObj reopened(path);
    ASSERT_NE(reopened.Kind, 0);
    EXPECT_EQ(ChildNames(reopened), ChildNames(*board));
    EXPECT_TRUE(ReadVirtualFile(*reopened.PFile, "board/pic!1") ==
                ReadVirtualFile(*board->PFile, "board/pic!1"));
}

TEST_F(SaveTest, TheOrdinarySaveUpdatesA571FileInPlaceAndWritesOthersAnew) {
    const std::string path571 = dir_ + "/new.jpeg";
    const std::string path570 = dir_ + "/old.jpeg";
    {
        // The block ends this board's life before the loop below opens its two files again.
        auto board = NewBoard();
        ASSERT_EQ(board->SaveAsImageBoard(path571), 0);
        ASSERT_EQ(board->SaveAsJpegBoard(path570), 0);
    }
    struct Case {
        std::string path;
        bool inPlace;
    };
    // Both files start with the same contents and differ in layout alone, so the layout decides
    // whether the save keeps the inode.
    for (const Case& c : {Case{path571, true}, Case{path570, false}}) {
        SCOPED_TRACE(c.path);
        TObj board(c.path);
        ASSERT_NE(board.Kind, 0);
        const ino_t before = Inode(c.path);
        new TObj(&board, "added", KindControl, 0);
        // Sets the flag first, so that finding it clear after the save proves that the save
        // cleared it.
        board.MarkDirty();
        ASSERT_EQ(board.SaveAsImageBoard(c.path), 0);
        EXPECT_EQ(board.DirtyFlags, 0);
        EXPECT_EQ(Inode(c.path) == before, c.inPlace);
        // After the 5.70 file is written anew, the board goes on working from a path other than
        // the target.
        EXPECT_EQ(board.PFile->CurrentPath == c.path, c.inPlace);
        const std::string bytes = platform::ReadWholeFile(c.path);
        // Both cases end as 5.71, so saving over a 5.70 file also converts it.
        EXPECT_EQ(Tail(bytes, 41).substr(4, 27), "Image + Quorvelan Data 5.71");
        // Only the in-place case tests anything here: the file must end where RecordedLength says,
        // with no old bytes left behind it. In the other case both sides are the same number.
        EXPECT_EQ(static_cast<std::int64_t>(bytes.size()),
                  c.inPlace ? board.PFile->RecordedLength : static_cast<std::int64_t>(bytes.size()));
        const std::string copy = CopyOf(c.path, "check.jpeg");
        EXPECT_TRUE(ReadFromFile(copy, "board/pic!1") == ReadVirtualFile(*board.PFile, "board/pic!1"));
        TObj reread(copy);
        // "added" was created last but comes first: the reread names are in alphabetical order,
        // not in order of creation.
        EXPECT_EQ(ChildNames(reread), (std::vector<std::string>{"added", "button", "pic"}));
    }
}

TEST_F(SaveTest, RecompressionWritesTheFileAtTheChosenQualityAndKeepsMemoryAsItWas) {
    auto board = NewBoard();
    // The low number picks the quality: 6 gives 70 here and 2 gives 90 further down, both equal to
    // 100 minus five times the number.
    board->PFile->Header.SetSaveOptions(0x804D0000u | 0x10000u | 6);
    EXPECT_EQ(RecompressQuality(board->PFile->Header.SaveOptions()), 70);
    const std::string path = dir_ + "/small.jpeg";
    ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    // A name that still starts with ":" would mean that a picture set aside by FlushForSave was
    // never put back.
    const auto noAsideNames = [](const TPFile& pfile) {
        for (const std::string& name : pfile.FileNames())
            if (name[0] == ':') return false;
        return true;
    };
    EXPECT_TRUE(noAsideNames(*board->PFile));
    // Memory keeps the picture at 100 while the file holds the copy at 70, so repeated saves do
    // not wear the picture down.
    EXPECT_EQ(StoredQuality(ReadVirtualFile(*board->PFile, "board/pic!1")), 100);
    EXPECT_EQ(StoredQuality(ReadFromFile(path, "board/pic!1")), 70);

    // The same on the board's own file, updated in place.
    TObj reopened(path);
    ASSERT_NE(reopened.Kind, 0);
    EXPECT_EQ(StoredQuality(ReadVirtualFile(*reopened.PFile, "board/pic!1")), 70);
    TImg picture(24, 16);
    // Puts a fresh picture at quality 100 into the board, so that the next save has something
    // better than 70 to recompress.
    picture.Fill(0xFF808080u);
    picture.Row(3)[5] = 0xFFFF0000u;
    {
        TVFile stored(reopened.PFile.get(), "board/pic!1");
        // Empties the stream first, or a shorter picture would leave the end of the old one behind
        // it.
        stored.Clear();
        picture.SaveStored(stored, 100);
    }
    reopened.PFile->Header.SetSaveOptions(0x10000u | 2);  // quality 90
    ASSERT_EQ(reopened.SaveAsImageBoard(path), 0);
    EXPECT_EQ(reopened.PFile->CurrentPath, path);
    EXPECT_TRUE(noAsideNames(*reopened.PFile));
    EXPECT_EQ(StoredQuality(ReadVirtualFile(*reopened.PFile, "board/pic!1")), 100);
    EXPECT_EQ(StoredQuality(ReadFromFile(CopyOf(path, "check.jpeg"), "board/pic!1")), 90);
}

TEST_F(SaveTest, SaveDocumentUpdatesItsOwnFileInPlaceOnlyWhenFast) {
    auto board = NewBoard();
    // Enough data that an update in place does not leave the file mostly empty.
    WriteVirtualFile(*board->PFile, "board/pic!2", std::string(100000, 'b'));
    const std::string path = dir_ + "/record.qzr";
    ASSERT_EQ(board->SaveDocument(path, true, -1), 0);  // another path: written in full
    EXPECT_EQ(board->PFile->CurrentPath, path);
    // The version is read after the full write, when the board already works from the new file.
    EXPECT_EQ(board->PFile->ContainerVersion, 1000);
    const ino_t first = Inode(path);
    // The document icon: the fixed fields, then a palette that starts with the colour cube and
    // holds the board's background after it.
    const std::string file = platform::ReadWholeFile(path);
    ByteWriter icon;
    // A standard icon file: a 6-byte directory, a 16-byte entry and a 40-byte bitmap header, 62
    // bytes in all. The image takes 2216 bytes: 40 for the header, 1024 for 256 palette entries,
    // 1024 for 32 x 32 pixels and 128 for the mask. The height of 64 counts picture and mask
    // together.
    icon.U16(0).U16(1).U16(1).U8(32).U8(32).U8(0).U8(0).U16(0).U16(0).I32(2216).I32(22);
    icon.I32(40).I32(32).I32(64).U16(1).U16(8).I32(0).I32(1024).Zeros(16);
    EXPECT_EQ(Hex(file.substr(0, 62)), Hex(icon.Bytes()));
    EXPECT_EQ(Hex(file.substr(62, 8)), "00 00 00 00 40 00 00 00");
    // Entries 0 to 124 are the 5 x 5 x 5 colour cube, so the background is entry 125 at offset 62
    // + 500 = 562. Palette entries are stored blue first, which turns 0x2060A0 into A0 60 20 00.
    EXPECT_EQ(Hex(file.substr(62 + 125 * 4, 4)), "A0 60 20 00");

    new TObj(board.get(), "more", KindControl, 0);
    ASSERT_EQ(board->SaveDocument("", true, -1), 0);
    EXPECT_EQ(Inode(path), first);
    TObj reread(CopyOf(path, "check.qzr"));
    EXPECT_EQ(ChildNames(reread), (std::vector<std::string>{"button", "more", "pic"}));
    EXPECT_TRUE(ReadVirtualFile(*reread.PFile, "board/pic!2") == std::string(100000, 'b'));

    // Without the fast flag the same path is written in full, and the new inode shows it.
    ASSERT_EQ(board->SaveDocument("", false, -1), 0);
    EXPECT_NE(Inode(path), first);
    EXPECT_EQ(board->PFile->CurrentPath, path);
    EXPECT_TRUE(ReadFromFile(CopyOf(path, "again.qzr"), "board/pic!1") ==
                ReadVirtualFile(*board->PFile, "board/pic!1"));
}

TEST_F(SaveTest, AFailedSaveKeepsTheChangedFlagAndTheOldFile) {
    auto board = NewBoard();
    const std::string path = dir_ + "/record.qzr";
    ASSERT_EQ(board->SaveDocument(path, false, -1), 0);
    const std::string before = platform::ReadWholeFile(path);
    new TObj(board.get(), "more", KindControl, 0);
    board->MarkDirty();
    {
        TVFile big(board->PFile.get(), "board/more!0");
        // 40000 bytes cannot fit into the 1000 bytes of growth that the limit below allows, so the
        // save has to fail while writing.
        const std::string bytes(40000, 'x');
        big.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }

    std::int32_t result = 0;
    {
        // The limit covers the save alone. It must be gone before the later part of the test
        // writes files of its own.
        const ScopedFileSizeLimit limit(before.size() + 1000);
        ASSERT_TRUE(limit.Set());
        result = board->SaveDocument("", false, -1);
    }

    // The two failures differ in their result: -1 when writing breaks off, 1 below when the target
    // cannot be opened.
    EXPECT_EQ(result, -1);
    EXPECT_NE(board->DirtyFlags & DirtyData, 0);
    EXPECT_TRUE(platform::ReadWholeFile(path) == before);
    EXPECT_EQ(board->PFile->CurrentPath, path);
    // The failed save must not cost the unsaved data: the new stream can still be read from the
    // board.
    EXPECT_TRUE(ReadVirtualFile(*board->PFile, "board/more!0") == std::string(40000, 'x'));

    // A target that another program holds is not touched at all.
    const std::string jpeg = dir_ + "/held.jpeg";
    ASSERT_TRUE(platform::WriteFileAtomically(jpeg, "not a board"));
    // ShareMode::None keeps other openers out for as long as `holder` lives, which is to the end
    // of the test.
    platform::File holder = platform::File::Open(jpeg, platform::Access::ReadWrite, platform::ShareMode::None,
                                                 platform::Disposition::OpenExisting);
    // Drops messages left by the failed save above, so that the list below holds this save's
    // message alone.
    env.ui.boxes.Clear();
    EXPECT_EQ(board->SaveAsImageBoard(jpeg), 1);
    EXPECT_EQ(env.Boxes(), std::vector<std::string>{"ﾌｧｲﾙを書き込みﾓｰﾄﾞで開けません。\r\r" + jpeg + "\r"});
    EXPECT_NE(board->DirtyFlags & DirtyData, 0);
    EXPECT_EQ(platform::ReadWholeFile(jpeg), "not a board");
}

TEST_F(SaveTest, AStreamImageOpensAsTheSameBoard) {
    auto board = NewBoard();
    TMemoryStream stream;
    // The quality is given directly here and applies although the board's own options ask for no
    // recompression.
    ASSERT_EQ(board->SaveToStream(stream, 60), 0);
    EXPECT_EQ(StoredQuality(ReadVirtualFile(*board->PFile, "board/pic!1")), 100);
    TObj copy(stream);
    ASSERT_NE(copy.Kind, 0);
    EXPECT_EQ(ChildNames(copy), ChildNames(*board));
    EXPECT_EQ(StoredQuality(ReadVirtualFile(*copy.PFile, "board/pic!1")), 60);
}

TEST_F(SaveTest, APartFileCarriesThePenLayersOfItsPages) {
    auto board = NewBoard();
    for (int page = 0; page < 3; ++page)
        WriteVirtualFile(*board->PFile, "DrawData." + std::to_string(page), "layer" + std::to_string(page));
    TObj* part = board->Children[0].get();  // "button"
    // A new part already has one page, so this makes two.
    part->PageList.emplace_back();
    // A page's text starts with its id and a tab. Ids 0 and 1 tie the part to layers 0 and 1, and
    // layer 2 belongs to no page of this part, so it must stay out of the file.
    part->PageList[0].Text = "0\t";
    part->PageList[1].Text = "1\t";
    DrawingToolsOn = true;
    const std::string path = dir_ + "/part.bhn";
    ASSERT_EQ(part->SavePartAs(path), 0);
    {
        // The block releases the file before it is opened again as a board.
        auto saved = FileM->NewPFile(path);
        ASSERT_FALSE(saved->Failed());
        EXPECT_EQ(ReadVirtualFile(*saved, "DrawData.0"), "layer0");
        EXPECT_EQ(ReadVirtualFile(*saved, "DrawData.1"), "layer1");
        EXPECT_FALSE(saved->HasFile("DrawData.2"));
    }
    TObj reread(path);
    EXPECT_EQ(reread.Name, "button");
}

}  // namespace save_test
}  // namespace tallisk::test

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>

#include "ContainerFixture.h"

namespace tallisk::test {
namespace {

using PFileTest = ContainerTest;
using platform::Access;
using platform::Disposition;
using platform::File;
using platform::ShareMode;

TEST_F(PFileTest, ReadOnlyOpenSetsTheNoWriteFlag) {
    const std::string path = WriteFile("held.qzb", BuildContainer({{"a!0", "abc"}}));
    // Another reader holds it: opening for writing fails, reading still works.
    File reader = File::Open(path, Access::Read, ShareMode::Read, Disposition::OpenExisting);
    ASSERT_TRUE(reader.IsOpen());
    auto pfile = cache_->NewPFile(path);
    EXPECT_FALSE(pfile->Failed());
    EXPECT_TRUE(pfile->NoWrite);
    EXPECT_EQ(ReadAll(pfile.get(), "a!0"), "abc");
}

TEST_F(PFileTest, FileHeldExclusivelyIsRedirectedToItsSiblingOrReported) {
    const std::string path = WriteFile("busy.qzb", BuildContainer({}));
    File holder = File::Open(path, Access::ReadWrite, ShareMode::None, Disposition::OpenExisting);
    ASSERT_TRUE(holder.IsOpen());

    auto reported = cache_->NewPFile(path);
    EXPECT_TRUE(reported->Failed());
    EXPECT_EQ(LastOpenResult, 4);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ﾌｧｲﾙ " + path +
                                                " が開けません。\rこのﾌｧｲﾙは、他のｱﾌﾟﾘｹｰｼｮﾝが使用中です。"});

    ui_.boxes.Clear();
    const std::string sibling = WriteFile("busy.qzn", "");
    auto redirected = cache_->NewPFile(path);
    EXPECT_TRUE(redirected->Failed());
    EXPECT_EQ(LastOpenResult, 1);
    EXPECT_EQ(StartDocumentPath, sibling);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PFileTest, MissingAndEmptyFiles) {
    const std::string missing = folder_ + "/missing.qzb";
    auto none = cache_->NewPFile(missing);
    EXPECT_TRUE(none->Failed());
    EXPECT_EQ(LastOpenResult, 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ﾌｧｲﾙ " + missing + " が開けません。"});

    ui_.boxes.Clear();
    auto empty = cache_->NewPFile(WriteFile("empty.qzb", ""));
    EXPECT_TRUE(empty->Failed());
    EXPECT_EQ(LastOpenResult, 3);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PFileTest, AFolderIsNoBoard) {
    for (const char* name : {"lesson.qzr", "picture.jpeg"}) {
        SCOPED_TRACE(name);
        ui_.boxes.Clear();
        const std::string path = folder_ + "/" + name;
        ASSERT_TRUE(platform::MakeDirectories(path));
        auto pfile = cache_->NewPFile(path);
        EXPECT_TRUE(pfile->Failed());
        EXPECT_EQ(LastOpenResult, 1);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"ﾌｧｲﾙ " + path + " が開けません。"});
    }
}

// Working files go only into a folder that is the user's own and closed to others.
TEST_F(PFileTest, TheTemporaryFolderIsMadePrivateAndAnOpenOneIsRefused) {
    auto pfile = cache_->NewPFile("");
    TVFile(pfile.get(), "a!0").Write("x", 1);
    ASSERT_TRUE(pfile->TempFile);
    struct stat st {};
    ASSERT_EQ(::stat(ProgramTempFolder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(pfile->TempName.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    pfile.reset();

    ASSERT_EQ(::chmod(ProgramTempFolder.c_str(), 0777), 0);
    auto refused = cache_->NewPFile(WriteFile("a.qzb", BuildContainer({{"a!0", "abc"}})));
    EXPECT_TRUE(refused->Failed());
    EXPECT_EQ(LastOpenResult, 2);
    EXPECT_EQ(refused->TempFile, nullptr);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"一時ﾌｧｲﾙの作成が出来ません。"});
}

TEST_F(PFileTest, ATemporaryFileThatCannotBeMadeIsNamedInTheMessage) {
    // A temporary folder whose own path is as long as a path may be: no file name fits below it.
    // (Taking every descriptor away instead would also starve the sanitizers' own checks while
    // the message is shown.)
    std::string deep = folder_;
    const std::size_t longest = PATH_MAX - 12;
    while (deep.size() < longest) deep += "/" + std::string(std::min<std::size_t>(200, longest - deep.size()), 'd');
    std::filesystem::create_directories(std::filesystem::path(deep).parent_path());
    ProgramTempFolder = deep;
    ASSERT_TRUE(platform::MakePrivateFolder(ProgramTempFolder));
    auto pfile = cache_->NewPFile("");
    EXPECT_EQ(LastOpenResult, 2);
    EXPECT_EQ(pfile->TempFile, nullptr);
    ASSERT_EQ(Boxes().size(), 1u);
    const std::string box = Boxes()[0];
    const std::string front = "一時ﾌｧｲﾙ " + ProgramTempFolder + "/KXR";
    const std::string back = ".tmp が開けません。";
    EXPECT_EQ(box.substr(0, front.size()), front) << box;
    ASSERT_GT(box.size(), front.size() + back.size());
    EXPECT_EQ(box.substr(box.size() - back.size()), back) << box;
}

// A close that the system reports as failed is told, for each of the container's two files.
TEST_F(PFileTest, FailuresToCloseAreReported) {
    struct Case {
        const char* box;
        bool temporary;
    };
    for (const Case& c :
         {Case{"CloseHandle Err at ~TPFile()", false}, Case{"一時ファイルのCloseに失敗しました。", true}}) {
        SCOPED_TRACE(c.box);
        ui_.boxes.Clear();
        auto pfile = cache_->NewPFile(WriteFile("c.qzb", BuildContainer({{"a!0", "abc"}})));
        ASSERT_FALSE(pfile->Failed());
        TVFile(pfile.get(), "b!0").Write("x", 1);
        const int fd = DescriptorOf(c.temporary ? pfile->TempName : pfile->CurrentPath);
        ASSERT_GE(fd, 0);
        // Closed behind the container's back: its own close then fails.
        ASSERT_EQ(::close(fd), 0);
        pfile.reset();
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
    }
}

TEST_F(PFileTest, ContainerWithoutAFileKeepsItsStreamsInTheTemporaryFile) {
    auto pfile = cache_->NewPFile("");
    EXPECT_EQ(LastOpenResult, 3);
    EXPECT_TRUE(pfile->CurrentPath.empty());
    EXPECT_EQ(pfile->MainFile, nullptr);
    TVFile f(pfile.get(), "p!0");
    EXPECT_EQ(f.Write("hello", 5), 5);
    const std::string temp = pfile->TempName;
    EXPECT_EQ(temp.rfind(ProgramTempFolder + "/KXR", 0), 0u);
    EXPECT_EQ(ReadAll(pfile.get(), "p!0"), "hello");
    EXPECT_TRUE(platform::FileExists(temp));
    pfile.reset();
    EXPECT_FALSE(platform::FileExists(temp));
}

// The files in the program's temporary folder, by name.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    return names;
}

// Reading a board makes no working file; the first write makes it, and everything read before and
// written after stays as it should, through a save in place and a reopening.
TEST_F(PFileTest, AReadOnlyPassMakesNoWorkingFileUntilTheFirstWrite) {
    const std::string path = WriteFile("r.qzb", BuildContainer({{"a!0", "abc"}, {"b!0", std::string(70000, 'b')}}));
    auto pfile = cache_->NewPFile(path);
    ASSERT_FALSE(pfile->Failed());
    EXPECT_EQ(Contents(pfile.get()), (std::map<std::string, std::string>{{"a!0", "abc"}, {"b!0", std::string(70000, 'b')}}));
    EXPECT_EQ(pfile->TempFile, nullptr);
    EXPECT_TRUE(pfile->TempName.empty());
    EXPECT_TRUE(FilesIn(ProgramTempFolder).empty());

    TVFile b(pfile.get(), "b!0");
    b.Seek(65530);
    ASSERT_EQ(b.Write("XYZ", 3), 3);
    ASSERT_NE(pfile->TempFile, nullptr);
    EXPECT_EQ(FilesIn(ProgramTempFolder), std::vector<std::string>{std::filesystem::path(pfile->TempName).filename().string()});
    std::string expected(70000, 'b');
    expected.replace(65530, 3, "XYZ");
    EXPECT_EQ(ReadAll(pfile.get(), "b!0"), expected);
    EXPECT_EQ(pfile->SaveInPlace(), 0);
    EXPECT_TRUE(Boxes().empty());
    pfile.reset();
    EXPECT_TRUE(FilesIn(ProgramTempFolder).empty());

    auto reopened = cache_->NewPFile(path);
    EXPECT_EQ(Contents(reopened.get()), (std::map<std::string, std::string>{{"a!0", "abc"}, {"b!0", expected}}));
}

// A working file that cannot be made when the first write comes is told once; the write fails
// and the stream keeps what it held.
TEST_F(PFileTest, AWorkingFileThatCannotBeMadeAtTheFirstWriteIsToldOnce) {
    auto pfile = cache_->NewPFile(WriteFile("w.qzb", BuildContainer({{"a!0", "abc"}})));
    ASSERT_FALSE(pfile->Failed());
    ASSERT_TRUE(Boxes().empty());
    // The folder went away and a file took its name.
    std::filesystem::remove_all(ProgramTempFolder);
    WriteFile("temp", "not a folder");
    TVFile a(pfile.get(), "a!0");
    EXPECT_EQ(a.Write("xyz", 3), -1);
    EXPECT_EQ(a.Write("xyz", 3), -1);
    EXPECT_EQ(TVFile(pfile.get(), "n!0").Write("new", 3), -1);
    EXPECT_EQ(pfile->TempFile, nullptr);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].rfind("一時ﾌｧｲﾙ " + ProgramTempFolder + "/KXR", 0), 0u) << Boxes()[0];
    EXPECT_EQ(ReadAll(pfile.get(), "a!0"), "abc");
    EXPECT_EQ(LastOpenResult, 0);
}

// Directories that other writers made list their names in any order and may repeat one: the
// directory comes out in name order, the later of two entries of one name winning.
TEST_F(PFileTest, DirectoriesOutOfOrderOrWithRepeatedNamesOpenInNameOrder) {
    const std::vector<FixtureEntry> entries = {{"z!0", "zz"},  {"b!0", "first b"}, {"a/c!0", "ac"},
                                               {"b!0", "second b"}, {"a!0", "a"},     {"m!1", "m"},
                                               {"b!0", "third b"},  {"0!0", "zero"}};
    auto pfile = cache_->NewPFile(WriteFile("o.qzb", BuildContainer(entries)));
    ASSERT_FALSE(pfile->Failed());
    EXPECT_EQ(pfile->FileNames(), (std::vector<std::string>{"0!0", "a!0", "a/c!0", "b!0", "m!1", "z!0"}));
    EXPECT_EQ(Contents(pfile.get()), (std::map<std::string, std::string>{{"0!0", "zero"},
                                                                          {"a!0", "a"},
                                                                          {"a/c!0", "ac"},
                                                                          {"b!0", "third b"},
                                                                          {"m!1", "m"},
                                                                          {"z!0", "zz"}}));
    // Streams opened in and out of order, and after an entry left, find their own names.
    TVFile m(pfile.get(), "m!1");
    TVFile a(pfile.get(), "a!0");
    pfile->DeleteFile("a/c!0");
    TVFile b(pfile.get(), "b!0");
    TVFile ac(pfile.get(), "a/c!0");
    EXPECT_EQ(m.GetSize(), 1);
    EXPECT_EQ(a.GetSize(), 1);
    EXPECT_EQ(b.GetSize(), 7);
    EXPECT_EQ(ac.GetSize(), 0);
    EXPECT_TRUE(pfile->HasFile("a/c!0"));
    EXPECT_TRUE(m.IsBound() && a.IsBound() && b.IsBound() && ac.IsBound());
}

// Names that share a long beginning and differ only far behind it, one that another begins
// with, one with a zero byte and ones with bytes above 0x7F still come out in byte order.
TEST_F(PFileTest, UnsortedNamesThatShareTheirBeginningOpenInByteOrder) {
    const std::string zero("Board/Page/x\0", 13);
    const std::vector<FixtureEntry> entries = {{"Board/Page/Picture12345678b!0", "b"},
                                               {"Board/Page/Picture12345678a!0", "a1"},
                                               {"Board/Page/x", "x"},
                                               {"Board/Page/Picture1!0", "1"},
                                               {zero, "x0"},
                                               {"Board/Page/\xC3\xA9!0", "e"},
                                               {"Board/Page/Picture12345678a!0", "a2"},
                                               {"Board/Page/z!0", "z"},
                                               {"Board/Page/", "page"}};
    auto pfile = cache_->NewPFile(WriteFile("p.qzb", BuildContainer(entries)));
    ASSERT_FALSE(pfile->Failed());
    EXPECT_EQ(pfile->FileNames(),
              (std::vector<std::string>{"Board/Page/", "Board/Page/Picture1!0",
                                        "Board/Page/Picture12345678a!0", "Board/Page/Picture12345678b!0",
                                        "Board/Page/x", zero, "Board/Page/z!0", "Board/Page/\xC3\xA9!0"}));
    EXPECT_EQ(ReadAll(pfile.get(), "Board/Page/Picture12345678a!0"), "a2");
    EXPECT_EQ(ReadAll(pfile.get(), zero), "x0");
    EXPECT_EQ(ReadAll(pfile.get(), "Board/Page/x"), "x");
}

TEST_F(PFileTest, RenamingAPartRenamesItsFilesAndItsDescendantsFiles) {
    auto pfile = cache_->NewPFile("");
    for (const char* name : {"a!0", "a!Effect", "a/c!0", "a/c/d!1", "ab!0", "x/a!0"}) {
        TVFile f(pfile.get(), name);
        f.WriteString(name);
    }
    pfile->RenameObjectFiles("a", "b");
    EXPECT_EQ(pfile->FileNames(),
              (std::vector<std::string>{"ab!0", "b!0", "b!Effect", "b/c!0", "b/c/d!1", "x/a!0"}));
    TVFile moved(pfile.get(), "b/c/d!1");
    EXPECT_EQ(moved.ReadString(), "a/c/d!1");

    // A part with no "!0" of its own still moves its other files and its descendants.
    pfile->DeleteFile("b!0");
    pfile->RenameObjectFiles("b", "z");
    EXPECT_EQ(pfile->FileNames(),
              (std::vector<std::string>{"ab!0", "x/a!0", "z!Effect", "z/c!0", "z/c/d!1"}));
}

// A part tree of one root with a page count and a path per part, for the container's questions.
class FakeOwner : public TPFileOwnerServices {
public:
    std::string GetPath(TObj* part) override { return paths[part]; }
    int PageCount(TObj*) override { return pages; }
    void ReopenKindFiles(TObj* part) override { reopened.push_back(part); }
    void ReleaseSoundDataDeep(TObj* part) override { released.push_back(part); }
    void FlushImageEditsDeep(TObj* part) override { flushed.push_back(part); }
    std::map<TObj*, std::string> paths;
    int pages = 2;
    std::vector<TObj*> reopened, released, flushed;
};

TObj* FakePart(int n) { return reinterpret_cast<TObj*>(static_cast<std::uintptr_t>(0x1000 * n)); }

TEST_F(PFileTest, PurgeClearsScratchWorkingCopiesAndLayersOfMissingPages) {
    FakeOwner owner;
    InstallPFileOwnerServices(&owner);
    auto pfile = cache_->NewPFile("");
    pfile->Owner = FakePart(1);
    const char* names[] = {"x!3i",       "x!i",         "x!3", "x!3a", "DrawData.1",
                           "DrawData.2", "DrawData.-1", "a*b", "q?",   "/"};
    for (const char* name : names) {
        TVFile f(pfile.get(), name);
        f.Write("data", 4);
    }
    pfile->PurgeCaches();
    std::vector<std::string> kept;
    for (const char* name : names)
        if (ReadAll(pfile.get(), name) == "data") kept.push_back(name);
    EXPECT_EQ(kept, (std::vector<std::string>{"x!3", "x!3a", "DrawData.1", "/"}));
    EXPECT_EQ(pfile->Entries().size(), 10u);  // cleared files keep their entries

    pfile->RemoveEmptyFiles();
    EXPECT_EQ(pfile->FileNames(), (std::vector<std::string>{"/", "DrawData.1", "x!3", "x!3a"}));
    EXPECT_EQ(owner.flushed, std::vector<TObj*>{FakePart(1)});
    EXPECT_EQ(owner.reopened, std::vector<TObj*>{FakePart(1)});
    InstallPFileOwnerServices(nullptr);
}

TEST_F(PFileTest, DeletingAPartsFilesWithOrWithoutItsDescendants) {
    FakeOwner owner;
    owner.paths[FakePart(2)] = "r/p";
    InstallPFileOwnerServices(&owner);
    auto pfile = cache_->NewPFile("");
    for (const char* name : {"r/p!0", "r/p!Icon", "r/p/c!0", "r/pq!0", "r!0"})
        TVFile(pfile.get(), name).Write("d", 1);
    pfile->DeleteObjectFiles(FakePart(2), false);
    EXPECT_EQ(pfile->FileNames(), (std::vector<std::string>{"r!0", "r/p/c!0", "r/pq!0"}));
    pfile->DeleteObjectFiles(FakePart(2), true);
    EXPECT_EQ(pfile->FileNames(), (std::vector<std::string>{"r!0", "r/pq!0"}));
    EXPECT_EQ(owner.released.size(), 2u);
    EXPECT_EQ(owner.reopened.size(), 2u);
    EXPECT_EQ(pfile->TempBlockMap, std::vector<std::uint32_t>{0b11000});  // the blocks of r/pq!0 and r!0
    InstallPFileOwnerServices(nullptr);
}

TEST_F(PFileTest, ClosingCutsTheMainFileAtItsRecordedLength) {
    const std::string path = WriteFile("cut.qzb", BuildContainer({{"a!0", std::string(9000, 'a')}}));
    auto pfile = cache_->NewPFile(path);
    ASSERT_FALSE(pfile->Failed());
    // A writer leaves whole 64 KB blocks in the cache; the file is cut back when it closes.
    FileM->WriteAt(pfile->MainFile.get(), "HEAD", 0, 4);
    pfile->RecordedLength = 5000;
    pfile.reset();
    const std::string after = ReadFile(path);
    EXPECT_EQ(after.size(), 5000u);
    EXPECT_EQ(after.substr(0, 4), "HEAD");
}

TEST_F(PFileTest, IconFieldsFollowTheStoredTable) {
    auto pfile = cache_->NewPFile("");
    std::vector<std::uint8_t> icon(2176);
    for (std::size_t i = 0; i < icon.size(); ++i) icon[i] = static_cast<std::uint8_t>(i);
    pfile->SetIcon(icon.data());
    ByteWriter w;
    w.U16(0).U16(1).U16(1).U8(32).U8(32).U8(0).U8(0).U16(0).U16(0).I32(2216).I32(22);
    w.I32(40).I32(32).I32(64).U16(1).U16(8).I32(0).I32(1024).Zeros(16);
    w.Raw(std::string(icon.begin(), icon.end()));
    EXPECT_EQ(Hex(std::string(pfile->Header.Bytes.begin(), pfile->Header.Bytes.begin() + 2238)),
              Hex(w.Bytes()));
}

}  // namespace
}  // namespace tallisk::test

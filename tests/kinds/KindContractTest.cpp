// What every kind relies on: which kind codes get kind data, relabelling between the two image
// kinds, copying a part's files, the write-through-scratch rule and the picture file rule.
#include <gtest/gtest.h>

#include <string>

#include "ImagePagesTestEnv.h"
#include "kinds/KindStorage.h"

namespace tallisk::test {
namespace {

// Checks the rules that parts and their kind data keep between them, by acting on parts through
// TObj calls and reading the resulting streams back from the container. The first tests follow the
// kind data itself through creation, relabelling and copying; the later ones call the record,
// picture file and alpha plane helpers directly. Stream names are the part's path, "!" and a
// suffix, so a test can plant a stream by hand and see how it is treated. Each test gets its own
// fixture and therefore its own board.
class KindContract : public ::testing::Test {
protected:
    ImageEnv env;
};

TEST_F(KindContract, ImageKindsGetImageDataControlsAndOldCodesNone) {
    for (std::int32_t kind : {KindImage, KindImage8}) {
        TObj* part = new TObj(env.board.get(), "p", kind, 0);
        EXPECT_NE(dynamic_cast<TImageObjData*>(part->KindData.get()), nullptr) << kind;
        // The kind data points back at its part, and that link has to name this very object.
        EXPECT_EQ(&part->KindData->Owner(), part);
    }
    for (std::int32_t kind : {KindControl, KindOldImage}) {
        TObj* part = new TObj(env.board.get(), "q", kind, 0);
        EXPECT_FALSE(part->KindData) << kind;
        // The tree's operations find nothing to do.
        part->SetSize(10, 10, nullptr);
        // These calls run with a null KindData, so TObj has to check for it before passing the
        // work on. The kind code must come out unchanged.
        part->CompressImageData(50);
        part->ReopenKindFiles();
        EXPECT_EQ(part->Kind, kind);
    }
}

TEST_F(KindContract, RelabellingBetweenTheImageKindsKeepsDataAndFiles) {
    TObj& part = env.AddImage("img", 2, 2, 2);
    env.Write(ImageEnv::Page(part, 0), PixelBytes({0xFF000001, 0xFF000002, 3, 4}));
    TKindData* before = part.KindData.get();
    part.ChangeKind(KindImage8, nullptr);
    EXPECT_EQ(part.Kind, KindImage8);
    // The same pointer means the kind data was kept, not rebuilt, so whatever state it holds
    // survives the change of label. The page bytes stay raw too, as the last check shows.
    EXPECT_EQ(part.KindData.get(), before);
    part.ChangeKind(KindImage, nullptr);
    EXPECT_EQ(part.KindData.get(), before);
    EXPECT_EQ(env.Read(ImageEnv::Page(part, 0)), PixelBytes({0xFF000001, 0xFF000002, 3, 4}));
}

TEST_F(KindContract, CopyingAThreePageImageTakesItsPagesCachesAndNamedFiles) {
    TObj& part = env.AddImage("img", 2, 2, 3);
    const std::string path = part.GetPath();
    for (int i = 0; i < 3; ++i) env.Write(ImageEnv::Page(part, i), PixelBytes({0xFF000000u + i, 0, 0, 0}));
    // Page numbers end at 2, so stream "!7" belongs to no page and must not follow the part into
    // the copy.
    env.Write(path + "!7", "stray");
    env.Write(path + "!Effect", "effect");
    env.Write(path + "!Icon", "icon");
    env.Write(path + "!1i", "stale cache");
    // An edit that has not been stored yet. Copying has to write it to page 0 first, or the copy
    // would get the older pixels. The source part's own page 0 changes as well.
    ImageData(part).EditImage = std::make_unique<TImg>(Solid(2, 2, 0xFF0000AA));

    auto* copy = new TObj(env.board.get(), part, true, -1);
    const std::string copied = copy->GetPath();
    ASSERT_NE(copied, path);
    // The edit image became page 0 before the copy; the other pages repeat it.
    EXPECT_EQ(env.Read(copied + "!0"), Fill(4, 0xFF0000AA));
    EXPECT_EQ(env.Read(copied + "!0"), env.Read(path + "!0"));
    for (const char* suffix : {"1", "2", "Effect", "Icon", "1i"})
        EXPECT_TRUE(env.Container().HasFile(copied + "!" + suffix)) << suffix;
    EXPECT_EQ(env.Read(copied + "!Effect"), "effect");
    EXPECT_FALSE(env.Container().HasFile(copied + "!7"));
    EXPECT_EQ(env.Read(copied + "!1i"), "") << "released caches are copied empty";
    EXPECT_EQ(copy->PageCount(), 3);
    // The copy must open streams under its own path. Sharing those of the source would let a
    // change to one part show up in the other.
    EXPECT_EQ(ImageData(*copy).GetPageFile(0, false).Name(), copied + "!0");
}

TEST_F(KindContract, AnUnchangedRecordIsWrittenOnlyOnce) {
    TObj& part = env.AddImage("rec", 2, 2);
    const auto record = [](TVFile& file) {
        file.WriteInt(7);
        file.WriteString("pen");
    };
    ASSERT_TRUE(WriteRecordThroughScratch(part, "0", record));
    const std::string name = part.GetPath() + "!0";
    EXPECT_EQ(env.Read(name), ByteWriter().I32(7).Str("pen").Bytes());
    const auto list = env.Container().FindExtentList(name);
    // Kept as a plain number before the second write, so the comparison holds whether a write
    // replaces the extent list or changes it in place.
    const std::uint64_t version = list->Version;
    ASSERT_TRUE(WriteRecordThroughScratch(part, "0", record));
    EXPECT_EQ(env.Container().FindExtentList(name)->Version, version);
    // The new record is shorter than the old one. The stream must end after its four bytes, with
    // nothing left of "pen".
    ASSERT_TRUE(WriteRecordThroughScratch(part, "0", [](TVFile& file) { file.WriteInt(8); }));
    EXPECT_EQ(env.Read(name), ByteWriter().I32(8).Bytes());
}

TEST_F(KindContract, PictureFilesAreToldRawOrStoredBySize) {
    struct Case {
        std::int64_t size;
        bool raw;
    };
    // A 3 x 2 part: raw pictures hold 24 bytes, or at most 4 for one value.
    for (const Case& c : {Case{0, true}, Case{4, true}, Case{5, false}, Case{24, true}, Case{23, false},
                          Case{25, false}, Case{6, false}})
        EXPECT_EQ(IsRawPictureSize(c.size, 3, 2), c.raw) << c.size;
}

TEST_F(KindContract, PictureFilesReadByTheirForm) {
    // Raw pixels written by hand.
    env.Write("pic", PixelBytes({1, 2, 3, 0xFF000004, 5, 6}));
    TVFile pic(&env.Container(), "pic");
    // Starts at -1 so that the 0 reported for a raw picture is seen to be set by the call.
    std::int32_t quality = -1;
    auto raw = ReadPictureFile(pic, 3, 2, &quality);
    EXPECT_EQ(quality, 0);
    // The picture is centred on the origin: left is -(3 / 2) = -1 and top is -(2 / 2) = -1, so
    // right is -1 + 3 = 2 and bottom is -1 + 2 = 1. Row 1, column 0 is then pixel 1 * 3 + 0 = 3,
    // the fourth one written.
    EXPECT_EQ(raw->PlaceRect, (IntRect{-1, -1, 2, 1}));
    EXPECT_EQ(raw->Row(1)[0], 0xFF000004u);
    // One value for every pixel.
    env.Write("pic", PixelBytes({0x80112233}));
    // `pic` has been open since before this write, so it must read the new bytes and not the
    // earlier ones.
    auto one = ReadPictureFile(pic, 3, 2, &quality);
    EXPECT_EQ(one->Row(1)[2], 0x80112233u);
    // The stored form, with its quality.
    TImg stored(3, 2);
    stored.Fill(0xFF445566);
    stored.SaveStored(pic, 70);
    auto back = ReadPictureFile(pic, 3, 2, &quality);
    EXPECT_EQ(quality, 100) << "one colour is stored without loss";
    EXPECT_EQ(back->Row(0)[0], 0xFF445566u);
    EXPECT_EQ(StoredPictureQuality(pic), 100);
    // The quality is the third byte, here 0x3C = 60, and counts only when a known mark letter
    // follows. With 'x' in that place the answer is -1.
    env.Write("pic", std::string("\0\0\x3Cq", 4));
    EXPECT_EQ(StoredPictureQuality(pic), 60);
    env.Write("pic", std::string("\0\0\x3Cx", 4));
    EXPECT_EQ(StoredPictureQuality(pic), -1);
}

TEST_F(KindContract, AlphaPlanesAreWalkedInsideTheirBytes) {
    struct Case {
        std::string plane;
        std::int64_t pixels;
        bool ink;
    };
    // A plane starts with its value twice and then the run length. In the second case five zero
    // pixels are followed by a 7, which is the sixth pixel and so is ink. In the seventh the run
    // of 6 already fills the picture, so the 5 after it is not looked at. An empty plane has no
    // ink.
    const Case cases[] = {
        {std::string("\0\0\x06", 3), 6, false},
        {std::string("\0\0\x05\x07", 4), 6, true},
        {std::string("\x09\x09\x02", 3), 2, true},
        {std::string("\0\0\xFF\x01\x00", 5), 256, false},
        {std::string("\0\0\xFF\xFF\x00\x01\x00\x00", 8), 65536, false},
        {std::string("\0\0\xFF\x01", 4), 300, false},  // the count is cut short
        {std::string("\0\0\x06\x05", 4), 6, false},    // bytes after the plane are not pixels
        {std::string(), 6, false},
    };
    for (const Case& c : cases) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(c.plane.data());
        EXPECT_EQ(StoredAlphaPlaneHasInk(data, c.plane.size(), 0, c.pixels), c.ink) << Hex(c.plane);
    }
}

}  // namespace
}  // namespace tallisk::test

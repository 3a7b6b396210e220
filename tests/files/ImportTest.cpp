/*
 * Imports files and checks which part each becomes: a picture, a series of pages, a board, a
 * launcher, an illustration, a table or a movie. A typical test writes its file into the temporary
 * folder, queues the answer a message box will need, calls ImportFileAsParts, then looks at the
 * board's children, the boxes shown and context.Preloaded. The context points to the board without
 * owning it, and a load-only call leaves its part in the context for the next call. The lock
 * prompt, metafile painter and media reader are installed just for the tests that need them.
 */
#include <memory>
#include <string>

#include "../kinds/MetafileBytes.h"
#include "FilesTestEnv.h"
#include "common/Password.h"
#include "container/PFile.h"
#include "files/BoardLock.h"
#include "files/Import.h"
#include "imaging/Image.h"
#include "kinds/MetaObjData.h"
#include "parts/ObjData.h"
#include "platform/Codec.h"
#include "platform/Files.h"
#include "platform/ServiceSlot.h"
#include "platform/Ui.h"
#include "platform/qt/QtMetafile.h"

namespace tallisk::test {
namespace {

// A GIF of 2 x 2 red pixels: the two-entry colour table (red, black) and four LZW-coded index 0s.
const std::string kRedGif(
    "GIF89a\x02\x00\x02\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x02\x00\x02\x00\x00"
    "\x02\x04\x04\x41\x10\x05\x00;",
    37);

// The kinds are registered by the base class before the board is made, and the board is destroyed
// before the base class unregisters them. A test that registers a further kind has to keep that
// order itself.
class ImportTest : public FilesEnv {
protected:
    // The view origin becomes (-400, -300), so the window point (400, 300) used by many tests is
    // the centre of the 800 x 600 board.
    ImportTest() { ShowWhole(context.Placement, *board); }
    // A picture file of one colour.
    std::string Picture(const std::string& name, std::int32_t w, std::int32_t h, std::uint32_t colour) {
        TImg image(w, h);
        image.Fill(colour);
        const std::string path = folder + "/" + name;
        // The size check keeps the subtraction from wrapping on short names. Just ".jpg" in lower
        // case selects JPEG; a name with another ending is written as PNG.
        const bool jpeg = name.size() > 4 && name.substr(name.size() - 4) == ".jpg";
        EXPECT_TRUE(jpeg ? image.SaveJpegFile(path, 90) : image.SavePngFile(path, true));
        return path;
    }
    // A page without an image gives 0, which is fully transparent and so cannot equal one of the
    // opaque colours the tests expect.
    static std::uint32_t CentrePixel(TObj& part, std::int32_t page) {
        auto image = part.KindData->ReadPageImage(page, part.Width, part.Height);
        return image ? image->Row(part.Height / 2)[part.Width / 2] : 0;
    }
    // Null stands for no child as well as for several, so a non-null result also proves that
    // nothing extra was added.
    TObj* OnlyChild() { return board->Children.size() == 1 ? board->Children[0].get() : nullptr; }

    std::unique_ptr<TObj> board = NewBoard(800, 600);
    TImportContext context;
};

// The series is 7, 8, 10: the gap at 9 does not end it, and img9.jpg stays out because its
// extension differs. Sorted as text, img10 would come before img7, so the page colours prove the
// order by number.
TEST_F(ImportTest, NumberedSeriesBecomesOnePartWithAPagePerPictureInNumberOrder) {
    Picture("img7.png", 40, 30, 0xFFFF0000);
    Picture("img8.png", 40, 30, 0xFF00FF00);
    Picture("img10.png", 20, 60, 0xFF0000FF);
    Picture("img9.jpg", 40, 30, 0xFFFFFFFF);
    // The answer has to be queued before the import, because the question is asked and answered
    // inside that call.
    ui.boxes.Answer(platform::mrYes);
    EXPECT_EQ(ImportFileAsParts(context, folder + "/img7.png", nullptr, AddCopy, 400, 300, false, 1), 0);
    ASSERT_EQ(ui.boxes.Shown().size(), 1u);
    EXPECT_NE(ui.boxes.Shown()[0].text.find("[ img7.png , img8.png ... ]"), std::string::npos);
    TObj* part = OnlyChild();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Name, "img7");
    ASSERT_EQ(part->PageCount(), 3);
    EXPECT_EQ(part->Width, 40);
    EXPECT_EQ(part->Height, 30);
    EXPECT_EQ(CentrePixel(*part, 0), 0xFFFF0000u);
    EXPECT_EQ(CentrePixel(*part, 1), 0xFF00FF00u);
    EXPECT_EQ(CentrePixel(*part, 2), 0xFF0000FFu);  // the narrow picture, padded to the first's size
}

// The import starts from the second picture, so the green pixel shows that a refusal loads the
// file that was named and not the first of its series.
TEST_F(ImportTest, RefusedSeriesLoadsTheOnePicture) {
    Picture("a1.png", 10, 10, 0xFFFF0000);
    Picture("a2.png", 10, 10, 0xFF00FF00);
    ui.boxes.Answer(platform::mrNo);
    ImportFileAsParts(context, folder + "/a2.png", nullptr, AddCopy, 400, 300, false, 1);
    ASSERT_NE(OnlyChild(), nullptr);
    EXPECT_EQ(OnlyChild()->PageCount(), 1);
    EXPECT_EQ(CentrePixel(*OnlyChild(), 0), 0xFF00FF00u);
}

TEST_F(ImportTest, PictureWithoutTrailingDigitsNeverAsks) {
    Picture("photo.png", 10, 10, 0xFF102030);
    // This neighbour would make a series if the name without digits counted as its start.
    Picture("photo1.png", 10, 10, 0xFF102030);
    ImportFileAsParts(context, folder + "/photo.png", nullptr, AddCopy, 400, 300, false, 1);
    EXPECT_TRUE(ui.boxes.Shown().empty());
    ASSERT_NE(OnlyChild(), nullptr);
    EXPECT_EQ(OnlyChild()->PageCount(), 1);
}

TEST_F(ImportTest, UnreadablePictureIsReportedAndNothingIsAdded) {
    const std::string path = folder + "/broken.png";
    ASSERT_TRUE(platform::WriteFileAtomically(path, "not a picture"));
    ImportFileAsParts(context, path, nullptr, AddCopy, 400, 300, false, 1);
    EXPECT_TRUE(board->Children.empty());
    ASSERT_EQ(ui.boxes.Shown().size(), 1u);
    EXPECT_EQ(ui.boxes.Shown()[0].text, "PNGﾌｧｲﾙ\r" + path + "\rの読み込みｴﾗｰが発生しました。");
}

// A picture is read by what it holds: a PNG named ".jpeg" and a JPEG named ".png" both arrive.
TEST_F(ImportTest, APictureNamedAsAnotherFormatIsReadByWhatItHolds) {
    TImg image(16, 12);
    image.Fill(0xFF2040C0);
    struct Case {
        const char* name;
        bool png;  // what the file holds
    };
    // The first and third cases are PNG data under JPEG names, the second JPEG data under a PNG
    // name.
    for (const Case c : {Case{"photo.jpeg", true}, Case{"shot.png", false}, Case{"scan.jpg", true}}) {
        SCOPED_TRACE(c.name);
        // Each round needs an empty board for OnlyChild to work. ShowWhole must follow, since the
        // context still points to the board just destroyed.
        board = NewBoard(800, 600);
        ShowWhole(context.Placement, *board);
        const std::string path = folder + "/" + c.name;
        ASSERT_TRUE(c.png ? image.SavePngFile(path, true) : image.SaveJpegFile(path, 100));
        EXPECT_EQ(ImportFileAsParts(context, path, nullptr, AddCopy, 400, 300, false, 1), 0);
        EXPECT_TRUE(ui.boxes.Shown().empty()) << ui.boxes.Shown()[0].text;
        ASSERT_NE(OnlyChild(), nullptr);
        EXPECT_EQ(OnlyChild()->Width, 16);
        const std::uint32_t centre = CentrePixel(*OnlyChild(), 0);
        // JPEG is lossy, so each channel may be off by 4: blue, the low byte, must lie within 188
        // to 196 and red within 28 to 36. Checking both ends of the pixel also catches swapped
        // channels.
        EXPECT_NEAR(static_cast<int>(centre & 0xFF), 0xC0, 4);
        EXPECT_NEAR(static_cast<int>((centre >> 16) & 0xFF), 0x20, 4);
    }
}

TEST_F(ImportTest, LoadOnlyKeepsThePartForTheNextPlacingImport) {
    const std::string path = Picture("pic.png", 12, 8, 0xFF00FF00);
    // The load-only flag is set here: the result 1 reports a loaded picture, and the part waits in
    // the context instead of going onto the board.
    EXPECT_EQ(ImportFileAsParts(context, path, nullptr, AddCopy, 0, 0, true, 0), 1);
    ASSERT_NE(context.Preloaded, nullptr);
    EXPECT_TRUE(board->Children.empty());
    // With the file gone, the second import can succeed only by using the kept part. It also has
    // to empty context.Preloaded, or a later import would place the same part again.
    ASSERT_TRUE(platform::RemoveFile(path));
    EXPECT_EQ(ImportFileAsParts(context, path, nullptr, AddCopy, 400, 300, false, 0), 0);
    EXPECT_EQ(context.Preloaded, nullptr);
    ASSERT_NE(OnlyChild(), nullptr);
    EXPECT_EQ(OnlyChild()->Width, 12);
}

// The page count the target starts with, and whether the import may still add to it.
struct PageLimitCase {
    std::int32_t pages;
    bool added;
};
class PageLimit : public ImportTest, public ::testing::WithParamInterface<PageLimitCase> {};

// A target of exactly 1000 pages still takes the picture, and 1001 is refused with a message. The
// bound differs from the drop with code 115 in DropListTest, which is already refused at 1000.
TEST_P(PageLimit, PageImportStopsAboveAThousandPages) {
    const std::string path = Picture("p.png", 10, 10, 0xFF000000);
    auto target = NewBoard(100, 100, GetParam().pages);
    // The target replaces the fixture's board as the open board, so the page limit is tested on
    // the board that receives the page.
    context.Placement.Board = target.get();
    ImportFileAsParts(context, path, target.get(), ImportAsPage, 0, 0, false, 0);
    EXPECT_EQ(!target->Children.empty(), GetParam().added);
    EXPECT_EQ(ui.boxes.Shown().empty(), GetParam().added);
}
INSTANTIATE_TEST_SUITE_P(Pages, PageLimit,
                         ::testing::Values(PageLimitCase{1000, true}, PageLimitCase{1001, false}));

// Writes board files with chosen header options and answers the password question from a script.
// The scripted lock is installed for the whole test, so its titles list also shows when no
// question was asked.
class BoardImport : public ImportTest {
protected:
    // A board file with one part "Inner", locked with `password` when it is not empty.
    std::string SavedBoard(const std::string& name, const std::string& password, std::uint32_t options) {
        auto saved = NewBoard(200, 100);
        // Passing the parent puts the part among its children, which own it, so the bare new needs
        // no delete.
        new TObj(saved.get(), "Inner", KindControl, 0x8000);
        // The extra options are added to the bits the new board already has, so its defaults stay
        // in the file.
        std::uint32_t bits = saved->PFile->Header.BoardOptions() | options;
        if (!password.empty()) {
            // Bit 24 marks the board as locked. The header receives the password's hash, not its
            // text, and the scripted lock checks its answer against the stored value.
            bits |= 1u << 24;
            const std::string digest = HashBoardPassword(password);
            std::copy(digest.begin(), digest.end(), saved->PFile->Header.RunPassword());
        }
        // Options and hash must be in the header before SaveDocument, which writes them out with
        // the board.
        saved->PFile->Header.SetBoardOptions(bits);
        const std::string path = folder + "/" + name;
        EXPECT_EQ(saved->SaveDocument(path, false, -1), 0);
        return path;
    }
    ScriptedLock lock;
};

TEST_F(BoardImport, BoardFileBecomesOnePartWithItsParts) {
    ImportFileAsParts(context, SavedBoard("b.bhn", "", 0), nullptr, AddCopy, 400, 300, false, 0);
    ASSERT_NE(OnlyChild(), nullptr);
    EXPECT_NE(OnlyChild()->FindChildByPath("Inner"), nullptr);
    EXPECT_TRUE(lock.titles.empty());
}

TEST_F(BoardImport, LockedBoardNeedsItsPassword) {
    const std::string path = SavedBoard("locked.bhn", "secret", 0);
    lock.answer = "wrong";
    ImportFileAsParts(context, path, nullptr, AddCopy, 400, 300, false, 0);
    EXPECT_TRUE(board->Children.empty());
    // One wrong answer ends the import: the question is not repeated. Its title carries the file
    // name without the folder.
    ASSERT_EQ(lock.titles.size(), 1u);
    EXPECT_EQ(lock.titles[0], "ﾊﾟｽﾜｰﾄﾞ入力 - locked.bhn");
    lock.answer = "secret";
    ImportFileAsParts(context, path, nullptr, AddCopy, 400, 300, false, 0);
    EXPECT_NE(OnlyChild(), nullptr);
}

// A board that forbids being brought into another board is a file like any other: a launcher opens it.
TEST_F(BoardImport, BoardThatForbidsImportBecomesALauncher) {
    // Bit 28 is the option that forbids the import. The board turns into a launcher without a
    // message, and none of its parts are brought in.
    const std::string path = SavedBoard("closed.bhn", "", 1u << 28);
    ImportFileAsParts(context, path, nullptr, AddCopy, 400, 300, false, 0);
    ASSERT_NE(OnlyChild(), nullptr);
    EXPECT_EQ(OnlyChild()->Kind, KindExe);
    EXPECT_EQ(OnlyChild()->FindChildByPath("Inner"), nullptr);
    EXPECT_TRUE(ui.boxes.Shown().empty());
}

// The size of the page, then the icon size expected for it.
struct LinkIconCase {
    std::int32_t w, h, tw, th;
};
class LinkIcon : public ::testing::TestWithParam<LinkIconCase> {};

TEST_P(LinkIcon, LongerSideAtMost256WithAFrame) {
    std::int32_t tw = 0, th = 0;
    LinkIconSize(GetParam().w, GetParam().h, tw, th);
    EXPECT_EQ(tw, GetParam().tw);
    EXPECT_EQ(th, GetParam().th);
}
// The expected sizes fit a longer side capped at 254 and then widened by 2, on that side alone.
// For 400 x 300 the height is 300 * 254 / 400 = 190.5, cut to 190, and the width 254 + 2 = 256.
// Smaller pages are not enlarged: 100 x 50 gives 102 x 50. When both sides are equal, the height
// gets the extra 2.
INSTANTIATE_TEST_SUITE_P(Sizes, LinkIcon,
                         ::testing::Values(LinkIconCase{400, 300, 256, 190}, LinkIconCase{100, 200, 100, 202},
                                           LinkIconCase{100, 50, 102, 50}, LinkIconCase{300, 300, 254, 256}));

// Code 118 with a board file: a launcher of the file whose icon shows the board's page, where the
// board was placed.
TEST_F(BoardImport, BoardAddedAsALinkBecomesALauncherWithItsPageAsIcon) {
    const std::string path = SavedBoard("linked.bhn", "", 0);
    // The drop name differs from the file name on purpose: the launcher is expected to be called
    // "linked", after the file.
    context.DropName = "Linked lesson";
    ImportFileAsParts(context, path, nullptr, AddWithShortcutMark, 500, 250, false, 0);
    TObj* link = OnlyChild();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Kind, KindExe);
    EXPECT_EQ(link->Name, "linked");
    EXPECT_EQ(link->Width, 202);  // a 200 x 100 board
    EXPECT_EQ(link->Height, 100);
    // The window point (500, 250) lies 100 right of the centre (400, 300) and 50 above it. Y grows
    // upwards on the board, so it is +50.
    EXPECT_DOUBLE_EQ(link->X, 100);
    EXPECT_DOUBLE_EQ(link->Y, 50);
    EXPECT_EQ(link->FindChildByPath("Inner"), nullptr);
}

// An icon of two rows, written from the file layout: a 24-bit image whose mask clears its top-left
// pixel, which is black as the icon's other black pixel is.
std::string TwoByTwoIcon() {
    // Builds the bytes in file order; the sizes and offsets written early must match what follows.
    // Changing the image size means changing the entry's length, the doubled height and the row
    // padding together.
    std::string ico;
    const auto u16 = [&ico](std::uint32_t v) {
        ico += static_cast<char>(v & 0xFF);
        ico += static_cast<char>((v >> 8) & 0xFF);
    };
    // The low half goes first, so the mask value 0x80 is written as the bytes 80 00 00 00. The top
    // bit of the first byte is the leftmost pixel.
    const auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    u16(0), u16(1), u16(1);
    // The character list keeps its zero bytes, which a plain string literal would end at.
    ico += std::string{2, 2, 0, 0};
    // The image data is 64 bytes: a 40-byte header, 16 bytes of colour rows and 8 of mask rows. It
    // starts at 22, after the 6-byte file header and this 16-byte entry.
    u16(1), u16(24), u32(40 + 16 + 8), u32(22);
    // The height is 4 for a two-row icon because colour rows and mask rows are counted together.
    u32(40), u32(2), u32(4), u16(1), u16(24);
    // The fields above fill 16 bytes of the header; six zero values of 4 bytes bring it to 40.
    for (int i = 0; i < 6; ++i) u32(0);
    // Colour rows, bottom first, 6 bytes padded to 8: bottom red, blue; top black, black.
    ico += std::string("\x00\x00\xFF\xFF\x00\x00\x00\x00", 8);
    ico += std::string(8, '\0');
    // Mask rows, bottom first: nothing clear below, the top-left pixel clear above.
    u32(0), u32(0x80);
    return ico;
}

TEST_F(ImportTest, AnIconBecomesAPictureWithItsTransparency) {
    const std::string path = folder + "/smile.ico";
    ASSERT_TRUE(platform::WriteFileAtomically(path, TwoByTwoIcon()));
    EXPECT_EQ(ImportFileAsParts(context, path, nullptr, AddCopy, 400, 300, false, 0), 0);
    TObj* part = OnlyChild();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Kind, KindImage);
    EXPECT_EQ(part->Name, "smile");
    ASSERT_EQ(part->Width, 2);
    ASSERT_EQ(part->Height, 2);
    const auto image = part->KindData->ReadPageImage(0, 2, 2);
    ASSERT_NE(image, nullptr);
    // Just the alpha is compared, since the colour of a fully transparent pixel does not matter.
    EXPECT_EQ(image->Row(0)[0] >> 24, 0u);     // cleared by the mask
    EXPECT_EQ(image->Row(0)[1], 0xFF000000u);  // black stays: the key is not black
    // The file stores the bottom row first, so its first colour row arrives as row 1. The bytes 00
    // 00 FF are blue, green, red, which makes this pixel red.
    EXPECT_EQ(image->Row(1)[0], 0xFFFF0000u);
    EXPECT_EQ(image->Row(1)[1], 0xFF0000FFu);
    EXPECT_TRUE(ui.boxes.Shown().empty());
}

TEST_F(ImportTest, AMetafileBecomesAnIllustration) {
    // The base fixture does not register this kind, so the test registers it and takes it away
    // again at the end.
    RegisterMetaKind();
    platform::QtMetafileService painter;
    // Declared after the painter, so it is destroyed first and does not outlive the service it
    // refers to.
    platform::ServiceInstallations services;
    services.Install<platform::MetafileService>(painter);
    const std::string path = folder + "/map.wmf";
    ASSERT_TRUE(
        platform::WriteFileAtomically(path, WmfFile(100, 50, 96, 4, {WmfRecord(0x041B, {40, 50, 10, 10})})));
    EXPECT_EQ(ImportFileAsParts(context, path, nullptr, AddCopy, 400, 300, false, 0), 0);
    TObj* part = OnlyChild();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Kind, KindWmf);
    EXPECT_EQ(part->Name, "map");
    EXPECT_EQ(part->Width, 100);
    EXPECT_EQ(part->Height, 50);
    // The board belongs to the fixture and would outlive the test body. Dropping it here destroys
    // its metafile part while the kind is still registered and the painter still exists.
    board.reset();
    UnregisterKindData(KindWmf);
}

// An icon or metafile that cannot be read is reported by its kind, and nothing is added.
TEST_F(ImportTest, UnreadableIconsAndMetafilesAreReported) {
    RegisterMetaKind();
    platform::QtMetafileService painter;
    platform::ServiceInstallations services;
    services.Install<platform::MetafileService>(painter);
    // All three files hold the same text, so the kind named in the message can come only from the
    // extension.
    for (const auto& [name, kind] :
         {std::pair{"broken.ico", "ICOﾌｧｲﾙ\r"}, std::pair{"broken.wmf", "WMFﾌｧｲﾙ\r"},
          std::pair{"broken.emf", "EMFﾌｧｲﾙ\r"}}) {
        // The whole list of texts is compared below, so the message of the previous round has to
        // go first.
        ui.boxes.Clear();
        const std::string broken = folder + "/" + name;
        ASSERT_TRUE(platform::WriteFileAtomically(broken, "not a picture"));
        EXPECT_EQ(ImportFileAsParts(context, broken, nullptr, AddCopy, 400, 300, false, 0), 0);
        EXPECT_TRUE(board->Children.empty()) << name;
        EXPECT_EQ(ui.boxes.Texts(),
                  std::vector<std::string>{std::string(kind) + broken + "\rの読み込みｴﾗｰが発生しました。"});
    }
    board.reset();
    UnregisterKindData(KindWmf);
}

// A GIF file that gives no frame is reported like any other unreadable picture, and no empty part
// is added; a readable one still becomes a part with its frame.
// A sound or MIDI file that the media reader refused as damaged (it told the user) adds nothing:
// no movie import of it and no launcher of it.
TEST_F(ImportTest, ASoundFileTheMediaReaderRefusesAddsNothing) {
    // Refuses both sound and MIDI, and counts movie calls so that a fallback to the movie import
    // would be noticed.
    struct Refusing final : TMediaImportServicesNone {
        Result Refuse() {
            Result r;
            r.Refused = true;
            return r;
        }
        Result ImportSound(const std::string&) override { return Refuse(); }
        Result ImportMidi(const std::string&) override { return Refuse(); }
        Result ImportMovie(const std::string&) override {
            ++movies;
            return {};
        }
        int movies = 0;
    } media;
    platform::ServiceInstallations installs;
    installs.Install<TMediaImportServices>(media);
    for (const char* name : {"cut.wav", "broken.mid"}) {
        SCOPED_TRACE(name);
        const std::string path = folder + "/" + name;
        ASSERT_TRUE(platform::WriteFileAtomically(path, "RIFF"));
        ImportFileAsParts(context, path, nullptr, AddCopy, 400, 300, false, 0);
        // An empty board also rules out a launcher, which would have been a child.
        EXPECT_TRUE(board->Children.empty());
    }
    EXPECT_EQ(media.movies, 0);
}

TEST_F(ImportTest, GifThatGivesNoFrameIsReportedAndNothingIsAdded) {
    // The three files are empty, not a GIF at all, and a GIF that ends before its first frame. The
    // last needs its explicit length of 13: taken as a plain literal it would stop at the first
    // zero byte, after 7 characters.
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"empty.gif", ""},
                                      {"text.gif", "not a picture"},
                                      {"cut.gif", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13)}}) {
        ui.boxes.Clear();
        const std::string broken = folder + "/" + name;
        ASSERT_TRUE(platform::WriteFileAtomically(broken, bytes));
        EXPECT_EQ(ImportFileAsParts(context, broken, nullptr, AddCopy, 400, 300, false, 0), 0);
        EXPECT_TRUE(board->Children.empty()) << name;
        EXPECT_EQ(ui.boxes.Texts(),
                  std::vector<std::string>{"GIFﾌｧｲﾙ\r" + broken + "\rの読み込みｴﾗｰが発生しました。"})
            << name;
    }
    ui.boxes.Clear();
    const std::string red = folder + "/red.gif";
    // The readable file is the counter-check: without it, an import that refused every GIF would
    // pass too.
    ASSERT_TRUE(platform::WriteFileAtomically(red, kRedGif));
    ImportFileAsParts(context, red, nullptr, AddCopy, 400, 300, false, 0);
    EXPECT_TRUE(ui.boxes.Texts().empty());
    ASSERT_NE(OnlyChild(), nullptr);
    EXPECT_EQ(OnlyChild()->PageCount(), 1);
    EXPECT_EQ(CentrePixel(*OnlyChild(), 0), 0xFFFF0000u);
}

TEST_F(ImportTest, CsvBecomesATableOfAHundredPixelsAColumn) {
    std::string rows;
    // Each row starts with its own number, so the "0" expected as the first text line shows that
    // the first row was kept as data and not dropped as a heading.
    for (int r = 0; r < 10; ++r) rows += std::to_string(r) + ",2,3\r\n";
    const std::string path = folder + "/data.csv";
    ASSERT_TRUE(platform::WriteFileAtomically(path, rows));
    EXPECT_EQ(ImportFileAsParts(context, path, nullptr, AddCopy, 400, 300, false, 0), 0);
    TObj* table = OnlyChild();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Kind, KindTable);
    EXPECT_EQ(table->Name, "data");
    // Three columns of 100 pixels each.
    EXPECT_EQ(table->Width, 300);
    EXPECT_EQ(table->Height, 312);
    EXPECT_EQ(platform::Utf16ToUtf8(table->GetFirstTextLine()), "0");
}

}  // namespace
}  // namespace tallisk::test

namespace tallisk::test {
namespace {

// Hands back a movie part of the size the test chose and records each path it was asked for. It
// occupies the media service slot for as long as it lives, so no file is actually played or read.
class FakeMovies final : public TMediaImportServicesNone {
public:
    FakeMovies() { platform::SlotOf<TMediaImportServices>().installed = this; }
    ~FakeMovies() override { platform::SlotOf<TMediaImportServices>().installed = nullptr; }
    Result ImportMovie(const std::string& path) override {
        asked.push_back(path);
        Result result;
        result.HadStream = true;
        // The part is made without a parent, so the result owns it until the import takes it over.
        result.Part = std::make_unique<TObj>(nullptr, "movie", KindControl, -1);
        result.Part->Width = width;
        result.Part->Height = height;
        // Set on purpose, so the test can see the import clear it.
        result.Part->Local = true;
        return result;
    }
    std::int32_t width = 0, height = 0;
    std::vector<std::string> asked;
};

// The movie's size and the scale expected for each side.
struct MovieCase {
    std::int32_t width, height;
    double sx, sy;
};
class MovieImport : public ImportTest, public ::testing::WithParamInterface<MovieCase> {
protected:
    FakeMovies movies;
};

// Each side is scaled by itself against the 800 x 600 board, so proportions may change: 2000 x 500
// gets 800 / 2000 = 0.4 across but stays at 1 down, and a height of 1000 gives 600 / 1000 = 0.6. A
// movie that fits is not enlarged.
TEST_P(MovieImport, LargerThanTheBoardIsScaledPerSide) {
    movies.width = GetParam().width;
    movies.height = GetParam().height;
    // The clip is not written to disk, as the fake just notes its path. A load-only import of a
    // movie returns 2, where a picture returns 1.
    EXPECT_EQ(ImportFileAsParts(context, folder + "/clip.mp4", nullptr, AddCopy, 0, 0, true, 0), 2);
    ASSERT_NE(context.Preloaded, nullptr);
    EXPECT_DOUBLE_EQ(context.Preloaded->ScaleX, GetParam().sx);
    EXPECT_DOUBLE_EQ(context.Preloaded->ScaleY, GetParam().sy);
    EXPECT_FALSE(context.Preloaded->Local);
    // Comparing the whole list also proves that the movie was requested just once.
    EXPECT_EQ(movies.asked, std::vector<std::string>{folder + "/clip.mp4"});
}
INSTANTIATE_TEST_SUITE_P(Sizes, MovieImport,
                         ::testing::Values(MovieCase{2000, 500, 0.4, 1}, MovieCase{2000, 1000, 0.4, 0.6},
                                           MovieCase{640, 480, 1, 1}));

}  // namespace
}  // namespace tallisk::test

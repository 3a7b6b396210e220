#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FilesTestEnv.h"
#include "ScopedEnv.h"
#include "board/BoardNeighbours.h"
#include "board/QzExe.h"
#include "board/SettingsFiles.h"
#include "common/Shortcutfile.h"
#include "container/File.h"
#include "files/AddOrReplace.h"
#include "files/DropDialogs.h"
#include "files/DropList.h"
#include "files/LinkServices.h"
#include "files/Open.h"
#include "imaging/Image.h"
#include "kinds/TextObjData.h"
#include "platform/Files.h"
#include "platform/Ui.h"

namespace tallisk::test {
namespace {

// The add/replace panel, answering what the test chose.
class ScriptedPanel final : public TDropDialogsNone {
public:
    ScriptedPanel() { platform::SlotOf<TDropDialogs>().installed = this; }
    ~ScriptedPanel() override { platform::SlotOf<TDropDialogs>().installed = nullptr; }
    bool PanelVisible() override { return visible; }
    TAddReplaceAnswer AskAddOrReplace(const TAddReplaceParts& parts) override {
        ++asked;
        seen = parts;
        sourceName = parts.Source ? parts.Source->Name : "";
        return answer;
    }
    TAddReplaceAnswer answer;
    TAddReplaceParts seen;
    std::string sourceName;
    bool visible = false;
    std::int32_t asked = 0;
};

// The settings dialog, counting how often it was shown.
class SettingsDialogSpy final : public TBoardSettingsDialogNone {
public:
    SettingsDialogSpy() { platform::SlotOf<TBoardSettingsDialog>().installed = this; }
    ~SettingsDialogSpy() override { platform::SlotOf<TBoardSettingsDialog>().installed = nullptr; }
    void ShowSettingsDialog() override { ++shown; }
    std::int32_t shown = 0;
};

// The board's pages as the drawing module adds them: after the current one, shown.
class PageInserter final : public TDrawingModuleServicesNone {
public:
    PageInserter() { SetDrawingModuleServices(this); }
    ~PageInserter() override { SetDrawingModuleServices(nullptr); }
    void InsertBoardPage(TObj* part, bool, bool go) override {
        ++inserted;
        const std::int32_t at = part->CurPage + 1;
        part->InsertPage(at, "", part->NewPageId());
        if (go) part->ChangePagePos(nullptr, -1, at);
    }
    std::int32_t inserted = 0;
};

class DropListTest : public FilesEnv {
protected:
    DropListTest() {
        ShowWhole(context.Placement, *board);
        engine.MiscFlags = 0;
        open.Save = &save;
        save.Board = board.get();
        open.SetCurrentBoard = [this](std::unique_ptr<TObj> next) { opened = std::move(next); };
    }
    void Drop(const std::vector<std::string>& files, TObj* target = nullptr) {
        ProcessDroppedFiles(context, &open, files, target, 400, 300);
    }
    std::string Picture(const std::string& name) {
        TImg image(20, 10);
        image.Fill(0xFF336699u);
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(image.SavePngFile(path, true));
        return path;
    }
    std::vector<std::string> ChildNames() const {
        std::vector<std::string> names;
        for (const auto& child : board->Children) names.push_back(child->Name);
        return names;
    }

    std::unique_ptr<TObj> board = NewBoard(800, 600);
    TImportContext context;
    TQzExeDM engine;
    ScriptedPanel panel;
    SettingsDialogSpy settingsDialog;
    PageInserter pages;
    TSaveContext save;
    TOpenContext open;
    std::unique_ptr<TObj> opened;
};

// Several dropped pictures are all added at the drop point without the series question; a single
// picture of a series asks it.
TEST_F(DropListTest, SeveralPicturesNeverAskForASeriesOneDoes) {
    const std::vector<std::string> files = {Picture("s1.png"), Picture("s2.png"), Picture("s3.png")};
    ProcessDroppedFiles(context, nullptr, files, nullptr, 500, 250);
    EXPECT_EQ(ChildNames(), (std::vector<std::string>{"s1", "s2", "s3"}));
    EXPECT_TRUE(ui.boxes.Shown().empty());
    for (const auto& child : board->Children) EXPECT_DOUBLE_EQ(child->X, 100);
    EXPECT_EQ(context.Preloaded, nullptr);

    ui.boxes.Answer(platform::mrYes);
    ProcessDroppedFiles(context, nullptr, {files[1], ""}, nullptr, 400, 300);
    ASSERT_EQ(ui.boxes.Shown().size(), 1u);
    ASSERT_EQ(board->Children.size(), 4u);
    std::int32_t series = 0;
    for (const auto& child : board->Children) series += child->PageCount() == 3 ? 1 : 0;
    EXPECT_EQ(series, 1);
}

TEST_F(DropListTest, UnreadableFirstFileEndsTheDrop) {
    const std::string broken = folder + "/broken.png";
    ASSERT_TRUE(platform::WriteFileAtomically(broken, "not a picture"));
    ProcessDroppedFiles(context, nullptr, {broken, Picture("fine.png")}, nullptr, 400, 300);
    EXPECT_TRUE(board->Children.empty());
    ASSERT_EQ(ui.boxes.Shown().size(), 1u);  // the picture's read error
    EXPECT_NE(ui.boxes.Shown()[0].text.find(broken), std::string::npos);
}

// With the settings asking, the panel chooses: a replacement of the selected part takes only the
// first file; a page code takes every file.
TEST_F(DropListTest, ThePanelsChoiceIsWhatHappensToTheDroppedFiles) {
    engine.MiscFlags = 1 << 5;
    TObj& box = NewPart(board.get(), "Box", KindImage, 100, 100);
    const std::vector<std::string> files = {Picture("p1.png"), Picture("q.png")};

    panel.answer = {-1, 0};
    Drop(files, &box);
    EXPECT_EQ(panel.asked, 1);
    EXPECT_EQ(panel.sourceName, "p1");
    EXPECT_EQ(panel.seen.Target, &box);
    EXPECT_EQ(panel.seen.Current, board.get());
    EXPECT_TRUE(panel.seen.Preloaded);
    EXPECT_EQ(ChildNames(), (std::vector<std::string>{"Box"}));  // nothing chosen, nothing added
    EXPECT_EQ(context.Preloaded, nullptr);

    panel.answer = {128, 0};
    Drop(files, &box);
    ASSERT_EQ(box.Children.size(), 2u);
    EXPECT_EQ(box.Children[0]->Name, "p1");
    EXPECT_EQ(box.Children[1]->Name, "q");

    // A panel already on screen discards the drop.
    panel.visible = true;
    Drop(files);
    EXPECT_EQ(panel.asked, 2);
    EXPECT_EQ(board->Children.size(), 1u);
    panel.visible = false;

    // Without the setting the plain add runs, unless the drop goes into the selected part.
    engine.MiscFlags = 0;
    Drop({files[1]});
    EXPECT_EQ(panel.asked, 2);
    EXPECT_EQ(ChildNames(), (std::vector<std::string>{"Box", "q"}));
}

// Code 122 with several files: each further file goes onto a new page as its background.
TEST_F(DropListTest, SeveralBackgroundsEachTakeANewPage) {
    engine.MiscFlags = 1 << 5;
    panel.answer = {AddAsBackground, 0};
    Drop({Picture("a1.png"), Picture("b.png"), Picture("c.png")});
    EXPECT_EQ(pages.inserted, 2);
    EXPECT_EQ(board->PageCount(), 3);
    EXPECT_EQ(board->Children.size(), 3u);
}

// Code 130: the last file becomes the board; nothing is imported into the old one.
TEST_F(DropListTest, ReplacingEverythingOpensTheLastFileAsTheBoard) {
    engine.MiscFlags = 1 << 5;
    panel.answer = {ImportAsNewBoard, 0};
    Drop({Picture("first.png"), Picture("last.png")});
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Name, "last");
    EXPECT_TRUE(board->Children.empty());
    EXPECT_EQ(context.Preloaded, nullptr);
}

// Page-adding codes stop at 1000 pages with the message.
TEST_F(DropListTest, PagesAreNotAddedPastAThousand) {
    engine.MiscFlags = 1 << 5;
    panel.answer = {115, 0};
    while (board->PageCount() < 1000) board->InsertPage(board->PageCount(), "", -1);
    Drop({Picture("page.png")});
    ASSERT_EQ(ui.boxes.Shown().size(), 1u);
    EXPECT_EQ(ui.boxes.Shown()[0].text, "すでにページ数が1000以上のため追加出来ません。");
    EXPECT_EQ(board->PageCount(), 1000);
    EXPECT_TRUE(board->Children.empty());
}

// A dropped presentation adds a blank last page and opens in its own program; the other files and
// the panel are left alone.
TEST_F(DropListTest, APresentationAddsABlankLastPageAndOpensBesideTheBoard) {
    board->InsertPage(1, "", -1);
    engine.MiscFlags = 1 << 5;
    const std::string talk = folder + "/talk.pptx";
    ASSERT_TRUE(platform::WriteFileAtomically(talk, "slides"));
    Drop({Picture("before.png"), talk});
    EXPECT_EQ(panel.asked, 0);
    EXPECT_TRUE(board->Children.empty());
    EXPECT_EQ(pages.inserted, 1);
    EXPECT_EQ(board->PageCount(), 3);
    EXPECT_EQ(board->CurPage, 2);
    ASSERT_NE(FileM, nullptr);
    EXPECT_EQ(FileM->LaunchQueue().Entries(), (std::vector<std::string>{talk, ""}));
}

// A dropped settings file is read (with its board size) and the settings dialog shows it.
TEST_F(DropListTest, ASettingsFileIsLoadedAndShown) {
    const ScopedEnv documents("XDG_DOCUMENTS_DIR", folder.c_str());
    engine.Settings.BoardSizeW = 1024;
    const std::string settings = folder + "/mine.qzs";
    ASSERT_TRUE(SaveSettingsFile(engine, settings, false));
    engine.Settings.BoardSizeW = 640;
    Drop({Picture("ignored.png"), settings});
    EXPECT_EQ(engine.Settings.BoardSizeW, 1024);
    EXPECT_EQ(settingsDialog.shown, 1);
    EXPECT_TRUE(board->Children.empty());
}

// With a chosen code other than the add, a shortcut brings its target; with the add, the shortcut
// itself becomes a launcher.
TEST_F(DropListTest, AShortcutBringsItsTargetUnlessPlainlyAdded) {
    const std::string picture = Picture("shot.png");
    TShortcutInfo info;
    info.Target = picture;
    const std::string link = folder + "/shot.desktop";
    ASSERT_TRUE(WriteShortcut(info, link, false));
    EXPECT_EQ(ShortcutTarget(link), picture);

    Drop({link});
    ASSERT_EQ(board->Children.size(), 1u);
    EXPECT_EQ(board->Children[0]->Kind, KindExe);

    engine.MiscFlags = 1 << 5;
    panel.answer = {AddCopy, 0};
    Drop({link});
    ASSERT_EQ(board->Children.size(), 2u);
    EXPECT_EQ(board->Children[1]->Kind, KindImage);
    EXPECT_EQ(board->Children[1]->Width, 20);
}

// A downloader that writes the picture it was given for any URL, or fails.
class FakeDownloads final : public TUrlDownloadNone {
public:
    FakeDownloads() { platform::SlotOf<TUrlDownload>().installed = this; }
    ~FakeDownloads() override { platform::SlotOf<TUrlDownload>().installed = nullptr; }
    bool DownloadUrlToFile(const std::string& url, const std::string& path) override {
        asked.push_back(url);
        if (reply.empty()) return false;
        written = path;
        return platform::WriteFileAtomically(path, reply);
    }
    std::string reply;
    std::string written;
    std::vector<std::string> asked;
};

class ForeignDropTest : public DropListTest {
protected:
    std::string PngBytes(std::int32_t w, std::int32_t h) {
        TImg image(w, h);
        image.Fill(0xFF336699u);
        EXPECT_TRUE(image.SavePngFile(folder + "/reply.png", true));
        return platform::ReadWholeFile(folder + "/reply.png");
    }
    static std::shared_ptr<TImg> HalfSeen(std::int32_t w, std::int32_t h) {
        auto picture = std::make_shared<TImg>(w, h);
        picture->Fill(0x80AA5500u);
        return picture;
    }
    TObj* Only() { return board->Children.size() == 1 ? board->Children[0].get() : nullptr; }

    FakeDownloads downloads;
};

// What a drop from another program becomes, without the panel: a picture (opaque), a text, a link.
TEST_F(ForeignDropTest, PicturesTextsAndLinksBecomeTheirParts) {
    context.DropPicture = HalfSeen(30, 20);
    Drop({kDropPictureEntry});
    TObj* picture = Only();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Name, "Image");
    EXPECT_EQ(picture->Kind, KindImage);
    EXPECT_EQ(picture->Width, 30);
    EXPECT_EQ(picture->Height, 20);
    EXPECT_DOUBLE_EQ(picture->X, 0);
    EXPECT_DOUBLE_EQ(picture->Y, 0);
    const auto image = picture->KindData->ReadPageImage(0, 30, 20);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Row(10)[15], 0xFFAA5500u);
    EXPECT_EQ(context.DropPicture, nullptr) << "the drop's picture outlived its processing";
    picture->RemoveFromParent(-1, nullptr);

    Drop({std::string(kDropTextPrefix) + "こんにちは"});
    ASSERT_NE(Only(), nullptr);
    EXPECT_EQ(Only()->Kind, KindText);
    EXPECT_EQ(Only()->Name, "Text");
    EXPECT_EQ(Only()->Text, "こんにちは");
    Only()->RemoveFromParent(-1, nullptr);

    context.DropName = "lesson";
    Drop({std::string(kDropUrlPrefix) + "http://example.com/notes.html"});
    ASSERT_NE(Only(), nullptr);
    EXPECT_EQ(Only()->Kind, KindExe);
    EXPECT_EQ(Only()->Name, "lesson");
    EXPECT_NE(Only()->ExprSource.find("http://example.com/notes.html"), std::string::npos);
    EXPECT_TRUE(downloads.asked.empty()) << "a web page is no picture to download";
    EXPECT_TRUE(context.DropName.empty());
    EXPECT_TRUE(ui.boxes.Shown().empty());
}

TEST_F(ForeignDropTest, AnHttpsLinkIsExplainedAndBecomesALink) {
    Drop({std::string(kDropUrlPrefix) + "https://example.com/photo.png"});
    EXPECT_EQ(ui.boxes.Texts(),
              std::vector<std::string>{
                  "https:// からのファイルドラッグには対応していません。リンクとして追加します。\r"
                  "画像として読み込む場合は一度ファイルに保存してから読み込んで下さい。"});
    ASSERT_NE(Only(), nullptr);
    EXPECT_EQ(Only()->Name, "Link");
    EXPECT_EQ(Only()->Kind, KindExe);
    EXPECT_TRUE(downloads.asked.empty());
}

// An http picture is downloaded whole (query and all), named from its path and read by its
// extension in any case; the downloaded file does not stay behind.
TEST_F(ForeignDropTest, AnHttpPictureIsDownloadedAndNamedAfterItsFile) {
    downloads.reply = PngBytes(12, 8);
    Drop({std::string(kDropUrlPrefix) + "http://example.com/pics/photo.PNG?size=2"});
    EXPECT_EQ(downloads.asked, std::vector<std::string>{"http://example.com/pics/photo.PNG?size=2"});
    ASSERT_NE(Only(), nullptr);
    EXPECT_EQ(Only()->Name, "photo");
    EXPECT_EQ(Only()->Kind, KindImage);
    EXPECT_EQ(Only()->Width, 12);
    EXPECT_FALSE(downloads.written.empty());
    EXPECT_FALSE(platform::FileExists(downloads.written));
    Only()->RemoveFromParent(-1, nullptr);

    // A download that fails leaves a link.
    downloads.reply.clear();
    Drop({std::string(kDropUrlPrefix) + "http://example.com/gone.jpg"});
    ASSERT_NE(Only(), nullptr);
    EXPECT_EQ(Only()->Kind, KindExe);
    EXPECT_EQ(Only()->Name, "Link");
    EXPECT_TRUE(ui.boxes.Shown().empty());
}

// A downloaded GIF that gives no frame is reported like any other unreadable download and
// leaves a link, not an empty picture.
TEST_F(ForeignDropTest, AnHttpGifThatGivesNoFrameIsReportedAndLeavesALink) {
    downloads.reply = "not a picture";
    Drop({std::string(kDropUrlPrefix) + "http://example.com/anim.gif"});
    ASSERT_FALSE(downloads.written.empty());
    EXPECT_EQ(ui.boxes.Texts(),
              std::vector<std::string>{downloads.written + "\rの読み込みｴﾗｰが発生しました。"});
    ASSERT_NE(Only(), nullptr);
    EXPECT_EQ(Only()->Kind, KindExe);
    EXPECT_EQ(Only()->Name, "Link");
}

TEST(UrlPartName, IsTheLastPathPieceWithoutExtensionOrFile) {
    const struct {
        const char *url, *name;
    } cases[] = {
        {"http://host/a/photo.PNG?x=1/y.png", "photo"},
        {"http://host/a/b.c/photo", "photo"},
        {"http://host/", ""},
        {"no-slash", "file"},
        {"c:\\pics\\cat.bmp", "cat"},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlPartName(c.url), c.name) << c.url;
}

// The drop list holds one entry of the drop: a picture before a link before a text.
TEST_F(ForeignDropTest, AForeignDropQueuesItsFirstUsableThing) {
    std::vector<std::string> pending = {"old.png"};
    open.PendingDrops = &pending;
    TForeignDrop drop;
    drop.Picture = HalfSeen(4, 4);
    drop.Url = "http://example.com/a.png";
    drop.Text = "a text";
    drop.Name = "cat";
    ASSERT_TRUE(QueueForeignDrop(context, open, drop));
    EXPECT_EQ(pending, std::vector<std::string>{kDropPictureEntry});
    EXPECT_NE(context.DropPicture, nullptr);
    EXPECT_EQ(context.DropName, "cat");

    drop.Picture.reset();
    ASSERT_TRUE(QueueForeignDrop(context, open, drop));
    EXPECT_EQ(pending, std::vector<std::string>{"*1http://example.com/a.png"});
    EXPECT_EQ(context.DropPicture, nullptr);
    drop.Url.clear();
    ASSERT_TRUE(QueueForeignDrop(context, open, drop));
    EXPECT_EQ(pending, std::vector<std::string>{"*2a text"});
    drop.Text.clear();
    EXPECT_FALSE(QueueForeignDrop(context, open, drop));
}

// A drop on a slot past the last page of the page list adds blank pages up to it and lands there,
// at the point of the thumbnail (y up on the board); no slot under the pointer takes nothing.
TEST_F(ForeignDropTest, APageListDropLandsOnItsPageAddingPagesUpToIt) {
    ProcessPageListDrop(context, {Picture("cat.png")}, -1, 10, 20);
    EXPECT_TRUE(board->Children.empty());
    EXPECT_EQ(board->PageCount(), 1);

    ProcessPageListDrop(context, {Picture("cat.png"), std::string(kDropTextPrefix) + "memo"}, 2, 30, 40);
    EXPECT_EQ(board->PageCount(), 3);
    ASSERT_EQ(board->Children.size(), 2u);
    for (const auto& child : board->Children) {
        const TPlacement* placement = child->FindPlacement(2);
        ASSERT_NE(placement, nullptr) << child->Name;
        EXPECT_DOUBLE_EQ(placement->X, 30) << child->Name;
        EXPECT_DOUBLE_EQ(placement->Y, -40) << child->Name;
        EXPECT_EQ(child->FindPlacement(0), nullptr) << child->Name;
    }
    EXPECT_EQ(board->Children[0]->Name, "cat");
    EXPECT_EQ(board->Children[1]->Name, "Text");
}

TEST_F(DropListTest, ADraggedOutPartIsNamedAfterTheBoardsDocumentOrItself) {
    TObj& child = NewPart(board.get(), "Cat", KindImage, 10, 10);
    const struct {
        const TObj* part;
        const char* document;
        const char* file;
    } cases[] = {
        {board.get(), "/home/t/lesson.jpeg", "lesson_0303_090507.jpeg"},
        {board.get(), "", "board_0303_090507.jpeg"},
        {&child, "/home/t/lesson.jpeg", "Cat_0303_090507.jpeg"},
    };
    for (const auto& c : cases) EXPECT_EQ(DragOutFileName(*c.part, c.document, 3, 3, 9, 5, 7), c.file);
    EXPECT_EQ(DragOutFileName(*board, "/t/year.end.jpeg", 12, 31, 23, 59, 58), "year.end_1231_235958.jpeg");
}

// The edit panel's part commands: every add/replace code is the add operation's to carry out.
class AddCodes final : public TBoardPartCommandsNone {
public:
    AddCodes() { platform::SlotOf<TBoardPartCommands>().installed = this; }
    ~AddCodes() override { platform::SlotOf<TBoardPartCommands>().installed = nullptr; }
    std::int32_t RunObjMenuCommand(TObj*, std::int32_t, std::int32_t code) override { return code; }
};

// A part of the board dragged out and let go over the board again: onto another part the panel
// asks and its choice is carried out, the part moving; onto the board itself, or the page onto a
// part, nothing is placed and the part panel is to show.
TEST_F(DropListTest, APartLetGoOverItsBoardAgainGoesIntoThePartItLandsOn) {
    AddCodes codes;
    TObj& frame = NewPart(board.get(), "frame", KindControl, 300, 200);
    TObj& cat = NewPart(board.get(), "cat", KindImage, 40, 30);
    bool miniPanel = false;

    EXPECT_EQ(DropDraggedPart(context, cat, board.get(), 400, 300, miniPanel), nullptr);
    EXPECT_TRUE(miniPanel);
    EXPECT_EQ(panel.asked, 0);
    EXPECT_EQ(board->Children.size(), 2u) << "the board got a copy";

    EXPECT_EQ(DropDraggedPart(context, *board, &frame, 400, 300, miniPanel), nullptr);
    EXPECT_TRUE(miniPanel) << "the page dropped onto a part";
    EXPECT_EQ(panel.asked, 0);

    panel.answer.Code = -1;
    EXPECT_EQ(DropDraggedPart(context, cat, &frame, 400, 300, miniPanel), nullptr);
    EXPECT_FALSE(miniPanel);
    EXPECT_EQ(panel.asked, 1);
    EXPECT_EQ(panel.seen.Source, &cat);
    EXPECT_EQ(panel.seen.Target, &frame);
    EXPECT_EQ(panel.seen.Board, board.get());
    EXPECT_FALSE(panel.seen.Preloaded);
    EXPECT_TRUE(frame.Children.empty()) << "cancelled, yet something happened";

    panel.answer.Code = AddToBoard;
    TObj* made = DropDraggedPart(context, cat, &frame, 400, 300, miniPanel);
    // Code 0 adds a copy to the target's board, which stands for the dragged part from then on.
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(board->ContainsPart(made));
    EXPECT_EQ(made->Name.rfind("cat", 0), 0u) << made->Name;
    std::vector<std::string> names = ChildNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{made->Name, "frame"})) << "the dragged part stayed";
}

// A part dragged onto a page of the page list: onto a page that does not show it, the part itself
// is placed there at the drop point; onto one that does, a copy; past the last page, pages are
// added up to it; no page under the pointer takes nothing.
TEST_F(DropListTest, APartDraggedOntoAListPageIsPlacedThereOnceThenCopied) {
    board = NewBoard(800, 600, 2);
    ShowWhole(context.Placement, *board);
    TObj& cat = NewPart(board.get(), "cat", KindImage, 40, 30);
    ASSERT_NE(cat.FindPlacement(0), nullptr);

    DropDraggedPartOnPage(context, cat, -1, 10, 20);
    EXPECT_EQ(board->PageCount(), 2);
    EXPECT_EQ(cat.FindPlacement(1), nullptr);

    DropDraggedPartOnPage(context, cat, 1, 30, 40);
    ASSERT_EQ(board->Children.size(), 1u) << "a copy where the part itself belongs";
    const TPlacement* placed = cat.FindPlacement(1);
    ASSERT_NE(placed, nullptr);
    EXPECT_DOUBLE_EQ(placed->X, 30);
    EXPECT_DOUBLE_EQ(placed->Y, -40);
    EXPECT_NE(cat.FindPlacement(0), nullptr) << "the part left its own page";

    DropDraggedPartOnPage(context, cat, 1, -50, 0);
    ASSERT_EQ(board->Children.size(), 2u);
    TObj& copy = *board->Children[1];
    EXPECT_EQ(copy.Name.rfind("cat", 0), 0u) << copy.Name;
    ASSERT_NE(copy.FindPlacement(1), nullptr);
    EXPECT_DOUBLE_EQ(copy.FindPlacement(1)->X, -50);
    EXPECT_EQ(copy.FindPlacement(0), nullptr);

    DropDraggedPartOnPage(context, cat, 3, 0, 0);
    EXPECT_EQ(board->PageCount(), 4);
    EXPECT_NE(cat.FindPlacement(3), nullptr);
    EXPECT_EQ(board->Children.size(), 2u);
}

// The board dragged onto the list stands for the page it shows: a copy of that page goes into the
// slot it was let go on, or after the last page for a slot past it, never blank pages.
TEST_F(DropListTest, TheShownPageDraggedOntoTheListIsCopiedIntoItsSlot) {
    board = NewBoard(800, 600, 3);
    ShowWhole(context.Placement, *board);
    engine.Board = board.get();
    TObj& cat = NewPart(board.get(), "cat", KindImage, 40, 30);
    ASSERT_EQ(board->CurPage, 0);

    DropDraggedPartOnPage(context, *board, 2, 0, 0);
    EXPECT_EQ(board->PageCount(), 4);
    EXPECT_EQ(board->CurPage, 2) << "the copy is not shown in its slot";
    EXPECT_NE(cat.FindPlacement(2), nullptr) << "the copy does not show the page's part";
    EXPECT_EQ(cat.FindPlacement(1), nullptr);
    EXPECT_EQ(board->Children.size(), 1u);

    board->ChangePagePos(nullptr, -1, 0);
    DropDraggedPartOnPage(context, *board, 9, 0, 0);
    EXPECT_EQ(board->PageCount(), 5);
    EXPECT_EQ(board->CurPage, 4);
    EXPECT_NE(cat.FindPlacement(4), nullptr);
    engine.Board = nullptr;
}

}  // namespace
}  // namespace tallisk::test

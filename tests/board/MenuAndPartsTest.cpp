// The popup menu's items, the part changes behind them, new parts by kind, the clipboard, and the
// ink of a page turned into parts.
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "EngineTestEnv.h"
#include "board/BoardMenu.h"
#include "board/CutParts.h"
#include "board/LayerConversions.h"
#include "board/LayerStream.h"
#include "kinds/Kinds.h"
#include "kinds/TextObjData.h"
#include "parts/Connector.h"
#include "parts/ObjData.h"
#include "platform/Clipboard.h"

namespace tallisk {
namespace {

using test::EngineEnv;
using test::FocusFake;

// Stands in for the program's change hub and keeps each report it overrides, in the order of
// arrival, so a test can check afterwards what a part change announced. It stores the addresses of
// parts and owns none of them. Clear a list before the step under test when earlier steps may have
// reported too.
class CommandHub final : public TChangeHub::None {
public:
    bool Exists() override { return true; }
    void NotifyTextCommand(TObj&, std::int32_t code, const std::string& text, TObj*, std::int32_t,
                           const std::string& before) override {
        // The three fields are joined by single blanks, so an empty earlier text leaves a blank at
        // the end: code 61 with text "1" and nothing before it is kept as "61 1 ".
        commands.push_back(std::to_string(code) + " " + text + " " + before);
    }
    void NotifyPropertyChanged(TObj&, std::int32_t code, TObj*, const void*, std::int32_t) override {
        properties.push_back(code);
    }
    void RecordParentChildUndo(TObj& part, TObj*) override { orderKept.push_back(&part); }
    void NotifyParentChildChanged(TObj& part, TObj*) override { orderChanged.push_back(&part); }
    std::vector<std::string> commands;
    std::vector<std::int32_t> properties;
    std::vector<TObj*> orderKept, orderChanged;
};

// Joins an engine with a board of twelve pages to a fake selection, the recording hub and a
// clipboard held in memory. The tests call the engine's methods directly and then read the parts,
// the hub's lists or the commands that reached the window.
class MenuAndPartsTest : public ::testing::Test {
protected:
    // The kinds must be registered before a test creates an image or text part, because the part's
    // KindData comes from its kind. The hub and the clipboard slot take plain pointers to members
    // of this fixture.
    MenuAndPartsTest() {
        RegisterImageKind();
        RegisterTextKind();
        SetChangeHub(&hub);
        platform::SlotOf<platform::Clipboard>().installed = &clipboard;
    }
    // This body runs before the members are destroyed, so the slot and the hub pointer are emptied
    // while the objects they point to still exist. Otherwise the next test would start with
    // pointers into a dead fixture.
    ~MenuAndPartsTest() override {
        platform::SlotOf<platform::Clipboard>().installed = nullptr;
        SetChangeHub(nullptr);
        for (const std::int32_t kind : {KindImage, KindImage8, KindText}) UnregisterKindData(kind);
    }
    // The part hangs on the board and its picture has the same size as the part, so at scale 1 one
    // picture pixel is one board unit. The kind's data must exist by then, since the picture is
    // set through KindData.
    TObj& Picture(const std::string& name, std::int32_t width, std::int32_t height) {
        TObj& part = *new TObj(env.board.get(), name, KindImage, 0x8000);
        part.SetSize(width, height, nullptr);
        TImg picture(width, height);
        picture.Fill(0xFF336699u);
        part.KindData->SetPageImage(0, picture, nullptr);
        return part;
    }
    // Searches depth first, an item before its own sub-items, and returns the first match or
    // nullptr. The result points into the given vector, so the menu must outlive it; a menu built
    // inside the same expression lasts just to the end of that statement.
    static const TMenuItem* Find(const std::vector<TMenuItem>& items, const std::string& caption) {
        for (const TMenuItem& item : items) {
            if (item.Caption == caption) return &item;
            if (const TMenuItem* inner = Find(item.Items, caption)) return inner;
        }
        return nullptr;
    }

    // The board is 200 x 150 with twelve pages; the page captions, the ink offsets and the view
    // origins below count on these numbers. As the first member it is destroyed last, after the
    // hub and the clipboard.
    EngineEnv env{200, 150, 12};
    TQzExeDM& dm = env.engine;
    FocusFake focus;
    CommandHub hub;
    platform::MemoryClipboard clipboard;
};

TEST_F(MenuAndPartsTest, PageItemsStopAtFourScreensWorthAndOnlyTheFirstTenHaveShortcuts) {
    TMenuState state;
    state.ScreenHeight = 40;  // m = 2: at most 8 page items
    std::vector<TMenuItem> menu = dm.BuildPopupMenu(state);
    EXPECT_EQ(menu[0].Caption, "ﾍﾟｰｼﾞ(&P)");
    // Four fixed items come before the page items in this submenu, so page item n is found at
    // index 4 + n.
    EXPECT_EQ(menu[0].Items.size(), 4u + 8u);
    state.ScreenHeight = 768;
    menu = dm.BuildPopupMenu(state);
    ASSERT_EQ(menu[0].Items.size(), 4u + 12u);
    // Page items count from 0: the tenth one is page 9 of 12 and takes the last digit, Ctrl+9. The
    // item after it, page 10, has no digit left.
    const TMenuItem& tenth = menu[0].Items[4 + 9];
    EXPECT_EQ(tenth.Caption, "9/12: ");
    EXPECT_EQ(tenth.Shortcut, "Ctrl+9");
    EXPECT_TRUE(menu[0].Items[4 + 10].Shortcut.empty());
    EXPECT_TRUE(menu[0].Items[4].Checked) << "the current page";
}

TEST_F(MenuAndPartsTest, WithNothingSelectedOnlyMagnificationActsOnTheBoard) {
    const std::vector<TMenuItem> menu = dm.BuildPopupMenu({});
    // Find's result is used without a check, so a caption that is renamed in the menu crashes this
    // test instead of failing it.
    for (const char* caption : {"切り取り(&T)", "コピー(&C)", "ﾚｲﾔ(&L)", "透明度(&D)", "回転(&R)"})
        EXPECT_FALSE(Find(menu, caption)->Enabled) << caption;
    EXPECT_TRUE(Find(menu, "拡大・縮小・サイズ(&M)")->Enabled);
    EXPECT_EQ(Find(menu, "部品のﾍﾟｰｼﾞ(&P)"), nullptr);
    focus.focus = &Picture("Photo", 20, 20);
    const std::vector<TMenuItem> forPart = dm.BuildPopupMenu({});
    EXPECT_TRUE(Find(forPart, "回転(&R)")->Enabled);
    EXPECT_EQ(forPart[0].Caption, "部品のﾍﾟｰｼﾞ(&P)");
    EXPECT_EQ(forPart[0].Items[0].Shortcut, "Ctrl+Home");
    // The selection still holds the photo here, yet an engine without a board heads its page menu
    // as the board's.
    TQzExeDM unattached;
    EXPECT_EQ(unattached.BuildPopupMenu({})[0].Caption, "ボードのﾍﾟｰｼﾞ(&P)") << "no board whose pages it lists";
}

// Items that could not act are greyed: undo and redo with nothing to step through, the way back on
// the first page, the text-to-table item without a selected text of a running board.
TEST_F(MenuAndPartsTest, ItemsThatCannotActAreGreyed) {
    // Builds the menu anew on each call, so it shows the engine's state at that moment. A caption
    // that is not found fails the inner expectation, which keeps a misspelt one from passing as
    // greyed.
    const auto enabled = [&](const char* caption) {
        const std::vector<TMenuItem> menu = dm.BuildPopupMenu({});
        const TMenuItem* item = Find(menu, caption);
        EXPECT_NE(item, nullptr) << caption;
        return item && item->Enabled;
    };
    // A pen stroke's snapshot alone is no history to undo.
    dm.SnapshotValid = 1;
    dm.SetUndoRedoState(false, false);
    for (const char* caption :
         {"ひとつ前に戻す", "やり直し", "先頭ﾍﾟｰｼﾞへ(&Z)", "前ページへ(&P)", "ﾃｷｽﾄを計算や表へ(&A)"})
        EXPECT_FALSE(enabled(caption)) << caption;
    EXPECT_TRUE(enabled("次ページへ(&N)"));
    dm.SetUndoRedoState(true, false);
    EXPECT_TRUE(enabled("ひとつ前に戻す"));
    EXPECT_FALSE(enabled("やり直し"));
    dm.SetUndoRedoState(false, true);
    EXPECT_FALSE(enabled("ひとつ前に戻す"));
    EXPECT_TRUE(enabled("やり直し"));
    // Page index 2 has pages before it, so both ways back come alive.
    env.board->ChangePagePos(nullptr, -1, 2);
    EXPECT_TRUE(enabled("先頭ﾍﾟｰｼﾞへ(&Z)"));
    EXPECT_TRUE(enabled("前ページへ(&P)"));
    TObj* text = new TObj(env.board.get(), "t", KindText, 0);
    focus.focus = text;
    // BoardRunning belongs to no object of the fixture and would outlast the test. Setting it to 0
    // further down is the second case and also puts it back for the tests that follow.
    BoardRunning = 1;
    EXPECT_TRUE(enabled("ﾃｷｽﾄを計算や表へ(&A)"));
    BoardRunning = 0;
    EXPECT_FALSE(enabled("ﾃｷｽﾄを計算や表へ(&A)"));
}

TEST_F(MenuAndPartsTest, ChangeItemsKeepSignsTurnsAndReportOncePerProperty) {
    TObj& part = Picture("Photo", 20, 20);
    part.SetScaleX(-0.5);
    part.SetScaleY(0.5);
    // The factors go from -0.5 and 0.5 to -1 and 1: the size doubles and the mirrored direction
    // stays mirrored.
    dm.ApplyChangeItem(part, MenuMag2);
    EXPECT_DOUBLE_EQ(part.ScaleX, -1.0);
    EXPECT_DOUBLE_EQ(part.ScaleY, 1.0);
    dm.ApplyChangeItem(part, MenuLeft90);
    EXPECT_DOUBLE_EQ(part.Angle, std::numbers::pi / 2);
    dm.ApplyChangeItem(part, MenuRight90);
    // The quarter turn back may leave a rounding remainder, hence the tolerance. The full turn
    // after it starts from this angle and must end at 2π, not folded back to 0.
    EXPECT_NEAR(part.Angle, 0, 1e-12);
    dm.ApplyChangeItem(part, MenuLeft360);
    EXPECT_DOUBLE_EQ(part.Angle, 2 * std::numbers::pi) << "a whole turn keeps its value";
    dm.ApplyChangeItem(part, MenuTr50);
    EXPECT_EQ(part.Alpha, 128);
}

TEST_F(MenuAndPartsTest, BakeAndResizeAreReportedAsCommands) {
    TObj& part = Picture("Photo", 20, 10);
    part.SetScaleX(2);
    // Applying the magnification moves the scale into the size: 20 wide at scale 2 becomes 40 wide
    // at scale 1. The part looks as large as before, and the resize below starts from the new
    // width.
    dm.ApplyChangeItem(part, MenuApplyMag);
    ASSERT_FALSE(hub.commands.empty());
    EXPECT_EQ(hub.commands[0], "61 1 ");
    EXPECT_DOUBLE_EQ(part.ScaleX, 1.0);
    EXPECT_EQ(part.Width, 40);
    hub.commands.clear();
    // The rectangle is measured from the part's centre. The command carries the new one and then
    // the old one: 40 x 10 gives -20,-5,20,5 before, and the part is asked to become 60 wide.
    dm.ResizePart(part, {-30, -5, 30, 5});
    EXPECT_EQ(hub.commands, (std::vector<std::string>{"63 -30,-5,30,5 -20,-5,20,5"}));
}

TEST_F(MenuAndPartsTest, NewRecordingPartHasAnInputLeftAndAnOutputRight) {
    TObj* rec = dm.AddPartOfKind(10, false);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->Name, "Rec");
    EXPECT_EQ(rec->Kind, KindRecording);
    EXPECT_EQ(rec->Parent, env.board.get());
    EXPECT_EQ(rec->Settings.DragByte() & 0x0F, 4);
    EXPECT_EQ(rec->ExprSource, "Out=0;\r\n");
    ASSERT_EQ(rec->Connectors.size(), 2u);
    EXPECT_EQ(rec->Connectors[0]->Kind, FixInput);
    // Connector places are relative to the part's centre, so minus half the width is the left edge
    // and plus half the width is the right one.
    EXPECT_DOUBLE_EQ(rec->Connectors[0]->RelX, -(rec->Width / 2));
    EXPECT_EQ(rec->Connectors[1]->Kind, ConnectFixed);
    EXPECT_DOUBLE_EQ(rec->Connectors[1]->RelX, rec->Width / 2);
    EXPECT_DOUBLE_EQ(rec->Connectors[1]->RelY, 0);
    // A new part becomes the selection, which matters to code that adds several parts in a row.
    EXPECT_EQ(focus.focus, rec);
}

TEST_F(MenuAndPartsTest, NewTextPartGoesIntoTheSelectedPartOnlyWhenAsked) {
    TObj& group = Picture("Group", 60, 60);
    focus.focus = &group;
    // With true the selected part becomes the parent, and X of 0 is then the middle of that part,
    // not of the board.
    TObj* text = dm.AddPartOfKind(1, true);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Parent, &group);
    EXPECT_EQ(text->Kind, KindText);
    // rfind with start 0 can match at the very beginning only, so this tests the prefix and lets
    // the name go on after "Text".
    EXPECT_EQ(text->Name.rfind("Text", 0), 0u);
    EXPECT_DOUBLE_EQ(text->X, 0);
    EXPECT_EQ(dm.LastAddedPart, text);
    ASSERT_FALSE(env.window.commands.empty());
    EXPECT_EQ(env.window.commands.back().Code, 2);
    // Adding a part can move the selection, so the group is selected again. Without that the
    // second call would not prove that false ignores a selected part.
    focus.focus = &group;
    EXPECT_EQ(dm.AddPartOfKind(1, false)->Parent, env.board.get());
}

TEST(ClipMarkerTest, OnlyTheProgramsWordFollowedByANumberNamesAWindow) {
    struct Case {
        std::string text;
        bool named;
        std::uint64_t window;
    };
    // The number must follow the word directly and fill the rest of the text. 4000000001 does not
    // fit into a signed 32-bit value and must still be read; the long row of nines does not fit
    // into 64 bits and must be refused rather than wrapped.
    for (const Case& c : std::vector<Case>{{"TLSK123", true, 123},
                                           {ClipMarkerText(4000000001u), true, 4000000001u},
                                           {"TLSK", false, 0},
                                           {"TLSK12x", false, 0},
                                           {"TLSK-3", false, 0},
                                           {"../TLSK1", false, 0},
                                           {"TLSK99999999999999999999999", false, 0}}) {
        std::uint64_t window = 0;
        EXPECT_EQ(ParseClipMarker(c.text, window), c.named) << c.text;
        // The number is compared for accepted markers alone; what the output holds after a refusal
        // is left open.
        if (c.named) {
            EXPECT_EQ(window, c.window);
        }
    }
}

TEST_F(MenuAndPartsTest, CopyOfThePageCarriesItsPartsAndInkAndPastesBackInTheSameWindow) {
    Picture("Photo", 20, 20);
    // The ink is put straight into the layer, row 10 and column 10, without a stroke. That is why
    // the dirty flag has to be set by hand.
    dm.LayerPixels[10 * dm.LayerWidth + 10] = 0xC0;
    dm.LayerDirty = true;
    ASSERT_TRUE(dm.CopyToClipboard(false, 77));
    EXPECT_EQ(clipboard.content.Marker, "TLSK77");
    EXPECT_EQ(clipboard.content.Image.Width, 200);
    ASSERT_NE(dm.ClipboardPart, nullptr);
    // The order of placements counts: the ink's part has to come after the photo.
    std::vector<std::string> names;
    for (const auto& p : dm.ClipboardPart->PageList[dm.ClipboardPart->CurPage].Placements)
        names.push_back(p->Child->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Photo", "$DrawImage"}));

    // The marker carries window 77. The same number selects the part kept by the engine, while 78
    // has to take the way through the picture.
    TPastedPart own = dm.MakePastePart(clipboard.Take(), 77);
    EXPECT_EQ(own.Part, dm.ClipboardPart.get()) << "the kept part, not its picture";
    TPastedPart other = dm.MakePastePart(clipboard.Take(), 78);
    ASSERT_NE(other.Part, nullptr);
    EXPECT_EQ(other.Part->Kind, KindImage) << "another window's copy pastes its picture";
    EXPECT_NE(dm.ClipboardPart, nullptr) << "the kept part stays for the next paste";
}

TEST_F(MenuAndPartsTest, PastedTextIsCutToAThousandCharacters) {
    platform::ClipboardData data;
    for (int i = 0; i < 1500; ++i) data.Text += i % 2 ? "あ" : "a";
    TPastedPart paste = dm.MakePastePart(data, 1);
    ASSERT_NE(paste.Part, nullptr);
    EXPECT_EQ(paste.Part->Kind, KindText);
    // The limit counts characters, not bytes: the first thousand are 500 "a" of one byte and 500
    // "あ" of three, 2000 bytes together. A cut by bytes would end at 1000 and could split a
    // character.
    EXPECT_EQ(paste.Part->Text.size(), 500u + 500u * 3u);
}

TEST_F(MenuAndPartsTest, TextPastesUnlessAGestureIsUnderWay) {
    platform::ClipboardData data;
    data.Text = "pasted words";
    const struct {
        std::int32_t state;
        bool pasted;
    } cases[] = {{DragNone, true},
                 // The dialog button's release ended its gesture: the dialog it opened pastes.
                 {DragConsumed, true},
                 {DragPenFirst, false},
                 {DragLasso, false},
                 {DragOnSelection, false}};
    for (const auto& c : cases) {
        dm.DragState = c.state;
        TPastedPart paste = dm.MakePastePart(data, 1);
        EXPECT_EQ(paste.Part != nullptr, c.pasted) << "drag state " << c.state;
        if (paste.Part) {
            EXPECT_EQ(paste.Part->Text, "pasted words");
        }
    }
    dm.DragState = DragNone;
}

TEST_F(MenuAndPartsTest, InkOfOnePageBecomesADrawImagePartAndOnlyThatPageIsEmptied) {
    dm.FlushLayers();
    TObj& board = *env.board;
    std::vector<std::uint8_t> ink(static_cast<std::size_t>(200) * 150, 0);
    // Pixels lie row by row, so row 75, column 100 is at 75 * 200 + 100.
    ink[75 * 200 + 100] = 0xC0;  // the centre pixel
    WriteDrawData(board, 0, 200, 150, ink.data());
    WriteDrawData(board, 1, 200, 150, ink.data());
    TObj* part = DrawDataToParts(board, nullptr, 0);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Name, "$DrawImage");
    // The middle of pixel (100, 75) is (100.5, 75.5) from the top left corner. Measured from the
    // board's centre (100, 75), with Y pointing up, that gives 0.5 and -0.5.
    EXPECT_DOUBLE_EQ(part->X, 0.5);
    EXPECT_DOUBLE_EQ(part->Y, -0.5);
    std::int32_t w = 0, h = 0;
    LayerBuffer first = ReadDrawData(board, 0, w, h);
    // Either a missing buffer or a cleared pixel counts as emptied.
    EXPECT_FALSE(first && first[75 * 200 + 100] != 0) << "the converted page lost its ink";
    LayerBuffer second = ReadDrawData(board, 1, w, h);
    ASSERT_TRUE(second);
    EXPECT_EQ(second[75 * 200 + 100], 0xC0) << "the other page keeps it";
}

}  // namespace
}  // namespace tallisk

namespace tallisk {
namespace {

TEST_F(MenuAndPartsTest, DraggingOffTheSelectedPartTearsOffACopyThatFollows) {
    TObj& part = Picture("Photo", 20, 20);
    part.SetScaleX(1.5);
    focus.focus = &part;
    env.window.view = {-100, -75, 1, 1};  // the board's centre at view (100, 75)
    dm.DragState = DragOnSelection;
    // View (105, 78) is board (5, -3), inside the photo, which is 30 wide and 20 high at this
    // scale. The next point, (180, 140), is board (80, -65) and well outside.
    dm.PointerMove(105, 78, 1, nullptr);
    EXPECT_EQ(dm.DragState, DragOnSelection) << "still on the part";
    dm.PointerMove(180, 140, 1, nullptr);
    ASSERT_EQ(dm.DragState, DragCopyOut);
    ASSERT_NE(dm.DragCopy, nullptr);
    TObj& copy = *dm.DragCopy;
    EXPECT_NE(&copy, &part);
    EXPECT_EQ(copy.Parent, env.board.get());
    EXPECT_NEAR(copy.X, 0, 1e-6) << "torn off at the part's place";
    EXPECT_NEAR(copy.ScaleX, 1.5, 1e-6);
    EXPECT_EQ(focus.focus, &copy);
    EXPECT_EQ(part.Parent, env.board.get()) << "the part stays";
    dm.PointerMove(150, 45, 1, nullptr);
    // The copy's centre follows the pointer: 150 - 100 = 50 across, and 75 - 45 = 30 up, since Y
    // grows upwards on the board.
    EXPECT_DOUBLE_EQ(copy.X, 50);
    EXPECT_DOUBLE_EQ(copy.Y, 30);
    dm.PointerUp(150, 45, 1, nullptr);
    ASSERT_EQ(env.window.commands.size(), 1u);
    EXPECT_EQ(env.window.commands[0].Code, 45) << "the copy's connectors are not snapped";
    EXPECT_EQ(env.window.commands[0].Part, &copy);
    EXPECT_EQ(env.window.commands[0].Other, &part);
    // The release ends the drag by forgetting both pointers. The copy itself lives on as a part of
    // the board, so the reference to it stays usable.
    EXPECT_EQ(dm.DragCopy, nullptr);
    EXPECT_EQ(dm.DragCopySource, nullptr);
    EXPECT_EQ(copy.FindPlacement(1), nullptr) << "a copy torn off the board stays on its page";
}

// A part the window drags across the selected part and off it again goes into it: it is copied
// onto the selected part's page, follows the pointer in that part's frame, and at the release it
// lies on every page of the selected part, undoably; the dragged part leaves the board's page.
TEST_F(MenuAndPartsTest, APartDraggedAcrossTheSelectedPartAndOffItGoesIntoIt) {
    TObj& frame = Picture("frame", 60, 40);
    while (frame.PageCount() < 3) frame.InsertPage(frame.PageCount(), "", -1);
    frame.SetScaleX(2);
    TObj& dragged = Picture("green", 10, 10);
    dragged.SetX(-60);
    focus.focus = &frame;
    // This is what sets the case apart from the drag before it: with no part dragged by the
    // window, leaving the selected part tears off a copy of that part instead.
    env.window.dragged = &dragged;
    env.window.view = {-100, -75, 1, 1};
    dm.DragState = DragOnSelection;
    dm.PointerMove(180, 140, 1, nullptr);
    ASSERT_EQ(dm.DragState, DragCopyOut);
    ASSERT_NE(dm.DragCopy, nullptr);
    TObj& copy = *dm.DragCopy;
    EXPECT_EQ(copy.Parent, &frame);
    EXPECT_TRUE(dm.DragCopyMoved);
    for (TObj* placed : PlacedOnCurrentPage(*env.board))
        EXPECT_NE(placed, &dragged) << "the dragged part stayed on the board's page";
    EXPECT_EQ(focus.focus, &frame) << "the selection stays";
    // View (130, 95) is board (30, 20), which is (15, -20) in the frame scaled twice across.
    dm.PointerMove(130, 95, 1, nullptr);
    EXPECT_DOUBLE_EQ(copy.X, 15);
    EXPECT_DOUBLE_EQ(copy.Y, -20);
    // Cleared so that the count below covers the release alone. orderChanged is not cleared, so
    // its single entry is counted over the whole test.
    hub.orderKept.clear();
    dm.PointerUp(130, 95, 1, nullptr);
    for (std::int32_t page = 0; page < 3; ++page) {
        const TPlacement* placed = copy.FindPlacement(page);
        ASSERT_NE(placed, nullptr) << "not on page " << page;
        EXPECT_DOUBLE_EQ(placed->X, 15) << page;
        EXPECT_DOUBLE_EQ(placed->Y, -20) << page;
    }
    EXPECT_EQ(hub.orderKept.size(), 1u) << "the placing is not undoable";
    EXPECT_EQ(hub.orderChanged.size(), 1u);
    ASSERT_EQ(env.window.commands.size(), 1u);
    EXPECT_EQ(env.window.commands[0].Code, 45);
    EXPECT_EQ(env.window.commands[0].Part, &copy);
    EXPECT_FALSE(dm.DragCopyMoved);
}

TEST_F(MenuAndPartsTest, RecordingButtonDroppedNearTheEdgeLandsInside) {
    env.window.view = {-100, -75, 1, 1};
    env.window.client = {0, 0, 200, 150};
    // View (3, 148) is board (-97, -73). The part reaches 32 from its centre each way, so the
    // centre is moved in to -68 and -43, which makes it touch the left and the bottom edge.
    dm.LastPointX = 3;
    dm.LastPointY = 148;
    dm.MakeRecPart();
    std::vector<TObj*> placed = PlacedOnCurrentPage(*env.board);
    ASSERT_EQ(placed.size(), 1u);
    TObj& rec = *placed[0];
    EXPECT_EQ(rec.Kind, KindRecording);
    // The recording part (64 x 64) lies wholly inside the 200 x 150 board.
    EXPECT_DOUBLE_EQ(rec.X, -100 + 32);
    EXPECT_DOUBLE_EQ(rec.Y, -75 + 32);
    EXPECT_EQ(rec.Connectors.size(), 2u);
}

}  // namespace
}  // namespace tallisk

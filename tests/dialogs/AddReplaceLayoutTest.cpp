// The add/replace panel offers its buttons by what was dropped, dragged or clicked where.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QTimer>
#include <memory>

#include "TempBlockCache.h"
#include "common/Globals.h"
#include "dialogs/AddReplaceLayout.h"
#include "dialogs/QzExePanel3.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "platform/Files.h"

namespace tallisk {
namespace {

class AddReplaceLayoutTest : public ::testing::Test {
protected:
    AddReplaceLayoutTest() {
        board->Width = 800;
        board->Height = 600;
        ball = new TObj(board.get(), "Ball", KindImage, 0);
        ball->Width = ball->Height = 40;
        box = new TObj(board.get(), "Box", KindImage, 0);
        box->Width = box->Height = 100;
    }
    TAddReplaceParts Parts(TObj* target, TObj* source, bool preloaded) const {
        TAddReplaceParts parts;
        parts.Current = board.get();
        parts.Board = board.get();
        parts.Target = target;
        parts.Source = source;
        parts.Preloaded = preloaded;
        return parts;
    }
    static const TPanelButton& B(const TAddReplaceLayout& layout, TDropPanelButton id) {
        return layout.Buttons[static_cast<std::size_t>(id)];
    }

    std::unique_ptr<TObj> board = std::make_unique<TObj>(nullptr, "board", KindImage, 0);
    std::unique_ptr<TObj> dropped = std::make_unique<TObj>(nullptr, "photo", KindImage, -1);
    TObj* ball = nullptr;
    TObj* box = nullptr;
};

// A file dropped on the board: add it, replace everything by it, add it as a page, make it the
// background or the board's picture.
TEST_F(AddReplaceLayoutTest, AFileDroppedOnTheBoardOffersAddReplaceAndPage) {
    const TAddReplaceParts parts = Parts(board.get(), dropped.get(), true);
    const TAddReplaceLayout layout = BuildAddReplaceLayout(parts, {});
    struct Expect {
        TDropPanelButton id;
        const char* caption;
        std::int32_t code;
        bool enabled;
    };
    const Expect shown[] = {
        {DragBitBtnNew, "部品として追加", 0, true},       {DragBitBtnObj, "全て削除して置換え", 130, true},
        {DragBitBtnImg, "ページとして追加", 115, true},   {PutObjBtn4, "背景に設定", 122, true},
        {AddObjToNewPagetBtn, "画像を置換え", 109, true}, {SrcImgBitBtn, "次ページに追加", -1, true},
        {AddObjBtn, "連続", -1, true},
    };
    for (const Expect& e : shown) {
        SCOPED_TRACE(e.caption);
        EXPECT_TRUE(B(layout, e.id).Visible);
        EXPECT_EQ(B(layout, e.id).Caption, e.caption);
        EXPECT_EQ(B(layout, e.id).Code, e.code);
        EXPECT_EQ(B(layout, e.id).Enabled, e.enabled);
    }
    for (const TDropPanelButton hidden :
         {MoveToFrontBtn, ColorEditBtn3, DragMoveBtn3, ObjEditBtn, DrawAndDelBtn, PutChildObjBtn,
          AnimEditBitBtn, AddPageSmallBtn, AddTPagerBtn})
        EXPECT_FALSE(B(layout, hidden).Visible) << hidden;
    EXPECT_TRUE(layout.CheckBoxesVisible);
    EXPECT_FALSE(layout.ClosesByPointer);
    EXPECT_FALSE(layout.ShowsTarget);
    EXPECT_EQ(layout.Title, "photo");
    EXPECT_EQ(PressedCode(layout, DragBitBtnNew, parts), 0);

    // Only a picture can replace everything.
    TObj text(nullptr, "note", KindText, -1);
    EXPECT_FALSE(B(BuildAddReplaceLayout(Parts(board.get(), &text, true), {}), DragBitBtnObj).Enabled);
}

// The picture the start-up could not make the board, larger than the screen, asks to be chosen for.
TEST_F(AddReplaceLayoutTest, APictureTooLargeForTheStartUpAsksToBeChosen) {
    dropped->Width = 9000;
    dropped->Height = 600;
    const TAddReplaceParts parts = Parts(board.get(), dropped.get(), true);
    TAddReplaceOptions options;
    options.ScreenWidth = 1024;
    options.ScreenHeight = 768;
    EXPECT_EQ(BuildAddReplaceLayout(parts, options).Title, "photo");
    options.LargeStartPicture = true;
    EXPECT_EQ(BuildAddReplaceLayout(parts, options).Title, "画像ｻｲｽﾞが大きいため選択して下さい");
    dropped->Width = 800;
    EXPECT_EQ(BuildAddReplaceLayout(parts, options).Title, "photo") << "a picture that fits the screen";

    // The panel asks once: the start-up's mark is used up.
    RefusedPicturePages = 1;
    dropped->Width = 9000;
    TQzExePanel3F panel;
    panel.ResetState();
    panel.PanelMode = TQzExePanel3F::AddReplaceMode;
    panel.Parts = parts;
    panel.BuildAddReplaceLayout();
    EXPECT_EQ(panel.windowTitle().toStdString(), "画像ｻｲｽﾞが大きいため選択して下さい");
    EXPECT_EQ(RefusedPicturePages, 0);
    panel.BuildAddReplaceLayout();
    EXPECT_EQ(panel.windowTitle().toStdString(), "photo");
}

// Dropped into the selected part: a child, or the part replaced, or pages with a click to turn them.
TEST_F(AddReplaceLayoutTest, AFileDroppedOnAPartAddsAChildOrReplacesThePart) {
    const TAddReplaceParts parts = Parts(box, dropped.get(), true);
    const TAddReplaceLayout layout = BuildAddReplaceLayout(parts, {});
    EXPECT_EQ(B(layout, DragBitBtnNew).Caption, "子部品として追加");
    EXPECT_EQ(PressedCode(layout, DragBitBtnNew, parts), 128);
    EXPECT_EQ(B(layout, DragBitBtnObj).Caption, "部品を置換え");
    EXPECT_EQ(PressedCode(layout, DragBitBtnObj, parts), 106);
    EXPECT_EQ(B(layout, DragBitBtnImg).Caption, "ページ追加");
    EXPECT_EQ(PressedCode(layout, DragBitBtnImg, parts), 125);
    EXPECT_EQ(B(layout, AddTPagerBtn).Caption, "名前変更");
    EXPECT_EQ(B(layout, AddTPagerBtn).Code, 139);
    EXPECT_FALSE(B(layout, PutObjBtn4).Visible);
    EXPECT_EQ(layout.Title, "photo->Box");
    EXPECT_TRUE(layout.ShowsTarget);
    EXPECT_NE(layout.TargetHint.find("追加・置換え先 Box\n"), std::string::npos);

    // A source of several pages adds all of them; a launcher never does.
    dropped->InsertPage(1, "", -1);
    EXPECT_EQ(PressedCode(layout, DragBitBtnImg, parts), 126);
    const TAddReplaceParts onBoard = Parts(board.get(), dropped.get(), true);
    EXPECT_EQ(PressedCode(BuildAddReplaceLayout(onBoard, {}), DragBitBtnImg, onBoard), 120);
    TObj launcher(nullptr, "tool", KindExe, -1);
    launcher.InsertPage(1, "", -1);
    const TAddReplaceParts exe = Parts(box, &launcher, true);
    EXPECT_EQ(PressedCode(BuildAddReplaceLayout(exe, {}), DragBitBtnImg, exe), 125);
}

// A part of the board clicked: its own commands, the front-most one cannot move forward.
TEST_F(AddReplaceLayoutTest, APartOfTheBoardGetsItsOwnCommands) {
    const TAddReplaceParts parts = Parts(board.get(), box, false);
    const TAddReplaceLayout layout = BuildAddReplaceLayout(parts, {});
    EXPECT_TRUE(B(layout, MoveToFrontBtn).Visible);
    EXPECT_FALSE(B(layout, MoveToFrontBtn).Enabled);  // Box is in front of Ball
    EXPECT_TRUE(BuildAddReplaceLayout(Parts(board.get(), ball, false), {}).Buttons[MoveToFrontBtn].Enabled);
    // A part dragged about is drawn in front; one that is not, into the background.
    box->Settings.Bytes[6] = 0;
    EXPECT_EQ(B(BuildAddReplaceLayout(parts, {}), DrawAndDelBtn).Code, 103);
    box->Settings.Bytes[6] = 4;
    EXPECT_EQ(B(BuildAddReplaceLayout(parts, {}), DrawAndDelBtn).Code, 102);
    EXPECT_EQ(B(layout, PutChildObjBtn).Caption, "透明");
    EXPECT_EQ(B(layout, AddPageSmallBtn).Caption, "同じページ");
    EXPECT_EQ(B(layout, AddPageSmallBtn).Code, 117);
    EXPECT_FALSE(layout.CheckBoxesVisible);
    EXPECT_TRUE(layout.ClosesByPointer);
    EXPECT_EQ(B(layout, DragBitBtnObj).Caption, "編集ウィンドウを開く");
    EXPECT_EQ(B(layout, DragBitBtnImg).Caption, "隠すﾍﾟｰｼﾞ");
    EXPECT_EQ(B(layout, AddTPagerBtn).Caption, "押しﾎﾞﾀﾝ");
    EXPECT_EQ(layout.Title, "Box");

    // The page itself: only the page buttons.
    const TAddReplaceParts page = Parts(board.get(), board.get(), false);
    const TAddReplaceLayout pageLayout = BuildAddReplaceLayout(page, {});
    EXPECT_EQ(B(pageLayout, DragBitBtnObj).Code, 110);
    EXPECT_EQ(B(pageLayout, DragBitBtnImg).Code, 129);
    EXPECT_FALSE(B(pageLayout, PutObjBtn4).Visible);
    EXPECT_EQ(pageLayout.Title, "ボード (0/1)");
}

// A dropped picture shows on "次ページに追加", a button the user can press, not a greyed box.
TEST_F(AddReplaceLayoutTest, TheDroppedPictureShowsOnTheNextPageButton) {
    test::TempBlockCache cache(platform::SystemTempFolder());
    RegisterImageKind();
    {
        TObj photo(nullptr, "photo", KindImage, -1);
        photo.SetSize(60, 40, nullptr);
        TImg red(IntRect{-30, -20, 30, 20});
        red.Fill(0xFFE00000u);
        photo.KindData->SetPageImage(0, red, nullptr);
        TQzExePanel3F panel;
        bool seen = false;
        panel.ResetState();
        panel.PanelMode = TQzExePanel3F::AddReplaceMode;
        panel.Parts = Parts(board.get(), &photo, true);
        QTimer::singleShot(0, &panel, [&] {
            QAbstractButton* next = panel.Button(SrcImgBitBtn);
            EXPECT_TRUE(next->isEnabled());
            const QImage shown = next->grab().toImage();
            int reds = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QColor c = shown.pixelColor(x, y);
                    reds += c.red() > 180 && c.green() < 60 && c.blue() < 60;
                }
            EXPECT_GT(reds, 100) << "the dropped picture does not show on the button";
            seen = true;
            panel.reject();
        });
        panel.exec();
        EXPECT_TRUE(seen);
    }
    UnregisterKindData(KindImage);
}

// The Qt panel shows the layout and leaves the pressed button's code and the check boxes.
TEST_F(AddReplaceLayoutTest, ThePanelLeavesThePressedCode) {
    TQzExePanel3F panel;
    panel.ResetState();
    panel.PanelMode = TQzExePanel3F::AddReplaceMode;
    panel.Parts = Parts(box, dropped.get(), true);
    panel.BuildAddReplaceLayout();
    EXPECT_EQ(panel.Button(DragBitBtnObj)->text().toStdString(), "部品を置換え");
    EXPECT_TRUE(panel.Button(PutObjBtn4)->isHidden());
    EXPECT_FALSE(panel.BackColorToTrColorCBox->isHidden());
    panel.Button(DragBitBtnNew)->click();
    EXPECT_EQ(panel.ResultCode, 128);
    EXPECT_EQ(panel.result(), QDialog::Accepted);
    panel.Button(DropObjCanclelBtn)->click();
    EXPECT_EQ(panel.ResultCode, -1);
}

}  // namespace
}  // namespace tallisk

// The real program under openbox, in one run, as a teacher's first minutes go: a red pen from the
// palette, the eraser and undo, a page added from the page list and the way back, a picture chosen
// with the scissors, resized and turned with the keys, copied and pasted, a scripted button
// pressed, a table filled from its keypad, a text typed in the text window, a photo brought in from
// its file; then Ctrl+S, and the board opened again shows what was saved, the saved file holding
// every step.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRect>
#include <QString>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "RealWindowEnv.h"
#include "dialogs/QzExePanel.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "tables/TableObjData.h"

namespace tallisk {
namespace real_lesson_walk_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
constexpr std::uint32_t kKeypadGrey = 0x808080;
// Client points of the parts on the board shown 1:1 (x from the left, y down).
constexpr int kPhotoX = 150, kPhotoY = 150;
constexpr int kButtonX = 150, kButtonY = 420;
constexpr int kTableLeft = 500, kTableTop = 380, kTableWidth = 200, kTableHeight = 60;
// The photo brought in from a file lands centred where the pointer rests.
constexpr int kCameraX = 680, kCameraY = 200, kCameraWidth = 120, kCameraHeight = 90;
constexpr std::uint32_t kCameraColour = 0xFFE08020u;
// The pen stroke's row and its ends, and where the eraser crosses it.
constexpr int kStrokeY = 80, kStrokeLeft = 300, kStrokeRight = 520, kErasedX = 410;

bool Red(std::uint32_t p) {
    return ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
}
bool Orange(std::uint32_t p) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return r > 0xC0 && g > 0x60 && g < 0xA0 && b < 0x50;
}
bool White(std::uint32_t p) { return (p & 0xFFFFFFu) == 0xFFFFFFu; }
// The same colour to the eye: a table drawn from its kept picture may round a channel by one.
bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2)
            return false;
    return true;
}

class RealLessonWalkTest : public test::RealWindowTest {
protected:
    RealLessonWalkTest() {
        RegisterTableKind();
        RegisterTextKind();
    }
    ~RealLessonWalkTest() override {
        UnregisterKindData(KindText);
        UnregisterKindData(KindTable);
    }
    std::string LessonBoard() {
        const std::string path = env_.Folder() + "/lesson.jpeg";
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "lesson";
        test::WindowTestEnv::AddPicture(*board, "photo", test::Solid(80, 60, 0xFF2040C0u),
                                        kPhotoX - kBoardWidth / 2, kBoardHeight / 2 - kPhotoY);
        TObj* button =
            test::WindowTestEnv::AddPicture(*board, "Button", test::Solid(80, 50, 0xFF20A040u),
                                            kButtonX - kBoardWidth / 2, kBoardHeight / 2 - kButtonY);
        button->Settings.MouseByte() = 1;
        button->ExprSource = "if (@mouseclick) { n = n + 1; }";
        TObj* counter = new TObj(board.get(), "Counter", KindText, 0);
        counter->X = kButtonX + 150 - kBoardWidth / 2;
        counter->Y = kBoardHeight / 2 - kButtonY;
        counter->ApplyX(false, nullptr);
        counter->ApplyY(false, nullptr);
        counter->ExprSource = "@t = @Button@n;";
        TObj* table = new TObj(board.get(), "Answers", KindTable, 0);
        table->SetSize(kTableWidth, kTableHeight, nullptr);
        table->SetX(kTableLeft + kTableWidth / 2 - kBoardWidth / 2);
        table->SetY(kBoardHeight / 2 - kTableTop - kTableHeight / 2);
        table->Settings.DragByte() = 0;
        TTableObjData& data = *TableData(*table);
        data.SetSize(1, 2, false);
        data.Displays[0]->inputenablemode = 1;
        test::CompileBoard(*board);
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }
    bool Pixel(int cx, int cy, bool (*is)(std::uint32_t)) {
        return Screenshot(screen_) && is(screen_.Row(cy_ + cy)[cx_ + cx]);
    }
    bool AwaitPixel(int cx, int cy, bool (*is)(std::uint32_t), int ms = 5000) {
        return test::WaitFor([&] { return Pixel(cx, cy, is); }, ms);
    }
    bool AwaitCaption(const std::string& part) {
        return test::WaitFor(
            [&] {
                const auto title = Xdotool({"getwindowname", id_});
                return title && title->find(part) != std::string::npos;
            },
            5000);
    }
    bool Bar(int button) { return PressBarButton(window_, width_, height_, button); }
    bool Drag(int x0, int x1, int y) {
        QStringList steps = {"mousemove",        "--window",  id_, QString::number(x0),
                             QString::number(y), "mousedown", "1"};
        for (int i = 1; i <= 10; ++i)
            steps << "mousemove"
                  << "--window" << id_ << QString::number(x0 + (x1 - x0) * i / 10) << QString::number(y);
        steps << "mouseup"
              << "1";
        return Xdotool(steps).has_value();
    }
    // The bounding box of the keypad's grey back, in client pixels; empty when none shows.
    QRect Keypad() {
        if (!Screenshot(screen_)) return {};
        int left = width_, top = height_, right = -1, bottom = -1;
        for (int cy = 0; cy < height_; ++cy)
            for (int cx = 0; cx < width_; ++cx)
                if ((screen_.Row(cy_ + cy)[cx_ + cx] & 0xFFFFFFu) == kKeypadGrey) {
                    left = std::min(left, cx);
                    right = std::max(right, cx);
                    top = std::min(top, cy);
                    bottom = std::max(bottom, cy);
                }
        return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    }
    // Opens the board and waits until it shows.  Use under ASSERT_NO_FATAL_FAILURE.
    void Open(QProcess& program, const std::string& path) {
        ASSERT_NO_FATAL_FAILURE(OpenBoard(program, path, window_, cx_, cy_, width_, height_));
        id_ = QString::fromStdString(window_);
        ASSERT_TRUE(AwaitButtons(screen_, cx_, cy_, width_, height_)) << "the board does not show";
        ASSERT_EQ(width_, kBoardWidth);
        ASSERT_EQ(height_, kBoardHeight);
    }

    std::string window_;
    QString id_;
    int cx_ = 0, cy_ = 0, width_ = 0, height_ = 0;
    TImg screen_{1, 1};
};

TEST_F(RealLessonWalkTest, ATeachersFirstMinutesAreSavedAndComeBackWhole) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    const std::string path = LessonBoard();
    // A plain JPEG as a camera writes it: no board inside.
    const std::string camera = env_.Folder() + "/camera.jpg";
    ASSERT_TRUE(test::Solid(kCameraWidth, kCameraHeight, kCameraColour).SaveJpegFile(camera, 90));
    TImg saved(1, 1);
    {
        QProcess program;
        test::ProgramStop stop{program};
        ASSERT_NO_FATAL_FAILURE(Open(program, path));

        // The pen's palette opens from its button; its red square makes the pen red.
        std::string palette;
        ASSERT_NO_FATAL_FAILURE(
            OpenFromBar(window_, width_, height_, test::kPenButton, "^ペン・バケツ$", palette));
        TQzExePanelF layout;
        layout.State.PaletteMode = PalettePenMode;
        const QPoint red = layout.Colors->mapTo(&layout, layout.Colors->SquareCentre(24));
        ASSERT_TRUE(Click(QString::fromStdString(palette), red.x(), red.y()));
        // The palette closes on the colour picked.
        ASSERT_TRUE(AwaitClosed("^ペン・バケツ$")) << "the palette stayed open after a colour was picked";
        ASSERT_TRUE(Drag(kStrokeLeft, kStrokeRight, kStrokeY));
        ASSERT_TRUE(AwaitPixel(kErasedX, kStrokeY, Red)) << "the pen did not draw red";

        // The eraser takes a piece of the stroke away; undo gives it back.
        ASSERT_TRUE(Bar(test::kEraserButton));
        ASSERT_TRUE(Drag(kErasedX - 20, kErasedX + 20, kStrokeY));
        ASSERT_TRUE(AwaitPixel(kErasedX, kStrokeY, White)) << "the eraser left the stroke";
        ASSERT_TRUE(Key(id_, "ctrl+z"));
        ASSERT_TRUE(AwaitPixel(kErasedX, kStrokeY, Red)) << "undo did not bring the stroke back";

        // A page from the page list's first empty slot, and back to the first page.
        ASSERT_TRUE(Key(id_, "ctrl+g"));
        const std::string list = AwaitWindow("^ページ一覧", 10000);
        ASSERT_FALSE(list.empty()) << "Ctrl+G showed no page list";
        int lx = 0, ly = 0, lw = 0, lh = 0;
        ASSERT_NO_FATAL_FAILURE(WindowGeometry(list, lx, ly, lw, lh));
        ASSERT_TRUE(Click(QString::fromStdString(list), (lh - 60) * 4 / 3 + 40, 20));
        ASSERT_TRUE(AwaitCaption("(1/2)")) << "the page list added no page";
        ASSERT_TRUE(Key(QString::fromStdString(list), "ctrl+g"));
        ASSERT_TRUE(AwaitClosed("^ページ一覧")) << "the page list stayed open";
        ASSERT_TRUE(Bar(test::kPrevPageButton));
        ASSERT_TRUE(AwaitCaption("(0/2)")) << "the page did not turn back";
        ASSERT_TRUE(AwaitPixel(kErasedX, kStrokeY, Red)) << "the first page lost its stroke";

        // The picture chosen with the scissors, whose tap shows the part panel above it, made
        // larger and turned with the keys, copied and pasted where the pointer rests.
        ASSERT_TRUE(Bar(test::kScissorsButton));
        ASSERT_TRUE(Click(id_, kPhotoX, kPhotoY));
        ASSERT_TRUE(AwaitPixel(kPhotoX + 75 + test::kButtonSide / 2, kPhotoY - 100 + test::kButtonSide / 2,
                               [](std::uint32_t p) { return !White(p); }))
            << "the scissors tap showed no part panel";
        ASSERT_TRUE(Bar(test::kArrowButton));
        ASSERT_TRUE(Key(id_, "ctrl+Right"));
        ASSERT_TRUE(Key(id_, "ctrl+Right"));
        ASSERT_TRUE(Key(id_, "ctrl+shift+Right"));
        ASSERT_TRUE(Key(id_, "ctrl+c"));
        ASSERT_TRUE(Xdotool({"mousemove", "--window", id_, "350", "220"}));
        ASSERT_TRUE(Key(id_, "ctrl+v"));
        ASSERT_TRUE(AwaitPixel(350, 220, [](std::uint32_t p) {
            return (p & 0xFF) > 0xA0 && ((p >> 16) & 0xFF) < 0x60;
        })) << "the pasted copy does not show where the pointer rests";

        // The scripted button counts a click; the table takes 7 from its keypad.
        ASSERT_TRUE(Click(id_, 20, 300));
        ASSERT_TRUE(Click(id_, kButtonX, kButtonY));
        ASSERT_TRUE(Click(id_, kTableLeft + kTableWidth / 2, kTableTop + kTableHeight / 4));
        QRect pad;
        ASSERT_TRUE(test::WaitFor([&] { return !(pad = Keypad()).isEmpty(); }, 5000))
            << "a tap on the cell did not open the keypad";
        ASSERT_TRUE(Click(id_, pad.left() + pad.width() / 6, pad.top() + pad.height() / 8));
        QThread::msleep(200);
        ASSERT_TRUE(Click(id_, 20, 300));
        ASSERT_TRUE(test::WaitFor([&] { return Keypad().isEmpty(); }, 5000)) << "the keypad stayed";

        // A text typed in the text window of the new/add dialog (whose 貼付け takes a Tab now that
        // the clipboard holds the picture), closed with Shift+Return.
        ASSERT_NO_FATAL_FAILURE(PressNewAddButton(id_, width_, height_, test::kNewAddTabsToText + 1));
        const std::string editor = AwaitWindow("^ ﾃｷｽﾄ - ", 5000);
        ASSERT_FALSE(editor.empty()) << "the text window did not open";
        ASSERT_TRUE(Xdotool(
            {"windowfocus", "--sync", QString::fromStdString(editor), "type", "--delay", "20", "Hello"}));
        ASSERT_TRUE(Key(QString::fromStdString(editor), "shift+Return"));
        ASSERT_TRUE(AwaitClosed("^ ﾃｷｽﾄ - ")) << "the text window stayed open";
        ASSERT_TRUE(Click(id_, 20, 300));

        // A photo from the camera brought in with the dialog's file button, added as a part where
        // the pointer rests.
        ASSERT_NO_FATAL_FAILURE(PressDialogButton(id_, width_, height_, test::kTabsToFileBackground));
        ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("^ファイルを開く$", camera, id_, kCameraX, kCameraY));
        const std::string choice = AwaitWindow("^camera$", 10000);
        ASSERT_FALSE(choice.empty()) << "the add/replace panel did not show for the photo";
        ASSERT_TRUE(Xdotool({"windowfocus", "--sync", QString::fromStdString(choice), "key", "space"}));
        // It comes selected, tinted: a click on the paper lets it go.
        ASSERT_TRUE(test::WaitFor(
            [&] { return Pixel(kCameraX, kCameraY, [](std::uint32_t p) { return !White(p); }); }, 10000))
            << "the photo did not come onto the board";
        ASSERT_TRUE(Click(id_, 20, 300));
        ASSERT_TRUE(AwaitPixel(kCameraX, kCameraY, Orange)) << "the photo does not show as it was taken";

        // Saved with Ctrl+S; what the board shows then is what the saved board must show.
        ASSERT_NO_FATAL_FAILURE(SaveWithKeys(id_, path));
        ASSERT_TRUE(Screenshot(saved));
        ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-lesson-walk.png"));
        ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window_));
    }

    // The file holds every step (read apart: a board kept open here is a file in use).
    {
        TObj board(path);
        ASSERT_NE(board.Kind, KindBare) << "the saved board does not open";
        EXPECT_EQ(board.PageCount(), 2);
        int photos = 0;
        for (const auto& child : board.Children)
            if (child->Name.rfind("photo", 0) == 0) ++photos;
        EXPECT_EQ(photos, 2) << "the picture and its pasted copy";
        TObj* photo = board.FindChildByPath("photo");
        ASSERT_NE(photo, nullptr) << "the picture is not on the board";
        EXPECT_GT(std::abs(photo->Width * photo->ScaleX), 80) << "the picture was not made larger";
        EXPECT_NE(photo->Angle, 0) << "the picture was not turned";
        TObj* table = board.FindChildByPath("Answers");
        ASSERT_NE(table, nullptr) << "the table is not on the board";
        EXPECT_EQ(TableData(*table)->CellText(0, 0), "7") << "the keypad's 7 did not reach the cell";
        TObj* counter = board.FindChildByPath("Counter");
        ASSERT_NE(counter, nullptr) << "the button's counter is not on the board";
        EXPECT_EQ(counter->Text, "1");
        TObj* cameraPart = board.FindChildByPath("camera");
        ASSERT_NE(cameraPart, nullptr) << "the photo from the file is not on the board";
        EXPECT_TRUE(IsImageKind(cameraPart->Kind));
        EXPECT_EQ(cameraPart->Width, kCameraWidth);
        EXPECT_EQ(cameraPart->Height, kCameraHeight);
        const std::unique_ptr<TImg> picture =
            cameraPart->KindData ? cameraPart->KindData->ReadPageImage(0, kCameraWidth, kCameraHeight)
                                 : nullptr;
        ASSERT_NE(picture, nullptr) << "the photo part keeps no picture";
        EXPECT_TRUE(Orange(picture->Row(kCameraHeight / 2)[kCameraWidth / 2]))
            << "the photo's picture changed";
        // A name typed alone becomes the part that shows and takes that variable.
        EXPECT_NE(board.FindChildByPath("Hello"), nullptr) << "the typed text made no part";
    }

    // Opened again, the board shows what it showed when it was saved.
    QProcess again;
    test::ProgramStop stopAgain{again};
    ASSERT_NO_FATAL_FAILURE(Open(again, path));
    int differ = 0;
    const bool same = test::WaitFor(
        [&] {
            if (!Screenshot(screen_)) return false;
            differ = 0;
            for (int cy = 0; cy < height_ - 2 * test::kButtonSide; ++cy)
                for (int cx = 0; cx < width_; ++cx)
                    if (!Near(saved.Row(cy_ + cy)[cx_ + cx], screen_.Row(cy_ + cy)[cx_ + cx])) ++differ;
            return differ == 0;
        },
        5000);
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-lesson-walk-reopened.png"));
    EXPECT_TRUE(same) << differ << " pixels of the board differ from what was saved";
}

}  // namespace real_lesson_walk_test
}  // namespace tallisk

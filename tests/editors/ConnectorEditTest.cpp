// The connector editor: how positions, radii and kinds are typed and shown, arrow-key steps and
// drags, and the dialog on a part's connectors and on a figure's points, each edit one undo step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <memory>

#include "TempBlockCache.h"
#include "editors/ConnectorEdit.h"
#include "editors/ConnectorEditRules.h"
#include "editors/EditorsInstallation.h"
#include "kinds/DrawObjData.h"
#include "kinds/Kinds.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Files.h"

namespace tallisk {
namespace {

TEST(ConnectorEditRules, TypedPositionsReadXThenTheUpwardY) {
    struct Case {
        const char* text;
        double x, storedY;
    };
    // A single number is the height and not x. The user types y upwards while parts store it
    // downwards, so "3,4" is stored as 3 and -4. Reading stops at the first character that does
    // not fit, so "1e1z" is 10, and a missing or unreadable number is 0.
    const Case cases[] = {
        {"12", 0, -12},
        {"3,4", 3, -4},
        {"0,30 (上側)", 0, -30},
        {" -2.5 , 1e1z", -2.5, -10},
        {"abc", 0, 0},
        {",7", 0, -7},
        {"5,", 5, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        const TEditPoint p = ReadPositionText(c.text);
        EXPECT_DOUBLE_EQ(p.x, c.x) << c.text;
        EXPECT_DOUBLE_EQ(p.y, c.storedY) << c.text;
    }
    EXPECT_EQ(ReadRadiusText("7.9"), 7);
    // The fraction is cut off towards zero and not rounded down, which would give -4. A number too
    // large for the field is held at the largest 32-bit value.
    EXPECT_EQ(ReadRadiusText("-3.9"), -3);
    EXPECT_EQ(ReadRadiusText("1e30"), 2147483647);
    // 1.25 lies exactly between two tenths and goes to the even one, 1.2.
    EXPECT_EQ(PositionText(1.25, -2.0), "1.2,2.0");
    // Turning the sign of a tiny y must not leave "-0.0" in the box.
    EXPECT_EQ(PositionText(0, 1e-12), "0.0,0.0");
}

TEST(ConnectorEditRules, ListLinesAndPresets) {
    EXPECT_EQ(ConnectorLine(0, 1.5, -30, 10, FixInput, "v"), "ｺﾈｸﾀ0 (X=1.5,Y=30.0),10 [固定用(入力)] v");
    // Kind 9 is not in the list: the line then ends after the radius, with no label in brackets.
    EXPECT_EQ(ConnectorLine(2, 0, 0, 5, 9, ""), "ｺﾈｸﾀ2 (X=0.0,Y=0.0),5 ");
    EXPECT_EQ(FigurePointLine(1, -4, 2, 2), "ﾎﾟｲﾝﾄ1 (X=-4.0,Y=-2.0) [円弧]");
    const std::vector<std::string> presets{
        "", "0,0 (中央)", "-40,0 (左側)", "40,0 (右側)", "0,30 (上側)", "0,-30 (下側)"};
    // Halves are whole numbers: a width of 81 gives 40 and a height of 61 gives 30.
    EXPECT_EQ(ConnectorPresets(81, 61), presets);
    // Division cuts towards zero, so half of -3 is -1, and the left side, its negative, comes out
    // as 1.
    EXPECT_EQ(ConnectorPresets(-3, 0)[2], "1,0 (左側)");
}

TEST(ConnectorEditRules, KindListOrder) {
    const std::uint8_t byPosition[] = {FixInput, FixOutput, Deform, DeformRotate, ConnectAuto, ConnectFixed};
    for (std::int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(KindAtListPosition(i), byPosition[i]);
        EXPECT_EQ(KindListPosition(byPosition[i]), i);
        EXPECT_EQ(ConnectorKindEntries()[static_cast<std::size_t>(i)], ConnectorKindLabel(byPosition[i]));
    }
    // Unknown values get a fallback in both directions, and the two differ: an unknown kind is
    // shown at position 1, while a position outside the list gives FixInput, the kind at position
    // 0.
    EXPECT_EQ(KindListPosition(9), 1);
    EXPECT_EQ(KindAtListPosition(-1), FixInput);
    EXPECT_EQ(KindAtListPosition(6), FixInput);
}

TEST(ConnectorEditRules, ArrowsStepToTheNextWholeUnit) {
    struct Case {
        TEditPoint shown;
        TEditArrow arrow;
        TEditPoint expected;
    };
    // A step goes to the next whole number in its direction and not by a full unit: 2.5 goes up to
    // 3 or down to 2. From a whole number it is a full unit, 4 to 5. The points are as shown, with
    // y upwards.
    const Case cases[] = {
        {{0, 2.5}, TEditArrow::Up, {0, 3}},     {{0, 2.5}, TEditArrow::Down, {0, 2}},
        {{-0.5, 0}, TEditArrow::Right, {0, 0}}, {{-0.5, 0}, TEditArrow::Left, {-1, 0}},
        {{4, 4}, TEditArrow::Up, {4, 5}},       {{4, 4}, TEditArrow::Left, {3, 4}},
    };
    for (const Case& c : cases) {
        const TEditPoint p = StepShownPosition(c.shown, c.arrow);
        EXPECT_DOUBLE_EQ(p.x, c.expected.x);
        EXPECT_DOUBLE_EQ(p.y, c.expected.y);
    }
}

TEST(ConnectorEditRules, DragsStartOnTheNearestHalfAndPickTheNearestElement) {
    // The start snaps to the nearest half: 1.3 to 1.5 and 1.2 to 1.0.
    EXPECT_DOUBLE_EQ(DragStart(1.3), 1.5);
    EXPECT_DOUBLE_EQ(DragStart(-0.3), -0.5);
    EXPECT_DOUBLE_EQ(DragStart(1.2), 1.0);
    // The mouse travel, times the scale, is taken away from the start: 1.5 - 1 is 0.5, and 0 -
    // (-2) is 2.
    const TEditPoint moved = DragPosition({1.5, 0}, 1, -2, 1.0);
    EXPECT_DOUBLE_EQ(moved.x, 0.5);
    EXPECT_DOUBLE_EQ(moved.y, 2);
    EXPECT_EQ(NearestElement({}, {0, 0}), -1);
    EXPECT_EQ(NearestElement({{5, 0}, {-5, 0}, {1, 1}}, {0, 0}), 2);
    // Both points are equally far away, so the first in the list wins. An empty list gives -1, the
    // value for no selection.
    EXPECT_EQ(NearestElement({{5, 0}, {-5, 0}}, {0, 0}), 0);
    EXPECT_DOUBLE_EQ(PreviewScale(352, 100, 400, 300), 1.0);
    // Sizes of zero must still give a scale above zero.
    EXPECT_GT(PreviewScale(0, 0, 0, 0), 0);
    // The cross is opaque even over a fully transparent pixel, and its green differs over white
    // and over black.
    EXPECT_EQ(CrossPixel(0xFFFFFFFFu), 0xFF80FF80u);
    EXPECT_EQ(CrossPixel(0x00000000u), 0xFF007F00u);
}

// Keeps the two ways of reporting an edit apart: connector edits are recorded and then announced,
// while figure edits come as a replacement of one part by another.
class UndoLog final : public TChangeHubNone {
public:
    bool Exists() override { return true; }
    void RecordConnectorUndo(TObj& /*part*/, TObj* /*source*/) override { ++recorded; }
    void NotifyConnectorChanged(TObj& /*part*/, TObj* /*source*/) override { ++notified; }
    void NotifyObjReplaced(TObj* oldPart, TObj* newPart, std::int32_t /*page*/, TObj* /*source*/) override {
        if (oldPart && newPart) ++replaced;
    }
    void EndUndoStep() override { ++steps; }
    int recorded = 0, notified = 0, replaced = 0, steps = 0;
};

class ConnectorEditTest : public ::testing::Test {
protected:
    ConnectorEditTest() {
        RegisterDrawnKinds();
        platform::SlotOf<TChangeHub>().installed = &hub;
        board = std::make_unique<TObj>(nullptr, "Board", KindControl, -1);
        part = new TObj(board.get(), "box", KindControl, -1);
        // The size matters to the tests: the presets are half of it, so above the centre is 30.
        part->Width = 80;
        part->Height = 60;
    }
    ~ConnectorEditTest() override {
        board.reset();
        platform::SlotOf<TChangeHub>().installed = nullptr;
        UnregisterDrawnKinds();
    }
    // The returned reference stays good when more connectors are added, because the list holds
    // pointers and the connector itself does not move. It dies when the connector is deleted.
    TConnector& AddConnector(double x, double y, std::uint8_t kind) {
        auto c = std::make_unique<TConnector>();
        c->RelX = x;
        c->RelY = y;
        c->Radius = 10;
        c->Kind = kind;
        c->Owner = part;
        part->Connectors.push_back(std::move(c));
        return *part->Connectors.back();
    }
    // Runs the editor on the part, acting once it shows, then closing it.
    void Run(TObj& target, bool figure, const std::function<void(TConnectorEditF&)>& act) {
        // The hook runs once the dialog shows, so the act works on a live dialog. accept() then
        // ends the edit, and the undo counts are complete when Run returns.
        editors.ConnectorEditor().OnShown = [this, act] {
            TConnectorEditF& dialog = editors.ConnectorEditor();
            act(dialog);
            dialog.accept();
        };
        editors.EditConnectors(target, figure);
    }
    static void Enter(QComboBox* box, const QString& text) {
        box->setEditText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // The key goes to the text field inside the box, where a person's Enter would arrive.
        QApplication::sendEvent(box->lineEdit(), &enter);
    }
    static void Key(QWidget* target, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }

    test::TempBlockCache cache{platform::SystemTempFolder() + "/tallisk-editors-connector-test"};
    UndoLog hub;
    std::unique_ptr<TObj> board;
    TObj* part = nullptr;
    TEditorsInstallation editors;
};

TEST_F(ConnectorEditTest, FieldsMoveResizeAndRetypeTheSelectedConnectorAsOneUndoStep) {
    TConnector& c = AddConnector(5, 5, ConnectAuto);
    Run(*part, false, [&](TConnectorEditF& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("ｺﾈｸﾀ編集 - box"));
        ASSERT_EQ(d.Selected(), 0);
        EXPECT_EQ(d.List()->item(0)->text(), QStringLiteral("ｺﾈｸﾀ0 (X=5.0,Y=-5.0),10 [接続用(自動)] "));
        EXPECT_EQ(d.KindBox()->currentIndex(), 4);
        // The preset above the centre of a part 60 high.
        d.PositionBox()->setCurrentIndex(4);
        // Setting the index from code does not count as a choice by the user, so the fields are
        // applied by hand.
        d.ApplyFields();
        EXPECT_DOUBLE_EQ(c.RelX, 0);
        EXPECT_DOUBLE_EQ(c.RelY, -30);
        Enter(d.PositionBox(), "12");
        EXPECT_DOUBLE_EQ(c.RelX, 0);
        EXPECT_DOUBLE_EQ(c.RelY, -12);
        Enter(d.SizeBox(), "0");
        // A typed radius of 0 is accepted for a connector that already exists.
        EXPECT_EQ(c.Radius, 0);
        d.KindBox()->setCurrentIndex(1);
        d.ApplyFields();
        EXPECT_EQ(c.Kind, FixOutput);
        EXPECT_EQ(d.List()->item(0)->text(), QStringLiteral("ｺﾈｸﾀ0 (X=0.0,Y=12.0),0 [固定用(出力)] "));
    });
    // Four edits were made above, but the recording is done once for the whole time the dialog is
    // open.
    EXPECT_EQ(hub.recorded, 1);
    EXPECT_EQ(hub.notified, 1);
    EXPECT_EQ(hub.steps, 1);
}

// Leaving the position box applies what was typed there, as Enter does: the focus leaves the box
// itself, the focus proxy of its text field, as the window system delivers it.
TEST_F(ConnectorEditTest, LeavingThePositionBoxAppliesTheTypedPosition) {
    TConnector& c = AddConnector(0, 0, FixInput);
    Run(*part, false, [&](TConnectorEditF& d) {
        d.PositionBox()->setEditText("-30,12.5");
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(d.PositionBox(), &out);
        EXPECT_DOUBLE_EQ(c.RelX, -30);
        EXPECT_DOUBLE_EQ(c.RelY, -12.5);
        d.SizeBox()->setEditText("25");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // This Enter goes to the box itself and not to its text field, and it has to apply the
        // text all the same.
        QApplication::sendEvent(d.SizeBox(), &enter);
        EXPECT_EQ(c.Radius, 25);
    });
}

TEST_F(ConnectorEditTest, ArrowKeysInTheListStepTheConnectorAndTheSelectedLineClearsOnASecondClick) {
    TConnector& c = AddConnector(-0.5, -2.5, FixInput);
    AddConnector(20, 0, FixInput);
    Run(*part, false, [&](TConnectorEditF& d) {
        Key(d.List(), Qt::Key_Up);
        // The stored -2.5 shows as 2.5, so Up goes to 3 and is stored as -3. Two steps down then
        // lead over 2 to 1, stored as -1.
        EXPECT_DOUBLE_EQ(c.RelY, -3);
        Key(d.List(), Qt::Key_Down);
        Key(d.List(), Qt::Key_Down);
        EXPECT_DOUBLE_EQ(c.RelY, -1);
        Key(d.List(), Qt::Key_Right);
        EXPECT_DOUBLE_EQ(c.RelX, 0);
        // Page Down moves the selection to the next line, as the plain arrows are taken by the
        // connector.
        Key(d.List(), Qt::Key_PageDown);
        EXPECT_EQ(d.Selected(), 1);
        d.SelectLine(1, true);
        EXPECT_EQ(d.Selected(), -1);
        EXPECT_FALSE(d.DeleteButton()->isEnabled());
        EXPECT_FALSE(d.PositionBox()->isEnabled());
    });
}

TEST_F(ConnectorEditTest, AddingTakesTheShownKindAndDeletingKeepsThePlace) {
    AddConnector(0, 0, DeformRotate);
    Run(*part, false, [&](TConnectorEditF& d) {
        // A radius of 0 in the box is not taken over by a new connector, which gets 10 instead;
        // the kind, however, comes from the box.
        d.SizeBox()->setEditText("0");
        d.AddButton()->click();
        ASSERT_EQ(part->Connectors.size(), 2u);
        const TConnector& added = *part->Connectors[1];
        EXPECT_EQ(added.Kind, DeformRotate);
        EXPECT_EQ(added.Radius, 10);
        EXPECT_EQ(added.Owner, part);
        EXPECT_EQ(d.Selected(), 1);
        d.DeleteButton()->click();
        EXPECT_EQ(part->Connectors.size(), 1u);
        // The deleted line was the last, so the selection falls back to the one before it. When
        // nothing is left it becomes -1.
        EXPECT_EQ(d.Selected(), 0);
        d.DeleteButton()->click();
        EXPECT_TRUE(part->Connectors.empty());
        EXPECT_EQ(d.Selected(), -1);
        // A part without connectors gets its first at the centre.
        d.AddButton()->click();
        EXPECT_EQ(part->Connectors.size(), 1u);
    });
}

TEST_F(ConnectorEditTest, APressPicksTheNearestConnectorAndADragMovesItFromTheNearestHalf) {
    AddConnector(30, 0, FixInput);
    TConnector& c = AddConnector(1.3, 0, FixInput);
    Run(*part, false, [&](TConnectorEditF& d) {
        // Choosing the selected line clears it, so the selection checked below can only come from
        // the press.
        d.SelectLine(0, true);
        EXPECT_EQ(d.Selected(), -1);
        const double s = d.ViewScale();
        const int cx = d.Preview()->width() / 2, cy = d.Preview()->height() / 2;
        // The press lands one pixel beside the centre, far closer to the connector at 1.3 than to
        // the one at 30.
        d.PreviewPress(cx + 1, cy);
        EXPECT_EQ(d.Selected(), 1);
        d.PreviewPress(cx, cy);
        d.PreviewMove(cx + 1, cy);
        d.PreviewRelease();
        // The drag starts at 1.5, the half nearest to 1.3, and one pixel to the right takes away
        // one pixel's worth of the view scale.
        EXPECT_DOUBLE_EQ(c.RelX, 1.5 - s);
    });
}

TEST_F(ConnectorEditTest, APartDeletedWhileTheEditorShowsEndsTheEditWithoutTouchingIt) {
    // The edited part is a child of the one that gets deleted, so it dies with its parent although
    // it is never named itself.
    auto* inner = new TObj(part, "inner", KindControl, -1);
    editors.ConnectorEditor().OnShown = [this] {
        // The editor is told before the part is destroyed. It is given the parent, and must see
        // that the part it edits lies below it.
        editors.ForgetPart(*part);
        board->DetachChild(part).reset();
        part = nullptr;
    };
    editors.EditConnectors(*inner, false);
    EXPECT_FALSE(editors.ConnectorEditor().isVisible());
    // The recording was made when the edit began. The change is not announced, as there is no part
    // left to announce, but the step that was begun is still closed.
    EXPECT_EQ(hub.recorded, 1);
    EXPECT_EQ(hub.notified, 0);
    EXPECT_EQ(hub.steps, 1);
}

TEST_F(ConnectorEditTest, FigureModeAddsAndDeletesPointsAndTheFigureFollowsThemAsOneReplacement) {
    auto* figure = new TObj(board.get(), "fig", KindDraw, -1);
    auto* data = dynamic_cast<TDrawObjData*>(figure->KindData.get());
    ASSERT_NE(data, nullptr);
    data->SetPoint(0, 0, -10, -10);
    data->SetPoint(1, 1, 10, 10);
    data->FitSizeToPointsNow();
    Run(*figure, true, [&](TConnectorEditF& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("図形編集 - fig"));
        EXPECT_FALSE(d.SizeBox()->isVisible());
        // With no point selected, Add puts the new one at the front, at x 0 and with kind 1, and
        // selects it.
        d.SelectLine(0, true);
        ASSERT_EQ(d.Selected(), -1);
        d.AddButton()->click();
        ASSERT_EQ(data->Points.size(), 3u);
        EXPECT_EQ(data->Points[0].Kind, 1);
        EXPECT_DOUBLE_EQ(data->Points[0].X, 0);
        EXPECT_EQ(d.Selected(), 0);
        Enter(d.PositionBox(), "40,-25");
        EXPECT_DOUBLE_EQ(data->Points[0].X, 40);
        // The typed -25 is below the centre, and since stored y runs downwards it becomes 25.
        EXPECT_DOUBLE_EQ(data->Points[0].Y, 25);
        // Size is measured evenly about the centre, so a point at 40 needs a width of at least 80,
        // and one at 25 a height of at least 50.
        EXPECT_GE(figure->Width, 80);
        EXPECT_GE(figure->Height, 50);
        d.DeleteButton()->click();
        EXPECT_EQ(data->Points.size(), 2u);
        // Another point has moved up to index 0, so the selection keeps its place.
        EXPECT_EQ(d.Selected(), 0);
    });
    // The whole edit goes out as one replacement of the figure, and no connector is recorded.
    EXPECT_EQ(hub.replaced, 1);
    EXPECT_EQ(hub.steps, 1);
    EXPECT_EQ(hub.recorded, 0);
}

}  // namespace
}  // namespace tallisk

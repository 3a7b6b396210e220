// The information window and the part search on a small running board: edits go through the
// part's setters and the change hub, the live refresh leaves typing alone, a search lists and cycles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <numbers>

#include "board/BoardNeighbours.h"
#include "common/Globals.h"
#include "common/Placement.h"
#include "editors/EditorsInstallation.h"
#include "editors/Find.h"
#include "editors/FindObj.h"
#include "editors/FindObjRules.h"
#include "editors/HintEdit.h"
#include "machine/Exec.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "platform/headless/HeadlessScreen.h"
#include "run/RunNeighbours.h"
#include "run/SimMain.h"

namespace tallisk {
namespace info_window_test {

// A key pressed and released on a control, as the window system delivers it.
void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}

class CountingHub final : public TChangeHubNone {
public:
    bool Exists() override { return true; }
    void NotifyPropertyChanged(TObj& /*part*/, std::int32_t code, TObj* /*source*/, const void* /*old*/,
                               std::int32_t /*page*/) override {
        codes.push_back(code);
    }
    void RecordObjInfoUndo(TObj& /*part*/, TObj* /*source*/) override { ++recorded; }
    void NotifyObjInfoChanged(TObj& /*part*/, TObj* /*source*/) override { ++notified; }
    void EndUndoStep() override { ++steps; }
    std::vector<std::int32_t> codes;
    int recorded = 0, notified = 0, steps = 0;
};

class CommandLog final : public TRunMainWindowNone {
public:
    void PostCommand(std::int32_t code, TObj* first, std::intptr_t /*second*/) override {
        posted.emplace_back(code, first);
    }
    std::vector<std::pair<std::int32_t, TObj*>> posted;
};

class QuietHost final : public THintEditHost {
public:
    void ShowPartInSearch(TObj& part) override { shownInSearch = &part; }
    void ShowPartSearch() override {}
    void ShowMessageWindow() override {}
    void QueueMessageLine(const std::string& line) override { lines.push_back(line); }
    std::pair<std::int32_t, std::int32_t> StoredInfoWindowLayout() override { return layout; }
    void StoreInfoWindowLayout(std::int32_t sizeWord, std::int32_t messagePanelHeight) override {
        layout = {sizeWord, messagePanelHeight};
        ++layoutWrites;
    }
    TObj* shownInSearch = nullptr;
    std::vector<std::string> lines;
    std::pair<std::int32_t, std::int32_t> layout{0, 0};
    int layoutWrites = 0;
};

class InfoWindowTest : public ::testing::Test {
protected:
    InfoWindowTest() {
        platform::SlotOf<TChangeHub>().installed = &hub;
        platform::SlotOf<TRunMainWindow>().installed = &commands;
        board = std::make_unique<TObj>(nullptr, "Board", KindControl, -1);
        part = new TObj(board.get(), "ball", KindControl, -1);
        part->X = 123.4;
        part->Width = 50;
        part->Height = 0;
        engine = std::make_unique<TSimMainF>();
        engine->Root = board.get();
        BoardRunning = 1;
        window = std::make_unique<THintEditF>(host, nullptr);
        window->show();
        window->SetObj(part);
    }
    ~InfoWindowTest() override {
        window.reset();
        BoardRunning = 0;
        engine.reset();
        board.reset();
        platform::SlotOf<TRunMainWindow>().installed = nullptr;
        platform::SlotOf<TChangeHub>().installed = nullptr;
    }
    void Type(THintField field, const char* text) {
        window->Field(field)->setText(text);
        window->ApplyField(field);
    }

    CountingHub hub;
    CommandLog commands;
    QuietHost host;
    std::unique_ptr<TObj> board;
    TObj* part = nullptr;
    std::unique_ptr<TSimMainF> engine;
    std::unique_ptr<THintEditF> window;
};

// Opened by the program, the window opens where every dialog opens: centred on the pointer and
// inside the work area, not in the screen's corner.
TEST(InfoWindowPlacement, OpensWhereEveryDialogOpens) {
    platform::ScopedHeadlessScreen headless;
    headless.screen.monitors = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
    headless.screen.cursor = {900, 500};
    QuietHost host;
    THintEditF window(host, nullptr);
    window.show();
    const QRect frame = window.frameGeometry();
    EXPECT_EQ(frame.topLeft(), QPoint(900 - frame.width() / 2, 500 - frame.height() / 2));
    // Near the corner it moves inside the work area, as the placement rule says.
    window.hide();
    headless.screen.cursor = {1910, 1030};
    window.show();
    const ScreenPoint expected =
        ComputeDialogPlacement({0, 0, 1920, 1040}, {1910, 1030}, 0, 0, frame.width(), frame.height(), {});
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(expected.x, expected.y));
    EXPECT_LE(window.frameGeometry().right(), 1920 - 8 - 1);
    EXPECT_LE(window.frameGeometry().bottom(), 1040 - 8 - 1);
}

// The part search and the find dialog open where every dialog opens too, centred on the pointer
// inside the work area.
TEST(EditorWindowPlacement, SearchAndFindOpenWhereEveryDialogOpens) {
    platform::ScopedHeadlessScreen headless;
    headless.screen.monitors = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
    QWidget owner;
    owner.setGeometry(100, 100, 300, 200);
    const std::vector<std::function<std::unique_ptr<QWidget>()>> makers = {
        [] { return std::make_unique<TFindObjF>(nullptr); },
        [&owner] { return std::make_unique<TFindF>(&owner); },
    };
    for (const auto& make : makers)
        for (const ScreenPoint cursor : {ScreenPoint{900, 500}, ScreenPoint{1910, 1030}}) {
            headless.screen.cursor = cursor;
            const std::unique_ptr<QWidget> window = make();
            window->show();
            const QRect frame = window->frameGeometry();
            const ScreenPoint expected =
                ComputeDialogPlacement({0, 0, 1920, 1040}, cursor, 0, 0, frame.width(), frame.height(), {});
            EXPECT_EQ(frame.topLeft(), QPoint(expected.x, expected.y))
                << window->metaObject()->className() << " " << cursor.x;
        }
}

// The window opens at the size the board keeps, each side limited to the work area, with the
// message panel at its kept height (110 where the kept one is unusable); what the user changes is
// kept again.
TEST(InfoWindowLayout, OpensAtTheKeptSizeAndKeepsWhatTheUserChanges) {
    platform::ScopedHeadlessScreen headless;
    headless.screen.monitors = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
    struct Case {
        std::int32_t word, panel;
        int width, height, shownPanel;
    };
    for (const Case c : {Case{600 << 16 | 400, 90, 600, 400, 90}, Case{3000 << 16 | 2000, 90, 1920, 1040, 90},
                         Case{600 << 16 | 400, 20, 600, 400, 110}, Case{600 << 16 | 400, 380, 600, 400, 110}}) {
        QuietHost host;
        host.layout = {c.word, c.panel};
        THintEditF window(host, nullptr);
        window.show();
        EXPECT_EQ(window.size(), QSize(c.width, c.height)) << c.word;
        EXPECT_EQ(window.MsgList()->height(), c.shownPanel) << c.panel;
    }
    QuietHost host;
    host.layout = {600 << 16 | 400, 90};
    THintEditF window(host, nullptr);
    window.show();
    const int writes = host.layoutWrites;
    window.resize(700, 450);
    EXPECT_EQ(host.layout, std::make_pair(700 << 16 | 450, 90));
    EXPECT_EQ(host.layoutWrites, writes + 1);
}

// Both memos tab every two "A" widths of their font, also after the editor font changes.
TEST_F(InfoWindowTest, TheMemosTabEveryTwoLettersA) {
    const auto twoA = [](const QPlainTextEdit& memo) {
        return QFontMetricsF(memo.font()).horizontalAdvance(QStringLiteral("AA"));
    };
    window->SetEditorFont(-30, 32);
    for (QPlainTextEdit* memo : {window->ObjMemo(), window->EquMemo()}) {
        // Whole points per stop: within a point of the exact width.
        EXPECT_NEAR(memo->tabStopDistance(), twoA(*memo), memo->logicalDpiX() / 72.0 + 0.01);
        EXPECT_GT(memo->tabStopDistance(), 0);
    }
}

TEST_F(InfoWindowTest, FieldsApplyThroughTheLinkedSettersAsUndoSteps) {
    EXPECT_EQ(window->Field(THintField::X)->text(), "  123.4");
    PressKey(window->Field(THintField::X), Qt::Key_Up);
    EXPECT_EQ(part->X, 124);
    EXPECT_EQ(hub.codes, std::vector<std::int32_t>{2});
    EXPECT_EQ(hub.steps, 1);

    Type(THintField::Angle, "90");
    EXPECT_DOUBLE_EQ(part->Angle, std::numbers::pi / 2);
    Type(THintField::Alpha, "300");
    EXPECT_EQ(part->Alpha, 255);
    Type(THintField::Width, "100");
    EXPECT_EQ(part->ScaleX, 2);
    // A part without height keeps its scale instead of getting an infinite one.
    Type(THintField::Height, "10");
    EXPECT_EQ(part->ScaleY, 1);
}

// The layer field puts the part at the typed place among its siblings; a number past the int
// range still means the top or the bottom.
TEST_F(InfoWindowTest, TheLayerFieldTakesNumbersOfAnySize) {
    new TObj(board.get(), "a", KindControl, -1);
    new TObj(board.get(), "b", KindControl, -1);
    ASSERT_EQ(part->GetZOrder(board->CurPage), 0);
    const struct {
        const char* typed;
        std::int32_t layer;
    } cases[] = {{"1", 1}, {"3000000000", 2}, {"0.4", 0}, {"1e300", 2}, {"-3000000000", 0}, {"1.6", 2}};
    for (const auto& c : cases) {
        Type(THintField::Layer, c.typed);
        EXPECT_EQ(part->GetZOrder(board->CurPage), c.layer) << c.typed;
    }
}

TEST_F(InfoWindowTest, LiveRefreshLeavesAFocusedFieldAlone) {
    QLineEdit* x = window->Field(THintField::X);
    x->setFocus();
    QApplication::processEvents();
    if (!x->hasFocus()) GTEST_SKIP() << "the window system gives no focus";
    x->setText("9");
    part->X = 5;
    window->UpdateDispTimerTimer();
    EXPECT_EQ(x->text(), "9");
    EXPECT_EQ(window->Field(THintField::Y)->text(), "    0.0");
}

TEST_F(InfoWindowTest, ExpressionCommitAndBuildPostTheCompileCommand) {
    window->EquMemo()->setPlainText("a = 1;   ");
    window->CommitExpression();
    EXPECT_EQ(part->ExprSource, "a = 1;");
    EXPECT_EQ(window->EquMemo()->toPlainText(), "a = 1;");
    ASSERT_EQ(commands.posted.size(), 1u);
    EXPECT_EQ(commands.posted[0], std::make_pair(58, part));
    EXPECT_EQ(hub.recorded, 1);
    EXPECT_EQ(hub.notified, 1);

    // Unchanged, Ctrl+Enter still asks for a compile and run, and records nothing.
    PressKey(window->EquMemo(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(commands.posted.size(), 2u);
    EXPECT_EQ(hub.recorded, 1);
}

// A script that the program gives the shown part (a typed calculation becoming a display) is
// not undone by the memo, which still holds the old text: leaving the part keeps the new script,
// and the memo catches up with it.  A text the user typed is still committed.
TEST_F(InfoWindowTest, AScriptGivenBehindTheMemoSurvivesLeavingThePart) {
    part->ExprSource = "@d,@d=@@c*2;\r\n";
    window->UpdateDispTimerTimer();
    EXPECT_EQ(window->EquMemo()->toPlainText(), "@d,@d=@@c*2;\n");
    part->ExprSource = "@d=@@c;\r\n@@c=@d;\r\n";
    window->UpdateDispTimerTimer();
    EXPECT_EQ(window->EquMemo()->toPlainText(), "@d=@@c;\n@@c=@d;\n");
    part->ExprSource = "@d=@@c*3;";
    window->SetObj(board.get());
    EXPECT_EQ(part->ExprSource, "@d=@@c*3;");
    EXPECT_TRUE(commands.posted.empty());
    EXPECT_EQ(hub.recorded, 0);

    window->SetObj(part);
    part->ExprSource = "@d=@@c*4;";
    PressKey(window->EquMemo(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(part->ExprSource, "@d=@@c*4;");
    EXPECT_EQ(window->EquMemo()->toPlainText(), "@d=@@c*4;");
    ASSERT_EQ(commands.posted.size(), 1u);

    part->ExprSource = "@d=@@c*5;";
    window->EquMemo()->setPlainText("b = 2;");
    window->CommitExpression();
    EXPECT_EQ(part->ExprSource, "b = 2;");
}

// Looking at a part does not change it: a script and a comment kept with CR LF line breaks, shown
// in the memos with line feeds, are left as they are when the window moves on.  Lines typed into
// the memo reach the part with CR LF.
TEST_F(InfoWindowTest, LookingAtAPartLeavesItsLineBreaks) {
    auto* lamp = new TObj(board.get(), "lamp", KindControl, -1);
    lamp->ExprSource = "@d=@@on;\r\n@@on=@d;\r\n@d=@@on;";
    lamp->Memo = "first\r\nsecond";
    window->SetObj(lamp);
    EXPECT_EQ(window->EquMemo()->toPlainText(), "@d=@@on;\n@@on=@d;\n@d=@@on;");
    window->SetObj(part);
    EXPECT_EQ(lamp->ExprSource, "@d=@@on;\r\n@@on=@d;\r\n@d=@@on;");
    EXPECT_EQ(lamp->Memo, "first\r\nsecond");
    EXPECT_TRUE(commands.posted.empty());
    EXPECT_EQ(hub.recorded, 0);

    window->EquMemo()->setPlainText("a = 1;\nb = 2;");
    window->CommitExpression();
    EXPECT_EQ(part->ExprSource, "a = 1;\r\nb = 2;");
    EXPECT_EQ(commands.posted.size(), 1u);
}

// A memo typed in is one undo step and reaches the caption, which shows the memo of the part under
// the pointer.
TEST_F(InfoWindowTest, TypingTheMemoRecordsItAndRefreshesTheCaption) {
    struct Caption final : TMainWindowServicesNone {
        void RequestTitleRefresh() override { ++refreshes; }
        int refreshes = 0;
    } caption;
    platform::SlotOf<TMainWindowServices>().installed = &caption;
    window->ObjMemo()->setPlainText("throws the ball");
    platform::SlotOf<TMainWindowServices>().installed = nullptr;
    EXPECT_EQ(part->Memo, "throws the ball");
    EXPECT_EQ(hub.recorded, 1);
    EXPECT_EQ(hub.notified, 1);
    EXPECT_EQ(caption.refreshes, 1);
}

// A variable dragged out of the message list and dropped on the expression opens the connector
// editor for the shown part once the drag has ended; the script it leaves is shown. Text dropped
// there stays the memo's own.
TEST_F(InfoWindowTest, AVariableDroppedOnTheExpressionOpensTheConnectorEditor) {
    struct Editors final : TBoardEditorServicesNone {
        void EditConnectors(TObj& p, bool figureMode) override {
            edited.emplace_back(&p, figureMode);
            p.ExprSource = "x = 1;";
        }
        std::vector<std::pair<TObj*, bool>> edited;
    } editors;
    platform::SlotOf<TBoardEditorServices>().installed = &editors;
    QWidget* target = window->EquMemo()->viewport();
    auto drop = [target](const char* format) {
        QMimeData data;
        data.setData(format, "x");
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        QApplication::processEvents();
        return enter.isAccepted();
    };
    EXPECT_TRUE(drop(kVariableDragFormat));
    EXPECT_EQ(editors.edited, (std::vector<std::pair<TObj*, bool>>{{part, false}}));
    EXPECT_EQ(window->EquMemo()->toPlainText(), "x = 1;");
    drop("text/plain");
    EXPECT_EQ(editors.edited.size(), 1u);
    platform::SlotOf<TBoardEditorServices>().installed = nullptr;
}

// Replacing in the find dialog edits the memo while the window is not the active one; the
// replacements reach the part instead of being thrown away when the window comes back to the front.
TEST_F(InfoWindowTest, FindAndReplaceReachesThePart) {
    part->ExprSource = "d = @@b*2+@@b*4;";
    window->UpdateFromObj();
    QTimer::singleShot(0, [] {
        auto* find = dynamic_cast<TFindF*>(QApplication::activeModalWidget());
        if (!find) return;
        find->FindBox()->setText("@@b");
        find->ReplaceBox()->setText("@@c");
        find->Run(TFindAction::ReplaceAll);
        find->reject();
    });
    window->OpenFind();
    window->UpdateFromObj();  // what the window's return to the front does
    EXPECT_EQ(part->ExprSource, "d = @@c*2+@@c*4;");
    EXPECT_EQ(window->EquMemo()->toPlainText().toStdString(), "d = @@c*2+@@c*4;");
    ASSERT_EQ(commands.posted.size(), 1u);
    EXPECT_EQ(commands.posted[0], std::make_pair(58, part));
}

TEST_F(InfoWindowTest, FlagsAndPagesAreRecordedWithTheHub) {
    window->LockBox()->click();
    EXPECT_TRUE(part->Lock);
    EXPECT_EQ(hub.recorded, 1);
    EXPECT_EQ(hub.notified, 1);

    part->InsertPage(1, "two", part->NewPageId());
    window->PageBox()->setEditText("0:first");
    window->ApplyPageEntry();
    EXPECT_EQ(part->GetPageName(0), "first");
    EXPECT_EQ(hub.codes.back(), 102);
}

// A run-time error or a watched change prints the chain of active runs, and its own text (the
// error mark, the watched value) closes the line of the innermost run, however high the value
// stack has grown above it.
TEST_F(InfoWindowTest, TheCauseTraceClosesOnTheInnermostRun) {
    auto* inner = new TObj(board.get(), "inner", KindControl, -1);
    TExecDM machine;
    machine.RunSlots.Part[0] = part;
    machine.RunSlots.Cause[0] = CauseCompile;
    machine.RunSlots.Part[2] = inner;
    machine.RunSlots.Cause[2] = CauseCompile;
    EXPECT_EQ(window->PrintCauseTrace(machine, 5, " << RunTime Err >>"), 2);
    EXPECT_EQ(host.lines,
              (std::vector<std::string>{"? Board/ball << 関係式の更新による実行",
                                        "? - Board/inner << RunTime Err >> << 関係式の更新による実行"}));
}

// The "=" mark shows a value this part's expression gives that no statement reads: a property of
// the part read by another statement, or a variable with a reader, loses it.
TEST_F(InfoWindowTest, TheAssignedMarkLeavesValuesThatAreRead) {
    constexpr std::int32_t kAssigned = 1 << 27;
    part->VarList.emplace_back("@x", 2 << 8 | 1 << 20 | kAssigned);
    part->VarList.emplace_back();
    part->VarList.back().Part = part;
    part->VarList.emplace_back("n", 1 << 20 | kAssigned);
    part->VarList.emplace_back();
    auto value = std::make_unique<TValData>();
    value->Owner = part;
    TValData* n = value.get();
    part->VarList.back().SetOwned(std::move(value));
    auto marks = [this] {
        window->RebuildMessageList();
        std::vector<std::string> out;
        for (int i = 1; i < window->MsgList()->count(); ++i)
            out.push_back(window->MsgList()->item(i)->text().left(2).toStdString());
        return out;
    };
    EXPECT_EQ(marks(), (std::vector<std::string>{" =", " ="}));
    auto* reader = new TObj(board.get(), "reader", KindControl, -1);
    part->Referrers.push_back({2, reader, -1});
    EXPECT_EQ(marks(), (std::vector<std::string>{" =", " ="}));
    part->Referrers.push_back({2, reader, 4});
    n->Dependents.emplace();
    n->Dependents->push_back({reader, 7});
    EXPECT_EQ(marks(), (std::vector<std::string>{"  ", "  "}));
}

// A watch on a variable belongs to that variable: when the script drops it and a new variable
// takes its place in memory, or the owner is deleted, nothing is watched any more.
TEST_F(InfoWindowTest, AWatchEndsWithItsVariable) {
    const auto own = [](TObj& owner, const std::string& name) {
        owner.VarList.emplace_back(name, 1 << 20 | 1 << 28);
        owner.VarList.emplace_back();
        auto value = std::make_unique<TValData>();
        value->Owner = &owner;
        owner.VarList.back().SetOwned(std::move(value));
        return owner.VarList.back().Value;
    };
    TValData* m = own(*part, "m");
    const auto key = reinterpret_cast<std::intptr_t>(m);
    window->ToggleWatchEntry(nullptr, key);
    EXPECT_TRUE(window->IsWatched(nullptr, key));
    // The new variable k where m lay.
    part->VarList[0].Text = "k";
    EXPECT_FALSE(window->IsWatched(nullptr, key));
    part->VarList[0].Text = "m";
    EXPECT_TRUE(window->IsWatched(nullptr, key));
    part->VarList.clear();
    EXPECT_FALSE(window->IsWatched(nullptr, key));

    auto* lamp = new TObj(board.get(), "Lamp", KindControl, -1);
    const auto lampKey = reinterpret_cast<std::intptr_t>(own(*lamp, "on"));
    window->ToggleWatchEntry(nullptr, lampKey);
    ASSERT_TRUE(window->IsWatched(nullptr, lampKey));
    window->ForgetPart(*lamp);
    EXPECT_FALSE(window->IsWatched(nullptr, lampKey));
}

TEST_F(InfoWindowTest, ADeletedPartIsForgotten) {
    window->ForgetPart(*part);
    EXPECT_EQ(window->GetObj(), nullptr);
}

TEST_F(InfoWindowTest, GoToEntriesLeadToTheParentSiblingsAndChildrenTheyName) {
    auto* sibling = new TObj(board.get(), "Lamp", KindControl, -1);
    auto* child = new TObj(part, "Wheel", KindControl, -1);
    struct Case {
        const char* caption;
        TObj* target;
    };
    const Case cases[] = {
        {"@@x へ移動", board.get()},  {"@lamp@on へ移動", sibling}, {"wheel@r へ移動", child},
        {"(Lamp#2) へ移動", sibling}, {"(Lamp) へ移動", nullptr},   {"<@Lamp> へ移動", sibling},
        {"<Wheel> へ移動", child},    {"<@@> へ移動", board.get()}, {"@Nobody@x へ移動", nullptr},
        {"speed へ移動", part},
    };
    for (const Case& c : cases) {
        host.shownInSearch = nullptr;
        window->GoToEntry(c.caption);
        EXPECT_EQ(host.shownInSearch, c.target) << c.caption;
    }
}

// A variable dropped back on the list opens the menu of the places its line names.
TEST_F(InfoWindowTest, AVariableDroppedOnTheListOffersWhereItsLineLeads) {
    part->VarList.emplace_back("speed", 1 << 20);
    part->VarList.emplace_back();
    auto value = std::make_unique<TValData>();
    value->Owner = part;
    part->VarList.back().SetOwned(std::move(value));
    window->RebuildMessageList();
    ASSERT_EQ(window->MsgList()->count(), 2);
    window->MsgList()->setCurrentRow(1);
    QMimeData data;
    data.setData(kVariableDragFormat, "speed");
    QWidget* list = window->MsgList()->viewport();
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &dropped);
    QStringList offered;
    QTimer::singleShot(0, [&offered] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            for (QAction* action : menu->actions()) offered << action->text();
            menu->close();
        }
    });
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(offered, QStringList{"speed へ移動"});
}

class FocusOn final : public TSimMainServicesNone {
public:
    TObj* FocusPart() override { return focus; }
    TObj* focus = nullptr;
};

TEST_F(InfoWindowTest, TheSearchForgetsADeletedPartAndEverythingInsideItEvenWhileHidden) {
    auto* child = new TObj(part, "Wheel", KindControl, -1);
    FocusOn selection;
    selection.focus = child;
    platform::SlotOf<TSimMainServices>().installed = &selection;
    TFindObjF search(nullptr);
    search.show();
    ASSERT_EQ(search.CurrentPart(), child);
    search.Search();
    ASSERT_EQ(search.ShownOrder(), std::vector<TObj*>{child});
    search.hide();
    search.ForgetPart(*part);
    EXPECT_EQ(search.CurrentPart(), nullptr);
    EXPECT_EQ(search.ShownOrder(), std::vector<TObj*>{nullptr});
    platform::SlotOf<TSimMainServices>().installed = nullptr;
}

// Enter in the keyword box searches.  The key reaches the box itself, the focus proxy of its text
// field, as the window system delivers it.
TEST_F(InfoWindowTest, EnterInTheKeywordBoxSearches) {
    new TObj(board.get(), "Wheel", KindControl, -1);
    FocusOn selection;
    selection.focus = part;
    platform::SlotOf<TSimMainServices>().installed = &selection;
    TFindObjF search(nullptr);
    search.show();
    search.KeywordBox()->setEditText("WHEEL");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(search.KeywordBox(), &press);
    EXPECT_EQ(search.windowTitle(), "部品検索 - \"WHEEL\"");
    EXPECT_EQ(search.ShownOrder().size(), 1u);
    platform::SlotOf<TSimMainServices>().installed = nullptr;
}

// A board's opening sets the window's text size without making the window; the window made later
// takes the last size set, and a size set afterwards reaches it at once.
TEST(InfoWindowFont, TheSizeSetBeforeTheWindowIsMadeHoldsWhenItIs) {
    TEditorsInstallation editors;
    editors.SetInfoWindowFont(-30, 33);
    editors.SetInfoWindowFont(-20, 24);
    EXPECT_EQ(editors.InfoWindowIfMade(), nullptr);
    THintEditF& window = editors.InfoWindow();
    for (QWidget* text : {static_cast<QWidget*>(window.ObjMemo()), static_cast<QWidget*>(window.EquMemo()),
                          static_cast<QWidget*>(window.MsgList())})
        EXPECT_EQ(text->font().pixelSize(), 20);
    EXPECT_TRUE(window.MsgList()->styleSheet().contains(QStringLiteral("height: 24px")));
    editors.SetInfoWindowFont(-15, 17);
    EXPECT_EQ(window.EquMemo()->font().pixelSize(), 15);
}

TEST(PartSearch, EmptyKeywordListsEveryPartRootFirstAndCaseIsIgnored) {
    TObj board(nullptr, "Board", KindControl, -1);
    auto* a = new TObj(&board, "Apple", KindControl, -1);
    auto* b = new TObj(a, "leaf", KindControl, -1);
    b->Memo = "note GREEN";
    auto* c = new TObj(&board, "cherry", KindControl, -1);
    EXPECT_EQ(CollectMatches(board, ""), (std::vector<TObj*>{&board, a, b, c}));
    EXPECT_EQ(CollectMatches(board, "green"), (std::vector<TObj*>{b}));
    // The parent's name is searched too.
    EXPECT_EQ(CollectMatches(board, "APPLE"), (std::vector<TObj*>{a, b}));
    // Sorting by memo puts parts without one last, in search order.
    EXPECT_EQ(SortMatches({a, b, c}, 5), (std::vector<TObj*>{b, a, c}));
}

TEST(PartSearch, HistoryKeepsTwentyOneNewestFirst) {
    QStringList history;
    for (int i = 0; i < 22; ++i) history = AddToHistory(history, QString("k%1").arg(i));
    EXPECT_EQ(history.size(), 21);
    EXPECT_EQ(history.first(), "k21");
    history = AddToHistory(history, "K3");
    EXPECT_EQ(history.first(), "K3");
    EXPECT_EQ(history.count("k3") + history.count("K3"), 1);
}

TEST(PartSearch, RepeatedClicksCycleThroughThePagesShowingThePart) {
    TObj board(nullptr, "Board", KindControl, -1);
    for (int i = 1; i < 6; ++i) board.InsertPage(i, "", board.NewPageId());
    auto* part = new TObj(&board, "p", KindControl, 2);
    board.PageList[5].Placements.push_back(std::make_unique<TPlacement>());
    board.PageList[5].Placements.back()->Child = part;
    board.CurPage = 0;
    EXPECT_EQ(NextPageShowing(board, *part, false), 2);
    board.CurPage = 2;
    EXPECT_EQ(NextPageShowing(board, *part, true), 5);
    board.CurPage = 5;
    EXPECT_EQ(NextPageShowing(board, *part, true), 2);
}

}  // namespace info_window_test
}  // namespace tallisk

#pragma once
// Plays a teacher's edits on a board in the whole program, headless: the program's engines and its
// main window as start-up makes them, on a board of two pages with a picture and a text, driven
// through the window's own mouse and key events, its commands and the board engine's page
// commands.  After the edits the whole history is undone and redone: a full undo must give back
// the board as it began, a full redo the board the edits reached.  The bytes choose the edits, so
// the history test and the fuzzer play the same roads.
#include <stdlib.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/LayerStream.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "imaging/Image.h"
#include "kinds/forms/TextEditF.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/ProgramStartup.h"
#include "mainwindow/QzExeLink.h"
#include "mainwindow/TextEditorLink.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/Services.h"
#include "platform/Files.h"
#include "platform/ServiceSlot.h"
#include "platform/headless/Headless.h"
#include "run/SimMain.h"

namespace tallisk::history {

// The program on its own temporary folder, made once per process: the engines live as long as the
// program does.
class THistoryProgram {
public:
    THistoryProgram() {
        std::string pattern = platform::SystemTempFolder() + "/tallisk-history-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        folder_ = pattern;
        ProgramTempFolder = folder_;
        engines_ = std::make_unique<TProgramStartup>();
        // The first window of a process takes the start-up timer, which would open a board of its
        // own in the first dialog's event loop: a window made for that goes at once.
        {
            TMainForRunF starter;
            starter.View().Closing = true;
        }
        window_ = std::make_unique<TMainForRunF>();
        window_->resize(kWidth, kHeight);
        // The board engine draws only into a board the window shows.
        window_->show();
        // A dialog an edit opens (the edit panel of a second press, the page list's questions) is
        // closed as a person closes it; its event loop is the only one that runs here.
        closer_.setInterval(5);
        QObject::connect(&closer_, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        closer_.start();
        // The board engine takes the window's pointer and keys, as the start-up links them.
        if (QzExeDM) {
            link_ = std::make_unique<TQzExeLink>(*QzExeDM);
            window_->SetEngine(link_.get());
        }
    }
    ~THistoryProgram() {
        window_->View().Closing = true;
        window_->SetEngine(nullptr);
        window_.reset();
        link_.reset();
        engines_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    THistoryProgram(const THistoryProgram&) = delete;
    THistoryProgram& operator=(const THistoryProgram&) = delete;

    static constexpr std::int32_t kWidth = 400, kHeight = 300;

    platform::HeadlessUi ui;
    TMainForRunF& Window() { return *window_; }
    bool Ready() const { return engines_->Ready(); }

private:
    std::string folder_;
    std::unique_ptr<TProgramStartup> engines_;
    std::unique_ptr<TMainForRunF> window_;
    std::unique_ptr<TQzExeLink> link_;
    QTimer closer_;
};

// The board as a person sees it and a save keeps it: every part with its geometry, text, pages and
// placements, and the ink of every page layer.
inline void DumpPart(TObj& part, std::string& out) {
    char line[320];
    // The two image kinds draw alike; a part's kind follows its pictures.  A part its parent does
    // not show keeps the values of the page it was last shown on: its placements are what counts.
    const bool shown = !part.Parent || part.FindPlacement(part.Parent->CurPage);
    std::snprintf(line, sizeof line, "%s k%d %dx%d", part.Name.c_str(),
                  IsImageKind(part.Kind) ? std::int32_t{KindImage} : std::int32_t{part.Kind}, part.Width,
                  part.Height);
    out += line;
    if (shown) {
        std::snprintf(line, sizeof line, " x%.6f y%.6f sx%.6f sy%.6f a%.6f al%d pp%.6f cp%d", part.X, part.Y,
                      part.ScaleX, part.ScaleY, part.Angle, part.Alpha, part.PagePos, part.CurPage);
        out += line;
    }
    out += "\n";
    if (part.Kind == KindText) out += " text " + part.Text + "\n";
    for (std::size_t page = 0; page < part.PageList.size(); ++page) {
        // A page's id is given when first asked for; its name is what shows.
        const std::string& entry = part.PageList[page].Text;
        out +=
            " page " + entry.substr(entry.find('\t') == std::string::npos ? 0 : entry.find('\t') + 1) + ":";
        // An undone delete brings the part back on its page wherever the copy lands in the z order;
        // the order is not compared, what each placement holds is.
        std::vector<std::string> placed;
        for (const auto& p : part.PageList[page].Placements) {
            std::snprintf(line, sizeof line, " [%s %.6f %.6f %.6f %.6f %.6f %d %.6f]",
                          p->Child ? p->Child->Name.c_str() : "?", p->X, p->Y, p->ScaleX, p->ScaleY, p->Angle,
                          p->Alpha, p->PagePos);
            placed.push_back(line);
        }
        std::sort(placed.begin(), placed.end());
        for (const std::string& p : placed) out += p;
        out += "\n";
    }
    for (const auto& child : part.Children) DumpPart(*child, out);
}

inline std::string BoardState(TObj& board) {
    std::string out;
    DumpPart(board, out);
    if (QzExeDM) QzExeDM->FlushLayers();
    for (std::int32_t page = 0; page < board.PageCount(); ++page) {
        std::int32_t width = 0, height = 0;
        const LayerBuffer layer = ReadDrawData(board, page, width, height);
        std::uint64_t hash = 1469598103934665603ull, ink = 0;
        if (layer)
            for (std::int64_t i = 0; i < std::int64_t{width} * height; ++i)
                if (layer[static_cast<std::size_t>(i)] >= 64) {
                    hash = (hash ^ static_cast<std::uint64_t>(i) ^
                            (std::uint64_t{layer[static_cast<std::size_t>(i)]} << 40)) *
                           1099511628211ull;
                    ++ink;
                }
        char line[96];
        std::snprintf(line, sizeof line, "layer %d ink %llu hash %016llx\n", page,
                      static_cast<unsigned long long>(ink), static_cast<unsigned long long>(hash));
        out += line;
    }
    return out;
}

// One input's edits.  `report` hears each difference found, with what was expected and what came.
class THistoryPlayer {
public:
    using Report =
        std::function<void(const std::string& what, const std::string& expected, const std::string& found)>;

    THistoryPlayer(THistoryProgram& program, Report report) : program_(program), report_(std::move(report)) {}

    void Play(const std::uint8_t* data, std::size_t size) {
        data_ = data;
        size_ = size;
        at_ = 0;
        NewBoard();
        start_ = BoardState(Board());
        for (int n = 0; n < kMostEdits && at_ < size_; ++n) Edit(Next());
        CloseEditors();
        RedoAll();
        const std::string reached = BoardState(Board());
        UndoAll();
        Compare("after undoing everything", start_, BoardState(Board()));
        RedoAll();
        Compare("after redoing everything", reached, BoardState(Board()));
    }

private:
    static constexpr int kMostEdits = 400;
    static constexpr std::int32_t kWidth = THistoryProgram::kWidth, kHeight = THistoryProgram::kHeight;
    // The tool bar lies along the bottom: edits keep above it.
    static constexpr std::int32_t kTop = 10, kBottom = kHeight - 70;

    TMainForRunF& Window() { return program_.Window(); }
    TObj& Board() { return *Window().BoardRoot(); }

    std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    std::int32_t NextX() { return 10 + Next() * (kWidth - 20) / 255; }
    std::int32_t NextY() { return kTop + Next() * (kBottom - kTop) / 255; }
    // Two values read in this order: the order a call's arguments are worked out in is the
    // compiler's, and an input must play the same edits in every build.
    struct Point {
        std::int32_t x, y;
    };
    Point NextPoint() {
        const std::int32_t x = NextX();
        return {x, NextY()};
    }
    bool NextBit() { return Next() & 1; }

    void Compare(const std::string& what, const std::string& expected, const std::string& found) {
        if (expected != found) report_(what, expected, found);
    }

    void NewBoard() {
        auto board = std::make_unique<TObj>(nullptr, "board", KindImage, 0);
        board->SetSize(kWidth, kHeight, nullptr);
        board->InsertPage(1, "", board->NewPageId());
        TImg picture(60, 40);
        picture.Fill(0xFF2060C0u);
        TObj* pic = new TObj(board.get(), "pic", KindImage, 0);
        pic->SetSize(picture.Width, picture.Height, nullptr);
        pic->KindData->SetPageImage(0, picture, nullptr);
        pic->X = -100;
        pic->Y = 40;
        TObj* text = new TObj(board.get(), "txt", KindText, 0);
        text->X = 80;
        text->Y = -20;
        for (TObj* part : {pic, text}) {
            part->ApplyX(false, nullptr);
            part->ApplyY(false, nullptr);
        }
        DrawingToolsOn = true;
        // What an earlier input copied is not this one's to paste.
        QApplication::clipboard()->clear();
        Window().SetCurrentBoard(std::move(board), false);
        // As the start-up does once the window shows: the engine takes the view's size.
        TBoardView& view = Window().View();
        view.Engine().UpdateViewImage(nullptr, {0, 0, 1, 1}, view.KeptClientWidth, view.KeptClientHeight);
        Settle();
        // The text as the editor lays it out, as a teacher typed it.
        if (TObj* typed = Board().FindChildByPath("txt")) TypeText(*typed, "note");
        ChangeHub().ClearUndoHistory();
    }

    // What the program does between two events of a person: the commands posted, then a run tick.
    void Settle() {
        Window().View().RunUpdateCycle();
        program_.ui.clock.Advance(30);
        if (SimMainF) SimMainF->SimMainLoopTimerTimer();
        Window().View().RunUpdateCycle();
    }

    void Mouse(QEvent::Type type, std::int32_t x, std::int32_t y, Qt::MouseButtons held) {
        // A hand's events come some milliseconds apart; the pen's pressure from its speed needs it.
        program_.ui.clock.Advance(10);
        const QPointF at(x, y);
        QMouseEvent event(type, at, Window().mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&Window(), &event);
    }
    // A drag with the left button in `steps` moves, one event of the window each.
    void Drag(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, int steps = 8) {
        Mouse(QEvent::MouseButtonPress, x0, y0, Qt::LeftButton);
        for (int i = 1; i <= steps; ++i)
            Mouse(QEvent::MouseMove, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, x1, y1, Qt::NoButton);
        Settle();
    }
    void Tap(std::int32_t x, std::int32_t y) {
        Mouse(QEvent::MouseButtonPress, x, y, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, x, y, Qt::NoButton);
        Settle();
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&Window(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(&Window(), &release);
        Settle();
    }
    void Tool(std::int32_t tool) {
        if (QzExeDM && QzExeDM->ActiveTool != tool) QzExeDM->SelectTool(tool);
    }

    // The parts shown on the board's current page, bottom first.
    std::vector<TObj*> Shown() {
        std::vector<TObj*> parts;
        TObj& board = Board();
        if (board.CurPage < 0 || board.CurPage >= board.PageCount()) return parts;
        for (const auto& p : board.PageList[static_cast<std::size_t>(board.CurPage)].Placements)
            if (p->Child) parts.push_back(p->Child);
        return parts;
    }
    TObj* ShownPart() {
        const std::vector<TObj*> parts = Shown();
        const std::uint8_t pick = Next();
        return parts.empty() ? nullptr : parts[pick % parts.size()];
    }
    // Where a part's centre lies in the window.
    static void ViewPoint(const TObj& part, std::int32_t& x, std::int32_t& y) {
        x = static_cast<std::int32_t>(part.X * ViewScaleX) - ViewOriginX;
        y = static_cast<std::int32_t>(-part.Y * ViewScaleY) - ViewOriginY;
    }
    bool OnBoard(std::int32_t x, std::int32_t y) const {
        return x > 4 && x < kWidth - 4 && y > 4 && y < kBottom;
    }
    // A scissors tap selects the part (and opens its panel); the arrow then keeps the selection.
    // False when the part lies where no tap reaches.
    bool Select(TObj& part) {
        std::int32_t x = 0, y = 0;
        ViewPoint(part, x, y);
        if (!OnBoard(x, y)) return false;
        Tool(ToolScissors);
        Tap(x, y);
        Tool(ToolArrow);
        return true;
    }

    // The text editor opened on a text part, its text typed anew and the editor closed.
    void TypeText(TObj& part, const QString& text) {
        std::int32_t x = 0, y = 0;
        ViewPoint(part, x, y);
        auto* link = dynamic_cast<TTextEditorLink*>(&platform::SlotOf<TWindowEditors>().Get());
        if (!link) return;
        link->EditTextPart(part, IntRect{x, y, x + 10, y + 10});
        if (TTextEditF* editor = link->GlobalEditor()) {
            editor->RichEdit()->selectAll();
            editor->RichEdit()->insertPlainText(text);
        }
        Window().PostCommand(0, 0, 68);
        Settle();
    }

    void CloseEditors() {
        // A text left in the editor is applied as the teacher closes it.
        Window().PostCommand(0, 0, 68);
        Settle();
    }

    void Edit(std::uint8_t what) {
        switch (what % 20) {
            case 0:  // a pen stroke
            case 1: {
                Tool(ToolPenFirst);
                const Point from = NextPoint(), to = NextPoint();
                Drag(from.x, from.y, to.x, to.y);
                break;
            }
            case 2: {  // the eraser across the board
                Tool(ToolEraser);
                const Point from = NextPoint(), to = NextPoint();
                Drag(from.x, from.y, to.x, to.y);
                break;
            }
            case 3:  // a tap with the arrow: selects a part, or drops the selection on the paper
                if (TObj* part = ShownPart(); part && (Next() & 1)) {
                    Select(*part);
                } else {
                    Tool(ToolArrow);
                    const Point at = NextPoint();
                    Tap(at.x, at.y);
                }
                break;
            case 4:  // a part dragged somewhere else
                if (TObj* part = ShownPart()) {
                    std::int32_t x = 0, y = 0;
                    ViewPoint(*part, x, y);
                    if (!OnBoard(x, y)) break;
                    Tool(ToolArrow);
                    const Point to = NextPoint();
                    Drag(x, y, to.x, to.y);
                }
                break;
            case 5:  // resized or turned by the keys
            case 6:
                if (TObj* part = ShownPart(); part && Select(*part)) {
                    const std::uint8_t how = Next();
                    Qt::KeyboardModifiers modifiers = Qt::ControlModifier;
                    if (what % 20 == 6) modifiers |= Qt::ShiftModifier;
                    for (int i = 0; i < 1 + how % 4; ++i)
                        Key(how & 0x80 ? Qt::Key_Right : Qt::Key_Left, modifiers);
                }
                break;
            case 7:  // deleted from the page
                if (TObj* part = ShownPart())
                    Window().PostCommand(reinterpret_cast<std::intptr_t>(part), Board().CurPage, 44);
                Settle();
                break;
            case 8:  // the text edited in the text editor
                if (TObj* part = ShownPart(); part && part->Kind == KindText)
                    TypeText(*part, QString("text %1").arg(Next()));
                break;
            case 9: {  // the page turned by the keys
                const std::uint8_t how = Next();
                if (how & 1)
                    Key(how & 2 ? Qt::Key_Right : Qt::Key_Left);
                else
                    Key(Qt::Key_0 + how / 4 % 3, Qt::ControlModifier);
                break;
            }
            case 10: {  // the page turned by a fast drag across the paper
                Tool(ToolArrow);
                const std::int32_t y = NextY();
                if (Next() & 1)
                    Drag(kWidth - 20, y, 20, y, 4);
                else
                    Drag(20, y, kWidth - 20, y, 4);
                break;
            }
            case 11:  // a page added from the page list
                if (QzExeDM && Board().PageCount() < 6) {
                    const bool copy = NextBit();
                    QzExeDM->InsertBoardPage(&Board(), copy, NextBit());
                }
                Settle();
                break;
            case 12:  // a page moved in the page list
                if (QzExeDM) {
                    const bool forward = NextBit();
                    QzExeDM->MoveBoardPage(forward, Next() % (Board().PageCount() + 1));
                }
                Settle();
                break;
            case 13:  // the current page deleted from the page list
                if (QzExeDM && Board().PageCount() > 1) QzExeDM->RemoveBoardPage();
                Settle();
                break;
            case 14:  // cut, copied or pasted with the keys
                if (TObj* part = ShownPart(); part && (Next() & 1) && Select(*part))
                    Key(Next() & 1 ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);
                break;
            case 15: {
                Tool(ToolArrow);
                const Point at = NextPoint();
                Mouse(QEvent::MouseMove, at.x, at.y, Qt::NoButton);
                Key(Qt::Key_V, Qt::ControlModifier);
                break;
            }
            case 16: {  // a band dragged with the arrow around what it selects
                Tool(ToolArrow);
                const Point from = NextPoint(), to = NextPoint();
                Drag(from.x, from.y, to.x, to.y);
                break;
            }
            case 17:  // undone and redone on the way
                Key(Qt::Key_Z, Qt::ControlModifier);
                break;
            case 18:
                Key(Qt::Key_Y, Qt::ControlModifier);
                break;
            case 19:  // another board opened in place of this one: its history starts anew
                if (Next() % 4 == 0) {
                    NewBoard();
                    start_ = BoardState(Board());
                }
                break;
        }
    }

    // Ctrl+Z (or Ctrl+Y) until the history stands still.
    void StepAll(int key) {
        for (int n = 0; n < 2000; ++n) {
            const std::int32_t before = ChangeHub().GetUndoPosition();
            Key(key, Qt::ControlModifier);
            if (ChangeHub().GetUndoPosition() == before) return;
        }
        report_("the history never stood still", "", "");
    }
    void UndoAll() { StepAll(Qt::Key_Z); }
    void RedoAll() { StepAll(Qt::Key_Y); }

    THistoryProgram& program_;
    Report report_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0, at_ = 0;
    // The board as the history's first entry found it.
    std::string start_;
};

}  // namespace tallisk::history

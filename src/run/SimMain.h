#pragma once
// The run engine: the state of the board run in progress, its run clock and speed, the handler
// lists of step, second and date events, the changed-value set of "#=" assignments, the deferred
// operations and the main-loop timer that drives everything while a board is open.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/BlockPool.h"
#include "imaging/Rect.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "platform/Ui.h"
#include "run/CardData.h"
#include "run/Stamps.h"
#include "run/TouchData.h"

namespace tallisk {

class TObj;
class TValData;
class TConnector;

// One exists from start-up to exit, reached through `SimMainF`.  The run-mode flags that the whole
// program tests (`BoardRunning`, and `RunInProgress` for the long-loop service) live in
// common/Globals; BeginRun sets them and ResetRun clears them.
class TSimMainF {
public:
    // The changed-value set has this many slots; the last one is never handed out.
    static constexpr std::int32_t SetSlots = 65536;
    static constexpr std::int32_t UsableSlots = SetSlots - 1;
    // The date before the first date event of a run: any real date differs from it.
    static constexpr std::int32_t NoDate = 19000101;
    // The events the engine fires itself.
    static constexpr std::int32_t ClickEvent = 17;
    static constexpr std::int32_t DragEvent = 19;
    static constexpr std::int32_t KeyDownEvent = 20;
    static constexpr std::int32_t KeyPressEvent = 21;
    static constexpr std::int32_t KeyUpEvent = 22;
    static constexpr std::int32_t RunStartEvent = 26;
    static constexpr std::int32_t StepEvent = 27;
    static constexpr std::int32_t SecondEvent = 28;
    static constexpr std::int32_t DateEvent = 29;

    TSimMainF();
    ~TSimMainF();
    TSimMainF(const TSimMainF&) = delete;
    TSimMainF& operator=(const TSimMainF&) = delete;

    // --- run state and run control ---
    void BeginRun(TObj& part);
    void ResetRun(bool keepTimer, bool keepBoard);
    void RequestStop();
    void PrepareObjectsForRun(TObj& part);
    void SetSpeed(std::int32_t percent, TObj* sender);
    void TogglePause();
    void SetAppActive(bool active) { AppActive = active; }

    // --- run tick, events and changed values ---
    void RunTick();
    // Runs the root's triples at the word positions in `list` (3 words per triple) with `code`.
    // The list is read again on every pass: handlers may recompile and change it.
    using HandlerList = std::unique_ptr<std::vector<std::int32_t>>;
    void RunEventHandlers(const HandlerList& list, std::int32_t code);
    void RemoveEventTriple(std::int32_t position);
    void InsertEventTriple(std::int32_t position, std::int32_t code);
    void AddChangedValue(TValData& value);
    void RemoveChangedValue(TValData& value);
    void DropChangedValue(TValData& value);
    void CollectChangedValues(TObj* part);
    void FlushChangedValues();
    std::uint32_t GetPreciseSimTime() const;
    TObj* FindKeyTarget(TObj* part);
    void FireKeyDown(TObj* part, bool alone, const std::string& keyName);
    void FireKeyPress(TObj* part, bool alone, const std::string& keyName);
    void FireKeyUp(TObj* part, bool alone, const std::string& keyName);

    // --- run-mode keys (RunKeys.cpp) ---
    // The main window's keys while a board runs, `shown` being the root it shows: tables under the
    // pointer, then the scripts' key events, then the board (moving, scaling and turning the
    // selected part, page keys, typing into text parts).  A key the run used up becomes 0.
    void RunKeyDown(TObj* shown, std::int32_t& key, std::uint32_t shift);
    void RunKeyPress(TObj* shown, std::int32_t& character);
    void RunKeyUp(TObj* shown, std::int32_t& key);
    // The key name that scripts read for a key code.
    static std::string KeyName(std::int32_t key);
    // A text part of several lines becomes a table part (the table parts make it).
    void TextPartToTable(TObj* part);

    // --- main loop and deferred operations ---
    void SimMainLoopTimerTimer();
    void DeferObjectDelete(std::unique_ptr<TObj> part, TObj* argument);
    void DeferRecompile(TObj& part, TObj* argument);
    void DeferRecordReload(TObj& part, TObj* argument);
    void RunDeferredOperations();
    void ForgetRunPart(TObj& part);
    // True while the part waits in the queue for its deletion.
    bool IsDeferredDelete(const TObj& part) const;
    bool HasDeferredOps() const { return !DeferredOps.empty(); }

    // Table parts report a momentary state that ends 10 steps later.
    void AddTimedTable(TObj& part);

    // --- part activation and page changes (Activation.cpp) ---
    void ActivateObjectTree(TObj* part);
    void DeactivateObjectTree(TObj* part);
    void MarkObjectTreeActive(TObj* part);
    void ChangeObjectPage(TObj* part, std::int32_t leftPage);
    // A part made or remade during the run joins it: prepared, on its page and active.
    void TakeIntoRun(TObj& part);
    void StopRunStateTree(TObj& part);
    void SetMouseOver(TObj* part, bool over);

    // --- page animation and glides (PageAnimation.cpp, PageGlide.cpp) ---
    // "@run": `passes` -1 takes "animcount", `wait` -1 a random wait.
    void StartAnimation(TObj& part, std::int32_t passes, std::int32_t wait, TObj* sender);
    void StopAnimation(TObj& part, TObj* sender);
    // After a script set "dispanim" or "loopanim".
    void ApplyAnimSettings(TObj& part, TObj* sender);
    void GotoPage(TObj& part, double position);
    void StopGotoPage(TObj& part);
    void GlideToPage(TObj& part, std::int32_t from, std::int32_t to, bool force);
    void StepPage(TObj& part, std::int32_t direction, TObj* sender);
    // One run step of every animated part and every card.
    void AdvanceAnimations();
    // True when the animation reached its end; true while the glide goes on.
    bool AdvanceAnimation(TObj& part);
    bool AdvanceGlide(TObj& part);

    // --- touch contacts (TouchData.cpp) ---
    // The contact that stands for the pointer: the engine's own mouse contact, never one of the
    // main window's pen and touch contacts.  Never null.
    TTouchData& GetCurrentContact();
    double NearestPathPagePos(TObj& part, double pagePos, std::int32_t targetPage, double offsetX,
                              double offsetY, double pointX, double pointY);
    void EmptyPointerHook(TObj* /*part*/) {}
    // Every contact (the window's and the engine's own) that acts on or drags the part forgets it.
    void ForgetContactsOf(const TObj& part);
    // Held parts follow their pressed contacts' last positions (every run step).
    void DragHeldParts();

    // --- run selection and run-mode part services (RunSelection.cpp) ---
    void SelectRunObject(TObj* part);
    // Selects the part and turns each ancestor to a page that shows it.
    void SelectAndReveal(TObj* part);
    void ShowPartInEditors(TObj* part);
    // Which part between the hit part and `top` takes the pointer, or null.
    TObj* FindPointerTarget(TObj* top, TObj* hit);
    // Starts (part) or ends (null) a contact's drag (null: the current contact); a release runs the
    // drop rules.
    void SetDragPart(TObj* part, TTouchData* contact);
    // Ends a contact's drag when the pointer leaves the window or the drag is broken off.
    void KeepDraggedObjectInside(TTouchData* contact);
    // The current contact in the part's own frame (Y upward); 0 outside a run.
    double GetPointerPosInObject(TObj& part, bool wantY);
    // The text lines of a part appended to `lines` (a table part gives its own cell list).
    std::vector<std::string> GetObjectTextLines(TObj& part, std::vector<std::string> lines = {});

    // --- run-mode clicks (RunClick.cpp) ---
    // A press held this long or shorter and released without moving is a click.
    static constexpr std::int32_t kClickHoldMs = 750;
    // A click on the part: `held` is the press time in ms (negative: the part's own mouse modes
    // instead of the contact's), `source` the change source (null for the user's own click).
    void ClickObject(TObj& part, std::int32_t held, TObj* source, TTouchData* contact);
    // A click's "mousejumppage" on the parent.
    void JumpToClickPage(TObj& parent, std::int32_t jump, TObj* source);
    // The link jump of a click: the parent glides to the next page showing the part (a page added
    // for it when none does and the board may be edited), carrying a part dropped on it along.
    void LinkJump(TObj& parent, TObj& part, std::int32_t parentMode, TTouchData& contact);
    std::int32_t AddLinkPage(TObj& parent, TObj& part);
    void CarryDroppedPart(TObj& parent, TObj& link, TTouchData& contact, std::int32_t from, std::int32_t to);

    // --- run-mode pointer input (RunPointer.cpp) ---
    // Points are board-view pixels; a null contact is the one that stands for the pointer, and
    // then the hit code, view scales (and for a move the part and root) are stored into it first.
    // `control` is the window whose cursor follows the pointer (null: the cursor stays).
    void RunMouseMove(std::int32_t x, std::int32_t y, TObj* part, TObj* root, void* control,
                      std::int16_t hitCode, double viewScaleX, double viewScaleY, TTouchData* contact);
    // The position bookkeeping and pointer-position events when the board tools took the move.
    void TrackPointer(std::int32_t x, std::int32_t y, TObj* part, TObj* root, void* control,
                      double viewScaleX, double viewScaleY, TTouchData* contact);
    // `button`: 0 left, 1 right, 2 middle.
    void RunMouseDown(std::int32_t x, std::int32_t y, TObj* part, TObj* root, std::int16_t hitCode,
                      std::int32_t button, double viewScaleX, double viewScaleY, TTouchData* contact);
    // `pressed` is the part the caller pressed; `moved` the caller's own moved flag.
    void RunMouseUp(std::int32_t x, std::int32_t y, TObj* root, TObj* pressed, bool moved,
                    std::int32_t button, TTouchData* contact);
    // Runs every handler of `code` in `owner`'s event list, in list order; true when there was one.
    bool RunHandlersOf(TObj& owner, std::int32_t code);
    // The description of the part under the pointer, which the main window shows.
    std::u16string PartInfoText;

    // --- run-mode dragging, turning and scaling (RunDrag.cpp) ---
    // One drag step of a pressed contact at a board-view point.
    void DragObject(std::int32_t x, std::int32_t y, TTouchData* contact);
    // A wire port whose owner was just let go links to and lands on what lies under it.
    void SnapDroppedConnector(TConnector& port);
    // The start state of a drag, taken at the press of `part`.
    void PressForDrag(TTouchData& contact, TObj& part, TObj* root, std::int32_t x, std::int32_t y);

    // --- card parts (CardData.cpp, CardMoves.cpp) ---
    void CardCommand(TObj& part, const std::string& command, TObj* caller);
    void ResetAllCards();
    void FixCardTexts(TObj& part);

    // --- part stamps into the page layer (Stamps.cpp) ---
    void AddDrawStamp(TObj& part, double x, double y, std::int32_t alpha);
    void ApplyDrawStamp(std::size_t index);
    // Every pending stamp in list order, then the list is emptied.
    void ApplyDrawStamps();
    // The part's cached stamp image goes (the part is marked for redraw or leaves).
    void DropStampImage(const TObj& part);

    // --- export runs (ExportRun.cpp) ---
    void BeginExportRun(TObj& part, double startPagePos);
    void AdvanceExportRun(std::int32_t ms);
    void EndExportRun();
    // The area of the board an export shows, as fractions of the board; the whole board narrows
    // to the export's clip area when one is set.
    void SetExportView(double left, double top, double right, double bottom);

    // --- part messages and step-event lists (PartMessages.cpp) ---
    void RunPartMessage(TObj& part, const std::string& text);
    void RebuildTimedEventLists();

    // --- fields ---
    std::unique_ptr<platform::Timer> SimMainLoopTimer;
    HandlerList StepHandlers;
    HandlerList SecondHandlers;
    HandlerList DateHandlers;
    TZeroedVector<TValData*> FlushBuffer;
    std::int32_t BusyTicks = 0;
    TZeroedVector<TValData*> ChangedValueSet;
    std::int32_t ChangedCount = 0;
    std::uint32_t SimTime = 0;
    std::int32_t LastTickTime = 0;
    std::int32_t LastServiceTime = 0;
    std::uint32_t SpeedAccumulator = 0;
    bool ResyncRequested = false;
    std::int32_t RunSpeed = 100;
    std::int32_t RequestedSpeed = 100;
    std::int32_t LastTimeOfDay = 0;
    std::int32_t LastDate = NoDate;
    std::unique_ptr<std::vector<TObj*>> AnimatedParts;
    bool Paused = false;
    bool ExportRunning = false;
    // While set the tick returns at once (a board recording's end panel and clip dialog are shown).
    bool TickSuspended = false;
    bool EngineRunning = false;
    bool NetworkBusy = false;
    bool LoopBusy = false;
    TObj* Root = nullptr;
    bool MediaStartSuppressed = false;
    bool AppActive = true;
    bool StopRequested = false;
    bool TraceOn = false;
    TObj* SelectedPart = nullptr;
    TObj* PortDragPart = nullptr;
    TObj* KeyDownPart = nullptr;
    TObj* KeyPressPart = nullptr;
    TObj* KeyUpPart = nullptr;
    std::string KeyDownName = "-1";
    std::string KeyPressName = "-1";
    std::string KeyUpName = "-1";
    std::int32_t UpdateCycleRan = 0;
    std::int32_t ExecRunMemo = 0;
    std::vector<TObj*> RelinkedParts;
    std::vector<TObj*> TimedTables;
    std::unique_ptr<TTouchData> MouseContact;
    // Set by the renderers while they show parts at another page than their own: page changes
    // are then no run-mode page changes.
    bool DrawingOtherPage = false;
    TConnector* WireConnector = nullptr;
    std::vector<std::unique_ptr<TCardData>> Cards;
    std::vector<TDrawStamp> DrawStamps;
    std::vector<TStampImage> StampImages;
    // The part whose pages run mode shows (the running board); the part tree sets it aside while
    // it empties a part or takes a page out as a document.
    TObj* CurrentPart = nullptr;
    // Copies of the connectors of the part opened for editing in place, each with the name of the
    // variable it was bound to.
    struct TSavedConnector {
        std::string VarName;
        std::unique_ptr<TConnector> Connector;
    };
    std::vector<TSavedConnector> SavedFocusConnectors;

    // The export run: the root being exported, the view area (fractions of the board), the
    // engine's view rectangle in board pixels (left < right when set) and the live run put aside.
    TObj* ExportRoot = nullptr;
    double ExportLeft = 0, ExportTop = 0, ExportRight = 1, ExportBottom = 1;
    // Board pixels of the exported board an export is cut to (empty: none).
    IntRect ExportClip;
    IntRect ViewBounds;
    struct TSavedPart {
        TObj* Part = nullptr;
        TObjSettings Settings;
        double PagePos = 0;
        std::int32_t Wait = 0;
    };
    struct TSavedRun {
        std::uint8_t BoardRunning = 0;
        bool Paused = false;
        std::int32_t RunSpeed = 100;
        TObj* Root = nullptr;
        TObj* CurrentPart = nullptr;
        std::unique_ptr<std::vector<TObj*>> AnimatedParts;
        std::uint32_t SimTime = 0;
        // The exported tree's animation settings and page positions as the live run had them.
        std::vector<TSavedPart> Parts;
    };
    std::unique_ptr<TSavedRun> SavedRun;

    // What a deferred operation does at the end of the tick.
    enum class DeferredKind { Delete, Recompile, RecordReload };
    struct DeferredOp {
        TObj* Part = nullptr;
        DeferredKind Kind = DeferredKind::Delete;
        TObj* Argument = nullptr;
        std::unique_ptr<TObj> Owned;  // a part waiting for its deletion
    };
    std::vector<DeferredOp> DeferredOps;

    // The script machine reads the run state through RunShared(): publish after changing a field
    // it reads (root, selection, key parts and names, trace switch, start flag, run time, the time
    // and date of the last events).  The key-down-written flag and the run-time error being
    // reported live only there (RunShared().KeyHandled, PendingErrorPart, PendingErrorText): the
    // machine writes them.
    void PublishRunState();
    void SetTraceOn(bool on) {
        TraceOn = on;
        PublishRunState();
    }

private:
    // Walks the root's event list: runs the run-start handlers and, with `collect`, lists the
    // positions of the step, second and date handlers.
    void WalkStartHandlers(bool collect);
    // The list that holds the positions of the root's handlers of `code`; null for other events.
    HandlerList* HandlerListFor(std::int32_t code);
    void RunStep();
    void ServeReceiveBacklog();
    void FinishReceiveBacklog();
    void RunLoopBody();
    // Enter, the arrows and the page keys turn pages when no script took the key.
    void PageKey(std::int32_t key, std::uint32_t mods);
    void FireKey(TObj* part, bool alone, const std::string& keyName, std::int32_t code,
                 TObj* TSimMainF::*partField, std::string TSimMainF::*nameField);
    // Runs one handler triple of `owner`'s event list, reporting an entry that cannot run.
    void RunHandler(TObj& owner, std::size_t index, std::int32_t code, TObj* cause);
    // Event 16 on the contact's part and each ancestor, or on the run root without a part.
    void FirePressChain(TTouchData& contact);
    bool IsQueued(const TObj& part, DeferredKind kind) const;
    // Queues the operation unless one of the same kind already waits for the part.
    void DeferOnce(TObj& part, DeferredKind kind, TObj* argument);

    // Animated-parts bookkeeping: a part joins and leaves the list; the page button follows the root.
    void AddAnimated(TObj& part);
    void RemoveAnimated(TObj& part);
    // Activation of one part without its children.
    void ActivateOne(TObj& part);
    void DeactivateKindState(TObj& part);
    void RunExportStep();
    // Table parts whose momentary state began more than 10 steps ago end it.
    void EndTimedTables();
    // The run-mode selection is given up.
    void DropSelection();
    void DropDraggedPart(TObj& part, TTouchData& contact);
    // The release of a left press: a click, or a drop on a link part.
    void ReleaseAsClick(TTouchData& contact, TObj& part, TObj* root, std::int32_t x, std::int32_t y,
                        std::int32_t held);
    void ReleaseAsDrop(TTouchData& contact, std::int32_t x, std::int32_t y);
    // The ports of a part that was let go link to what now lies under them.
    void RelinkDroppedPorts(TObj* dragged);
    // The drag kinds of one drag step (RunDrag.cpp).
    void MoveDrag(TTouchData& contact, TObj& part, std::int32_t x, std::int32_t y, bool grid);
    void PortDrag(TTouchData& contact, TObj& part, std::int32_t x, std::int32_t y);
    void HandleDrag(TTouchData& contact, TObj& part, std::int32_t x, std::int32_t y);
    void ScaleAboutAnchor(TTouchData& contact, TObj& part, double sx, double sy, double ax, double ay);
    void TurnByHandle(TTouchData& contact, TObj& part, std::int32_t x, std::int32_t y);
    void FollowFreeHandle(TTouchData& contact, TObj& part, std::int32_t x, std::int32_t y, double sx,
                          double sy, double ax, double ay);
    void LinkDrag(TTouchData& contact, TObj& part, std::int32_t x, std::int32_t y);
    void LinkRotate(TTouchData& contact, TObj& part, std::int32_t x, std::int32_t y);
    void ForgetStampsOf(const TObj& part);
    void ForgetCardsOf(const TObj& part);
    TCardData& CardRecordFor(TObj& part);

    // The queue that RunDeferredOperations is carrying out (its parts may be destroyed meanwhile).
    std::vector<DeferredOp>* inFlight_ = nullptr;
};

// The engine while it exists.
extern TSimMainF* SimMainF;

}  // namespace tallisk

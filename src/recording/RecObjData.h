#pragma once
// The operation recorder: the kind data of recording parts, and the same class as the board's
// undo/redo history and as the board sharing's send and receive queues.  All of them keep an
// event list of three-word events (RecEvent.h) with a value pool, a string pool, value blobs and
// tables that name the events' targets by path.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "expr/ExpressionExport.h"
#include "expr/Prog.h"
#include "imaging/Rect.h"
#include "parts/ObjData.h"
#include "recording/RecArrayData.h"
#include "recording/RecEvent.h"

namespace tallisk {

class TObj;
class TImg;
class TValData;
class TVFile;
class TMemoryStream;
struct TObjMatrix;

// An event target named by its path: a part of the object or history table, with the part it
// resolved to.  A lookup that found nothing is remembered (`missing`) until the cache is dropped.
struct TRecPartEntry {
    std::string path;
    TObj* part = nullptr;
    bool missing = false;
};

// A variable target: the owning part's path, "/" and the variable's name, with the variable it
// resolved to (an unresolved variable is looked up again every time).
struct TRecVariableEntry {
    std::string path;
    TValData* variable = nullptr;
};

// Recorder states.
enum : std::int8_t {
    RecEmpty = 0,
    RecArmed = 1,  // recording starts with the first change
    RecRecording = 2,
    RecStopped = 3,  // stopped with a recording: ready to play
    RecPlaying = 4,
    RecPaused = 5,
    RecRewinding = 6,  // applying the start-state header
};

class TRecObjData final : public TKindData {
public:
    // The tags of the "!0" stream's sections.
    static constexpr std::int32_t FormatTag = 20160713;
    static constexpr std::int32_t TablesTag = 20111229;
    static constexpr std::int32_t StateTag = 20160406;
    // The trailing word of streams older than FormatTag whose pause flag sits in scale Y's sign.
    static constexpr std::int32_t MirroredScaleTag = 20160707;
    // The value pool grows in steps of this many doubles.
    static constexpr std::int32_t PoolStep = 1024;

    explicit TRecObjData(TObj& owner);
    ~TRecObjData() override;

    // --- the event list and its pools ---
    std::vector<std::int32_t> events;  // three words per event
    // The doubles of value kinds 2 and 5..8.  Its size is always `valueCapacity`, the number the
    // stream stores; `valueCount` is the next free index.
    std::vector<double> valuePool;
    std::int32_t valueCount = 0;
    std::int32_t valueCapacity = 0;
    std::vector<std::string> stringPool;
    // Value blobs; a null entry is not loaded from the "!1" stream yet.
    std::vector<std::unique_ptr<TRecArrayData>> blobs;
    std::int32_t nextBlobToLoad = 0;
    std::int32_t blobReadPos = 0;
    std::vector<TRecPartEntry> objectTable;
    std::vector<TRecVariableEntry> variableTable;

    // --- the recording ---
    IntRect drawBounds;  // all recorded drawing, layer pixels around the layer's centre
    std::int32_t formatTag = 0;
    std::int32_t reservedInt = 0;
    double reservedD1 = 1.0;
    double reservedD2 = 1.0;
    double reservedD3 = 1.0;
    double reservedD4 = 1.0;
    // The board view as fractions of the board (left, top, right, bottom) when recording or
    // playback started.
    std::array<double, 4> viewRect{0, 0, 1, 1};
    bool viewChanged = false;
    std::int32_t pendingPage = -1;
    std::int32_t lastOwnPage = 0;
    bool recording = false;
    bool stopRequested = false;
    bool startRequested = false;
    std::int32_t requestTick = 0;
    bool playing = false;
    std::int32_t parseErrors = 0;
    bool skipToStatementEnd = false;
    // Playback counters.
    std::int32_t speedAccumulator = 0;
    std::int32_t elapsedTicks = 0;
    std::int32_t nextStepTick = 0;
    std::int32_t playIndex = 0;
    std::int32_t totalTicks = 0;
    std::int32_t progress = 0;  // 0..50
    std::unique_ptr<TVFile> blobStream;
    TObj* base = nullptr;  // the part whose subtree is recorded
    std::unique_ptr<TObj> startCopy;
    std::int32_t startTick = 0;
    std::int32_t lastTick = 0;
    TExportTime startTime;  // local date and time of day when recording started
    std::int32_t startMs = 0;
    TExportTime stopTime;
    std::int32_t playBaseValues = 0;
    std::int32_t playBaseStrings = 0;
    // The pointer shown during playback: a copy this recorder owns (`pointerCopy`), or the owner.
    TObj* pointerPart = nullptr;
    std::unique_ptr<TObj> pointerCopy;
    IntRect pointerRect;
    std::int32_t pointerX = 100000;
    std::int32_t pointerY = 100000;
    std::int32_t pointerPage = -1;
    std::int8_t state = RecEmpty;
    std::string recordText;
    // The record text's compile warnings (each line with its token length); absent until made.
    std::optional<RecordWarningList> warnings;
    // The page layer at the start of a recording: width x (height + 2) layer bytes, then as many
    // bytes of the drawn-area map, then 4 spare bytes; empty when there is none.
    std::vector<std::uint8_t> layerSnapshot;
    std::int32_t snapshotWidth = 0;
    std::int32_t snapshotHeight = 0;
    std::int32_t snapshotPage = -1;
    std::int32_t snapshotMs = 0;

    // --- the undo history ---
    std::int32_t historyPos = 0;  // word index just after the last applied entry
    // Entries stored and steps taken back or forward, counted over the recorder's life: the board
    // has changed since a moment when the count differs from the one noted then.
    std::uint64_t historyChanges = 0;
    std::int32_t historyTick = 0;
    std::vector<TRecPartEntry> historyTable;
    std::int32_t historyLastIndex = 0;

    // --- relative moves ---
    std::int32_t startPage = -1;
    std::optional<std::vector<TObj*>> relativeParts;
    // Three value-pool indexes per entry of `relativeParts` (codes 134, 135, 136; -1 none).
    std::optional<std::vector<std::int32_t>> relativeTotals;
    std::int32_t relativeLastIndex = 0;
    // Playing record parts that track this recorder's relative moves.
    std::optional<std::vector<TObj*>> relativeListeners;

    // The start of the drawn-area map inside `layerSnapshot` (null without a snapshot).
    std::uint8_t* DrawnAreaMap();
    std::int32_t EventCount() const { return static_cast<std::int32_t>(events.size() / 3); }
    TRecEvent EventAt(std::int32_t index) const;

    // --- the layer snapshot ---
    // Copies the layer of the page part's current page (nothing while the run engine exports, or
    // without such a layer).
    void SnapshotLayer(TObj& pagePart);
    // Empties the snapshot; its storage serves the next snapshot taken.
    void DropSnapshot();
    // The snapshot's stored form: int32 byte count, then the run-length code of the layer plane,
    // its spare rows and the map's first rows (2 x width x height bytes).
    void WriteDrawnAreaRle(TVFile& file) const;
    // Decodes into a new snapshot of that size; false (and no snapshot) when the code does not fit
    // the stream.  The code is skipped in any case.
    bool ReadDrawnAreaRle(TVFile& file, std::int32_t width, std::int32_t height);
    // A snapshot of that size can be held: both planes with their spare rows, and 4 bytes.
    static bool SnapshotSizeFits(std::int32_t width, std::int32_t height);
    static std::int64_t SnapshotBytes(std::int32_t width, std::int32_t height) {
        return std::int64_t{width} * (height + 2) * 2 + 4;
    }
    // The run-length code of `bytes`; bytes below 64 among the first `layerBytes` count as 0.
    static std::vector<std::uint8_t> EncodeRle(const std::uint8_t* bytes, std::int64_t count,
                                               std::int64_t layerBytes);
    // Decodes into `out` until it is full; a run longer than the room left is cut.
    static void DecodeRle(const std::uint8_t* code, std::int64_t size, std::uint8_t* out, std::int64_t room);

    // --- placement snapshots ---
    // A blob of kind 15: one 60-byte record per page of the parent that shows the part, then the
    // part's path below the root with a trailing "/" (range words: payload bytes, path bytes).
    // A part without parent gives an empty blob.
    static void SnapshotPlacements(TRecArrayData& blob, TObj& part);
    // Appends a placement blob of the part and returns its value word.
    std::int32_t AddPlacementBlob(TObj& part);
    // Gives the part named by the blob's path (from `root`) the stored placements; with the undo
    // history as sender the blob first takes the part's current placements, so that one entry
    // serves for undo and redo.
    static void ApplyPlacements(TRecArrayData& blob, TObj& root, TObj* sender);
    // Kind 14: the part's connectors (position, radius, kind, bound variable), then their links
    // by the linked part's name and connector index, then the path; a part without connectors
    // stores only the path.
    static void SnapshotConnectors(TRecArrayData& blob, TObj& part);
    std::int32_t AddConnectorBlob(TObj& part);
    // Replaces the part's connectors by the stored ones and links them again to the siblings
    // that still have the linked connector.
    static void ApplyConnectors(TRecArrayData& blob, TObj& root, TObj* sender);
    // Kind 16: the part's record without children, then the path.
    static void SnapshotSettings(TRecArrayData& blob, TObj& part);
    std::int32_t AddSettingsBlob(TObj& part);
    static void ApplySettings(TRecArrayData& blob, TObj& root, TObj* sender);
    // A blob received from a peer that names its part by path (whole part, image, file,
    // connectors, placements, settings) applies itself on the board; false for the kinds the
    // event line's decoder takes.
    static bool ApplyReceivedBlob(TRecArrayData& blob, TObj& board, TObj* sender);
    // The part a snapshot blob's path names below `root`, or null.
    static TObj* FindSnapshotPart(const TRecArrayData& blob, TObj& root);

    // --- the "!0" and "!1" streams ---
    void Save();
    void Load();
    // Makes blob `index` available, reading the blobs before it from the "!1" stream as well.
    void LoadBlob(std::int32_t index);
    void ReopenBlobStream();

    // --- state ---
    void SetState(std::int32_t newState);
    // Empties the events, both tables, the pools, the blobs and the warnings.
    void ClearEvents();
    // The recording's length: every wait and every event's ticks, 10 ms each.
    std::int32_t GetDurationMs();
    // True for fewer than three words, or for one lone wait (-2, 0, ...).
    bool IsEventListEmpty() const;
    // Sets `startTick` and `lastTick` to the run engine's tick and stamps the start time.
    void BeginClock();
    // The run engine's tick counter (0 without a run engine).
    static std::int32_t CurrentTick();

    // --- values ---
    // Appends a double to the value pool; the pool keeps at least one spare slot.
    std::int32_t PushPoolValue(double value);
    // A number as a value word: immediate when integral with a magnitude below 0x10000, else a
    // pool double.
    std::int32_t EncodeDouble(double value);
    // Two to five numbers as pool doubles (kinds 7, 6, 5, 8), one number as EncodeDouble does.
    std::int32_t EncodeDoubles(const double* values, std::int32_t count);
    std::int32_t EncodeString(const std::string& text);
    // The number a value word of kind 1 or 2 carries (0 for other kinds or a pool index outside
    // the pool).
    double DecodeNumber(std::int32_t valueWord) const;

    // --- the record text ---
    // Replaces the record text by the text of the event list and recomputes `totalTicks`; an empty
    // event list gives an empty text.
    void WriteRecordText();
    // The statement of the event at word `i` without its ";": target, "=" or "#=" and value.  A
    // network line (`netLine`) names parts from the board's root and every blob by its index.
    std::string StatementText(std::size_t i, bool netLine);
    // Rebuilds the events, pools and tables from the record text.  Never fails: errors become the
    // part's warnings and the statements in error are left out; the list is never left empty.
    void CompileRecordText();
    // The parser proper, on the tokens and positions of `text` (padded and unpadded again here).
    void ParseRecordText(const std::string& text, TokenList& tokens, PositionList& positions);
    // One parse error at a token: counted, the statement skipped, the message kept as a warning.
    void ReportTextError(const std::string& text, const PositionList& positions, std::int32_t tokenIndex,
                         const std::string& message);
    // --- network event lines ---
    // Writes the first event as a peer's line into the stream's end: the value block of a blob
    // value, then the statement and ";".  Returns 0 for an empty list or a wait (nothing written),
    // else the event's page id (0xFFFFF for variables) with bit 31 set when a block was written.
    std::int32_t EncodeFirstEvent(TMemoryStream& stream);
    // Turns a received line, tokenized by the caller, into this recorder's events and applies
    // them on the board shown in the main window.  `received` (kept by the caller) stands for
    // every blob the line names and gives the page; a path that does not resolve drops the line.
    void DecodeNetworkLine(const std::string& text, TokenList& tokens, PositionList& positions,
                           TRecArrayData* received);
    // Empties the events, pools, tables and blobs of a scratch recorder.
    void ResetDecodedEvents();

    // Recomputes `drawBounds` from the pen-layer changes (layer pixels around the layer's centre).
    void ComputeDrawingBounds();

    // --- the tables ---
    TObj* ResolvePart(std::int32_t index);
    TValData* ResolveVariable(std::int32_t index);
    std::int32_t PartIndex(TObj& part);
    std::int32_t VariableIndex(TValData& variable);
    // The table path of a part: "+/" and the name for a child of the owner, else the path below
    // `base`.
    std::string TablePath(const TObj& part) const;
    // The plain variable of the part with that name (the language's case rule), or null.
    static TValData* FindVariable(TObj& part, const std::string& name);
    void ForgetResolved();
    void ForgetPart(TObj& part);
    void ForgetPartTree(TObj& part);
    void ForgetPartInTables(TObj& part);

    // --- the recording part ---
    void DrawIcon(TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha) override;
    void OnPageChanged(TObj* sender) override;
    void MoveRecordedLayerPage(std::int32_t page) override {
        if (snapshotPage != -1) snapshotPage = page;
    }
    void OnRunStart() {}
    void OnBoardPageChanged() {}
    void Stop() override;

    // --- the kind data contract ---
    void ReopenFiles() override;
    void Reload() override { Load(); }
    void SaveBeforeWrite(bool /*skipFigure*/) override { Save(); }
    void PrepareFilesForCopy() override { Save(); }
    bool PlayInsteadOfPaging() override;
    std::int32_t GetDuration() const override;

private:
    // Empties the events, both tables and both pools (the blobs stay).
    void DropEventsAndPools();
    // Empties what a missing "!0" stream leaves empty.
    void ResetContent();
    // Reads the sections after the pools; false when a count does not fit the stream.
    bool LoadSections(TVFile& file);
    void LoadStateSection(TVFile& file);
    void WriteStream(TVFile& file);
    // A path of a table entry resolved from the owner ("+/...") or from `base`.
    TObj* ResolvePath(const std::string& path);
    void ClearCachesInside(TObj& part);
    // Ends a recording in progress and stops at the next tick (state 3).
    void EndAndStopLater();
    void StopAtNextTick();
    // Playback pauses: state 5, the sound children silenced and put on page 0.
    void PauseWithSounds();
    void ResumeSounds();
    // Resumes a paused run when no sender asked for the page change.
    void ResumeRun(TObj* sender);
};

// The recorder of a recording part, or null.
TRecObjData* RecorderOf(TObj& part);

}  // namespace tallisk

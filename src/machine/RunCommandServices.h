#pragma once
// What the object commands of scripts ("@Set", "@Get", "@Run", "@Stop", "@Goto", "SimEnd") and
// the value flow through connectors drive in the folders above the machine, one interface per
// owner: the main window, the run engine, the object information window, the table parts and the
// recording parts.  (The main window's command queue and the tool panel are reached through
// BoardCommandServices.h.)  The program's start-up installs each owner's implementation, or the
// main window's "not available" one (Set...; null restores the quiet answer, which does nothing
// and answers "none").
#include <cstdint>
#include <string>

namespace tallisk {

class TObj;

class TCommandMainWindowNone;
// Owner: the main window.
class TCommandMainWindow {
public:
    using None = TCommandMainWindowNone;
    virtual ~TCommandMainWindow() = default;
    // Among the parts shown in display order: below (`above` false) the nearest part whose area
    // holds the part's reference point; above, the nearest part whose reference point lies in
    // the part's area.  Never the board itself; null when none.
    virtual TObj* FindPartAboveOrBelow(TObj& /*part*/, bool /*above*/) = 0;
    // End a held pointer action, then ask the window to close (its own close checks decide).
    virtual void ReleaseLeftButton() = 0;
    virtual void CloseMainWindow() = 0;
};

// TCommandMainWindow's quiet answer: does nothing and answers "none".
class TCommandMainWindowNone : public TCommandMainWindow {
public:
    TObj* FindPartAboveOrBelow(TObj& /*part*/, bool /*above*/) override { return nullptr; }
    void ReleaseLeftButton() override {}
    void CloseMainWindow() override {}
};

class TCommandRunEngineNone;
// Owner: the run engine.
class TCommandRunEngine {
public:
    using None = TCommandRunEngineNone;
    virtual ~TCommandRunEngine() = default;
    // Starts the part's page animation: a negative count takes "animcount", a negative wait a
    // random wait between the part's wait limits.
    virtual void StartAnimation(TObj& /*part*/, std::int32_t /*count*/, std::int32_t /*waitMs*/,
                                TObj* /*sender*/) = 0;
    virtual void StopAnimation(TObj& /*part*/, TObj* /*sender*/) = 0;
    // Starts (or retargets) a timed glide of the page position toward the target.
    virtual void GotoPage(TObj& /*part*/, double /*target*/) = 0;
    virtual void StopGotoPage(TObj& /*part*/) = 0;
    // During a run: queues a recompile of the part (or a reload of a recording part's record
    // text) for the end of the tick, `caller` being the part whose script asked.
    virtual void DeferRecompile(TObj& /*part*/, TObj* /*caller*/) = 0;
    virtual void DeferRecordReload(TObj& /*part*/, TObj* /*caller*/) = 0;
    // A card command given to the part by a script of `caller`.
    virtual void CardCommand(TObj& /*part*/, const std::string& /*text*/, TObj* /*caller*/) = 0;
};

// TCommandRunEngine's quiet answer: does nothing and answers "none".
class TCommandRunEngineNone : public TCommandRunEngine {
public:
    void StartAnimation(TObj& /*part*/, std::int32_t /*count*/, std::int32_t /*waitMs*/,
                        TObj* /*sender*/) override {}
    void StopAnimation(TObj& /*part*/, TObj* /*sender*/) override {}
    void GotoPage(TObj& /*part*/, double /*target*/) override {}
    void StopGotoPage(TObj& /*part*/) override {}
    void DeferRecompile(TObj& /*part*/, TObj* /*caller*/) override {}
    void DeferRecordReload(TObj& /*part*/, TObj* /*caller*/) override {}
    void CardCommand(TObj& /*part*/, const std::string& /*text*/, TObj* /*caller*/) override {}
};

class TCommandInfoWindowNone;
// Owner: the part editors' object information window.
class TCommandInfoWindow {
public:
    using None = TCommandInfoWindowNone;
    virtual ~TCommandInfoWindow() = default;
    // The part the window shows; null when there is no window.
    virtual TObj* GetObj() = 0;
    // The shown part's fields changed: refresh them at the next update.
    virtual void MarkForRefresh() = 0;
    // A part was made or remade where the window may show it: it shows the part again at once.
    virtual void UpdateFromObj() = 0;
};

// TCommandInfoWindow's quiet answer: does nothing and answers "none".
class TCommandInfoWindowNone : public TCommandInfoWindow {
public:
    TObj* GetObj() override { return nullptr; }
    void MarkForRefresh() override {}
    void UpdateFromObj() override {}
};

class TCommandTablesNone;
// Owner: the table and graph parts.
class TCommandTables {
public:
    using None = TCommandTablesNone;
    virtual ~TCommandTables() = default;
    // Sets one property of a table part (display -1: all); the number of display records set,
    // 1 for a table-wide property, 0 for an unknown keyword.
    virtual std::int32_t SetProperty(TObj& /*table*/, const std::string& /*keyword*/,
                                     std::int32_t /*display*/, const std::string& /*value*/,
                                     bool /*save*/) = 0;
    // The answer of a table part to "@Get"; `found` false for a keyword it does not answer.
    virtual std::string GetProperty(TObj& /*table*/, const std::string& /*keyword*/, bool& found) = 0;
    // A property keyword of table parts, which "@Set" and "@Get" accept silently on other kinds.
    virtual bool IsKeyword(const std::string& /*keyword*/) = 0;
};

// TCommandTables's quiet answer: does nothing and answers "none".
class TCommandTablesNone : public TCommandTables {
public:
    std::int32_t SetProperty(TObj& /*table*/, const std::string& /*keyword*/, std::int32_t /*display*/,
                             const std::string& /*value*/, bool /*save*/) override {
        return 0;
    }
    std::string GetProperty(TObj& /*table*/, const std::string& /*keyword*/, bool& found) override {
        found = false;
        return {};
    }
    bool IsKeyword(const std::string& /*keyword*/) override { return false; }
};

class TCommandRecordingNone;
// Owner: the recording parts.
class TCommandRecording {
public:
    using None = TCommandRecordingNone;
    virtual ~TCommandRecording() = default;
    // The record text of a recording part's data; null when the part has none.
    virtual std::string* RecordText(TObj& /*part*/) = 0;
    // True while the recording part's recorder plays.
    virtual bool RecorderPlaying(TObj& /*part*/) = 0;
};

// TCommandRecording's quiet answer: does nothing and answers "none".
class TCommandRecordingNone : public TCommandRecording {
public:
    std::string* RecordText(TObj& /*part*/) override { return nullptr; }
    bool RecorderPlaying(TObj& /*part*/) override { return false; }
};

TCommandMainWindow& CommandMainWindow();
TCommandRunEngine& CommandRunEngine();
TCommandInfoWindow& CommandInfoWindow();
TCommandTables& CommandTables();
TCommandRecording& CommandRecording();

void SetCommandMainWindow(TCommandMainWindow* services);
void SetCommandRunEngine(TCommandRunEngine* services);
void SetCommandInfoWindow(TCommandInfoWindow* services);
void SetCommandTables(TCommandTables* services);
void SetCommandRecording(TCommandRecording* services);

}  // namespace tallisk

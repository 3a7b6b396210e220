#pragma once
// What the object commands of scripts ("@Set", "@Get", "@Run", "@Stop", "@Goto", "SimEnd") and
// the value flow through connectors drive in the folders above the machine, one interface per
// owner: the main window, the run engine, the object information window, the table parts and the
// recording parts.  (The main window's command queue and the tool panel are reached through
// BoardCommandServices.h.)  Each interface does nothing by default and answers "none"; the
// program's start-up installs the implementation of each built owner (Set...; null restores the
// default).
#include <cstdint>
#include <string>

namespace tallisk {

class TObj;

// Not built yet: the main window will own it.
class TCommandMainWindow {
public:
    virtual ~TCommandMainWindow() = default;
    // Among the parts shown in display order: below (`above` false) the nearest part whose area
    // holds the part's reference point; above, the nearest part whose reference point lies in
    // the part's area.  Never the board itself; null when none.
    virtual TObj* FindPartAboveOrBelow(TObj& /*part*/, bool /*above*/) { return nullptr; }
    // End a held pointer action, then ask the window to close (its own close checks decide).
    virtual void ReleaseLeftButton() {}
    virtual void CloseMainWindow() {}
};

// Owner: the run engine.
class TCommandRunEngine {
public:
    virtual ~TCommandRunEngine() = default;
    // Starts the part's page animation: a negative count takes "animcount", a negative wait a
    // random wait between the part's wait limits.
    virtual void StartAnimation(TObj& /*part*/, std::int32_t /*count*/, std::int32_t /*waitMs*/,
                                TObj* /*sender*/) {}
    virtual void StopAnimation(TObj& /*part*/, TObj* /*sender*/) {}
    // Starts (or retargets) a timed glide of the page position toward the target.
    virtual void GotoPage(TObj& /*part*/, double /*target*/) {}
    virtual void StopGotoPage(TObj& /*part*/) {}
    // During a run: queues a recompile of the part (or a reload of a recording part's record
    // text) for the end of the tick, `caller` being the part whose script asked.
    virtual void DeferRecompile(TObj& /*part*/, TObj* /*caller*/) {}
    virtual void DeferRecordReload(TObj& /*part*/, TObj* /*caller*/) {}
    // A card command given to the part by a script of `caller`.
    virtual void CardCommand(TObj& /*part*/, const std::string& /*text*/, TObj* /*caller*/) {}
};

// Not built yet: the part editors' object information window will own it.
class TCommandInfoWindow {
public:
    virtual ~TCommandInfoWindow() = default;
    // The part the window shows; null when there is no window.
    virtual TObj* GetObj() { return nullptr; }
    // The shown part's fields changed: refresh them at the next update.
    virtual void MarkForRefresh() {}
};

// Not built yet: the table and graph parts will own it.
class TCommandTables {
public:
    virtual ~TCommandTables() = default;
    // Sets one property of a table part (display -1: all); the number of display records set,
    // 1 for a table-wide property, 0 for an unknown keyword.
    virtual std::int32_t SetProperty(TObj& /*table*/, const std::string& /*keyword*/,
                                     std::int32_t /*display*/, const std::string& /*value*/, bool /*save*/) {
        return 0;
    }
    // The answer of a table part to "@Get"; `found` false for a keyword it does not answer.
    virtual std::string GetProperty(TObj& /*table*/, const std::string& /*keyword*/, bool& found) {
        found = false;
        return {};
    }
    // A property keyword of table parts, which "@Set" and "@Get" accept silently on other kinds.
    virtual bool IsKeyword(const std::string& /*keyword*/) { return false; }
};

// Not built yet: the recording parts will own it.
class TCommandRecording {
public:
    virtual ~TCommandRecording() = default;
    // The record text of a recording part's data; null when the part has none.
    virtual std::string* RecordText(TObj& /*part*/) { return nullptr; }
    // True while the recording part's recorder plays.
    virtual bool RecorderPlaying(TObj& /*part*/) { return false; }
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

#pragma once
// What the board commands of scripts (@Draw, Line, the "tool" command, @httpget) ask
// of the subsystems above the machine, one interface per owner.  Each does nothing and answers
// "none" until the program's start-up installs its owner's implementation (Set...; null restores
// the default).  A default never invents a result.
#include <cstdint>
#include <string>

namespace tallisk {

class TObj;

// Owner: the run engine, whose stamp list is not built yet.  Part stamps into the page layer,
// applied at the end of each run step.
class TDrawStampService {
public:
    virtual ~TDrawStampService() = default;
    // Queues a stamp of the part at (x, y) of its parent's frame (y up) with the alpha: 1..255
    // paints, negative erases under the part's visible pixels, 0 wipes the part's box.  The engine
    // keeps at most 10 pending stamps and reuses an equal one.
    virtual void AddDrawStamp(TObj& /*part*/, double /*x*/, double /*y*/, std::int32_t /*alpha*/) {}
};

// Not built yet: the pen layers will own it.  The current page's pen layer: its size and the
// script's straight lines into it.
class TScriptPenLayer {
public:
    virtual ~TScriptPenLayer() = default;
    // The layer's size in pixels; false while there is no layer.
    virtual bool LayerSize(std::int32_t& /*width*/, std::int32_t& /*height*/) { return false; }
    // A line between two points in half-pixels of the layer, drawn with the layer byte (a negative
    // value erases) and the width in half-pixels.  The callee clips to the layer: the points may lie
    // far outside it.
    virtual void DrawScriptLine(std::int32_t /*x0*/, std::int32_t /*y0*/, std::int32_t /*x1*/,
                                std::int32_t /*y1*/, std::int32_t /*colour*/, std::int32_t /*width*/) {}
};

// Not built yet: the board tools will own it.  The on-board tool-button bar.
class TToolButtonBar {
public:
    virtual ~TToolButtonBar() = default;
    virtual void ShowToolButtons(bool /*shown*/, bool /*force*/) {}
    // Rebuilds the button images and layout and redraws the buttons.
    virtual void RefreshToolButtons() {}
};

// Not built yet: the board dialogs will own it.  The script operations of the tool-button layout
// dialog, which makes itself on first use.  A key is a button's script name ("pen1", "eraser",
// "pageup"...) in any letter case; unknown keys and keys of buttons that an operation does not
// accept do nothing.
class TToolButtonDialog {
public:
    virtual ~TToolButtonDialog() = default;
    // Eraser or pen slot: selects it and opens its panel; page-number button: the page list.
    virtual void ShowToolByKey(const std::string& /*key*/) {}
    // Pen slots: the pen kind from a type number, optionally followed by a parameter.
    virtual void SetPenTypeByKey(const std::string& /*key*/, const std::string& /*text*/) {}
    // Eraser (0..9) and pen slots (0..7).
    virtual void SetPenSizeByKey(const std::string& /*key*/, const std::string& /*text*/) {}
    // Pen slots: a 6-bit colour code.
    virtual void SetPenColorByKey(const std::string& /*key*/, const std::string& /*text*/) {}
};

// Not built yet: the main window will own it.  Its queue of deferred commands, worked off later on
// the main thread.
class TMainWindowCommands {
public:
    // Presses the on-board button whose script name is the text, as a click would.
    static constexpr std::int32_t kPressToolButton = 85;

    virtual ~TMainWindowCommands() = default;
    virtual void PostTextCommand(TObj* /*part*/, TObj* /*second*/, const std::string& /*text*/,
                                 std::int32_t /*code*/) {}
};

// Bounds that every web fetch of a script runs under: a transfer that takes longer or brings
// more is given up as a failed fetch.
struct THttpFetchLimits {
    std::int32_t TimeoutMs = 30000;
    std::int64_t MaxBytes = std::int64_t{8} << 20;
};

// Not built yet: network and links will own it.  The web fetches of scripts.  The reply's text
// only ever lands in the part's data lines; it is never compiled or run.
class TScriptHttp {
public:
    virtual ~TScriptHttp() = default;
    // Starts a fetch of the URL for the part unless one is pending for it: the part's data lines
    // become one empty line now and the reply's lines later, each change firing event 14.
    virtual void ScriptHttpGet(TObj& /*part*/, const std::string& /*url*/,
                               const THttpFetchLimits& /*limits*/) {}
};

TDrawStampService& DrawStampService();
TScriptPenLayer& ScriptPenLayer();
TToolButtonBar& ToolButtonBar();
TToolButtonDialog& ToolButtonDialog();
TMainWindowCommands& MainWindowCommands();
TScriptHttp& ScriptHttp();

void SetDrawStampService(TDrawStampService* service);
void SetScriptPenLayer(TScriptPenLayer* service);
void SetToolButtonBar(TToolButtonBar* service);
void SetToolButtonDialog(TToolButtonDialog* service);
void SetMainWindowCommands(TMainWindowCommands* service);
void SetScriptHttp(TScriptHttp* service);

}  // namespace tallisk

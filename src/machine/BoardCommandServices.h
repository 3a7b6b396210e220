#pragma once
// What the board commands of scripts (@Draw, Line, the "tool" command, @httpget) ask
// of the subsystems above the machine, one interface per owner.  The program's start-up installs
// each owner's implementation, or the main window's "not available" one (Set...; null restores
// the quiet answer, which does nothing and answers "none": it never invents a result).
#include <cstdint>
#include <string>

namespace tallisk {

class TObj;

class TDrawStampServiceNone;
// Owner: the run engine.  Part stamps into the page layer,
// applied at the end of each run step.
class TDrawStampService {
public:
    using None = TDrawStampServiceNone;
    virtual ~TDrawStampService() = default;
    // Queues a stamp of the part at (x, y) of its parent's frame (y up) with the alpha: 1..255
    // paints, negative erases under the part's visible pixels, 0 wipes the part's box.  The engine
    // keeps at most 10 pending stamps and reuses an equal one.
    virtual void AddDrawStamp(TObj& /*part*/, double /*x*/, double /*y*/, std::int32_t /*alpha*/) = 0;
};

// TDrawStampService's quiet answer: does nothing and answers "none".
class TDrawStampServiceNone : public TDrawStampService {
public:
    void AddDrawStamp(TObj& /*part*/, double /*x*/, double /*y*/, std::int32_t /*alpha*/) override {}
};

class TScriptPenLayerNone;
// Owner: the pen layers.  The current page's pen layer: its size and the
// script's straight lines into it.
class TScriptPenLayer {
public:
    using None = TScriptPenLayerNone;
    virtual ~TScriptPenLayer() = default;
    // The layer's size in pixels; false while there is no layer.
    virtual bool LayerSize(std::int32_t& /*width*/, std::int32_t& /*height*/) = 0;
    // A line between two points in half-pixels of the layer, drawn with the layer byte (a negative
    // value erases) and the width in half-pixels.  The callee clips to the layer: the points may lie
    // far outside it.
    virtual void DrawScriptLine(std::int32_t /*x0*/, std::int32_t /*y0*/, std::int32_t /*x1*/,
                                std::int32_t /*y1*/, std::int32_t /*colour*/, std::int32_t /*width*/) = 0;
};

// TScriptPenLayer's quiet answer: does nothing and answers "none".
class TScriptPenLayerNone : public TScriptPenLayer {
public:
    bool LayerSize(std::int32_t& /*width*/, std::int32_t& /*height*/) override { return false; }
    void DrawScriptLine(std::int32_t /*x0*/, std::int32_t /*y0*/, std::int32_t /*x1*/, std::int32_t /*y1*/,
                        std::int32_t /*colour*/, std::int32_t /*width*/) override {}
};

class TToolButtonBarNone;
// Owner: the board tools.  The on-board tool-button bar.
class TToolButtonBar {
public:
    using None = TToolButtonBarNone;
    virtual ~TToolButtonBar() = default;
    virtual void ShowToolButtons(bool /*shown*/, bool /*force*/) = 0;
    // Rebuilds the button images and layout and redraws the buttons.
    virtual void RefreshToolButtons() = 0;
};

// TToolButtonBar's quiet answer: does nothing and answers "none".
class TToolButtonBarNone : public TToolButtonBar {
public:
    void ShowToolButtons(bool /*shown*/, bool /*force*/) override {}
    void RefreshToolButtons() override {}
};

class TToolButtonDialogNone;
// Owner: the board dialogs.  The script operations of the tool-button layout
// dialog, which makes itself on first use.  A key is a button's script name ("pen1", "eraser",
// "pageup"...) in any letter case; unknown keys and keys of buttons that an operation does not
// accept do nothing.
class TToolButtonDialog {
public:
    using None = TToolButtonDialogNone;
    virtual ~TToolButtonDialog() = default;
    // Eraser or pen slot: selects it and opens its panel; page-number button: the page list.
    virtual void ShowToolByKey(const std::string& /*key*/) = 0;
    // Pen slots: the pen kind from a type number, optionally followed by a parameter.
    virtual void SetPenTypeByKey(const std::string& /*key*/, const std::string& /*text*/) = 0;
    // Eraser (0..9) and pen slots (0..7).
    virtual void SetPenSizeByKey(const std::string& /*key*/, const std::string& /*text*/) = 0;
    // Pen slots: a 6-bit colour code.
    virtual void SetPenColorByKey(const std::string& /*key*/, const std::string& /*text*/) = 0;
    // Any button: pressed as a click would (the main window's command 85).
    virtual void PressToolByKey(const std::string& key) = 0;
};

// TToolButtonDialog's quiet answer: does nothing and answers "none".
class TToolButtonDialogNone : public TToolButtonDialog {
public:
    void ShowToolByKey(const std::string& /*key*/) override {}
    void SetPenTypeByKey(const std::string& /*key*/, const std::string& /*text*/) override {}
    void SetPenSizeByKey(const std::string& /*key*/, const std::string& /*text*/) override {}
    void SetPenColorByKey(const std::string& /*key*/, const std::string& /*text*/) override {}
    void PressToolByKey(const std::string& /*key*/) override {}
};

class TMainWindowCommandsNone;
// Owner: the main window.  Its queue of deferred commands, worked off later on
// the main thread.
class TMainWindowCommands {
public:
    using None = TMainWindowCommandsNone;
    // Presses the on-board button whose script name is the text, as a click would.
    static constexpr std::int32_t kPressToolButton = 85;

    virtual ~TMainWindowCommands() = default;
    virtual void PostTextCommand(TObj* /*part*/, TObj* /*second*/, const std::string& /*text*/,
                                 std::int32_t /*code*/) = 0;
};

// TMainWindowCommands's quiet answer: does nothing and answers "none".
class TMainWindowCommandsNone : public TMainWindowCommands {
public:
    void PostTextCommand(TObj* /*part*/, TObj* /*second*/, const std::string& /*text*/,
                         std::int32_t /*code*/) override {}
};

// Bounds that every web fetch of a script runs under: a transfer that takes longer or brings
// more is given up as a failed fetch.
struct THttpFetchLimits {
    std::int32_t TimeoutMs = 30000;
    std::int64_t MaxBytes = std::int64_t{8} << 20;
};

class TScriptHttpNone;
// Owner: network and links.  The web fetches of scripts.  The reply's text
// only ever lands in the part's data lines; it is never compiled or run.
class TScriptHttp {
public:
    using None = TScriptHttpNone;
    virtual ~TScriptHttp() = default;
    // Starts a fetch of the URL for the part unless one is pending for it: the part's data lines
    // become one empty line now and the reply's lines later, each change firing event 14.
    virtual void ScriptHttpGet(TObj& /*part*/, const std::string& /*url*/,
                               const THttpFetchLimits& /*limits*/) = 0;
};

// TScriptHttp's quiet answer: does nothing and answers "none".
class TScriptHttpNone : public TScriptHttp {
public:
    void ScriptHttpGet(TObj& /*part*/, const std::string& /*url*/,
                       const THttpFetchLimits& /*limits*/) override {}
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

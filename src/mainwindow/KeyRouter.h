#pragma once
// The board's keys: every key of the main window, and the keys that dialogs and panels pass on,
// are offered in turn to the window's own keys (full screen, pause), the drawing engine's
// shortcuts, the scripts' key events of the shown part, Tab focus cycling among parts, and
// Ctrl + arrow keys for volume and run speed.  A stage that uses a key sets it to 0, so that later
// stages skip it.  Key codes are the board's virtual-key codes (board/BoardKeys.h), modifiers the
// pointer road's shift flags.
#include <cstdint>

namespace tallisk {

class TObj;

// Where a key comes from: 0 the main window itself, 2 a part's own window (the key names its
// part), 3 and 4 dialogs and panels that forward their keys (4 when they ask for it).  Script key
// events and Tab cycling happen only for the main window's own keys.
enum TKeyLevel : std::int32_t {
    KeyLevelWindow = 0,
    KeyLevelPart = 2,
    KeyLevelForwarded = 3,
    KeyLevelForwardedAll = 4
};

// What the routing asks of the window, the drawing engine and the run engine.
class TKeyHost {
public:
    virtual ~TKeyHost() = default;
    // Set while queued commands must not meet later keys: keys are dropped, not delayed.
    virtual bool KeysBlocked() = 0;
    // A visible control of the window holds the focus (it takes its keys itself).
    virtual bool ControlHasFocus() = 0;
    virtual bool OpenMenuShown() = 0;
    virtual TObj* ShownPart() = 0;
    virtual void ToggleFullScreen() = 0;
    virtual void PostCommand(std::uint8_t code) = 0;
    virtual void RequestTitleRefresh() = 0;
    // The drawing engine's shortcuts; true when the engine used the key.
    virtual bool EngineKeyDown(std::int32_t key, std::uint32_t shift, std::int32_t level, TObj* part) = 0;
    virtual bool EngineKeyUp(std::int32_t key, std::uint32_t shift, std::int32_t level, TObj* part) = 0;
    virtual bool EngineKeyPress(std::int32_t character, std::int32_t level, TObj* part) = 0;
    // The run engine: its focus part, the pause, the scripts' key events (a used key becomes 0),
    // and the run speed.
    virtual TObj* FocusPart() = 0;
    virtual void SelectRunObject(TObj* part) = 0;
    virtual void TogglePause() = 0;
    virtual void RunKeyDown(TObj* target, std::int32_t& key, std::uint32_t shift) = 0;
    virtual void RunKeyUp(TObj* target, std::int32_t& key) = 0;
    virtual void RunKeyPress(TObj* target, std::int32_t& character) = 0;
    virtual std::int32_t RunSpeed() = 0;
    virtual void SetRunSpeed(std::int32_t percent) = 0;
    // The MIDI output follows the volume at once.
    virtual void SetMidiVolume(std::int32_t percent) = 0;
    // A record-button recorder waits for the first user action.
    virtual bool RecordingArmed() = 0;
    virtual void StartArmedRecording() = 0;
    // After an exception in a key handler.
    virtual void ResetInputState() = 0;
};

class TKeyRouter {
public:
    explicit TKeyRouter(TKeyHost& host) : host_(host) {}

    // Volume in percent (0..100) and run speed in percent (0..500); both 100 at start and after
    // each board, -1 while the open-menu board is shown (the Ctrl + arrow keys are off then).
    std::int32_t VolumeCell = 100;
    std::int32_t SpeedCell = 100;

    // The window's own key events.
    void FormKeyDown(std::int32_t& key, std::uint32_t shift);
    void FormKeyUp(std::int32_t& key, std::uint32_t shift);
    void FormKeyPress(std::int32_t& character);
    // Keys of dialogs and panels that keep the board's keys working while they have the focus.
    void ForwardKeyDown(std::int32_t& key, bool flag, std::uint32_t shift);
    void ForwardKeyPress(std::int32_t& character, bool flag);

    void RouteKeyDown(TObj* part, std::int32_t& key, std::uint32_t shift, std::int32_t level);
    void RouteKeyUp(TObj* part, std::int32_t& key, std::uint32_t shift, std::int32_t level);
    void RouteKeyPress(TObj* part, std::int32_t& character, std::int32_t level);
    // One step of the volume (up and down) or the speed (right and left), as Ctrl + the arrow.
    void StepVolumeAndSpeedKeys(std::int32_t key, std::uint32_t shift);

private:
    TObj* TargetOf(TObj* part, std::int32_t level);
    void CycleFocus(TObj* target, bool backward);

    TKeyHost& host_;
};

}  // namespace tallisk

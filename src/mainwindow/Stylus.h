#pragma once
// The pen-tablet module: pen and touch samples of the window system reach the board's pointer road
// with their pressure (0..4096), their sub-pixel position and the end of the pen in use; turning
// the pen to its eraser end picks the eraser, turning it back the pen slot used last.  It also
// decides which source drives the pointer (the input-source state), switches between pen and
// eraser by pressure when the settings ask for it, and starts two-finger mode.
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {

// The board engine's options that the module reads.
struct TStylusOptions {
    bool UseStylus = true;
    bool PenByPressure = false;
    bool PinchZoom = false;
};

// What the module asks of the window and the drawing engine.
class TStylusHost {
public:
    virtual ~TStylusHost() = default;
    // The tool for the end of the pen now in use (the engine remembers the pen slot and refreshes
    // the cursor).
    virtual void SelectToolForPenEnd(bool eraserEnd) = 0;
    // Pressure came (the remembered pen slot) or went (the eraser) with the source.
    virtual void SelectToolForPressure(bool on) = 0;
    virtual TStylusOptions StylusOptions() = 0;
    // Two-finger mode: the stroke of the driving contact is called off (a dragged part goes back)
    // and that contact goes on as a touch contact; at the end every live contact lifts, or with
    // `putBack` puts back the part it drags.
    virtual void BeginTwoFingerMode() = 0;
    virtual void EndTwoFingerMode(bool putBack) = 0;
};

class TStylusDM {
public:
    explicit TStylusDM(TStylusHost& host) : host_(&host) {}

    static constexpr std::int32_t FullPressure = 4096;
    // The end of the pen in use.
    static constexpr std::int32_t CursorUnknown = -1, CursorTip = 0, CursorEraser = 2;
    // Which source drives the pointer.
    enum : std::uint8_t {
        SourceIdle = 0,
        SourceWintab = 1,
        SourceNoPressure = 2,  // touch, or a pen whose tablet has no pressure
        SourcePen = 3,         // a pen with pressure
        SourceMouse = 4,
        SourceTwoFinger = 5,  // every contact is a touch contact
        SourceSuspended = 6,  // tablet input suspended while another mouse button is held
    };
    // What a sample comes from: a tablet with pressure (0 and up), or one of these.
    static constexpr std::int32_t FromNoPressure = -1, FromMouse = -2, FromWintab = -3;

    // A device value of a pressure axis whose maximum is `range`, as 0..4096; -1 when the axis has
    // no range (the sample carries no pressure).
    static std::int32_t PressureOf(std::int64_t value, std::int64_t range);

    // Pressure of the last sample, 0..4096, or -1 (mouse, touch without pressure).
    std::int32_t Pressure = -1;
    double PenX = 0, PenY = 0;
    double SubPixelX = 0, SubPixelY = 0;
    std::int32_t CursorKind = CursorUnknown;

    std::uint8_t InputSource = SourceIdle;
    // From a touching down of the driving contact to its lifting.
    bool PenDown = false;
    // The tablet and the contact whose samples drive the pointer; others are touch contacts.
    std::int64_t ActiveTabletContext = -1;
    std::int32_t ActiveStylusId = -1;
    // The current source delivers pressure.
    bool PressureInput = false;
    // A press went through the module.
    bool MouseSeen = false;

    // A sample at a client point with its pressure (-1: none).
    void TakeSample(double x, double y, std::int32_t pressure);
    // The end of the pen (tip or eraser) of the sample; a change switches between the eraser and
    // the pen.  The first call only records the end.
    void SetCursorKind(std::int32_t kind);

    // The input-source steps: a contact touching down, and any other sample.
    void NoteContactDown(std::int32_t source, std::int64_t context, std::int32_t stylusId);
    void NoteInputSource(std::int32_t source, std::int64_t context, std::int32_t stylusId);
    void ResetInputSource();
    // Everything the module learnt goes: source, contact, pen end, pressure and the tablets.
    void Reset() { *this = TStylusDM(*host_); }
    // Tablet input comes back after a suspension.
    void ResumeTabletInput();
    // A mouse button went down or up through the window (`buttonsHeld`: any still held after it).
    void MouseDown(bool left);
    void MouseUp(bool left, bool buttonsHeld);
    // The samples of the driving contact go down the pointer road in the current state.
    bool DrivesPointer() const {
        return InputSource == SourceNoPressure || InputSource == SourcePen || InputSource == SourceTwoFinger;
    }
    // Two-finger mode ends; `putBack` puts dragged parts back.
    void EndTwoFingerMode(bool putBack);

    // A pen tablet the window system lists: its id, its name and the top of its pressure range
    // (0 without pressure).
    struct TTablet {
        std::int64_t Context = 0;
        std::string Name;
        std::int32_t PressureMax = 0;
    };
    static constexpr std::size_t kMostTablets = 32;
    std::vector<TTablet> Tablets;
    // The tablets become the listed ones, the first 32 of them: more are reported.
    void EnumerateTablets(const std::vector<TTablet>& listed);

    // The Wintab driver interface does not exist on this system: opening it fails the way a
    // missing driver does, leaving pen input to the window system's tablet events.
    bool OpenWintab(bool open);
    bool WintabOpen() const { return false; }
    const std::string& WintabProblem() const { return wintabProblem_; }

private:
    // The opening shared by both steps; false stops the step.
    bool BeginStep(bool contactDown, std::int32_t source, std::int64_t context);
    void SetPressureInput(bool on);
    void FollowContact(std::int64_t context, std::int32_t stylusId);
    bool SecondContact(std::int64_t context, std::int32_t stylusId) const {
        return stylusId != ActiveStylusId && context == ActiveTabletContext;
    }
    void BeginTwoFingerMode();

    TStylusHost* host_;
    bool kindSeen_ = false;
    std::string wintabProblem_;
};

}  // namespace tallisk

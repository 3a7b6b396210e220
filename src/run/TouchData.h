#pragma once
// Contacts: one record per pointer that acts on the running board (a pen, a finger, or the mouse),
// holding where it is, which part it acts on, which buttons it holds and what the part looked like
// when the press or gesture began, so that a drag is computed from the start state and can be put
// back.  Two contacts on one part (or on the empty board) make a two-finger gesture.
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/Rect.h"
#include "parts/ObjMatrix.h"

namespace tallisk {

class TObj;

class TTouchData {
public:
    // Event bits of UpdateContact.
    static constexpr std::int32_t Move = 1;
    static constexpr std::int32_t Down = 2;
    static constexpr std::int32_t Up = 4;

    explicit TTouchData(std::int32_t id);

    // Every pen, touch and mouse event of the contact: bits Move, Down, Up; (x, y) in window client
    // pixels of the board view.
    void UpdateContact(std::int32_t bits, double x, double y);
    // The start state of a gesture of this contact and its partner.
    void GrabGesture();
    // On the leader: the gesture applied to its part, or to the board view.
    void MoveGesture();
    void ZoomBoardGesture();
    // A pressed contact is cancelled: the dragged part (or the board view) goes back.
    void RestoreDraggedObject();
    // The press is called off: the part goes back and the press ends without the release that its
    // part would take for a click or a drop.
    void CancelPress();

    std::int32_t Id;
    double BoardX = 0;
    double BoardY = 0;
    std::int32_t EventBits = 0;
    TObj* Root = nullptr;
    TObj* Part = nullptr;
    TObj* DragPart = nullptr;
    std::uint8_t Moved = 0;
    std::uint8_t LockCleared = 0;
    std::int32_t Buttons = 0;
    std::int32_t PressX = 0;
    std::int32_t PressY = 0;
    std::int32_t LastX = 0;
    std::int32_t LastY = 0;
    std::int32_t ViewOffsetX = 0;
    std::int32_t ViewOffsetY = 0;
    double StartX = 0;
    double StartY = 0;
    double StartPagePos = 0;
    double StartParentPagePos = 0;
    std::int16_t HitCode = 0;
    double ViewScaleX = 1;
    double ViewScaleY = 1;
    TObjMatrix ParentTransform;
    TObjMatrix PartTransform;
    TObjMatrix LocalTransform;
    double GrabScaleX = 1;
    double GrabScaleY = 1;
    double GrabAngle = 0;
    double DragAngleRef = 1e10;
    double PressScaleX = 1;
    double PressScaleY = 1;
    double PressAngle = 0;
    double DragWork = 0;
    double GrabLocalX = 0;
    double GrabLocalY = 0;
    double GrabZoom = 1;
    IntRect GrabViewRect;
    double GrabDistance = 0;
    double GrabDirection = 0;
    TObj* PressRoot = nullptr;
    std::int32_t ScriptPressed = 0;
    std::int32_t ScriptClicking = 0;
    void* Control = nullptr;
    std::int32_t PressTime = 0;
    std::uint8_t PressMode = 0;
    std::uint8_t DragMode = 0;
    std::int16_t PressHitCode = 0;
    std::int32_t EdgeDecision = 0;
    std::uint8_t FreeTransform = 0;
    std::uint8_t KeepAspect = 1;
    std::uint8_t Pressed = 0;
    std::uint8_t InGesture = 0;
    TTouchData* Leader = nullptr;
    TTouchData* Partner = nullptr;

private:
    // The contact's position in the window (board position minus the view offset of the update).
    double WindowX() const { return BoardX - ViewOffsetX; }
    double WindowY() const { return BoardY - ViewOffsetY; }
    void ChoosePart();
    void DetectGesture();
    void GestureEvent();
    void PointerEvent();
    // Ends the contact's single-pointer press with a release its part sees, keeping it pressed.
    void EndPressForGesture(TObj* part);
};

// The main window's two parallel lists: the contact ids and their records.  A pair is added the
// first time an id is seen and stays until the window closes.  The window feeds every pen and touch
// point that does not drive the mouse road through here, a touch point's id (QTouchEvent) being its
// contact id; the mouse keeps its own contact in the run engine, so that a finger and the mouse
// never act through one record.
class TContactList {
public:
    TTouchData* Find(std::int32_t id);
    // The record of the id, made and appended when the id is new.
    TTouchData& Register(std::int32_t id);
    // One event of the contact `id` at a window point (TTouchData::UpdateContact's bits).
    void Feed(std::int32_t id, std::int32_t bits, double x, double y) {
        Register(id).UpdateContact(bits, x, y);
    }
    // The contact is down (between its down and its up); some contact is.
    bool Live(std::int32_t id);
    bool AnyLive() const;
    // The pointer left the window or touch input ended: every pressed contact is released where it
    // was, or with `putBack` called off, and no gesture pairs remain.
    void EndAll(bool putBack);
    void ReleaseAll() { EndAll(false); }

    std::vector<std::int32_t> Ids;
    std::vector<std::unique_ptr<TTouchData>> Records;
};

}  // namespace tallisk

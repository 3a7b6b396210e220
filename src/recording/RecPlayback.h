#pragma once
// Playback of record parts: the change hub's tick advances every playing recorder by the part's
// speed, applies the steps whose time has come, loops, pauses or stops at the end and shows the
// recorded pointer.  The options are part properties: speed the angle, loop a negative scale X,
// pause at the end a negative scale Y, restore when stopped the step flag off, start when shown the
// show-animation flag.
#include <cstdint>

#include "imaging/Rect.h"

namespace tallisk {

class TImg;
class TRecObjData;

// The playback speed in percent for the part's angle: 100 within ±2π, faster below, slower above.
std::int32_t PlaybackSpeedPercent(double angle);

void StartPlayback(TRecObjData& r);
// Starts at a later run tick; stops at the next one.
void RequestStart(TRecObjData& r);
void RequestStop(TRecObjData& r);
void PlaybackTick(TRecObjData& r);
void RewindPlayback(TRecObjData& r);
void StopPlayback(TRecObjData& r);
// Applies the first step of a freshly built recording with absolute values.
void ApplyStartStateAbsolute(TRecObjData& r);
// Code 55: a pointer position, a pointer look (x -16100) or a tool code (x <= -15001).
void ApplyPointerEvent(TRecObjData& r, std::int32_t valueWord);
// Takes the played pointer off the board.
void RemovePlayedPointer(TRecObjData& r);
void DrawPointerInRect(TRecObjData& r, TImg& image, const IntRect& clip);
void DrawPointerToFrame(TRecObjData& r, TImg& frame);

}  // namespace tallisk

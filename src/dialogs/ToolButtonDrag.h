#pragma once
// A dialog's command button that has a place on the tool bar can be dragged onto the board, where
// the main window makes it an on-board button part; a press without moving stays a click.
#include <cstdint>

class QAbstractButton;
class QObject;

namespace tallisk {

// The drag data of a dragged dialog button: its tool-button id as decimal text.
inline constexpr const char* kToolButtonDragMimeType = "application/x-tallisk-tool-button";

// Lets `button` be dragged off its dialog as the tool button `id`.
void MakeButtonDraggable(QAbstractButton& button, std::int32_t id);
// A draggable button that stands for another tool button from now on (-1: it drags nothing).
void SetToolButtonId(QAbstractButton& button, std::int32_t id);
// The tool-button id of a dialog button made draggable; -1 for any other control.
std::int32_t ButtonIdOfControl(const QObject* control);
inline bool IsToolButtonControl(const QObject* control) { return ButtonIdOfControl(control) != -1; }

}  // namespace tallisk

#pragma once
// Applying events: one step of a recorder's events changes the board as it was recorded, for the
// playback of record parts and for lines received from other machines.  Every change goes through
// the part tree's linked setters with the recorder's owner as the source, so that the change hub
// keeps applied changes out of the send recorder and the undo history.  The undo history uses the
// exchange forms, which store the value they replace back into the event.
#include <array>
#include <cstdint>
#include <string>

namespace tallisk {

class TObj;
class TValData;
class TRecObjData;

// Applies the events from `playIndex` up to the next wait; with `useRecordedPage` (received
// lines) a part event's page comes from bits 8..23 of its code word, else it is the page the
// part's parent shows.  Moves `playIndex`, adds the next wait to `nextStepTick` and pauses at a
// negative wait.
void ApplyStep(TRecObjData& r, bool useRecordedPage);
// Writes a geometry value straight into the part: no event, no notification.
void WriteGeometryQuiet(TRecObjData& r, TObj& part, std::int32_t code, std::int32_t valueWord);
// Writes a value into the part's placement on page `page` of its parent.
void WritePlacementValue(TRecObjData& r, TObj& part, std::int32_t page, std::int32_t code,
                         std::int32_t valueWord);
// Moves the value of the placement on the parent's current page into the part.
void RefreshFromPlacement(TRecObjData& r, TObj& part, std::int32_t code);
// Applies one property or command event (page -1: none).
void ApplyPropertyEvent(TRecObjData& r, TObj& part, std::int32_t code, std::int32_t valueWord,
                        std::int32_t page);
// Asks the drawing engine for a view rectangle given as fractions of the board view.
void ApplyViewRect(TRecObjData& r, const std::array<double, 4>& view);
// The exchange forms of the undo history.
void ExchangeGeometry(TRecObjData& r, TObj& part, std::int32_t code, std::int32_t valueWord);
bool ExchangePropertyEvent(TRecObjData& r, TObj& part, std::int32_t code, std::int32_t word,
                           std::int32_t pageId);

// The wait of the triple at word `i`: a wait triple's ticks (negative: a pause), else the ticks the
// event carries.
std::int32_t WaitOf(const TRecObjData& r, std::size_t i);
// The source of the changes a recorder applies: its owner, or none while it records.
TObj* ApplySource(TRecObjData& r);
// The number and the text a value word carries (kinds 1, 2 and 5..8 number, 3 text).
double ValueNumber(const TRecObjData& r, std::int32_t valueWord);
std::string ValueText(const TRecObjData& r, std::int32_t valueWord);
// Turns the part to page position `v` through the page setters, with `next` as its target page:
// the position is also where a page glide of the part starts, as on the board that turned it.
void TurnPage(TObj& part, double v, std::int32_t next, TObj* source);
// The target page a peer's part keeps, from the next page it sends with a page turn
// (`TObj::GetNextPage`) and its page position: at a whole position, or when it is the following
// page, the next page is what a part without a target page sends.
std::int32_t TargetFromNextPage(const TObj& part, double position, std::int32_t next);
// The shortest text that reads back as the same number.
std::string ShortestNumberText(double value);

}  // namespace tallisk

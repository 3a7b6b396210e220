#pragma once
// Putting recorded values back: variable events ("=" and "#="), the start-state header that brings
// a recording's parts back to how they were when it started, and page starts merged into a
// recording at given times (the sound track's page turns).
#include <cstdint>
#include <utility>
#include <vector>

namespace tallisk {

class TObj;
class TValData;
class TRecObjData;

// "=": writes the elements that differ and propagates once when any did.
void ApplyVariableValue(TRecObjData& r, TValData& variable, std::int32_t valueWord);
// "#=": writes the next elements, marks them, and queues the variable for the next run step.
void ApplyVariableNextValue(TRecObjData& r, TValData& variable, std::int32_t valueWord);
// Applies the start-state header; without `keepLayer` the layer snapshot comes back as well.
void ApplyStartState(TRecObjData& r, bool keepLayer);
// Inserts an event "page position 1" of each part at its time (milliseconds from the start).
void MergeTimedPageStarts(TRecObjData& r, const std::vector<std::pair<TObj*, std::int32_t>>& starts);

}  // namespace tallisk

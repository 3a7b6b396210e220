#pragma once
#include <cstdint>
#include <string>

namespace tallisk {

class TObj;
class TVFile;

// What saving a board asks of the folders above the part tree.  Every operation does nothing by
// default; the owners register their implementation at start-up (null restores the default).  The
// drawing module's part (layers and settings) is TDrawingModuleServices.
class TSaveServices {
public:
    virtual ~TSaveServices() = default;
    // The run engine: reset every card record of the run.
    virtual void ResetAllCards() {}
    // The change hub: stop recording in every record part inside `part`.
    virtual void StopRecordersIn(TObj& /*part*/, const std::string& /*path*/) {}
    // The change hub: stop every playing record part; true when any was playing.
    virtual bool StopPlayers() { return false; }
    // The main window: run the update cycle at once while a board runs.
    virtual void UpdateBoardIfRunning() {}
};

TSaveServices& SaveServices();
void SetSaveServices(TSaveServices* services);

// The recompression quality that a board's `SaveOptions` ask for: 100 - 5 x level when bit 16 is
// set (not below 0), else -1.
std::int32_t RecompressQuality(std::uint32_t saveOptions);

// Writes a copy of a part (a root of its own) as a part file, with the board's pen layers for as
// many pages as the part has.  0 or the writer's result.
std::int32_t SavePartFile(TObj& copy, const std::string& path, TObj& boardRoot);

}  // namespace tallisk

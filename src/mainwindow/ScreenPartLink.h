#pragma once
// The board tools' screen roads: the screen cut window and the screen capture window (still
// pictures and recordings), with what they took added to the board.
#include <memory>

#include "mainwindow/BoardToolNeighbours.h"

namespace tallisk {

class TQzExeDM;
namespace platform {
class ScreenCapture;
}

class TScreenPartLink final : public TScreenPartMakers {
public:
    // `screen` reads the screen (on a display that cannot be read, every road says so).
    TScreenPartLink(TQzExeDM& engine, platform::ScreenCapture& screen) : engine_(engine), screen_(screen) {}

    void AddScreenPart(std::int32_t kind, bool asChild) override;
    // Puts a part a capture window made on the board: a free part as any part brought to the
    // board, or one already made there.
    void Place(std::unique_ptr<TObj> free, TObj* made);

private:

    TQzExeDM& engine_;
    platform::ScreenCapture& screen_;
};

}  // namespace tallisk

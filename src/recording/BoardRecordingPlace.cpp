// The end of a board recording that places its segments as record parts on the pages where they
// were recorded, each with the pen layer put back as it was when its segment began.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "board/LayerStream.h"
#include "board/QzDrawDataCache.h"
#include "board/QzExe.h"
#include "board/RecordingConnectors.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "recording/BoardRecording.h"
#include "recording/BoardRecordingRules.h"
#include "recording/CommToKXLink.h"
#include "recording/RecCapture.h"
#include "recording/RecObjData.h"
#include "recording/RecPlayback.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

constexpr const char* kPlacedComment = "ｸﾘｯｸで再生します。角度で再生速度が変ります。\r\n\r\n";
constexpr std::uint8_t kChangedFlags = 0x73;
constexpr std::int32_t kRecordedState = 2, kStoppedState = 3, kEmptyState = 0;

// Another record part shown on `page` of the board within a slot of (x, y).
bool RecordPartNear(TObj& board, std::int32_t page, const TObj& self, double x, double y) {
    // The range test comes first because page is used as an index into PageList.
    if (page < 0 || page >= board.PageCount()) return false;
    for (const auto& placement : board.PageList[static_cast<std::size_t>(page)].Placements) {
        const TObj* other = placement ? placement->Child : nullptr;
        if (!other || other == &self || other->Kind != KindRecording) continue;
        // The bounds are exclusive: for x = 0 a part at 95 blocks the slot and one at 96 does not.
        // Placement positions are compared, so a new part counts correctly only after
        // SettlePlacedPart.
        if (placement->Y > y - 48 && placement->Y < y + 48 && placement->X > x - 96 && placement->X < x + 96)
            return true;
    }
    return false;
}

// Writes the part's position, scales and alpha into its placement on `page` and reports it.
void SettlePlacedPart(TObj& board, TObj& part, std::int32_t page) {
    // The callers set X, Y, the scales and Alpha directly on the part, so its placement must be
    // brought in line before connectors are updated and the change is reported.
    if (TPlacement* placement = part.FindPlacement(page)) {
        placement->X = part.X;
        placement->Y = part.Y;
        placement->ScaleX = part.ScaleX;
        placement->ScaleY = part.ScaleY;
        placement->Alpha = static_cast<std::int16_t>(part.Alpha);
    }
    TObj::UpdateConnectorPositions(part, nullptr);
    TObj::SetDirtyFlags(part, kChangedFlags);
    if (page == board.CurPage && SimMainF) SimMainF->ActivateObjectTree(&part);
}

}  // namespace

void TBoardRecorder::PrepareSegmentsForEnd(const TRecordEndAnswer& answer) {
    // Kept for MakePageMoveRecordings, which does not get the answer.
    addConnector_ = answer.AddConnector;
    for (TObj* segment : segments_) {
        if (!answer.UseSound) {
            // Collected first, because RemoveFromParent changes the Children list being walked.
            std::vector<TObj*> sounds;
            for (const auto& child : segment->Children)
                if (child->Kind == KindSound) sounds.push_back(child.get());
            for (TObj* sound : sounds) sound->RemoveFromParent(-1, nullptr);
        }
        if (!answer.AddConnector) continue;
        if (const TObj* parent = segment->Parent) {
            // Puts the segment into the corner at +Width/2 and -Height/2, flush with both edges.
            // On a 1000 x 700 board a 100 x 40 segment at scale 1 goes to X = 450 and Y = -330.
            segment->X = std::trunc(parent->Width / 2.0) - std::abs(segment->ScaleX) * segment->Width * 0.5;
            segment->Y = std::abs(segment->ScaleY) * segment->Height * 0.5 + std::trunc(-parent->Height / 2.0);
            if (segment->ScaleY > 0) segment->ScaleY = -std::abs(segment->ScaleY);
        }
        // Connectors that the segment already has are kept and not doubled.
        if (segment->Connectors.empty()) AddRecordingConnectors(*segment);
    }
}

// Copies the segments to the shown board from last to first. Each step puts back the pen layer of
// its segment, so a page recorded more than once ends with the layer of its earliest segment.
void TBoardRecorder::PlaceSegments(const TRecordEndAnswer& answer) {
    TObj* shownBoard = TCommToKXLinkF::ShownBoard();
    if (!shownBoard || !board_) return;
    TObj& shown = *shownBoard;
    const TPlacedScales scales = PlacedRecordingScales(answer.Choice);
    for (std::size_t k = segments_.size(); k-- > 0;) {
        const std::int32_t id = pageIds_[k];
        // Counts the earlier segments of the same page, which sets the place along the row: for
        // page ids 7, 9, 7 the last segment gets 1 and the other two get 0.
        const auto same = static_cast<std::int32_t>(std::count(pageIds_.begin(), pageIds_.begin() + k, id));
        const std::int32_t page = shown.FindPageById(id);
        // A page deleted since it was recorded is no longer found, and its segment is left out.
        if (page < 0 || page >= shown.PageCount()) continue;
        // Going backwards, prev is the page of a later segment once the loop has turned the board,
        // which is what the page move below relies on.
        const std::int32_t prev = shown.CurPage;
        if (page != prev) shown.ChangePagePos(nullptr, -1, page);
        TObj& segment = *segments_[k];
        const TRecObjData* source = RecorderOf(segment);
        if (!source || source->state == kRecordedState || source->state == kEmptyState) continue;

        // The new part belongs to the shown board, so it outlives the hidden board that is dropped
        // after placing.
        TObj& copy = *new TObj(&shown, segment, true, page);
        TRecObjData* recorder = RecorderOf(copy);
        if (recorder && source->relativeListeners && !recorder->relativeListeners)
            recorder->relativeListeners = source->relativeListeners;
        copy.Rename("Rec", false);
        copy.Memo = kPlacedComment;
        ProgServices().CompileObject(copy, true);
        ProgServices().RecompileReferrers(copy);
        copy.Settings.DispAnim() = 0;
        copy.Y = std::trunc(-shown.Height / 4.0);
        copy.X = PlacedRecordingX(shown.Width, 0, same, [&](std::int32_t x) {
            return RecordPartNear(shown, page, copy, x, copy.Y);
        });
        copy.Alpha = 255;
        copy.ScaleX = scales.x;
        copy.ScaleY = scales.y;
        if (answer.Choice == 5) {
            copy.Settings.DispAnim() = 1;
            shown.FitPageTimeToRecordings(page);
        }
        if (answer.Choice == 4) copy.Settings.StepAnim() = 1;
        SettlePlacedPart(shown, copy, page);
        if (recorder) {
            // The state is set only for the call that applies the start state; the placed part is
            // left stopped.
            recorder->state = kRecordedState;
            ApplyStartStateAbsolute(*recorder);
            recorder->state = kStoppedState;
        }
        RestoreSegmentLayer(shown, page, static_cast<std::int32_t>(k));
        if (recorder && answer.AdjustLoopTime) ShortenFinalWait(*recorder);
        // Reported last, when position, state, layer and final wait are settled.
        ChangeHub().NotifyObjReplaced(nullptr, &copy, page, nullptr);
        if (answer.Choice == 4 && (k == 0 || page != prev)) MakePageMoveRecordings(-1, same);
        // The board now shows this segment's page, so the part is placed here and leads on to
        // prev. With segments on page A and then B, the step for A leaves on A a part that turns
        // to B.
        if (page != prev) MakePageMoveRecordings(prev, same);
    }
}

// Sets the pen layer of `page` to what was stored on page `segment` of the hidden board. It works
// only while the engine has this board open; if no layer was stored, the pixels are set to 0.
void TBoardRecorder::RestoreSegmentLayer(TObj& shown, std::int32_t page, std::int32_t segment) {
    TQzExeDM* engine = hub_.Engine();
    if (!engine || engine->Board != &shown || !board_) return;
    // Pending drawing must reach the layers before they are compared and changed.
    engine->FlushLayers();
    std::int32_t width = 0, height = 0;
    const LayerBuffer start = ReadDrawData(*board_, segment, width, height);
    TQzDrawDataCache* layer = engine->FindOrLoadLayer(page);
    if (!layer || !layer->Planes) return;
    // The history keeps what the layer held before this change: the drawing made while recording.
    if (layer == engine->LayerCache) engine->SnapshotLayer();
    // Widened before multiplying, so a large layer does not overflow 32 bits.
    const std::int64_t count = std::int64_t{layer->Width} * layer->Height;
    if (start && (width != layer->Width || height != layer->Height)) {
        // The layer's size changed since the segment began: the stored layer comes back whole.
        WriteDrawData(shown, page, width, height, start.get());
        layer->Load(engine->FineDrawing);
        // Loading can change the layer's size, so the length is computed again and count is not
        // used here.
        std::fill_n(layer->FlagPlane(), std::int64_t{layer->Width} * layer->Height, std::uint8_t{1});
    } else {
        std::uint8_t* pixels = layer->LayerPixels();
        std::uint8_t* flags = layer->FlagPlane();
        bool changed = false;
        for (std::int64_t i = 0; i < count; ++i) {
            const std::uint8_t wanted = start ? start[i] : 0;
            // Only pixels that differ are written and flagged; the OR keeps the other bits of the
            // flag byte.
            if (pixels[i] == wanted) continue;
            pixels[i] = wanted;
            flags[i] |= 1;
            changed = true;
        }
        // An equal layer is neither marked dirty nor reported or redrawn.
        if (!changed) return;
        layer->Dirty = true;
    }
    engine->ReportLayerDrawn(nullptr, page, nullptr, 1);
    engine->InvalidateBoardRect(0, 0, shown.Width, shown.Height);
}

void TBoardRecorder::MakePageMoveRecordings(std::int32_t page, std::int32_t offset) {
    TObj* shownBoard = TCommToKXLinkF::ShownBoard();
    if (!shownBoard) return;
    TObj& shown = *shownBoard;
    const std::int32_t cur = shown.CurPage;
    if (cur < 0 || cur >= shown.PageCount()) return;
    // A page without parts has nothing to put back.
    if (page == -1 && shown.PageList[static_cast<std::size_t>(cur)].Placements.empty()) return;
    TObj& part = *new TObj(&shown, "RecMovePage", KindRecording, cur);
    TRecObjData* recorder = RecorderOf(part);
    if (recorder) {
        // The base is set before events are recorded into the part.
        recorder->base = &shown;
        if (page == -1) {
            RecordPageSnapshot(*recorder, shown);
            part.Settings.StepAnim() = 1;
        } else {
            RecordPageJump(*recorder, shown, page);
        }
    }
    part.Memo = kPlacedComment;
    // The part has to exist before its recorder can be filled, so one that ends up without events
    // is taken off the page again.
    if (!recorder || recorder->IsEventListEmpty()) {
        part.RemoveFromParent(-1, nullptr);
        return;
    }
    part.Y = std::trunc(-shown.Height / 4.0);
    // offset + 1 also leaves room for the segment just placed: a segment with one earlier on its
    // page passes offset 1, and this part asks for slot 2.
    part.X = PlacedRecordingX(shown.Width, offset + 1, 0,
                              [&](std::int32_t x) { return RecordPartNear(shown, cur, part, x, part.Y); });
    part.Alpha = 255;
    if (addConnector_) AddRecordingConnectors(part);
    // Settling comes after the connectors are added, so their positions are updated too.
    SettlePlacedPart(shown, part, cur);
    ChangeHub().NotifyObjReplaced(nullptr, &part, cur, nullptr);
}

}  // namespace tallisk

/*
 * Gives an export a board to draw, moves that board through time, and turns it into pictures and
 * blocks of sound. An export picks its board through TExportBoard, which either stands for the
 * live board or owns a private copy, and the drawing and timing functions take that board as an
 * argument. The run and the sound go through the SimMainF and WaveM globals, and calls made
 * without them do nothing or give silence. Any copy has to be made before media parts are hidden,
 * because hiding acts on whichever board is current at that moment.
 */
#include "media/ExportBoard.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "files/FilePaths.h"
#include "imaging/Image.h"
#include "media/Wave.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

std::string LayerName(std::int32_t page) { return "DrawData." + std::to_string(page); }

// Does nothing when either side has no container or the source has no layer for that page, so
// pages without pen drawing get no empty entry.
void CopyLayer(TObj& from, std::int32_t page, TObj& to, std::int32_t asPage) {
    if (!from.PFile || !to.PFile || !from.PFile->HasFile(LayerName(page))) return;
    TVFile source(from.PFile.get(), LayerName(page));
    TVFile target(to.PFile.get(), LayerName(asPage));
    target.Clear();
    source.CopyTo(target);
}

bool IsMediaKind(std::int32_t kind) { return kind == KindRecording || kind == KindSound || kind == KindMidi; }

// Lists only parts whose flag was clear, so a part that was already hidden stays hidden when the
// list is undone, and a second pass adds no duplicates. Children are visited even below a part
// that is itself hidden.
void CollectMedia(TObj& part, std::vector<TObj*>& list) {
    if (IsMediaKind(part.Kind) && !part.ExportHidden) {
        part.ExportHidden = 1;
        list.push_back(&part);
    }
    for (const auto& child : part.Children) CollectMedia(*child, list);
}

}  // namespace

void TSimExportRun::SetClipArea(const IntRect& area) {
    if (SimMainF) SimMainF->ExportClip = area;
}

void TSimExportRun::Begin(TObj& board) {
    if (!SimMainF) return;
    TSimMainF& engine = *SimMainF;
    // The run has to begin first: the view edges are read from the engine only after this call.
    engine.BeginExportRun(board, 0.0);
    engine.SetExportView(engine.ExportLeft, engine.ExportTop, engine.ExportRight, engine.ExportBottom);
}

void TSimExportRun::Advance(std::int32_t ms) {
    if (SimMainF) SimMainF->AdvanceExportRun(ms);
}

void TSimExportRun::End() {
    if (SimMainF) SimMainF->EndExportRun();
}

std::int64_t ExportTotalTime(TObj& board) {
    // One page count is widened to 64 bits before multiplying, so a long board does not overflow.
    // For example, 5 pages at 3000 ms give 15000.
    if (!board.PageTimes) return std::int64_t{board.PageCount()} * board.Settings.DefaultPageTime();
    std::int64_t total = 0;
    for (std::int32_t page = 0; page < board.PageCount(); ++page) total += board.GetPageTime(page);
    return total;
}

bool IsRunningBoard(const TObj& board) { return SimMainF && BoardRunning && SimMainF->Root == &board; }

TExportBoard::~TExportBoard() {
    // The flags go back first because the listed parts may belong to the copy, which is given away
    // or destroyed below.
    ShowMediaParts();
    if (!copy_) return;
    ChangeHub().ClearPlayers();
    if (SimMainF)
        SimMainF->DeferObjectDelete(std::move(copy_), nullptr);
    else
        copy_.reset();
}

void TExportBoard::MakeCopy(std::int32_t first, std::int32_t last) {
    if (copy_) return;
    TObj& source = *board_;
    copy_ = std::make_unique<TObj>(nullptr, source, true, 0x8000);
    // The pen layers live in the container, not in the part tree: they come along by name.
    TObj* root = source.Parent ? source.Root : &source;
    // Layers are copied only when the source is itself a root and is the running board; for other
    // boards the copy holds the part tree alone.
    const bool layers = root == &source && IsRunningBoard(source);
    if (first < 0) {
        if (layers)
            for (std::int32_t page = 0; page < source.PageCount(); ++page)
                CopyLayer(source, page, *copy_, page);
        return;
    }
    // With 10 pages, a request for 3..20 becomes 3..9 and one for 12..20 becomes 9..9, so at least
    // one page stays whenever the board has any.
    last = std::min(last, copy_->PageCount() - 1);
    first = std::clamp(first, 0, std::max(last, 0));
    if (layers)
        for (std::int32_t page = first; page <= last; ++page) CopyLayer(source, page, *copy_, page - first);
    // Pages are deleted from the back, so the indexes still to be visited do not shift. The tail
    // goes before the head for the same reason: removing the head first would renumber `last`.
    for (std::int32_t page = copy_->PageCount() - 1; page > last; --page) copy_->DeletePage(page, nullptr);
    for (std::int32_t page = first - 1; page >= 0; --page) copy_->DeletePage(page, nullptr);
}

void TExportBoard::CopyIfRunning() {
    if (IsRunningBoard(*board_)) MakeCopy();
}

void TExportBoard::HideMediaParts() { CollectMedia(Board(), hidden_); }

void TExportBoard::ShowMediaParts() {
    for (TObj* part : hidden_) part->ExportHidden = 0;
    hidden_.clear();
}

void TExportSound::StopAllVoices() {
    if (WaveM) WaveM->StopAllVoices();
}

void TExportSound::Owe(std::int32_t ms) {
    // One 10 ms step is 441 frames of 4 bytes, or 1764 bytes. Moving from 0 to 30 ms owes 5292
    // bytes, which gives two blocks and leaves 1196 for later. Time that moves backwards adds
    // nothing but becomes the new starting point.
    if (ms > last_) debt_ += std::int64_t{(ms - last_) / 10} * 1764;
    last_ = ms;
}

bool TExportSound::TakeBlock() {
    if (debt_ < BlockBytes) return false;
    debt_ -= BlockBytes;
    return true;
}

const std::int16_t* TExportSound::NextBlock() {
    static const std::int16_t silence[BlockValues] = {};
    return WaveM ? WaveM->NextMixBlock() : silence;
}

std::uint32_t OpaqueBackgroundOf(TObj& board) {
    TObj* root = board.Root ? board.Root : &board;
    const std::uint32_t colour = root->PFile ? root->PFile->Header.BackgroundColor() : 0xFFFFFFu;
    return (colour & 0xFFFFFFu) | 0xFF000000u;
}

void RenderExportFrame(TObj& board, TImg& image, double scaleX, double scaleY, bool viewArea) {
    if (viewArea)
        board.RenderViewArea(image, scaleX, scaleY);
    else
        board.RenderPage(&board, image, -1, scaleX, scaleY);
    ChangeHub().DrawPlayersToFrame(image);
}

// The picture size is rounded up but the scales come from the unrounded size: a width of 641 makes
// a picture 644 wide with the board still drawn over 641. A board without width or height is drawn
// at scale 1, which avoids dividing by zero.
TMovieFrame::TMovieFrame(TObj& board, std::int32_t width, std::int32_t height, bool viewArea)
    : board_(board),
      image_(std::make_unique<TImg>((std::max(width, 1) + 3) & ~3, (std::max(height, 1) + 3) & ~3)),
      sx_(board.Width > 0 ? static_cast<double>(std::max(width, 1)) / board.Width : 1.0),
      sy_(board.Height > 0 ? static_cast<double>(std::max(height, 1)) / board.Height : 1.0),
      viewArea_(viewArea),
      background_(OpaqueBackgroundOf(board)) {}

TMovieFrame::~TMovieFrame() = default;

bool TMovieFrame::Valid() const { return image_->HasBuffer(); }

bool TBoardChange::Take(TObj& board) {
    const bool changed = (board.DirtyFlags & DirtyFrame) || board.PagePos != pagePos_;
    // Clears this one bit and leaves the other dirty flags to whoever reads them.
    board.DirtyFlags &= static_cast<std::uint8_t>(~DirtyFrame);
    pagePos_ = board.PagePos;
    return changed;
}

void TMovieFrame::Refresh(bool force) {
    // Take comes first so that a forced draw also consumes the change; with the tests swapped, the
    // next unforced call would draw the same picture again.
    if (!change_.Take(board_) && !force) return;
    image_->Fill(background_);
    RenderExportFrame(board_, *image_, sx_, sy_, viewArea_);
}

bool OpenFolderOf(const std::string& path, const std::string& progress) {
    const bool cancelled = UpdateProgress(progress, 95);
    if (FileM) FileM->QueueLaunch("*", FolderOf(path));
    return !cancelled;
}

}  // namespace tallisk

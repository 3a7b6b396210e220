#pragma once
// What the picture, GIF and movie exports share: the board they draw (a private copy where the
// live board must stay untouched), the media parts kept out of the pictures, the length of the
// board's run, the offline run that moves it, and the mixed sound that run produces.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/NumberText.h"
#include "imaging/Rect.h"

namespace tallisk {

class TObj;
class TImg;

// The offline run of the board during a movie or animated GIF export.
class TExportRun {
public:
    virtual ~TExportRun() = default;
    virtual void Begin(TObj& board) = 0;
    // Moves the run to `ms` milliseconds from its start (a multiple of 10).
    virtual void Advance(std::int32_t ms) = 0;
    virtual void End() = 0;
};

// The run engine's export run.  A clip area (board pixels, set while a board recording's movie or
// GIF is written) narrows a run that would show the whole board to that area.
class TSimExportRun final : public TExportRun {
public:
    void Begin(TObj& board) override;
    void Advance(std::int32_t ms) override;
    void End() override;
    static void SetClipArea(const IntRect& area);
};

// The length of the board's run in milliseconds: the sum of its page times, or the page count
// times its default page time.
std::int64_t ExportTotalTime(TObj& board);

// The board an export works on.  A copy without parent is made when asked or when the board is the
// run engine's current board (the run must not move the live board); its pen layers come along
// under their own page numbers, or renumbered from `first` when a page range is cut out.  Hidden
// media parts get their flag back and the copy goes when this ends.
class TExportBoard {
public:
    explicit TExportBoard(TObj& board) : board_(&board) {}
    ~TExportBoard();
    TExportBoard(const TExportBoard&) = delete;
    TExportBoard& operator=(const TExportBoard&) = delete;

    TObj& Board() { return copy_ ? *copy_ : *board_; }
    TObj& Original() { return *board_; }
    bool HasCopy() const { return copy_ != nullptr; }

    // The copy, unless one exists; with `first` >= 0 only the pages first..last stay, their pen
    // layers numbered from 0.
    void MakeCopy(std::int32_t first = -1, std::int32_t last = -1);
    // Copies when the board is the run engine's current board.
    void CopyIfRunning();
    // Every record, sound and MIDI part of the board's tree that is drawn is hidden until the end.
    void HideMediaParts();
    void ShowMediaParts();

private:
    TObj* board_;
    std::unique_ptr<TObj> copy_;
    std::vector<TObj*> hidden_;
};

// True when `board` is the board the run engine shows and runs.
bool IsRunningBoard(const TObj& board);

// The sound of an export run: the mixer's output, 2,048-byte blocks of 44,100 Hz 16-bit stereo,
// taken as the run's time grows (441 frames per 10 ms).
class TExportSound {
public:
    static constexpr std::int32_t BlockBytes = 2048;
    static constexpr std::int32_t BlockValues = BlockBytes / 2;
    // Stops every voice, so an export starts from silence.
    static void StopAllVoices();

    // The bytes owed for the run's move from the last time to `ms`.
    void Owe(std::int32_t ms);
    // True while a whole block is owed; takes it off the debt.
    bool TakeBlock();
    // The mixer's next block (silence without a mixer).
    static const std::int16_t* NextBlock();
    std::int64_t Debt() const { return debt_; }

private:
    std::int32_t last_ = 0;
    std::int64_t debt_ = 0;
};

// The background of exported pictures: the document's colour as 0xAARRGGBB, opaque.
std::uint32_t OpaqueBackgroundOf(TObj& board);

// Draws the board's page at a scale into `image` for an export: the page (or with `viewArea` the
// run's view area), then the playing record parts.
void RenderExportFrame(TObj& board, TImg& image, double scaleX, double scaleY, bool viewArea);

// Whether the board shows something new since the last frame: its changed bit (set on it by any
// change of its parts) or a page turn of the board itself, which marks no part.  Taking the answer
// clears the bit.
class TBoardChange {
public:
    bool Take(TObj& board);

private:
    double pagePos_ = -1;
};

// The frame picture of a movie export: the board drawn on its opaque background at the frame's
// scale, drawn again only when the board changed since.
class TMovieFrame {
public:
    // `width` x `height` is the board's drawn size; the picture is rounded up to multiples of 4
    // with the background as margin.
    TMovieFrame(TObj& board, std::int32_t width, std::int32_t height, bool viewArea);
    ~TMovieFrame();
    // Draws the board when it changed or when `force` is set.
    void Refresh(bool force);
    const TImg& Image() const { return *image_; }
    bool Valid() const;

private:
    TObj& board_;
    std::unique_ptr<TImg> image_;
    double sx_, sy_;
    bool viewArea_;
    std::uint32_t background_;
    TBoardChange change_;
};

// Opens the folder of `path` after a save, as the export dialogs offer; false when the progress
// dialog was cancelled meanwhile (the folder still opens).
bool OpenFolderOf(const std::string& path, const std::string& progress = "フォルダを開いています。");

}  // namespace tallisk

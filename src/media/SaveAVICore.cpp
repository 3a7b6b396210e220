/*
 * Exports a board's run as AVI, in several files if asked. WriteAvi checks that the target can be
 * written, has AviSegmentPlan cut the page times into stretches of frames and samples, then steps
 * the run from frame to frame. Pictures and sound go to a temporary file, which is moved to its
 * final name after each stretch. TAviSound buffers the mixed sound, whose blocks need not end
 * where a file does. The remaining functions work out the picture size and keep the choices in the
 * root's file header.
 */
#include "media/SaveAVICore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

#include "common/MsgBox.h"
#include "container/PFile.h"
#include "files/FilePaths.h"
#include "imaging/Image.h"
#include "media/ExportBoard.h"
#include "media/MovieWriter.h"
#include "parts/Obj.h"
#include "platform/Files.h"

namespace tallisk {

namespace {

constexpr const char* kBusyHint = "書き込み禁止か別アプリケーションで使用中の可能性があります。";

// Creates the file empty: proof that it can be written.
bool CreateEmpty(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    return f && std::fclose(f) == 0;
}

// The run's mixed sound between the run and the files: taken from the mixer as the run moves,
// handed to the file whose stretch of samples it falls in.
class TAviSound {
public:
    explicit TAviSound(bool on) : on_(on) {}
    bool On() const { return on_; }
    // A new file starts at sample `offset` with `count` samples.
    void BeginPart(std::int64_t offset, std::int64_t count) {
        partStart_ = offset;
        partCount_ = count;
    }
    // Takes what the run owes up to `ms`; the last 0.1 s of a file fades out.
    void Advance(std::int32_t ms) {
        if (!on_) return;
        sound_.Owe(ms);
        while (sound_.TakeBlock()) {
            const std::int16_t* block = TExportSound::NextBlock();
            const std::int64_t producedInPart = produced_ - partStart_ + TExportSound::BlockValues / 2;
            for (std::int32_t j = 0; j < TExportSound::BlockValues; ++j) {
                std::int32_t v = block[j];
                // 4410 stereo pairs are 0.1 s at 44100 Hz. In a part of 44100 pairs, a block
                // ending at 42000 has its first value scaled by 2100 * 100 / 4410 = 47 percent.
                if (partCount_ - 4410 < producedInPart)
                    v = static_cast<std::int32_t>(
                        v * std::max<std::int64_t>(0, (partCount_ - producedInPart - j) * 100 / 4410) / 100);
                // Samples of a part already filled with silence are not written twice.
                if (produced_ + j / 2 >= bufferStart_) buffer_.push_back(static_cast<std::int16_t>(v));
            }
            produced_ += TExportSound::BlockValues / 2;
        }
    }
    // Hands the produced samples of the part to the writer; with `complete`, silence fills the part
    // up to its length.
    bool Feed(TMovieWriter& writer, bool complete) {
        if (!on_) return true;
        const std::int64_t end = partStart_ + partCount_;
        // Samples past the part's end wait for the next file. With end 44100, bufferStart_ 43000
        // and produced_ 45000, 1100 pairs are written and 900 stay.
        const std::int64_t available = std::min(end, produced_) - bufferStart_;
        if (available > 0) {
            std::vector<std::int16_t> chunk(buffer_.begin(), buffer_.begin() + available * 2);
            buffer_.erase(buffer_.begin(), buffer_.begin() + available * 2);
            bufferStart_ += available;
            if (!writer.WriteSound(chunk.data(), available)) return false;
        }
        if (complete && bufferStart_ < end) {
            const std::vector<std::int16_t> silence(static_cast<std::size_t>(end - bufferStart_) * 2, 0);
            if (!writer.WriteSound(silence.data(), end - bufferStart_)) return false;
            // This can put bufferStart_ ahead of produced_, which is how Advance knows the late
            // samples to drop.
            bufferStart_ = end;
        }
        return true;
    }

private:
    bool on_;
    TExportSound sound_;
    std::deque<std::int16_t> buffer_;
    // Counted in stereo pairs, the first three from the start of the run. Unless silence has run
    // ahead, buffer_ holds 2 * (produced_ - bufferStart_) values.
    std::int64_t bufferStart_ = 0, produced_ = 0, partStart_ = 0, partCount_ = 0;
};

}  // namespace

TAviSegment AviSegmentOf(std::int64_t ms, std::int32_t fps) {
    // The samples follow from the cut frame count, not from `ms`, so that a file's sound and
    // picture end together: 1050 ms at 15 fps are 15 frames and 44100 samples.
    const std::int64_t frames = ms * fps / 1000;
    return {frames, static_cast<std::int64_t>(std::trunc(static_cast<double>(frames) * 44100.0 / fps))};
}

// With `split`, a file ends at the first page end past minMs, and anything longer than maxMs is
// cut at maxMs. For limits 5000 and 10000, pages of 3000, 3000 and 25000 give files of 6000,
// 10000, 10000 and 5000 ms. Without it the whole time is one segment.
std::vector<TAviSegment> AviSegmentPlan(const std::vector<std::int64_t>& pageTimes, std::int32_t fps,
                                        bool split, std::int64_t minMs, std::int64_t maxMs) {
    fps = std::max(fps, 1);
    minMs = std::max<std::int64_t>(minMs, 1);
    maxMs = std::max<std::int64_t>(maxMs, 1);
    std::vector<TAviSegment> plan;
    std::int64_t a = 0;
    for (const std::int64_t time : pageTimes) {
        a += time;
        if (!split) continue;
        if (a > maxMs) {
            while (a > maxMs) {
                plan.push_back(AviSegmentOf(maxMs, fps));
                a -= maxMs;
            }
        } else if (a > minMs) {
            plan.push_back(AviSegmentOf(a, fps));
            a = 0;
        }
    }
    if (a > 0) plan.push_back(AviSegmentOf(a, fps));
    // The plan is never empty, so WriteAvi makes a file even for a board without page time.
    if (plan.empty()) plan.push_back(AviSegmentOf(1, fps));
    return plan;
}

std::vector<std::int64_t> PageTimesOf(TObj& board) {
    std::vector<std::int64_t> times;
    for (std::int32_t page = 0; page < board.PageCount(); ++page)
        times.push_back(board.PageTimes ? board.GetPageTime(page) : board.Settings.DefaultPageTime());
    return times;
}

std::vector<std::string> AviSizeEntries() {
    // AviSizeOfEntry depends on this order: the first three are divisors chosen by position, the
    // others are parsed from their text around the 'x'.
    return {"今のｻｲｽﾞ", "1/2ｻｲｽﾞ", "1/4ｻｲｽﾞ", "640x480以下", "320x240以下", "160x120以下", "80x60以下"};
}

void AviSizeOfEntry(std::int32_t index, const std::string& entry, std::int32_t boardWidth,
                    std::int32_t boardHeight, std::int32_t& width, std::int32_t& height) {
    if (index <= 2) {
        const std::int32_t divisor = index == 0 ? 1 : index == 1 ? 2 : 4;
        width = boardWidth / divisor;
        height = boardHeight / divisor;
        return;
    }
    const std::size_t x = entry.find('x');
    const std::int32_t w = LeadingNumber(entry.substr(0, x));
    const std::int32_t h = x == std::string::npos ? 0 : LeadingNumber(entry.substr(x + 1));
    if (boardWidth <= 0 || boardHeight <= 0) {
        width = w;
        height = h;
        return;
    }
    // The smaller ratio keeps both sides within the box: 800x400 in 320x240 gives min(0.4, 0.6) =
    // 0.4, so 320x160. The scale is not capped at 1, so a small board grows to the box.
    const double scale = std::min(static_cast<double>(w) / boardWidth, static_cast<double>(h) / boardHeight);
    auto scaled = [scale](std::int32_t side) {
        // Clamped before the cast, because converting a double outside the integer range is
        // undefined.
        return static_cast<std::int32_t>(std::clamp(std::trunc(side * scale + 0.5), 0.0, double{INT32_MAX}));
    };
    width = scaled(boardWidth);
    height = scaled(boardHeight);
}

TAviExportChoices TAviExportChoices::Read(TObj& board) {
    TAviExportChoices c;
    TObj* root = board.Root ? board.Root : &board;
    if (!root->PFile) return c;
    const TPFileHeader& h = root->PFile->Header;
    // Five 4-byte values follow each other from OptionsOffset. Write uses the same offsets, so the
    // two have to change together.
    c.Options = h.U32(OptionsOffset);
    c.Width = h.I32(OptionsOffset + 4);
    c.Height = h.I32(OptionsOffset + 8);
    c.BoardWidth = h.I32(OptionsOffset + 12);
    c.BoardHeight = h.I32(OptionsOffset + 16);
    return c;
}

void TAviExportChoices::Write(TObj& board) const {
    TObj* root = board.Root ? board.Root : &board;
    if (!root->PFile) return;
    TPFileHeader& h = root->PFile->Header;
    h.SetU32(OptionsOffset, Options);
    h.SetI32(OptionsOffset + 4, Width);
    h.SetI32(OptionsOffset + 8, Height);
    h.SetI32(OptionsOffset + 12, BoardWidth);
    h.SetI32(OptionsOffset + 16, BoardHeight);
}

std::string AviPartName(const std::string& path, std::int64_t k) {
    return k == 0 ? path : WithoutExtension(path) + "_" + std::to_string(k) + ".avi";
}

// `error` is set on failure or cancelling but not cleared here, and the loop needs it false at the
// start. The early returns come before run.Begin; later failures only leave the loop, so that
// run.End and ShowMediaParts still follow.
void WriteAvi(TExportBoard& exported, const TAviRequest& request, TExportRun& run, bool& error) {
    const std::string path = WithoutExtension(request.Path) + ".avi";
    platform::RemoveFile(path);
    if (!CreateEmpty(path)) {
        ShowErrorBox("ﾌｧｲﾙ " + path + " の書込みオープンに失敗しました。\r" + kBusyHint);
        error = true;
        return;
    }
    // Numbered files of an earlier, longer export would otherwise remain beside the new set. The
    // search ends at the first missing number.
    if (request.Split)
        for (std::int64_t k = 1; k <= 1'000'000 && platform::FileExists(AviPartName(path, k)); ++k)
            platform::RemoveFile(AviPartName(path, k));
    const std::string temporary = FolderOf(path) + "/SaveAVITempFile.avi";
    if (platform::FileExists(temporary) && (!platform::RemoveFile(temporary) || !CreateEmpty(temporary))) {
        ShowErrorBox("AVI保存のための一時ﾌｧｲﾙ " + temporary + " の書込みオープンに失敗しました。\r" +
                     kBusyHint);
        error = true;
        return;
    }

    const std::int32_t fps = std::clamp(request.Fps, 1, 100);
    BeginProgress("動画ﾌｧｲﾙ保存中 - " + exported.Board().Name, true);
    UpdateProgress("", -1);
    exported.CopyIfRunning();
    if (request.HideMedia) exported.HideMediaParts();
    TObj& board = exported.Board();
    const std::vector<TAviSegment> plan =
        AviSegmentPlan(PageTimesOf(board), fps, request.Split, request.MinMs, request.MaxMs);
    // Both are at least 1 because they are divisors below.
    const std::int64_t T = std::max<std::int64_t>(ExportTotalTime(board), 1);
    const std::int64_t F = std::max<std::int64_t>(T * fps / 1000, 1);
    TAviSound sound(board.ContainsKind(KindSound));

    TExportSound::StopAllVoices();
    run.Begin(board);
    TMovieFrame frame(board, request.Width, request.Height, false);
    frame.Refresh(true);
    std::int64_t frameOffset = 0, sampleOffset = 0;
    std::int32_t last = 0;
    auto advance = [&](std::int32_t t) {
        // Run time only moves forward; a repeated time leaves the picture as it is, and the same
        // image is written again.
        if (t <= last) return;
        sound.Advance(t);
        run.Advance(t);
        last = t;
        frame.Refresh(false);
    };
    for (std::size_t k = 0; k < plan.size() && !error; ++k) {
        const TAviSegment& part = plan[k];
        sound.BeginPart(sampleOffset, part.Samples);
        TMovieWriter writer;
        const TMovieSpec spec{TMovieFormat::Avi, temporary, frame.Image().Width, frame.Image().Height, 1, fps,
                              sound.On()};
        bool written = frame.Valid() && writer.Open(spec);
        for (std::int64_t j = 0; written && j < part.Frames; ++j) {
            // The frame's number in the whole export is scaled to run time and cut to 10 ms: with
            // T = 2000 and F = 30, frame 7 gives 466, then 460. frameOffset keeps the time running
            // on from file to file.
            std::int64_t t = T * (j + frameOffset) / F / 10 * 10;
            if (t > T) t = T - 1;
            advance(static_cast<std::int32_t>(t));
            written = writer.WriteFrame(frame.Image()) && sound.Feed(writer, false);
            if (UpdateProgress("AVI保存 （ファイル出力中）",
                               static_cast<int>(std::int64_t{last} * 100 / T))) {
                error = true;
                break;
            }
        }
        if (written && !error) written = sound.Feed(writer, true);
        // Close stands first in the expression so that it is also called when writing has failed.
        written = writer.Close() && written;
        if (!written && !error) {
            ShowErrorBox("ﾌｧｲﾙ保存ｴﾗｰが発生しました。 " + path + "\r" + writer.Error());
            error = true;
        }
        const std::string target = AviPartName(path, static_cast<std::int64_t>(k));
        platform::RemoveFile(target);
        // Also reached after a failure or cancelling, so what was written so far still gets the
        // final name; a failed move then shows no second message.
        if (!platform::MoveFileOver(temporary, target)) {
            if (!error)
                ShowErrorBox("AVI保存のための一時ﾌｧｲﾙ " + temporary + " から\r" + target +
                             " への名前の変更に失敗しました。\r" + kBusyHint);
            error = true;
            break;
        }
        frameOffset += part.Frames;
        sampleOffset += part.Samples;
    }
    TExportSound::StopAllVoices();
    run.End();
    exported.ShowMediaParts();
}

}  // namespace tallisk

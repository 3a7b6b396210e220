/*
 * Turns a board's run into a WMV movie and supplies the encoding choices for it. A choice is a
 * number into one fixed table; the offered list holds such numbers and the writer's request
 * carries one. The writer steps the run frame by frame and writes the sound due up to a moment
 * before the picture of that moment, so both tracks advance together. Media parts are hidden
 * meanwhile and shown again on both ways out that follow.
 */
#include "media/SaveWMVCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/MsgBox.h"
#include "files/FilePaths.h"
#include "media/ExportBoard.h"
#include "media/MovieWriter.h"
#include "media/SaveAVICore.h"
#include "parts/Obj.h"
#include "platform/Files.h"

namespace tallisk {

namespace {

// The shortest decimal form of a number with one decimal place at most.
std::string Decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string s = text;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

}  // namespace

// Profile numbers are positions in this table, so a changed order changes what a number held
// elsewhere means.
const std::vector<TWmvProfile>& WmvProfiles() {
    static const std::vector<TWmvProfile> profiles = {
        {"WMV 標準画質 (320x240)", "小さなサイズの動画です。", 320, 240, 666'666, 256'000, 32'000},
        {"WMV 高画質 (640x480)", "授業の記録に向いた標準の動画です。", 640, 480, 333'333, 1'000'000, 64'000},
        {"WMV 最高画質 (1280x720)", "大きな画面で見るための動画です。", 1280, 720, 333'333, 2'500'000,
         128'000},
    };
    return profiles;
}

std::vector<std::int32_t> OfferedWmvProfiles(std::int32_t boardWidth, std::int32_t boardHeight) {
    std::vector<std::int32_t> offered;
    const auto& profiles = WmvProfiles();
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const TWmvProfile& p = profiles[i];
        // For a board of 800 x 600 the 320-wide entry is dropped and the 640-wide one stays, which
        // gives {1, 2}.
        if (p.Width < boardWidth && p.Width < 640) continue;
        if (p.Height < boardHeight && p.Height < 240) continue;
        offered.push_back(static_cast<std::int32_t>(i));
    }
    return offered;
}

// The result indexes `offered`, not the table: for {1, 2} the totals are 1,064,000 and 2,628,000,
// so it is 1, which stands for profile 2. On a tie the earlier one stays.
std::int32_t PreferredWmvProfile(const std::vector<std::int32_t>& offered) {
    std::int32_t best = -1, rate = 0;
    for (std::size_t i = 0; i < offered.size(); ++i) {
        const std::int32_t total = WmvProfiles()[static_cast<std::size_t>(offered[i])].TotalBitRate();
        if (total > rate) {
            rate = total;
            best = static_cast<std::int32_t>(i);
        }
    }
    return best;
}

std::string WmvProfileSummary(const TWmvProfile& p, std::int32_t width, std::int32_t height) {
    std::string line = "( ";
    line += std::to_string(width);
    line += 'x';
    line += std::to_string(height);
    auto part = [&line](const char* before, double value, const char* after) {
        line += before;
        line += Decimal(value);
        line += after;
    };
    // Rounds to one decimal: 1e8 / 333,333 is 300.0003, becomes 300 and prints as "30fps". The
    // separate video and audio rates below are cut to a tenth instead.
    if (p.TimePerFrame != 0) part(" ", std::trunc(1e8 / p.TimePerFrame + 0.5) * 0.1, "fps");
    part(",", std::trunc(p.TotalBitRate() * 10 * 0.001 + 0.5) * 0.1, "Kbps ");
    if (p.VideoBitRate != 0) part(",Video=", (p.VideoBitRate * 10 / 1000) * 0.1, "Kbps");
    if (p.AudioBitRate != 0) part(",Audio=", (p.AudioBitRate * 10 / 1000) * 0.1, "Kbps");
    line += " )";
    return line;
}

bool WriteWmv(TExportBoard& exported, const TWmvRequest& request, TExportRun& run, bool& error,
              bool& cancelled) {
    const auto& profiles = WmvProfiles();
    if (request.Profile < 0 || static_cast<std::size_t>(request.Profile) >= profiles.size()) {
        ShowErrorBox("保存形式が不明です。");
        error = true;
        return false;
    }
    const TWmvProfile& profile = profiles[static_cast<std::size_t>(request.Profile)];
    const std::int64_t T = ExportTotalTime(exported.Board());
    if (T > kLongestMovieMs) {
        ShowWarningBox("Total time is too long. (over 10 hours)");
        return false;
    }
    // The whole path is kept: a cut one would write somewhere else.
    const std::string file = WithoutExtension(request.Path.empty() ? "Video" : request.Path) + ".wmv";
    if (platform::FileExists(file)) {
        // Mode "r+b" tests for write access without emptying the file, so a refusal here leaves
        // the old movie whole.
        std::FILE* f = std::fopen(file.c_str(), "r+b");
        if (!f) {
            ShowErrorBox("ファイルの書き込みに失敗しました。\r別のアプリで開いていないか確認下さい。 \r" +
                         file);
            error = true;
            return false;
        }
        std::fclose(f);
    }
    BeginProgress("動画ファイル保存 - " + exported.Board().Name, true);
    UpdateProgress("", -1);
    TExportSound::StopAllVoices();
    exported.CopyIfRunning();
    exported.HideMediaParts();
    TObj& board = exported.Board();

    const std::int64_t d = profile.TimePerFrame;
    // Milliseconds become 100-ns units, then whole frames: 10,000 ms at 333,333 gives 300, and a
    // part frame at the end is dropped.
    const std::int64_t N = T * 10000 / d;
    TMovieFrame frame(board, request.Width, request.Height, true);
    TMovieWriter writer;
    // Time per frame in 100-ns units; the mixer's sound always goes along.
    const TMovieSpec spec{TMovieFormat::Wmv, file, frame.Image().Width,  frame.Image().Height, d,
                          10'000'000,        true, profile.VideoBitRate, profile.AudioBitRate};
    if (!frame.Valid() || !writer.Open(spec)) {
        ShowErrorBox("保存エラー(2," + writer.Error() + ")が発生しました。");
        error = true;
        exported.ShowMediaParts();
        return false;
    }
    run.Begin(board);
    TExportSound sound;
    // Writes the sound owed up to `t` ms. After a failure the remaining blocks are still taken,
    // which works off the debt, but one message is shown per call.
    auto writeBlocks = [&](std::int32_t t, const char* failure) {
        sound.Owe(t);
        bool ok = true;
        while (sound.TakeBlock())
            if (!writer.WriteSound(TExportSound::NextBlock(), TExportSound::BlockBytes / 4) && ok) {
                ShowErrorBox(failure);
                error = true;
                ok = false;
            }
        return ok;
    };
    std::int64_t i = 0;
    for (; i < N; ++i) {
        // Frames fill 0 to 94 percent. A cancel leaves before frame i is written, so i remains the
        // number of frames written.
        if (UpdateProgress("ファイル出力中", static_cast<int>(i * 95 / N))) cancelled = true;
        if (cancelled || error) break;
        // Reckoned from i each time, so rounding doesn't add up; cut to 10 ms steps, frames 1, 2
        // and 3 fall on 30, 60 and 90 ms.
        const auto t = static_cast<std::int32_t>(i * d / 10000 / 10 * 10);
        run.Advance(t);
        if (!writeBlocks(t, "WMV save error 1")) break;
        frame.Refresh(i == 0);
        if (!writer.WriteFrame(frame.Image())) {
            ShowErrorBox("保存エラー(2," + writer.Error() + ")が発生しました。");
            error = true;
            break;
        }
    }
    // Brings run and sound to the end of the last written frame, also after a cancel; `rest` below
    // is the part block still owed.
    const auto end = static_cast<std::int32_t>(i * d / 10000 / 10 * 10);
    run.Advance(end);
    writeBlocks(end, "保存エラー(3)が発生しました。");
    if (const std::int64_t rest = sound.Debt();
        rest > 0 && !writer.WriteSound(TExportSound::NextBlock(), rest / 4)) {
        ShowErrorBox("保存エラー(4)が発生しました。");
        error = true;
    }
    TExportSound::StopAllVoices();
    run.End();
    if (!writer.Close() && !error && !cancelled) {
        ShowErrorBox("保存エラー(3)が発生しました。");
        error = true;
    }
    exported.ShowMediaParts();
    return true;
}

}  // namespace tallisk

// Writing a board as a program file that runs it by itself: a copy of a player program, the
// marker with the program block, then the container.
#include <algorithm>
#include <vector>

#include "common/FileCopy.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "container/PFile.h"
#include "container/WriterSupport.h"
#include "platform/FileMode.h"
#include "platform/Files.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

using namespace writer_internal;

namespace {

constexpr std::int64_t kRecordAlign = 16384;
constexpr std::int64_t kRecordSize = 64;
constexpr std::int64_t kMarkerField = 40;
constexpr std::int64_t kCopyPieceBytes = 256 * 1024;

struct PumpHold {
    PumpHold() { SuppressMessagePump(); }
    ~PumpHold() { ResumeMessagePump(); }
    PumpHold(const PumpHold&) = delete;
    PumpHold& operator=(const PumpHold&) = delete;
};

std::int32_t LeI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// Copies the player's program bytes to the start of `target`; returns how many, -1 on failure.
// A player that is itself a self-running program carries a board behind its marker; only the
// program in front of it is copied, or the copy would open as that old board.
std::int64_t CopyPlayer(const platform::File& player, platform::File& target) {
    const std::int64_t marker = FindProgramMarker(player);
    const std::int64_t size = marker >= 0 ? marker : player.Size();
    if (size < 0) return -1;
    std::vector<char> buffer(static_cast<std::size_t>(kCopyPieceBytes));
    for (std::int64_t at = 0; at < size;) {
        const std::int64_t want = std::min(kCopyPieceBytes, size - at);
        const std::int64_t got = player.ReadAt(at, buffer.data(), want);
        if (got <= 0 || target.WriteAt(at, buffer.data(), got) != got) return -1;
        at += got;
    }
    return size;
}

}  // namespace

std::string TProgramWriterServicesNone::RunningProgramPath() { return platform::ProgramFilePath(); }

std::string TProgramWriterServicesNone::ProgramFolder() { return platform::ProgramFolder(); }

void InstallProgramWriterServices(TProgramWriterServices* s) {
    platform::SlotOf<TProgramWriterServices>().installed = s;
}

TProgramWriterServices& ProgramWriterServices() { return platform::SlotOf<TProgramWriterServices>().Get(); }

TProgramPlayer ChooseProgramPlayer(const TPFile& pfile) {
    TProgramPlayer player;
    const std::string running = ProgramWriterServices().RunningProgramPath();
    if (BoardRunning && !running.empty() && !StartDocumentPath.empty() &&
        IsSameFile(StartDocumentPath, running)) {
        // A board started from a self-running program is copied with the program it runs in.
        player.Path = running;
        if (const TPFile* board = ProgramWriterServices().MainBoardContainer())
            player.IconPosition = LeI32(board->ProgramBlock.data());
        return player;
    }
    const bool small = (pfile.Header.BoardOptions() & BoardOptionPlayer) != 0;
    player.Path =
        ProgramWriterServices().ProgramFolder() + "/" + (small ? PlayerProgramName : FullProgramName);
    if (!platform::FileExists(player.Path)) player.Path = running;
    return player;
}

std::int32_t TPFile::SaveAsProgram(const std::string& path) {
    PumpHold hold;
    SavePath = path;
    const TProgramPlayer choice = ChooseProgramPlayer(*this);
    if (choice.Path.empty() || !platform::FileExists(choice.Path)) {
        ShowErrorBox("EXEﾌｧｲﾙ作成が出来ません。\r" + choice.Path + "が見つかりません。");
        return 1;
    }
    const auto copyFailed = [&path] {
        ShowErrorBox("書き込みエラーが発生しました。 \r" + path);
        return 2;
    };

    platform::File player = platform::File::Open(
        choice.Path, platform::Access::Read, platform::ShareMode::Read, platform::Disposition::OpenExisting);
    if (!player.IsOpen()) return copyFailed();
    // An existing file that another program holds is left alone; the program this board runs
    // in, and the file the container reads, are replaced by the rename, never written.
    const std::string running = ProgramWriterServices().RunningProgramPath();
    const bool ownFile = (!CurrentPath.empty() && IsSameFile(path, CurrentPath)) ||
                         (!running.empty() && IsSameFile(path, running));
    if (!ownFile && !CanWriteExisting(path, 1)) return copyFailed();
    platform::File target = CreateSibling(path);
    if (!target.IsOpen()) return copyFailed();

    const std::int64_t copied = CopyPlayer(player, target);
    player.Close();
    if (copied < 0) return copyFailed();
    std::int64_t marker = copied;
    // The marker and the program block stay inside one 16 KB stretch of the file.
    if (marker % kRecordAlign > kRecordAlign - kRecordSize - 1) marker += kRecordSize;
    std::vector<std::uint8_t> record(static_cast<std::size_t>(marker - copied + kRecordSize), 0);
    std::uint8_t* field = record.data() + (marker - copied);
    const std::string text = ProgramMarkerText();
    std::copy(text.begin(), text.end(), field);
    const auto icon = static_cast<std::uint32_t>(choice.IconPosition);
    for (int i = 0; i < 4; ++i) field[kMarkerField + i] = static_cast<std::uint8_t>(icon >> (8 * i));
    const auto recordBytes = static_cast<std::int64_t>(record.size());
    if (target.WriteAt(copied, record.data(), recordBytes) != recordBytes) return copyFailed();

    // Given the sibling's name, the full write never takes this for a save over the file that
    // the container reads (a board opened from a program file is read-only).
    const std::int32_t written = SaveFull(target.Path(), false, marker + kRecordSize, &target);
    SavePath = path;
    if (written != 0) return 2;
    if (!platform::MakeExecutable(target.Path()) || !MoveSiblingOver(target, path)) return copyFailed();
    return 0;
}

}  // namespace tallisk

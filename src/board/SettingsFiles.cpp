/*
 * Saves and loads the board settings as files of their own. A path first goes through
 * ResolveSettingsPath, which puts a preset file in place of an empty path and of some others; the
 * file then passes through a scratch stream inside a temporary part's container. A saved file
 * starts with a header string, and the reading functions accept a file after ReadHeader has
 * recognised it and left the stream just behind it. The two start mode functions work on a single
 * byte of the first word there, without reading the whole configuration into the engine.
 */
#include "board/SettingsFiles.h"

#include <memory>
#include <optional>

#include "board/QzExe.h"
#include "common/MsgBox.h"
#include "common/Shortcutfile.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "parts/Obj.h"
#include "platform/Files.h"

namespace tallisk {

namespace {

constexpr const char* kHeader = "QzConfigData 1.0";
constexpr const char* kHeaderMark = "QzConfigData";
constexpr std::int32_t kLongestHeader = 99;
constexpr std::uint32_t kUtf16Header = 1u << 30;
constexpr const char* kStreamName = "TmpQzExeConfig.dat";
// The order is the preset number: 0 is the default, "*" saves to 1 and "*2" to 2.
constexpr const char* kPresetNames[] = {"標準設定.qzs", "簡単操作モード 道具の自動切替なし.qzs",
                                        "ヒント表示あり.qzs"};

// A scratch part whose container holds the file while it is read or written; the stream is
// emptied when the scratch goes.
class TScratchStream {
public:
    TScratchStream() : part_(std::make_unique<TObj>(nullptr, "Temp", KindImage, 0)) {
        if (part_->PFile) stream_ = std::make_unique<TVFile>(part_->PFile.get(), kStreamName);
    }
    ~TScratchStream() {
        if (stream_) stream_->Clear();
    }
    TScratchStream(const TScratchStream&) = delete;
    TScratchStream& operator=(const TScratchStream&) = delete;
    TVFile* Stream() { return stream_.get(); }

private:
    std::unique_ptr<TObj> part_;
    // Declared after the part, so it is destroyed first, while the container it points into still
    // exists.
    std::unique_ptr<TVFile> stream_;
};

// Reads the header string at the start of the stream; true when it names a settings file.  The
// stream stands after the header.
bool ReadHeader(TVFile& stream) {
    // The length is checked against the limit and the remaining bytes before ReadString runs, so a
    // foreign file is not read as a huge string.
    stream.Seek(0);
    const auto length = static_cast<std::uint32_t>(stream.ReadInt());
    // An older writer's header is UTF-16 and its length word counts bytes below the flag bits.
    const bool utf16 = (length & kUtf16Header) && (length & 0x0FFFFFFFu) <= kLongestHeader;
    if (length > kLongestHeader && !utf16) return false;
    // For example, 0x40000020 has the UTF-16 flag and means 32 bytes.
    const std::uint32_t bytes = utf16 ? length & 0x0FFFFFFFu : length;
    if (stream.GetSize() - stream.GetPosition() < static_cast<std::int32_t>(bytes)) return false;
    stream.Seek(0);
    const std::string header = stream.ReadString();
    return header.compare(0, std::char_traits<char>::length(kHeaderMark), kHeaderMark) == 0;
}

bool IsPresetToken(const std::string& path) { return path == "*" || path == "*2"; }

// The settings file into the scratch stream, which then stands after the header; null when the
// file cannot be read or is no settings file.
TVFile* LoadSettingsStream(TScratchStream& scratch, const std::string& file) {
    // The returned stream belongs to the scratch and must not outlive it.
    TVFile* stream = scratch.Stream();
    if (!stream || !platform::FileExists(file) || !stream->LoadFromFile(file, false) || !ReadHeader(*stream))
        return nullptr;
    return stream;
}

}  // namespace

std::string SettingsFolder() { return platform::DocumentsFolder() + "/設定"; }

std::string PresetSettingsPath(std::int32_t preset) {
    if (preset < 0 || preset > 2) preset = 0;
    return SettingsFolder() + "/" + kPresetNames[preset];
}

std::string ResolveSettingsPath(const std::string& path, bool saving) {
    std::int32_t preset = -1;
    if (path.empty()) {
        preset = 0;
    } else if (saving && IsPresetToken(path)) {
        preset = path == "*" ? 1 : 2;
    } else if (!saving && !platform::FileExists(path)) {
        // A missing file falls back to the default preset when loading; when saving, the path
        // stays as given.
        preset = 0;
    }
    if (preset < 0) return path;
    const std::string presets = SettingsFolder();
    const std::string folder = platform::DirectoryExists(presets) ? presets : platform::DocumentsFolder();
    return folder + "/" + kPresetNames[preset];
}

bool SaveSettingsFile(TQzExeDM& engine, const std::string& path, bool makeShortcut) {
    const std::string file = ResolveSettingsPath(path, true);
    TBoardSettings& s = engine.Settings;
    s.SettingsPath = file;
    TScratchStream scratch;
    TVFile* stream = scratch.Stream();
    if (!stream) return false;
    // A settings file serves any window: it keeps no window rectangle.
    const IntRect kept = s.WindowRect;
    s.WindowRect = {};
    stream->WriteString(kHeader);
    engine.WriteExeConfig(stream);
    // Restored before the save can fail and return, so the running board keeps its window
    // rectangle.
    s.WindowRect = kept;
    if (!stream->SaveToFile(file, true)) return false;
    if (!makeShortcut) return true;
    TShortcutInfo info;
    // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole path is the name.
    const std::string name = file.substr(file.find_last_of('/') + 1);
    const std::string link = DesktopFolderPath(info) + "/" + name.substr(0, name.find_last_of('.')) + ".lnk";
    if (platform::FileExists(link)) return true;
    info.Target = file;
    info.Description = name + " へのショートカット";
    // The settings are already saved here, so a failed shortcut just shows a message and the
    // result stays true.
    if (!WriteShortcut(info, link, false))
        ShowErrorBox("ｼｮｰﾄｶｯﾄの作成に失敗しました。ﾌｧｲﾙが書き込み禁止でないか確認下さい。\r" + link);
    return true;
}

bool LoadSettingsFile(TQzExeDM& engine, const std::string& path, bool withWindow) {
    const std::string file = ResolveSettingsPath(path, false);
    TBoardSettings& s = engine.Settings;
    s.SettingsPath = file;
    TScratchStream scratch;
    TVFile* stream = LoadSettingsStream(scratch, file);
    if (!stream) return false;
    // A full copy, because ReadExeConfig may overwrite the window fields that are put back below
    // unless withWindow is set.
    const TBoardSettings kept = s;
    engine.ReadExeConfig(stream);
    s.SettingsPath = file;
    if (!withWindow) {
        s.BoardSizeW = kept.BoardSizeW;
        s.BoardSizeH = kept.BoardSizeH;
        s.WindowState = kept.WindowState;
        s.Monitor = kept.Monitor;
        s.WindowRect = kept.WindowRect;
    }
    return true;
}

std::uint8_t ReadSettingsStartMode(const std::string& path) {
    const std::string file = ResolveSettingsPath(path, false);
    TScratchStream scratch;
    TVFile* stream = LoadSettingsStream(scratch, file);
    if (!stream) return 0;
    // Bits 16 to 23 of the first word: 0x00020001 gives 2. An unreadable file also gives 0.
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(stream->ReadInt()) >> 16) & 0xFF);
}

bool WriteSettingsStartMode(const std::string& path, std::uint8_t mode) {
    const std::string file = ResolveSettingsPath(path, true);
    TScratchStream scratch;
    TVFile* stream = LoadSettingsStream(scratch, file);
    if (!stream) return false;
    const std::int32_t at = stream->GetPosition();
    const auto word = static_cast<std::uint32_t>(stream->ReadInt());
    stream->Seek(at);
    // Replaces just that byte: 0x00010005 with mode 3 becomes 0x00030005. The rest of the file
    // goes back as it was loaded.
    stream->WriteInt(static_cast<std::int32_t>((word & ~0xFF0000u) | static_cast<std::uint32_t>(mode) << 16));
    return stream->SaveToFile(file, true);
}

}  // namespace tallisk

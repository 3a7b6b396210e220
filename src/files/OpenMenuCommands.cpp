/*
 * Works out, for a part of the board list, which commands it offers and which target they act on,
 * and then carries out the renaming or builds the desktop entry. A target is one string: a file
 * path, or a fixed word such as "*", "**", "?" or "settings". OpenMenuTargetOf produces that
 * string from the part alone, and OpenMenuShortcutFor branches on the same strings, so both must
 * change together. Nothing here keeps state between calls.
 */
#include "files/OpenMenuCommands.h"

#include <filesystem>
#include <system_error>

#include "common/TextHelpers.h"
#include "files/OpenMenu.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/Launch.h"

namespace tallisk {

namespace {

// Cuts at the last dot only, so "/a/b.c.qzs" gives "b.c". A name whose only dot comes first, such
// as ".qzs", stays whole instead of becoming empty.
std::string BaseName(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// The fixed buttons are tested before the small ones because OpenMenuTargetOf finds the fixed
// names among the small buttons: in the other order they would get the small buttons' rule. A null
// part offers nothing.
TOpenMenuEnabling OpenMenuEnabling(const TObj* part) {
    TOpenMenuEnabling e;
    if (!part) return e;
    if (IsOpenMenuTile(*part)) {
        e.Open = e.OpenNewWindow = e.Shortcut = true;
        e.DeleteAndRename = !EntryLine(part->Text, 1).empty();
    } else if (IsOpenMenuFixedButton(*part)) {
        const bool settings = StartsWith(part->Name, "設定");
        e.Open = true;
        e.OpenNewWindow = e.Shortcut = !settings;
    } else if (IsOpenMenuSmallButton(*part)) {
        e.Open = e.OpenNewWindow = e.Shortcut = true;
        e.DeleteAndRename = !part->Text.empty();
    }
    return e;
}

std::string OpenMenuTargetOf(const TObj& part) {
    if (IsOpenMenuTile(part)) {
        const std::string path = EntryLine(part.Text, 1);
        return path.empty() ? "*" : path;
    }
    if (!IsOpenMenuSmallButton(part)) return {};
    if (part.Name == "新しいボード") return "*";
    if (part.Name == "透明なボード") return "**";
    if (part.Name == "設定の変更") return "settings";
    if (part.Name == "ファイルを開く") return "?";
    // The fixed names have been dealt with above, so Text is handed on as the target of a settings
    // file's button.
    return part.Text;
}

// The dot is removed too, so an answer cannot bring its own extension: " a/b.c " gives "abc", and
// "?:" gives "_".
std::string CleanRenameAnswer(const std::string& answer) {
    std::string n;
    for (const char c : Trim(answer))
        if (std::string(".?\"\\:*/<>|").find(c) == std::string::npos) n += c;
    return n.empty() ? "_" : n;
}

std::string FreeRenameTarget(const std::string& folder, const std::string& name,
                             const std::string& extension) {
    std::string path = folder + name + extension;
    // The names tried are "a", "a_0", "a_1" and so on. The last one, "a_999", leaves the loop
    // without being tested, so the caller has to check the result again.
    for (int i = 0; i <= 999 && platform::FileExists(path); ++i)
        path = folder + name + "_" + std::to_string(i) + extension;
    return path;
}

std::string RenameListedFile(const std::string& target, const std::string& answer, std::string& error) {
    namespace fs = std::filesystem;
    const std::size_t cut = target.find_last_of('/');
    const std::string folder = cut == std::string::npos ? std::string() : target.substr(0, cut + 1);
    const std::string file = cut == std::string::npos ? target : target.substr(cut + 1);
    const std::size_t dot = file.find_last_of('.');
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : file.substr(dot);
    const std::string name = file.substr(0, file.size() - extension.size());
    std::string result = target;
    // The raw answer is compared, before cleaning: for "a.b.qzs" the answer "a.b" keeps the file,
    // where cleaning would have turned it into "ab".
    if (answer != name) {
        const std::string renamed = FreeRenameTarget(folder, CleanRenameAnswer(answer), extension);
        std::error_code e;
        // Never over another file: the last free name was taken too when every try was.
        if (platform::FileExists(renamed))
            e = std::make_error_code(std::errc::file_exists);
        else
            fs::rename(fs::path(target), fs::path(renamed), e);
        if (e) {
            error = "ﾌｧｲﾙ名の変更に失敗しました。\r" + target + "\r" + renamed;
            return {};
        }
        result = renamed;
    }
    std::error_code e;
    // An error from setting the date is ignored, as the path in `result` is valid either way.
    fs::last_write_time(fs::path(result), fs::file_time_type::clock::now(), e);
    return result;
}

TOpenMenuShortcut OpenMenuShortcutFor(const std::string& target, const std::string& settingsPath,
                                      const std::string& programPath) {
    TOpenMenuShortcut s;
    TShortcutInfo& info = s.Info;
    info.Target = programPath;
    info.ShowCommand = 1;
    const std::string settingsName = BaseName(settingsPath);
    const std::string quoted = "\"" + settingsPath + "\"";
    // With settings "/s/My.qzs" and token "*", the arguments are "/s/My.qzs" in quotes followed by
    // *, and the link name ends in "_My". Without settings the token stands alone.
    const auto program = [&](const std::string& title, const std::string& token) {
        if (settingsPath.empty()) {
            info.Arguments = token;
            info.Description = title + (token.empty() ? " へのショートカット" : "へのショートカット");
            s.LinkName = title;
        } else {
            info.Arguments = token.empty() ? quoted : quoted + " " + token;
            info.Description = title + "_" + settingsName + "へのショートカット";
            s.LinkName = title + "_" + settingsName;
        }
    };
    if (target == "*") {
        program("新しいボード", "*");
    } else if (target == "**") {
        program("透明なボード", "**");
    } else if (target == "?") {
        // The open-file button's entry starts the program on the board list.
        program("Tallisk", "--open-menu");
        // The shared text leaves out the space before "へ" when there is a token; this entry wants
        // it after the Latin name.
        if (settingsPath.empty()) info.Description = "Tallisk へのショートカット";
    } else if (LowerAscii(target.size() >= 4 ? target.substr(target.size() - 4) : "") == ".qzs") {
        info.Arguments = "\"" + target + "\" ***";
        info.Description = BaseName(target) + "ボードへのショートカット";
        s.LinkName = BaseName(target) + "ボード";
    } else {
        // A desktop entry starts a program, not a picture: the program opens the board.
        info.Arguments = platform::QuoteArgument(target);
        const std::size_t cut = target.find_last_of('/');
        info.Description =
            (cut == std::string::npos ? target : target.substr(cut + 1)) + " へのショートカット";
        s.LinkName = BaseName(target);
    }
    return s;
}

}  // namespace tallisk

/*
 * Makes the start-up decisions from plain values: command line text, paths, monitor size and
 * option bits. One group of functions reads the command line (new board, helper instance, link
 * editing), another settles which file is the document, and a third derives the run modes from the
 * board's options and the program's name. They share no state, and apart from StartProgramBoard,
 * which may load a file, stop recorders and show a message, they only compute.
 */
#include "mainwindow/StartupChoice.h"

#include <algorithm>
#include <cstdlib>

#include "common/MsgBox.h"
#include "common/TextHelpers.h"
#include "container/PFile.h"
#include "files/FilePaths.h"
#include "files/Save.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Files.h"

namespace tallisk {

namespace {

constexpr std::int32_t kDefaultWidth = 800;
constexpr std::int32_t kDefaultHeight = 600;
constexpr std::int32_t kLargestSide = 2048;
constexpr std::int32_t kLastDivisor = 99;
// Option word 1, bit 27: a board saved as a program runs without its drawing tools.
constexpr std::uint32_t kRuntimeOnlyOption = 1u << 27;

// Reads a decimal number at `at` (after blanks); `at` moves past it.  0 when there is none.
std::int32_t ReadNumber(const std::string& text, std::size_t& at) {
    while (at < text.size() && text[at] == ' ') ++at;
    std::int64_t value = 0;
    bool any = false;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // Digits stop counting once the value has reached 1000000, so it stays at or below 9999999
        // and fits the result. The remaining digits are still stepped over: "12345678" gives
        // 1234567 with `at` behind the 8.
        if (value < 1000000) value = value * 10 + (text[at] - '0');
        any = true;
        ++at;
    }
    return any ? static_cast<std::int32_t>(value) : 0;
}

}  // namespace

void NewBoardSizeFor(std::int32_t monitorWidth, std::int32_t monitorHeight, std::int32_t& width,
                     std::int32_t& height) {
    width = kDefaultWidth;
    height = kDefaultHeight;
    if (monitorWidth <= 0 || monitorHeight <= 0) return;
    width = monitorWidth;
    height = monitorHeight;
    for (std::int32_t i = 2; i <= kLastDivisor && (width > kLargestSide || height > kLargestSide); ++i) {
        // Each step divides the monitor's own size, so rounding does not add up. 5120 x 2880
        // becomes 2560 x 1440, still too wide, and then 1706 x 960.
        width = monitorWidth / i;
        height = monitorHeight / i;
    }
}

TNewBoardRequest ParseNewBoardRequest(const std::string& commandLine) {
    TNewBoardRequest request;
    const std::string token = "***** ";
    const std::size_t found = commandLine.find(token);
    if (found == std::string::npos) return request;
    std::size_t at = found + token.size();
    const std::int32_t width = ReadNumber(commandLine, at);
    const std::int32_t height = ReadNumber(commandLine, at);
    // Only one blank separates the numbers from the title; further ones belong to the title.
    // "***** 640 480 My board" gives 640, 480 and "My board", while "***** Plan" leaves the size
    // at 0 and gives "Plan".
    if (at < commandLine.size() && commandLine[at] == ' ') ++at;
    if (at < commandLine.size()) request.Title = commandLine.substr(at);
    if (width > 0 && height > 0) {
        request.Width = width;
        request.Height = height;
    }
    return request;
}

namespace {

// Where the first argument after the program's path begins.
std::size_t FirstArgument(const std::string& commandLine) {
    // The program's own path comes first and is full of "/": the helper's mark is the first
    // argument after it.
    std::size_t at = 0;
    if (!commandLine.empty() && commandLine[0] == '"') {
        at = commandLine.find('"', 1);
        at = at == std::string::npos ? commandLine.size() : at + 1;
    } else {
        at = std::min(commandLine.find(' '), commandLine.size());
    }
    while (at < commandLine.size() && commandLine[at] == ' ') ++at;
    // The result is at most the length of the text, also for an unclosed quote or a missing
    // argument, so callers may pass it to compare, which throws beyond that.
    return at;
}

}  // namespace

std::string HelperInstanceText(const std::string& commandLine) {
    if (HelperInstanceKind(commandLine) < 0) return {};
    const std::size_t at = FirstArgument(commandLine) + 3;
    return at < commandLine.size() ? commandLine.substr(at) : std::string();
}

std::int32_t HelperInstanceKind(const std::string& commandLine) {
    const std::size_t at = FirstArgument(commandLine);
    if (commandLine.compare(at, 2, "/*") != 0) return -1;
    // A mark with no digit, or with another character in its place, counts as kind 0.
    const char digit = at + 2 < commandLine.size() ? commandLine[at + 2] : '0';
    return digit >= '0' && digit <= '9' ? digit - '0' : 0;
}

std::optional<TLinkEditRequest> ParseLinkEditRequest(const std::string& commandLine) {
    const std::string token = "/EditLink*";
    const std::size_t found = commandLine.find(token);
    if (found == std::string::npos) return std::nullopt;
    // The option ends where the quoted part file follows; a part path may hold colons, so the
    // window number is what follows the last one.
    std::string option = commandLine.substr(found + token.size());
    option = option.substr(0, option.find(" \""));
    while (!option.empty() && option.back() == ' ') option.pop_back();
    // The part after the last colon counts only if it is all digits and not empty: "C:Part:1234"
    // splits into "C:Part" and 1234. Otherwise the whole option is the name and Parent stays 0.
    const std::size_t colon = option.rfind(':');
    const bool number = colon != std::string::npos && colon + 1 < option.size() &&
                        option.find_first_not_of("0123456789", colon + 1) == std::string::npos;
    TLinkEditRequest request;
    request.Name = number ? option.substr(0, colon) : option;
    if (number) {
        std::size_t at = colon + 1;
        request.Parent = ReadNumber(option, at);
    }
    return request;
}

void ResolveStartPaths(TStartPaths& paths,
                       const std::function<std::optional<std::string>(const std::string&)>& readShortcut) {
    // A settings path takes precedence over a document path. When a shortcut or page file is
    // resolved, one field is set and the other cleared; an unreadable shortcut or another
    // extension leaves both alone.
    const std::string path = paths.Settings.empty() ? paths.Document : paths.Settings;
    const std::string extension = FileExtension(path);
    if (extension == ".lnk") {
        const std::optional<std::string> target = readShortcut(path);
        if (!target) return;
        if (FileExtension(*target) == ".qzs") {
            paths.Settings = *target;
            paths.Document.clear();
        } else {
            paths.Document = *target;
            paths.Settings.clear();
        }
    } else if (extension == ".qzn") {
        paths.Document = path;
        paths.Settings.clear();
    }
}

std::optional<IntRect> StoredZoomRect(const std::array<std::int32_t, 4>& fraction, std::int32_t width,
                                      std::int32_t height) {
    if (fraction == std::array<std::int32_t, 4>{0, 0, 65536, 65536} || width <= 0 || height <= 0)
        return std::nullopt;
    const auto scale = [](std::int32_t value, std::int32_t size) {
        // The product is formed in 64 bits because it can exceed 32. With a width of 800, a left
        // of 16384 gives 200 and a right of 49152 gives 600.
        return static_cast<std::int32_t>(std::int64_t{value} * size / 65536);
    };
    return IntRect{scale(fraction[0], width), scale(fraction[1], height), scale(fraction[2], width),
                   scale(fraction[3], height)};
}

bool IsEditingProgram(const std::string& programPath) {
    return LowerAscii(FileNameOf(programPath)) == "tallisk";
}

TStartModes ModesForProgramBoard(std::uint32_t boardOptions) {
    // The values follow the field order: DrawingTools, StandaloneProgram, RuntimeOnly.
    if (boardOptions & kRuntimeOnlyOption) return {false, false, true};
    return {true, true, false};
}

TStartModes ModesUnderProgramName(TStartModes modes, bool editingProgram) {
    if (editingProgram) return modes;
    modes.StandaloneProgram = modes.DrawingTools;
    if (!modes.DrawingTools) modes.RuntimeOnly = true;
    return modes;
}

std::unique_ptr<TObj> StartProgramBoard(std::unique_ptr<TObj> own, const std::string& programPath,
                                        TStartModes& modes) {
    // The modes come from the carried board, with options 0 if there is none, and are not worked
    // out again when the update board replaces it.
    modes = ModesForProgramBoard(own && own->PFile ? own->PFile->Header.BoardOptions() : 0);
    if (!own || modes.RuntimeOnly) return own;
    const std::string path = UpdateBoardPath(programPath);
    if (!platform::FileExists(path)) return own;
    ChangeHub().StopAllRecorders();
    auto update = std::make_unique<TObj>(path);
    // A part whose kind is still KindBare after construction counts as not loaded.
    if (update->Kind != KindBare) return update;
    update.reset();
    ShowErrorBox("部品ファイルの読込が出来ません。読込をスキップします。\r\r" + path);
    return own;
}

bool KeepsDocumentPath(bool readOnlyContainer, bool programBoard, const TStartModes& modes) {
    return !readOnlyContainer || (programBoard && modes.StandaloneProgram);
}

std::string MainDialogCaption(bool standaloneProgram) {
    return standaloneProgram ? "Tallisk 13.2.8 (実行形式)" : "Tallisk 13.2.8";
}

}  // namespace tallisk

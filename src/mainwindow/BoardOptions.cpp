/*
 * Turns raw board settings and window state into values the main window can show.
 * DecodeBoardOptions unpacks single bits of two option words, BuildCaptionTexts joins file name,
 * page positions and run state into the title and caption, and ReduceTextMask shrinks a
 * double-size text picture to an alpha mask. The functions share no state and depend on their
 * arguments alone, so they can be called in any order.
 */
#include "mainwindow/BoardOptions.h"

#include <cmath>
#include <cstdio>

#include "files/FilePaths.h"

namespace tallisk {
namespace {

bool Bit(std::uint32_t word, int bit) { return (word >> bit) & 1u; }

// Only `text` is lowered, and only A to Z, so `tail` must be given in lower case; other bytes are
// compared as they are.
bool EndsWithNoCase(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char c = text[text.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

// Removes at most one extension, the first in the list that matches: with .jpeg and .exe,
// "a.exe.jpeg" becomes "a.exe".
std::string WithoutExtension(std::string name, const std::vector<std::string>& extensions) {
    for (const auto& extension : extensions)
        if (EndsWithNoCase(name, extension)) return name.substr(0, name.size() - extension.size());
    return name;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The page position rounded to one decimal, without trailing zeros (1.5, 2).
std::string RoundedPosition(double position) {
    char text[32];
    // Fifteen digits hide the binary error of multiplying by 0.1: 0.3 comes out as
    // 0.30000000000000004 but prints as 0.3. A position of 1.25 gives floor(13.0), so 1.3.
    std::snprintf(text, sizeof text, "%.15g", std::floor(position * 10 + 0.5) * 0.1);
    return text;
}

}  // namespace

TBoardOptionFlags DecodeBoardOptions(std::uint32_t word1, std::uint32_t word2) {
    TBoardOptionFlags flags;
    flags.Word1 = word1;
    flags.Word2 = word2;
    flags.FastImageDrawing = Bit(word1, 16);
    flags.KeepOnTop = Bit(word1, 19);
    flags.OverlayMode = Bit(word1, 21);
    flags.Password = Bit(word1, 24);
    flags.NoDrop = Bit(word1, 28);
    flags.ConfirmQuit = Bit(word1, 29);
    flags.HideRunErrors = Bit(word1, 30);
    flags.HideArithmeticErrors = !Bit(word1, 31);
    // A word of 0x00300000 gives level 3. Levels 8 to 15 are kept as they are, but ShowHints
    // answers false for them.
    flags.HintLevel = static_cast<std::int32_t>((word2 >> 20) & 0xF);
    return flags;
}

std::int32_t EditorFontSizeFromHeader(std::int8_t stored) { return stored <= 0 ? 15 : stored; }

std::string CaptionPageText(const TCaptionPages& pages, bool alwaysPosition) {
    std::string text = " (";
    // With 5 pages, position 2 on page 2 gives " (2/5) ", while position 1.5 with next page 2
    // gives " (1.5:2/5) ".
    if (!alwaysPosition && pages.Position == static_cast<double>(pages.Current)) {
        text += std::to_string(pages.Current);
    } else {
        text += RoundedPosition(pages.Position);
        if (pages.Next >= 0 && pages.Next < pages.Count) text += ":" + std::to_string(pages.Next);
    }
    return text + "/" + std::to_string(pages.Count) + ") ";
}

TCaptionTexts BuildCaptionTexts(const TCaptionInputs& in) {
    TCaptionTexts out;
    const std::string file = FileNameOf(in.DocumentPath);

    // The title drops .exe as well, the caption below does not: "Plan.exe" is titled "Plan" but
    // captioned "Plan.exe".
    std::string name = Trimmed(WithoutExtension(file, {".jpeg", ".exe"}));
    if (name.empty()) name = "新規作成";
    if (!in.LinkEditName.empty()) name = in.LinkEditName;
    out.Title = name + " - " + "Tallisk";

    std::string text = WithoutExtension(file, {".jpeg"});
    if (in.ReadOnlyContainer)
        text = "保存ﾌｧｲﾙ名なし";
    else if (text.empty())
        text = "ﾌｧｲﾙ名なし";
    // Tested last, so a link being edited replaces both the file name and the two placeholder
    // texts.
    if (!in.LinkEditName.empty()) text = "編集中(上書きで更新) " + in.LinkEditName;

    if (in.RootPages) text += CaptionPageText(*in.RootPages, false);
    if (in.FocusPath) {
        text += *in.FocusPath;
        if (in.FocusPages) text += CaptionPageText(*in.FocusPages, true);
    }
    // A volume of -1 leaves out the whole group, including the pause, speed and zoom notes.
    if (in.Volume != -1) {
        if (in.Volume != 100) text += "音量Ctrl↓[" + std::to_string(in.Volume) + "%] ";
        if (in.Paused) text += "[Pause] ";
        if (in.Speed != -1 && in.Speed != 100) text += "速度Ctrl←[" + std::to_string(in.Speed) + "%] ";
        // The width must be above zero because it divides: a view 800 wide over a zoom source 400
        // wide shows 200%.
        if (in.DrawingToolsOn && in.ZoomWidth && *in.ZoomWidth > 0)
            text += "拡大[" + std::to_string(in.ViewImageWidth * 100 / *in.ZoomWidth) + "%] ";
    }
    out.Caption = in.OpenMenuShown ? "一覧 - " + text : text;
    return out;
}

std::vector<std::uint32_t> ReduceTextMask(const std::vector<std::uint32_t>& doubled, std::int32_t width,
                                          std::int32_t height) {
    // Four source pixels stand behind each output pixel; a size that does not match gives an empty
    // mask, which keeps the reads below inside `doubled`.
    if (width <= 0 || height <= 0 || doubled.size() != static_cast<std::size_t>(width) * height * 4)
        return {};
    std::vector<std::uint32_t> mask(static_cast<std::size_t>(width) * height);
    const std::size_t stride = static_cast<std::size_t>(width) * 2;
    // Counts the black pixels, 0 to 2, in one source row of output column i; the top byte is
    // ignored.
    auto blackIn = [&](std::int32_t row, std::int32_t i) {
        const std::uint32_t* line = doubled.data() + static_cast<std::size_t>(row) * stride;
        return static_cast<std::uint32_t>((line[2 * i] & 0xFFFFFF) == 0) +
               static_cast<std::uint32_t>((line[2 * i + 1] & 0xFFFFFF) == 0);
    };
    for (std::int32_t j = 0; j < height; ++j)
        for (std::int32_t i = 0; i < width; ++i) {
            // Each row is rounded down by itself: one black pixel adds 63 and two add 127. Four
            // black pixels therefore give 254, and one in each row gives 126.
            const std::uint32_t alpha = (blackIn(2 * j, i) * 255 >> 2) + (blackIn(2 * j + 1, i) * 255 >> 2);
            mask[static_cast<std::size_t>(j) * width + i] = alpha << 24;
        }
    return mask;
}

}  // namespace tallisk

/*
 * Writes the scripts of a whole tree of parts into one text file and reads such a file back.
 * Export starts at the root whichever part is given, builds a UTF-8 listing, encodes it and queues
 * the saved file for opening. Import decodes the bytes into lines, and a header line selects by
 * its path the part that receives the lines below it; text without a header goes whole to the
 * given part. Writer and reader share one header prefix, so they must change together.
 */
#include "expr/ExpressionExport.h"

#include <cstdio>
#include <ctime>

#include "common/MsgBox.h"
#include "container/File.h"
#include "expr/Prog.h"
#include "parts/Obj.h"
#include "platform/Clock.h"
#include "platform/Codec.h"
#include "platform/Files.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

namespace {

constexpr const char* kLineEnd = "\r\n";
const std::string kColonRule(70, ':');
// Ten colons followed by a quote and a bracket. The 70-colon rule does not match, as its eleventh
// character is another colon.
const std::string kHeaderStart = std::string(10, ':') + "\"[";
constexpr std::uint8_t kDirtyData = 0x10;

TObj& BoardRoot(TObj& part) {
    TObj* p = &part;
    while (p->Parent) p = p->Parent;
    return *p;
}

// Adds one line per part, indented two spaces per level. These lines begin with "::" and spaces,
// so the import does not take them for headers.
void AppendTreeLines(std::string& out, TObj& part, int depth) {
    out += "::    " + std::string(static_cast<std::size_t>(depth) * 2, ' ') + part.Name + " (" +
           std::to_string(part.PageCount()) + "Page) " + part.GetKindName() + " " +
           std::to_string(part.Width) + "x" + std::to_string(part.Height) + kLineEnd;
    for (std::size_t i = 0; i < part.Children.size(); ++i) {
        if (part.Children[i]) AppendTreeLines(out, *part.Children[i], depth + 1);
    }
}

void AppendSections(std::string& out, TObj& part) {
    // The spaces around the path are for reading; PartOfHeader trims them off before the lookup.
    out += kHeaderStart + " " + part.GetPath() + " ]\"::::" + kLineEnd;
    // Trimming keeps the blank separator line below from piling up over repeated exports and
    // imports.
    const std::string source = TrimTrailingControls(part.ExprSource);
    if (!source.empty()) out += source + kLineEnd;
    out += kLineEnd;
    for (std::size_t i = 0; i < part.Children.size(); ++i) {
        if (part.Children[i]) AppendSections(out, *part.Children[i]);
    }
}

bool IsHeaderLine(const std::string& line) {
    return line.compare(0, kHeaderStart.size(), kHeaderStart) == 0 && line.find(']') != std::string::npos;
}

std::string TrimBoth(const std::string& text) {
    std::size_t a = 0;
    std::size_t b = text.size();
    while (a < b && static_cast<unsigned char>(text[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(text[b - 1]) <= ' ') --b;
    return text.substr(a, b - a);
}

// The part a header line names, or null.
TObj* PartOfHeader(TObj& root, const std::string& line) {
    const std::size_t open = line.find('[');
    const std::size_t close = line.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open) return nullptr;
    const std::string path = TrimBoth(line.substr(open + 1, close - open - 1));
    return root.FindByPath(path.c_str());
}

// Gives a part its new script with trailing blanks reduced to one line end, so empty text becomes
// a lone line end. The compile runs just for a changed script, but the dirty bit is set either
// way.
void TakeText(TProgF& host, TObj& part, const std::string& collected) {
    const std::string source = TrimTrailingControls(collected) + kLineEnd;
    if (source != part.ExprSource) {
        part.ExprSource = source;
        host.CompileObject(part, true);
    }
    TObj::SetDirtyFlags(part, static_cast<std::uint8_t>(part.DirtyFlags | kDirtyData));
}

// Accepts CR LF, LF and CR as line ends, also mixed. Empty lines are kept, but a final line end
// adds no extra line: "a", CR LF, CR LF, "b" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Joins byte pairs from `from` on; bytes 42 30 in little-endian order become 0x3042. A last odd
// byte is dropped. `from` must not exceed the size, because the subtraction for the reserve is
// unsigned.
std::string Utf16BytesToUtf8(const std::string& bytes, std::size_t from, bool bigEndian) {
    std::u16string units;
    units.reserve((bytes.size() - from) / 2);
    for (std::size_t i = from; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    return platform::Utf16ToUtf8(units);
}

// Whether the bytes hold only whole UTF-8 characters, at least one of them of three bytes or
// more, as every Japanese character is.  Pairs of half-width katakana in the code page can look
// like two-byte UTF-8 characters; three-byte ones hardly ever come out of it.
bool IsJapaneseUtf8(const std::string& bytes) {
    bool wide = false;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t start = pos;
        // The decoder's 0xFFFD stands for a bad sequence unless the input really holds that
        // character, which the comparison with its three bytes settles.
        if (platform::DecodeUtf8(bytes, pos) == 0xFFFD && bytes.compare(start, 3, "\xEF\xBF\xBD") != 0)
            return false;
        wide = wide || pos - start >= 3;
    }
    return wide;
}

std::string CannotOpenText(const std::string& fileName) { return "ﾌｧｲﾙ " + fileName + " が開けません。"; }

}  // namespace

TExpressionFileDialogs& ExpressionFileDialogs() { return platform::SlotOf<TExpressionFileDialogs>().Get(); }

void SetExpressionFileDialogs(TExpressionFileDialogs* dialogs) {
    platform::SlotOf<TExpressionFileDialogs>().installed = dialogs;
}

TExportTime CurrentExportTime() {
    const std::time_t seconds = static_cast<std::time_t>(platform::CurrentClock().UnixMs() / 1000);
    TExportTime t;
    // When the conversion to local time fails, the fields keep their defaults.
    if (const std::tm* local = std::localtime(&seconds)) {
        t.Year = local->tm_year + 1900;
        t.Month = local->tm_mon + 1;
        t.Day = local->tm_mday;
        t.Hour = local->tm_hour;
        t.Minute = local->tm_min;
        t.Second = local->tm_sec;
    }
    return t;
}

// Cuts spaces and control characters from the end. The cast matters: where char is signed, the
// bytes of Japanese UTF-8 text would be negative and be cut as well.
std::string TrimTrailingControls(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return text.substr(0, end);
}

std::string BuildExpressionList(TObj& root, const TExportTime& time) {
    char stamp[64];
    // Hours are padded with a space and minutes with a zero, so 9 hours 5 minutes prints as "
    // 9:05".
    std::snprintf(stamp, sizeof stamp, "%4d/%02d/%02d %2d:%02d:%02d", time.Year, time.Month, time.Day,
                  time.Hour, time.Minute, time.Second);
    std::string out;
    out += kColonRule + kLineEnd;
    out += std::string("::") + kLineEnd;
    out += std::string("::  関係式一覧  (") + stamp + ")" + kLineEnd;
    out += std::string("::  ") + kLineEnd;
    out += std::string("::    読込み時は、一致する \"[ 部品名 ]\" の部品に読み込まれます。") + kLineEnd;
    out += std::string("::    先頭が::の行は、読込み時に参照するため変更しないで下さい。") + kLineEnd;
    out += std::string("::") + kLineEnd;
    // The tree goes ahead of the first header, in the stretch an import skips because no part is
    // selected yet.
    AppendTreeLines(out, root, 0);
    out += std::string("::") + kLineEnd;
    out += kColonRule + kLineEnd;
    AppendSections(out, root);
    return out;
}

// Uses the code page if converting there and back gives the same text. If a character is lost on
// the way, the file becomes UTF-8 with a mark, which DecodeExpressionFile looks for first.
std::string EncodeExpressionFile(const std::string& utf8) {
    const std::string cp932 = platform::Utf8ToCp932(utf8);
    if (platform::Cp932ToUtf8(cp932) == utf8) return cp932;
    return "\xEF\xBB\xBF" + utf8;
}

std::vector<std::string> DecodeExpressionFile(const std::string& bytes) {
    // Comparing a clamped range lets files shorter than the mark through without an exception.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return SplitLines(bytes.substr(3));
    if (bytes.compare(0, 2, "\xFF\xFE") == 0) return SplitLines(Utf16BytesToUtf8(bytes, 2, false));
    if (bytes.compare(0, 2, "\xFE\xFF") == 0) return SplitLines(Utf16BytesToUtf8(bytes, 2, true));
    // An editor that saved the file in UTF-8 without a mark: read as the code page, every
    // Japanese character of the scripts would turn into others.  A file in the code page with
    // Japanese in it is hardly ever valid UTF-8 (the written header alone is not).
    if (IsJapaneseUtf8(bytes)) return SplitLines(bytes);
    return SplitLines(platform::Cp932ToUtf8(bytes));
}

void ApplyExpressionLines(TProgF& host, TObj& part, const std::vector<std::string>& lines) {
    TObj& root = BoardRoot(part);
    bool anyHeader = false;
    for (const std::string& line : lines) anyHeader = anyHeader || IsHeaderLine(line);
    if (!anyHeader) {
        std::string whole;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Line ends go between lines here; TakeText supplies the last one.
            if (i > 0) whole += kLineEnd;
            whole += lines[i];
        }
        TakeText(host, part, whole);
        return;
    }
    TObj* target = nullptr;
    std::string collected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const bool header = IsHeaderLine(line);
        if (target) {
            if (!header) collected += line + kLineEnd;
            // A section closes at the next header or at the last line, whichever comes first.
            if (header || i + 1 == lines.size()) {
                TakeText(host, *target, collected);
                target = nullptr;
            }
        }
        // Not an else branch: the header that closed one section must also open the next. A header
        // on the very last line gathers nothing, so its part keeps its script.
        if (!target && header) {
            // A compile may have changed the tree: the path is looked up afresh each time.
            target = PartOfHeader(root, line);
            collected.clear();
        }
    }
}

void ExportAllExpressions(TObj& part) {
    TObj& root = BoardRoot(part);
    const std::string path = ExpressionFileDialogs().RunSaveDialog(
        "全関係式の保存 - " + root.Name, root.GetDocumentFolder(), root.Name + ".txt");
    // An empty path ends the export before anything is built or written.
    if (path.empty()) return;
    const std::string bytes = EncodeExpressionFile(BuildExpressionList(root, CurrentExportTime()));
    // The launch is queued after a successful write, so a failed one shows the error and opens
    // nothing.
    if (!platform::WriteFileAtomically(path, bytes)) {
        ShowErrorBox(CannotOpenText(path));
        return;
    }
    // The queue carries the file name as it is: the launch opens it without a shell, so quotes
    // around it would be part of the name.
    if (FileM) FileM->QueueLaunch(path, "");
}

void ImportExpressions(TProgF& host, TObj& part) {
    TObj& root = BoardRoot(part);
    const std::string path =
        ExpressionFileDialogs().RunOpenDialog("関係式の読込み", root.GetDocumentFolder(), root.Name + ".txt");
    if (path.empty()) return;
    bool ok = false;
    const std::string bytes = platform::ReadWholeFile(path, &ok);
    // The flag separates a failed read from an empty file, which is applied and leaves the given
    // part with a lone line end as its script.
    if (!ok) {
        ShowErrorBox(CannotOpenText(path));
        return;
    }
    ApplyExpressionLines(host, part, DecodeExpressionFile(bytes));
}

}  // namespace tallisk

/*
 * Converts between a shortcut record and the text of a desktop entry file. Writing parses the file
 * being updated, if there is one, replaces the keys the record governs, formats the whole entry
 * again and writes it back; reading parses the text and picks single keys out of it. An Exec value
 * passes through two layers of quoting: arguments are quoted first and the joined result is
 * string-escaped, so reading has to undo the string escapes before it splits the words. The folder
 * helpers at the end are independent of that path.
 */
#include "common/Shortcutfile.h"

#include <utility>
#include <vector>

#include "common/TextHelpers.h"
#include "platform/DesktopShell.h"
#include "platform/Files.h"
#include "platform/Launch.h"

namespace tallisk {
namespace {

constexpr const char* kEntryGroup = "[Desktop Entry]";

struct KeyValue {
    std::string key;
    std::string value;
};

// A desktop entry file: the keys of its main group in file order, and every other line
// (comments, other groups) kept as it stands.
struct DesktopEntry {
    std::vector<std::string> before;  // lines ahead of the main group
    std::vector<KeyValue> keys;
    std::vector<std::string> after;  // the lines of later groups
    bool hasGroup = false;

    // The pointer leads into `keys`, so a later Set or Remove can invalidate it. With a repeated
    // key the first one counts.
    const std::string* Find(const std::string& key) const {
        for (const KeyValue& kv : keys)
            if (kv.key == key) return &kv.value;
        return nullptr;
    }
    // An existing key keeps its position, which leaves the order of an updated file alone; a new
    // key goes to the end.
    void Set(const std::string& key, const std::string& value) {
        for (KeyValue& kv : keys) {
            if (kv.key == key) {
                kv.value = value;
                return;
            }
        }
        keys.push_back({key, value});
    }
    void Remove(const std::string& key) {
        std::erase_if(keys, [&](const KeyValue& kv) { return kv.key == key; });
    }
};

std::string TrimBlanks(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

// One pass with three states that only move forward: Before until the main group's header, Main
// inside it, After from the next line that starts with "[". A second main header therefore lands
// in `after` like any other group. Text without the header ends up wholly in `before`, with
// `hasGroup` false.
DesktopEntry ParseEntry(const std::string& text) {
    DesktopEntry entry;
    enum { Before, Main, After } where = Before;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Files with CR LF line ends parse the same; FormatEntry writes them back with LF alone.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed = TrimBlanks(line);
        if (!trimmed.empty() && trimmed[0] == '[') {
            if (where == Before && trimmed == kEntryGroup) {
                where = Main;
                entry.hasGroup = true;
                continue;
            }
            if (where == Main) where = After;
        }
        if (where == Before) {
            entry.before.push_back(line);
        } else if (where == After) {
            entry.after.push_back(line);
        } else if (!trimmed.empty() && trimmed[0] != '#') {
            // Only the first "=" separates, so "Exec=env A=1 app" gives the key "Exec" and the
            // value "env A=1 app".
            const std::size_t eq = trimmed.find('=');
            if (eq != std::string::npos)
                entry.keys.push_back({TrimBlanks(trimmed.substr(0, eq)), TrimBlanks(trimmed.substr(eq + 1))});
        }
    }
    return entry;
}

// Writes the group header even for an entry that had none; lines from a file lacking the group
// stay ahead of it.
std::string FormatEntry(const DesktopEntry& entry) {
    std::string text;
    for (const std::string& line : entry.before) text += line + "\n";
    text += std::string(kEntryGroup) + "\n";
    for (const KeyValue& kv : entry.keys) text += kv.key + "=" + kv.value + "\n";
    for (const std::string& line : entry.after) text += line + "\n";
    return text;
}

// The escapes of string values: \s \n \t \r \\.
std::string EscapeValue(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A blank in first place becomes \s because ParseEntry trims values and would otherwise
        // lose it. Later blanks stay as they are, so " a b" is written as "\sa b".
        const char c = text[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == ' ' && i == 0)
            out += "\\s";
        else
            out += c;
    }
    return out;
}

std::string UnescapeValue(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        switch (c) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            // An unknown escape keeps both characters, so "\;" comes through unchanged.
            default:
                out += '\\', out += c;
        }
    }
    return out;
}

bool IsReservedInExec(char c) {
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    return reserved.find(c) != std::string::npos;
}

// One argument of an Exec key: quoted when it holds a reserved character, "%" doubled.
std::string QuoteExecArgument(const std::string& argument) {
    // An empty argument has to be written as "", or it would vanish between the blanks when the
    // value is split again.
    bool quote = argument.empty();
    for (char c : argument) quote = quote || IsReservedInExec(c);
    std::string out = quote ? "\"" : "";
    for (char c : argument) {
        // Inside the quotes four characters still need a backslash: `a b$` becomes `"a b\$"`, and
        // EscapeValue then doubles that backslash for the file.
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
        if (c == '%') out += '%';
    }
    if (quote) out += '"';
    return out;
}

bool IsFieldCode(char c) {
    static const std::string codes = "fFuUdDnNickvm";
    return codes.find(c) != std::string::npos;
}

// Splits an Exec value (string escapes already undone) into its words.  Field codes, which the
// desktop would fill in when it starts the entry, are dropped.
std::vector<std::string> SplitExec(const std::string& exec) {
    std::vector<std::string> words;
    std::string current;
    bool inWord = false;
    bool quoted = false;
    // Closes the word collected so far and resolves its percent codes: "%%" becomes "%", a field
    // code disappears, and any other "%" stays. A word made of nothing but field codes is dropped
    // whole, so "app %f" yields one word, while "--file=%f" leaves "--file=".
    const auto finish = [&] {
        if (!inWord) return;
        std::string word;
        // An empty `current` with `inWord` set comes from a pair of quotes with nothing inside;
        // starting from false keeps it as an empty argument.
        bool onlyCodes = !current.empty();
        for (std::size_t i = 0; i < current.size(); ++i) {
            if (current[i] == '%' && i + 1 < current.size()) {
                const char next = current[i + 1];
                if (next == '%') {
                    word += '%';
                    onlyCodes = false;
                    ++i;
                    continue;
                }
                if (IsFieldCode(next)) {
                    ++i;
                    continue;
                }
            }
            word += current[i];
            onlyCodes = false;
        }
        if (!onlyCodes) words.push_back(word);
        current.clear();
        inWord = false;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size() &&
                (exec[i + 1] == '"' || exec[i + 1] == '`' || exec[i + 1] == '$' || exec[i + 1] == '\\'))
                current += exec[++i];
            else if (c == '"')
                quoted = false;
            else
                current += c;
        } else if (c == '"') {
            // A quote sets `inWord` at once, so "" counts as a word. It can also open in the
            // middle of one: a"b c"d gives the single word ab cd.
            quoted = true;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            finish();
        } else {
            current += c;
            inWord = true;
        }
    }
    finish();
    return words;
}

std::string BaseNameWithoutExtension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A dot in first place is part of the name: "/x/My App.desktop" gives "My App", but ".desktop"
    // stays whole.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

bool WriteShortcut(const TShortcutInfo& info, const std::string& linkPath, bool updateExisting) {
    DesktopEntry entry;
    // If the old file cannot be read, the entry stays empty and the shortcut is written as a new
    // one.
    if (updateExisting && platform::FileExists(linkPath)) {
        bool ok = false;
        const std::string text = platform::ReadWholeFile(linkPath, &ok);
        if (ok) entry = ParseEntry(text);
    }
    std::string exec = QuoteExecArgument(info.Target);
    for (const std::string& argument : platform::SplitArguments(info.Arguments))
        exec += " " + QuoteExecArgument(argument);
    entry.Set("Type", "Application");
    entry.Remove("URL");
    // Only a missing name is derived from the file name.
    if (!entry.Find("Name")) entry.Set("Name", EscapeValue(BaseNameWithoutExtension(linkPath)));
    entry.Set("Comment", EscapeValue(info.Description));
    entry.Set("Exec", EscapeValue(exec));
    if (info.IconFile.empty())
        entry.Remove("Icon");
    else
        entry.Set("Icon", EscapeValue(info.IconFile));
    if (info.WorkingFolder.empty())
        entry.Remove("Path");
    else
        entry.Set("Path", EscapeValue(info.WorkingFolder));
    if (!platform::WriteFileAtomically(linkPath, FormatEntry(entry))) return false;
    // The desktop starts only launchers that may be executed; a failure here leaves a readable
    // shortcut that the user can still allow.
    platform::MarkLaunchable(linkPath);
    return true;
}

bool ReadShortcut(TShortcutInfo& info, const std::string& linkPath) {
    // Clearing comes before the first possible failure, so a false result does not leave the
    // previous shortcut's target or arguments in the record.
    info.Target.clear();
    info.Arguments.clear();
    info.Description.clear();
    info.IconIndex = 0;
    info.IconFile.clear();
    info.WorkingFolder.clear();
    info.ShowCommand = 0;
    bool ok = false;
    const std::string text = platform::ReadWholeFile(linkPath, &ok);
    if (!ok) return false;
    const DesktopEntry entry = ParseEntry(text);
    if (!entry.hasGroup) return false;
    const auto value = [&](const char* key) {
        const std::string* found = entry.Find(key);
        return found ? UnescapeValue(*found) : std::string();
    };
    // Every type other than Link, a missing one included, is read through Exec. With no words
    // there, the target and arguments stay empty and the result is still true.
    if (value("Type") == "Link") {
        info.Target = value("URL");
    } else {
        const std::vector<std::string> words = SplitExec(value("Exec"));
        if (!words.empty()) {
            info.Target = words[0];
            info.Arguments = platform::JoinArguments({words.begin() + 1, words.end()});
        }
    }
    info.Description = value("Comment");
    info.IconFile = value("Icon");
    info.WorkingFolder = value("Path");
    info.ShowCommand = 1;
    return true;
}

std::string DesktopFolderPath(TShortcutInfo& info) {
    info.DesktopFolder = platform::UserDesktopFolder();
    return info.DesktopFolder;
}

std::string DocumentsFolderPath(TShortcutInfo& info) {
    info.DocumentsFolder = platform::UserDocumentsFolder();
    return info.DocumentsFolder;
}

// The cut is made after the last slash of the documents folder's own path, ignoring ASCII case:
// with "/home/u/Documents", the path "/home/u/Documents/a.txt" comes back as "Documents/a.txt".
std::string StripDocumentsFolder(const std::string& path) {
    const std::string documents = platform::UserDocumentsFolder();
    const std::size_t slash = documents.rfind('/');
    if (slash == std::string::npos) return path;
    std::string prefix = documents.substr(0, slash + 1);
    if (path.size() < prefix.size()) return path;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(prefix[i]) != LowerAscii(path[i])) return path;
    return path.substr(prefix.size());
}

}  // namespace tallisk

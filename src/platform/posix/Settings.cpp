/*
 * Keeps settings as an ordered list of sections with ordered entries, stored as an INI-style text.
 * Load replaces the list from the file, SetValue changes memory only, and Save writes the whole
 * list back. Comments and lines without a separator are not held in memory, so they do not come
 * back on Save. ReadSetting and WriteSetting run this cycle on the default file at each call.
 */
#include "platform/Settings.h"

#include <utility>

#include "platform/Files.h"

namespace tallisk::platform {
namespace {

// These characters carry meaning in the file: a bare line break would end the entry, and a leading
// ';' or '#' would turn it into a comment.
bool NeedsEscape(char c) {
    return c == '\\' || c == '\n' || c == '\r' || c == '=' || c == '[' || c == ']' || c == ';' || c == '#';
}

// The text a=b is written as a\=b, and a line break as a backslash and the letter n, so an entry
// stays on one line.
std::string Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (!NeedsEscape(c)) {
            out += c;
            continue;
        }
        out += '\\';
        out += c == '\n' ? 'n' : c == '\r' ? 'r' : c;
    }
    return out;
}

std::string Unescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A backslash at the very end has nothing to escape and is kept. Before a character other
        // than n or r it just drops out.
        if (c == '\\' && i + 1 < text.size()) {
            c = text[++i];
            if (c == 'n') c = '\n';
            if (c == 'r') c = '\r';
        }
        out += c;
    }
    return out;
}

// Position of the first '=' that is not escaped, or npos.
std::size_t FindSeparator(const std::string& line) {
    // A backslash takes the next character with it: in a\=b=c the result is 4, not 2.
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\')
            ++i;
        else if (line[i] == '=')
            return i;
    }
    return std::string::npos;
}

// Position of the ']' that closes a section line, or npos.
std::size_t FindSectionEnd(const std::string& line) {
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\')
            ++i;
        else if (line[i] == ']')
            return i;
    }
    return std::string::npos;
}

}  // namespace

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {}

std::string SettingsStore::DefaultPath() { return ConfigFolder() + "/tallisk.ini"; }

bool SettingsStore::Load() {
    // A second Load therefore does not merge with the first, and after a failed read the store is
    // empty.
    sections_.clear();
    // A missing file counts as an empty store, which lets WriteSetting create the first one.
    if (!FileExists(path_)) return true;
    bool ok = false;
    const std::string text = ReadWholeFile(path_, &ok);
    if (!ok) return false;
    std::string current;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const std::size_t close = FindSectionEnd(line);
            // A header without its closing bracket is skipped, and the keys after it stay in the
            // section before.
            if (close != std::string::npos) current = Unescape(line.substr(1, close - 1));
            continue;
        }
        const std::size_t eq = FindSeparator(line);
        if (eq == std::string::npos) continue;
        // Going through SetValue merges repeated sections, and the last of several equal keys
        // wins. Spaces are not trimmed: "a = b" gives the key "a " and the value " b".
        SetValue(current, Unescape(line.substr(0, eq)), Unescape(line.substr(eq + 1)));
    }
    return true;
}

bool SettingsStore::Save() const {
    std::string text;
    for (const Section& section : sections_) {
        if (section.entries.empty()) continue;
        if (!text.empty()) text += '\n';
        // Only a leading unnamed section can go without a header; further down, its keys would be
        // read back into the section above.
        if (!section.name.empty() || &section != &sections_.front())
            text += "[" + Escape(section.name) + "]\n";
        for (const Entry& entry : section.entries)
            text += Escape(entry.key) + "=" + Escape(entry.value) + "\n";
    }
    const std::size_t slash = path_.rfind('/');
    if (slash != std::string::npos && slash > 0) MakeDirectories(path_.substr(0, slash));
    return WriteFileAtomically(path_, text);
}

// The pointer refers into sections_ and holds only until the store is next changed.
const SettingsStore::Entry* SettingsStore::Find(const std::string& section, const std::string& key) const {
    for (const Section& s : sections_) {
        if (s.name != section) continue;
        for (const Entry& e : s.entries)
            if (e.key == key) return &e;
    }
    return nullptr;
}

bool SettingsStore::Has(const std::string& section, const std::string& key) const {
    return Find(section, key) != nullptr;
}

// The fallback stands in for a missing key only; a key stored with an empty value returns that
// empty value.
std::string SettingsStore::Value(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
    const Entry* entry = Find(section, key);
    return entry ? entry->value : fallback;
}

void SettingsStore::SetValue(const std::string& section, const std::string& key, const std::string& value) {
    for (Section& s : sections_) {
        if (s.name != section) continue;
        for (Entry& e : s.entries) {
            if (e.key == key) {
                e.value = value;
                return;
            }
        }
        s.entries.push_back({key, value});
        return;
    }
    // Keys before any section header belong to the unnamed section, which must come first.
    Section added{section, {{key, value}}};
    if (section.empty())
        sections_.insert(sections_.begin(), std::move(added));
    else
        sections_.push_back(std::move(added));
}

std::string ReadSetting(const std::string& section, const std::string& key) {
    SettingsStore store(SettingsStore::DefaultPath());
    if (!store.Load()) return {};
    return store.Value(section, key);
}

// Save writes the complete file, so the other values have to be loaded before one is changed.
bool WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
    SettingsStore store(SettingsStore::DefaultPath());
    // An unreadable store is not overwritten: that would lose every other value in it.
    if (!store.Load()) return false;
    store.SetValue(section, key, value);
    return store.Save();
}

}  // namespace tallisk::platform

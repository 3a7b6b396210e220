#pragma once
#include <string>
#include <vector>

namespace tallisk::platform {

// A small store of texts by section and key, kept in an INI file in UTF-8.  Backslash escapes
// (\\ \n \r \= \[ \] \; \#) let any text be a section, key or value.  The whole file is written
// again on every save, through a temporary sibling and a rename.
class SettingsStore {
public:
    explicit SettingsStore(std::string path);

    // The program's own store, "tallisk.ini" in the configuration folder.
    static std::string DefaultPath();

    const std::string& Path() const { return path_; }
    // Reads the file.  A missing file gives an empty store and true; false when it exists but
    // cannot be read (the store is then empty).
    bool Load();
    // Writes the file, making its folder when missing.  False when it could not be written; the
    // file on disk is then unchanged.
    bool Save() const;

    bool Has(const std::string& section, const std::string& key) const;
    // The value, or `fallback` when the section or key is missing.
    std::string Value(const std::string& section, const std::string& key,
                      const std::string& fallback = {}) const;
    void SetValue(const std::string& section, const std::string& key, const std::string& value);

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    const Entry* Find(const std::string& section, const std::string& key) const;

    std::string path_;
    std::vector<Section> sections_;
};

// One value of the program's store: read fresh from the file, empty when missing.
std::string ReadSetting(const std::string& section, const std::string& key);
// Reads the program's store, sets one value and writes it back.
bool WriteSetting(const std::string& section, const std::string& key, const std::string& value);

}  // namespace tallisk::platform

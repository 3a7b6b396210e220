#pragma once
// "@Set" and "@Get": scripts set and read the properties of parts by keyword, the value passing
// as text.
#include <cstdint>
#include <string>

namespace tallisk {

class TObj;
class TExecDM;

// Installs the handlers of "@Set" and "@Get" in the machine's opcode table.
void RegisterSetGetHandlers();

// Applies one keyword to the part (the one-letter keywords to the part under it, or with a
// trailing "/" above it).  `index` is the page or display to act on, -1 for all or the default.
// May raise the running statement's repetition count; an unknown keyword is reported.
void SetObjectProperty(TExecDM& machine, TObj& part, const std::string& keyword, std::int32_t index,
                       const std::string& value);
// Reads one keyword; an unknown keyword is reported and gives an empty text.
std::string GetObjectProperty(TExecDM& machine, TObj& part, const std::string& keyword, std::int32_t index);

// The part's animation and mouse settings as "@Get" reads them; false for another keyword.
// `keyword` is trimmed and lower-cased.  The per-page values raise the repetition count.
bool GetSettingText(TExecDM& machine, TObj& part, const std::string& keyword, std::int32_t index,
                    std::string& text);

}  // namespace tallisk

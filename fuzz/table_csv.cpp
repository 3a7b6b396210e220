// Table text comes from any file a user opens: the first input byte chooses blank separation and
// whether the rest is file bytes (byte-order marks, the code page) or text.  Besides reading it,
// the rest split at zero bytes is taken as one row of cells that is written and read back; what
// comes back must be those cells.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/TextHelpers.h"
#include "tables/TableText.h"

namespace {

std::string TrimEnd(std::string text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.pop_back();
    return text;
}

void CheckRoundTrip(std::string_view rest) {
    std::vector<std::string> cells(1);
    for (const char c : rest) {
        if (c == '\0') {
            if (cells.size() == 100) break;
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    std::string line;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) line += ',';
        line += tallisk::TableCsvField(cells[i]);
        const std::string kept = TrimEnd(cells[i]);
        if (i + 1 < cells.size() || !kept.empty()) expected.push_back(kept);
    }
    expected.emplace_back("\r");
    const tallisk::TTableTextFields read = tallisk::ParseTableText(line, false);
    if (read.items != expected || read.columns != static_cast<std::int32_t>(cells.size()) || read.rows != 1)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string text = mode & 2 ? tallisk::DecodeTableFile(rest) : std::string(rest);
    const tallisk::TTableTextFields fields = tallisk::ParseTableText(text, mode & 1);
    if (fields.rows < 1 || fields.rows > 999 || fields.columns < 1 || fields.items.empty() ||
        fields.items.back() != "\r")
        std::abort();
    CheckRoundTrip(rest);
    return 0;
}

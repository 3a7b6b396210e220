#pragma once
// Turning a running board's text part into a table part: the run engine's keys and the board's
// menu hand the part over, and the table parts make the table of the text.
#include <cstdint>
#include <string>

#include "run/RunKeys.h"

namespace tallisk {

class TTextToTable final : public TRunTextToTable {
public:
    void TextPartToTable(TObj& part) override;

private:
    // The part becomes a table named "Table" filled from the text's lines, with a caption.
    static void ToTable(TObj& part, const std::string& content);
};

// The lines a text makes into table rows: 0 when it holds "=" or "(" (a calculation, not a table),
// else one more than its line breaks before the first of them.
std::int32_t CountTableLines(const std::string& text);

}  // namespace tallisk

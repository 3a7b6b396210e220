#pragma once
// Turning a running board's text part into a table or value part: the run engine's keys and the
// board's menu hand the part over.  The pointer handling hands over value parts moved out of their
// part.
#include <cstdint>
#include <string>

#include "machine/ValuePartServices.h"
#include "run/RunKeys.h"

namespace tallisk {

class TTextToTable final : public TRunTextToTable, public TValueParts {
public:
    void TextPartToTable(TObj& part) override;
    void RetargetValuePart(TObj& moved, TObj& source) override;

private:
    // The part becomes a table named "Table" filled from the text's lines, with a caption.
    static void ToTable(TObj& part, const std::string& content);
};

// The line breaks of a text that may become a table: 0 when it holds "=" or "(" (a calculation,
// not a table), else its number of line breaks.
std::int32_t CountTableLines(const std::string& text);

}  // namespace tallisk

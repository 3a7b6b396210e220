#pragma once
// The comma-separated text that tables read and write: one table row per line, fields separated
// by commas (and, for text taken from text parts, by blanks), double quotes around fields that
// hold separators, quotes or line breaks, a quote inside written twice.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallisk {

// What a text gives a table: the fields of every line, each line ended by an item "\r", the
// largest field count of a line and the number of lines.  Lines past the table's 999 rows and
// fields past its 100 columns are dropped (they would be cut by the table anyway); a trailing
// separator counts a field that is not appended.
struct TTableTextFields {
    std::vector<std::string> items;
    std::int32_t columns = 1;
    std::int32_t rows = 1;
};

// `blanksSeparate`: a run of blanks outside quotes ends a field as a comma does.
TTableTextFields ParseTableText(std::string_view text, bool blanksSeparate);

// A data file's bytes as UTF-8: a UTF-8 or UTF-16 byte-order mark selects that encoding, any other
// file is in the system code page.
std::string DecodeTableFile(std::string_view bytes);

// One cell as a field: trailing blanks and control characters removed; a text holding a comma, a
// double quote or a line break is enclosed in double quotes with its quotes doubled.
std::string TableCsvField(const std::string& cell);

}  // namespace tallisk

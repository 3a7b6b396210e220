// Tables as text: reading comma-separated files and texts into the cells, writing the cells as
// comma-separated text, and the one-line summary that page texts show for a table.
#include "tables/TableText.h"

#include <algorithm>

#include "common/MsgBox.h"
#include "common/TextHelpers.h"
#include "expr/Prog.h"
#include "parts/Obj.h"
#include "platform/Codec.h"
#include "platform/Files.h"
#include "tables/TableObjData.h"

namespace tallisk {

namespace {

// Fields past this number are counted but not stored: a line of 120 fields gives 100 items and a
// count of 120.
constexpr std::int64_t kMaxFields = TTableObjData::kMaxColumns;

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Reads the line at `pos` into `out` (its fields, then "\r"); returns where the next line starts.
// With `span`, a line break inside a field whose quotes opened at its start (after nothing but
// doubled quotes) belongs to the field, as the writer quotes such cells.  `unclosed` reports a
// field that spanned a line break and was still quoted at the end of the text.
std::size_t ReadLine(std::string_view text, std::size_t pos, bool blanks, bool span,
                     std::vector<std::string>& out, std::int64_t& count, bool& unclosed) {
    const std::size_t n = text.size();
    bool quoted = false;
    // Notes whether the open quote began its field, since only then may a line break belong to the
    // field. In `5" pipe` the quote comes after text, so the line still ends at its break, and the
    // next call starts unquoted again.
    bool spanning = false;
    bool spanned = false;
    bool onlyQuotes = true;
    std::string field;
    count = 1;
    auto endField = [&] {
        if (count <= kMaxFields) out.push_back(field);
        field.clear();
        onlyQuotes = true;
        ++count;
    };
    std::size_t i = pos;
    bool lineEnded = false;
    while (i < n && !lineEnded) {
        const char c = text[i];
        if (IsLineBreak(c)) {
            if (quoted && spanning && span) {
                field += c;
                spanned = true;
                ++i;
            } else {
                // A CR LF pair is one line end, so no empty row appears between two lines; a lone
                // CR or LF ends the line too.
                i += c == '\r' && i + 1 < n && text[i + 1] == '\n' ? 2 : 1;
                lineEnded = true;
            }
        } else if (c == '"') {
            // The doubled quote is tested before the single one, inside and outside quotes alike,
            // and leaves `onlyQuotes` set. So `"""a"` reads as a literal quote, then an opening
            // quote that still counts as standing at the field's start, then `a`: the cell is
            // `"a`.
            if (i + 1 < n && text[i + 1] == '"') {
                field += '"';
                i += 2;
            } else {
                quoted = !quoted;
                if (quoted) spanning = onlyQuotes;
                ++i;
            }
        } else if (!quoted && (c == ',' || (blanks && c == ' '))) {
            // A blank with nothing read yet ends no field, so with `blanks` set `a  b` gives two
            // fields, while `a,,b` gives three because each comma outside quotes ends one.
            if (c == ',' || !field.empty()) endField();
            ++i;
        } else {
            field += c;
            onlyQuotes = false;
            ++i;
        }
    }
    // The last field has no separator behind it. When it is blank it is left out of the items
    // although `count` includes it; SetRowsFromLines makes the cell empty for it.
    if (count <= kMaxFields && !Trim(field).empty()) out.push_back(std::move(field));
    out.emplace_back("\r");
    unclosed = !lineEnded && quoted && spanned;
    return i;
}

// The UTF-16 code units of bytes in either order (an odd last byte is dropped).
std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t k = 0; k < units.size(); ++k) {
        // The unsigned casts keep bytes from 0x80 up from turning negative and filling the other
        // half of the unit. Bytes 41 00 in little-endian order give 0x0041.
        const auto a = static_cast<unsigned char>(bytes[2 * k]);
        const auto b = static_cast<unsigned char>(bytes[2 * k + 1]);
        units[k] = static_cast<char16_t>(bigEndian ? a << 8 | b : b << 8 | a);
    }
    return platform::Utf16ToUtf8(units);
}

// The cast matters where char is signed: the bytes of characters beyond ASCII would be negative
// there, pass as below 0x20 and be cut off.
std::string TrimEnd(std::string text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.pop_back();
    return text;
}

bool IsName(const Token& token) {
    return token.Kind() == TkIdentifier || token.Kind() == TkArrayName || token.Kind() == TkPartFunction;
}

// `@@total` becomes `total`; a name with a single @, such as `@d`, stays as it is.
std::string WithoutDoubleAt(const std::string& name) {
    return name.rfind("@@", 0) == 0 ? name.substr(2) : name;
}

// Only the token is lowered, so `text` must be given in lower case.
bool Is(const Token& token, const char* text) { return LowerAscii(token.Text) == text; }

}  // namespace

TTableTextFields ParseTableText(std::string_view text, bool blanksSeparate) {
    TTableTextFields result;
    std::int64_t columns = 1;
    std::int32_t rows = 0;
    // A quote left open by a damaged file would swallow every later line break; from the first
    // one on the lines are read one by one.
    bool span = true;
    std::size_t pos = 0;
    while (pos < text.size() && rows < TTableObjData::kMaxRows) {
        const std::size_t mark = result.items.size();
        std::int64_t count = 0;
        bool unclosed = false;
        std::size_t next = ReadLine(text, pos, blanksSeparate, span, result.items, count, unclosed);
        // The first attempt has already added its fields and end mark, so they are cut back to
        // `mark` before the line is read again up to its first line break. `span` stays false from
        // here on; otherwise each later open quote could send the reader to the end of the text
        // once more.
        if (unclosed) {
            span = false;
            result.items.resize(mark);
            next = ReadLine(text, pos, blanksSeparate, false, result.items, count, unclosed);
        }
        columns = std::max(columns, count);
        ++rows;
        pos = next;
    }
    // An empty text still gives a grid of one row and one column, so an import always has a row to
    // fill.
    if (rows == 0) {
        result.items = {"\r"};
        rows = 1;
    }
    result.columns = static_cast<std::int32_t>(std::min<std::int64_t>(columns, INT32_MAX));
    result.rows = rows;
    return result;
}

std::string DecodeTableFile(std::string_view bytes) {
    // substr stops at the end of the bytes, so a file shorter than a mark simply does not match
    // it.
    auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (startsWith("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
    if (startsWith("\xFF\xFE")) return Utf16BytesToUtf8(bytes.substr(2), false);
    if (startsWith("\xFE\xFF")) return Utf16BytesToUtf8(bytes.substr(2), true);
    return platform::Cp932ToUtf8(bytes);
}

std::string TableCsvField(const std::string& cell) {
    // Trimming comes before the test for quoting, so a line break at the very end of a cell is
    // dropped, while one in the middle is kept and makes the field quoted.
    const std::string text = TrimEnd(cell);
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out;
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    // Doubled quotes alone read back as those quotes; enclosed they would read as one more.
    if (text.find_first_not_of('"') == std::string::npos) return out;
    return '"' + out + '"';
}

// --- import ---

void TTableObjData::ImportCsvFile(const std::string& path, double fontSize, std::uint32_t fontColor,
                                  const std::string& fontName) {
    EndCellEdit(false);
    std::string text;
    // A path starting with `*` carries the text itself instead of a file name: `*1,2` fills one
    // row with 1 and 2.
    if (!path.empty() && path.front() == '*') {
        text = path.substr(1);
    } else {
        bool ok = false;
        const std::string bytes = platform::ReadWholeFile(path, &ok);
        if (ok) {
            text = DecodeTableFile(bytes);
        } else {
            // `text` stays empty after a failed read and the import goes on, so the old cell texts
            // are cleared all the same.
            ShowErrorBox("ﾌｧｲﾙ " + path + " が開けません。\r空のﾃﾞｰﾀとして読み込みます。");
        }
    }
    TakeImportedText(ParseTableText(text, false), fontSize, fontColor, fontName);
}

void TTableObjData::ImportText(const std::string& text, double fontSize, std::uint32_t fontColor,
                               const std::string& fontName) {
    EndCellEdit(false);
    // Unlike in a file, blanks separate here: `1 2,3` gives three fields.
    TakeImportedText(ParseTableText(text, true), fontSize, fontColor, fontName);
}

void TTableObjData::TakeImportedText(const TTableTextFields& fields, double fontSize, std::uint32_t fontColor,
                                     const std::string& fontName) {
    // The size goes first because SetRowsFromLines lays the items out by `colcount`.
    SetSize(fields.columns, fields.rows, false);
    SetRowsFromLines(fields.items, fields.rows);
    // With a font size of 0 the colour and name passed in are ignored too.
    if (fontSize != 0) {
        Settings.fontsize = static_cast<float>(fontSize);
        Settings.fontcolor = fontColor;
        Settings.fontname = FitToCodePageField(fontName, kTableNameField);
    }
    TObj& owner = Owner();
    // Keeps the part's height and makes each cell four times as wide as high: height 100 with 3
    // columns and 2 rows gives 100 * 3 * 4 / 2 = 600, so cells of 200 by 50. The product is formed
    // in 64 bits and capped before the cast.
    const std::int64_t width = std::int64_t{owner.Height} * colcount * 4 / std::max(rowcount, 1);
    owner.SetSize(static_cast<std::int32_t>(std::min<std::int64_t>(width, INT32_MAX)), owner.Height, nullptr);
    Settings.framelinewidth = 2;
    Settings.axislinewidth = 2;
    Settings.hlinewidth = 2;
    Settings.vlinewidth = 2;
    Save(true);
}

void TTableObjData::SetRowsFromLines(const std::vector<std::string>& list, std::int32_t rows) {
    EndCellEdit(false);
    rows = std::clamp(rows, 1, kMaxRows);
    std::vector<std::int32_t> heights(static_cast<std::size_t>(rows));
    // A row without a positive height of its own takes the one above it, and the first falls back
    // to 16. Heights 20, 0, 30 stretched to four rows become 20, 20, 30, 30.
    std::int32_t last = 16;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        if (i < RowHeights.size() && RowHeights[i] > 0) last = RowHeights[i];
        heights[i] = last;
    }
    RowHeights = std::move(heights);
    rowcount = rows;
    // The cells have to match the new `rowcount` before CellIndex is used on them below.
    FitCellsToGrid();
    bool changed = false;
    std::size_t at = 0;
    for (std::int32_t row = 0; row < rowcount; ++row) {
        // Columns the line does not give become empty, so that a table read twice holds what the
        // text says and nothing left over from before.
        for (std::int32_t col = 0; col < colcount; ++col) {
            // `at` waits on the end mark when a line is short. With two columns, the items a, \r,
            // b, c, d, \r give the rows `a`, empty and `b`, `c`; the surplus d is skipped and the
            // mark stepped over before the next row.
            const bool given = at < list.size() && list[at] != "\r";
            std::string& cell = Cells[static_cast<std::size_t>(CellIndex(col, row))];
            // One branch is a temporary, so the conditional yields a copy; binding it to the
            // reference keeps that copy alive to the end of the loop body.
            const std::string& text = given ? list[at] : std::string();
            if (cell != text) {
                cell = text;
                changed = true;
            }
            if (given) ++at;
        }
        while (at < list.size() && list[at] != "\r") ++at;
        if (at < list.size()) ++at;
    }
    // Differing cell texts alone lead to event 14 and MarkChanged; reading the same texts again
    // raises neither.
    if (!changed) return;
    TObj& owner = Owner();
    TObj::FireEvent(owner, 14);
    MarkChanged(nullptr, true);
}

// --- export ---

std::string TTableObjData::ExportCsv(const std::string& path) {
    EndCellEdit(true);
    std::string text;
    for (std::int32_t row = 0; row < rowcount; ++row) {
        for (std::int32_t col = 0; col < colcount; ++col) {
            if (col > 0) text += ',';
            text += TableCsvField(CellText(col, row));
        }
        // The last row gets a line break as well; ParseTableText counts no further row for it when
        // the text is read back.
        text += "\r\n";
    }
    // An empty path skips the file. After a failed write the caller still gets the text, which
    // stays UTF-8 while the file is written in code page 932.
    if (!path.empty() && !platform::WriteFileAtomically(path, platform::Utf8ToCp932(text)))
        ShowErrorBox("ファイル " + path + " を作成できません。");
    return text;
}

// --- summary ---

std::string TTableObjData::GetSummaryText() const {
    // The first display that qualifies decides the form: type 0 lists the cells, and type 7 counts
    // only while the top-left cell is 1 or more, otherwise the search goes on. With neither, the
    // summary is empty.
    enum { None, Table, CheckBox } summary = None;
    for (const auto& display : Displays) {
        if (display->disptype == 0) {
            summary = Table;
            break;
        }
        if (display->disptype == 7 && CellNumber(0, 0) >= 1) {
            summary = CheckBox;
            break;
        }
    }
    if (summary == None) return {};
    TObj& owner = Owner();
    TokenList tokens;
    // Without a program or a source the token list stays empty: the table form then shows its
    // cells without a name, and the check-box form gives an empty text.
    if (ProgF && !owner.ExprSource.empty()) ProgF->Tokenize(&owner, tokens, nullptr, owner.ExprSource);
    const std::size_t n = tokens.size();
    std::string text;
    if (summary == Table) {
        // Written as `i + 3 < n` because the unsigned `n - 3` would wrap round for fewer than
        // three tokens. The first name that is assigned plain `@d` becomes the label: `@@x` with
        // the cells 1 and 2 gives `x = 1 , 2`.
        for (std::size_t i = 0; i + 3 < n; ++i) {
            if (IsName(tokens[i]) && !Is(tokens[i], "@d") && tokens[i + 1].Kind() == TkAssign &&
                IsName(tokens[i + 2]) && Is(tokens[i + 2], "@d") && tokens[i + 3].Kind() == TkSemicolon) {
                text = WithoutDoubleAt(tokens[i].Text) + " = ";
                break;
            }
        }
        for (std::size_t k = 0; k < Cells.size(); ++k) text += (k ? " , " : "") + Cells[k];
        return text;
    }
    for (std::size_t i = 0; i + 4 < n; ++i) {
        if (!(Is(tokens[i], "if") && tokens[i + 1].Kind() == TkOpenParen && Is(tokens[i + 2], "@d") &&
              tokens[i + 3].Kind() == TkCloseParen && tokens[i + 4].Kind() == TkOpenBrace))
            continue;
        // Depth starts at 1 for the brace matched above, so nested blocks are copied with their
        // braces and the copy stops before the one closing the `if`. If that brace is absent, the
        // copy runs to the last token. Tokens are joined without blanks.
        std::int32_t depth = 1;
        for (std::size_t k = i + 5; k < n; ++k) {
            const Token& token = tokens[k];
            if (token.Kind() == TkOpenBrace) ++depth;
            if (token.Kind() == TkCloseBrace && --depth == 0) break;
            if (IsName(token)) {
                text += WithoutDoubleAt(token.Text);
            } else if (token.Kind() == TkStringConst) {
                text += '"' + EscapeText(token.Text) + '"';
            } else {
                text += token.Text;
            }
        }
        break;
    }
    return Trim(text);
}

}  // namespace tallisk

// Tables read and write comma-separated text and give a one-line summary for page texts.
#include "TableTestEnv.h"
#include "expr/Prog.h"
#include "platform/Codec.h"
#include "tables/TableText.h"

namespace tallisk::test {
namespace {

using Items = std::vector<std::string>;

// One text and what parsing it must give. The text is UTF-8 source data and blanks chooses whether
// spaces separate fields as commas do.
struct ParseCase {
    const char* name;
    std::string text;
    bool blanks;
    // Flat list of fields in reading order, with "\r" closing each line, even when the text has no
    // final line break. Empty text therefore still gives one "\r".
    Items items;
    // Taken from the widest line and counted by separators plus one, so it can exceed the fields
    // listed: "a,b," gives 3 columns but only a and b.
    std::int32_t columns;
    std::int32_t rows;
};

class TableTextParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TableTextParse, FieldsColumnsAndRows) {
    const ParseCase& c = GetParam();
    const TTableTextFields f = ParseTableText(c.text, c.blanks);
    EXPECT_EQ(f.items, c.items);
    EXPECT_EQ(f.columns, c.columns);
    EXPECT_EQ(f.rows, c.rows);
}

// The name of each case becomes part of the test name, so it must be unique and hold only letters,
// digits or underscores. Quote cases come in contrasting pairs: a closed quote keeps its line
// break inside the field, while an unclosed one is dropped and the line ends as usual.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableTextParse,
    ::testing::Values(
        ParseCase{"QuotedComma", "a,\"b,c\",d", false, {"a", "b,c", "d", "\r"}, 3, 1},
        ParseCase{"DoubledQuoteAtLineEnd", "a,\"\"", false, {"a", "\"", "\r"}, 2, 1},
        ParseCase{"QuotesJoinText", "\"a\"b", false, {"ab", "\r"}, 1, 1},
        ParseCase{"TrailingCommaCountsButAppendsNothing", "a,b,", false, {"a", "b", "\r"}, 3, 1},
        ParseCase{"BlanksSeparateOnce", "1  2,,3", true, {"1", "2", "", "3", "\r"}, 4, 1},
        ParseCase{"BlanksAreTextInCsv", " 1  2", false, {" 1  2", "\r"}, 1, 1},
        ParseCase{"QuotedQuotes", "\"say \"\"hi\"\"\"", false, {"say \"hi\"", "\r"}, 1, 1},
        ParseCase{"EmptyText", "", false, {"\r"}, 1, 1},
        ParseCase{"EveryLineEnd", "a\rb\nc\r\n", false, {"a", "\r", "b", "\r", "c", "\r"}, 1, 3},
        ParseCase{"EmptyLineInBetween", "a\r\n\r\nb", false, {"a", "\r", "\r", "b", "\r"}, 1, 3},
        ParseCase{
            "QuotingClosesForTheNextLine", "x,\"y\"\nc,d", false, {"x", "y", "\r", "c", "d", "\r"}, 2, 2},
        // A stray quote must not make the commas of the next line text.
        ParseCase{"StrayQuoteEndsWithItsLine", "a\"b,c\nd,e", false, {"ab,c", "\r", "d", "e", "\r"}, 2, 2},
        ParseCase{"QuotedLineBreakStaysInTheField",
                  "\"a\r\nb\",c\r\nd",
                  false,
                  {"a\r\nb", "c", "\r", "d", "\r"},
                  2,
                  2},
        ParseCase{"UnclosedQuoteReadsLineByLine", "\"a\nb,c", false, {"a", "\r", "b", "c", "\r"}, 2, 2},
        ParseCase{"BlankLastFieldIsNotAppended", "a,\" \t\"", false, {"a", "\r"}, 2, 1}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(TableTextLimits, LinesStopAtTheRowLimitAndFieldsAtTheColumnLimit) {
    std::string lines;
    for (int i = 0; i < 1500; ++i) lines += "1\n";
    EXPECT_EQ(ParseTableText(lines, false).rows, 999);

    // 150 commas make 151 columns, and that count is not capped. The list is: 100 fields and the
    // closing "\r" make 101 items.
    const TTableTextFields wide = ParseTableText(std::string(150, ','), false);
    EXPECT_EQ(wide.columns, 151);
    EXPECT_EQ(wide.items.size(), 101u);
}

// All four inputs hold the same two characters and must come out as the same UTF-8 without the
// mark. The last has no mark and is read as code page 932.
TEST(TableTextFiles, ByteOrderMarksChooseTheEncodingElseTheCodePage) {
    EXPECT_EQ(DecodeTableFile("\xEF\xBB\xBF"
                              "a,\xE8\xA1\xA8"),
              "a,\xE8\xA1\xA8");
    // The length 8 is needed because the text holds zero bytes, at which a plain literal would
    // end. The literal is split so that the letter a is not read as another hex digit of \xFE.
    EXPECT_EQ(DecodeTableFile(std::string("\xFF\xFE"
                                          "a\0,\0\x68\x88",
                                          8)),
              "a,\xE8\xA1\xA8");
    EXPECT_EQ(DecodeTableFile(std::string("\xFE\xFF\0a\0,\x88\x68", 8)), "a,\xE8\xA1\xA8");
    EXPECT_EQ(DecodeTableFile("a,\x95\x5C"), "a,\xE8\xA1\xA8");
}

TEST(TableTextFields, CellsWithSeparatorsQuotesOrLineBreaksAreQuoted) {
    EXPECT_EQ(TableCsvField("a,b"), "\"a,b\"");
    EXPECT_EQ(TableCsvField("x\"y"), "\"x\"\"y\"");
    EXPECT_EQ(TableCsvField("12  \t"), "12");
    EXPECT_EQ(TableCsvField("a\r\nb"), "\"a\r\nb\"");
    EXPECT_EQ(TableCsvField("\"\""), "\"\"\"\"");
}

class TableTextImport : public TableEnv {
protected:
    TableTextImport() { AddTable(200, 50); }
    // Creates the folder but not the file. Files stay there between runs, so no test may write
    // "missing.csv", which has to be absent.
    std::string TempFile(const std::string& name) {
        const std::string folder = platform::SystemTempFolder() + "/tallisk-table-text";
        platform::MakeDirectories(folder);
        return folder + "/" + name;
    }
};

// Blanks separate here as well as commas: the two spaces count once, while ",," leaves an empty
// cell.
TEST_F(TableTextImport, TextFromATextPartSizesTheTableAndThePart) {
    TTableObjData& d = Data();
    d.Settings.fontname = "old";
    d.ImportText("1  2,,3\r\n4", 0, 0, "new");
    EXPECT_EQ(d.colcount, 4);
    EXPECT_EQ(d.rowcount, 2);
    std::vector<std::string> firstRow;
    for (std::int32_t col = 0; col < 4; ++col) firstRow.push_back(d.CellText(col, 0));
    EXPECT_EQ(firstRow, (Items{"1", "2", "", "3"}));
    EXPECT_EQ(d.CellText(0, 1), "4");
    EXPECT_EQ(d.Settings.fontname, "old");
    // The height stays 50, so two rows are 25 each. A column is four times as wide as a row is
    // high, 100, and four columns give 400.
    EXPECT_EQ(table->Width, 50 * 4 * 4 / 2);
    EXPECT_EQ(table->Height, 50);
    EXPECT_EQ(d.Settings.framelinewidth, 2);
    EXPECT_EQ(d.Settings.vlinewidth, 2);
    EXPECT_GE(hub.Count("file"), 1);
}

// The leading "*" marks the argument as the data itself instead of a path, and it does not reach
// the cells.
TEST_F(TableTextImport, ADataTextTakesTheFontWhenOneIsGiven) {
    TTableObjData& d = Data();
    d.ImportCsvFile("*a,b", 24, 0x0000FF, "IPAexGothic");
    EXPECT_EQ(d.Cells, (Items{"a", "b"}));
    EXPECT_FLOAT_EQ(d.Settings.fontsize, 24);
    EXPECT_EQ(d.Settings.fontcolor, 0x0000FFu);
    EXPECT_EQ(d.Settings.fontname, "IPAexGothic");
}

TEST_F(TableTextImport, AMissingFileIsReportedAndGivesAnEmptyTable) {
    TTableObjData& d = Data();
    const std::string path = TempFile("missing.csv");
    d.ImportCsvFile(path, 0, 0, "");
    // Stops the test here if no box was shown, since the next line reads the first text.
    ASSERT_EQ(ui.boxes.Texts().size(), 1u);
    EXPECT_EQ(ui.boxes.Texts()[0], "ﾌｧｲﾙ " + path + " が開けません。\r空のﾃﾞｰﾀとして読み込みます。");
    EXPECT_EQ(d.colcount, 1);
    EXPECT_EQ(d.rowcount, 1);
    EXPECT_EQ(d.Cells, Items{""});
}

// The second line has one field for three columns. Its other cells must become empty instead of
// keeping "old", and the row height of 0 must be replaced too.
TEST_F(TableTextImport, ReadingIntoATableOfTheSameSizeLeavesNothingOfTheOldCells) {
    TTableObjData& d = Data();
    SetCells(3, 2, {"old", "old", "old", "old", "old", "old"});
    d.RowHeights = {20, 0};
    d.ImportCsvFile("*a,b,c\r\nd", 0, 0, "");
    // Cells are stored by column, at col * rows + row: "b" in column 1, row 0 is at 1 * 2 + 0 = 2.
    EXPECT_EQ(d.Cells, (Items{"a", "d", "b", "", "c", ""}));
    EXPECT_EQ(d.RowHeights, (std::vector<std::int32_t>{20, 20}));
}

TEST_F(TableTextImport, WritingAndReadingBackGivesTheSameCells) {
    TTableObjData& d = Data();
    // Four cells per column, whatever the line layout here suggests. None ends in a blank, because
    // export drops trailing blanks and the comparison would then fail.
    const Items cells{"a,b", "x\"y",      "\"", "line\r\nbreak", "表データ", " lead", "",
                      "q\"", "\"a,b\"\"", "12", "1,2\n3",        "end"};
    SetCells(3, 4, cells);
    const std::string path = TempFile("round.csv");
    const std::string text = d.ExportCsv(path);
    // Cells go column after column: the first row is the first cell of each column.
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "\"a,b\",表データ,\"\"\"a,b\"\"\"\"\"");
    bool ok = false;
    // The returned text is UTF-8 but the file is written in code page 932, which is also how
    // import reads a file without a byte order mark.
    EXPECT_EQ(platform::ReadWholeFile(path, &ok), platform::Utf8ToCp932(text));
    EXPECT_TRUE(ok);

    // Shrinks the table first, so the size and cells checked below can only come from the file.
    SetCells(1, 1, {"other"});
    d.ImportCsvFile(path, 0, 0, "");
    EXPECT_EQ(d.colcount, 3);
    EXPECT_EQ(d.rowcount, 4);
    EXPECT_EQ(d.Cells, cells);
}

TEST_F(TableTextImport, ExportDropsTrailingBlanksAndEndsEveryLine) {
    TTableObjData& d = Data();
    SetCells(2, 2, {"1  ", "3", "2", ""});
    // The empty last cell still gets its comma, which keeps the second line at two columns when
    // read back.
    EXPECT_EQ(d.ExportCsv(""), "1,2\r\n3,\r\n");
}

class TableSummary : public TableEnv {
protected:
    TableSummary() { AddTable(); }
    TProgF prog;
};

// The summary starts with a name only when the expression assigns the table's value to a variable.
// Assigning to "@d" itself leaves just the cells.
TEST_F(TableSummary, ATableDisplayNamesItsVariableAndListsItsCells) {
    TTableObjData& d = Data();
    SetCells(2, 1, {"1", "2"});
    table->ExprSource = "@@w=@D;\r\n";
    EXPECT_EQ(d.GetSummaryText(), "w = 1 , 2");
    EXPECT_EQ(d.GetDataText(), "w = 1 , 2");
    table->ExprSource = "@d=3;";
    EXPECT_EQ(d.GetSummaryText(), "1 , 2");
}

// With the cell at "1" the summary is the body of the if, without its outer braces and the "@@".
// The nested braces and the escaped quote check that the body is cut at the matching brace. With
// "0" nothing is shown.
TEST_F(TableSummary, ACheckedCheckBoxShowsWhatItRuns) {
    TTableObjData& d = Data();
    d.SetDisplayType(*d.Displays[0], 7);
    SetCells(1, 1, {"1"});
    table->ExprSource = "if(@d){@@x=1;if(y){s=\"a\\\"b\";}}";
    EXPECT_EQ(d.GetSummaryText(), "x=1;if(y){s=\"a\\\"b\";}");
    SetCells(1, 1, {"0"});
    EXPECT_EQ(d.GetSummaryText(), "");
}

}  // namespace
}  // namespace tallisk::test

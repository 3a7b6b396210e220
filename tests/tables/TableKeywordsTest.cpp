// The property keywords: lookup, every keyword applied to its field, the clamps and the display
// index rules.
#include <functional>
#include <sstream>

#include "TableTestEnv.h"

namespace tallisk::test {
namespace {

// One-byte fields are cast to int before streaming, because a stream writes signed and unsigned
// char as characters: a byte of 44 would come out as a comma instead of "44". Wider types go
// through the stream unchanged. With every field turned to text, one table can hold the
// expectations for numbers, flags and strings alike.
template <class T>
std::string Text(T v) {
    std::ostringstream out;
    if constexpr (sizeof(T) == 1) {
        out << static_cast<int>(v);
    } else {
        out << v;
    }
    return out.str();
}
// Overload resolution prefers this plain function to the template, so text fields reach the
// comparison byte for byte.
std::string Text(const std::string& v) { return v; }

// A row pairs a keyword and its raw text with a reader for the one field it should reach. The
// reader takes the whole record, so the same row shape serves the table settings, the fields of a
// display and the record's own counts.
struct KeywordCase {
    const char* key;
    const char* value;
    std::function<std::string(const TTableObjData&)> read;
    // Compared with a std::string, so the check goes by content and not by pointer.
    const char* expected;
};

class TableKeywords : public TableEnv {
protected:
    // The two displays pushed here join the one the table already has, giving indexes 0, 1 and 2.
    // Each is built from its own copy of the defaults, so a write to one cannot show up in
    // another.
    TableKeywords() {
        AddTable();
        // Three displays: keywords aimed at display 1 leave the others alone.
        for (int i = 0; i < 2; ++i)
            Data().Displays.push_back(std::make_unique<TTableDisplay>(TTableDisplay::Defaults()));
    }
};

// All rows run in order against one record, and each field is read straight after its keyword is
// set. Later rows therefore see the values left by earlier ones; keep that in mind when adding or
// moving a row.
TEST_F(TableKeywords, EveryKeywordSetsItsFieldByTheRuleOfItsWidth) {
    // The width of the field decides the expected text. A 32-bit colour given -7 wraps to
    // 4294967296 - 7 = 4294967289, while a signed size keeps -7. An unsigned byte given 300 holds
    // 300 - 256 = 44, and a signed byte given 200 reads 200 - 256 = -56. Flags turn 5 or -2 into
    // 1. Cell positions are stored one higher: rowe 2 becomes 3, colname -5 becomes -4, and cole
    // -5 stops at 0. The font colour keeps 0x345678 = 3430008, and axis limits such as "1.5e3"
    // stay text.
    const std::vector<KeywordCase> cases = {
        {"axislinecolor", "0x12345678", [](const TTableObjData& t) { return Text(t.Settings.axislinecolor); },
         "305419896"},
        {"backcolor1", "0x12345678", [](const TTableObjData& t) { return Text(t.Settings.backcolor1); },
         "305419896"},
        {"backcolor2", "0x12345678", [](const TTableObjData& t) { return Text(t.Settings.backcolor2); },
         "305419896"},
        {"bottomoff", "0x12345678", [](const TTableObjData& t) { return Text(t.Settings.bottomoff); },
         "305419896"},
        {"fontcolor", "0x12345678", [](const TTableObjData& t) { return Text(t.Settings.fontcolor); },
         "3430008"},
        {"framelinecolor", "0x12345678",
         [](const TTableObjData& t) { return Text(t.Settings.framelinecolor); }, "305419896"},
        {"hlinecolor", "0x12345678", [](const TTableObjData& t) { return Text(t.Settings.hlinecolor); },
         "305419896"},
        {"leftoff", "0x12345678", [](const TTableObjData& t) { return Text(t.Settings.leftoff); },
         "305419896"},
        {"rightoff", "0x12345678", [](const TTableObjData& t) { return Text(t.Settings.rightoff); },
         "305419896"},
        {"sublinecolor", "0x12345678", [](const TTableObjData& t) { return Text(t.Settings.sublinecolor); },
         "305419896"},
        {"topoff", "0x12345678", [](const TTableObjData& t) { return Text(t.Settings.topoff); }, "305419896"},
        {"vlinecolor", "0x12345678", [](const TTableObjData& t) { return Text(t.Settings.vlinecolor); },
         "305419896"},
        {"imgcolore", "-7", [](const TTableObjData& t) { return Text(t.Displays[1]->imgcolore); },
         "4294967289"},
        {"imgcolors", "-7", [](const TTableObjData& t) { return Text(t.Displays[1]->imgcolors); },
         "4294967289"},
        {"imgsize", "-7", [](const TTableObjData& t) { return Text(t.Displays[1]->imgsize); }, "-7"},
        {"linecolore", "-7", [](const TTableObjData& t) { return Text(t.Displays[1]->linecolore); },
         "4294967289"},
        {"linecolors", "-7", [](const TTableObjData& t) { return Text(t.Displays[1]->linecolors); },
         "4294967289"},
        {"linewidth", "-7", [](const TTableObjData& t) { return Text(t.Displays[1]->linewidth); }, "-7"},
        {"wallcolor1", "-7", [](const TTableObjData& t) { return Text(t.Displays[1]->wallcolor1); },
         "4294967289"},
        {"wallcolor2", "-7", [](const TTableObjData& t) { return Text(t.Displays[1]->wallcolor2); },
         "4294967289"},
        {"axislinetype", "300", [](const TTableObjData& t) { return Text(t.Settings.axislinetype); }, "44"},
        {"axislinewidth", "300", [](const TTableObjData& t) { return Text(t.Settings.axislinewidth); }, "44"},
        {"backtype", "300", [](const TTableObjData& t) { return Text(t.Settings.backtype); }, "44"},
        {"framelinetype", "300", [](const TTableObjData& t) { return Text(t.Settings.framelinetype); }, "44"},
        {"framelinewidth", "300", [](const TTableObjData& t) { return Text(t.Settings.framelinewidth); },
         "44"},
        {"hlinetype", "300", [](const TTableObjData& t) { return Text(t.Settings.hlinetype); }, "44"},
        {"hlinewidth", "300", [](const TTableObjData& t) { return Text(t.Settings.hlinewidth); }, "44"},
        {"hsublinecount", "300", [](const TTableObjData& t) { return Text(t.Settings.hsublinecount); }, "44"},
        {"sublinetype", "300", [](const TTableObjData& t) { return Text(t.Settings.sublinetype); }, "44"},
        {"sublinewidth", "300", [](const TTableObjData& t) { return Text(t.Settings.sublinewidth); }, "44"},
        {"vlinetype", "300", [](const TTableObjData& t) { return Text(t.Settings.vlinetype); }, "44"},
        {"vlinewidth", "300", [](const TTableObjData& t) { return Text(t.Settings.vlinewidth); }, "44"},
        {"vsublinecount", "300", [](const TTableObjData& t) { return Text(t.Settings.vsublinecount); }, "44"},
        {"imgtype", "300", [](const TTableObjData& t) { return Text(t.Displays[1]->imgtype); }, "44"},
        {"inputenablemode", "300",
         [](const TTableObjData& t) { return Text(t.Displays[1]->inputenablemode); }, "44"},
        {"linetype", "300", [](const TTableObjData& t) { return Text(t.Displays[1]->linetype); }, "44"},
        {"walltype", "300", [](const TTableObjData& t) { return Text(t.Displays[1]->walltype); }, "44"},
        {"xdispaxispos", "200", [](const TTableObjData& t) { return Text(t.Displays[1]->xdispaxispos); },
         "-56"},
        {"xdispepos", "200", [](const TTableObjData& t) { return Text(t.Displays[1]->xdispepos); }, "-56"},
        {"xdispspos", "200", [](const TTableObjData& t) { return Text(t.Displays[1]->xdispspos); }, "-56"},
        {"xscalealign", "300", [](const TTableObjData& t) { return Text(t.Displays[1]->xscalealign); }, "44"},
        {"xtitlesize", "200", [](const TTableObjData& t) { return Text(t.Displays[1]->xtitlesize); }, "-56"},
        {"ydispaxispos", "200", [](const TTableObjData& t) { return Text(t.Displays[1]->ydispaxispos); },
         "-56"},
        {"ydispepos", "200", [](const TTableObjData& t) { return Text(t.Displays[1]->ydispepos); }, "-56"},
        {"ydispspos", "200", [](const TTableObjData& t) { return Text(t.Displays[1]->ydispspos); }, "-56"},
        {"yscalealign", "300", [](const TTableObjData& t) { return Text(t.Displays[1]->yscalealign); }, "44"},
        {"ytitlesize", "200", [](const TTableObjData& t) { return Text(t.Displays[1]->ytitlesize); }, "-56"},
        {"bold", "5", [](const TTableObjData& t) { return Text(t.Settings.bold); }, "1"},
        {"italic", "5", [](const TTableObjData& t) { return Text(t.Settings.italic); }, "1"},
        {"changecolor1", "-2", [](const TTableObjData& t) { return Text(t.Displays[1]->changecolor1); }, "1"},
        {"changecolor2", "-2", [](const TTableObjData& t) { return Text(t.Displays[1]->changecolor2); }, "1"},
        {"horzdisp", "-2", [](const TTableObjData& t) { return Text(t.Displays[1]->horzdisp); }, "1"},
        {"stack", "-2", [](const TTableObjData& t) { return Text(t.Displays[1]->stack); }, "1"},
        {"xhidelattice", "-2", [](const TTableObjData& t) { return Text(t.Displays[1]->xhidelattice); }, "1"},
        {"xhidescale", "-2", [](const TTableObjData& t) { return Text(t.Displays[1]->xhidescale); }, "1"},
        {"xinnerscale", "-2", [](const TTableObjData& t) { return Text(t.Displays[1]->xinnerscale); }, "1"},
        {"yhidelattice", "-2", [](const TTableObjData& t) { return Text(t.Displays[1]->yhidelattice); }, "1"},
        {"yhidescale", "-2", [](const TTableObjData& t) { return Text(t.Displays[1]->yhidescale); }, "1"},
        {"yinnerscale", "-2", [](const TTableObjData& t) { return Text(t.Displays[1]->yinnerscale); }, "1"},
        {"backname", "背景の絵", [](const TTableObjData& t) { return Text(t.Settings.backname); },
         "背景の絵"},
        {"imgname", "題名", [](const TTableObjData& t) { return Text(t.Displays[1]->imgname); }, "題名"},
        {"wallname", "題名", [](const TTableObjData& t) { return Text(t.Displays[1]->wallname); }, "題名"},
        {"xscalefmt", "題名", [](const TTableObjData& t) { return Text(t.Displays[1]->xscalefmt); }, "題名"},
        {"xtitle", "題名", [](const TTableObjData& t) { return Text(t.Displays[1]->xtitle); }, "題名"},
        {"yscalefmt", "題名", [](const TTableObjData& t) { return Text(t.Displays[1]->yscalefmt); }, "題名"},
        {"ytitle", "題名", [](const TTableObjData& t) { return Text(t.Displays[1]->ytitle); }, "題名"},
        {"xinc", "1.5e3", [](const TTableObjData& t) { return Text(t.Displays[1]->xinc); }, "1.5e3"},
        {"xmax", "1.5e3", [](const TTableObjData& t) { return Text(t.Displays[1]->xmax); }, "1.5e3"},
        {"xmin", "1.5e3", [](const TTableObjData& t) { return Text(t.Displays[1]->xmin); }, "1.5e3"},
        {"yinc", "1.5e3", [](const TTableObjData& t) { return Text(t.Displays[1]->yinc); }, "1.5e3"},
        {"ymax", "1.5e3", [](const TTableObjData& t) { return Text(t.Displays[1]->ymax); }, "1.5e3"},
        {"ymin", "1.5e3", [](const TTableObjData& t) { return Text(t.Displays[1]->ymin); }, "1.5e3"},
        {"fontsize", "12.7", [](const TTableObjData& t) { return Text(t.Settings.fontsize); }, "12"},
        {"cols", "-3", [](const TTableObjData& t) { return Text(t.Displays[1]->cols); }, "0"},
        {"rows", "4", [](const TTableObjData& t) { return Text(t.Displays[1]->rows); }, "4"},
        {"cole", "-5", [](const TTableObjData& t) { return Text(t.Displays[1]->cole); }, "0"},
        {"rowe", "2", [](const TTableObjData& t) { return Text(t.Displays[1]->rowe); }, "3"},
        {"colname", "-5", [](const TTableObjData& t) { return Text(t.Displays[1]->colname); }, "-4"},
        {"selectcol", "1", [](const TTableObjData& t) { return Text(t.Displays[1]->selectcol); }, "2"},
        {"disptype", "-3", [](const TTableObjData& t) { return Text(t.Displays[1]->disptype); }, "0"},
        {"colcount", "3", [](const TTableObjData& t) { return Text(t.colcount); }, "3"},
        {"rowcount", "7", [](const TTableObjData& t) { return Text(t.rowcount); }, "7"},
    };
    // (The font colour loses its top byte when the record is saved.)
    ASSERT_EQ(cases.size(), 82u);
    // Each check prints its keyword, since the rows share the same source lines and a failure
    // could not otherwise be traced to its row.
    for (const KeywordCase& c : cases) {
        // Index 1 aims at the middle display, so a write that slips to either neighbour can be
        // noticed afterwards. Settings keywords get the same index and must also answer 1, as they
        // change one place whatever the index is.
        const std::int32_t result = Data().SetProperty(c.key, 1, c.value, false);
        EXPECT_EQ(result, 1) << c.key;
        EXPECT_EQ(c.read(Data()), c.expected) << c.key;
        // Setting and looking up must agree on the names: -1 is the lookup's answer for a keyword
        // it does not know.
        EXPECT_NE(TableKeywordSlot(c.key), -1) << c.key;
    }
    // Display 0 and 2 kept their defaults.
    EXPECT_EQ(Data().Displays[0]->xtitle, "");
    EXPECT_EQ(Data().Displays[2]->disptype, 0);
    // This runs after the whole table, so ymin would read "1.5e3" here if its row had written to
    // every display.
    EXPECT_EQ(Data().Displays[2]->ymin, "");
}

// The slot numbers follow the alphabetical order of the 82 keywords, counted from 0: axislinecolor
// is 0, cole is 12 and ytitlesize, the last, is 81. A keyword added in the middle moves the slots
// of those after it, and the numbers here must move along.
TEST_F(TableKeywords, LookupIgnoresCaseButNotExtraLetters) {
    struct Case {
        const char* key;
        std::int32_t slot;
    };
    // The misses sit close to real names: one letter too many, one too few, an empty key, a
    // leading space that is not trimmed, and a full-width letter that does not count as its ASCII
    // form.
    const Case cases[] = {
        {"axislinecolor", 0}, {"cole", 12},    {"fontsize", 17},   {"FontSize", 17},
        {"xtitle", 67},       {"XTITLE", 67},  {"ytitlesize", 81}, {"fontsizex", -1},
        {"xtitl", -1},        {"", -1},        {"z", -1},          {"rowatmouse", -1},
        {" fontsize", -1},    {"ｘtitle", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(TableKeywordSlot(c.key), c.slot) << c.key;
    // An unknown keyword answers 0, meaning nothing was changed, even with index -1, which would
    // otherwise reach every display.
    EXPECT_EQ(Data().SetProperty("nothing", -1, "1", true), 0);
}

// Covers what the big table leaves out: the upper limits, text that is no number, and text that is
// too long.
TEST_F(TableKeywords, ClampsAndWrapsFollowTheKeyword) {
    TTableObjData& d = Data();
    // The upper end of the range: 12 is brought down to 8, just as the table test brings -3 up to
    // 0.
    d.SetProperty("disptype", 0, "12", false);
    EXPECT_EQ(d.Displays[0]->disptype, 8);
    // Text without a leading number counts as 0; it is neither refused nor does it leave the old
    // width in place.
    d.SetProperty("linewidth", 0, "abc", false);
    EXPECT_EQ(d.Displays[0]->linewidth, 0);
    // A 40-character text keeps its first 32 bytes.
    d.SetProperty("xmin", 0, std::string(40, '9'), false);
    EXPECT_EQ(d.Displays[0]->xmin, std::string(32, '9'));
    // The column count stops at 100. It belongs to the record itself, so the index -1 plays no
    // part in it.
    d.SetProperty("colcount", -1, "500", false);
    EXPECT_EQ(d.colcount, 100);
}

// The return value is the number of places changed, which tells a write to all displays from a
// write to one or to none.
TEST_F(TableKeywords, TheDisplayIndexSelectsOneOrAll) {
    TTableObjData& d = Data();
    // Index -1 writes to all three displays, hence the answer 3.
    EXPECT_EQ(d.SetProperty("xtitle", -1, "all", false), 3);
    for (const auto& disp : d.Displays) EXPECT_EQ(disp->xtitle, "all");
    // The last valid index is 2. An index of 5 is not pulled back to it: the answer is 0 and the
    // titles written before must survive, which the loop below confirms.
    EXPECT_EQ(d.SetProperty("xtitle", 5, "none", false), 0);
    for (const auto& disp : d.Displays) EXPECT_EQ(disp->xtitle, "all");
    // A settings keyword ignores the index.
    EXPECT_EQ(d.SetProperty("fontcolor", 5, "255", false), 1);
    // 255 lies below the top byte that this colour loses, so it comes back whole.
    EXPECT_EQ(d.Settings.fontcolor, 255u);
}

TEST_F(TableKeywords, AKeywordSavesRepaintsAndMakesTheMarginsEffective) {
    TTableObjData& d = Data();
    // Cleared first, so that a true value further down can only come from the keyword.
    d.ImageStale = false;
    // The mixed-case spelling must work here as it does in the lookup. Unlike the calls in the
    // other tests that set a known keyword, this one passes true as the last argument, and the
    // reported stream is checked below.
    d.SetProperty("LeftOff", -1, "25", true);
    // Reads the margin in use, not the stored setting: the new offset must have been carried over
    // within the same call.
    EXPECT_EQ(d.MarginLeft, 25);
    EXPECT_TRUE(d.ImageStale);
    EXPECT_EQ(hub.Count("file"), 1) << "the changed stream is reported";
}

}  // namespace
}  // namespace tallisk::test

// The display settings dialog of table parts: its lists, which controls each display type uses,
// the room kept for shown scales, the limits of its numbers, the preview's scale, and the dialog
// writing into the part at once and putting everything back when it is not closed with OK.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>

#include "TableTestEnv.h"
#include "common/Colors.h"
#include "tables/TableConfigRules.h"
#include "tables/forms/TableConfig.h"

namespace tallisk {
namespace {

using Items = std::vector<std::string>;

// Start lists begin with the first column or row, so their index is its number. End, name and
// selection lists have an extra entry in front: index 0 means the last one or none, and column n
// stands at n + 1.
TEST(TableConfigRules, ColumnAndRowListsNameEveryColumnAndRow) {
    EXPECT_EQ(ColumnStartItems(3), (Items{"D0", "D1", "D2"}));
    EXPECT_EQ(ColumnEndItems(3), (Items{"最後", "D0", "D1", "D2"}));
    EXPECT_EQ(ColumnNameItems(3), (Items{"なし", "D0", "D1", "D2"}));
    EXPECT_EQ(SelectColumnItems(3), (Items{"なし", "D0 > 0", "D1 > 0", "D2 > 0"}));
    EXPECT_EQ(RowStartItems(2), (Items{"0", "1"}));
    EXPECT_EQ(RowEndItems(2), (Items{"最後", "0", "1"}));
}

TEST(TableConfigRules, AnEndBeforeItsStartMovesJustPastIt) {
    // (start index, end index in the list headed by "最後") -> end index
    const std::array<std::array<std::int32_t, 3>, 5> cases{
        {{2, 2, 3}, {2, 1, 3}, {2, 0, 0}, {0, 3, 3}, {1, 3, 3}}};
    // Start 2 is D2, but end 2 is D1 because of the extra first entry, so the end moves to 3,
    // which is D2. End 0 stays, since the last column cannot come before any start, and an end
    // already past its start is left alone.
    for (const auto& [start, end, expected] : cases)
        EXPECT_EQ(AdjustedEndIndex(start, end), expected) << start << "," << end;
}

TEST(TableConfigRules, FixedListsReadAsTheProgramSaysThem) {
    EXPECT_EQ(LineStyleItems(),
              (Items{"表示しない", "実線 -----------", "破線 - - - - - - -", "点線 ・・・・・・・・・・・",
                     "一点鎖線\u3000-- ・ --", "二点鎖線\u3000-- ・・ -"}));
    // Picture names follow the fixed entries, so the first picture has index 6 here and index 2 in
    // the image list. A new fixed entry would shift these indexes.
    EXPECT_EQ(BackgroundItems({"Pic"}),
              (Items{"表示しない （透明）", "１色で表示", "上からｸﾞﾗﾃﾞｰｼｮﾝ", "左からｸﾞﾗﾃﾞｰｼｮﾝ",
                     "左上からｸﾞﾗﾃﾞｰｼｮﾝ", "右上からｸﾞﾗﾃﾞｰｼｮﾝ", "Pic"}));
    // The space at the end of the second entry belongs to the text.
    EXPECT_EQ(ImageItems({"Pic"}), (Items{"表示しない (透明)", "指定色で塗る ", "Pic"}));
}

TEST(TableConfigRules, CaptionsFollowTheDisplayType) {
    const Items outside{"表示しない", "最小未満を塗る", "最大超過を塗る", "範囲外を塗る"};
    // These three types have no line to style, so the same list chooses which values outside the
    // limits are filled. It has four entries against six line styles, which matters when a stored
    // line type is carried over to them.
    for (const std::int32_t type : {0, 7, 8}) {
        const TTypeCaptions c = CaptionsForType(type);
        EXPECT_EQ(c.lineLabel, "範囲外色");
        EXPECT_EQ(c.lineItems, outside);
        EXPECT_EQ(c.hideScale, "値を表示しない");
        EXPECT_EQ(c.hideLattice, "格子を表示しない");
        EXPECT_EQ(c.xAlignItems, (Items{"上側", "中央", "下側"}));
    }
    // Type 6 shares the line styles with the charts but gives the two hide boxes captions of its
    // own; its lattice box even stands for using the values of the first row.
    const TTypeCaptions time = CaptionsForType(6);
    EXPECT_EQ(time.lineLabel, "線の種類");
    EXPECT_EQ(time.lineItems, LineStyleItems());
    EXPECT_EQ(time.hideScale, "ﾃﾞｰﾀ名を表示しない");
    EXPECT_EQ(time.hideLattice, "先頭行の値を使用");
    for (const std::int32_t type : {1, 2, 3, 4, 5}) {
        const TTypeCaptions c = CaptionsForType(type);
        EXPECT_EQ(c.lineLabel, "線の種類");
        EXPECT_EQ(c.hideScale, "目盛りを表示しない");
        EXPECT_EQ(c.xAlignItems, (Items{"左詰め", "中央", "右詰め"}));
    }
}

TEST(TableConfigRules, EachControlIsUsedByItsDisplayTypes) {
    struct Case {
        TTypeControl control;
        // The position in the string is the type. For example, "011100000" for Stack enables it
        // for types 1, 2 and 3.
        const char* enabled;  // one character per type 0..8
    };
    const Case cases[] = {
        {TTypeControl::ColumnName, "111100000"},   {TTypeControl::ChangeColor1, "011111001"},
        {TTypeControl::ChangeColor2, "011110101"}, {TTypeControl::LineWidth, "011111101"},
        {TTypeControl::XInnerScale, "011101101"},  {TTypeControl::YHideScale, "111101111"},
        {TTypeControl::XScaleFormat, "011101111"}, {TTypeControl::Stack, "011100000"},
        {TTypeControl::XMin, "011101000"},         {TTypeControl::XAxisPos, "011101100"},
        {TTypeControl::YInc, "111101011"},         {TTypeControl::YAxisPos, "011111100"},
    };
    // All cases share one loop, so the message carries the control's number and the type to show
    // which pair failed.
    for (const Case& c : cases)
        for (std::int32_t type = 0; type < 9; ++type)
            EXPECT_EQ(ControlEnabled(c.control, type), c.enabled[type] == '1')
                << "control " << static_cast<int>(c.control) << " type " << type;
}

TEST(TableConfigRules, ShownScalesGetRoomOnChartsOnly) {
    struct Case {
        std::int32_t type;
        std::uint8_t xhide, yhide;
        std::int8_t xs, xe, ys, ye;
    };
    // One shown scale is enough to shrink both directions to 10..90. Types 0, 4 and 7 keep 0..100
    // even with both scales shown.
    const Case cases[] = {
        {1, 1, 1, 0, 100, 0, 100}, {1, 0, 1, 10, 90, 10, 90}, {1, 1, 0, 10, 90, 10, 90},
        {0, 0, 0, 0, 100, 0, 100}, {4, 0, 0, 0, 100, 0, 100}, {7, 0, 0, 0, 100, 0, 100},
    };
    for (const Case& c : cases) {
        TTableDisplay d;
        d.disptype = c.type;
        d.xhidescale = c.xhide;
        d.yhidescale = c.yhide;
        d.xdispepos = 100;
        d.ydispepos = 100;
        KeepScaleRoom(d);
        // Both sides are widened to int so that the four positions compare as arrays of one type.
        const std::array<int, 4> positions{d.xdispspos, d.xdispepos, d.ydispspos, d.ydispepos};
        const std::array<int, 4> expected{c.xs, c.xe, c.ys, c.ye};
        EXPECT_EQ(positions, expected) << "type " << c.type;
    }
    // The two directions are judged separately: x no longer starts at 0 and keeps its 5, while y
    // still has the full 0..100 and moves to 10.
    TTableDisplay moved;
    moved.disptype = 1;
    moved.xdispspos = 5;
    moved.xdispepos = 100;
    moved.ydispepos = 100;
    KeepScaleRoom(moved);
    EXPECT_EQ(moved.xdispspos, 5) << "positions set by hand stay";
    EXPECT_EQ(moved.ydispspos, 10);
}

TEST(TableConfigRules, NumbersAndPreviewScale) {
    EXPECT_EQ(ClampToSignedByte(150), 127);
    EXPECT_EQ(ClampToSignedByte(999), 127);
    EXPECT_EQ(ClampToSignedByte(-50), -50);
    EXPECT_EQ(ClampToSignedByte(-200), -128);
    EXPECT_EQ(ColorComboIndex(0x00FF00), 2);
    EXPECT_EQ(ColorComboIndex(0x808080), 8);
    // 800 / 249 is 3.21 and 200 / 201 is about 1. The larger ratio is taken so that the whole part
    // fits the preview.
    const TPreviewScale wide = PreviewScale(800, 200, 249, 201);
    EXPECT_NEAR(wide.partPerPreview, 3.21, 0.005);
    EXPECT_FALSE(wide.nearest) << "a reduction samples bilinearly";
    // Here the width allows 249 / 100 = 2.49 and the height 201 / 50 = 4.02, so the width limits
    // the enlargement. partPerPreview is the inverse, about 0.4, hence the division in the check.
    const TPreviewScale small = PreviewScale(100, 50, 249, 201);
    EXPECT_NEAR(1 / small.partPerPreview, 2.49, 0.005);
    EXPECT_TRUE(small.nearest) << "an enlargement keeps its pixels sharp";
}

// The dialog edits the fixture's own table of three columns and four rows. The constructor leaves
// it closed, so a test can prepare the records first and then call show, which fills the controls
// from them.
class TableConfigForm : public test::TableEnv {
protected:
    TableConfigForm() {
        AddTable(200, 100);
        data().SetSize(3, 4, false);
        dialog.Data = &data();
    }
    // Hiding comes first because this body runs before the dialog member and the base fixture are
    // destroyed, so the dialog closes while its data still exists.
    ~TableConfigForm() override { dialog.hide(); }
    TTableObjData& data() { return *TableData(*table); }
    template <class T>
    T* Get(const char* name) {
        // static_cast checks nothing, so T must be the real type of the named control or one of
        // its bases.
        return static_cast<T*>(dialog.Control(name));
    }
    Items ItemsOf(const char* name) {
        Items items;
        auto* box = Get<QComboBox>(name);
        for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
        return items;
    }
    // The settings and then every display in order go into one byte list, so a changed field, a
    // different order and a different number of displays all make two results unequal.
    std::vector<std::uint8_t> Stored() {
        const auto settings = data().Settings.ToBytes();
        std::vector<std::uint8_t> bytes(settings.begin(), settings.end());
        for (const auto& d : data().Displays) {
            const auto b = d->ToBytes();
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        return bytes;
    }

    TTableConfigF dialog{nullptr};
};

TEST_F(TableConfigForm, ClosingWithoutOkPutsEveryRecordBack) {
    // The second display has another type than the first will get, so moving and deleting act on
    // records that differ.
    data().Displays.push_back(std::make_unique<TTableDisplay>(TTableDisplay::Defaults()));
    data().Displays[1]->disptype = 3;
    const auto before = Stored();
    dialog.show();
    Get<QCheckBox>("BoldTextCBox")->setChecked(true);
    dialog.ChooseType(1);
    // Adding makes three displays, so tab 2 exists when it is selected and deleted below, which
    // brings the count back to two.
    dialog.AddDisplay();
    dialog.MoveDisplay(-1);
    dialog.DisplayTabs()->setCurrentIndex(2);
    dialog.DeleteDisplay();
    dialog.ResetToDefaults();
    // Without this check the test would also pass if none of the steps above had changed anything.
    ASSERT_NE(Stored(), before) << "the changes went into the part at once";
    dialog.reject();
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(data().Displays.size(), 2u);
}

TEST_F(TableConfigForm, OkKeepsTheChanges) {
    dialog.show();
    Get<QCheckBox>("ItalicTextCBox")->setChecked(true);
    dialog.ChooseType(3);
    dialog.Keep();
    EXPECT_EQ(data().Settings.italic, 1);
    EXPECT_EQ(data().Displays[0]->disptype, 3);
    // The mask asks for every bit of DirtyAll and leaves any other flag free.
    EXPECT_EQ(table->DirtyFlags & DirtyAll, DirtyAll);
}

TEST_F(TableConfigForm, ListsNameTheTablesColumnsAndRows) {
    dialog.show();
    EXPECT_EQ(ItemsOf("ColSComboBox"), (Items{"D0", "D1", "D2"}));
    EXPECT_EQ(ItemsOf("ColEComboBox"), (Items{"最後", "D0", "D1", "D2"}));
    EXPECT_EQ(ItemsOf("SelectComboBox"), (Items{"なし", "D0 > 0", "D1 > 0", "D2 > 0"}));
    // The four rows come from SetSize(3, 4) in the fixture, so the list runs to 3 behind its first
    // entry.
    EXPECT_EQ(ItemsOf("RowEComboBox"), (Items{"最後", "0", "1", "2", "3"}));
    EXPECT_EQ(dialog.DisplayTabs()->tabText(0).toStdString(), "表示 1");
}

TEST_F(TableConfigForm, AStartPastTheEndMovesTheEnd) {
    dialog.show();
    // The end is set first, because it is the later change of the start that has to push it. End
    // index 2 is D1 and start index 2 is D2, so the end becomes index 3.
    Get<QComboBox>("ColEComboBox")->setCurrentIndex(2);  // D1
    Get<QComboBox>("ColSComboBox")->setCurrentIndex(2);  // D2
    EXPECT_EQ(Get<QComboBox>("ColEComboBox")->currentText().toStdString(), "D2");
    EXPECT_EQ(data().Displays[0]->cols, 2);
    // The list index is stored as it is, so cole is one more than the last shown column: 3 means
    // up to D2, and 0 means the last column, however many there are.
    EXPECT_EQ(data().Displays[0]->cole, 3);
    Get<QComboBox>("ColEComboBox")->setCurrentIndex(0);
    EXPECT_EQ(data().Displays[0]->cole, 0) << "\"最後\" is never moved";
}

TEST_F(TableConfigForm, ShowingAScaleOfALineChartGivesItRoom) {
    TTableDisplay& d = *data().Displays[0];
    // The type is set before the hide flags and positions, so that a change of type cannot
    // overwrite the values the test starts from.
    data().SetDisplayType(d, 1);
    d.xhidescale = d.yhidescale = 1;
    d.xdispspos = d.ydispspos = 0;
    d.xdispepos = d.ydispepos = 100;
    dialog.show();
    // Any change makes the dialog write into the record. This one has nothing to do with scales,
    // so the positions must stay at 0..100.
    Get<QCheckBox>("InputEnable2CheckBox")->setChecked(true);
    EXPECT_EQ(d.xdispspos, 0) << "both scales hidden: no room needed";
    EXPECT_EQ(d.inputenablemode, 1);
    Get<QCheckBox>("XHideScaleCheckBox")->setChecked(false);
    const std::array<int, 4> positions{d.xdispspos, d.xdispepos, d.ydispspos, d.ydispepos};
    EXPECT_EQ(positions, (std::array<int, 4>{10, 90, 10, 90}));
    // The new positions must also reach the edit boxes; otherwise a box would still show 0 beside
    // a stored 10.
    EXPECT_EQ(Get<QSpinBox>("XDispSPosEdit")->value(), 10);
}

TEST_F(TableConfigForm, TheTypeChoosesCaptionsAndLowersAStoredLineType) {
    // 5 is the last of the six line styles but lies beyond the four choices of a table display, so
    // showing the dialog lowers it to 3, the last of those.
    data().Displays[0]->linetype = 5;
    data().Displays[0]->linecolors = 0x808080;
    dialog.show();
    EXPECT_EQ(data().Displays[0]->linetype, 3) << "a table display has four choices";
    EXPECT_EQ(Get<QLabel>("LabelLineType")->text().toStdString(), "範囲外色");
    EXPECT_EQ(Get<QComboBox>("LineColorSCBox")->currentIndex(), 8);
    EXPECT_FALSE(Get<QWidget>("StackCheckBox")->isEnabled());
    // The button's number is one more than the type it chooses, so ChartTypeBtn2 gives type 1.
    Get<QAbstractButton>("ChartTypeBtn2")->click();
    EXPECT_EQ(data().Displays[0]->disptype, 1);
    EXPECT_EQ(Get<QLabel>("LabelLineType")->text().toStdString(), "線の種類");
    EXPECT_EQ(ItemsOf("LineComboBox"), LineStyleItems());
    EXPECT_TRUE(Get<QWidget>("StackCheckBox")->isEnabled());
}

TEST_F(TableConfigForm, SignedByteFieldsAreHeldToTheirRange) {
    dialog.show();
    // The fields hold a signed byte. Without the limit 150 would wrap round to -106 and 999 to
    // -25; -50 fits and is stored unchanged.
    Get<QSpinBox>("YDispAxisPosEdit")->setValue(150);
    Get<QSpinBox>("YTitleSizeEdit")->setValue(999);
    Get<QSpinBox>("XDispAxisPosEdit")->setValue(-50);
    EXPECT_EQ(data().Displays[0]->ydispaxispos, 127);
    EXPECT_EQ(data().Displays[0]->ytitlesize, 127);
    EXPECT_EQ(data().Displays[0]->xdispaxispos, -50);
}

TEST_F(TableConfigForm, AMissingFontKeepsItsName) {
    data().Settings.fontname = "存在しない書体";
    dialog.show();
    // Ticking another box makes the dialog write its settings. The name must survive that although
    // no such font is installed to be chosen.
    Get<QCheckBox>("BoldTextCBox")->setChecked(true);
    EXPECT_EQ(data().Settings.fontname, "存在しない書体");
    EXPECT_EQ(data().Settings.bold, 1);
}

TEST_F(TableConfigForm, TheHundredthDisplayIsTheLast) {
    while (data().Displays.size() < 100)
        data().Displays.push_back(std::make_unique<TTableDisplay>(TTableDisplay::Defaults()));
    dialog.show();
    // At 100 displays adding does nothing, so the count below stays the same.
    dialog.AddDisplay();
    EXPECT_EQ(data().Displays.size(), 100u);
    // Deleting the last tab leaves index 99 without a display, so the selection has to step back
    // to 98.
    dialog.DisplayTabs()->setCurrentIndex(99);
    dialog.DeleteDisplay();
    EXPECT_EQ(data().Displays.size(), 99u);
    EXPECT_EQ(dialog.DisplayTabs()->currentIndex(), 98) << "the new last tab";
}

TEST_F(TableConfigForm, TheLastDisplayIsNeverDeleted) {
    dialog.show();
    // A part keeps at least one display, which code reading Displays[0], as this fixture does,
    // relies on.
    dialog.DeleteDisplay();
    EXPECT_EQ(data().Displays.size(), 1u);
}

TEST_F(TableConfigForm, ThePreviewShowsThePartInItsBox) {
    data().Settings.backtype = 1;
    data().Settings.backcolor1 = 0xFF0000;
    data().Displays[0]->walltype = 0;
    // The margins are widened to 20 so that preview row 45, about 6 rows into the enlarged part,
    // shows the background and not the display. ApplyMargins follows because the offsets have just
    // changed.
    data().Settings.leftoff = data().Settings.topoff = 20;
    data().ApplyMargins();
    dialog.show();
    const QImage preview = dialog.Preview();
    ASSERT_EQ(preview.size(), QSize(249, 201));
    // A 200 x 100 part is enlarged 1.245 times, centred: rows 38..162 across the whole width; its
    // red background shows in the margins.
    EXPECT_EQ(preview.pixelColor(2, 45).rgb(), QColor(255, 0, 0).rgb());
    EXPECT_EQ(preview.pixelColor(246, 45).rgb(), QColor(255, 0, 0).rgb());
    // Rows 5 and 196 lie above and below the enlarged part, where the dialog's own face colour
    // must show.
    const QColor face = dialog.palette().color(QPalette::Button);
    EXPECT_EQ(preview.pixelColor(124, 5).rgb(), face.rgb());
    EXPECT_EQ(preview.pixelColor(124, 196).rgb(), face.rgb());
}

}  // namespace
}  // namespace tallisk

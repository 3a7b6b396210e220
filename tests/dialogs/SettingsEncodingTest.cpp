// The settings dialog's controls without any window: how each stored value shows and what the
// control stores back, and the board size list.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <string>

#include "TempBlockCache.h"
#include "board/QzExe.h"
#include "dialogs/BoardSize.h"
#include "dialogs/SettingsControls.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace tallisk {
namespace {

// Exercises the settings controls against a live engine, the helper functions behind the dialog's
// lists, and the resizing of a board. The fixture finds a control by name, fills a TControlValue
// from the engine and hands it, changed or not, back to Edit, so a test sees both what shows and
// what gets stored. The steps of one test share one engine, so a value stored early is still there
// later on. The list tests call plain functions, while BoardResize builds a small part tree for
// ChangeBoardSize.
class SettingsEncoding : public ::testing::Test {
protected:
    // What the control shows for the engine's value now.
    TControlValue Shown(const char* name) {
        const TSettingControl* c = FindSettingControl(name);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in this function; the test therefore goes on and the pointer is checked again
        // below.
        EXPECT_NE(c, nullptr) << name;
        TControlValue v;
        if (c) c->Fill(engine, v);
        return v;
    }
    // The control shown, then copied back unchanged (as any other control's edit does).
    TControlValue RoundTrip(const char* name) {
        TControlValue v = Shown(name);
        if (const TSettingControl* c = FindSettingControl(name)) c->Edit(engine, v);
        return v;
    }
    // Starts from what the control shows, so that only the entry differs from an unchanged copy
    // back. The name must be one FindSettingControl knows.
    void Choose(const char* name, std::int32_t entry) {
        TControlValue v = Shown(name);
        v.Entry = entry;
        FindSettingControl(name)->Edit(engine, v);
    }
    void Type(const char* name, const std::string& text) {
        TControlValue v = Shown(name);
        v.Text = text;
        FindSettingControl(name)->Edit(engine, v);
    }

    // Declared before the engine, so it is constructed first and still exists while the engine is
    // destroyed.
    platform::HeadlessUi ui;
    TQzExeDM engine;
};

TEST_F(SettingsEncoding, HintDelayEntriesMapToMilliseconds) {
    // Indexed by list entry: steps of 200 ms up to 1000, then steps of 1000 ms. The loop below
    // runs over exactly these 14 values.
    const std::int32_t delays[] = {200,  400,  600,  800,  1000, 2000, 3000,
                                   4000, 5000, 6000, 7000, 8000, 9000, 10000};
    for (std::int32_t entry = 0; entry < 14; ++entry) {
        Choose("HintDispTimeCBox", entry);
        EXPECT_EQ(engine.Settings.HintDelay, delays[entry]) << "entry " << entry;
        // The way back: the delay just stored must show as the same entry.
        EXPECT_EQ(Shown("HintDispTimeCBox").Entry, entry) << "delay " << delays[entry];
    }
}

// Values the lists cannot show: what shows, and what any edit then stores.
TEST_F(SettingsEncoding, StoredValuesOutsideTheListsShowAndStoreAsDocumented) {
    const struct {
        const char* control;
        // Writes the engine's field directly, since no choice in the control could produce such a
        // value.
        std::function<void(TQzExeDM&)> store;
        std::int32_t entry;
        std::function<std::int32_t(const TQzExeDM&)> read;
        // The value after an unchanged round trip. An idle alpha of 100, for example, shows as
        // entry 4 and comes back as 128, and a bar display of 0x103 loses its 0x100 and comes back
        // as 3.
        std::int32_t stored;
    } cases[] = {
        // A hint level the list has no entry for stays until another entry is chosen.
        {"HintDispComboBox", [](TQzExeDM& e) { e.Settings.HintLevel = 9; }, 0,
         [](const TQzExeDM& e) { return e.Settings.HintLevel; }, 9},
        {"EraseBtnActionCBox", [](TQzExeDM& e) { e.EraseButtonAction = 5; }, 0,
         [](const TQzExeDM& e) { return e.EraseButtonAction; }, 0},
        {"ToolNotSelectTrRateComboBox", [](TQzExeDM& e) { e.IdleButtonAlpha = 100; }, 4,
         [](const TQzExeDM& e) { return e.IdleButtonAlpha; }, 128},
        {"StartToolBtnCBox", [](TQzExeDM& e) { e.StartTool = 11; }, 2,
         [](const TQzExeDM& e) { return e.StartTool; }, 5},
        {"SendBackImageTImeCBox", [](TQzExeDM& e) { e.Settings.NetSendBackInterval = 700; }, 2,
         [](const TQzExeDM& e) { return e.Settings.NetSendBackInterval; }, 500},
        {"PauseReciveAfterActionTimeCBox", [](TQzExeDM& e) { e.Settings.NetPauseAfterAction = 7; }, 5,
         [](const TQzExeDM& e) { return e.Settings.NetPauseAfterAction; }, 10},
        {"TimeOutCheckTimeCBox", [](TQzExeDM& e) { e.Settings.NetTimeoutSeconds = 0; }, 2,
         [](const TQzExeDM& e) { return e.Settings.NetTimeoutSeconds; }, 10},
        {"ToolDispCBox", [](TQzExeDM& e) { e.BarDisplay = 0x100 | 3; }, 3,
         [](const TQzExeDM& e) { return e.BarDisplay; }, 3},
    };
    for (const auto& c : cases) {
        c.store(engine);
        EXPECT_EQ(RoundTrip(c.control).Entry, c.entry) << c.control;
        EXPECT_EQ(c.read(engine), c.stored) << c.control;
    }
    // The level is still 9 from the first case; an entry that is really chosen replaces it.
    Choose("HintDispComboBox", 3);
    EXPECT_EQ(engine.Settings.HintLevel, 3);
}

TEST_F(SettingsEncoding, TypedNumbersAndPorts) {
    // Digits at the start count and the rest is dropped; a text without a leading number stores 0.
    Type("RecOrMailFPSEdit", "12fps");
    EXPECT_EQ(engine.Settings.MovieFps, 12);
    Type("RecOrMailFPSEdit", "abc");
    EXPECT_EQ(engine.Settings.MovieFps, 0);
    // The word for endless looping is stored as 0, the same as any text without a number.
    Type("RecOrMailLoopCountCBox", "連続");
    EXPECT_EQ(engine.Settings.LoopCount, 0);
    Type("RecOrMailLoopCountCBox", "7");
    EXPECT_EQ(engine.Settings.LoopCount, 7);
    EXPECT_EQ(Shown("RecOrMailLoopCountCBox").Text, "7");
    // Only ports a socket can take are stored; anything else keeps the port there was.
    const struct {
        const char* typed;
        // The rows depend on their order: 65535 from the second row has to survive the four
        // refused texts after it, until "8080x" stores its leading 8080.
        std::int32_t stored;
    } ports[] = {{"1", 1},      {"65535", 65535}, {"0", 65535},   {"65536", 65535},
                 {"-5", 65535}, {"", 65535},      {"8080x", 8080}};
    for (const auto& p : ports) {
        Type("NetPortNo2Edit", p.typed);
        EXPECT_EQ(engine.Settings.NetPorts[2], p.stored) << "typed \"" << p.typed << "\"";
    }
}

TEST_F(SettingsEncoding, FlagWordBitsFollowTheirBoxesAndLeaveTheOthers) {
    // Bits 8 and 9 belong to other settings and are set beforehand to show that editing bit 5
    // keeps them.
    engine.MiscFlags = (1 << 8) | (1 << 9);
    TControlValue v = Shown("SkipFileDragDialogCBox");
    v.Checked = false;  // inverted: the choice dialog for dropped files shows
    FindSettingControl("SkipFileDragDialogCBox")->Edit(engine, v);
    EXPECT_EQ(engine.MiscFlags, (1 << 8) | (1 << 9) | (1 << 5));
    v.Checked = true;
    FindSettingControl("SkipFileDragDialogCBox")->Edit(engine, v);
    EXPECT_EQ(engine.MiscFlags, (1 << 8) | (1 << 9));

    // The first word spans the UI flags and the media flags.
    engine.UiFlags = 0;
    // With the UI flags at 0 the select-tool box still shows ticked, so it is inverted too; 0x10
    // is what ticks the SendToEvanoteCBox box.
    engine.Settings.MediaFlags = 0x10;
    EXPECT_FALSE(Shown("NotCloseTextEditCBox").Checked);
    EXPECT_TRUE(Shown("SendToEvanoteCBox").Checked);
    EXPECT_TRUE(Shown("UseSelectToolClcikCBox").Checked);
    v = Shown("NotCloseTextEditCBox");
    v.Checked = true;
    FindSettingControl("NotCloseTextEditCBox")->Edit(engine, v);
    // 0x50 is the 0x10 from before plus 0x40, the bit of the box just ticked.
    EXPECT_EQ(engine.Settings.MediaFlags, 0x50);
    v = Shown("UseSelectToolClcikCBox");
    v.Checked = false;
    FindSettingControl("UseSelectToolClcikCBox")->Edit(engine, v);
    // Unticking the inverted box sets its bit, 0x20, in the UI flags.
    EXPECT_EQ(engine.UiFlags, 0x20);
}

TEST(SettingsEncodings, ListsTheDialogEncodesItself) {
    // Entries 2 and 3 are swapped against the mode numbers: entry 2 stands for mode 3 and entry 3
    // for mode 2.
    const std::int32_t modes[] = {0, 1, 3, 2};
    for (std::int32_t entry = 0; entry < 4; ++entry) {
        EXPECT_EQ(PageBackModeOfEntry(entry), modes[entry]);
        EXPECT_EQ(PageBackEntryOfMode(modes[entry]), entry);
    }
    EXPECT_EQ(WindowModeOfEntry(1), 4);
    EXPECT_EQ(WindowEntryOfMode(2), 2);
    // A mode without an entry shows as the first one.
    EXPECT_EQ(WindowEntryOfMode(7), 0);
    // Ticking the page box while the zoom box is ticked leaves only the page box: mode 2.
    EXPECT_EQ(WheelModeAfterClick(true, true, true), 2);
    EXPECT_EQ(WheelModeAfterClick(true, false, true), 0);
    EXPECT_EQ(WheelModeAfterClick(false, false, false), 1);
    bool page = false, zoom = false;
    WheelBoxesOfMode(5, page, zoom);
    EXPECT_TRUE(page);
    EXPECT_FALSE(zoom);
}

TEST(SettingsEncodings, ChosenFoldersBecomeRelativeToTheBaseFolderOrTheDesktop) {
    const std::string base = "/home/u/Documents/Tallisk", desktop = "/home/u/Desktop";
    const struct {
        // The base folder is matched without regard to letter case, but the part below it is
        // stored as chosen: "/HOME/u/Documents/tallisk/Sub" becomes "./Sub". The desktop itself is
        // stored as an empty text.
        std::string chosen, stored;
    } cases[] = {
        {base, "."},
        {base + "/sub/two", "./sub/two"},
        {"/HOME/u/Documents/tallisk/Sub", "./Sub"},
        {desktop, ""},
        // A neighbour whose name only begins like the base folder is not below it.
        {base + "2/x", base + "2/x"},
        {"/srv/boards", "/srv/boards"},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderTextForChosen(c.chosen, base, desktop), c.stored) << c.chosen;
}

TEST(BoardSizeList, MonitorsFixedSizesAndTheCustomEntry) {
    EXPECT_EQ(MonitorSizeEntry({1920, 1080}), "1920x1080 (全画面)");
    // This larger monitor is offered at half its width and height, 3840 / 2 by 2160 / 2.
    EXPECT_EQ(MonitorSizeEntry({3840, 2160}), "1920x1080 (1/2画面)");
    const TBoardSizeList list = BuildBoardSizeList({{1920, 1080}}, 800, 600);
    // One monitor entry at index 0, sixteen fixed sizes at 1 to 16 and the custom entry at 17.
    ASSERT_EQ(list.Entries.size(), 18u);
    EXPECT_EQ(list.Entries[16], "1260x1782 (縦用紙)");
    EXPECT_EQ(list.Entries[17], "800x600 (ｶｽﾀﾑ設定)");
    // 800x600 fits both a fixed size and the custom entry; the fixed size is selected.
    EXPECT_EQ(list.Entries[static_cast<std::size_t>(list.Selected)], "800x600");
    const TBoardSizeList custom = BuildBoardSizeList({{1920, 1080}}, 777, 555);
    EXPECT_EQ(custom.Selected, 17);
    EXPECT_EQ(custom.Entries[17], "777x555 (ｶｽﾀﾑ設定)");
    // The monitor's own entry comes before the fixed size of the same numbers.
    EXPECT_EQ(BuildBoardSizeList({{1024, 768}}, 1024, 768).Selected, 0);

    std::int32_t w = 0, h = 0;
    ParseBoardSizeEntry("1280x720 (ワイド)", w, h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // Without an "x" the single number is also taken as the height, replacing the 720 from before.
    ParseBoardSizeEntry("640", w, h);
    EXPECT_EQ(h, 640);
    // With one monitor, entry 0 gives monitor 1, counted from 1; entry 1 is already a fixed size
    // and gives 0.
    EXPECT_EQ(FullScreenMonitorOfEntry(0, 1), 1);
    EXPECT_EQ(FullScreenMonitorOfEntry(1, 1), 0);
    // Both sizes are 4:3 (800 * 768 = 600 * 1024), so nothing has to be asked; 1280x720 has other
    // proportions.
    EXPECT_FALSE(ResizeNeedsQuestion(800, 600, 1024, 768));
    EXPECT_TRUE(ResizeNeedsQuestion(800, 600, 1280, 720));
}

class BoardResize : public ::testing::Test {
protected:
    BoardResize() : cache_(Folder()) {
        root_ = std::make_unique<TObj>(nullptr, "board", KindControl, 0);
        root_->Width = 800;
        root_->Height = 600;
        root_->InsertPage(0, "", -1);
        // A part of 100 x 100 at the board's centre and one at (100, 0).
        for (const double x : {0.0, 100.0}) {
            // Made under the root and kept in no variable; the tests reach the parts through the
            // root's Children.
            auto* part = new TObj(root_.get(), "p", KindControl, 0);
            part->Width = part->Height = 100;
            part->X = x;
            part->ApplyX(false, nullptr);
        }
    }
    static std::string Folder() {
        std::string pattern = platform::SystemTempFolder() + "/tallisk-size-XXXXXX";
        // mkdtemp writes the final name over the X's in the string's own buffer, so the pattern
        // must be writable; on failure the folder is an empty text.
        return ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    // Index 0 is the part at the centre and index 1 the one at x = 100, in the order they were
    // made.
    TObj& Part(std::size_t i) { return *root_->Children[i]; }

    platform::HeadlessUi ui_;
    test::TempBlockCache cache_;
    // Declared last, so the board is destroyed before the cache and the headless UI.
    std::unique_ptr<TObj> root_;
};

TEST_F(BoardResize, MarginsScaleByTheSmallerRatioAndCentre) {
    // The ratios are 1280 / 800 = 1.6 and 720 / 600 = 1.2. The smaller one applies to both
    // directions, so 100 becomes 120 and the proportions stay.
    ChangeBoardSize(*root_, 1280, 720, TResizeChoice::Margins);
    EXPECT_EQ(root_->Width, 1280);
    EXPECT_EQ(root_->Height, 720);
    // Size times scale is compared, so the check holds whichever of the two the resize changes.
    EXPECT_NEAR(Part(0).Width * Part(0).GetScaleX(), 120, 1);
    EXPECT_NEAR(Part(0).Height * Part(0).GetScaleY(), 120, 1);
    EXPECT_NEAR(Part(0).X, 0, 0.5);
    EXPECT_NEAR(Part(1).X, 120, 0.5);
}

TEST_F(BoardResize, ScalingStretchesToTheNewProportions) {
    // Each direction takes its own ratio here: 100 * 1.6 = 160 across and 100 * 1.2 = 120 down.
    ChangeBoardSize(*root_, 1280, 720, TResizeChoice::Scale);
    EXPECT_EQ(root_->Width, 1280);
    EXPECT_EQ(root_->Height, 720);
    EXPECT_NEAR(Part(0).Width * Part(0).GetScaleX(), 160, 1);
    EXPECT_NEAR(Part(0).Height * Part(0).GetScaleY(), 120, 1);
    EXPECT_NEAR(Part(1).X, 160, 0.5);
}

}  // namespace
}  // namespace tallisk

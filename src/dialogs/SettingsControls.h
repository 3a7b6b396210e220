#pragma once
// The settings dialog's controls apart from their widgets: one table that says, per control, on
// which tab it sits, what it shows and how its value and the board's setting turn into each other.
// The dialog builds its widgets from the table, fills them with `Fill` and copies every control
// back with `Edit` whenever one changes; tests run the same table without any window.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/NumberText.h"

namespace tallisk {

class TQzExeDM;

// The six tabs, in their order.
enum TSettingsTab : std::int32_t { TabBasic, TabSettings1, TabFolders, TabFiles, TabMail, TabSharing };
inline constexpr const char* SettingsTabCaptions[] = {"基本設定", "設定1",  "ﾌｫﾙﾀﾞ等",
                                                      "ﾌｧｲﾙ",     "メール", "共有"};

enum class TControlKind {
    Check,  // a check box: Checked
    List,   // a drop-down list of fixed entries: Entry
    Combo,  // a drop-down list that takes typed text too: Text
    Edit,   // a line of text: Text
};

// What a control shows.
struct TControlValue {
    bool Checked = false;
    std::int32_t Entry = -1;
    std::string Text;
};

struct TSettingControl {
    const char* Name;
    TSettingsTab Tab;
    TControlKind Kind;
    // A check box's caption, or the label in front of the other controls (empty: none).
    std::string Caption;
    std::vector<std::string> Items;
    std::function<void(TQzExeDM&, TControlValue&)> Fill;
    std::function<void(TQzExeDM&, const TControlValue&)> Edit;
    // Shown greyed out: the value stays as it is stored.
    bool Disabled = false;
    std::int32_t MaxLength = 0;
};

// Every table-driven control of the dialog.
const std::vector<TSettingControl>& SettingControls();
const TSettingControl* FindSettingControl(const std::string& name);

// The first flag word: the engine's UI flags in bits 0..7 and its media flags in bits 8..15; the
// second: its miscellaneous flags (bits 8 and 9 belong to the sharing window).
bool FirstFlagBit(const TQzExeDM& engine, std::int32_t bit);
void SetFirstFlagBit(TQzExeDM& engine, std::int32_t bit, bool on);
bool SecondFlagBit(const TQzExeDM& engine, std::int32_t bit);
// "背景切換でﾍﾟｰｼﾞを追加": a change of the page background keeps the page and goes on on a new one.
inline bool AddsPageOnBackgroundChange(const TQzExeDM& engine) { return FirstFlagBit(engine, 3); }
// A paste that is no new addition shows the edit panel too.
inline bool PasteShowsPanel(const TQzExeDM& engine) { return SecondFlagBit(engine, 6); }
// "起動時に画面解像度を画像サイズに合わせて変更する".
inline bool ScreenModeFollowsBoard(const TQzExeDM& engine) { return SecondFlagBit(engine, 11); }
void SetSecondFlagBit(TQzExeDM& engine, std::int32_t bit, bool on);

// Encodings of the lists that the dialog handles itself.
// The page background list shows white board, transparent, camera, file: entries 0..3 stand for
// modes 0, 1, 3, 2.
std::int32_t PageBackModeOfEntry(std::int32_t entry);
std::int32_t PageBackEntryOfMode(std::int32_t mode);
// The window list: entries 0, 1, 2 stand for modes 0, 4, 2; any other mode shows entry 0.
std::int32_t WindowModeOfEntry(std::int32_t entry);
std::int32_t WindowEntryOfMode(std::int32_t mode);
// The two mouse-wheel boxes exclude each other: the mode a click on one leaves (0 zoom, 1 none,
// 2 page) and the boxes a mode shows.
std::int32_t WheelModeAfterClick(bool pageBox, bool nowChecked, bool otherChecked);
void WheelBoxesOfMode(std::int32_t mode, bool& pageChecked, bool& zoomChecked);

// A folder chosen in the folder picker as the setting stores it: under the base folder it starts
// with "." (the base folder itself is "."), the desktop is empty, anything else stays whole.
std::string FolderTextForChosen(const std::string& chosen, const std::string& baseFolder,
                                const std::string& desktopFolder);

// The sharing ports the dialog accepts.
inline bool ValidSharingPort(std::int32_t port) { return port >= 1 && port <= 65535; }

}  // namespace tallisk

// The animation and mouse settings of a part as "@Get" reads them.
#include <algorithm>
#include <vector>

#include "machine/Exec.h"
#include "machine/SetGet.h"
#include "machine/ValueConv.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

// "animmode" as stored: 1 repeat, 3 run to the last page, 2 back and forth.
constexpr std::uint8_t kAnimToLast = 3;
constexpr std::uint8_t kAnimBackAndForth = 2;

std::string FlagText(bool on) { return on ? "1" : "0"; }

// The entry of a per-page list for the page `index`: a negative index reads page 0, one beyond
// the list its last entry.
std::int32_t PageEntry(const std::vector<std::int32_t>& list, std::int32_t index) {
    // The list must not be empty, or size() - 1 would wrap; both callers test that first. With
    // three entries, index -1 reads entry 0 and index 5 reads entry 2.
    const auto at = static_cast<std::size_t>(std::max(index, 0));
    return list[std::min(at, list.size() - 1)];
}

}  // namespace

// Compares the keyword exactly, so it must arrive already normalised. On false `text` is left
// untouched, and the caller goes on to the table keywords.
bool GetSettingText(TExecDM& m, TObj& part, const std::string& keyword, std::int32_t index,
                    std::string& text) {
    TObjSettings& s = part.Settings;
    if (keyword == "dispanim") {
        text = FlagText(s.DispAnim());
    } else if (keyword == "loopanim") {
        text = FlagText(s.LoopAnim());
    } else if (keyword == "autozeropage") {
        text = FlagText(s.AutoZeroPage());
    } else if (keyword == "stepanim") {
        text = FlagText(s.StepAnim());
    } else if (keyword == "mouseoveranim") {
        // The drag byte holds two settings: bit 4 is this flag and the low four bits are
        // "mousedragmode". A byte of 0x12 reads as "1" here and "2" there.
        text = FlagText(s.DragByte() & 0x10);
    } else if (keyword == "animcount") {
        text = std::to_string(s.AnimCount());
    } else if (keyword == "animminwaittime") {
        // Kept in milliseconds, read in seconds: 1500 gives 1.5.
        text = NumberText(s.AnimMinWait() * 0.001);
    } else if (keyword == "animmaxwaittime") {
        text = NumberText(s.AnimMaxWait() * 0.001);
    } else if (keyword == "pagetime") {
        // Without a list of its own the part reads its default and the statement is not made to
        // repeat.
        std::int32_t ms = s.DefaultPageTime();
        if (part.PageTimes && !part.PageTimes->empty()) {
            m.RaiseRepetitionCount(part.PageCount());
            ms = PageEntry(*part.PageTimes, index);
        }
        // Any negative time reads as plain "-1", not as a scaled value such as -0.001.
        text = ms < 0 ? "-1" : NumberText(ms * 0.001);
    } else if (keyword == "animmode") {
        const std::uint8_t code = s.AnimModeCode();
        // The text is not the stored code: 3 reads as "1", 2 as "2" and every other code, 1
        // included, as "0".
        text = std::to_string(code == kAnimToLast ? 1 : code == kAnimBackAndForth ? 2 : 0);
    } else if (keyword == "mousedragmode") {
        text = std::to_string(s.DragByte() & 0x0F);
    } else if (keyword == "mousemode") {
        text = std::to_string(s.MouseByte() & 0x0F);
    } else if (keyword == "mouseparentmode") {
        text = std::to_string(s.MouseByte() >> 4);
    } else if (keyword == "mousejumppage") {
        text = std::to_string(s.MouseJumpPage());
    } else if (keyword == "animeffecttime" || keyword == "animeffectmode" || keyword == "animeffectparam") {
        // Unlike "pagetime", this raises the count even when the part has no list, so each
        // repetition then reads the same default.
        m.RaiseRepetitionCount(part.PageCount());
        // One word packs three settings: the low byte is the time in quarter seconds, the next the
        // parameter, the third the mode. 0x020106 reads as time 1.5, parameter 1 and mode 2.
        const auto word = static_cast<std::uint32_t>(part.PageEffects && !part.PageEffects->empty()
                                                         ? PageEntry(*part.PageEffects, index)
                                                         : s.DefaultEffect());
        if (keyword == "animeffecttime") {
            text = NumberText((word & 0xFF) * 0.25);
        } else if (keyword == "animeffectmode") {
            text = std::to_string((word >> 16) & 0xFF);
        } else {
            text = std::to_string((word >> 8) & 0xFF);
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace tallisk

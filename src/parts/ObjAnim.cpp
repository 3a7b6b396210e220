// The animation and mouse settings block of a part: setters with their change reports, page
// kinds, and the keywords through which scripts read and write the settings.
#include <algorithm>
#include <cmath>
#include <random>

#include "common/Globals.h"
#include "parts/Obj.h"
#include "parts/ObjInternal.h"
#include "parts/Services.h"
#include "parts/Valdata.h"

namespace tallisk {

using namespace parts_internal;

namespace {

// The "animmode" codes as stored.
constexpr std::uint8_t kAnimRepeat = 1;
constexpr std::uint8_t kAnimBackAndForth = 2;
constexpr std::uint8_t kAnimToLast = 3;

// Packs both mouse bytes into one value, byte 5 in the upper half: 0x21 and 0x13 give 0x2113, or
// 8467. Call it before changing either byte, since it reads the live settings.
std::int32_t OldMouseValue(const TObjSettings& settings) {
    return settings.Bytes[5] * 256 + settings.Bytes[6];
}

// Replaces a nibble of a settings byte; reports the old mouse and drag bytes as one value.
void SetNibble(TObj& part, int byte, bool high, std::int32_t n, TObj* sender) {
    // The other nibble of the byte must survive, because the two halves hold separate settings.
    // Writing 3 to the high nibble of 0x21 gives 0x31. `n` is masked to four bits, so 17 would be
    // stored as 1; the keyword setter clamps to 0..15 beforehand to avoid that wrap.
    std::uint8_t& b = part.Settings.Bytes[static_cast<std::size_t>(byte)];
    const std::uint8_t value = static_cast<std::uint8_t>(n & 0x0F);
    const std::uint8_t now = high ? static_cast<std::uint8_t>(b >> 4) : static_cast<std::uint8_t>(b & 0x0F);
    // An unchanged nibble ends here, so neither a change report nor a dirty mark results.
    if (now == value) return;
    // Taken before the write below, because the report goes out once the part already holds the
    // new value.
    const std::int32_t old = OldMouseValue(part.Settings);
    b = high ? static_cast<std::uint8_t>((b & 0x0F) | value << 4)
             : static_cast<std::uint8_t>((b & 0xF0) | value);
    ChangeHub().NotifyPropertyChanged(part, 96, sender, &old, -1);
    TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
}

// Truncation of a number to an integer as scripts give it (NaN 0, out of range saturated).
std::int64_t TruncToInt64(double x) {
    // Casting NaN or an out-of-range double to an integer is undefined in C++, so these cases are
    // settled before the cast. The limit 9.2e18 lies slightly below 2^63, which leaves the final
    // cast in range.
    if (std::isnan(x)) return 0;
    if (x >= 9.2e18) return INT64_MAX;
    if (x <= -9.2e18) return INT64_MIN;
    return static_cast<std::int64_t>(x);
}

// Clamps while still 64 bits wide, so the narrowing cast cannot change the value as long as lo <=
// hi.
std::int32_t ClampInt(std::int64_t n, std::int32_t lo, std::int32_t hi) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, lo, hi));
}

// The low 16 bits, as a 16-bit field takes an integer.
std::uint16_t Low16(std::int64_t n) {
    // Wraps instead of saturating: 70000 becomes 4464 and -1 becomes 65535.
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(n) & 0xFFFF);
}

std::string FlagText(bool on) { return on ? "1" : "0"; }

}  // namespace

// The stored count keeps the low 8 bits of `n`, and the comparison uses that narrowed value. While
// an animation runs, a changed count also restarts the runs left, taken from `n` itself with
// negatives raised to 0. Setting the same count again leaves a running countdown alone.
void TObj::SetAnimCount(std::int32_t n) {
    const auto count = static_cast<std::uint8_t>(n);
    if (Settings.AnimCount() == count) return;
    Settings.AnimCount() = count;
    if (Settings.AnimRunning()) Settings.SetRunsLeft(static_cast<std::uint16_t>(std::max(n, 0)));
}

// Byte 5 holds the part's own mode in its low nibble and the parent mode in its high one; byte 6
// holds the drag mode in its low nibble. Bit 0x10 of byte 6 belongs to "mouseoveranim", and
// SetNibble preserves it.
void TObj::SetMouseMode(std::int32_t n, TObj* sender) { SetNibble(*this, 5, false, n, sender); }
void TObj::SetMouseParentMode(std::int32_t n, TObj* sender) { SetNibble(*this, 5, true, n, sender); }
void TObj::SetMouseDragMode(std::int32_t n, TObj* sender) { SetNibble(*this, 6, false, n, sender); }

void TObj::SetMouseJumpPage(std::int32_t page, TObj* sender) {
    // Narrowed before the comparison, so the test is against what the field would really hold.
    const auto value = static_cast<std::int16_t>(page);
    const std::int32_t old = Settings.MouseJumpPage();
    if (old == value) return;
    Settings.SetMouseJumpPage(value);
    ChangeHub().NotifyPropertyChanged(*this, 98, sender, &old, -1);
}

void TObj::SetAnimFlags(std::uint8_t dispAnim, std::uint8_t autoZeroPage, std::uint8_t loopAnim,
                        std::uint8_t stepAnim, TObj* sender) {
    // Compares the raw bytes, so replacing one nonzero value by another still counts as a change.
    if (Settings.DispAnim() == dispAnim && Settings.AutoZeroPage() == autoZeroPage &&
        Settings.LoopAnim() == loopAnim && Settings.StepAnim() == stepAnim)
        return;
    // The old flags travel as one number: 8 for DispAnim, 4 for AutoZeroPage, 2 for LoopAnim, 1
    // for StepAnim. DispAnim and LoopAnim on gives 10. It has to be built before the four writes.
    const std::int32_t old = (Settings.DispAnim() != 0) * 8 + (Settings.AutoZeroPage() != 0) * 4 +
                             (Settings.LoopAnim() != 0) * 2 + (Settings.StepAnim() != 0);
    Settings.DispAnim() = dispAnim;
    Settings.AutoZeroPage() = autoZeroPage;
    Settings.LoopAnim() = loopAnim;
    Settings.StepAnim() = stepAnim;
    ChangeHub().NotifyPropertyChanged(*this, 99, sender, &old, -1);
}

// For a root, a nonzero high nibble acts as a switch to the low one: 0x21 yields 1, while 0x01
// yields 0. A part with a parent gets its high nibble unchanged.
std::int32_t TObj::GetMouseParentMode() const {
    const std::int32_t high = Settings.Bytes[5] >> 4;
    if (Parent || high == 0) return high;
    // The root has no parent to act on; its high nibble stands for its own mode.
    return Settings.Bytes[5] & 0x0F;
}

// A part with a parent returns the whole of byte 5, both nibbles together, so callers must not
// take the result for a plain mode number. A root returns its low nibble. The result is 0 for the
// focus part itself, and for all parts while the scissors are active and some part has the focus.
std::uint8_t TObj::GetEffectiveMouseMode() {
    const std::int32_t tool = BoardToolServices().ActiveTool();
    if (TObj* open = SimMainServices().FocusPart(); open && (tool == kToolScissors || open == this)) return 0;
    // Mode 1 also yields 0 while a tool from the eraser to the last pen is active, if the part
    // plays to its last page and already stands there. The range test relies on the order of the
    // tool codes.
    if (GetMouseMode() == 1 && tool >= kToolEraser && tool <= kToolLastPen &&
        Settings.AnimModeCode() == kAnimToLast && CurPage == PageCount() - 1)
        return 0;
    return Parent ? Settings.Bytes[5] : static_cast<std::uint8_t>(Settings.Bytes[5] & 0x0F);
}

std::int32_t TObj::GetRandomAnimWait() const {
    const std::int32_t low = Settings.AnimMinWait();
    const std::int32_t high = Settings.AnimMaxWait();
    // Besides covering a fixed wait, this keeps the distribution's upper bound from going
    // negative. With 500 and 2000 the draw is 0..1500, giving 500 to 2000 with both ends possible.
    if (low >= high) return low;
    // One generator serves all parts and is seeded on the first draw.
    static std::minstd_rand random(std::random_device{}());
    return low + std::uniform_int_distribution<std::int32_t>(0, high - low)(random);
}

std::int32_t TObj::GetStoredPageKind(std::int32_t page) const {
    // The kind sits in bits 24 to 27 of the effect word, above the bytes for time, parameter and
    // mode. The mask also drops the sign bits that the shift brings in for a negative word.
    return (GetPageAnimEffect(page) >> 24) & 0x0F;
}

std::int32_t TObj::GetPageKind(std::int32_t page) const {
    // On a connected client the stored kind is hidden behind 0; GetStoredPageKind still gives it.
    if (NetServices().Exists() && NetServices().IsClientConnected()) return 0;
    return GetStoredPageKind(page);
}

void TObj::SetPageKind(std::int32_t kind) {
    // The first use gives each page its own copy of the default word, so the other pages keep
    // their effect when the current one changes.
    if (!PageEffects) PageEffects.emplace(PageList.size(), GetAnimEffect());
    if (CurPage < 0 || static_cast<std::size_t>(CurPage) >= PageEffects->size()) return;
    std::int32_t& word = (*PageEffects)[static_cast<std::size_t>(CurPage)];
    // Replaces four bits and leaves the rest: kind 5 turns 0x02010204 into 0x05010204.
    word = static_cast<std::int32_t>((static_cast<std::uint32_t>(word) & ~0x0F000000u) |
                                     (static_cast<std::uint32_t>(kind & 0x0F) << 24));
}

// --- the script keywords ---

namespace {

// Replaces the bits of `mask` in an effect word (page -1: every page, or the default word while
// the part has no per-page list).
void SetEffectBits(TObj& part, std::int32_t page, std::uint32_t mask, std::uint32_t bits, TObj* sender) {
    auto apply = [&](std::int32_t word) {
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(word) & ~mask) | (bits & mask));
    };
    // Without a per-page list `page` is ignored and the default word changes, even if the script
    // named a single page.
    if (!part.PageEffects) {
        part.SetPageAnimEffectFrom(apply(part.GetAnimEffect()), sender, -1);
    } else if (page == -1) {
        for (std::int32_t i = 0; i < part.PageCount(); ++i)
            part.SetPageAnimEffectFrom(apply(part.GetPageAnimEffect(i)), sender, i);
    } else if (page >= 0 && page < part.PageCount()) {
        // A page outside the part is skipped silently, and the keyword still counts as handled.
        part.SetPageAnimEffectFrom(apply(part.GetPageAnimEffect(page)), sender, page);
    }
}

}  // namespace

// Returns false for an unknown keyword and nothing else. Integer settings use the truncated value,
// so 0.9 switches a flag off.
bool TObj::SetSettingByKeyword(const std::string& keyword, double value, std::int32_t page, TObj* sender) {
    const std::int64_t n = TruncToInt64(value);
    const std::uint8_t flag = n != 0 ? 1 : 0;
    if (keyword == "dispanim" || keyword == "loopanim") {
        (keyword == "dispanim" ? Settings.DispAnim() : Settings.LoopAnim()) = flag;
        SimMainServices().RefreshAutoAnimation(*this, sender);
    } else if (keyword == "animcount") {
        SetAnimCount(ClampInt(n, INT32_MIN, INT32_MAX));
    } else if (keyword == "animminwaittime") {
        // Seconds become milliseconds in a 16-bit field: 1.5 is stored as 1500, while 70 wraps to
        // 4464.
        Settings.SetAnimMinWait(Low16(TruncToInt64(value * 1000)));
    } else if (keyword == "animmaxwaittime") {
        Settings.SetAnimMaxWait(Low16(TruncToInt64(value * 1000)));
    } else if (keyword == "pagetime") {
        // Adding 0.5 before truncation rounds positive times. A value of -1 ends up as -999, which
        // the getter still reports as "-1", as it does for other negative times.
        const std::int32_t ms = ClampInt(TruncToInt64(value * 1000 + 0.5), INT32_MIN, INT32_MAX);
        if (page == -1) {
            PageTimes.reset();
            Settings.SetDefaultPageTime(ms);
        } else if (page >= 0 && page < PageCount()) {
            // Pages not named here start from the default time. A list shorter than the page list
            // is then extended with 1000 ms entries, so the index below is valid.
            if (!PageTimes) PageTimes.emplace(PageList.size(), Settings.DefaultPageTime());
            if (PageTimes->size() < PageList.size()) PageTimes->resize(PageList.size(), 1000);
            (*PageTimes)[static_cast<std::size_t>(page)] = ms;
        }
    } else if (keyword == "animmode") {
        // Script numbers differ from stored codes: 0 or less is stored as 1, 1 as 3, and 2 or more
        // as 2. The getter reverses this, so both must change together.
        Settings.AnimModeCode() = n <= 0 ? kAnimRepeat : n == 1 ? kAnimToLast : kAnimBackAndForth;
    } else if (keyword == "autozeropage") {
        Settings.AutoZeroPage() = flag;
    } else if (keyword == "stepanim") {
        Settings.StepAnim() = flag;
        // Stepping needs whole pages, so a position of 2.6 drops to 2.
        if (flag) SetPagePos(std::floor(PagePos));
    } else if (keyword == "mousedragmode") {
        SetMouseDragMode(ClampInt(n, 0, 15), this);
    } else if (keyword == "mousemode") {
        SetMouseMode(ClampInt(n, 0, 15), this);
    } else if (keyword == "mouseparentmode") {
        SetMouseParentMode(ClampInt(n, 0, 15), this);
    } else if (keyword == "mousejumppage") {
        // Limits the page to -4 up to the last page. With three pages, 10 becomes 2 and -9 becomes
        // -4.
        SetMouseJumpPage(ClampInt(std::min<std::int64_t>(std::max<std::int64_t>(n, -4), PageCount() - 1),
                                  INT32_MIN, INT32_MAX),
                         this);
    } else if (keyword == "mouseoveranim") {
        Settings.DragByte() =
            static_cast<std::uint8_t>(flag ? Settings.DragByte() | 0x10 : Settings.DragByte() & ~0x10);
    } else if (keyword == "animeffecttime") {
        // Time is kept in quarter seconds, capped at 16 (4 s). 1.3 gives 5.2, is stored as 5 and
        // reads back as 1.25.
        SetEffectBits(*this, page, 0xFF, static_cast<std::uint32_t>(ClampInt(TruncToInt64(value * 4), 0, 16)),
                      sender);
    } else if (keyword == "animeffectparam") {
        SetEffectBits(*this, page, 0xFF00, static_cast<std::uint32_t>(ClampInt(n, 0, 255)) << 8, sender);
    } else if (keyword == "animeffectmode") {
        SetEffectBits(*this, page, 0xFF0000, static_cast<std::uint32_t>(ClampInt(n, 0, 255)) << 16, sender);
    } else {
        return false;
    }
    return true;
}

// `text` stays untouched when the keyword is unknown and the result is false.
bool TObj::GetSettingByKeyword(const std::string& keyword, std::int32_t page, std::string& text) const {
    // Per-page values: a negative page means page 0, one beyond the list the last entry.
    auto listed = [page](const std::vector<std::int32_t>& list) {
        // The list must not be empty, or `size() - 1` would wrap; both users check first. With
        // three entries, page 7 reads entry 2.
        const auto at = static_cast<std::size_t>(std::max(page, 0));
        return list[std::min(at, list.size() - 1)];
    };
    auto effectWord = [&]() {
        return PageEffects && !PageEffects->empty() ? listed(*PageEffects) : Settings.DefaultEffect();
    };
    if (keyword == "dispanim") {
        text = FlagText(Settings.DispAnim());
    } else if (keyword == "loopanim") {
        text = FlagText(Settings.Bytes[3]);
    } else if (keyword == "autozeropage") {
        text = FlagText(Settings.Bytes[2]);
    } else if (keyword == "stepanim") {
        text = FlagText(Settings.StepAnim());
    } else if (keyword == "mouseoveranim") {
        text = FlagText(Settings.Bytes[6] & 0x10);
    } else if (keyword == "animcount") {
        text = std::to_string(Settings.Bytes[8]);
    } else if (keyword == "animminwaittime") {
        text = GeneralNumberText(Settings.AnimMinWait() * 0.001);
    } else if (keyword == "animmaxwaittime") {
        text = GeneralNumberText(Settings.AnimMaxWait() * 0.001);
    } else if (keyword == "pagetime") {
        const std::int32_t ms =
            PageTimes && !PageTimes->empty() ? listed(*PageTimes) : Settings.DefaultPageTime();
        text = ms < 0 ? "-1" : GeneralNumberText(ms * 0.001);
    } else if (keyword == "animmode") {
        const std::uint8_t code = Settings.Bytes[7];
        text = std::to_string(code == kAnimToLast ? 1 : code == kAnimBackAndForth ? 2 : 0);
    } else if (keyword == "mousedragmode") {
        text = std::to_string(Settings.Bytes[6] & 0x0F);
    } else if (keyword == "mousemode") {
        text = std::to_string(Settings.Bytes[5] & 0x0F);
    } else if (keyword == "mouseparentmode") {
        // Gives the raw nibble even for a root, unlike GetMouseParentMode.
        text = std::to_string(Settings.Bytes[5] >> 4);
    } else if (keyword == "mousejumppage") {
        text = std::to_string(Settings.MouseJumpPage());
    } else if (keyword == "animeffecttime") {
        text = GeneralNumberText((effectWord() & 0xFF) * 0.25);
    } else if (keyword == "animeffectparam") {
        text = std::to_string((effectWord() >> 8) & 0xFF);
    } else if (keyword == "animeffectmode") {
        text = std::to_string((effectWord() >> 16) & 0xFF);
    } else {
        return false;
    }
    return true;
}

void TObj::ReportUnknownKeyword(TObj& part, bool set, const std::string& keyword) {
    TValDataServices& services = ValDataServices();
    services.ReportRuntimeError(services.ScriptMachine(), &part, set ? 7 : 8,
                                (set ? "@Set " : "@Get ") + keyword + " is not found.");
}

}  // namespace tallisk

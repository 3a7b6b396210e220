/*
 * Does the arithmetic and wording behind the animation window without touching a widget or a part.
 * Times are whole milliseconds, and a negative one means that the page stops; they are turned into
 * text and scroll positions and back. A page time set has either one default for all pages or a
 * list with one time per page: the setters build the list when pages must differ, and
 * NormalizePageTimes folds it away when they agree, so it belongs after them and before storing.
 * The rest covers loop and jump choices, effect words per page, and which pages a delete or move
 * touches.
 */
#include "editors/AnimEditRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tallisk {

namespace {

// Times stay far inside 32 bits so that sums of a few pages cannot overflow.
constexpr double kTimeLimit = 1.0e9;

// The number at the start of the text, blanks skipped; 0 without one.
double LeadingNumber(const std::string& text) {
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) return 0;
    double value = 0;
    const char* first = text.data() + i;
    // from_chars accepts a minus sign but no plus, so the plus is skipped by hand.
    if (*first == '+') ++first;
    // Reading stops at the first character that does not fit, so trailing text is ignored and
    // "-1:停止" gives -1. The decimal point does not depend on the locale.
    const auto result = std::from_chars(first, text.data() + text.size(), value);
    // from_chars also reads words such as "inf" and "nan"; these and numbers out of range count as
    // 0.
    if (result.ec != std::errc() || !std::isfinite(value)) return 0;
    return value;
}

// Limits the value while it is still a double, since converting one that does not fit 32 bits is
// undefined. The fraction is cut off, so callers round first.
std::int32_t ClampTime(double ms) {
    return static_cast<std::int32_t>(std::clamp(ms, -kTimeLimit, kTimeLimit));
}

// The format must take exactly one double; snprintf cuts longer output to the buffer.
std::string Format(const char* format, double value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

// Below a minute the text is seconds with three decimals, from there on minutes and seconds with
// hundredths: 59999 gives 59.999 and 119996 gives 2'00.00, not 1'60.00. forEdit drops the leading
// blank of the stop text.
std::string PageTimeText(std::int32_t ms, bool forEdit) {
    if (ms < 0) return forEdit ? "-1:停止" : " -1:停止";
    if (ms >= 60000) {
        // Rounded to the shown hundredths first, so that the seconds and minutes carry.
        const std::int64_t shown = (static_cast<std::int64_t>(ms) + 5) / 10 * 10;
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%2d'%02d.%02d", static_cast<int>(shown / 60000),
                      static_cast<int>(shown % 60000 / 1000), static_cast<int>(shown % 1000 / 10));
        return buffer;
    }
    return Format("%8.3f", ms * 0.001);
}

// Reads both forms of PageTimeText: "1.5" gives 1500 and "1'30.5" gives 60000 + 30500 = 90500. The
// stop text comes out as -999, so callers must test for a negative time and not for one value.
std::int32_t ParsePageTime(const std::string& text) {
    const std::size_t mark = text.find('\'');
    if (mark == std::string::npos) return ClampTime(std::trunc(LeadingNumber(text) * 1000 + 0.5));
    const double minutes = std::trunc(LeadingNumber(text.substr(0, mark)));
    const double seconds = LeadingNumber(text.substr(mark + 1));
    return ClampTime(minutes * 60000 + std::trunc(seconds * 1000 + 0.5));
}

// The steps grow with the time: 10 ms up to 200 ms, 50 ms up to 1 s, 100 ms up to 10 s, 1 s up to
// 30 s, 5 s up to 3 minutes, then whole minutes. The offsets make the pieces meet, for example 36
// * 100 - 2600 = 1000. TimeToScrollPos mirrors these pieces, so change both together.
std::int32_t ScrollPosToTime(std::int32_t p) {
    if (p < 20) return std::max(p, 0) * 10;
    if (p < 36) return p * 50 - 800;
    if (p < 126) return p * 100 - 2600;
    if (p < 146) return p * 1000 - 116000;
    if (p < 176) return p * 5000 - 700000;
    if (p < kTimeScrollStop) return p * 60000 - 10380000;
    return kStopPageTime;
}

// The inverse of ScrollPosToTime, rounded to the nearest position by the extra 0.5: 1260 ms gives
// 39.1, so 39, which stands for 1300 ms.
std::int32_t TimeToScrollPos(std::int32_t ms) {
    const double t = ms;
    if (ms < 0) return kTimeScrollStop;
    if (ms < 200) return static_cast<std::int32_t>(t * 0.1 + 0.5);
    if (ms < 1000) return static_cast<std::int32_t>((t - 200) * 0.02 + 20.5);
    if (ms <= 9999) return static_cast<std::int32_t>((t - 1000) * 0.01 + 36.5);
    if (ms <= 29999) return static_cast<std::int32_t>((t - 10000) * 0.001 + 126.5);
    if (ms <= 179999) return static_cast<std::int32_t>((t - 30000) * 0.0002 + 146.5);
    // Held one below the top, so that a very long time is not shown as stop.
    return std::min(static_cast<std::int32_t>((t - 180000) / 60000 + 176.5), kTimeScrollStop - 1);
}

std::string WaitText(std::int32_t ms) { return Format("%7.3f", ms * 0.001); }

// Text without a number gives 0, and values outside 0 to kMaxAnimWaitMs are pulled to the nearer
// end.
std::int32_t WaitTextToMs(const std::string& text) {
    const double seconds = std::clamp(LeadingNumber(text), 0.0, kMaxAnimWaitMs / 1000.0);
    return static_cast<std::int32_t>(std::floor(seconds * 1000 + 0.5));
}

// Steps by 0.1 s, or 0.01 with Ctrl and 1 with Shift; Ctrl wins if both are held. The result snaps
// to a multiple of the step: 1.23 up gives 1.33, then 1.3.
double StepWait(double seconds, bool up, bool ctrl, bool shift) {
    const double step = ctrl ? 0.01 : shift ? 1.0 : 0.1;
    const double value = seconds + (up ? step : -step);
    return std::clamp(std::floor(value / step + 0.5) * step, 0.0, kMaxWaitStepSeconds);
}

// The same stepping in milliseconds: 1234 up gives 1334, then 1300. The floor at 0 means that
// stepping down never reaches the stop time.
std::int32_t StepPageTime(std::int32_t ms, bool up, bool ctrl, bool shift) {
    const std::int32_t step = ctrl ? 10 : shift ? 1000 : 100;
    const double value = std::max(0.0, static_cast<double>(ms) + (up ? step : -step));
    return ClampTime(std::floor(value / step + 0.5) * step);
}

// An item's place in the list equals its loop count, with 0 for endless running; LoopCountText
// relies on that.
std::vector<std::string> LoopCountItems() {
    std::vector<std::string> items{"連続", "１回", "２回", "３回", "４回",
                                   "５回", "６回", "７回", "８回", "９回"};
    for (int n = 10; n <= 15; ++n) items.push_back(std::to_string(n) + "回");
    return items;
}

std::string LoopCountText(std::int32_t count) {
    if (count >= 0 && count <= 15) return LoopCountItems()[static_cast<std::size_t>(count)];
    return std::to_string(count) + "回";
}

namespace {

// Ordered from -7 to -1 because JumpPageIndex finds a code by adding 7 to its value.
const char* const kJumpCodes[7] = {"-7:ｸﾘｯｸで移動しない",  "-6:ｱﾆﾒ効果なしで前",   "-5:ｱﾆﾒ効果なしで次",
                                   "-4:前ﾍﾟｰｼﾞ(先頭まで)", "-3:次ﾍﾟｰｼﾞ(最後まで)", "-2:ひとつ前のﾍﾟｰｼﾞ",
                                   "-1:ひとつ次のﾍﾟｰｼﾞ"};

}  // namespace

// Codes below -7 show as -7, and a page without a known name shows its number and a colon.
std::string JumpPageShownText(std::int32_t value, const std::vector<std::string>& pageNames) {
    if (value == -1) return "-1:ひとつ後のﾍﾟｰｼﾞ";
    if (value < 0) return kJumpCodes[JumpPageIndex(value)];
    const auto page = static_cast<std::size_t>(value);
    return std::to_string(value) + ":" + (page < pageNames.size() ? pageNames[page] : std::string());
}

std::vector<std::string> JumpPageItems(std::int32_t value, const std::vector<std::string>& pageNames) {
    std::vector<std::string> items(std::begin(kJumpCodes), std::end(kJumpCodes));
    const std::int32_t known = std::max<std::int32_t>(1, static_cast<std::int32_t>(pageNames.size()));
    // The list reaches as far as the current value so that it can be selected, even if that page
    // does not exist. With 3 pages and value 5, entries 3 to 5 are added in brackets; the value
    // counts up to 1000 here, which bounds the list.
    const std::int32_t last = std::max(known, std::min(value, 1000) + 1);
    for (std::int32_t i = 0; i < last; ++i) {
        const auto page = static_cast<std::size_t>(i);
        if (page < pageNames.size())
            items.push_back(std::to_string(i) + ":" + pageNames[page]);
        else if (i < known)
            items.push_back(std::to_string(i) + ":");
        else
            items.push_back(std::string(1, '(').append(std::to_string(i)).append("):"));
    }
    return items;
}

// The seven codes come first in the list, so page 0 is at index 7.
std::int32_t JumpPageIndex(std::int32_t value) { return std::max(value, -7) + 7; }

// The xor leaves the bits that differ, and the page kind bits are masked out because they belong
// to the page and not to the chosen effect.
bool SameEffect(std::int32_t a, std::int32_t b) {
    return ((static_cast<std::uint32_t>(a) ^ static_cast<std::uint32_t>(b)) & ~kEffectPageKindBits) == 0;
}

// Pages count as set one by one if the current word carries the per-page bit or another page's
// effect differs from it. Without page words the sign of the default word decides.
bool EffectSetPerPage(const std::optional<std::vector<std::int32_t>>& pageWords, std::int32_t currentPage,
                      std::int32_t defaultWord) {
    if (!pageWords || pageWords->empty()) return defaultWord < 0;
    const auto current = static_cast<std::size_t>(
        std::clamp<std::int32_t>(currentPage, 0, static_cast<std::int32_t>(pageWords->size()) - 1));
    const std::int32_t word = (*pageWords)[current];
    if (static_cast<std::uint32_t>(word) & kEffectPerPageBit) return true;
    return std::any_of(pageWords->begin(), pageWords->end(),
                       [&](std::int32_t w) { return !SameEffect(w, word); });
}

void StoreEffectWord(std::optional<std::vector<std::int32_t>>& pageWords, std::int32_t pageCount,
                     std::int32_t currentPage, bool perPage, std::int32_t word, std::int32_t defaultWord) {
    if (!pageWords) pageWords.emplace(static_cast<std::size_t>(std::max(pageCount, 1)), defaultWord);
    if (pageWords->size() < static_cast<std::size_t>(pageCount))
        pageWords->resize(static_cast<std::size_t>(pageCount), defaultWord);
    // Takes the new effect but keeps the slot's own page kind bits, so setting an effect on all
    // pages does not make their kinds alike.
    auto withKindOf = [](std::uint32_t w, std::int32_t keep) {
        return static_cast<std::int32_t>((w & ~kEffectPageKindBits) |
                                         (static_cast<std::uint32_t>(keep) & kEffectPageKindBits));
    };
    const auto bits = static_cast<std::uint32_t>(word);
    // Per page, just the current page's word changes and gets the per-page bit; otherwise all
    // words take the effect and lose that bit.
    if (perPage) {
        if (currentPage < 0 || static_cast<std::size_t>(currentPage) >= pageWords->size()) return;
        std::int32_t& slot = (*pageWords)[static_cast<std::size_t>(currentPage)];
        slot = withKindOf(bits | kEffectPerPageBit, slot);
    } else {
        for (std::int32_t& slot : *pageWords) slot = withKindOf(bits & ~kEffectPerPageBit, slot);
    }
}

// --- page times ---

std::int32_t TPageTimeSet::TimeOf(std::int32_t page) const {
    // Pages the list does not cover take the default, so a set without a list means one time for
    // all pages.
    if (List && page >= 0 && static_cast<std::size_t>(page) < List->size())
        return (*List)[static_cast<std::size_t>(page)];
    return Default;
}

// Fills missing entries with the default, which TimeOf gave for them already, so making the list
// changes no page's time.
std::vector<std::int32_t>& TPageTimeSet::MakeList() {
    if (!List) List.emplace(static_cast<std::size_t>(std::max(Pages, 0)), Default);
    if (List->size() < static_cast<std::size_t>(Pages))
        List->resize(static_cast<std::size_t>(Pages), Default);
    return *List;
}

std::int32_t TPageTimeSet::SumOf(std::int32_t top, std::int32_t bottom) const {
    std::int64_t sum = 0;
    for (std::int32_t i = std::max(top, 0); i <= std::min(bottom, Pages - 1); ++i) sum += TimeOf(i);
    return ClampTime(static_cast<double>(sum));
}

// The count tells apart two sums of 0: none of the pages runs, or the running ones have no time.
std::int64_t TPageTimeSet::RunningSum(std::int32_t& count) const {
    std::int64_t sum = 0;
    count = 0;
    for (std::int32_t i = 0; i < Pages; ++i) {
        const std::int32_t t = TimeOf(i);
        if (t < 0) continue;
        sum += t;
        ++count;
    }
    return sum;
}

bool SetSelectedTotal(TPageTimeSet& set, std::int32_t top, std::int32_t bottom, std::int32_t ms) {
    top = std::max(top, 0);
    bottom = std::min(bottom, set.Pages - 1);
    if (bottom < top) return false;
    const std::int32_t old = set.SumOf(top, bottom);
    if (ms == old) return false;
    // Made after the early returns, so a call that changes nothing does not leave a list behind.
    auto& list = set.MakeList();
    for (std::int32_t i = top; i <= bottom; ++i) {
        std::int32_t& t = list[static_cast<std::size_t>(i)];
        // Scales each page in proportion: 1000 and 3000 set to 8000 become 2000 and 6000. If the
        // old sum is 0 there is no proportion, and each page gets an equal part.
        t = old != 0 ? ClampTime(std::trunc(static_cast<double>(t) * ms / old + 0.5))
                     : ms / (bottom - top + 1);
    }
    return true;
}

void SetEachSelected(TPageTimeSet& set, std::int32_t top, std::int32_t bottom, std::int32_t ms) {
    top = std::max(top, 0);
    bottom = std::min(bottom, set.Pages - 1);
    // When all pages are chosen the default can carry the time, so no list has to be made.
    if (top == 0 && bottom == set.Pages - 1) {
        set.Default = ms;
        if (set.List) std::fill(set.List->begin(), set.List->end(), ms);
        return;
    }
    auto& list = set.MakeList();
    for (std::int32_t i = top; i <= bottom; ++i) list[static_cast<std::size_t>(i)] = ms;
}

void SetTotalTime(TPageTimeSet& set, std::int32_t ms) {
    auto setAll = [&](std::int32_t value) {
        if (set.List)
            std::fill(set.List->begin(), set.List->end(), value);
        else
            set.Default = value;
    };
    std::int32_t n = 0;
    std::int64_t s = set.RunningSum(n);
    // If all pages stop, they are first set to 0 and counted as running, so that the new total has
    // pages to go to.
    if (n == 0) {
        n = std::max(set.Pages, 1);
        setAll(0);
        s = 0;
    }
    if (ms < 0) return setAll(kStopPageTime);
    if (!set.List) {
        set.Default = ms / n;
        return;
    }
    // A total of 0 also clears the stop from stopped pages, while other totals leave those pages
    // stopped.
    if (ms == 0) return setAll(0);
    const double d = static_cast<double>(ms) - static_cast<double>(s);
    for (std::int32_t& t : *set.List) {
        if (t < 0) continue;
        // The difference is shared by weight: 1000 and 3000 raised to 5000 become 1250 and 3750.
        // If the running pages are all 0 they share equally. Rounding goes away from zero, so the
        // sum can pass the wanted total by less than 1 ms per page.
        const double share = s != 0 ? static_cast<double>(t) / static_cast<double>(s) : 1.0 / n;
        t = ClampTime(t + (ms >= s ? std::ceil(d * share) : std::floor(d * share)));
    }
}

// Leaves one of two forms: 500 and 500 become a default of 500 without a list, while 500 and 700
// keep the list and set the default to 0.
void NormalizePageTimes(TPageTimeSet& set) {
    if (!set.List) return;
    if (set.List->empty()) {
        set.List.reset();
        return;
    }
    const std::int32_t first = set.List->front();
    set.Default = first;
    const bool common =
        std::all_of(set.List->begin(), set.List->end(), [&](std::int32_t t) { return t == first; });
    if (common)
        set.List.reset();
    else
        set.Default = 0;
}

std::vector<std::int32_t> PagesToDelete(std::int32_t top, std::int32_t bottom, std::int32_t pageCount) {
    top = std::max(top, 0);
    bottom = std::max(bottom, top);
    // If all pages are selected, the last one is spared: of 4 pages, 2, 1 and 0 are returned, and
    // for a single page nothing.
    if (top == 0 && bottom >= pageCount - 1) bottom = pageCount - 2;
    std::vector<std::int32_t> pages;
    for (std::int32_t i = std::min(bottom, pageCount - 1); i >= top; --i) pages.push_back(i);
    return pages;
}

// Gives the one page to carry over the block: rows 1 to 2 moved later among 5 pages give from 3
// and to 1. False means the block is already at that end, and from and to must not be used then.
bool PageMoveOf(std::int32_t top, std::int32_t bottom, std::int32_t pageCount, bool later, std::int32_t& from,
                std::int32_t& to) {
    from = later ? bottom + 1 : top - 1;
    to = later ? top : bottom;
    return top >= 0 && bottom >= top && from >= 0 && from < pageCount && to >= 0 && to < pageCount;
}

}  // namespace tallisk

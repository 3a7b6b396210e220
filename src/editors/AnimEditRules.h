#pragma once
// The rules of the animation settings window without its widgets: time texts and their parsing,
// the time scroll bars' scale, the wait steps, the jump-page texts, the loop-count list, the effect
// word's per-page flag and the arithmetic of page times.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallisk {

// The longest wait between runs, in milliseconds, and the up-down's own limit in seconds.
inline constexpr std::int32_t kMaxAnimWaitMs = 60000;
inline constexpr double kMaxWaitStepSeconds = 600.0;
// The scroll bars of the page times run from 0 to this position, which means "stop".
inline constexpr std::int32_t kTimeScrollStop = 234;
// The time written for a page on which the animation stops.
inline constexpr std::int32_t kStopPageTime = -1000;
// Bit 31 of an effect word: the word was set for one page.
inline constexpr std::uint32_t kEffectPerPageBit = 0x80000000u;
// Bits 24..27 of an effect word belong to the page kind and take no part in comparisons.
inline constexpr std::uint32_t kEffectPageKindBits = 0x0F000000u;

// A page time as the page list and the total show it (" -1:停止" for a stop) or, with
// `forEdit`, as the selected-time edit shows it ("-1:停止").
std::string PageTimeText(std::int32_t ms, bool forEdit);
// A typed time: "m'ss.ss" or seconds; the number at the start counts, none is 0.
std::int32_t ParsePageTime(const std::string& text);
// The time scroll bars' scale, both ways.
std::int32_t ScrollPosToTime(std::int32_t position);
std::int32_t TimeToScrollPos(std::int32_t ms);

// The wait edits: seconds shown "%7.3f"; typed text limited to 0..60 s and rounded to 1 ms.
std::string WaitText(std::int32_t ms);
std::int32_t WaitTextToMs(const std::string& text);
// One click of a wait's up-down (or Up/Down in the edit): 0.1 s, Ctrl 0.01 s, Shift 1 s, the
// result rounded to a multiple of the step and kept within 0..600.
double StepWait(double seconds, bool up, bool ctrl, bool shift);
// One Up/Down in the selected-time edit: 100 ms, Ctrl 10 ms, Shift 1 s, at least 0, rounded to
// a multiple of the step.
std::int32_t StepPageTime(std::int32_t ms, bool up, bool ctrl, bool shift);

// The loop-count list: "連続", "１回" ... "15回", and a 17th item for a count above 15.
std::vector<std::string> LoopCountItems();
std::string LoopCountText(std::int32_t count);

// The jump-page list and its shown text; `pageNames` are the parent's pages (one unnamed page
// without a parent).
std::string JumpPageShownText(std::int32_t value, const std::vector<std::string>& pageNames);
std::vector<std::string> JumpPageItems(std::int32_t value, const std::vector<std::string>& pageNames);
std::int32_t JumpPageIndex(std::int32_t value);

// Effect words: equal apart from the page kind, and whether a part's words are set per page.
bool SameEffect(std::int32_t a, std::int32_t b);
bool EffectSetPerPage(const std::optional<std::vector<std::int32_t>>& pageWords, std::int32_t currentPage,
                      std::int32_t defaultWord);
// The words after the window stores `word`: for the current page only (marked as such) or for
// every page (unmarked); each page keeps its own page kind.  Missing words start as the part's
// default word, so that the other pages keep the effect they showed.
void StoreEffectWord(std::optional<std::vector<std::int32_t>>& pageWords, std::int32_t pageCount,
                     std::int32_t currentPage, bool perPage, std::int32_t word, std::int32_t defaultWord);

// A part's page times: a default and, optionally, one time per page.
struct TPageTimeSet {
    std::int32_t Default = 1000;
    std::optional<std::vector<std::int32_t>> List;
    std::int32_t Pages = 1;

    std::int32_t TimeOf(std::int32_t page) const;
    // The per-page list, made from the default when missing.
    std::vector<std::int32_t>& MakeList();
    // Sum of the pages top..bottom (limited to the last page), stop times included.
    std::int32_t SumOf(std::int32_t top, std::int32_t bottom) const;
    // Sum and count of the pages that do not stop.
    std::int64_t RunningSum(std::int32_t& count) const;
};

// The selected pages get the time `ms` together, keeping their ratios (or shared out evenly
// when they were all 0).  False when the sum was already `ms`.
bool SetSelectedTotal(TPageTimeSet& set, std::int32_t top, std::int32_t bottom, std::int32_t ms);
// The selected pages each get `ms`; all pages selected sets the default too.
void SetEachSelected(TPageTimeSet& set, std::int32_t top, std::int32_t bottom, std::int32_t ms);
// All pages together get `ms`: the running pages grow or shrink by their share, stop pages stay.
void SetTotalTime(TPageTimeSet& set, std::int32_t ms);
// The default becomes the first entry; a list whose entries all equal it is dropped.
void NormalizePageTimes(TPageTimeSet& set);

// The pages a delete removes, from the last down: a selection over every page keeps the last.
std::vector<std::int32_t> PagesToDelete(std::int32_t top, std::int32_t bottom, std::int32_t pageCount);
// The page a move takes and where it goes: "後へ" moves page bottom + 1 to top, "前へ" page
// top - 1 to bottom.  False when either does not exist.
bool PageMoveOf(std::int32_t top, std::int32_t bottom, std::int32_t pageCount, bool later, std::int32_t& from,
                std::int32_t& to);

}  // namespace tallisk

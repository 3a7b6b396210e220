/*
 * Reads slash options out of a text and carries out page lists and shuffles on a board.
 * ParsePageOptions keeps a page list as text, and ListedPages turns such text into page numbers
 * counted from 0, the form RebuildPages takes. Layer streams in the board's file are named by page
 * number, so RebuildPages and ShufflePages must move the streams whenever they move pages.
 */
#include "mainwindow/PageOptions.h"

#include <algorithm>
#include <cctype>

#include "board/LayerStream.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"

namespace tallisk {

namespace {

// Space and control characters end a value. The cast keeps bytes from 128 up from turning negative
// and counting as ends.
bool EndsValue(char c) { return static_cast<unsigned char>(c) <= 32; }

bool IsPageList(const std::string& value) {
    if (value.empty()) return false;
    for (char c : value)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != ',') return false;
    return true;
}

// The decimal number at the start of the value, with an optional sign, up to the first character
// that is no digit; no digits read as 0, too many as the largest int.
std::int32_t NumberOf(const std::string& value) {
    std::int64_t n = 0;
    std::size_t i = 0;
    const bool negative = !value.empty() && value[0] == '-';
    if (!value.empty() && (value[0] == '-' || value[0] == '+')) i = 1;
    for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
        n = n * 10 + (value[i] - '0');
        // Capping after each digit keeps the next step far inside 64 bits. The lowest result is
        // -INT32_MAX, so ListedPages can negate it without overflow.
        if (n > INT32_MAX) n = INT32_MAX;
    }
    return static_cast<std::int32_t>(negative ? -n : n);
}

std::string LayerName(std::int32_t page) { return LayerStreamName(page); }

}  // namespace

TPageOptions ParsePageOptions(const std::string& text) {
    TPageOptions options;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A slash between quotes starts no option; an unclosed quote ends the scan with what was
        // found so far.
        if (text[i] == '"') {
            const std::size_t close = text.find('"', i + 1);
            if (close == std::string::npos) break;
            i = close;
            continue;
        }
        // An option starts at the beginning of the text or after a blank, so the slash in
        // "docs/S5" is passed over.
        if (text[i] != '/' || (i > 0 && !EndsValue(text[i - 1])) || i + 1 >= n) continue;
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
        std::size_t end = i + 2;
        while (end < n && !EndsValue(text[end])) ++end;
        const std::string value = text.substr(i + 2, end - i - 2);
        bool taken = true;
        if (letter == 'L' && IsPageList(value)) {
            options.PageList = value;
        } else if (letter == 'P') {
            // Recognised, never read.
        } else if (std::string("HRSVW").find(letter) != std::string::npos) {
            const std::int32_t number = NumberOf(value);
            switch (letter) {
                case 'H':
                    options.ShuffleAfter = number;
                    break;
                case 'R':
                    options.AnimationRequest = number;
                    break;
                case 'S':
                    options.Speed = number;
                    break;
                case 'V':
                    options.Volume = number;
                    break;
                default:
                    // A number outside 0 to 2 leaves Placement alone, yet the option still counts
                    // as found.
                    if (number >= 0 && number <= 2) options.Placement = number;
                    break;
            }
        } else {
            taken = false;
        }
        if (!taken) continue;
        options.Found = true;
        i = end - 1;
    }
    return options;
}

// With 10 pages, "2-4,0" gives 2, 3, 4, 0; "5-3" gives 5, 4, 3; "-4" gives 0 to 4; and "3-" runs
// down to 0, because the missing number reads as 0. Repeated pages stay repeated.
std::vector<std::int32_t> ListedPages(const std::string& list, std::int32_t pageCount) {
    std::vector<std::int32_t> pages;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string item = list.substr(start, comma - start);
        start = comma + 1;
        if (item.empty()) continue;
        // The first number is read from the item's start, so "-b" is -b; a "-" after it starts
        // the last number.
        const std::size_t dash = item.find('-', 1);
        const std::int32_t first = NumberOf(item.substr(0, dash));
        const std::int32_t last = dash != std::string::npos ? NumberOf(item.substr(dash + 1))
                                  : item[0] == '-'          ? -first
                                                            : first;
        // Only the pages the board has are listed, so the walk covers only those.
        if (first <= last) {
            for (std::int64_t p = std::max(first, 0); p <= std::min<std::int64_t>(last, pageCount - 1); ++p)
                pages.push_back(static_cast<std::int32_t>(p));
        } else {
            for (std::int64_t p = std::min<std::int64_t>(first, pageCount - 1); p >= std::max(last, 0); --p)
                pages.push_back(static_cast<std::int32_t>(p));
        }
    }
    return pages;
}

// Appends copies of the listed pages behind the old ones, then deletes the old ones, so a page may
// be listed twice or left out. With 3 pages and the list 2, 0 the copies stand at 3 and 4 and end
// up at 0 and 1. A list with no page in range changes nothing.
void RebuildPages(TObj& board, const std::vector<std::int32_t>& pages) {
    const std::int32_t count = board.PageCount();
    std::vector<std::int32_t> listed;
    for (std::int32_t p : pages)
        if (p >= 0 && p < count) listed.push_back(p);
    if (listed.empty()) return;
    TPFile* file = board.PFile.get();
    const auto kept = [](std::size_t k) { return "DrawData.kept" + std::to_string(k); };
    for (std::size_t k = 0; k < listed.size(); ++k) {
        const std::int32_t p = listed[k];
        const auto at = count + static_cast<std::int32_t>(k);
        board.InsertPage(at, board.GetPageName(p), board.NewPageId());
        TPageEntry& copy = board.PageList[static_cast<std::size_t>(at)];
        for (const auto& placement : board.PageList[static_cast<std::size_t>(p)].Placements)
            copy.Placements.push_back(std::make_unique<TPlacement>(*placement));
        if (board.PageTimes) (*board.PageTimes)[static_cast<std::size_t>(at)] = board.GetPageTime(p);
        if (board.PageEffects)
            (*board.PageEffects)[static_cast<std::size_t>(at)] = board.GetPageAnimEffect(p);
        // The page's picture comes along on an image board.
        if (IsImageKind(board.Kind) && board.KindData) {
            board.KindData->DeletePage(at);
            board.KindData->InsertPage(at, p);
        }
        // The layers are kept aside under names the page deletion does not touch.
        if (file && file->HasFile(LayerName(p))) {
            // Copied rather than renamed, since a page listed twice needs its layers twice.
            TVFile from(file, LayerName(p));
            TVFile to(file, kept(k));
            from.CopyTo(to);
        }
    }
    // Going from the last page down keeps the numbers of the pages still to be deleted valid.
    for (std::int32_t page = count - 1; page >= 0; --page) board.DeletePage(page, nullptr);
    if (file) {
        for (std::size_t k = 0; k < listed.size(); ++k) {
            const std::string name = LayerName(static_cast<std::int32_t>(k));
            if (file->HasFile(kept(k))) {
                file->RenameFile(kept(k), name);
            } else if (file->HasFile(name)) {
                // The copied page had no layers, so a stream left under its new number would show
                // another page's drawing.
                file->DeleteFile(name);
            }
        }
        // Numbers past the new page count may still hold old streams: with 3 old pages and 2
        // listed, 2 to 4 are cleared.
        for (std::int32_t page = static_cast<std::int32_t>(listed.size());
             page < count + static_cast<std::int32_t>(listed.size()); ++page)
            if (file->HasFile(LayerName(page))) file->DeleteFile(LayerName(page));
    }
    board.AssignPageIds();
    TObj::SetDirtyFlags(board, board.DirtyFlags | DirtyAll);
    board.FirePageListChanged();
}

void ShufflePages(TObj& board, std::int32_t after, const std::function<std::int32_t(std::int32_t)>& random) {
    if (after < -1) return;
    const std::int32_t first = after + 1;
    const std::int32_t k = board.PageCount() - first;
    // A single page has no partner, and k - 1 would be a zero divisor below.
    if (k < 2) return;
    TPFile* file = board.PFile.get();
    const std::string aside = "DrawData.000";
    for (std::int32_t j = 0; j <= k - 2; ++j) {
        // r lies in 1 to k - 1 as long as random answers nothing negative, so no page is paired
        // with itself. With after = 0 and 5 pages, j = 2 and r = 3 pair page 3 with page 1 + 5 % 4
        // = 2.
        const std::int32_t r = random(k - 1) % (k - 1) + 1;
        const std::int32_t a = first + j;
        const std::int32_t partner = first + (j + r) % k;
        if (file) {
            const bool hasA = file->HasFile(LayerName(a));
            const bool hasPartner = file->HasFile(LayerName(partner));
            // Three renames through the spare name exchange the streams. When one page has none,
            // the other's stream just changes sides.
            if (hasA) file->RenameFile(LayerName(a), aside);
            if (hasPartner) file->RenameFile(LayerName(partner), LayerName(a));
            if (hasA) file->RenameFile(aside, LayerName(partner));
        }
        board.SwapPages(a, partner, nullptr);
    }
    board.AssignPageIds();
}

}  // namespace tallisk

/*
 * Decides what a part search finds and in which order, without touching a window. A keyword is
 * compared with one joined text for each part while the tree is walked from the root; the found
 * parts are then sorted by the same column texts the grid shows. Page choice and keyword history
 * are separate helpers that work only on their arguments. The returned pointers refer to parts
 * owned by the tree.
 */
#include "editors/FindObjRules.h"

#include <QString>
#include <algorithm>

#include "editors/HintEditRules.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

QString Lower(const std::string& text) { return QString::fromStdString(text).toLower(); }

// `keyword` must already be lower case, since only the part's text is lowered here. Children are
// searched even when their parent does not match.
void Collect(TObj& part, const QString& keyword, std::vector<TObj*>& out) {
    if (keyword.isEmpty() || Lower(PartSearchText(part)).contains(keyword)) out.push_back(&part);
    for (const auto& child : part.Children)
        if (child) Collect(*child, keyword, out);
}

// `page` indexes PageList directly, so the caller keeps it within 0 and PageCount() - 1.
bool PageShows(const TObj& parent, std::int32_t page, const TObj& part) {
    for (const auto& placement : parent.PageList[static_cast<std::size_t>(page)].Placements)
        if (placement && placement->Child == &part) return true;
    return false;
}

}  // namespace

// The fields are joined by single spaces, so a keyword may span two of them: "lamp a1" finds a
// part with text "lamp" and name "a1".
std::string PartSearchText(const TObj& part) {
    return part.Text + " " + part.Name + " " + part.GetKindName() + " " + part.Memo + " " + part.ExprSource +
           " " + (part.Parent ? part.Parent->Name : std::string("/"));
}

std::vector<TObj*> CollectMatches(TObj& root, const std::string& keyword) {
    std::vector<TObj*> out;
    Collect(root, Lower(keyword), out);
    return out;
}

std::string PartColumnText(const TObj& part, std::int32_t column) {
    switch (column) {
        case 1:
            return part.Text;
        case 2:
            return part.Parent ? part.Parent->Name : std::string("/");
        case 3:
            return part.Name;
        case 4:
            return part.GetKindName();
        case 5:
            return part.Memo;
        case 6:
            return part.ExprSource;
        default:
            return {};
    }
}

std::vector<TObj*> SortMatches(const std::vector<TObj*>& matches, std::int32_t column) {
    // Takes in column 0, the initial state, and -1, set when sorting is switched off.
    if (column < 1 || column > 6) return matches;
    std::vector<std::pair<QString, TObj*>> keyed;
    std::vector<TObj*> empty;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const std::string key = TrimBoth(PartColumnText(*matches[i], column));
        if (key.empty()) {
            empty.push_back(matches[i]);
        } else {
            // The search index follows the key as text to separate equal keys. It is compared as
            // digits, not as a number: "x 10" comes before "x 2".
            keyed.emplace_back(QString::fromStdString(key + " " + std::to_string(i)), matches[i]);
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    std::vector<TObj*> out;
    for (const auto& entry : keyed) out.push_back(entry.second);
    // Parts with a blank text were kept out of the sort, so they follow in the order found.
    out.insert(out.end(), empty.begin(), empty.end());
    return out;
}

std::int32_t NextPageShowing(const TObj& parent, const TObj& part, bool after) {
    const std::int32_t count = parent.PageCount();
    // A negative current page starts the search at page 0.
    for (std::int32_t page = std::max(parent.CurPage + (after ? 1 : 0), 0); page < count; ++page)
        if (PageShows(parent, page, part)) return page;
    // Starting over includes the current page, so a part shown there alone gives that page again
    // even with `after`.
    for (std::int32_t page = 0; page < count; ++page)
        if (PageShows(parent, page, part)) return page;
    return -1;
}

QStringList AddToHistory(const QStringList& history, const QString& keyword) {
    QStringList out = history;
    for (qsizetype i = 0; i < out.size(); ++i)
        if (QString::compare(out[i], keyword, Qt::CaseInsensitive) == 0) {
            // The history holds a text at most once, so one removal is enough, and leaving the
            // loop avoids going on with shifted indexes.
            out.removeAt(i);
            break;
        }
    while (out.size() > 20) out.removeLast();
    // The list was cut to 20 before this, so the new keyword makes it 21 at most.
    out.prepend(keyword);
    return out;
}

}  // namespace tallisk

#pragma once
// The rules of the part search: which parts a keyword finds, in which order the grid lists them,
// which page shows a part next, and the keyword history.
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {

class TObj;

// The text a keyword is looked for in: the part's text, name, kind name, memo and expression, then
// its parent's name ("/" for the board).
std::string PartSearchText(const TObj& part);
// The parts under `root` (itself first, children depth first) whose search text holds the keyword,
// case ignored; every part for an empty keyword.
std::vector<TObj*> CollectMatches(TObj& root, const std::string& keyword);

// The grid's texts of a part for columns 1..6.
std::string PartColumnText(const TObj& part, std::int32_t column);
// The matches in grid order: by column 1..6 (case ignored, parts with an empty text last in search
// order), or as found for any other column.
std::vector<TObj*> SortMatches(const std::vector<TObj*>& matches, std::int32_t column);

// The parent's page that shows `part` next: from the parent's current page on (after it when
// `after`), else the first that shows it; -1 when no page shows it.
std::int32_t NextPageShowing(const TObj& parent, const TObj& part, bool after);

// The history after a search for `keyword`: newest first, equal texts (case ignored) once, at most
// 21 items.
QStringList AddToHistory(const QStringList& history, const QString& keyword);

}  // namespace tallisk

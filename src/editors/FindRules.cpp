/*
 * Runs find, replace and replace-all as one loop over a target's text and selection. Each round
 * reads the text afresh, looks for the next match from `start`, selects it and, depending on the
 * action, replaces it and goes on behind the replacement. The target's selection carries the
 * position from one call to the next, and the result is reported as a caption.
 */
#include "editors/FindRules.h"

namespace tallisk {

QString RunFindAction(TFindTarget& target, TFindAction action, const QString& find, const QString& replace,
                      const QString& caption) {
    if (find.isEmpty()) return caption;
    const auto findLength = static_cast<std::int32_t>(find.size());
    // Find starts behind the selection so that repeating it moves on; Replace starts at its
    // beginning so that the match selected by the last search is the one replaced.
    std::int32_t start = action == TFindAction::Find      ? target.SelectionStart() + target.SelectionLength()
                         : action == TFindAction::Replace ? target.SelectionStart()
                                                          : 0;
    if (start < 0) start = 0;
    bool found = false, replaced = false;
    for (;;) {
        const QString text = target.Text();
        const auto b = static_cast<std::int32_t>(text.indexOf(find, start, Qt::CaseInsensitive));
        if (b < 0) {
            // Replace-all covers the text once from 0. The others wrap once; a miss with `start`
            // at 0 means the whole text was searched.
            if (action == TFindAction::ReplaceAll || start == 0) break;
            start = 0;  // once round from the start of the text
            continue;
        }
        found = true;
        target.Select(b, findLength);
        // Replace makes a second round just to select the next match, and stops here before
        // changing it.
        if (action == TFindAction::Find || (action == TFindAction::Replace && replaced)) break;
        target.ReplaceSelection(replace);
        // Going on behind the inserted text keeps replace-all from matching its own output: "a" to
        // "aa" in "aba" replaces at 0, continues at 2, replaces at 3 and ends with "aabaa".
        start = b + static_cast<std::int32_t>(replace.size());
        // The caret stays after the replacement when no further match is selected.
        target.Select(start, 0);
        replaced = true;
    }
    const QString quoted = "検索・置換 - \"" + find + "\" ";
    if (!found && !replaced) return quoted + "が見つかりません。";
    switch (action) {
        case TFindAction::Find:
            return quoted + "を検索しました。";
        case TFindAction::Replace:
            return quoted + "を置換しました。";
        case TFindAction::ReplaceAll:
            return quoted + "を全て置換しました。";
    }
    return caption;
}

}  // namespace tallisk

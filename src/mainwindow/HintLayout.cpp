/*
 * Carries a hint from raw string to placed window as plain data. The first character gives the
 * kind, kind and level choose the text, the text is cut at its first empty line and wrapped with
 * the caller's width function, and the lines give the size that is placed beside the pointer. One
 * helper finds the line breaks for the title, cut and wrap steps, so these agree on where a line
 * ends. The tracker alone keeps state between calls.
 */
#include "mainwindow/HintLayout.h"

#include <algorithm>

namespace tallisk {

namespace {

// The class character of a hint (7, 8, 9, 11 or 12) lies in this range, so trimming removes it
// with the blanks. The unsigned type keeps UTF-8 bytes from 128 up out of it.
bool BlankOrControl(unsigned char c) { return c <= ' '; }

std::string Trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && BlankOrControl(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && BlankOrControl(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// The length of a line break at `i` (a line feed, or a backslash and "n"), else 0.
std::size_t BreakAt(const std::string& text, std::size_t i) {
    if (text[i] == '\n') return 1;
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') return 2;
    return 0;
}

// The text after its first line break; empty when it has none.
std::string WithoutTitle(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (const std::size_t n = BreakAt(text, i)) return Trimmed(text.substr(i + n));
    return {};
}

// The byte length of the UTF-8 character that starts with `lead`.
std::size_t CharLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Moves `rect` into `area`: right when it starts left of it, else left when it ends beyond it; the
// same for top and bottom.
void MoveInside(QRect& rect, const QRect& area) {
    if (rect.left() < area.left())
        rect.moveLeft(area.left());
    else if (rect.right() > area.right())
        rect.moveRight(area.right());
    if (rect.top() < area.top())
        rect.moveTop(area.top());
    else if (rect.bottom() > area.bottom())
        rect.moveBottom(area.bottom());
}

}  // namespace

THintKind ClassifyHint(const std::string& hint) {
    if (hint.empty()) return THintKind::Plain;
    switch (hint[0]) {
        case 7:
        case 9:
            return THintKind::Tool;
        case 8:
        case 11:
            return THintKind::TitledTool;
        case 12:
            return THintKind::Never;
        default:
            return THintKind::Plain;
    }
}

std::optional<std::string> HintTextForLevel(const std::string& hint, std::int32_t level) {
    // The kind is read before trimming, which strips the character that carries it.
    const THintKind kind = ClassifyHint(hint);
    if (kind == THintKind::Never) return std::nullopt;
    const std::string text = Trimmed(hint);
    const bool tool = kind == THintKind::Tool || kind == THintKind::TitledTool;
    switch (level) {
        case 1:
            if (kind == THintKind::TitledTool) return WithoutTitle(text);
            return std::nullopt;
        case 2:
            if (tool) return text;
            return std::nullopt;
        case 3:
            if (!tool) return text;
            return std::nullopt;
        case 4:
            if (kind == THintKind::Plain) return text;
            if (kind == THintKind::TitledTool) return WithoutTitle(text);
            return std::nullopt;
        case 5:
        case 6:
        case 7:
            return text;
        default:
            return std::nullopt;
    }
}

std::string CutAtEmptyLine(const std::string& text) {
    // Starts at 1 so that a break at the very start is no empty line. In "a", break, blank, break,
    // "b" the first break sets 0, the blank adds nothing, and the second break finds 0 and returns
    // "a".
    std::int32_t seen = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const std::size_t n = BreakAt(text, i)) {
            if (seen == 0) {
                // Trailing blanks go, and with them the line break before the empty line.
                std::string before = text.substr(0, i);
                for (;;) {
                    if (!before.empty() && BlankOrControl(static_cast<unsigned char>(before.back())))
                        before.pop_back();
                    else if (before.size() >= 2 && before.compare(before.size() - 2, 2, "\\n") == 0)
                        before.resize(before.size() - 2);
                    else
                        break;
                }
                return before;
            }
            seen = 0;
            // Skips the "n" of a written break, which would otherwise count as a visible character
            // of the next line.
            i += n - 1;
        } else if (static_cast<unsigned char>(text[i]) > ' ') {
            ++seen;
        }
    }
    return text;
}

THintLines LayOutHint(const std::string& text, const TTextWidth& width, std::int32_t wrap) {
    THintLines out;
    std::string line;
    bool open = false;
    const auto endLine = [&] {
        out.Lines.push_back(line);
        line.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = BreakAt(text, i)) {
            endLine();
            open = false;
            i += n;
            continue;
        }
        const std::size_t n = std::min(CharLength(static_cast<unsigned char>(text[i])), text.size() - i);
        const std::string c = text[i] == '\t' ? std::string(" ") : text.substr(i, n);
        i += n;
        std::int32_t w = width(line + c);
        // With 10 pixels a character and a wrap of 25, "abc" measures 30 at "c", so "ab" ends and
        // "c" starts anew. A first character wider than the wrap stays, which avoids an empty line
        // before it.
        if (w > wrap && !line.empty()) {
            endLine();
            w = width(c);
        }
        line += c;
        open = true;
        out.Width = std::max(out.Width, std::min(w, wrap));
    }
    if (open && !line.empty()) endLine();
    return out;
}

QSize HintWindowSize(const THintLines& lines, std::int32_t fontSize, std::int32_t scalePercent) {
    const auto count = static_cast<std::int32_t>(lines.Lines.size());
    // Size 15, 125 percent and 3 lines give 17 * 3 * 125 / 100 = 63, plus 4. HintLineTop rounds
    // the pitch of each line down, to 21 here, so its lines do not outgrow this height.
    return {lines.Width + 8, (fontSize + 2) * count * scalePercent / 100 + 4};
}

std::int32_t HintLineTop(std::int32_t k, std::int32_t fontSize, std::int32_t scalePercent) {
    return (fontSize + 2) * scalePercent / 100 * k + 4;
}

QRect PlaceHint(QSize size, QPoint pointer, const QRect& work, const QRect& mainWindow) {
    QRect placed(QPoint(pointer.x(), pointer.y() + 28), size);
    MoveInside(placed, work);
    // With a work area ending at y 1079, pointer (500, 1060) and size 100 x 40, the box is pushed
    // up to top 1040, less than 1072, so it goes to left 392.
    if (placed.top() < pointer.y() + 12 && placed.left() < pointer.x() + 8)
        placed.moveLeft(pointer.x() - (size.width() + 8));
    const QRect inside = mainWindow.adjusted(64, 64, -64, -64);
    // An empty main window rectangle shrinks to an invalid one, which skips this step.
    if (inside.isValid()) MoveInside(placed, inside);
    return placed;
}

bool THintTracker::LaidOutAt(QPoint pointer) {
    if (last_ && *last_ == pointer) return false;
    last_ = pointer;
    return true;
}

bool THintTracker::PointerMoved(QPoint pointer) {
    if (!last_) return true;
    if (*last_ == pointer) return false;
    const QPoint d = pointer - *last_;
    // Forgotten after any real move, so the next call returns true at the first check, however
    // small its step.
    last_.reset();
    return std::abs(d.x()) >= 5 || std::abs(d.y()) >= 5;
}

}  // namespace tallisk

/*
 * Carries a part's rich text into a QTextEdit and rebuilds it from there. Showing makes one block
 * per line and inserts the characters with their formats; taking walks the blocks and their
 * fragments and joins the lines with '\r'. Both directions share one set of format and alignment
 * converters, which know whole-point sizes, 24-bit colours and three alignments, so finer Qt
 * attributes do not survive the way back.
 */
#include "kinds/forms/TextEditQt.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace tallisk {

QTextCharFormat ToQtFormat(const platform::RichCharFormat& f) {
    QTextCharFormat q;
    q.setFontFamilies({QString::fromStdString(f.Face)});
    // Qt expects a point size above zero, so a missing size becomes 1.
    q.setFontPointSize(f.Size > 0 ? f.Size : 1);
    q.setForeground(QColor::fromRgb(f.Colour & 0xFFFFFF));
    q.setFontWeight(f.Bold ? QFont::Bold : QFont::Normal);
    q.setFontItalic(f.Italic);
    q.setFontUnderline(f.Underline);
    q.setFontStrikeOut(f.StrikeOut);
    return q;
}

// `f` arrives as a copy of the base, and face, size and colour replace its values just where Qt
// has them set. The four styles are overwritten regardless: one that Qt leaves unset reads as off,
// not as the base's.
platform::RichCharFormat FromQtFormat(const QTextCharFormat& q, platform::RichCharFormat f) {
    const QStringList families = q.fontFamilies().toStringList();
    if (!families.isEmpty()) f.Face = families.front().toStdString();
    // Fractions are rounded to whole points, so 10.5 becomes 11.
    if (q.fontPointSize() > 0) f.Size = static_cast<std::int32_t>(q.fontPointSize() + 0.5);
    if (q.hasProperty(QTextFormat::ForegroundBrush)) f.Colour = q.foreground().color().rgb() & 0xFFFFFF;
    f.Bold = q.fontWeight() >= QFont::Bold;
    f.Italic = q.fontItalic();
    f.Underline = q.fontUnderline();
    f.StrikeOut = q.fontStrikeOut();
    return f;
}

Qt::Alignment ToQtAlignment(platform::RichAlign a) {
    switch (a) {
        case platform::RichAlign::Centre:
            return Qt::AlignHCenter;
        case platform::RichAlign::Right:
            return Qt::AlignRight;
        default:
            return Qt::AlignLeft;
    }
}

platform::RichAlign FromQtAlignment(Qt::Alignment a) {
    // Justified paragraphs match neither test and come back as left.
    if (a & Qt::AlignHCenter) return platform::RichAlign::Centre;
    if (a & Qt::AlignRight) return platform::RichAlign::Right;
    return platform::RichAlign::Left;
}

void ShowRichDocument(const platform::RichDocument& doc, QTextEdit& edit) {
    edit.clear();
    QTextCursor c(edit.document());
    for (std::int32_t line = 0; line < doc.LineCount(); ++line) {
        if (line > 0) c.insertBlock();
        QTextBlockFormat block = c.blockFormat();
        block.setAlignment(ToQtAlignment(doc.Alignment(line)));
        c.setBlockFormat(block);
        const std::int32_t start = doc.LineStart(line);
        // Text typed into a line emptied by the user keeps the look of the line's first character.
        c.setBlockCharFormat(
            ToQtFormat(doc.LineLength(line) > 0 ? doc.FormatAt(start) : doc.DefaultFormat()));
        for (std::int32_t i = 0; i < doc.LineLength(line); ++i) {
            const char16_t ch = doc.Chars()[static_cast<std::size_t>(start + i)];
            c.insertText(QString(QChar(ch)), ToQtFormat(doc.FormatAt(start + i)));
        }
        if (doc.LineLength(line) == 0) c.setCharFormat(ToQtFormat(doc.DefaultFormat()));
    }
    edit.setCurrentCharFormat(
        ToQtFormat(doc.LineCount() > 0 && doc.Length() > 0 ? doc.FormatAt(0) : doc.DefaultFormat()));
}

void TakeRichDocument(const QTextEdit& edit, platform::RichDocument& doc) {
    // Copied before Clear, so it does not depend on what Clear leaves in the document.
    const platform::RichCharFormat base = doc.DefaultFormat();
    doc.Clear();
    bool first = true;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        const platform::RichAlign align = FromQtAlignment(block.blockFormat().alignment());
        // The break goes before each block but the first, so blocks "ab" and "c" give "ab\rc" with
        // no break at the end.
        if (!first) doc.Append(u'\r', base, align);
        first = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const platform::RichCharFormat f = FromQtFormat(fragment.charFormat(), base);
            for (QChar ch : fragment.text()) doc.Append(ch.unicode(), f, align);
        }
        // An empty first block appends no character at all, so its alignment is handed over here.
        doc.SetLastAlignment(align);
    }
}

}  // namespace tallisk

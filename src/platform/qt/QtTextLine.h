#pragma once
// One line of text laid out by Qt, shared by the text rasteriser and the rich-text engine.
#include <QFont>
#include <QGlyphRun>
#include <QString>
#include <QTextLayout>
#include <QTextOption>
#include <cstdint>
#include <vector>

namespace tallisk::platform {

// Lays the whole of the layout's text out as one line that never wraps.
inline QTextLine LayOutSingleLine(QTextLayout& layout) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line;
}

// The glyph of every character as it is drawn, so that characters served by a fallback font count
// with that font; 0 is the missing-glyph box.
inline std::vector<std::uint32_t> GlyphIndexesOf(const QString& text, const QFont& font) {
    std::vector<std::uint32_t> glyphs;
    QTextLayout layout(text, font);
    if (!LayOutSingleLine(layout).isValid()) return glyphs;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 index : run.glyphIndexes()) glyphs.push_back(index);
    }
    return glyphs;
}

}  // namespace tallisk::platform

#pragma once
// One line of text laid out by Qt, shared by the text rasteriser and the rich-text engine.
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QString>
#include <QTextLayout>
#include <QTextOption>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/TextRaster.h"

namespace tallisk::platform {

// The installed family of a face name (UTF-8); a name that is not installed gets the default
// Japanese font.  Looking a family up costs far more than drawing a short text, so answers are
// kept; names come from boards, so the list is bounded.
inline QString InstalledFamily(const std::string& name) {
    static std::map<std::string, QString> known;
    if (const auto it = known.find(name); it != known.end()) return it->second;
    QString family = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (family.isEmpty() || !QFontDatabase::hasFamily(family))
        family = QString::fromLatin1(kDefaultJapaneseFont);
    if (known.size() > 256) known.clear();
    known.emplace(name, family);
    return family;
}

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

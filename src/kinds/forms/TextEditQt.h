#pragma once
#include <QTextCharFormat>

#include "platform/RichText.h"

class QTextEdit;

// The part's rich-text document in a Qt editing area and back: characters with their font, size,
// colour and style, paragraphs with their alignment.

namespace tallisk {

QTextCharFormat ToQtFormat(const platform::RichCharFormat& format);
// `base` gives what the Qt format leaves unset.
platform::RichCharFormat FromQtFormat(const QTextCharFormat& format, platform::RichCharFormat base);
Qt::Alignment ToQtAlignment(platform::RichAlign align);
platform::RichAlign FromQtAlignment(Qt::Alignment align);

void ShowRichDocument(const platform::RichDocument& doc, QTextEdit& edit);
void TakeRichDocument(const QTextEdit& edit, platform::RichDocument& doc);

}  // namespace tallisk

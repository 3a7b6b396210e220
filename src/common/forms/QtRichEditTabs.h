#pragma once
// The tab stops of SetRichEditTabs on a Qt text field, which takes one even distance.

class QPlainTextEdit;

namespace tallisk {

// A tab every two "A" widths of the field's font; again after the font changes.
void SetRichEditTabs(QPlainTextEdit& edit);

}  // namespace tallisk

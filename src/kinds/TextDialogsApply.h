#pragma once

// What OK in the text frame dialog and in the effect dialog does to the text part.  Both changes go
// to the change hub as a replacement of the part as it was by the part as it is, so that undo
// restores the old look and the linked machines get the new one, like every other change.

namespace tallisk {

class TObj;
class TEffect;
struct TTextBkColorData;

// The dialog's two page settings into the part's frame records: a setting that changes nothing is
// dropped (the other-pages one exactly when pages are not set separately).  The click setting
// makes a click move to the next page, or takes that mouse mode back.  A background part loaded
// in the dialog comes over from the dialog's copy of the part (`edited`) when a record names it.
void ApplyFrameDialog(TObj& target, TObj* edited, const TTextBkColorData& page0,
                      const TTextBkColorData& otherPages, bool separatePages, bool nextPageOnClick);

// The edited effect into the part's "!Effect" stream, and the text rendered again with it.
void ApplyEffectDialog(TObj& target, TEffect& effect);

}  // namespace tallisk

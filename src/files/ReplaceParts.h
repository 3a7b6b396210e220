#pragma once
// The add-or-replace operations that act on parts already there: a part put in the place of another,
// renamed after a text, or made local.
#include <cstdint>

#include "files/AddOrReplace.h"

namespace tallisk {

class TObj;

// Code 106: a copy of the source takes the target's place on every page, with its name, position,
// angle, alpha and flags; the target is gone afterwards.  The replacement, or null.
TObj* ReplacePart(const TAddOrReplaceRequest& request, TObj& source, TObj& target);
// Code 109: the target's current picture becomes the source's current page drawn to the target's
// size (a blank source clears it); the board's background parts leave its page first.
void ReplacePicture(const TAddOrReplaceRequest& request, TObj& source, TObj& target);
// Code 139: the target takes the source's first text line (or the source's name) as its name, made
// unique among its siblings.
void RenameAfterText(TObj& source, TObj& target);
// Code 114: the part's own Local flag is switched.
void ToggleLocal(TObj& part);

}  // namespace tallisk

#pragma once
// Placing the children of a part on their own: copies of them go to the target with the look they
// had, on every page where they showed.
#include <cstdint>

#include "files/AddOrReplace.h"

namespace tallisk {

class TObj;

// Code 111.  A part without content children, or one nested inside another part, is itself moved to
// its board.  The first copy (moved part), the source when it keeps a visible picture of its own, or
// null when a transparent container was dissolved.
TObj* PlaceChildrenOnTheirOwn(const TAddOrReplaceRequest& request, TObj& source, TObj& target);

}  // namespace tallisk

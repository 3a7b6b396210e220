#pragma once
// The add-or-replace operations that flatten parts: a part painted into its parent's picture, a part's
// children painted into its own picture, and parts painted into the board's pen layer; the painted
// parts leave the page.
#include <cstdint>
#include <vector>

#include "board/CutParts.h"
#include "files/AddOrReplace.h"

namespace tallisk {

class TObj;


// Code 102: the source (with its children) is painted into the board's current pen layer, then it
// leaves its parent's current page; a free source loses the parts of its own current page instead.
void DrawIntoPenLayerInFront(const TAddOrReplaceRequest& request, TObj& source);
// Code 107: the part with its children is painted into the board's current pen layer (the board
// itself: everything on its current page), then the parts leave the part's current page.
void DrawPageIntoPenLayer(const TAddOrReplaceRequest& request, TObj& part);
// Code 103: the source (with its children) is painted into its parent's picture, the parent grown to
// hold it unless it is the board, and into every background image part of the board's current page;
// then the source leaves the parent's current page.
void DrawIntoParent(const TAddOrReplaceRequest& request, TObj& source);
// Code 108: the part's children on its current page are painted into its own picture (it becomes an
// image part, grown first to hold them unless it is the board), then they leave the page.
void DrawChildrenIntoPart(const TAddOrReplaceRequest& request, TObj& part);

// Code 110: the board's current page (its picture, drawing and parts of the source's current page)
// becomes a new part "PageImage" on the board; the page is left empty.  The new part.
TObj* PageToPart(const TAddOrReplaceRequest& request, TObj& source);

}  // namespace tallisk

#pragma once
// The page operations of the add-or-replace operation: a part's pages added after another part's
// current page (with their pen layers when the target is the board), hiding pages, blank and copied
// pages, and a part put on a page of its own.
#include <cstdint>

#include "files/AddOrReplace.h"

namespace tallisk {

class TObj;

// Copies pages first..last of `source` (-1: its current page) after the target's current page: each
// new page takes the source page's name, time and effect, its picture (on the board as a background
// part "Image") and the children the source places on it, copied once and fitted to the target's size.
void InsertPagesFromPart(const TAddOrReplaceRequest& request, TObj& target, TObj& source, std::int32_t first,
                         std::int32_t last, std::int32_t backgroundFlags, bool skipDrawImageParts);

// Every page of a received board, with its pen layers, after the open board's current page; the
// pages are fitted to the board's width and height each on its own.
void InsertPagesFromBoard(const TAddOrReplaceRequest& request, TObj& target, TObj& sourceBoard);

// Codes 115, 120, 125 and 126: the source's current page or all its pages after the target's current
// page; a target other than the board gets page controls (115, 120) or click mode (125, 126).
void AddPagesOfPart(const TAddOrReplaceRequest& request, TObj& source, TObj& target, std::int32_t code);
// Codes 112 and 135: a grey or transparent hiding page in front of the part's pages.
void AddHidingPage(TObj& source, std::int32_t code);
// Code 116: a blank board page after the current one, with the part (or a copy) on it.
TObj* CopyOntoNewBoardPage(const TAddOrReplaceRequest& request, TObj& source, TObj& target);
// Code 117: sound and recording parts play when shown or stop doing so; other parts get a copy of
// their current page after it.
void PlayWhenShownOrCopyPage(const TAddOrReplaceRequest& request, TObj& source);
// Code 129: a blank page after the board's current page (only when the target is the board).
void AddBlankBoardPage(const TAddOrReplaceRequest& request, TObj& target);
// Code 131: a new page after the target's current page, shown, with the source added on it.
TObj* AddOnNewPage(const TAddOrReplaceRequest& request, TObj& source, TObj& target, std::int32_t x,
                   std::int32_t y);

}  // namespace tallisk

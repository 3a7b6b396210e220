/*
 * Turns one editor size into font heights and hands them to three window services, returning the
 * size actually used.
 */
#include "mainwindow/EditorFontSize.h"

#include "common/Globals.h"
#include "run/forms/PrintF.h"

namespace tallisk {

TEditorFontHeights EditorFontHeights(std::int32_t size, std::int32_t percent) {
    TEditorFontHeights heights;
    heights.Size = size > 0 ? size : 15;
    const std::int32_t s = heights.Size;
    // Multiplied before dividing, and the division cuts toward zero: size 15 at 150 percent gives
    // fonts of -22, items of 25 and a hint font of -25.
    heights.InfoFont = -s * percent / 100;
    heights.InfoItem = (s + 2) * percent / 100;
    heights.MessageFont = -s * percent / 100;
    heights.HintFont = percent * (-s - 2) / 100;
    return heights;
}

void TMessageWindowFontLink::SetMemoFontHeight(std::int32_t fontHeight) {
    if (form_) form_->SetMemoFontHeight(fontHeight);
}

std::int32_t SetEditorFontSize(std::int32_t size) {
    const TEditorFontHeights heights = EditorFontHeights(size, DisplayPercent);
    platform::SlotOf<TPartInfoWindowFont>().Get().SetEditorFont(heights.InfoFont, heights.InfoItem);
    platform::SlotOf<TMessageWindowFont>().Get().SetMemoFontHeight(heights.MessageFont);
    platform::SlotOf<THintWindowFont>().Get().SetMemoFontHeight(heights.HintFont);
    return heights.Size;
}

}  // namespace tallisk

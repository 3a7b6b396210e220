/*
 * Works in a fixed order: refuse, look up a style source, create the part, fill and save its text,
 * and only then compile the parent's tree and announce the part.
 */
#include "files/NamedTextPart.h"

#include "common/TextHelpers.h"
#include "files/AddOrReplace.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Codec.h"

namespace tallisk {

TObj* CreateNamedTextPart(TObj& board, TObj& parent, const std::string& name) {
    // A name that MakeValidPartName would alter is refused, not corrected.
    if (!board.ContainsPart(&parent) || MakeValidPartName(name, false) != name ||
        parent.FindChildByPath(name))
        return nullptr;
    TObj* style = DrawingModuleServices().FindTextStyleSource(&parent, 0, nullptr);
    auto* styleText = style ? dynamic_cast<TTextObjData*>(style->KindData.get()) : nullptr;

    TObj* part = new TObj(&parent, name, KindText, 0x8000);
    if (auto* text = dynamic_cast<TTextObjData*>(part->KindData.get())) {
        text->SetText(platform::Utf8ToUtf16(name), styleText ? styleText->GetFontSize() : text->GetFontSize(),
                      nullptr);
        // Only the low 24 bits come from the style source; the top byte is forced to FF. Without a
        // source the part keeps its own size and colour.
        if (styleText)
            text->SetTextColor(styleText->GetFontColor() | static_cast<std::int32_t>(0xFF000000u), nullptr);
        text->ApplyPendingText(nullptr);
        part->Text = Trim(name);
        text->Save(nullptr);
    }
    ProgServices().CompileTree(parent, false);
    RefreshPartForRun(*part);
    ChangeHub().NotifyObjReplaced(nullptr, part, -1, nullptr);
    return part;
}

}  // namespace tallisk

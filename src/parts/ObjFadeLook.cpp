/*
 * Dims the only page of a one-page part to a quarter of its alpha after giving the part a second
 * page, and leaves the part at page position 1. TObj::PrepareFadeLook drives the work: it sets the
 * effect word, turns kinds it cannot fade into an image, inserts the page, and only then hands
 * page 0 to the image or text helper. Children and the parent's placements follow last, because an
 * insert that yields no page ends the routine early.
 */
#include <memory>
#include <optional>
#include <vector>

#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/ObjRender.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// Fade mode 4 with time 0: page 0 shows while the part is pressed.
constexpr std::int32_t kFadeEffectWord = 0x40000;

bool PageStreamEmpty(TObj& part, std::int32_t page) {
    // A part without a container counts as empty. Page streams are named by the part's path, "!"
    // and the page number, so page 0 ends in "!0".
    if (!part.Root || !part.Root->PFile) return true;
    TVFile stream(part.Root->PFile.get(), part.GetPath() + "!" + std::to_string(page));
    return stream.GetSize() == 0;
}

void FadeImagePageZero(TObj& part) {
    if (!part.KindData || PageStreamEmpty(part, 0)) return;
    std::unique_ptr<TImg> old = part.KindData->ReadPageImage(0, part.Width, part.Height);
    if (!old) return;
    TImg faded(old->Width, old->Height);
    for (std::int32_t y = 0; y < old->Height; ++y) {
        const std::uint32_t* from = old->Row(y);
        std::uint32_t* to = faded.Row(y);
        // Only the top byte changes: alpha 255 becomes 63 and anything below 4 becomes 0, while
        // the colour bits stay as they were.
        for (std::int32_t x = 0; x < old->Width; ++x)
            to[x] = (from[x] & 0x00FFFFFFu) | ((from[x] >> 24) / 4) << 24;
    }
    part.KindData->SetPageImage(0, faded, nullptr);
    ChangeHub().NotifyObjImageChanged(part, faded, 0, nullptr, old.get());
}

void FadeTextPageZero(TObj& part) {
    if (!part.KindData) return;
    // Copied before the fade so that the change hub receives both the former and the new state.
    TObj snapshot(nullptr, part, false, -2);
    part.KindData->FadeFirstPageLook();
    ChangeHub().NotifyObjReplaced(&snapshot, &part, -1, nullptr);
}

}  // namespace

void TObj::PrepareFadeLook() {
    if (PageCount() > 1) return;
    // Saved before either setting is touched, because the effect is written ahead of the page
    // insert and must be put back when no page appears.
    const std::optional<std::vector<std::int32_t>> effects = PageEffects;
    const std::int32_t defaultEffect = Settings.DefaultEffect();
    if (PageEffects && !PageEffects->empty()) {
        if ((*PageEffects)[0] == 0) (*PageEffects)[0] = kFadeEffectWord;
    } else if (Settings.DefaultEffect() == 0) {
        Settings.SetDefaultEffect(kFadeEffectWord);
    }
    if (Kind != KindDraw && !IsImageKind(Kind) && Kind != KindText) ChangeKind(KindImage, nullptr);
    DrawingModuleServices().InsertBoardPage(this, true, false);
    if (PageCount() < 2) {
        // No second page (no drawing module, or the part is full): fading would dim the part's
        // only look, so it keeps that look and its effect.
        PageEffects = effects;
        Settings.SetDefaultEffect(defaultEffect);
        return;
    }
    if (IsImageKind(Kind)) {
        FadeImagePageZero(*this);
    } else if (Kind == KindText) {
        FadeTextPageZero(*this);
    }
    // Children fade on page 0 only: SetAlpha writes the placement of the current page.
    for (const auto& child : Children) {
        // Inside a drawing, child drawings keep their alpha; other children drop to a quarter, for
        // example 200 to 50.
        if (Kind == KindDraw && child->Kind == KindDraw) continue;
        child->SetAlpha(child->Alpha / 4);
    }
    if (PagePos != 1.0) {
        ChangePagePos(nullptr, -1, 1.0);
        if (Parent) {
            // Called while the placements still hold their former page positions; the loop below
            // overwrites them on every page of the parent.
            ChangeHub().RecordParentChildUndo(*this, nullptr);
            for (TPageEntry& page : Parent->PageList) {
                for (const auto& placement : page.Placements) {
                    if (placement->Child != this) continue;
                    placement->PagePos = 1.0;
                    break;
                }
            }
            ChangeHub().NotifyParentChildChanged(*this, nullptr);
        }
    }
    SetDirtyFlags(*this, DirtyFlags | DirtyAll);
}

}  // namespace tallisk

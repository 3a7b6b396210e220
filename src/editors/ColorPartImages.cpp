/*
 * Tries colours and opacities out on a part's own picture and on its image children, and can put
 * the earlier state back. TakePart and TakeChildren keep copies first. Recolouring then reads from
 * those copies and writes the result into the part through Load and Store, so one try does not
 * build on the last. Work on the part's own picture needs part_ and reference_, which TakePart
 * sets up. At the end either Restore writes the copies back or Forget drops them.
 */
#include "editors/ColorPartImages.h"

#include "common/Globals.h"
#include "editors/ImageRecolor.h"
#include "imaging/Image.h"
#include "kinds/ExeObjData.h"
#include "kinds/MetaObjData.h"
#include "parts/Obj.h"

namespace tallisk {

// The part is borrowed and must outlive the edit. The copy is null when Load gave no picture;
// RecolorChildren and Restore then pass the child over.
struct TColorPartImages::Child {
    TObj* part = nullptr;
    std::unique_ptr<TImg> copy;
};

struct TColorPartImages::Placement {
    std::int32_t page = 0;
    TObj* child = nullptr;
    std::int32_t alpha = 255;
};

TColorPartImages::TColorPartImages() = default;
TColorPartImages::~TColorPartImages() = default;

// The caller owns the returned picture. An illustration ignores the page, and an execution part's
// picture is loaded at the part's present size.
std::unique_ptr<TImg> TColorPartImages::Load(TObj& part, std::int32_t page) {
    if (page < 0) page = part.CurPage;
    if (part.Kind == KindWmf) {
        auto* meta = dynamic_cast<TWMFObjData*>(part.KindData.get());
        return meta ? meta->GetImage() : nullptr;
    }
    if (IsImageKind(part.Kind))
        return part.KindData ? part.KindData->ReadPageImage(page, part.Width, part.Height) : nullptr;
    if (auto* exe = dynamic_cast<TExeObjData*>(part.KindData.get()))
        return exe->LoadImage(IntRect{0, 0, part.Width, part.Height});
    return nullptr;
}

void TColorPartImages::Store(TObj& part, const TImg& image, std::int32_t page) {
    if (page < 0) page = part.CurPage;
    if (part.Kind == KindWmf) {
        if (auto* meta = dynamic_cast<TWMFObjData*>(part.KindData.get())) meta->StoreImage(image);
    } else if (IsImageKind(part.Kind)) {
        if (part.KindData) part.KindData->SetPageImage(page, image, nullptr);
    } else if (auto* exe = dynamic_cast<TExeObjData*>(part.KindData.get())) {
        exe->SetImage(&image);
    }
    TObj::SetDirtyFlags(part, 0x73);
}

void TColorPartImages::TakePart(TObj& part, bool pageCopies) {
    part_ = &part;
    pages_.clear();
    // Null results are pushed too, so an index in pages_ stays equal to the page number. UsePage
    // comes last because it prefers these copies.
    if (pageCopies)
        for (std::int32_t page = 0; page < part.PageCount(); ++page) pages_.push_back(Load(part, page));
    UsePage(part.CurPage);
}

// A kept copy is preferred to the stored picture, so going back to a page that was already
// recoloured still starts from its earlier colours. Without page copies the picture as stored now
// becomes the reference.
void TColorPartImages::UsePage(std::int32_t page) {
    if (!part_) return;
    if (page >= 0 && static_cast<std::size_t>(page) < pages_.size() && pages_[static_cast<std::size_t>(page)])
        reference_ = std::make_unique<TImg>(*pages_[static_cast<std::size_t>(page)]);
    else
        reference_ = Load(*part_, page);
    // A 0 by 0 picture stands in for none, so that reference_ is set after this call and the
    // averages below can be taken.
    if (!reference_) reference_ = std::make_unique<TImg>(0, 0);
    // With no visible pixel the first pixel's colour stands for the picture.
    const std::uint32_t first = reference_->HasBuffer() && reference_->Width > 0 && reference_->Height > 0
                                    ? reference_->Pixels[0] & 0xFFFFFF
                                    : 0;
    keptAverage_ = followingAverage_ = AverageVisibleColor(*reference_).value_or(first);
    imageAlpha_ = AverageVisibleAlpha(*reference_);
}

// Neither keptAverage_ nor reference_ changes here. Trying red and then blue therefore starts from
// the same colours as trying blue at once.
void TColorPartImages::RecolorToward(std::uint32_t colour, bool oneColour) {
    followingAverage_ = colour;
    RecolorPage(keptAverage_, colour, oneColour, -1);
}

void TColorPartImages::RecolorPage(std::uint32_t from, std::uint32_t to, bool oneColour, std::int32_t page) {
    if (!part_ || !reference_) return;
    std::unique_ptr<TImg> output = Load(*part_, page);
    // A picture that changed size since it was taken (an animation, a script) is left alone.
    if (output && RecolorPixels(*reference_, *output, from, to, oneColour)) Store(*part_, *output, page);
}

std::uint32_t TColorPartImages::PageAverage() const {
    if (!part_ || !reference_) return 0;
    const std::unique_ptr<TImg> image = Load(*part_, -1);
    if (!image) return 0;
    const std::int64_t limit =
        reference_->HasBuffer() ? std::int64_t{reference_->Width} * reference_->Height : 0;
    return AverageVisibleColor(*image, limit).value_or(0);
}

void TColorPartImages::SetOpacity(std::int32_t alpha) {
    if (!part_ || !reference_) return;
    std::unique_ptr<TImg> image = Load(*part_, -1);
    if (!image || !ApplyOpacity(*reference_, *image, alpha, MinVisibleAlpha)) return;
    Store(*part_, *image, -1);
    imageAlpha_ = alpha;
}

void TColorPartImages::RemoveColour(std::uint32_t colour) {
    if (!part_) return;
    std::unique_ptr<TImg> image = Load(*part_, -1);
    if (!image) return;
    image->RemoveBackground(1, colour & 0xFFFFFF);
    Store(*part_, *image, -1);
    imageAlpha_ = AverageVisibleAlpha(*image);
}

void TColorPartImages::TakeChildren(TObj& part) {
    for (const auto& child : part.Children) {
        if (!child->IsImageLike()) continue;
        children_.push_back({child.get(), Load(*child, -1)});
    }
    // Alphas are kept per page, because a child can have a placement on several pages. Children
    // that are not image-like are recorded too, as SetChildrenAlpha changes them as well.
    for (std::int32_t page = 0; page < part.PageCount(); ++page)
        for (const auto& placement : part.PageList[static_cast<std::size_t>(page)].Placements)
            if (placement->Child) placements_.push_back({page, placement->Child, placement->Alpha});
}

void TColorPartImages::RecolorChildren(std::uint32_t from, std::uint32_t to, bool oneColour) {
    for (Child& child : children_) {
        if (!child.copy) continue;
        std::unique_ptr<TImg> output = Load(*child.part, -1);
        if (output && RecolorPixels(*child.copy, *output, from, to, oneColour))
            Store(*child.part, *output, -1);
    }
}

// Pixels of all children are pooled, so a large picture weighs more than a small one. Fully
// transparent pixels are left out, and partly transparent ones count as much as opaque ones. If
// none is visible, the first pixel of the last non-empty picture is taken.
std::uint32_t TColorPartImages::ChildrenAverage() const {
    std::uint64_t r = 0, g = 0, b = 0, count = 0;
    std::uint32_t last = 0;
    for (const Child& child : children_) {
        const std::unique_ptr<TImg> image = Load(*child.part, -1);
        if (!image || !image->HasBuffer()) continue;
        const std::int64_t n = std::int64_t{image->Width} * image->Height;
        if (n > 0) last = image->Pixels[0] & 0xFFFFFF;
        for (std::int64_t i = 0; i < n; ++i) {
            const std::uint32_t p = image->Pixels[i];
            if ((p >> 24) == 0) continue;
            r += (p >> 16) & 0xFF;
            g += (p >> 8) & 0xFF;
            b += p & 0xFF;
            ++count;
        }
    }
    if (count == 0) return children_.empty() ? 0 : last;
    // Half the count rounds to the nearest value: a red sum of 10 over 4 pixels gives (10 + 2) / 4
    // = 3.
    const std::uint64_t half = count / 2;
    return static_cast<std::uint32_t>(((r + half) / count) << 16 | ((g + half) / count) << 8 |
                                      ((b + half) / count));
}

std::int32_t TColorPartImages::ChildrenAlpha() const {
    if (!part_ || part_->CurPage < 0 || part_->CurPage >= part_->PageCount()) return 0;
    std::int64_t sum = 0, count = 0;
    for (const auto& placement : part_->PageList[static_cast<std::size_t>(part_->CurPage)].Placements) {
        if (!placement->Child) continue;
        sum += placement->Child->Alpha;
        ++count;
    }
    return count ? static_cast<std::int32_t>((sum + count / 2) / count) : 0;
}

// Children with different alphas are all set to one value; Restore brings the separate values back
// from placements_.
void TColorPartImages::SetChildrenAlpha(std::int32_t alpha) {
    if (!part_ || part_->CurPage < 0 || part_->CurPage >= part_->PageCount()) return;
    for (const auto& placement : part_->PageList[static_cast<std::size_t>(part_->CurPage)].Placements)
        if (placement->Child) placement->Child->SetAlpha(alpha);
}

void TColorPartImages::ConfirmChildren(std::uint32_t from, std::uint32_t to, bool oneColour) {
    for (Child& child : children_) {
        if (!IsImageKind(child.part->Kind)) continue;
        for (std::int32_t page = 0; page < child.part->PageCount(); ++page) {
            // The current page already holds its new colour from RecolorChildren; a second pass
            // would shift it again.
            if (page == child.part->CurPage) continue;
            std::unique_ptr<TImg> image = Load(*child.part, page);
            if (!image) continue;
            const TImg source(*image);
            if (RecolorPixels(source, *image, from, to, oneColour)) Store(*child.part, *image, page);
        }
    }
    children_.clear();
    placements_.clear();
}

std::uint32_t TColorPartImages::AveragePartColour(TObj& part) {
    const IntRect bounds = part.GetBoundsWithChildren(part.Parent, 1, 1, false, false);
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) return 0;
    TImg image(bounds);
    part.RenderTreeSkipping(part.Parent, image, -1, 1, 1);
    const std::uint32_t first = image.HasBuffer() ? image.Pixels[0] & 0xFFFFFF : 0;
    return AverageVisibleColor(image).value_or(first);
}

// An illustration is rendered again from its own data. With page copies each page that had a
// picture is stored back; otherwise the reference goes to the current page.
void TColorPartImages::Restore() {
    if (part_ && reference_) {
        if (part_->Kind == KindWmf) {
            if (part_->KindData) part_->KindData->Render();
        } else if (!pages_.empty()) {
            for (std::size_t page = 0; page < pages_.size(); ++page)
                if (pages_[page]) Store(*part_, *pages_[page], static_cast<std::int32_t>(page));
        } else if (reference_->HasBuffer()) {
            Store(*part_, *reference_, -1);
        }
        TObj::SetDirtyFlags(*part_, 0x73);
    }
    for (Child& child : children_)
        if (child.copy && child.copy->HasBuffer()) Store(*child.part, *child.copy, -1);
    // A page that has gone since is skipped. On the current page ApplyPlacement follows, so that
    // the child itself and not just its placement record is brought up to date.
    for (const Placement& p : placements_) {
        if (!part_ || p.page >= part_->PageCount()) continue;
        for (const auto& placement : part_->PageList[static_cast<std::size_t>(p.page)].Placements) {
            if (placement->Child != p.child) continue;
            placement->Alpha = static_cast<std::int16_t>(p.alpha);
            if (p.page == part_->CurPage) p.child->ApplyPlacement(nullptr);
        }
    }
    Forget();
}

void TColorPartImages::Forget() {
    part_ = nullptr;
    reference_.reset();
    pages_.clear();
    children_.clear();
    placements_.clear();
}

}  // namespace tallisk

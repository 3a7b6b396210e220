#pragma once
// The images that the colour dialog edits on one part: the part's own picture (an image part's
// pages, an illustration's rendering, an execution part's picture) and its image children, each
// kept as it was so that Cancel can put it back.
#include <cstdint>
#include <memory>
#include <vector>

namespace tallisk {

class TObj;
class TImg;

class TColorPartImages {
public:
    TColorPartImages();
    ~TColorPartImages();

    // The part's stored picture of a page (−1 the current one) as its kind keeps it; null when
    // the kind keeps none.
    static std::unique_ptr<TImg> Load(TObj& part, std::int32_t page);
    static void Store(TObj& part, const TImg& image, std::int32_t page);

    // --- the part's own picture ---
    // Takes the part's pictures: every page's for 2..5 pages (`pageCopies`), else the current one.
    void TakePart(TObj& part, bool pageCopies);
    TObj* Part() const { return part_; }
    // The page being edited becomes the reference, with its alpha and both averages measured.
    void UsePage(std::int32_t page);
    std::uint32_t KeptAverage() const { return keptAverage_; }
    std::uint32_t FollowingAverage() const { return followingAverage_; }
    std::int32_t ImageAlpha() const { return imageAlpha_; }
    // The reference recoloured from the kept average to the colour, into the current page.
    void RecolorToward(std::uint32_t colour, bool oneColour);
    // The reference recoloured from one colour to another into a page (−1 the current one).
    void RecolorPage(std::uint32_t from, std::uint32_t to, bool oneColour, std::int32_t page);
    // The average colour of the current stored picture, over no more pixels than the reference has.
    std::uint32_t PageAverage() const;
    void SetOpacity(std::int32_t alpha);
    // The colour becomes transparent in the current picture.
    void RemoveColour(std::uint32_t colour);

    // --- image children ---
    void TakeChildren(TObj& part);
    bool HasChildren() const { return !children_.empty(); }
    // Every image child recoloured from its copy.
    void RecolorChildren(std::uint32_t from, std::uint32_t to, bool oneColour);
    // The average colour of all image children's current pictures, 0 without any.
    std::uint32_t ChildrenAverage() const;
    // The children's average alpha on the part's current page, and setting it.
    std::int32_t ChildrenAlpha() const;
    void SetChildrenAlpha(std::int32_t alpha);
    // OK: the other pages of each image child recoloured as its current one.
    void ConfirmChildren(std::uint32_t from, std::uint32_t to, bool oneColour);

    // The part and its children drawn together: their average colour.
    static std::uint32_t AveragePartColour(TObj& part);

    // Cancel: every picture and child alpha as it was.
    void Restore();
    // OK: nothing to put back any more.
    void Forget();

private:
    struct Child;
    struct Placement;
    TObj* part_ = nullptr;
    std::unique_ptr<TImg> reference_;
    std::vector<std::unique_ptr<TImg>> pages_;
    std::uint32_t keptAverage_ = 0;
    std::uint32_t followingAverage_ = 0;
    std::int32_t imageAlpha_ = 0;
    std::vector<Child> children_;
    std::vector<Placement> placements_;
};

}  // namespace tallisk

#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tallisk {

class TImg;

// The page effect word of a page: bits 0..7 the effect time in quarter seconds (16 = the whole
// page time), 8..15 the variant, 16..23 the transition kind, 24..27 the page kind.
inline constexpr std::int32_t kDefaultEffectWord = 0x40000;

inline std::int32_t EffectTimeOf(std::int32_t word) { return word & 0xFF; }
inline std::int32_t EffectVariantOf(std::int32_t word) { return (word >> 8) & 0xFF; }
inline std::int32_t EffectKindOf(std::int32_t word) { return (word >> 16) & 0xFF; }
inline std::int32_t EffectPageKindOf(std::int32_t word) { return (word >> 24) & 0xF; }
inline std::int32_t MakeEffectWord(std::int32_t time, std::int32_t variant, std::int32_t kind,
                                   std::int32_t pageKind) {
    return static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(pageKind) & 0xF) << 24 | (static_cast<std::uint32_t>(kind) & 0xFF) << 16 |
        (static_cast<std::uint32_t>(variant) & 0xFF) << 8 | (static_cast<std::uint32_t>(time) & 0xFF));
}

// Transition kinds of the effect word.
enum TransitionKind : std::int32_t {
    kTransitionNone = 0,
    kTransitionScroll = 1,  // scroll (variants 0..3) and slide (4..11)
    kTransitionWipe = 2,
    kTransitionShapedWipe = 3,
    kTransitionBlend = 4,  // blend (variant 0) and mosaic (1..3)
    kTransitionRandom = 5,
};

// Draws the frames of page transitions: while a part changes page it is shown as a mix of the
// picture it leaves and the picture it enters.  One instance lives from start-up to exit.
class TAnimEffectDM {
public:
    // Variants of kinds 1..4; a variant at or above the count asks for a random one.
    static constexpr std::int32_t VariantCounts[4] = {12, 8, 8, 4};
    // The kind that a random transition (kind 5) takes, by a random number mod 8.
    static constexpr std::int32_t RandomKinds[8] = {1, 1, 1, 2, 2, 3, 3, 4};

    TAnimEffectDM();
    ~TAnimEffectDM();
    TAnimEffectDM(const TAnimEffectDM&) = delete;
    TAnimEffectDM& operator=(const TAnimEffectDM&) = delete;

    // Turns `dest` (the leaving picture) into the frame at `progress` 0..1 of the transition to
    // `entering`, which has dest's size and rectangles; without one, dest's own picture enters.
    // `state` is the part's transition state word, which keeps a random choice while the
    // progress keeps its direction; without one the module's own word serves.
    void DrawTransition(TImg& dest, TImg* entering, std::int32_t effect, double progress,
                        std::int32_t* state);

    // The variant texts of kind index + 1 (index 0..3); null for any other index.
    const std::vector<std::string>* GetOptionLists(std::int32_t index);
    void DataModuleDestroy();

    // The source of non-negative pseudo-random numbers for random choices (tests replace it).
    void SetRandomSource(std::function<std::int32_t()> source);
    std::int32_t OwnState() const { return ownState_; }

private:
    std::unique_ptr<std::vector<std::string>> optionLists_[4];
    std::int32_t ownState_ = 0;
    std::function<std::int32_t()> random_;
};

// The module while it exists.
extern TAnimEffectDM* AnimEffectDM;

}  // namespace tallisk

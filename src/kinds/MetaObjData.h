#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parts/ObjData.h"

namespace tallisk {

class TImg;
class TVFile;

// The kind data of metafile parts: a WMF or EMF picture kept in "!0", drawn from a rendering at
// the part's size, "!1" (stored, the lasting copy) with "!2" (raw pixels, a cache rebuilt from
// "!1").  The rendering is redone when the part's size or mirroring changes.
class TWMFObjData final : public TKindData {
public:
    // Bits of the part's option word: the picture mirrored left to right, top to bottom.
    static constexpr std::uint16_t kMirrorX = 0x10;
    static constexpr std::uint16_t kMirrorY = 0x20;

    explicit TWMFObjData(TObj& owner);
    ~TWMFObjData() override;

    bool RenderPending = false;
    bool MirroredX = false;
    bool MirroredY = false;

    // Takes a metafile from a file (or the clipboard when the path is empty) and sizes the part to
    // width x height (each at most 10000), or to the picture's own size when width is 0.  False,
    // changing nothing, when there is no metafile this program can read.
    bool LoadMetafile(const std::string& path, std::int32_t width, std::int32_t height);
    // The current rendering, owned by the caller.
    std::unique_ptr<TImg> GetImage();
    // A recoloured rendering becomes the part's picture, in the cache and in the lasting copy.
    void StoreImage(const TImg& image);
    // The key colour value of a palette (0x00RRGGBB entries): the smallest value 1..299 that no
    // entry has as green x 256 + blue; 300 when all are taken.
    static std::uint32_t PaletteKey(const std::vector<std::uint32_t>& palette);
    void ToggleMirror(bool horizontal, bool vertical);

    // --- the part tree's hooks ---
    void Draw(TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha,
              double viewScaleX, double viewScaleY, TObj* reference) override;
    void Render() override;
    void RenderIfMarked() override;
    void MarkChanged(TObj* sender) override;
    void ReopenFiles() override;
    bool FlushForSave(std::int32_t quality, std::vector<std::string>& names) override;
    void Recompress(std::int32_t quality) override;
    void Reload() override;
    void Resize(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                TObj* sender) override;
    void ToggleFlip(bool flipX, bool flipY) override;
    TVFile* PictureStream() override;

private:
    // Makes sure "!2" holds raw pixels of the part's size, from "!1" when it does not.
    void EnsureRawRendering();

    std::unique_ptr<TVFile> raw_;
    std::unique_ptr<TVFile> lasting_;
};

// Registers the metafile part (14); start-up calls it with the other kinds.
void RegisterMetaKind();

}  // namespace tallisk

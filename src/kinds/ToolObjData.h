#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parts/ObjData.h"

namespace tallisk {

class TObj;
class TImg;
class TVFile;

// A picture of a part's size kept in one of the part's files ("!0", "!1"), raw or stored.  The
// tool and shape kinds draw, refit, export and recompress their pictures through it.
class TPartPicture {
public:
    TPartPicture(TObj& owner, const char* suffix);
    ~TPartPicture();
    TPartPicture(const TPartPicture&) = delete;
    TPartPicture& operator=(const TPartPicture&) = delete;

    void Reopen();
    TVFile& Stream() { return *stream_; }
    // True when the file holds the stored form (longer than 4 bytes and not the raw size).
    bool IsStored();
    // The place rectangle `place` (top-left based) of the picture of `full`; a stored picture is
    // decoded first and written back raw.
    std::unique_ptr<TImg> Read(const IntRect& place, const IntRect& full);
    // Writes the picture (of the part's size, centred) raw.
    void WriteRaw(TImg& image);
    void Draw(TImg& target, const IntRect& clip, const TObjMatrix& transform, std::int32_t opacity);
    // The picture cut or padded around its centre to the new box (local frame).
    void Refit(const IntRect& box);
    // True when a save at a lower quality makes a copy of the picture: it is raw.
    bool NeedsExportCopy();
    // That copy (see ReplaceWithExportCopy); true when it was made or none was needed.
    bool WriteExportCopy(std::int32_t quality, std::vector<std::string>& names);
    // False (nothing done) when the picture is stored already.
    bool Recompress(std::int32_t quality);

private:
    TObj& owner_;
    const char* suffix_;
    std::unique_ptr<TVFile> stream_;
};

// The kind data of tool parts: a picture the user grabs in run mode and a handle map of the same
// size whose alpha values say where the part moves (any alpha), turns (0xFF), scales (0xFE) or
// does both (0xFD) around the pivot its text names ("=x,y" from the top-left corner).
class TToolObjData final : public TKindData {
public:
    explicit TToolObjData(TObj& owner);
    ~TToolObjData() override;

    TPartPicture Picture;
    TPartPicture HandleMap;

    // The zone of the handle map at a local point (origin at the centre, y down): 0 none, 1 move,
    // 2 turn, 3 scale, 4 turn and scale.
    std::int32_t HitZone(std::int32_t x, std::int32_t y);
    // The hit code the run-mode hit test reports for a zone (1 body, 6 turn, 8 scale, 3 both).
    static std::int32_t HitCodeForZone(std::int32_t zone);
    // The pivot in part coordinates (origin at the centre, y up).
    void GetPivot(double& x, double& y) const;
    // Moves, turns or scales the part by the contact's drag.
    void DragByContact(const TToolContact& contact) override;

    // --- the part tree's hooks ---
    void Draw(TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha,
              double viewScaleX, double viewScaleY, TObj* reference) override;
    void Resize(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                TObj* sender) override;
    void ReopenFiles() override;
    bool FlushForSave(std::int32_t quality, std::vector<std::string>& names) override;
    void Recompress(std::int32_t quality) override;
};

// Registers the tool kind's factory with the part tree (kind 15).
void RegisterToolKind();

}  // namespace tallisk

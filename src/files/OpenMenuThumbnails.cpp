#include "files/OpenMenuThumbnails.h"

#include <algorithm>
#include <utility>

#include "board/SettingsFiles.h"
#include "common/Globals.h"
#include "common/NumberText.h"
#include "common/TextHelpers.h"
#include "common/TimeOfDay.h"
#include "files/OpenMenu.h"
#include "imaging/Image.h"
#include "imaging/Jpeg.h"
#include "imaging/Resample.h"
#include "kinds/ExeObjData.h"
#include "parts/Obj.h"
#include "platform/Files.h"

namespace tallisk {

namespace {

constexpr std::int32_t kPictureWidth = 250, kPictureHeight = 190;

// A listing entry as the kept pictures know it: without regard to case, and without the line break
// at its end, which a page name does not keep.
std::string CacheKey(const std::string& entry) {
    std::string key = LowerAscii(entry);
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
    return key;
}

// The tile's picture of the board file: its JPEG picture stretched over the tile with the drop
// shadow and a black frame; null when the file is no readable JPEG.
std::unique_ptr<TImg> TilePicture(const std::string& path) {
    bool ok = false;
    const std::string bytes = platform::ReadWholeFile(path, &ok);
    if (!ok || bytes.empty()) return nullptr;
    DecodedPicture decoded;
    if (!DecodeJpegReduced(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), kPictureWidth,
                           kPictureHeight, decoded) ||
        decoded.Width <= 0 || decoded.Height <= 0)
        return nullptr;
    const std::int32_t w = decoded.Width, h = decoded.Height;
    TImg picture(0, 0, w, h);
    if (!picture.HasBuffer()) return nullptr;
    for (std::int32_t y = 0; y < h; ++y)
        std::copy_n(decoded.Pixels.get() + std::int64_t{y} * w, w, picture.Row(y));
    auto tile = std::make_unique<TImg>(0, 0, 255, 195);
    tile->Fill(0);
    tile->FillRect({5, 5, 255, 195}, 0xFF444444u);
    TDrawMatrix m;
    m.m0 = static_cast<double>(w) / kPictureWidth;
    m.m4 = static_cast<double>(h) / kPictureHeight;
    picture.DrawTransformed(*tile, {0, 0, kPictureWidth, kPictureHeight}, m, 255, 0, 0);
    tile->FrameRect({0, 0, kPictureWidth, kPictureHeight}, 0xFF000000u);
    return tile;
}

}  // namespace

std::string ThumbnailCacheFile() { return SettingsFolder() + "/サムネイル.jpeg"; }

TOpenMenuThumbnails::TOpenMenuThumbnails(std::string cacheFile) : cacheFile_(std::move(cacheFile)) {}
TOpenMenuThumbnails::~TOpenMenuThumbnails() = default;

void TOpenMenuThumbnails::ReadCacheFile() {
    cacheFileRead_ = true;
    if (cacheFile_.empty() || !platform::FileExists(cacheFile_)) return;
    TObj kept(cacheFile_);
    // A file that is no board leaves the list to make every picture itself.
    if (kept.Kind == KindBare) return;
    kept.Name = "サムネイル";
    for (std::int32_t page = 0; page < kept.PageCount(); ++page) {
        // The entry is the key; a board saved here puts its page's number in front.
        const std::string key = CacheKey(kept.GetPageName(page));
        // An empty entry is a free page.
        if (key.empty() || cache_.count(key)) continue;
        // The page drawn around the board's centre, then laid at the tile's own place.
        auto tile = std::make_unique<TImg>(IntRect{-127, -97, 128, 98});
        if (!tile->HasBuffer()) continue;
        kept.RenderPage(&kept, *tile, page, 1.0, 1.0);
        tile->PlaceRect = tile->FullRect = {0, 0, 255, 195};
        cache_.emplace(key, std::move(tile));
    }
}

bool TOpenMenuThumbnails::Update(TObj& board, std::int32_t budgetMs) {
    const std::int32_t t0 = MsOfDay();
    const std::int32_t page = board.CurPage;
    if (busy_ || page < 0 || page >= board.PageCount()) return false;
    TPageEntry& entry = board.PageList[static_cast<std::size_t>(page)];
    const auto count = static_cast<std::int32_t>(entry.Placements.size());
    // The page's name counts its parts once every tile has been tried.
    if (count == 0 || LeadingNumber(entry.Text) == count) return false;
    busy_ = true;
    bool outOfTime = false;
    for (std::size_t i = 0; i < entry.Placements.size(); ++i) {
        TPlacement& placement = *entry.Placements[i];
        TObj* tile = placement.Child;
        if (placement.ScaleX == 1.0 || !tile) continue;
        if (!cacheFileRead_) ReadCacheFile();
        const std::string key = CacheKey(tile->Text);
        auto kept = cache_.find(key);
        if (kept == cache_.end()) {
            ++Decodes;
            std::unique_ptr<TImg> picture = TilePicture(EntryLine(tile->Text, 1));
            // An unreadable board keeps its placeholder; the page is still completed.
            if (!picture) continue;
            kept = cache_.emplace(key, std::move(picture)).first;
        }
        if (auto* data = dynamic_cast<TExeObjData*>(tile->KindData.get())) data->SetImage(kept->second.get());
        placement.ScaleX = 1.0;
        tile->SetAlpha(255);
        tile->SetScaleX(1.0);
        tile->SetScaleY(1.0);
        TObj::SetDirtyFlags(*tile, tile->DirtyFlags | DirtyAll);
        if (MsSince(t0) >= budgetMs) {
            BoardUpdatePending = true;
            outOfTime = i + 1 < entry.Placements.size();
            break;
        }
    }
    if (!outOfTime) entry.Text = std::to_string(count);
    busy_ = false;
    return outOfTime;
}

}  // namespace tallisk

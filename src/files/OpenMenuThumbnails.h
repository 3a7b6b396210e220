#pragma once
// The pictures of the board list's tiles: each board file's JPEG picture scaled into its tile,
// made in slices of the run loop so that the list stays responsive, and kept per board version.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace tallisk {

class TObj;
class TImg;

// The board of kept thumbnails a board list starts from when it lies in the settings folder: one
// page per listing entry, the page's name the entry.  The program only reads it.
std::string ThumbnailCacheFile();

class TOpenMenuThumbnails {
public:
    explicit TOpenMenuThumbnails(std::string cacheFile = ThumbnailCacheFile());
    ~TOpenMenuThumbnails();
    // One slice of work on the shown page of the list board: the waiting tiles get their pictures
    // until `budgetMs` have passed.  True when the slice ran out of time with tiles left.
    bool Update(TObj& board, std::int32_t budgetMs = 100);
    // Forgets every kept picture (the list is read again); the cache file is not read again.
    void Clear() { cache_.clear(); }
    std::size_t CachedCount() const { return cache_.size(); }
    // Board files decoded so far (a kept picture needs none).
    std::int32_t Decodes = 0;

private:
    // Keyed by the tile's listing entry without regard to case: a saved board has a new entry.
    std::map<std::string, std::unique_ptr<TImg>> cache_;
    // Takes the pictures of the cache file into the kept ones, once, on the first tile to make.
    void ReadCacheFile();
    std::string cacheFile_;
    bool cacheFileRead_ = false;
    bool busy_ = false;
};

}  // namespace tallisk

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

class TOpenMenuThumbnails {
public:
    TOpenMenuThumbnails();
    ~TOpenMenuThumbnails();
    // One slice of work on the shown page of the list board: the waiting tiles get their pictures
    // until `budgetMs` have passed.  True when the slice ran out of time with tiles left.
    bool Update(TObj& board, std::int32_t budgetMs = 100);
    // Forgets every kept picture (the list is read again).
    void Clear() { cache_.clear(); }
    std::size_t CachedCount() const { return cache_.size(); }
    // Board files decoded so far (a kept picture needs none).
    std::int32_t Decodes = 0;

private:
    // Keyed by the tile's listing entry without regard to case: a saved board has a new entry.
    std::map<std::string, std::unique_ptr<TImg>> cache_;
    bool busy_ = false;
};

}  // namespace tallisk

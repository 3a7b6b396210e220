#pragma once
// What the capture units share: appending events, the recording clock, page ids and blobs.
#include <cstdint>
#include <memory>
#include <string>

#include "imaging/Rect.h"
#include "recording/RecObjData.h"

namespace tallisk {

class TObj;
class TImg;
class TVFile;

namespace capture {

// The limit of a recording's event list in words.
inline constexpr std::size_t kRecordingWordLimit = 1000000;

inline void Append(TRecObjData& r, std::int32_t target, std::int32_t codeWord, std::int32_t valueWord) {
    r.events.insert(r.events.end(), {target, codeWord, valueWord});
}

// The clock step of a recording part before it stores an event: the ticks the event carries
// (a gap of 128 ticks or more becomes a wait event first, and the event then carries 0).
std::int32_t ClockStep(TRecObjData& r);

// Ends a recording that passed the event limit, with the message.
void CheckEventLimit(TRecObjData& r);

// The id of the page of the part's parent that the part shows on now; NoPage without a parent.
std::int32_t ParentPageId(TObj& part);
// A page position as a page id with the fraction cut to a multiple of 1e-8 (id + fraction).
double PageIdForm(TObj& part, double pagePos);
// The page id of page `page` of the part, NoPage when it has none.
std::int32_t PageIdOf(TObj& part, std::int32_t page);

// Appends a blob and returns its value word (kind 4).
std::int32_t AddBlob(TRecObjData& r, std::unique_ptr<TRecArrayData> blob);

// True when `part` is `base` or lies below it.
bool Inside(const TObj* base, const TObj* part);

// The blob makers of the hooks: each appends a blob and returns its value word.
std::int32_t AddImageBlob(TRecObjData& r, TObj& part, const TImg& image, std::int32_t page);
std::int32_t AddStreamBlob(TRecObjData& r, TObj& part, const std::string& suffix, TVFile& file);
std::int32_t AddPartBlob(TRecObjData& r, TObj* oldPart, TObj* newPart, std::int32_t pageId);
// The undo history's form: the part as it was before the change.
std::int32_t AddReplacedPartBlob(TRecObjData& r, TObj* oldPart, TObj* newPart, std::int32_t pageId);
std::int32_t AddPageListBlob(TRecObjData& r, TObj& board, std::int32_t from, std::int32_t to);
// A pen-layer change of page `page` inside `rect` (layer pixels, null the whole layer): the
// pixels the layer's flags mark, taken from `pixels` (null: the layer itself).  0 when no pixel is
// marked; `area` receives the rectangle clipped to the layer.
std::int32_t AddLayerBlob(TRecObjData& r, const IntRect* rect, std::int32_t page, const std::uint8_t* pixels,
                          bool header, IntRect* area);
// The text of a rename: the part's ancestors below the root, each followed by "/", then
// `first`, "," and `second`.
std::string RenameText(TObj& part, const std::string& first, const std::string& second);

}  // namespace capture
}  // namespace tallisk

#pragma once
// A value blob: the value of a recorder event that fits neither the value pool nor the string
// pool (array elements, table cells, a pen-layer change, a part's image, file or whole self, a
// page-order change, connectors, placements, settings).  Events reference it by index with a value
// word of kind 4.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parts/Obj.h"

namespace tallisk {

class TVFile;

// Blob kinds.
enum : std::uint8_t {
    BlobEmpty = 0,
    BlobInts = 1,         // int32 elements; ranges are (start, end) pairs of element indexes
    BlobDoubles = 2,      // double elements
    BlobStrings = 3,      // strings, kept in `strings`
    BlobLayer = 7,        // pen-layer change: a header pair, then byte runs of the layer
    BlobPart = 9,         // a whole part saved as a board, then its path
    BlobImage = 10,       // a part's image of one page, then its path
    BlobFile = 11,        // a copy of one of a part's virtual files, then path and suffix
    BlobPageList = 13,    // a page-order change
    BlobConnectors = 14,  // a part's connectors
    BlobPlacements = 15,  // a part's placements on its parent's pages
    BlobSettings = 16,    // a part's settings record
};

class TRecArrayData {
public:
    // Kinds below this hold elements counted by their range pairs; from here on the first range
    // word is the number of payload bytes.
    static constexpr std::uint8_t FirstWholeKind = 9;

    TRecArrayData() = default;

    std::uint8_t kind = BlobEmpty;
    // Absent in a new blob; the first fill makes it.
    std::optional<std::vector<std::int32_t>> ranges;
    // The payload of every kind but 3.
    std::vector<std::uint8_t> data;
    // The payload of kind 3, one string per element.
    std::optional<std::vector<std::string>> strings;
    // The page id the value belongs to (received blobs and whole-part blobs); NoPage for none.
    std::int32_t pageId = NoPage;
    // The sender's machine number of a received blob.
    std::int32_t machine = 0;

    // Empties the ranges (making the list when absent) and frees the payload.
    void Clear();
    // Kinds below 9: the sum of end - start over the range pairs; -1 when a pair runs backwards,
    // starts below 0 or the sum leaves the int32 range (a damaged blob).  Kinds 9 and up: the
    // first range word.
    std::int64_t ElementCount() const;
    bool HasRanges() const { return ranges && !ranges->empty(); }

    // The form inside a recording part's "!1" stream: int n, n range words, int kind, payload.
    void WriteToStream(TVFile& stream) const;
    // Reads one blob at the stream's position.  The stored counts are checked against the bytes
    // the stream still holds: false for a blob that cannot be whole (it is left empty).
    bool ReadFromStream(TVFile& stream);

private:
    // Bytes per element of kinds 1, 2 and 7; 0 for kinds whose elements are not fixed-size.
    static std::int32_t ElementSize(std::uint8_t kind);
};

}  // namespace tallisk

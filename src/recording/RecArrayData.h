#pragma once
// A value blob: the value of a recorder event that fits neither the value pool nor the string
// pool (array elements, table cells, a pen-layer change, a part's image, file or whole self, a
// page-order change, connectors, placements, settings).  Events reference it by index with a value
// word of kind 4.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parts/Obj.h"

namespace tallisk {

class TVFile;
class TMemoryStream;
class TImg;
class TObj;
class TRecObjData;

// The part a blob's path names: from `start`, each name up to a "/" selects the child of exactly
// that name; an empty path names `start`.  Null when a child is missing.
TObj* FindByBlobPath(TObj& start, std::string_view path);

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

    // A blob of kind 1, 2 or 3 with the single range (0, n) and a copy of the n elements.
    void SetInts(std::int32_t n, const std::int32_t* values);
    void SetDoubles(std::int32_t n, const double* values);
    void SetStrings(std::int32_t n, const std::vector<std::string>& values);
    // Only the elements whose flag byte is not 0, one range per run of flagged elements; without
    // any flagged element the blob has no ranges (its maker drops it).
    void SetChangedInts(std::int32_t n, const std::uint8_t* flags, const std::int32_t* values);
    void SetChangedDoubles(std::int32_t n, const std::uint8_t* flags, const double* values);
    void SetChangedStrings(std::int32_t n, const std::uint8_t* flags, const std::vector<std::string>& values);

    // A pen-layer change of the rectangle (x0, y0 inclusive; x1, y1 exclusive): the header pair,
    // then one pair per run of written pixels in a row.  The recorder's drawn-area map (when it has
    // a snapshot of the layer's size) is marked where pixels were written.  Returns the number of
    // data bytes, 0 when no pixel in the rectangle was written.  `unusedPlane` is not read.
    std::int32_t CaptureLayerChange(TRecObjData* recorder, std::int32_t width, std::int32_t height,
                                    std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                    const std::uint8_t* layer, const std::uint8_t* written,
                                    const std::uint8_t* unusedPlane, bool longHeader);

    // Kind 10: the image in the stored-image format, then the part's path from the root (range
    // words: payload bytes, path bytes, page index).
    void CaptureImage(TObj& part, const TImg& image, std::int32_t page);
    // Gives the part named by the path the image as its image of the page with that id.
    void ApplyImage(TObj& start, std::int32_t targetPageId, TObj* source);
    // Kind 11: the stream's bytes, then the part's path, "," and the stream's suffix ("!0").
    void CaptureVirtualFile(TObj& part, const std::string& suffix, TVFile& file);
    // Writes the bytes into that stream of the part and reloads the part from it.  Only the part's
    // own streams ("!" and letters or digits) are written: false for anything else.
    bool ApplyVirtualFile(TObj& start, TObj* source);
    // Kind 9: the new part saved as a board (nothing when the part went), then the path of the
    // part on the board shown in the main window.
    void CapturePart(TObj* oldPart, TObj* newPart);
    // Kind 9 for the undo history: the part as it was before the change (nothing when the change
    // added it), with the same path, so that exchanging the entry gives the old part back.
    void CaptureReplacedPart(TObj* oldPart, TObj* newPart);
    // Kind 9 received from a peer: the saved part replaces the part at the path, or joins the
    // path's parent on the page with that id; a blob without a part removes the part.
    void ApplyPart(TObj& start, std::int32_t targetPageId, TObj* source);
    // Kind 9 from the undo history, on the page `pageId` names: applies as ApplyPart does and
    // refills the blob with what it replaced, so that the next exchange undoes it.  Returns 1.
    std::int32_t SwapPart(TObj& start, TObj* source);
    // Kind 13: the page a re-insertion needs as a one-page board, then the order text ("from" id,
    // "to" id, the page position as the current page's id plus its fraction, every page's id).
    void CapturePageList(TObj& part, std::int32_t fromId, std::int32_t toId);
    // Inserts, deletes or reorders the part's pages as the blob says and turns the part to the
    // saved page position.  With `keepReverse` (the undo history) the blob is refilled with the
    // reverse change; without (a peer's blob) it is left as it was.
    void SwapPageList(TObj& part, TObj* source, bool keepReverse);

    // The text at the end of the payload that the first two range words describe; false when the
    // words do not fit the payload.
    bool TrailingText(std::string& text) const;
    // Appends the text and sets the range words: payload bytes, text bytes and, when asked, one
    // word more.
    void FinishWithText(const std::string& text, std::int32_t extraWord, bool withExtra);

    // The form inside a recording part's "!1" stream: int n, n range words, int kind, payload.
    void WriteToStream(TVFile& stream) const;
    // Reads one blob at the stream's position.  The stored counts are checked against the bytes
    // the stream still holds: false for a blob that cannot be whole (it is left empty).
    bool ReadFromStream(TVFile& stream);

    // The network form appended at the stream's position: int32 block length (itself included),
    // then the "!1" form.  Returns the block length, 0 for a blob without ranges (nothing written).
    std::int32_t WriteNetBlock(TMemoryStream& stream) const;
    // Reads the block after its length field; false (and an empty blob) when the counts do not fit
    // the `length` bytes.
    bool ReadNetBlock(const std::uint8_t* buffer, std::int32_t length);

private:
    // `saved` (one of the two, or null) as a board, then the path of whichever is on the shown board.
    void CaptureWholePart(TObj* oldPart, TObj* newPart, TObj* saved);
    void ApplyWholePart(TObj& start, std::int32_t targetPageId, TObj* source, bool swap);
    // The payload's size in bytes for kinds other than 3; -1 for a damaged range list.
    std::int64_t PayloadBytes() const;
    // The "!1" form on a stream wrapper (the container stream or a network buffer).
    template <class Sink>
    void WriteBody(Sink& sink) const;
    template <class Source>
    bool ReadBody(Source& source);
    // Opens the ranges over the runs of flagged elements; returns the number of flagged elements.
    std::int32_t RangesFromFlags(std::int32_t n, const std::uint8_t* flags);

    // Bytes per element of kinds 1, 2 and 7; 0 for kinds whose elements are not fixed-size.
    static std::int32_t ElementSize(std::uint8_t kind);
};

}  // namespace tallisk

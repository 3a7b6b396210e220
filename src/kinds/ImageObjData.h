#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/Rect.h"
#include "parts/ObjData.h"

namespace tallisk {

struct ExtentList;
class TImg;
class TObj;
class TPFile;
class TVFile;
struct TObjMatrix;

// The content of image parts (kinds 1 and 8): one picture per page, each kept in the part's
// stream path!n.  A page stream's size tells its form:
//   0            repeat: the page shows the nearest earlier non-empty page (page 0 empty:
//                transparent)
//   4            one 32-bit value 0xAARRGGBB for every pixel
//   w x 4 x h    raw pixels, rows from the top
//   other (> 4)  the stored-image format
// Kind 1 marks a part whose pages may still be raw; kind 8 one whose pages were encoded.  An
// encoded page that was read is decoded once into path!ni (raw pixels and one mark byte), which
// serves every later read until the page changes.
class TImageObjData final : public TKindData {
public:
    // The image format marker in the two low bits of the owner's kind option word.
    static constexpr std::uint16_t kFormatMask = 0x3;
    static constexpr std::uint16_t kRelabelledForSave = 1;
    static constexpr std::uint16_t kEncodedForGood = 2;

    explicit TImageObjData(TObj& owner);
    ~TImageObjData() override;

    // While present, shown instead of the current page and read by GetPixel; FlushEditImage
    // makes it page 0.  A copied part takes a copy.
    std::unique_ptr<TImg> EditImage;

    // Drawing keeps the whole page it drew in memory for the draws after it; off, every draw reads
    // the part of the page it needs from the stream (tests compare the two).
    static inline bool KeepDrawnPages = true;

    // --- page streams (ImageObjDataPages.cpp) ---
    // The stream to read page n's pixels from (raw, one value or empty); with `expand` the page
    // first gets a stream of its own.  Missing pages are made, empty.
    TVFile& GetPageFile(std::int32_t n, bool expand);
    // Stores the image as page n (negative: the current page); null empties the page, which then
    // repeats the page before.  An image larger than the part grows the part.
    void SetPageImage(std::int32_t n, const TImg* image, TObj* sender);
    void SetPageImage(std::int32_t page, const TImg& image, TObj* sender) override;
    // Inserts a page at `position` (indexes before the insert): with `source` -1 a transparent
    // page, with `source` equal to `position` an empty page after it that repeats it, otherwise a
    // copy of page `source`.
    void InsertPage(std::int32_t position, std::int32_t source) override;
    void DeletePage(std::int32_t n) override;
    void MovePage(std::int32_t from, std::int32_t to) override;
    // Reopens every page stream by its name (after the owner's path changed); a part relabelled
    // for a save becomes kind 1 again.
    void ReopenPageFiles();
    // Gives page n (and a repeating page after it) content of its own; -1: every page.
    void ExpandRepeatedPage(std::int32_t n);
    // Releases page n's decoded stream (-1: every page), copying pixels written into it back.
    void ReleaseDecodedPages(std::int32_t n);
    // Empties page n when it holds the same bytes as the page before (-1: every page).
    void CompactRepeatedPages(std::int32_t n);
    // Moves the current picture to page 0 and empties the other pages.
    void KeepCurrentPageOnly() override;
    // Pages i and j (-1: the page the owner moves to next) show the same picture.  Raw pages are
    // first encoded at quality 100, so that stored bytes can be compared.
    bool PagesMatch(std::int32_t i, std::int32_t j) override;
    // The page stream of `size` bytes shows nothing.
    bool IsTransparentPage(TVFile& stream, std::int32_t size);
    bool SameFirstPage(TImageObjData& other);
    bool PageEqualsImage(std::int32_t n, const TImg& image);
    bool IsEncoded(TVFile& stream);
    std::int32_t PageStreamCount() const { return static_cast<std::int32_t>(pages_.size()); }

    // --- drawing, size and quality (ImageObjDataDraw.cpp) ---
    // Draws the current page (or the edit image) through the transform, with the page-change
    // transition, inside the clip.
    void Draw(TImg& target, const IntRect& clip, const TObjMatrix& transform, std::int32_t opacity);
    // Rectangle (local frame) of the visible pixels of all pages; empty when there are none.
    IntRect GetBounds() override;
    // Re-fits every page to the new box, centred, nothing scaled.
    void Resize(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                TObj* sender) override;
    // Re-renders every page through the transform into a width x height box.
    void Transform(const TObjMatrix& transform, std::int32_t width, std::int32_t height) override;
    std::uint32_t GetPixel(std::int32_t x, std::int32_t y) override;
    void DropPixelCache() override;
    void FlushEditImage();
    void DropEditImage();
    // Re-encodes every page at the quality unless it is stored at that quality or lower.
    void Recompress(std::int32_t quality) override;
    // Puts lower-quality copies of the pages under their names for the time of a save; the full
    // pages wait under ":" + name, and each name is added to `names`.  False when a page's copy
    // could not be made: that page and the pages after it keep their full pictures, and the save
    // must not be written.
    bool WriteExportPages(std::int32_t quality, std::vector<std::string>& names);

    // --- imports (ImageObjDataImport.cpp) ---
    // Replaces all pages by the frames an execution part recorded into path!rec0, path!rec1, ...
    // (copied to this part): frame times in run ticks, frame sizes as height x 65536 + width.
    void LoadCameraRecording(const std::vector<std::int32_t>& frameTimes,
                             const std::vector<std::int32_t>& frameSizes, TObj* sender);
    // Loads a GIF file into the pages of an image part, one page per frame: the page count, -1
    // when the user cancelled, 0 when the file cannot be read or `owner` is no image part.
    static std::int32_t LoadAnimatedGif(TObj& owner, const std::string& path);
    // The same from GIF bytes in memory.
    static std::int32_t LoadAnimatedGifFromMemory(TObj& owner, const std::uint8_t* data, std::size_t size);

    // --- the part tree's hooks ---
    void ReopenFiles() override { ReopenPageFiles(); }
    void ReleaseDecodedPages() override { ReleaseDecodedPages(-1); }
    void CompactRepeatedPages() override { CompactRepeatedPages(-1); }
    bool FlushForSave(std::int32_t quality, std::vector<std::string>& names) override {
        return WriteExportPages(quality, names);
    }
    void SaveBeforeWrite(bool skipFigure) override;
    void PrepareFilesForCopy() override;
    std::int32_t CopySuffixLimit() const override;
    void TakeOverFromCopy(const TKindData& source, bool snapshot) override;
    std::unique_ptr<TImg> ReadPageImage(std::int32_t page, std::int32_t width, std::int32_t height) override;
    void Draw(TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha,
              double viewScaleX, double viewScaleY, TObj* reference) override;

private:
    // Per page: nothing decoded, the page stream itself serving (raw, one value or empty), or an
    // own stream path!ni holding the decoded pixels.  A stored page decoded for drawing only keeps
    // its pixels as the drawn page (Drawing) until a reader needs the stream; it is written then.
    struct Decoded {
        bool Self = false;
        bool Drawing = false;
        std::unique_ptr<TVFile> Own;
        bool IsSet() const { return Self || Own; }
    };

    TPFile* Container() const;
    std::string PageName(std::int32_t n) const;
    std::int32_t PageWidth() const;
    std::int32_t PageHeight() const;
    std::int32_t CurrentPage() const;
    std::unique_ptr<TVFile> OpenPage(std::int32_t n) const;
    // Opens missing page streams (empty) until page n has one.
    void EnsureStreams(std::int32_t n);
    TVFile* DecodedStream(std::int32_t n);
    // The page that shows for page n: n itself, or the nearest page before it when n repeats it.
    std::int32_t ShownPageStream(std::int32_t n);
    // The decoded pixels of a stored page for drawing, decoded now when needed, without writing its
    // decoded stream; null when the page is not a stored one or its pixels cannot be kept.
    const TImg* DecodedForDrawing(std::int32_t n);
    // The decoded pixels that drawing kept for stored page s, taken out of the drawn page; null when
    // they are no longer kept or the page changed since.
    std::unique_ptr<TImg> TakeDecodedForDrawing(std::int32_t s);
    // Page s's stored picture decoded at the part's size.
    std::unique_ptr<TImg> DecodeStoredPage(TVFile& page);
    void ReleaseOne(std::int32_t n);
    // Writes the image raw into page n's stream (its rectangles taken as the part's box).
    void WriteRaw(std::int32_t n, TImg& image);
    // The picture of a page stream at the part's size (decoded when stored; transparent when it
    // does not decode).
    std::unique_ptr<TImg> ReadStream(TVFile& stream);
    void RecompressPages(std::int32_t quality);
    bool WriteExportPage(std::int32_t n, std::int32_t quality, std::vector<std::string>& names);
    void DrawTransition(TImg& section, const IntRect& localRect);
    // The whole page that `page` holds, from memory while the stream is unchanged since it was read;
    // read now when `read` is set.  Null when it is not kept (drawing then reads the part it needs).
    const TImg* DrawnPage(TVFile& page, bool read);
    // The drawn page when it is kept for `page` and the stream is unchanged since; null otherwise.
    const TImg* KeptDrawnPage(TVFile& page);
    // Keeps `pixels` as the whole page that `page` holds now; null when they are not kept.
    const TImg* KeepDrawnPage(TVFile& page, std::unique_ptr<TImg> pixels);
    void DropDrawnPage();
    // The drawn page's pixels, no longer kept; null when none are kept.
    std::unique_ptr<TImg> TakeDrawnPage();

    std::vector<std::unique_ptr<TVFile>> pages_;
    std::vector<Decoded> decoded_;
    std::unique_ptr<TImg> pixelCache_;
    std::int32_t pixelCachePage_ = -1;
    // Drawing's copy of the page it drew last, with the extents and change count of the stream it
    // came from, and its place among the copies of every image part (the least recently drawn go
    // first when they would hold too much memory).
    struct Drawn {
        std::unique_ptr<TImg> Pixels;
        std::shared_ptr<ExtentList> Source;
        std::uint64_t Version = 0;
        std::list<TImageObjData*>::iterator Place;
    };
    Drawn drawn_;
};

class TImageKindServicesNone;
// What image parts need of the run engine; the run engine installs it at start-up.
class TImageKindServices {
public:
    using None = TImageKindServicesNone;
    virtual ~TImageKindServices() = default;
    // Starts the part's page animation with its default settings (the board runs).
    virtual void StartAnimation(TObj& /*part*/) = 0;
    // The run tick count of the current run; none without a run engine.
    virtual std::optional<std::int32_t> RunTickCount() = 0;
};

// TImageKindServices's quiet answer: does nothing and answers "none".
class TImageKindServicesNone : public TImageKindServices {
public:
    void StartAnimation(TObj& /*part*/) override {}
    std::optional<std::int32_t> RunTickCount() override { return std::nullopt; }
};
TImageKindServices& ImageKindServices();
// Null restores the quiet answer.
void SetImageKindServices(TImageKindServices* services);

// Loads a JPEG, BMP or PNG picture by the extension given (lower case); a failure is shown with the
// path and gives false.
bool LoadPictureFile(TImg& image, const std::string& path, const std::string& ext);
// A new image part (kind 1, no parent) of the picture's size showing it as page 0; null after the
// error box.
std::unique_ptr<TObj> NewPicturePart(const std::string& name, const std::string& path,
                                     const std::string& ext);

}  // namespace tallisk

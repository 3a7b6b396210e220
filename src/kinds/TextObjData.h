#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/Rect.h"
#include "parts/ObjData.h"
#include "platform/RichText.h"

namespace tallisk {

class TObj;
class TImg;
class TVFile;
struct TObjMatrix;

// Frame, background and shadow of a text part for one group of its pages.  Colours are
// 0xAARRGGBB with the alpha byte as opacity.
struct TTextBkColorData {
    std::int32_t FrameType = 0;
    std::int32_t FrameLineSize = 3;
    std::int32_t FrameLineRSize = 0;
    std::int32_t FrameAddSizeL = 0;
    std::int32_t FrameAddSizeR = 0;
    std::int32_t FrameAddSizeT = 0;
    std::int32_t FrameAddSizeB = 0;
    std::int32_t FrameColor1 = static_cast<std::int32_t>(0xFF000000u);
    std::int32_t FrameColor2 = static_cast<std::int32_t>(0xFFFFFFFFu);
    // Bits 0..15 background type (0 none, 1 colour, n >= 2 child n - 2), bit 16 tiled, bits 24..31
    // the text's alpha.
    std::int32_t BkType = static_cast<std::int32_t>(0xFF000000u);
    std::u16string BkName;
    std::int32_t BkColor = static_cast<std::int32_t>(0xFFFFFFFFu);
    std::int32_t ShadowLength = 0;
    std::int32_t ShadowColor = static_cast<std::int32_t>(0xFF000000u);
};

class TTextShareServicesNone;
// What text parts need of the board sharing: the part being applied from a linked machine, whether
// sharing runs, and the queue of parts whose contents go to the peers.  The sharing registers its
// implementation at start-up (SetTextShareServices); the quiet answer shares nothing.
class TTextShareServices {
public:
    using None = TTextShareServicesNone;
    virtual ~TTextShareServices() = default;
    virtual TObj* ApplyingPart() = 0;
    virtual bool SharingActive() = 0;
    virtual void QueueObjForSend(TObj& /*part*/) = 0;
};

// TTextShareServices's quiet answer: does nothing and answers "none".
class TTextShareServicesNone : public TTextShareServices {
public:
    TObj* ApplyingPart() override { return nullptr; }
    bool SharingActive() override { return false; }
    void QueueObjForSend(TObj& /*part*/) override {}
};
TTextShareServices& TextShareServices();
void SetTextShareServices(TTextShareServices* services);

// The hidden rich edit through which every text operation reads and writes RTF, and the
// program's own line layout that draws its characters as 4 x 4 oversampled glyphs.
class TTextObjDataF {
public:
    TTextObjDataF();

    platform::RichDocument RichEdit;

    // Draws the rich edit's lines (or columns) into the image at `scale`; returns the used size.
    void LayoutHorizontal(TImg& image, std::int32_t lineSpace, std::int32_t charSpace, double scale,
                          std::int32_t& outWidth, std::int32_t& outHeight);
    void LayoutVertical(TImg& image, std::int32_t lineSpace, std::int32_t charSpace, double scale,
                        std::int32_t& outWidth, std::int32_t& outHeight);
    // Gives every character the turned-glyph form of its face ("@" in front).
    void UseVerticalFaces();
};

// The one hidden rich edit of the program, made on first use.
TTextObjDataF& TextObjDataF();

// The kind data of text parts: the text as RTF with a plain-text mirror, spacing and writing
// direction, and the frame records; the rendered picture is kept in the part's streams "!1"
// (stored) and "!2" (raw cache) so that a board shows the text as laid out where it was made.
class TTextObjData final : public TKindData {
public:
    // Texts from a rich edit are cut to this many characters (stored boards rely on it).
    static constexpr std::int32_t kMaxTextLength = 2048;
    // A record's RTF length above this is taken as no RTF.
    static constexpr std::int32_t kMaxRtfSize = 1000000;

    explicit TTextObjData(TObj& owner);
    ~TTextObjData() override;

    std::int32_t FontSize = 50;
    std::int32_t FontColor = 0;
    bool Bold = false;
    bool Italic = false;
    std::int32_t Alignment = 0;
    bool Underline = false;
    bool StrikeOut = false;
    std::u16string Text;
    std::unique_ptr<TVFile> CacheFile;
    bool PendingText = false;
    std::int32_t PendingSize = 0;
    bool RenderPending = false;
    std::unique_ptr<TTextBkColorData> Page0Frame;
    std::unique_ptr<TTextBkColorData> OtherPageFrame;
    bool Vertical = false;
    std::int32_t LineSpace = 0;
    std::int32_t CharSpace = 0;
    bool AutoSize = true;
    bool Gray = true;
    bool Reserved = false;
    std::string Rtf;  // RtfSize is its length

    // --- data and storage ---
    void Save(TObj* sender);
    void Reload() override;
    void ReopenFiles() override;
    const std::u16string& GetText() const { return Text; }
    std::u16string SetText(const std::u16string& text, std::int32_t fontSize, TObj* sender);
    void ApplyPendingText(TObj* sender);
    void SetPlainText(const std::u16string& text, std::int32_t fontSize, TObj* sender);
    void TakeFromRichEdit(platform::RichDocument* richEdit, bool relayout, TObj* sender);
    void LoadIntoRichEdit();
    void BuildDefaultRtf();
    void SetTextColor(std::int32_t colour, TObj* sender);
    std::int32_t GetFontColor() const { return FontColor; }
    std::int32_t GetFontSize() const { return FontSize; }
    std::string GetFontName();
    void ImportText(const std::string& path, TObj* stylePart, std::int32_t maxChars);
    void DeleteTextRange(std::int32_t start, std::int32_t count);
    void SetLineSpacing(std::int32_t pixels, TObj* sender);
    void SetCharSpacing(std::int32_t pixels, TObj* sender);
    void FitFontsToSize(std::int32_t width, std::int32_t height, TObj* sender);
    void BakeScale(TObj* sender);
    void MarkChanged(TObj* sender) override;
    void FlushRender();
    void DropRenderCache(std::int32_t quality);

    // --- rendering ---
    using TKindData::Render;
    void Render(TImg* destination);
    void Draw(TImg& destination, const TObjMatrix& transform, std::int32_t alpha);
    void DrawZoomed(TImg& destination, const TObjMatrix& transform, std::int32_t alpha, std::int32_t zoom);
    IntRect MeasureText(std::int32_t loaded) override;
    // The zoom at which a high-quality draw lays the text out again (1: the cached picture serves).
    static std::int32_t HighQualityZoom(const TObjMatrix& transform);
    // The zoom DrawZoomed uses for a requested one: at most 4 and 7372 pixels a side, at least 1.
    static std::int32_t LimitZoom(std::int32_t zoom, std::int32_t width, std::int32_t height);

    // --- frame records ---
    static void InitBkColorData(TTextBkColorData& record) { record = TTextBkColorData{}; }
    IntRect GetOuterRect() override;
    // Draws the current page's shadow, background and frame; returns the text's alpha on it
    // (cross-faded during a page effect).
    std::int32_t DrawFrameAndBackground(TImg& destination, const TObjMatrix& transform, std::int32_t alpha);
    static void DrawFrameLine(TImg& image, const IntRect& rect, std::int32_t style, std::int32_t width,
                              std::int32_t radius, std::uint32_t colour1, std::uint32_t colour2);
    void ClearFrames();
    void SetCoverColor(std::int32_t index, std::int32_t colour);
    void SetBackgroundColor(std::int32_t colour);
    void OnPageDeleted(std::int32_t page) override;
    void SwapFirstPageLook() override;
    void FadeFirstPageLook() override;
    bool UsesBackgroundPart(const std::string& name) const;

    // --- the part tree's hooks ---
    bool FlushForSave(std::int32_t quality, std::vector<std::string>& names) override;
    void Recompress(std::int32_t quality) override;
    void PrepareFilesForCopy() override;
    std::int32_t CopySuffixLimit() const override { return 1; }
    void SaveBeforeWrite(bool skipFigure) override;
    std::optional<std::string> RenderPlainText() override;
    bool UsesPartAsPicture(const std::string& name) const override { return UsesBackgroundPart(name); }
    bool HasOtherPagesLook() const override { return OtherPageFrame != nullptr; }
    std::string GetPlainText() const override;
    void SetPlainText(const std::string& text, TObj* sender) override;
    void Draw(TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha,
              double viewScaleX, double viewScaleY, TObj* reference) override;
    void Resize(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                TObj* sender) override;
    void RenderIfMarked() override;
    TVFile* PictureStream() override;
    void ScaleFontsToSize(std::int32_t width, std::int32_t height, TObj* sender) override;
    bool FitToText() const override { return AutoSize; }
    void MarkForRelayout() override { RenderPending = true; }

private:
    TVFile* OpenCacheFile();
    void ReadRecord(TVFile& stream);
    void WriteRecord(TVFile& stream) const;
    void ApplyPlainText(const std::u16string& text, TObj* sender);
    // Sets a line or character spacing, refitting an auto-sized part and marking it changed.
    void SetSpacing(std::int32_t& spacing, std::int32_t pixels, TObj* sender);
    std::u16string FitToPart(const std::u16string& text);
    void ReadFirstCharacter();
    bool RebuildCache();
    void NoticeCut();

    bool cutNoticeShown_ = false;
};

// The face of text that brings no font of its own.
inline constexpr const char* kDefaultTextFace = "ＭＳ ゴシック";

// The font of new text, as name, size in points and colour (0x00RRGGBB): those of the first
// character of `textPart` when it is a text part; else of the text part whose look new text on
// `parent` (without one, the open board) copies; else "ＭＳ ゴシック", 20 points, black.
std::string DefaultTextFont(TObj* textPart, TObj* parent, std::int32_t& size, std::int32_t& colour);

// Registers the text kind's factory with the part tree (kind 7).
void RegisterTextKind();

}  // namespace tallisk

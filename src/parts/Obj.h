#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imaging/Rect.h"
#include "parts/ObjData.h"
#include "parts/SerialIds.h"

namespace tallisk {

class TObj;
class TPFile;
class TVFile;
class TMemoryStream;
class TConnector;
class TValData;
class TEquationData;
class TImg;
struct TObjMatrix;
struct TDrawEntry;
struct TDrawMatrix;
namespace parts_internal {
struct TRecordLayout;
}

// Kind codes of parts.
enum : std::int8_t {
    KindBare = 0,
    KindImage = 1,
    KindPen = 2,
    KindPaint = 3,
    KindDraw = 4,
    KindControl = 5,
    KindRecording = 6,
    KindText = 7,
    KindImage8 = 8,
    KindOldImage = 9,  // only in old files; read as 8
    KindSound = 10,
    KindMidi = 11,
    KindTable = 12,
    KindExe = 13,
    KindWmf = 14,
    KindTool = 15,
    KindShape = 16,
};

// Kinds 1 and 8 are one image kind that differs only in how its pages are stored.
inline bool IsImageKind(std::int32_t kind) { return kind == KindImage || kind == KindImage8; }
// The drawing tools: pens and paint buckets.
inline bool IsPenOrBucket(std::int32_t kind) { return kind == KindPen || kind == KindPaint; }

// Change-flag bits of a part.
enum : std::uint8_t {
    DirtyRedraw = 0x01,
    DirtyInvalidate = 0x02,
    DirtyData = 0x10,
    DirtyIcon = 0x20,
    DirtyFrame = 0x40,
    DirtyAll = 0x73,
};

// "No page" in page ids and page indexes.
inline constexpr std::int32_t NoPage = 0xFFFFF;

// One child on one page of its parent.
struct TPlacement {
    TObj* Child = nullptr;
    std::int16_t Alpha = 255;
    std::int16_t TargetPage = -1;
    double X = 0;
    double Y = 0;
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    double Angle = 0;
    double PagePos = 0;
};

// One page of a part: its text (the page id in decimal, a tab, the page name) and the
// placements of the children shown on it, in z order from the bottom.  An empty placement list
// is the "no list" of a page without children.
struct TPageEntry {
    std::string Text;
    std::vector<std::unique_ptr<TPlacement>> Placements;
};

// An event handler registered on a part: firing `Event` on the part runs `Target`'s compiled
// code from `Entry` (-1 none).
struct THandler {
    std::int32_t Event = 0;
    TObj* Target = nullptr;
    std::int32_t Entry = -1;
};

// One string of the variable list.  The list holds two strings per variable: the name (even
// index, with the variable code word) and the qualifier text (odd index, with the object the
// entry refers to: a part for a property reference, else a variable).  The variables of own
// entries are owned through `Owned`; `Value` then points to the same object.
struct TVarItem {
    std::string Text;
    std::int32_t Code = 0;
    TObj* Part = nullptr;
    TValData* Value = nullptr;
    std::unique_ptr<TValData> Owned;

    TVarItem();
    explicit TVarItem(std::string text, std::int32_t code = 0);
    ~TVarItem();
    TVarItem(TVarItem&&) noexcept;
    TVarItem& operator=(TVarItem&&) noexcept;
    void SetOwned(std::unique_ptr<TValData> value);
};

// Fields of the variable code word.
inline std::int32_t VarScope(std::int32_t code) { return (code >> 20) & 0xF; }
inline std::int32_t VarPropertyId(std::int32_t code) { return (code >> 8) & 0xFFF; }
inline bool IsOwnPlainVariable(std::int32_t code) { return (code & 0xFFFF00) == 0x100000; }
inline bool IsParentReference(std::int32_t code) { return (code & 0xFFFF00) == 0x400000; }

// A compile message of the board: its text and the part it belongs to.
struct TMessage {
    std::string Text;
    TObj* Part = nullptr;
};

// The 48-byte animation and mouse settings block, kept byte for byte as it is stored.
class TObjSettings {
public:
    static constexpr int Size = 48;
    std::array<std::uint8_t, Size> Bytes{};

    TObjSettings() { Reset(); }
    // Cleared, then the values of a new part.
    void Reset();

    std::uint8_t& RunFlags() { return Bytes[0]; }
    std::uint8_t& DispAnim() { return Bytes[1]; }
    std::uint8_t& AutoZeroPage() { return Bytes[2]; }
    std::uint8_t& LoopAnim() { return Bytes[3]; }
    std::uint8_t& StepAnim() { return Bytes[4]; }
    std::uint8_t& MouseByte() { return Bytes[5]; }
    std::uint8_t& DragByte() { return Bytes[6]; }
    std::uint8_t& AnimModeCode() { return Bytes[7]; }
    std::uint8_t& AnimCount() { return Bytes[8]; }
    std::uint8_t& Direction() { return Bytes[9]; }
    std::uint8_t& AnimRunning() { return Bytes[10]; }
    std::uint8_t& GlideRunning() { return Bytes[11]; }
    std::uint8_t StepAnim() const { return Bytes[4]; }
    std::uint8_t AnimRunning() const { return Bytes[10]; }
    std::uint8_t GlideRunning() const { return Bytes[11]; }
    std::uint8_t DispAnim() const { return Bytes[1]; }

    std::int16_t MouseJumpPage() const { return static_cast<std::int16_t>(U16(12)); }
    void SetMouseJumpPage(std::int16_t v) { SetU16(12, static_cast<std::uint16_t>(v)); }
    std::uint16_t RunsLeft() const { return U16(14); }
    void SetRunsLeft(std::uint16_t v) { SetU16(14, v); }
    std::int32_t DefaultPageTime() const { return I32(16); }
    void SetDefaultPageTime(std::int32_t v) { SetI32(16, v); }
    std::uint16_t AnimMinWait() const { return U16(20); }
    void SetAnimMinWait(std::uint16_t v) { SetU16(20, v); }
    std::uint16_t AnimMaxWait() const { return U16(22); }
    void SetAnimMaxWait(std::uint16_t v) { SetU16(22, v); }
    std::int32_t TargetPage() const { return I32(24); }
    void SetTargetPage(std::int32_t v) { SetI32(24, v); }
    std::int32_t DefaultEffect() const { return I32(28); }
    void SetDefaultEffect(std::int32_t v) { SetI32(28, v); }
    double GlideStart() const { return F64(32); }
    void SetGlideStart(double v) { SetF64(32, v); }
    double GlideTarget() const { return F64(40); }
    void SetGlideTarget(double v) { SetF64(40, v); }

private:
    std::uint16_t U16(int at) const { return static_cast<std::uint16_t>(Bytes[at] | Bytes[at + 1] << 8); }
    void SetU16(int at, std::uint16_t v) {
        Bytes[at] = static_cast<std::uint8_t>(v);
        Bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    std::int32_t I32(int at) const {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | Bytes[at + i];
        return static_cast<std::int32_t>(v);
    }
    void SetI32(int at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            Bytes[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
    }
    double F64(int at) const {
        std::uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) bits = bits << 8 | Bytes[at + i];
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    void SetF64(int at, double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i) Bytes[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
};

// The part: one class for every kind of part and for the board itself, the root of the tree.
// A part owns its children, kind data, connectors, equations, own variables, code constants,
// page list with every placement, data lines, and on the root the container and the compile
// messages.  The raw pointers (root, parent, handler targets, linked copy, animation driver,
// placement children, message parts) are back-pointers it does not own.
class TObj {
public:
    // A plain part: every field at its default, one unnamed page.  The readers fill the rest.
    TObj();
    // A new part under `parent`, which owns it from then on (without a parent, a new root that
    // the caller owns).  `page` with bit 15 set means the parent's current page.  Kind 0 makes
    // a bare part.
    TObj(TObj* parent, const std::string& name, std::int32_t kind, std::int32_t page);
    // A deep copy of `source` under `newParent` (a new root without one).  With `adopt` the copy
    // joins the parent (unique name, child list, placement on `page`) and is compiled; page -2
    // makes a snapshot copy (no files, nothing compiled).
    TObj(TObj* newParent, TObj& source, bool adopt, std::int32_t page);
    // Opens the board stored at `path` (UTF-8).  On failure the kind code is 0 and there is no
    // container; the caller tests the kind and destroys the part.
    explicit TObj(const std::string& path);
    // Opens a whole container image held in memory (current version only, nothing compiled).
    explicit TObj(const TMemoryStream& stream);
    // Destroys the subtree, the kind data and, on a root, the container.  A child is owned by
    // its parent's child list: it is taken out first (RemoveFromParent, DetachChild), so the
    // destructor never touches the parent's lists.
    ~TObj();
    TObj(const TObj&) = delete;
    TObj& operator=(const TObj&) = delete;

    // --- fields, in the order of the part record ---
    std::vector<std::int32_t> PlacementIndexCache;
    std::int32_t PageIdCacheId = -1;
    std::int32_t PageIdCacheIndex = -1;
    double PagePos = 0;
    double X = 0;
    double Y = 0;
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    double Angle = 0;
    std::int32_t Alpha = 255;
    std::int32_t CurPage = 0;
    std::int32_t AnimWait = 0;
    TObj* Root;
    std::unique_ptr<TPFile> PFile;
    TObj* Parent = nullptr;
    std::int8_t Kind = 0;
    std::uint16_t OptionWord = 0;
    std::uint8_t PageSwitchMark = 0;
    std::uint8_t PageSwitchBits = 0;
    std::int32_t TransitionState = 0;
    std::uint8_t DirtyFlags = DirtyAll;
    // Set by the picture and movie exports on record, sound and MIDI parts: not drawn meanwhile.
    std::uint8_t ExportHidden = 0;
    std::uint16_t StateWord = 0;
    // While ApplyPlacement shows the page's placements on the part: its setters leave the
    // placements the shown values come from as they are.
    bool ShowingPlacement = false;
    bool Lock = false;
    bool Local = false;
    bool Clip = false;
    std::int32_t Width = 32;
    std::int32_t Height = 32;
    std::string Name;
    std::string Memo;
    TObjSettings Settings;
    std::int32_t SerialId = 0;
    std::vector<std::unique_ptr<TConnector>> Connectors;
    std::string ExprSource;
    std::vector<THandler> Referrers;
    std::vector<std::int32_t> CodeList;
    std::vector<double> CodeRecords;
    std::vector<std::string> StringConsts;
    std::vector<TVarItem> VarList;
    std::vector<std::unique_ptr<TEquationData>> EquationList;
    std::string Text;
    std::vector<std::string> DataList;
    std::vector<TPageEntry> PageList;
    std::optional<std::vector<std::int32_t>> PageIdList;
    std::vector<std::unique_ptr<TObj>> Children;
    TObj* LinkedCopy = nullptr;
    std::unique_ptr<TKindData> KindData;
    std::optional<std::vector<std::int32_t>> PageTimes;
    std::optional<std::vector<std::int32_t>> PageEffects;
    std::vector<TMessage> MessageList;
    TObj* AnimDriver = nullptr;
    std::int32_t AnimStepTime = 1000;
    // Root only: placeholders that a read made for ids whose record never came.
    std::unique_ptr<TSerialIdTable::Leftovers> ReadLeftovers;

    static constexpr std::uint16_t StatePlacementPending = 0x10;

    std::int32_t PageCount() const { return static_cast<std::int32_t>(PageList.size()); }
    std::int32_t TargetPage() const { return Settings.TargetPage(); }
    void SetTargetPage(std::int32_t page) { Settings.SetTargetPage(page); }

    // --- lifecycle and the tree ---
    void RemoveFromParent(std::int32_t page, TObj* sender);
    bool HasOtherPlacement(std::int32_t page) const;
    TObj* ReplaceWithCopy(TObj& source, bool keepLook, TObj* sender);
    std::int32_t Rename(const std::string& newName, bool keepExact);
    static std::string MakeUniqueName(TObj& part, const std::string& wanted);
    std::int32_t GetTreeIndex() const;
    std::int32_t CountSubtree() const;
    void SortChildren();
    void SortChildrenDeep();
    void SetLinkedCopy(TObj* copy) { LinkedCopy = copy; }
    void SyncLinkedCopy(TObj* targetParent);
    void ClearLinkedCopiesDeep();
    // Takes the child out of the child list and hands over its ownership.
    std::unique_ptr<TObj> DetachChild(TObj* child);
    // Removes every placement of `child` from this part's pages.
    void RemovePlacementsOf(const TObj* child);

    // --- paths, names and lookup ---
    // Names from the root down joined by "/" (the root's name included).
    std::string GetPath() const;
    // As GetPath without the root's name; empty for the root.
    std::string GetPathBelowRoot() const;
    // "name/" for the part and each ancestor below the root ("A/B/X/"); empty for the root.
    std::string GetPathPrefix() const;
    std::string GetPathPrefixFrom(const TObj* ancestor) const;
    std::string GetPathFrom(const TObj* ancestor) const;
    // The name of one of the part's virtual files: its full path followed by the suffix ("!0").
    std::string GetStreamName(const std::string& suffix) const;
    TObj* FindChildByPath(const std::string& path);
    TObj* FindByPath(const char* path);
    TObj* FindDescendantByPath(const char* path);
    TObj* FindByReference(const char* reference);
    std::string GetVariableText(const std::string& name) const;
    bool ContainsPart(const TObj* other) const;
    bool ContainsKind(std::int32_t kind) const;
    std::int32_t GetNameNumber() const;
    std::string GetDocumentFolder() const;
    std::string GetInfoText() const;
    std::u16string GetFirstTextLine() const;

    // --- kind data ---
    void CreateKindData();
    void DeleteKindData();
    // Converts the part to another kind; an image or execution part keeps what it showed.
    void ChangeKind(std::int32_t kind, TObj* sender);
    // An image part whose own picture at its current page has no visible pixel.
    bool IsImageFullyTransparent(bool onlyWithoutChildren);
    void CopyKindData(TObj& source);
    // Before a save at a reduced image quality: the lower-quality copies of the subtree's pictures,
    // the full ones set aside under ":" + each listed name.  False, at the first picture whose copy
    // could not be made.
    bool FlushKindData(std::int32_t quality, std::vector<std::string>& names);
    void CompressImageData(std::int32_t quality);
    void DropImageCaches();
    void ReopenKindFiles();
    void ReloadKindData(const std::string& fileName, std::vector<TMessage>* pending);
    void ReleaseSoundDataDeep();
    void FlushImageEditsDeep();
    bool IsImageLike() const;
    std::string GetKindName() const;

    // --- properties and change flags ---
    static void SetDirtyFlags(TObj& part, std::uint8_t value);
    void MarkDirty() { SetDirtyFlags(*this, DirtyFlags | DirtyAll); }
    double GetScaleX() const;
    double GetScaleY() const;
    void SetX(double v);
    void SetY(double v);
    void SetAlpha(std::int32_t v);
    void SetScaleX(double v);
    void SetScaleY(double v);
    void SetAngle(double v);
    void ApplyX(bool fire, TObj* sender);
    void ApplyY(bool fire, TObj* sender);
    void ApplyAlpha(bool fire, TObj* sender);
    void ApplyScaleX(bool fire, TObj* sender);
    void ApplyScaleY(bool fire, TObj* sender);
    void ApplyAngle(bool fire, TObj* sender);
    void SetText(const std::string& v);
    void ApplyText(bool fire, TObj* sender);
    // The linked setters: the caller has stored the new value; `old` is the value before, or null.
    void SetXFrom(TObj* sender, const double* old);
    void SetYFrom(TObj* sender, const double* old);
    void SetAlphaFrom(TObj* sender, const std::int32_t* old);
    void SetTextFrom(TObj* sender, const std::string* old);
    void SetScaleXFrom(TObj* sender, const double* old);
    void SetScaleYFrom(TObj* sender, const double* old);
    void SetAngleFrom(TObj* sender, const double* old);
    static void SetLockFlag(TObj& part, bool on);
    static void ClearLockInSubtree(TObj& part, std::vector<TObj*>& list);
    static void SetLocalDeep(TObj& part, bool on);
    std::int32_t GetZOrder(std::int32_t page);
    bool IsTopmost() const;
    void SetZOrder(std::int32_t page, std::int32_t index, TObj* sender);
    static void FireEvent(TObj& part, std::int32_t code);
    void FirePageListChanged() { FireEvent(*this, 11); }

    // --- connectors ---
    static void PropagateThroughConnectors(TObj& part, TObj& origin, std::int32_t code);
    static void UpdateConnectorPositions(TObj& part, TObj* sender);
    static std::int32_t UpdatePageConnectorPositions(TObj& part, TObj* sender);
    static void UnlinkConnectors(TObj& part, TObj* sender);
    static IntRect DrawConnector(TObj& part, TImg& image, std::int32_t index, const TObjMatrix& transform,
                                 double viewScale);
    static void DeleteConnectors(TObj& part, std::int32_t index, TObj* sender);
    // Adds a free connector at (x, y) of the parent's frame, replacing free unlinked ones.
    static void AddConnectorAt(TObj& part, double x, double y, TObj* sender);
    static void DeleteUnusedConnectors(TObj& part, TObj* sender);
    static TConnector* FindConnectorAt(TObj& part, double x, double y, std::int32_t margin);
    static TConnector* FindConnectorAtNotKinds2And4(TObj& part, double x, double y, std::int32_t margin);
    static TConnector* FindConnectorAtKinds0And5(TObj& part, double x, double y, std::int32_t margin);
    // Which of the part's two end connectors (0 or 1) lies within the handle size of the view
    // point (x, y) and nearer than `best` (squared, updated); -1 for none.
    static std::int32_t FindEndpointConnectorAt(TObj& part, double x, double y, const TObjMatrix& transform,
                                                std::int32_t& best);
    std::int32_t CountEndpointConnectors() const;
    bool IsLinkedTo(const TObj* other) const;
    // `pairs` holds a source part and its copy at each even position and the next.
    static void RelinkCopiedConnectors(const std::vector<TObj*>& pairs);
    static void DropForeignConnectorLinks(TObj& part);

    // Built-in page controls ("$Play", "$PageSlider") of a part with several pages.
    static void ConfigurePageControls(TObj& part, bool clickMode, bool withControls, TObj* sender);
    static void UpdatePageControls(TObj& part, bool create, bool remove, TObj* sender);

    // --- pages and placements ---
    TPlacement* FindPlacement(std::int32_t parentPage);
    TPlacement* FindNextPlacement();
    TPlacement* FindPlacementAfter(double pagePos);
    std::string GetPageName(std::int32_t page) const;
    void SetPageName(std::int32_t page, const std::string& name);
    void AssignPageIds();
    void AssignPageIdsDeep();
    std::int32_t GetPageId(std::int32_t page);
    std::int32_t NewPageId();
    std::int32_t FindPageById(std::int32_t id);
    void InsertPage(std::int32_t index, const std::string& name, std::int32_t id);
    void InsertPageCopy(std::int32_t index, const std::string& name, std::int32_t id);
    void DeletePage(std::int32_t page, TObj* sender);
    void MovePage(std::int32_t from, std::int32_t to, TObj* sender);
    void SwapPages(std::int32_t a, std::int32_t b, TObj* sender);
    void AdjustChildPageRefs(std::int32_t a, std::int32_t b);
    std::int32_t StoreChildrenIntoPage(std::int32_t page);
    void PlaceOnAllPages();
    // A new one-page board holding page `page`; the caller owns it.
    std::unique_ptr<TObj> ExtractPage(std::int32_t page);
    void InsertPageFrom(TObj& document, std::int32_t page);
    // The texts of the text and table parts on the current page in reading order (UTF-16).
    std::u16string GetPageText();
    std::int32_t ResetRecordingsOnPage(bool redrawOnly);
    void FitPageTimeToRecordings(std::int32_t page);
    void SetPageTime(std::int32_t page, std::int32_t ms);
    std::int32_t GetPageTime(std::int32_t page);

    // --- page position ---
    void SetPagePos(double x);
    void ChangePagePos(TObj* sender, std::int32_t target, double x);
    // The page position and the current page, without applying the page: no events, no marks.
    void SetPagePosQuiet(double x);
    // Only the page position, for a change that `SetPagePosFrom` applies next: the current page
    // stays until then, so that applying the page sees the page change (and starts a sound, a
    // recording or a launcher on its new page).
    void StorePagePos(double x);
    void SetPagePosFrom(TObj* sender, const double* old, std::int32_t oldTarget);
    void SetPageNameFrom(TObj* sender, const std::string* oldName);
    void ApplyPage(std::int32_t mode, TObj* sender);
    void ApplyPlacement(TObj* sender);
    double GetEffectProgress();
    void SetPageAnimEffect(std::int32_t page, std::int32_t word);
    void SetPageAnimEffectFrom(std::int32_t word, TObj* sender, std::int32_t page);
    std::int32_t GetAnimEffect() const;
    std::int32_t GetPageAnimEffect(std::int32_t page) const;
    std::int32_t GetActiveAnimEffect();
    std::int32_t GetNextPage() const;
    bool ShowsOnCurrentPage(const TObj* part) const;
    bool ShowsAtPagePos(const TObj* part, double x) const;
    void GoToPageShowing(const TObj* part);

    // --- animation and mouse settings ---
    void SetAnimCount(std::int32_t n);
    void SetMouseMode(std::int32_t n, TObj* sender);
    void SetMouseParentMode(std::int32_t n, TObj* sender);
    void SetMouseDragMode(std::int32_t n, TObj* sender);
    void SetMouseJumpPage(std::int32_t page, TObj* sender);
    void SetAnimFlags(std::uint8_t dispAnim, std::uint8_t autoZeroPage, std::uint8_t loopAnim,
                      std::uint8_t stepAnim, TObj* sender);
    std::int32_t GetMouseMode() const { return Settings.Bytes[5] & 0x0F; }
    std::int32_t GetMouseParentMode() const;
    std::uint8_t GetEffectiveMouseMode();
    std::int32_t GetRandomAnimWait() const;
    std::int32_t GetPageKind(std::int32_t page) const;
    std::int32_t GetStoredPageKind(std::int32_t page) const;
    void SetPageKind(std::int32_t kind);
    // The settings keywords of scripts (lower case, trimmed): write one with a number (`page`
    // selects the page of per-page values, -1 all or the default) or read one as text.  False
    // for a keyword that is not one of the settings.
    bool SetSettingByKeyword(const std::string& keyword, double value, std::int32_t page, TObj* sender);
    bool GetSettingByKeyword(const std::string& keyword, std::int32_t page, std::string& text) const;
    // Reports a keyword that neither the settings nor anything else knew as a run-time error.
    static void ReportUnknownKeyword(TObj& part, bool set, const std::string& keyword);

    // --- geometry and bounds (ObjMatrix.cpp) ---
    // Local points carried up to `ancestor`'s local frame (to the root when it is not above) with
    // the present positions, scales and angles.
    void PointsToAncestor(const TObj* ancestor, double* xs, double* ys, std::int32_t n) const;
    // The same through the placements that hold while `ancestor` shows page position `page`; the
    // outputs get the part's own scales and angle there and the alpha product of the levels.  A
    // level without a placement leaves points and outputs (1, 1, 0, 255) as they are.
    void PointsToAncestorAtPage(const TObj* ancestor, double page, double* xs, double* ys, std::int32_t n,
                                double& scaleX, double& scaleY, double& angle, std::int32_t& alpha);
    void ComputeTransformMatrix(const TObj* ancestor, double page, TObjMatrix& m, double& scaleX,
                                double& scaleY, double& angle, std::int32_t& alpha);
    // The box corners (top-left, top-right, bottom-right, bottom-left) in the ancestor's frame;
    // true when a scale other than 1 or an angle was met.
    bool CornersToAncestor(const TObj* ancestor, double xs[4], double ys[4]) const;
    // As CornersToAncestor for a text part's outer rectangle.
    bool TextCornersToAncestor(const TObj* ancestor, double xs[4], double ys[4]) const;
    // The box in `reference`'s view coordinates (view scale Y 0 means the X one) and, with `m`,
    // the transform between them.
    IntRect GetTransformedBounds(const TObj* reference, double viewScaleX, double viewScaleY, TObjMatrix* m);
    IntRect GetBoundsRect(const TObj* reference, double viewScale, TObjMatrix* m);
    IntRect GetBoundsWithChildren(const TObj* reference, double viewScaleX, double viewScaleY, bool selfEmpty,
                                  bool allPages);
    // The content's rectangle in the local frame, grown to at least 16 x 16.
    IntRect GetContentRect(bool withChildren);
    IntRect GetLocalRect() const;
    // The alpha the part is drawn with when `reference` is drawn.
    std::int32_t GetEffectiveAlpha(const TObj* reference) const;
    void SetSize(std::int32_t width, std::int32_t height, TObj* sender);
    void SetSizeInPlace(std::int32_t width, std::int32_t height, TObj* sender);
    void FitSizeToRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                       TObj* sender);
    // Makes a local rectangle the new box; children and content keep their place on the board.
    void SetBoundsRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                       TObj* sender);

    // --- hit testing and selection frames (ObjHitTest.cpp) ---
    // (x, y) is a view point already carried into the part's local frame through `m`.  Margin 0
    // widens the box to at least the handle size around the origin; a clipped part also needs
    // the point inside its parent.
    bool HitTest(const TObj* reference, double x, double y, std::int32_t margin, const TObjMatrix& m);
    // The squared view distance from the local point to the box, truncated; 0 inside.
    std::int32_t DistanceToBox(double x, double y, const TObjMatrix& m);
    // Draws the selection frame of the part and the thin frames of its children (`image` may be
    // null); returns the bounds with children, empty when the part is not shown up to `reference`.
    IntRect DrawSelectionFrame(TImg* image, const TObj* reference, double viewScaleX, double viewScaleY,
                               std::int32_t& handleWidth, std::int32_t& handleHeight);
    // One frame: `a` < 0 a thin frame -a pixels wide, else the frame with handles hw x hh.
    void DrawSelectionRect(TImg& image, const IntRect& rect, const TObjMatrix& m, std::int32_t index,
                           std::int32_t a, std::int32_t hw, std::int32_t hh);

    // --- baking scale and rotation (ObjBake.cpp) ---
    // Moves the part's scale (`scale`) or its rotation into its content, children and connectors.
    void BakeScaleOrRotation(bool scale, TObj* sender);
    // Text, control, table and metafile parts (recursively over the current page) bake their scales.
    void BakeScaleIntoSize(TObj* sender);
    // The bake itself, without its step in the history.
    void BakeScaleIntoSizeHere(TObj* sender);
    // Turns a one-page part into a two-state look: page 0 a faded copy of it, page 1 the look as
    // it was, shown.  Nothing for a part of more pages.
    void PrepareFadeLook();

    // --- rendering (ObjRender.cpp) ---
    // The parts to paint, in painting order, with their transforms into `reference`'s view; with
    // a page position of 0 or more the parts take that position's placements until restored.
    void BuildDrawList(TObj* reference, double pagePos, double viewScaleX, double viewScaleY,
                       std::vector<TDrawEntry>& list);
    static void RestoreFromDrawEntry(const TDrawEntry& entry);
    void Draw(TImg& image, const IntRect& clip, const TObjMatrix& transform, TObj* reference,
              double viewScaleX, double viewScaleY);
    void DrawForHitTest(TImg& image, const IntRect& clip, const TObjMatrix& transform, TObj* reference,
                        double viewScaleX, double viewScaleY);
    void DrawWithAlpha(TImg& image, const IntRect& clip, const TObjMatrix& transform, TObj* reference,
                       double viewScaleX, double viewScaleY, std::int32_t alpha);
    void RenderPage(TObj* reference, TImg& image, double pagePos, double viewScaleX, double viewScaleY);
    void RenderPartsOnly(TObj* reference, TImg& image, double viewScaleX, double viewScaleY);
    void RenderViewArea(TImg& image, double scaleX, double scaleY);
    void RenderTiled(TImg& image, const IntRect& rect, double pagePos);
    void RenderPartsBelow(TImg& image, TObj* stop);
    // `matrix` gives the scales and offset as (a, b, tx; d, e, ty); a = 0 turns the page a quarter.
    void RenderPageWithMatrix(TObj* reference, TImg& image, const TDrawMatrix& matrix, double pagePos);
    void RenderSelfOnly(TObj* reference, TImg& image, double pagePos, double viewScaleX, double viewScaleY);
    void RenderTreeSkipping(TObj* reference, TImg& image, double pagePos, double viewScaleX,
                            double viewScaleY);
    void RenderPageToImage(TImg& image, std::int32_t page);
    // True when a stored icon was used.
    bool RenderIcon(TImg& image, bool withLocal);
    void PaintIconPreview(TImg& image);
    void DrawPageBackground(TObj* reference, TImg& image, double viewScaleX, double viewScaleY,
                            std::int32_t page);
    void ClearIconCache();
    void ClearIconCacheDeep();
    // The 5 x 5 handle of figure point n (right and bottom exclusive), drawn when `image` is given.
    IntRect DrawFigurePointHandle(TImg* image, std::int32_t n, const TObjMatrix& transform);

    // --- the part-tree record ---
    std::int32_t Write(TVFile& file, bool skipFigure = false);
    std::int32_t AssignSerialIds(std::int32_t firstId);
    // Reads one part record of the current layout into this part (children included); the
    // parent and root pointers are set by the caller.  `depth` counts the parts above.
    bool ReadCurrent(TVFile& file, TSerialIdTable& ids, std::int32_t depth = 0);
    // Records of older boards: versions 555..979, 501..554 (`version` tells the placement size),
    // and below 501, where connectors are bound by variable name once the whole tree is read.
    using TOldConnectorList = std::vector<std::pair<std::string, std::unique_ptr<TConnector>>>;
    bool ReadV555(TVFile& file, TSerialIdTable& ids, std::int32_t depth = 0);
    bool ReadV501(TVFile& file, TSerialIdTable& ids, std::int32_t version, std::int32_t depth = 0);
    bool ReadOldest(TVFile& file, TOldConnectorList& connectors, std::int32_t depth = 0);
    // Records nested deeper than this are refused (a damaged record must not exhaust the stack).
    static constexpr std::int32_t kMaxReadDepth = 1000;
    void FixUpAfterLoad();

    // --- saving (ObjSave.cpp) ---
    // The board as a plain container at `path` ("" = its own file): in place with `fast` when
    // that is its own file of the current version, else in full; `quality` -1 = no
    // recompression.  1 without container, 2 when the file is read-only, else the writer's result.
    std::int32_t SaveDocument(const std::string& path, bool fast, std::int32_t quality);
    // The usual board document, a JPEG with the board inside (in place on its own file).
    std::int32_t SaveAsImageBoard(const std::string& path);
    // The older JPEG layout, the page at full size with the board in comment segments.
    std::int32_t SaveAsJpegBoard(const std::string& path);
    // A program file that runs the board by itself: a player program, then the board.  0 or the
    // writer's result (1 no player, 2 not written); every failure ends in a message box.
    std::int32_t SaveAsExe(const std::string& path);
    // A copy of this part as a part file of its own.
    std::int32_t SavePartAs(const std::string& path);
    // The whole board as a container image in memory (recordings, the network).
    std::int32_t SaveToStream(TMemoryStream& stream, std::int32_t quality);

    // --- snapshots and clearing (ObjSnapshot.cpp) ---
    // The part's own settings without children, contents or code (the recorder keeps it).
    void WriteHeader(TVFile& file);
    // Applies a snapshot taken of this part; a snapshot of another name applies nothing.  False
    // (and nothing applied) when the snapshot is cut short.
    bool ReadHeader(TVFile& file);
    // Empties the part in place (children, code, variables, connectors, pages, kind data) so that
    // a received tree can be read into it; name, comment, fixed fields and settings stay.
    void ClearContents();
    // Appends the kind data file names of the subtree: those the part marks as wanted first go to
    // `first`, the others to `rest`.
    void CollectKindFileNames(std::vector<std::string>& first, std::vector<std::string>& rest);
    // Text, table and metafile parts mark their data changed as a local change.
    void ShareKindDataChange();

    // --- transfer encoding (ObjTransfer.cpp) ---
    // The part record as Write makes it, without flushing kind data (tables save and report).
    void WriteForTransfer(TVFile& file);
    // Reads a transfer record (a root reads the id count first); false without a message.
    bool ReadForTransfer(TVFile& file);
    // The name of the stream to send for the kind data file `name` (path, "!", suffix).
    std::string PrepareFileForTransfer(const std::string& name);
    // The update block of this part after a header of `*offset` bytes; `*offset` becomes the
    // total length.  Without an offset only the picture cache is brought up to date (empty result).
    std::vector<std::uint8_t> BuildTransferUpdate(std::int32_t* offset);
    // Applies a received update block; false when the block is damaged (nothing applied then).
    bool ApplyTransferUpdate(const std::uint8_t* block, std::int64_t length, std::int32_t width,
                             std::int32_t height, bool full);

private:
    void InitDefaults();
    void AddPlacementOnParent(std::int32_t page, double x, double y, double sx, double sy, double angle,
                              std::int32_t alpha, double pagePos);
    void ApplyGeometry(double TObj::*field, double TPlacement::*slot, bool isScale, bool clampToRoot,
                       std::int32_t rootHalf, bool fire, TObj* sender, std::int32_t event1,
                       std::int32_t event2);
    void Clamp(double& x);
    void OpenFromContainer(bool fromStream);
    void FailOpen();
    void ReadError(std::int32_t number);
    bool ReadRecord(TVFile& file, TSerialIdTable& ids, std::int32_t depth,
                    const parts_internal::TRecordLayout& layout);
    bool ReadOldestRecord(TVFile& file, TOldConnectorList& connectors, std::int32_t depth,
                          const std::string& magic);
    void FinishOldestRead(TOldConnectorList& connectors);
    void RelinkChildConnectors(TObj& source);
    void CopyVariablesFrom(TObj& source);
    void CopyConnectorsFrom(TObj& source);
    void DestroyContents();
};

}  // namespace tallisk

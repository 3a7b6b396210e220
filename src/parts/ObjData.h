#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/Rect.h"
#include "parts/ObjMatrix.h"

namespace tallisk {

class TObj;
class TImg;
class TVFile;

// What a run-mode drag of a tool part reads of its contact: the hit code at the press, the
// transform of the part's parent (its first six values map board-view points into the parent's
// frame), the press and last pointer positions, and the part's position (Y negated), scales and
// angle at the press.
struct TToolContact {
    std::int32_t HitCode = 0;
    TObjMatrix ParentTransform;
    double PressX = 0, PressY = 0;
    double LastX = 0, LastY = 0;
    double StartX = 0, StartY = 0;
    double PressScaleX = 1, PressScaleY = 1;
    double PressAngle = 0;
};

// The content of a part: one object per part, of the class its kind code names.  The part tree
// never looks inside; it tells the object when to bring its files up to date, reopen, reload,
// recompress and so on.  Each hook below is one column of the kind dispatch; the kind classes
// (their folders register them at start-up, see RegisterKindData) override the hooks that their
// kind answers and inherit "nothing" for the rest.
class TKindData {
public:
    // Highest numeric stream suffix copied when the part is copied, for every kind that does not
    // name its own.
    static constexpr std::int32_t kNoSuffixLimit = 1000000;

    explicit TKindData(TObj& owner) : owner_(&owner) {}
    virtual ~TKindData();
    TKindData(const TKindData&) = delete;
    TKindData& operator=(const TKindData&) = delete;

    TObj& Owner() const { return *owner_; }

    // After the part's path changed: reopen the streams under the new path.
    virtual void ReopenFiles() {}
    // A part that became an image keeps only its current (or nearest earlier non-empty) page,
    // moved to page 0.
    virtual void KeepCurrentPageOnly() {}
    // An execution part takes a picture as its own.
    virtual void SetPicture(const TImg& /*image*/) {}
    // After the part's files were replaced from outside (and reopened): read them again.
    virtual void Reload() {}
    // Before a save at a reduced image quality: move each picture stream aside to ":"+name,
    // add the name to `names` and write a copy re-encoded at `quality`; text, table and
    // illustration kinds re-render when marked and empty their picture caches.  False when a copy
    // could not be made: that picture stays under its own name, and the save must fail.
    virtual bool FlushForSave(std::int32_t /*quality*/, std::vector<std::string>& /*names*/) { return true; }
    // Recompress the pictures at `quality` (the tree first compacts an image part's repeated pages).
    virtual void Recompress(std::int32_t /*quality*/) {}
    // Before the part's files are copied to a copy of the part: bring them up to date.
    virtual void PrepareFilesForCopy() {}
    // Highest numeric suffix of "!<n>" streams that a copy takes (image: page count - 1).
    virtual std::int32_t CopySuffixLimit() const { return kNoSuffixLimit; }
    // Before the part-tree record is written: bring the part's own streams up to date.
    // `skipFigure` leaves out the figure kind's save.
    virtual void SaveBeforeWrite(bool /*skipFigure*/) {}
    // After the part's record was read (its pages and children are in place).
    virtual void CompleteAfterRead() {}
    // The same after a record of an older board.  Versions 555..979: as CompleteAfterRead, but
    // tables keep their card scripts.  Below 555: figures without a parent refresh their style,
    // sounds recheck their wave header without repairing it; nothing else.
    virtual void CompleteAfterOlderRead(std::int32_t /*version*/) {}
    // Text parts of older boards: renders the text and answers its plain text (none when the
    // kind cannot render).
    virtual std::optional<std::string> RenderPlainText() { return std::nullopt; }
    // In a copy of a part, after the copy's files were copied and this object was made: take
    // what lives only in memory from the source (a working image, the recorder, table cells).
    virtual void TakeOverFromCopy(const TKindData& /*source*/, bool /*snapshot*/) {}
    // Recording parts: the board page whose pen layer the recorder keeps is now `page`, as when the
    // part came onto the board with that page; a recorder that keeps none stays so.
    virtual void MoveRecordedLayerPage(std::int32_t /*page*/) {}
    // Stop and free a sound part's voice.
    virtual void ReleaseVoice() {}
    // Image parts: write back and release the decoded pages.
    virtual void ReleaseDecodedPages() {}
    // Image parts: release decoded pages and empty pages repeating the page before.
    virtual void CompactRepeatedPages() {}
    // Image and execution parts: the 0xAARRGGBB pixel at (x, y) from the picture's top-left
    // corner, clamped to the picture (scripts read pixels), and freeing the decoded picture kept
    // for it.  Other kinds have no pixels: 0.
    virtual std::uint32_t GetPixel(std::int32_t /*x*/, std::int32_t /*y*/) { return 0; }
    virtual void DropPixelCache() {}
    // Execution parts: false once the part entered camera mode; InCameraMode while it is in it.
    virtual bool NeverCaptured() const { return true; }
    virtual bool InCameraMode() const { return false; }
    // Tables and texts: the settings name the part `name` as a picture source.  A table that is
    // drawing itself answers false.
    virtual bool UsesPartAsPicture(const std::string& /*name*/) const { return false; }
    // Tables: the cached picture is stale (`sender` caused it).
    virtual void MarkChanged(TObj* /*sender*/) {}
    // The page hook after the part's page changed (recording, sound, MIDI and table parts; an
    // execution part runs its action, also on every page apply while it has one page).
    virtual void OnPageChanged(TObj* /*sender*/) {}
    // Execution parts: a click of the local user on the part in run mode, the one road by which a
    // board opens a file or starts a program (never a script, an animation, a page change or a
    // peer).  True when a launch was asked for.
    virtual bool OnLocalUserClick() { return false; }
    // Tool parts: a run-mode drag of the part by a contact, which the kind carries out itself.
    virtual void DragByContact(const TToolContact& /*contact*/) {}
    // Execution parts: a run-mode release at (x, y) in the reference part's frame at the view
    // scales; true when the camera buttons take it (with `press`, the button is pressed).
    virtual bool HitControlButton(TObj* /*reference*/, std::int32_t /*x*/, std::int32_t /*y*/, bool /*press*/,
                                  double /*viewScaleX*/, double /*viewScaleY*/) {
        return false;
    }
    // Image parts: pages `a` and `b` hold the same picture.
    virtual bool PagesMatch(std::int32_t /*a*/, std::int32_t /*b*/) { return false; }
    // Text parts: the pages other than page 0 have a frame and background record of their own.
    virtual bool HasOtherPagesLook() const { return false; }
    // Recording parts: when ready to play, start playing instead of paging (true when started).
    virtual bool PlayInsteadOfPaging() { return false; }

    // Page operations of the part's pages.  Image parts keep one picture per page: insert a page
    // at `index` (blank, or a copy of `sourcePage` when it is 0 or more), move one, delete one,
    // read one decoded at the part's size (null when there is none) and store one.
    virtual void InsertPage(std::int32_t /*index*/, std::int32_t /*sourcePage*/) {}
    virtual void MovePage(std::int32_t /*from*/, std::int32_t /*to*/) {}
    virtual void DeletePage(std::int32_t /*page*/) {}
    virtual std::unique_ptr<TImg> ReadPageImage(std::int32_t page, std::int32_t width, std::int32_t height);
    virtual void SetPageImage(std::int32_t /*page*/, const TImg& /*image*/, TObj* /*sender*/) {}
    // Text parts: page `page` was deleted (the frame records follow); a page move put another page
    // at position 0 (the records of page 0 and of the other pages change places).
    virtual void OnPageDeleted(std::int32_t /*page*/) {}
    virtual void SwapFirstPageLook() {}
    // Text: page 0 shows the text and its background at a quarter of the other pages' alpha.
    virtual void FadeFirstPageLook() {}
    // Text parts: the plain text, and taking the part's text property as the new plain text.
    virtual std::string GetPlainText() const { return {}; }
    virtual void SetPlainText(const std::string& /*text*/, TObj* /*sender*/) {}
    // Text parts: the text editor window, when it is open on this part, loads the text again.
    virtual void ReloadTextEditor() {}
    // Recording parts: the duration in ms, and stopping a recording or playback.
    virtual std::int32_t GetDuration() const { return 0; }
    virtual void Stop() {}
    // Tables: the first cell's text, and the one-line text of the table's data (both UTF-8).
    virtual std::string FirstCellText() const { return {}; }
    virtual std::string GetDataText() const { return {}; }

    // Drawing.  The transform maps pixels of the target image into the part's local frame (first
    // six values) and back (last six); an alpha of 0 draws nothing.  Image, figure, text, table,
    // execution, metafile, tool and shape parts draw their content with Draw (text parts ignore
    // the clip, only figures use the view scales and the reference part); pen, bucket-fill,
    // recording, sound and MIDI parts draw their symbol with DrawIcon (pen and bucket-fill parts
    // only into the image that IconRenderTarget names).
    virtual void Draw(TImg& /*image*/, const IntRect& /*clip*/, const TObjMatrix& /*transform*/,
                      std::int32_t /*alpha*/, double /*viewScaleX*/, double /*viewScaleY*/,
                      TObj* /*reference*/) {}
    virtual void DrawIcon(TImg& /*image*/, const IntRect& /*clip*/, const TObjMatrix& /*transform*/,
                          std::int32_t /*alpha*/) {}
    // Rectangles in the local frame; a kind that does not answer one counts as its box.
    // Image and execution parts: the opaque bounds of the pictures.
    virtual IntRect GetBounds();
    // Figures: the rectangle of the points.
    virtual IntRect GetPointBounds();
    // Text parts: the laid-out text, and the box grown by frames, margins and shadow.
    virtual IntRect MeasureText(std::int32_t /*flag*/);
    virtual IntRect GetOuterRect();
    // Shapes: the box less the line width on every side.
    virtual IntRect GetInnerRect();
    // Figures: finds (and keeps) the pen child that gives the line; null when there is none.
    virtual TObj* FindPenChild() { return nullptr; }
    // Pen parts: the first byte of the pen record (1 and 3 draw doubled line margins).
    virtual std::uint8_t PenRecordFirstByte() const { return 0; }
    // Pen and bucket-fill parts: their children are drawn only while this is set.
    virtual bool ShowChildren() const { return false; }
    // Image, text, execution, tool and shape parts re-fit their content to a new box (local frame).
    virtual void Resize(std::int32_t /*left*/, std::int32_t /*top*/, std::int32_t /*right*/,
                        std::int32_t /*bottom*/, TObj* /*sender*/) {}
    // Figures: subtracts (dx, dy) from every point, when the box's centre moves by it.
    virtual void ShiftPoints(double /*dx*/, double /*dy*/) {}
    // Metafile parts: renders the picture again.
    virtual void Render() {}
    // Sharing: text, table and metafile parts render their picture when marked for it.
    virtual void RenderIfMarked() {}
    // Sharing: the stream holding the rendered picture (text, table, metafile) or the live picture
    // of an execution part (its image cache dropped first); null for other kinds.
    virtual TVFile* PictureStream() { return nullptr; }
    // Sharing: before the tree is sent (tables save their data and report the changed stream).
    virtual void SaveForTransfer() {}
    // Sharing: after the part was received (execution parts drop their caches, re-derive mode).
    virtual void CompleteAfterTransfer() {}
    // Figures: the points, each a kind byte and a position in the local frame.
    virtual std::int32_t PointCount() const { return 0; }
    virtual bool GetPoint(std::int32_t /*n*/, std::uint8_t& /*kind*/, double& /*x*/, double& /*y*/) const {
        return false;
    }

    // Tables: a display of the table takes input.
    virtual bool HasInputEnabled() const { return false; }
    // Baking a part's scale or rotation.  Image and execution parts re-render into a W x H box,
    // each new pixel taken from the old content at the local point that the inverse rows of `k`
    // give (offsets zero); figures map their points through the 2 x 2 map (f0 f1; f3 f4) and then
    // fit the box to them; metafile parts mirror their picture; text parts scale their fonts to
    // the new size, report whether they fit the box to the text, and lay the text out again.
    virtual void Transform(const TObjMatrix& /*k*/, std::int32_t /*width*/, std::int32_t /*height*/) {}
    virtual void TransformPoints(double /*f0*/, double /*f1*/, double /*f3*/, double /*f4*/) {}
    virtual void FitSizeToPoints() {}
    virtual void ToggleFlip(bool /*flipX*/, bool /*flipY*/) {}
    virtual void ScaleFontsToSize(std::int32_t /*width*/, std::int32_t /*height*/, TObj* /*sender*/) {}
    virtual bool FitToText() const { return false; }
    virtual void MarkForRelayout() {}

private:
    TObj* owner_;
};

using TKindDataFactory = std::unique_ptr<TKindData> (*)(TObj& owner);

// The kind folders register one factory per kind code at start-up.  A kind without a factory
// has no kind data (as controls and bare parts have none).
void RegisterKindData(std::int32_t kind, TKindDataFactory factory);
void UnregisterKindData(std::int32_t kind);
TKindDataFactory KindDataFactory(std::int32_t kind);

// The display name of a kind ("画像", "ペン", ...); empty for kinds without kind data.
std::string KindDisplayName(std::int32_t kind);
// True for the kind codes that have a kind data class at all (1..4, 6..8, 10..16).
bool KindHasData(std::int32_t kind);

}  // namespace tallisk

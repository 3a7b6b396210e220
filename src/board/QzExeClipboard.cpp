// Copy and paste through the system clipboard.  A copy offers the part's picture, the program's
// marker (its word and the copying window's number) and the part's text; the window keeps a deep
// copy of the part, which a paste of its own marker takes instead of the picture.
#include <charconv>

#include "board/BoardWindow.h"
#include "board/LayerConversions.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/TextHelpers.h"
#include "imaging/Image.h"
#include "kinds/ExeObjData.h"
#include "kinds/MetaObjData.h"
#include "kinds/TextObjData.h"
#include "parts/ObjData.h"
#include "parts/Services.h"
#include "platform/Clipboard.h"
#include "platform/Codec.h"

namespace tallisk {

namespace {

constexpr const char* kClipMarkerWord = "TLSK";
constexpr std::size_t kPastedTextLimit = 1000;
constexpr std::uint8_t kDragMovable = 4;

// At most `limit` characters (code points) of UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t limit) {
    std::size_t count = 0, i = 0;
    for (; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count == limit) break;
        ++count;
    }
    return text.substr(0, i);
}

}  // namespace

std::string ClipMarkerText(std::uint64_t window) { return kClipMarkerWord + std::to_string(window); }

bool ParseClipMarker(const std::string& text, std::uint64_t& window) {
    const std::string word = kClipMarkerWord;
    if (text.size() <= word.size() || text.compare(0, word.size(), word) != 0) return false;
    const char* first = text.data() + word.size();
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, window);
    return error == std::errc{} && end == last;
}

bool TQzExeDM::CopyToClipboard(bool cut, std::uint64_t window) {
    if (!Board) return false;
    TObj* source = SimMainServices().FocusPart();
    std::unique_ptr<TObj> extracted;
    SaveCurrentLayer();
    if (!source) {
        // Nothing selected: the page with its drawing as picture parts.
        extracted = Board->ExtractPage(Board->CurPage);
        if (!extracted) return false;
        DrawDataToParts(*Board, extracted.get(), Board->CurPage);
        source = extracted.get();
    }
    IntRect bounds = source->GetBoundsWithChildren(source, 1.0, 1.0, false, false);
    if (bounds.IsEmpty()) bounds = {0, 0, 1, 1};
    TImg picture(bounds);
    picture.Fill(0xFF000000u | DocumentBackground(*Board));
    source->RenderPage(source, picture, source->PagePos, 1.0, 1.0);
    platform::ClipboardData data;
    picture.CopyToBitmap(data.Image);
    data.Marker = ClipMarkerText(window);
    data.Text = source->Text;
    const bool put = platform::CurrentClipboard().Put(data);

    BeginProgress("複写中 - " + source->Name, false);
    ClipboardPart.reset(new TObj(nullptr, *source, false, 0));
    if (source == Board && !Board->Parent) DrawDataToParts(*Board, ClipboardPart.get(), -1);
    BeginProgress("", false);
    if (cut && source->Parent) source->RemoveFromParent(source->Parent->CurPage, nullptr);
    return put;
}

TPastedPart TQzExeDM::MakePastePart(const platform::ClipboardData& data, std::uint64_t window) {
    TPastedPart paste;
    // Nothing is pasted in the middle of a gesture; a button whose release has ended its gesture
    // (the dialog button that opened the dialog pasting now) leaves none under way.
    if (DragState != DragNone && DragState != DragConsumed) return paste;
    if (!data.LocalFiles.empty()) {
        paste.Files = data.LocalFiles;
        return paste;
    }
    if (!data.Url.empty()) {
        paste.Owned = std::make_unique<TObj>(nullptr, "Link", KindExe, 0);
        if (auto* exe = dynamic_cast<TExeObjData*>(paste.Owned->KindData.get())) exe->SetTarget(data.Url, "");
    } else if (data.Image.Width > 0 && data.Image.Height > 0) {
        // Only the private type names a copy of ours; the picture's own bytes are never trusted.
        std::uint64_t from = 0;
        if (ParseClipMarker(data.Marker, from) && from == window && ClipboardPart) {
            paste.Part = ClipboardPart.get();
            if (DragModeOf(*paste.Part) == 0) paste.Part->Settings.DragByte() |= kDragMovable;
            return paste;
        }
        // A copy in another running window: that window hands the part itself over; only when it
        // does not does the picture stand in.
        if (from != 0 && from != window) {
            std::unique_ptr<TObj> fetched;
            BoardTransfer().FetchClipPartFromInstance(window, from, fetched);
            if (fetched && fetched->Kind != KindBare) paste.Owned = std::move(fetched);
        }
        if (!paste.Owned) {
            paste.Owned = std::make_unique<TObj>(nullptr, "Image", KindImage, 0);
            platform::Bitmap bitmap = data.Image;
            TImg picture(1, 1);
            picture.AssignBitmap(bitmap, true);
            paste.Owned->SetSize(picture.Width, picture.Height, nullptr);
            if (paste.Owned->KindData) paste.Owned->KindData->SetPageImage(0, picture, nullptr);
        }
    } else if (!data.Text.empty()) {
        const std::string text = FirstCharacters(data.Text, kPastedTextLimit);
        const std::string lead = FirstCharacters(Trim(text), 1);
        const std::int32_t kind = !lead.empty() && static_cast<unsigned char>(lead[0]) >= 0x80 ? -1 : 1;
        TObj& style = *FindTextStyleSource(Board, kind, nullptr);
        paste.Owned = std::make_unique<TObj>(nullptr, style, false, 0);
        paste.Owned->Rename("Text", false);
        if (auto* textData = dynamic_cast<TTextObjData*>(paste.Owned->KindData.get()))
            textData->SetPlainText(platform::Utf8ToUtf16(text), textData->GetFontSize(), nullptr);
        paste.Owned->Text = text;
    } else {
        auto part = std::make_unique<TObj>(nullptr, "Picture", KindWmf, 0);
        auto* meta = dynamic_cast<TWMFObjData*>(part->KindData.get());
        if (!meta || !meta->LoadMetafile("", 0, 0)) return paste;
        paste.Owned = std::move(part);
    }
    if (!paste.Owned || paste.Owned->Kind == KindBare) return {};
    paste.Owned->Settings.RunFlags() |= 0x10;
    ProgServices().CompileObject(*paste.Owned, true);
    paste.Owned->Settings.DragByte() |= kDragMovable;
    paste.Part = paste.Owned.get();
    return paste;
}

}  // namespace tallisk

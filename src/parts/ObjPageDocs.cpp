// A page taken out as a one-page board and put back, and the text of a page.
#include <algorithm>
#include <cmath>

#include "common/TextHelpers.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjInternal.h"
#include "parts/ObjRender.h"
#include "parts/Services.h"
#include "platform/Codec.h"

namespace tallisk {

using namespace parts_internal;

namespace {

// The page number is part of the layer name, so layers must be renamed when pages shift.
// DeletePage relies on the same naming, which ObjPages.cpp builds for itself; the two must agree.
std::string LayerName(std::int32_t page) { return "DrawData." + std::to_string(page); }

// The placement belongs to another part than the source does, so its own child pointer has to
// survive the assignment of the whole struct.
void TakePlacementValues(TPlacement& to, const TPlacement& from) {
    TObj* child = to.Child;
    to = from;
    to.Child = child;
}

// Copies a page layer between containers when the source holds data; true when it did.
bool CopyLayer(TPFile& from, const std::string& fromName, TPFile& to, const std::string& toName) {
    // Both tests come before the target is opened, so a missing or empty source leaves the target
    // layer untouched.
    if (!from.HasFile(fromName)) return false;
    TVFile source(&from, fromName);
    if (source.GetSize() <= 0) return false;
    TVFile target(&to, toName);
    source.CopyTo(target);
    return true;
}

}  // namespace

// Builds a separate part of the same kind and size that holds only page n, and hands ownership to
// the caller. An n outside the range is clamped to the nearest page, so the part must have at
// least one.
std::unique_ptr<TObj> TObj::ExtractPage(std::int32_t n) {
    n = std::clamp(n, 0, PageCount() - 1);
    auto document = std::make_unique<TObj>(nullptr, Name, Kind, -1);
    document->SetSize(Width, Height, nullptr);
    document->X = X;
    document->Y = Y;
    document->ScaleX = ScaleX;
    document->ScaleY = ScaleY;
    document->Angle = Angle;
    document->Alpha = Alpha;
    if (IsImageKind(Kind) && KindData && document->KindData) {
        if (std::unique_ptr<TImg> image = KindData->ReadPageImage(n, Width, Height))
            document->KindData->SetPageImage(0, *image, nullptr);
    }
    // The text carries the page id in front of the tab as well as the name. AssignPageIds then
    // reads it again, so the id list agrees with the copied text.
    document->PageList[0].Text = PageList[static_cast<std::size_t>(n)].Text;
    document->AssignPageIds();

    std::vector<TPlacement*> sources;
    for (const auto& placement : PageList[static_cast<std::size_t>(n)].Placements)
        sources.push_back(placement.get());
    if (!sources.empty()) {
        // The new document is the current part only while children are copied. An early return
        // between here and the restoring call would leave it set.
        TObj* previous = SimMainServices().CurrentPart();
        SimMainServices().SetCurrentPart(document.get());
        std::vector<TObj*> pairs;
        for (const TPlacement* source : sources) {
            if (!source->Child) continue;
            TObj* copy = new TObj(document.get(), *source->Child, true, -1);
            // A child's live values may belong to another page, so the copy takes those stored for
            // page n.
            if (TPlacement* placement = copy->FindPlacement(0)) TakePlacementValues(*placement, *source);
            pairs.push_back(source->Child);
            pairs.push_back(copy);
        }
        // The pairs alternate original and copy. Relinking waits until all copies exist, since a
        // connector can refer to a child copied later.
        RelinkCopiedConnectors(pairs);
        SimMainServices().SetCurrentPart(previous);
    }
    // Only a part without a parent has its drawing layer copied. Page n's layer becomes layer 0,
    // as the document has a single page.
    if (!Parent && PFile && document->PFile) CopyLayer(*PFile, LayerName(n), *document->PFile, LayerName(0));

    // The settings must be copied first, because the page's own time and effect then replace the
    // defaults in them. If page n lasts 3000, the document's default becomes 3000.
    document->Settings = Settings;
    const auto at = static_cast<std::size_t>(n);
    if (PageTimes && at < PageTimes->size()) document->Settings.SetDefaultPageTime((*PageTimes)[at]);
    if (PageEffects && at < PageEffects->size()) document->Settings.SetDefaultEffect((*PageEffects)[at]);
    document->ExprSource = ExprSource;
    ProgServices().CompileObject(*document, false);
    return document;
}

// Writes the document's first page over the existing page n; no page is added. Children are
// matched by name: a known child only gets a new placement, an unknown one is copied in. Children
// already on page n that the document lacks stay there.
void TObj::InsertPageFrom(TObj& document, std::int32_t n) {
    if (n < 0 || n >= PageCount() || document.PageList.empty()) return;
    // Only the name is taken over; page n keeps its own id.
    SetPageName(n, document.GetPageName(0));
    if (IsImageKind(Kind) && KindData && document.KindData) {
        if (std::unique_ptr<TImg> image = document.KindData->ReadPageImage(0, Width, Height))
            KindData->SetPageImage(n, *image, nullptr);
    }
    std::vector<TPlacement*> sources;
    for (const auto& placement : document.PageList[0].Placements) sources.push_back(placement.get());
    if (!sources.empty()) {
        // The list is taken before any copy is made, so a child copied in this loop is not matched
        // by a later one of the same name.
        std::vector<TObj*> known;
        for (const auto& child : Children) known.push_back(child.get());
        std::vector<TObj*> pairs;
        for (const TPlacement* source : sources) {
            TObj* from = source->Child;
            if (!from) continue;
            auto same = std::find_if(known.begin(), known.end(), [&](const TObj* child) {
                return EqualsIgnoringCase(child->Name, from->Name);
            });
            TPlacement* placement = nullptr;
            if (same != known.end()) {
                TObj* local = *same;
                placement = local->FindPlacement(n);
                // A child is placed on a page at most once.
                if (!placement) {
                    auto made = std::make_unique<TPlacement>();
                    made->Child = local;
                    // The raw pointer is taken before the move; the placement itself does not
                    // change its address when the list takes ownership.
                    placement = made.get();
                    PageList[static_cast<std::size_t>(n)].Placements.push_back(std::move(made));
                }
            } else {
                TObj* copy = new TObj(this, *from, true, n);
                placement = copy->FindPlacement(n);
                // Only newly copied children are relinked; matched ones keep the connections they
                // have.
                pairs.push_back(from);
                pairs.push_back(copy);
            }
            if (placement) TakePlacementValues(*placement, *source);
        }
        RelinkCopiedConnectors(pairs);
    }
    if (!Parent && PFile && document.PFile && document.PFile->HasFile(LayerName(0))) {
        TVFile layer(document.PFile.get(), LayerName(0));
        // The size is tested here as well as in CopyLayer, so that the caches are dropped only
        // when the layer is really about to be overwritten.
        if (layer.GetSize() > 0) {
            BoardToolServices().DropLayerCaches(false);
            CopyLayer(*document.PFile, LayerName(0), *PFile, LayerName(n));
        }
    }
}

// Collects the text and table parts from the draw list of the current page, orders them by
// position and joins their contents into lines. Texts inside a table become part of that table's
// line.
std::u16string TObj::GetPageText() {
    std::vector<TDrawEntry> list;
    BuildDrawList(this, CurPage, 1.0, 1.0, list);
    struct Item {
        TObj* part;
        double key;
        std::string line;
        bool inTable = false;
    };
    std::vector<Item> items;
    for (const TDrawEntry& entry : list) {
        if (entry.Part->Kind != KindText && entry.Part->Kind != KindTable) continue;
        // The point of the drawing onto which the part's centre falls.
        const double x = entry.Transform.m[8];
        const double y = entry.Transform.m[11];
        // One unit of y weighs 20000, more than the whole x range from -10000 to 9999. A part at
        // (300, 49) gets 200990300 and one at (-100, 50) gets 201009900, so the higher row comes
        // first although it lies further right.
        items.push_back({entry.Part, std::trunc(x + 10000 + (y + 10000) * 20000), std::string()});
    }
    // The entries are restored last to first, so changes made while building the list are undone
    // in reverse order. From here on only the part pointers and keys in `items` are used.
    for (auto it = list.rbegin(); it != list.rend(); ++it) RestoreFromDrawEntry(*it);
    // Top rows first, then from the left; equal keys keep their order.
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::size_t least = i;
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            if (items[j].key < items[least].key) least = j;
        }
        std::swap(items[i], items[least]);
    }
    // The items are already sorted, so a table's line gathers its texts in reading order. A text
    // inside nested tables is added to each of them.
    for (Item& table : items) {
        if (table.part->Kind != KindTable) continue;
        for (Item& text : items) {
            if (text.part->Kind != KindText || !table.part->ContainsPart(text.part)) continue;
            table.line += text.part->Text + " ";
            text.inTable = true;
        }
    }
    std::string out;
    for (const Item& item : items) {
        if (item.part->Kind == KindText) {
            if (!item.inTable) out += item.part->Text + "\r\n";
            continue;
        }
        // A table gives one line made of its texts, a colon and its data; a table without data
        // text gives none.
        const std::string data = item.part->KindData ? item.part->KindData->GetDataText() : std::string();
        if (!data.empty()) out += item.line + " : " + data + "\r\n";
    }
    return platform::Utf8ToUtf16(out);
}

}  // namespace tallisk

// Converting a part to another kind, and asking whether an image part shows anything.
#include <algorithm>
#include <memory>
#include <string>

#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/ObjMatrix.h"
#include "parts/Services.h"

namespace tallisk {

// A switch between two image kinds only rewrites the code, so kind data, streams and children stay
// and the change hub is not told. Other switches drop the old kind data and streams and build new
// ones, carrying the look over when the target is an image kind or KindExe.
void TObj::ChangeKind(std::int32_t kind, TObj* sender) {
    if (Kind == kind) return;
    if (IsImageKind(Kind) && IsImageKind(kind)) {
        Kind = kind;
        return;
    }
    // Undo needs the part as it was.
    std::unique_ptr<TObj> snapshot;
    // Taken before anything is torn down, because the pages are redrawn from it below. A part that
    // is its own sender gets none, so it keeps a single picture and sends no replace notice.
    if (sender != this) snapshot = std::make_unique<TObj>(nullptr, *this, true, -1);

    // The own box, made symmetric so that the picture stays centred on the part.
    const IntRect bounds = GetBoundsRect(this, 1.0, nullptr);
    // The longer reach on an axis counts for both sides: bounds from -10 to 30 give halfW 30 and a
    // box from -30 to 30.
    const std::int32_t halfW = std::max(-bounds.left, bounds.right);
    const std::int32_t halfH = std::max(-bounds.top, bounds.bottom);
    const IntRect box{-halfW, -halfH, halfW, halfH};
    std::unique_ptr<TImg> picture;
    if (IsImageKind(kind) || kind == KindExe) {
        picture = std::make_unique<TImg>(box);
        RenderSelfOnly(this, *picture, -1, 1.0, 1.0);
    }

    DeleteKindData();
    if (kind != KindDraw) {
        // Runs backwards because RemoveFromParent takes entries out of this list.
        for (std::size_t i = Children.size(); i-- > 0;) {
            TObj* child = Children[i].get();
            if (IsPenOrBucket(child->Kind)) child->RemoveFromParent(-1, sender);
        }
    }
    TPFile* container = Root ? Root->PFile.get() : PFile.get();
    if (container) {
        // Stops at the first missing or empty stream, so a number after a gap is left alone.
        for (int i = 0; i < 100; ++i) {
            const std::string name = GetStreamName("!" + std::to_string(i));
            if (!container->HasFile(name)) break;
            TVFile stream(container, name);
            if (stream.GetSize() == 0) break;
            stream.Clear();
        }
    }
    Kind = kind;
    CreateKindData();

    if (picture && picture->HasBuffer() && KindData) {
        if (IsImageKind(kind)) {
            if (snapshot) {
                for (std::int32_t page = 0; page < PageCount(); ++page) {
                    // One buffer serves all the pages; without clearing it, the page before would
                    // show through transparent pixels.
                    picture->Fill(0);
                    snapshot->RenderSelfOnly(snapshot.get(), *picture, page, 1.0, 1.0);
                    KindData->SetPageImage(page, *picture, sender);
                }
            } else {
                KindData->ReopenFiles();
                KindData->SetPageImage(CurPage, *picture, sender);
                KindData->KeepCurrentPageOnly();
            }
        } else {
            KindData->ReopenFiles();
            KindData->SetPicture(*picture);
        }
    }
    if (snapshot) ChangeHub().NotifyObjReplaced(snapshot.get(), this, -1, sender);
}

bool TObj::IsImageFullyTransparent(bool onlyWithoutChildren) {
    if (!Parent) return false;
    if (onlyWithoutChildren && !Children.empty()) return false;
    if (!IsImageKind(Kind)) return false;
    TImg image(GetTransformedBounds(this, 1.0, 1.0, nullptr));
    // A box without pixels has nothing to show and counts as transparent.
    if (!image.HasBuffer()) return true;
    RenderSelfOnly(this, image, -1, 1.0, 1.0);
    for (std::int32_t y = 0; y < image.Height; ++y) {
        const std::uint32_t* row = image.Row(y);
        // The top byte is the alpha, so a single pixel such as 0x01000000 is enough to answer
        // false.
        for (std::int32_t x = 0; x < image.Width; ++x)
            if (row[x] >> 24) return false;
    }
    return true;
}

}  // namespace tallisk

/*
 * Turns a Qt drop on the board or the page list into queued work. HandleBoardDrop notes the
 * landing place in the import state's DropPlace, then queues files or a foreign picture, link or
 * text. A part drag is tried first, local files second and other content last, so data offering
 * several forms is taken in the first that applies.
 */
#include "files/forms/BoardDrop.h"

#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/DropList.h"
#include "files/Import.h"
#include "files/Open.h"
#include "files/PartTransfer.h"
#include "imaging/Image.h"

namespace tallisk {

namespace {

std::vector<std::string> LocalFiles(const QMimeData& data) {
    std::vector<std::string> files;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    return files;
}

// The first http or https address wins, in encoded form; the result is empty when there is none.
std::string WebLink(const QMimeData& data) {
    for (const QUrl& url : data.urls()) {
        const QString scheme = url.scheme().toLower();
        if (scheme == "http" || scheme == "https") return url.toString(QUrl::FullyEncoded).toStdString();
    }
    return {};
}

// Null when there is no usable picture or no buffer for it. The conversion to ARGB32 gives four
// bytes a pixel, the size the row copy counts on; rows are copied singly because their strides may
// differ.
std::shared_ptr<TImg> Picture(const QMimeData& data) {
    if (!data.hasImage()) return nullptr;
    const QImage image = qvariant_cast<QImage>(data.imageData()).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return nullptr;
    auto picture = std::make_shared<TImg>(IntRect{0, 0, image.width(), image.height()});
    if (!picture->HasBuffer()) return nullptr;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(picture->Row(y), image.constScanLine(y),
                    std::size_t(image.width()) * sizeof(std::uint32_t));
    return picture;
}

}  // namespace

bool IsOwnPartDrag(const QMimeData& data) {
    if (!data.hasFormat(kPartDragMimeType)) return false;
    std::uint64_t window = 0;
    std::string token;
    return ParsePartDragOffer(data.data(kPartDragMimeType).toStdString(), window, token) &&
           window == DropWindow().DropWindowNumber();
}

bool BoardTakesDrop(const QMimeData& data) {
    return data.hasFormat(kPartDragMimeType) || data.hasUrls() || data.hasImage() || data.hasText();
}

bool HandleBoardDrop(const QMimeData& data, QPoint at, const TPageDropTarget* pageTarget) {
    if (!TransferWindow().AcceptsDrops()) return false;
    TImportContext* import = DropWindow().DropImportContext();
    TOpenContext* open = DropWindow().DropOpenContext();
    // PendingDrops must exist here, since the file branch reads it after queueing.
    if (!import || !open || !open->PendingDrops) return false;
    TImportContext::TDropPlace place;
    place.Set = true;
    place.PageList = pageTarget != nullptr;
    place.Page = pageTarget ? pageTarget->Page : -1;
    place.X = at.x();
    place.Y = at.y();
    if (data.hasFormat(kPartDragMimeType)) {
        // One of this window's own parts lands when its drag has ended (the window's command 13),
        // where it was let go; a part another window drags out comes from that window.
        if (IsOwnPartDrag(data)) {
            import->DropPlace = place;
            return true;
        }
        // DropPlace stays untouched on this path; the transfer service gets just the offer text.
        return InstanceTransfer().TakeOfferedPart(data.data(kPartDragMimeType).toStdString());
    }
    if (const std::vector<std::string> files = LocalFiles(data); !files.empty()) {
        import->DropPlace = place;
        QueueDroppedFileList(*open, files);
        // With nothing pending the place is cleared, so it cannot linger for a later import, yet
        // the drop still counts as handled.
        if (open->PendingDrops->empty()) import->DropPlace = {};
        return true;
    }
    TForeignDrop drop;
    drop.Picture = Picture(data);
    drop.Url = WebLink(data);
    if (data.hasText()) drop.Text = data.text().toStdString();
    import->DropPlace = place;
    if (QueueForeignDrop(*import, *open, std::move(drop))) return true;
    import->DropPlace = {};
    return false;
}

}  // namespace tallisk

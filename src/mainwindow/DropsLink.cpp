#include "mainwindow/DropsLink.h"

#include <QCursor>
#include <QDateTime>
#include <QDrag>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <string>

#include "board/QzExe.h"
#include "common/Globals.h"
#include "files/DropList.h"
#include "files/PartTransfer.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/PointerRouter.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/ServiceSlot.h"
#include "platform/WorkFolder.h"

namespace tallisk {

namespace {

constexpr std::uint8_t kCommandEndPartDrag = 13;
constexpr int kOfferLastsMs = 5000;

// The drag's data: the part's window and token for our own windows, and the board file for other
// programs, written only when one asks for it.
class TPartDragData final : public QMimeData {
public:
    TPartDragData(TObj& part, std::string path, const std::string& offer)
        : part_(part), path_(std::move(path)) {
        setData(kPartDragMimeType, QByteArray::fromStdString(offer));
    }
    QStringList formats() const override { return {"text/uri-list", kPartDragMimeType}; }
    bool hasFormat(const QString& type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override {
        if (type != "text/uri-list") return QMimeData::retrieveData(type, preferred);
        if (!written_) {
            written_ = true;
            saved_ = WriteBoardFile();
        }
        if (!saved_) return {};
        return QVariant(QList<QVariant>{QUrl::fromLocalFile(QString::fromStdString(path_))});
    }

private:
    // A part with a parent goes as a detached copy; the board itself as its current page alone.
    bool WriteBoardFile() const {
        if (QzExeDM) QzExeDM->SaveCurrentLayer();
        std::unique_ptr<TObj> copy;
        if (part_.Parent) {
            copy = std::make_unique<TObj>(nullptr, part_, false, part_.Parent->CurPage);
        } else {
            copy = part_.ExtractPage(part_.CurPage);
            if (copy) TObj::UpdatePageConnectorPositions(*copy, nullptr);
        }
        return copy && copy->SaveAsImageBoard(path_) == 0;
    }

    TObj& part_;
    std::string path_;
    mutable bool written_ = false;
    mutable bool saved_ = false;
};

}  // namespace

TDropsLink::TDropsLink() = default;

TDropsLink::~TDropsLink() = default;

void TDropsLink::InstallInto(platform::ServiceInstallations& services) {
    services.Install<TDropWindow>(*this);
    services.Install<TWindowPartDragOut>(*this);
}

TImportContext* TDropsLink::DropImportContext() {
    return MainForRunF ? MainForRunF->DropImportContext() : nullptr;
}

TOpenContext* TDropsLink::DropOpenContext() { return MainForRunF ? MainForRunF->DropOpenContext() : nullptr; }

std::uint64_t TDropsLink::DropWindowNumber() {
    return MainForRunF ? static_cast<std::uint64_t>(MainForRunF->winId()) : 0;
}

void TDropsLink::BeginPartDragOut(TObj& part) {
    if (!MainForRunF) return;
    TPointerRouter& pointer = MainForRunF->Pointer();
    // However it ends, the drag out is over when this returns.
    struct TDragOver {
        TPointerRouter& Pointer;
        ~TDragOver() {
            Pointer.DragOutActive = false;
            Pointer.DragOutBackOver = false;
        }
    } over{pointer};
    ++dragCount_;
    // The file lies in a folder of this drag's own that nobody else may enter.
    dragFolder_.reset();
    if (!platform::MakePrivateFolder(ProgramTempFolder)) return;
    dragFolder_ = platform::WorkFolder::Create(ProgramTempFolder);
    if (!dragFolder_) return;
    const QDateTime now = QDateTime::currentDateTime();
    const std::string path = dragFolder_->Path() + "/" +
                             DragOutFileName(part, DocumentPath, now.date().month(), now.date().day(),
                                             now.time().hour(), now.time().minute(), now.time().second());
    // Made now and by us alone, so that nothing else can stand at that name when it is written.
    platform::File made = platform::File::Open(
        path, platform::Access::ReadWrite, platform::ShareMode::ReadWrite, platform::Disposition::CreateNew);
    if (!made.IsOpen()) return;
    made.Close();

    const std::string offer = InstanceTransfer().OfferDrag(part, DropWindowNumber());
    auto* qdrag = new QDrag(MainForRunF);
    qdrag->setMimeData(new TPartDragData(part, path, offer));
    const Qt::DropAction result = qdrag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    if (!pointer.DragOutActive) {
        // Turned back into the board's own drag over the selected part: nothing was dropped, and the
        // window follows the pointer until the button is let go.
        InstanceTransfer().EndDrag();
        if (pointer.DragTurnedBack) MainForRunF->grabMouse();
        return;
    }
    // Released on a window of this program: the part lands there as itself (command 13 ends the
    // drag); elsewhere the other program has the file, and the offer is over.
    if (qdrag->target() != nullptr && result != Qt::IgnoreAction) {
        MainForRunF->PostCommand(0, 0, kCommandEndPartDrag);
    } else {
        // Another window of ours fetches the part after the drop has ended here: its offer stays
        // good a moment longer, unless a new drag has replaced it.
        const std::uint64_t drag = ++dragCount_;
        QTimer::singleShot(kOfferLastsMs, MainForRunF, [this, drag] {
            if (drag == dragCount_) InstanceTransfer().EndDrag();
        });
    }
    MainForRunF->unsetCursor();
}

}  // namespace tallisk

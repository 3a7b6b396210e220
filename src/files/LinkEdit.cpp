/*
 * Carries a part to a second program window and back. Launch writes a copy of the part to a
 * temporary file, records it with HandOut and starts the program on it. ReturnEditedPartToParent
 * is the other window's side: it probes the first window, saves and sends the text built by
 * LinkEditText. ParseLinkEditText and HandedOutFor let the receiver split that text and check that
 * the file was given out for that very part, and ApplyEditedPart then swaps the edited document
 * in.
 */
#include "files/LinkEdit.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "board/LayerConversions.h"
#include "common/CommandLine.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "container/PFile.h"
#include "files/FilePaths.h"
#include "files/PartTransfer.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/InstanceChannel.h"
#include "platform/Launch.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// The system's text for a start that failed.
std::string ReasonOf(platform::LaunchError error) {
    // The launch errors are mapped to errno values so that strerror can supply the wording; an
    // error without a case of its own reads as an I/O error.
    int code = EIO;
    switch (error) {
        case platform::LaunchError::NoResources:
            code = ENOMEM;
            break;
        case platform::LaunchError::NotFound:
            code = ENOENT;
            break;
        case platform::LaunchError::PathNotFound:
            code = ENOTDIR;
            break;
        case platform::LaunchError::BadFormat:
            code = ENOEXEC;
            break;
        case platform::LaunchError::Busy:
            code = ETXTBSY;
            break;
        default:
            break;
    }
    return std::strerror(code);
}

// The centre of the part's content in the board's frame at scale 1, Y pointing up.
void ContentCentre(TObj& board, TObj& part, std::int32_t& cx, std::int32_t& cy) {
    const IntRect r = part.GetBoundsWithChildren(&board, 1.0, 1.0, false, false);
    // Integer division drops half pixels: edges 10 and 25 give 17. ApplyEditedPart allows for this
    // when it compares two centres.
    cx = (r.left + r.right) / 2;
    cy = -((r.top + r.bottom) / 2);
}

std::string LowerExtension(const std::string& path) {
    std::string ext = FileExtension(path);
    // The cast to unsigned char is required, since tolower is undefined for the negative values
    // that bytes of non-ASCII names can have.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

std::string LinkEditText(const std::string& partPath, const std::string& filePath) {
    return std::string(LinkEditMarker) + partPath + "*" + filePath;
}

std::optional<TLinkEditTextParts> ParseLinkEditText(const std::string& text) {
    const std::size_t marker = text.find(LinkEditMarker);
    if (marker == std::string::npos) return std::nullopt;
    const std::string rest = text.substr(marker + std::strlen(LinkEditMarker));
    const std::size_t star = rest.find('*');
    if (star == std::string::npos) return std::nullopt;
    return TLinkEditTextParts{rest.substr(0, star), rest.substr(star + 1)};
}

std::string LinkEditLaunchErrorText(const std::string& reason) {
    return "子プロセスの起動に失敗しました。\r\n" + reason + "\r\r";
}

std::unique_ptr<TObj> LinkEditCopy(TObj& board, TObj& part) {
    auto copy = std::make_unique<TObj>(nullptr, part, false, part.Parent ? part.Parent->CurPage : 0);
    // The board's drawing lives in its pen layers, which the copy does not take along.
    if (&part == &board) DrawDataToParts(part, copy.get(), -1);
    // Fits the root's box to its content. A part with empty bounds keeps the box it was copied
    // with.
    const IntRect bounds = copy->GetBoundsWithChildren(copy.get(), 1.0, 1.0, false, false);
    if (!bounds.IsEmpty()) copy->SetBoundsRect(bounds.left, bounds.top, bounds.right, bounds.bottom, nullptr);
    return copy;
}

bool TLinkEditLaunches::Launch(TObj& board, TObj& part, std::uint64_t ownWindow) {
    if (&part != &board && !board.ContainsPart(&part)) return false;
    // The pen layers are flushed before LinkEditCopy turns them into parts, and only when the
    // board itself is sent.
    if (&part == &board && DrawingToolsOn) DrawingModuleServices().FlushLayers();
    std::string path = MakeTempFileName();
    if (path.empty()) {
        ShowErrorBox("ﾌｧｲﾙの作成に失敗しました。\r" + ProgramTempFolder);
        return false;
    }
    platform::RemoveFile(path);
    // The extension matters on the way back, because ReturnEditedPartToParent chooses the file
    // format by it.
    path = WithoutExtension(path) + ".bhn";
    {
        std::unique_ptr<TObj> copy = LinkEditCopy(board, part);
        if (copy->SaveDocument(path, false, 100) != 0) return false;
    }
    const std::string partPath = part.GetPathBelowRoot();
    // Recorded before the program starts, so that no save from the second window can arrive for a
    // file this window does not know yet.
    HandOut(path, partPath);
    // An argument list: the part's name and the file's path reach the program as they are.
    const std::vector<std::string> arguments{"/EditLink*" + partPath + ":" + std::to_string(ownWindow), path};
    const platform::LaunchError error = platform::StartProgram(platform::ProgramFilePath(), arguments);
    if (error != platform::LaunchError::None) {
        ShowErrorBox(LinkEditLaunchErrorText(ReasonOf(error)));
        return false;
    }
    return true;
}

void TLinkEditLaunches::HandOut(const std::string& path, const std::string& partPath) {
    // Keyed by the canonical path so that another spelling of the same file is still found. A path
    // handed out again replaces its earlier part.
    const std::string canonical = platform::CanonicalPath(path);
    if (!canonical.empty()) files_[canonical] = partPath;
}

std::optional<std::string> TLinkEditLaunches::HandedOutFor(const std::string& path,
                                                           const std::string& partPath) const {
    const std::string canonical = platform::CanonicalPath(path);
    if (canonical.empty()) return std::nullopt;
    const auto found = files_.find(canonical);
    // Both file and part have to match. The entry stays in the map, so every further save in the
    // second window can be handed back too.
    if (found == files_.end() || found->second != partPath) return std::nullopt;
    return found->second;
}

TObj* ApplyEditedPart(TObj& board, const std::string& partPath, TObj& edited) {
    if (partPath.empty()) return nullptr;
    TObj* old = board.FindChildByPath(partPath);
    // The board itself cannot be replaced, only a part that has a parent.
    if (!old || old == &board || !old->Parent) return nullptr;
    // Centre and scale are read before ReplaceWithCopy, while the old part is still in place.
    std::int32_t oldX = 0, oldY = 0;
    ContentCentre(board, *old, oldX, oldY);
    const double scaleX = old->GetScaleX(), scaleY = old->GetScaleY();
    // Drawing done in the second window comes back as picture parts.
    if (!edited.Parent) DrawDataToParts(edited, nullptr, -1);
    SimMainServices().DeactivateObjectTree(*old);
    TObj* made = old->ReplaceWithCopy(edited, true, nullptr);
    if (!made || made == old) return nullptr;
    // The scale goes back first, because it changes the bounds from which the new centre is
    // measured.
    made->SetScaleX(scaleX);
    made->SetScaleY(scaleY);
    std::int32_t newX = 0, newY = 0;
    ContentCentre(board, *made, newX, newY);
    // A pixel of rounding is no move.
    const std::int32_t dx = newX - oldX, dy = newY - oldY;
    // An old centre of 100 and a new one of 107 give dx = 7, and X is lowered by 7.
    if (std::abs(dx) > 1) {
        const double before = made->X;
        made->SetX(before - dx);
        made->SetXFrom(nullptr, &before);
    }
    if (std::abs(dy) > 1) {
        const double before = made->Y;
        made->SetY(before - dy);
        made->SetYFrom(nullptr, &before);
    }
    // Connectors follow only now that the position is final. The part is then prepared for
    // running, put on its page, and activated only if the board's current page shows it.
    TObj::UpdateConnectorPositions(*made, nullptr);
    if (SimMainF) SimMainF->PrepareObjectsForRun(*made);
    SimMainServices().ChangeObjectPage(*made, static_cast<std::int32_t>(made->PagePos));
    if (SimMainF && board.ShowsAtPagePos(made, board.PagePos)) SimMainF->ActivateObjectTree(made);
    TObj::SetDirtyFlags(*made, made->DirtyFlags | DirtyAll);
    return made;
}

std::string ReturnEditedPartToParent(TObj& board, const std::string& documentPath, const std::string& partPath,
                                     std::uint64_t parentWindow) {
    if (IsInstanceWindow(parentWindow)) {
        // Asked before anything is written: no answer, or any answer but ready, ends the call with
        // the file unchanged. Without a parent window the document is still saved.
        const auto probe = platform::SendToInstance(parentWindow, {kMessagePartProbe, "", nullptr}, 2000);
        if (!probe || *probe != kTransferReady) return {};
    }
    if (documentPath.empty()) return {};
    const std::string ext = LowerExtension(documentPath);
    if (DrawingToolsOn) DrawingModuleServices().FlushLayers();
    std::int32_t result = 1;
    if (ext == ".bhn")
        result = board.SaveDocument(documentPath, false, 100);
    else if (ext == ".jpeg" || ext == ".jpg")
        result = board.SaveAsImageBoard(documentPath);
    else
        return {};
    if (result != 0) return {};
    // Sent only after a successful save. The answer is not examined, so the returned path says
    // that the file was written, not that the first window took it.
    if (IsInstanceWindow(parentWindow))
        platform::SendToInstance(parentWindow, {kMessagePartDeliver, LinkEditText(partPath, documentPath), nullptr},
                                 5000);
    return documentPath;
}

}  // namespace tallisk

/*
 * Turns the board and its changes into messages for other machines and applies the messages that
 * arrive. A joining client first gets the part tree, then asks for the streams in RequestList; the
 * server answers from ServeStreamRequest, and ApplyStoredData stores each answer and ticks off its
 * name with a leading "*". Part streams are reloaded later by ReloadParts, and queued live changes
 * are run through the receive recorder by ApplyReceivedEvents. Single pages and whole boards also
 * travel as saved bytes. The lists and flags between these steps live in the TNetF behind net_.
 */
#include "net/NetTransfer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "board/QzExe.h"
#include "common/MsgBox.h"
#include "container/File.h"
#include "container/MemoryStream.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "expr/Prog.h"
#include "files/AddOrReplace.h"
#include "files/PageOperations.h"
#include "net/Net.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "recording/RecApply.h"
#include "recording/RecArrayData.h"
#include "recording/RecEvent.h"
#include "recording/RecObjData.h"
#include "recording/RecordingKind.h"
#include "run/RunNeighbours.h"
#include "run/SimMain.h"

namespace tallisk {
namespace {

constexpr char kLayerPrefix[] = "DrawData.";
constexpr char kSettingsStream[] = "QzExeConfig.dat";
constexpr char kScratchTree[] = "*NetTree";
constexpr std::int32_t kSetBoardCommand = 71;

void WriteStream(TPFile& container, const std::string& name, const std::uint8_t* data, std::int32_t length) {
    TVFile stream(&container, name);
    // Cleared first so that no tail of a longer old stream remains; a length of 0 leaves the
    // stream empty.
    stream.Clear();
    if (length > 0) stream.Write(data, length);
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// "DrawData." and a page number of the board, or -1.
std::int32_t LayerPage(const std::string& name, const TObj& board) {
    if (!StartsWith(name, kLayerPrefix)) return -1;
    // sizeof counts the terminating zero, hence the -1: "DrawData.12" leaves "12".
    const std::string digits = name.substr(sizeof kLayerPrefix - 1);
    // At most six digits, so std::stoi below cannot run out of range and throw on a peer's name.
    if (digits.empty() || digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
        return -1;
    const std::int32_t page = std::stoi(digits);
    return page < board.PageCount() ? page : -1;
}

// The part a stream name ("path!suffix") belongs to.
TObj* PartOfStream(TObj& board, const std::string& name) {
    // "a/b!j" leads to the part "a/b". A name without "!" or with nothing before it belongs to no
    // part.
    const std::size_t bang = name.find('!');
    if (bang == std::string::npos || bang == 0) return nullptr;
    return board.FindByPath(name.substr(0, bang).c_str());
}

bool TakesUpdateBlock(const TObj& part) {
    return part.Kind == KindText || part.Kind == KindWmf || part.Kind == KindExe;
}

// A pointer position "x,y": two decimal integers that fit in 32 bits, else nothing.
bool ReadPointerPosition(std::string_view text, std::int32_t& x, std::int32_t& y) {
    // "12,-5" gives 12 and -5; "12" fails for want of a comma, and 3000000000 fails because it
    // does not fit. Text after the second number is ignored. On failure x may already be written,
    // so callers must use the values only after true.
    const char* end = text.data() + text.size();
    const auto first = std::from_chars(text.data(), end, x);
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != ',') return false;
    return std::from_chars(first.ptr + 1, end, y).ec == std::errc();
}

}  // namespace

// Reads from the start whatever the position was. A short read gives an empty string, not a
// truncated one.
std::string StreamBytes(TVFile& stream) {
    const std::int32_t size = stream.GetSize();
    std::string bytes(static_cast<std::size_t>(std::max(size, 0)), '\0');
    stream.Seek(0);
    if (size > 0 && stream.Read(bytes.data(), size) != size) bytes.clear();
    return bytes;
}

TObj* TNetTransfer::Board() const { return net_.board_; }

// Sets the target pages in the whole subtree to 0 and notes the old values. The list holds plain
// pointers to placements, so the tree must not lose any before RestorePlacementField has run. A
// placement that is already 0 is not noted, so none is listed twice.
void SwapPlacementField(TObj& part, std::vector<std::pair<TPlacement*, std::int16_t>>& saved) {
    for (TPageEntry& page : part.PageList)
        for (const auto& placement : page.Placements)
            if (placement && placement->TargetPage != 0) {
                saved.emplace_back(placement.get(), placement->TargetPage);
                placement->TargetPage = 0;
            }
    for (const auto& child : part.Children)
        if (child) SwapPlacementField(*child, saved);
}

void RestorePlacementField(const std::vector<std::pair<TPlacement*, std::int16_t>>& saved) {
    for (const auto& [placement, value] : saved) placement->TargetPage = value;
}

void TNetTransfer::SendWholeBoard(TNetClientData& peer) {
    TObj* board = Board();
    if (!board || !board->PFile) return;
    // Brings the stored layer of the shown page up to date before the board goes out.
    if (QzExeDM) QzExeDM->SaveCurrentLayer();
    std::string tree;
    // A set-top box is sent every placement's target page as 0; the board keeps its own.
    std::vector<std::pair<TPlacement*, std::int16_t>> swapped;
    if (peer.setTopBox) SwapPlacementField(*board, swapped);
    {
        // Written into a scratch stream: the board's own tree stream stays as saved.
        TVFile stream(board->PFile.get(), kScratchTree);
        stream.Clear();
        // This number precedes the tree in the stream, so ReadForTransfer on the other side has to
        // meet it first.
        stream.WriteInt(board->AssignSerialIds(0));
        board->WriteForTransfer(stream);
        tree = StreamBytes(stream);
        stream.Clear();
    }
    // Put back as soon as the tree is written, so that the board does not keep the zeros. For
    // other peers the list is empty and this does nothing.
    RestorePlacementField(swapped);
    board->PFile->DeleteFile(kScratchTree);
    // The peer's number travels with the tree and becomes the client's machine_ in
    // ApplyWholeBoard.
    peer.Queue(MakeBuffer(MakeWholeBoard(peer.peerNumber, tree)));
}

// The order sets what is asked for first: the shown page's layer and the first group of files,
// then the other layers and the rest. With three pages and page 1 shown, the layers come as 1, 0,
// 2.
std::vector<std::string> TNetTransfer::RequestList(TObj& board) {
    std::vector<std::string> first, rest, list;
    board.CollectKindFileNames(first, rest);
    list.push_back(kLayerPrefix + std::to_string(board.CurPage));
    list.insert(list.end(), first.begin(), first.end());
    for (std::int32_t p = 0; p < board.PageCount(); ++p)
        if (p != board.CurPage) list.push_back(kLayerPrefix + std::to_string(p));
    list.insert(list.end(), rest.begin(), rest.end());
    return list;
}

void TNetTransfer::ApplyWholeBoard(const std::uint8_t* message, std::int32_t length) {
    TObj* board = Board();
    // Parsed before anything is cleared, so a malformed message leaves the present board
    // untouched.
    const std::optional<TWholeBoard> whole = ParseWholeBoard(message, length);
    if (!board || !whole) return;
    // The selected run object and the layer caches belong to the old contents and are let go
    // before those are cleared.
    if (SimMainF) SimMainF->SelectRunObject(nullptr);
    if (QzExeDM) QzExeDM->ClearAllLayerCaches();
    board->ClearContents();
    board->PFile = FileM->NewPFile("");
    board->PFile->Owner = board;
    if (QzExeDM) QzExeDM->WriteExeConfig(nullptr);
    net_.machine_ = whole->machine;
    // Page ids are the server's now: the picture behind the page is asked for again.
    net_.backRequestedPage_ = -1;
    net_.boardFromPeer_ = true;
    WriteStream(*board->PFile, "/", whole->tree, whole->treeLength);
    TVFile tree(board->PFile.get(), "/");
    tree.Seek(0);
    // The old contents are already gone here, so a failed read ends the connections as well as
    // reporting the error.
    if (!board->ReadForTransfer(tree)) {
        net_.CloseConnections();
        ShowErrorBox("受信したボードを読み込めませんでした。");
        return;
    }
    if (SimMainF) {
        SimMainF->RebuildTimedEventLists();
        SimMainF->PrepareObjectsForRun(*board);
    }
    if (QzExeDM) QzExeDM->AttachBoard(board);
    net_.requested_ = RequestList(*board);
    // Leaves no stream under these names until its data arrives from the server.
    for (const std::string& name : net_.requested_) board->PFile->DeleteFile(name);
    // ApplyStoredData empties this again when the last name asked for arrives.
    net_.lastRequested_ = net_.requested_.empty() ? std::string() : net_.requested_.back();
    if (!net_.requested_.empty()) {
        std::string text;
        for (const std::string& name : net_.requested_) text += name + "\r\n";
        net_.QueueToServer(MakeTextLines(text));
        // The run tick counts the arrivals into this progress and ends it with the last one.
        BeginProgress("データ受信中", true);
    } else if (SimMainF) {
        // Nothing is awaited, so the tree is activated at once.
        SimMainF->ActivateObjectTree(board);
    }
    // Events recorded so far refer to the replaced contents, so both recorders start empty.
    for (TObj* recorder : {net_.SendRecorder(), net_.ReceiveRecorder()})
        if (TRecObjData* r = recorder ? RecorderOf(*recorder) : nullptr) r->ClearEvents();
    MainWindowServices().RefreshCaptionAndMenu();
    MainWindowServices().UpdateBoardIfRunning();
    net_.host_.SharingChanged();
}

// Answers one requested name: a page's layer, a part's file, or a notice that the part no longer
// exists. The settings stream and names that fit none of these get no answer.
void TNetTransfer::ServeStreamRequest(const std::string& name, TNetClientData& peer) {
    TObj* board = Board();
    if (!board || !board->PFile || name == kSettingsStream) return;
    std::string bytes;
    std::int32_t width = board->Width, height = board->Height;
    std::string sentName = name;
    if (const std::int32_t page = LayerPage(name, *board); page >= 0 && QzExeDM) {
        // Only the shown page has a layer being worked on, so only that one is saved first.
        if (page == board->CurPage) QzExeDM->SaveCurrentLayer();
        TQzDrawDataCache* layer = QzExeDM->FindOrLoadLayer(page);
        if (!layer) return;
        TVFile stream(board->PFile.get(), name);
        // The layer is written to the board's own stream of this name, and the answer is read back
        // from there.
        layer->WriteTo(stream);
        bytes = StreamBytes(stream);
        width = layer->Width;
        height = layer->Height;
    } else if (TObj* part = PartOfStream(*board, name)) {
        // A text or illustration part draws its picture now: one made but not shown yet (a reply
        // button added just before the board goes out) would otherwise send an old picture.
        // Without an offset only that step runs: no update block is made.
        if (part->Kind == KindText || part->Kind == KindWmf) part->BuildTransferUpdate(nullptr);
        const std::string read = part->PrepareFileForTransfer(name);
        TVFile stream(board->PFile.get(), read);
        bytes = StreamBytes(stream);
        // A leading "*" marks a scratch stream made for this transfer: it is emptied after reading
        // and sent under the name without the star, so "*a!x" goes out as "a!x".
        if (!read.empty() && read[0] == '*') stream.Clear();
        if (!read.empty() && read[0] == '*') sentName = read.substr(1);
        width = part->Width;
        height = part->Height;
    } else if (name.find('!') != std::string::npos) {
        // The part went on this side: the client removes its copy.
        peer.Queue(MakeBuffer(MakeStoredData(0, 0, "*" + name.substr(0, name.find('!')), {})));
        return;
    } else {
        return;
    }
    // The width is cut to its low 24 bits, so the top eight bits of this value go out as zero.
    peer.Queue(
        MakeBuffer(MakeStoredData(static_cast<std::uint32_t>(width) & 0xFFFFFF, height, sentName, bytes)));
}

void TNetTransfer::HandlePeerTextRequest(TNetClientData& peer, const std::string& line) {
    if (StartsWith(line, "?HostName.")) {
        // Skips the 10 characters of the prefix and keeps at most 63 characters of the peer's
        // name.
        peer.hostName = line.substr(10, 63);
    } else if (StartsWith(line, "?BackImage.")) {
        // The peer asks for the next cycle of the picture behind the page it shows; a new page
        // starts it over with whole bands.
        const std::int32_t page = std::atoi(line.c_str() + 11);
        if (page != peer.pageId) peer.backBands.fill(IntRect{0, 0, -1, -1});
        peer.pageId = page;
        peer.backWaiting = false;
        peer.backReportPending = false;
    } else if (line == "?STB_V1.") {
        // A set-top box takes part: it gets the board in its own form and a notice when this
        // board stops serving.
        peer.setTopBox = true;
        peer.setTopBoxAddress = peer.address;
        net_.setTopBoxPresent_ = true;
    } else if (line == "?Zoom." && QzExeDM && Board()) {
        // The fractions are whole numbers in units of 1/65536, so 32768 is sent as 0.5. The fifth
        // number is the run speed, 100 without a run window. ApplyZoom reads this line on the
        // other side.
        const std::array<std::int32_t, 4>& f = QzExeDM->ZoomFraction;
        char text[160];
        std::snprintf(text, sizeof text, "+zoom=%.6g,%.6g,%.6g,%.6g,%d", f[0] / 65536.0, f[1] / 65536.0,
                      f[2] / 65536.0, f[3] / 65536.0, SimMainF ? SimMainF->RunSpeed : 100);
        peer.Queue(MakeBuffer(MakeChangeEvent(kNetNoSubIndex, 0, text)));
    }
}

// The first character picks the case: "?" is a picture or pointer message and "*" a part that is
// gone. Otherwise a name ending in "!j" is an update block for one part, and the rest are streams
// this client asked for.
void TNetTransfer::ApplyStoredData(const std::vector<std::uint8_t>& message, bool fromServer) {
    TObj* board = Board();
    const std::optional<TStoredData> d =
        ParseStoredData(message.data(), static_cast<std::int32_t>(message.size()));
    if (!board || !board->PFile || !d || d->name.empty()) return;
    const std::string& name = d->name;
    if (net_.lastRequested_ == name || net_.lastRequested_ == "*" + name) net_.lastRequested_.clear();
    std::vector<std::string>& requested = net_.requested_;
    if (name[0] == '?') {
        // The picture behind the page comes only from the server this board joined; a pointer's
        // look also from a peer (the exchange let through only the peer's own).
        if (fromServer || ParsePointerDataText(name))
            net_.ApplyBackImageMessage(name, d->data, d->dataLength, static_cast<std::int32_t>(d->a), d->b);
        return;
    }
    if (name[0] == '*') {
        // The server no longer has a part this client asked about.
        if (!fromServer) return;
        // The "!" keeps the match to this one part: "a/b!" does not match "a/b2!x".
        const std::string prefix = name.substr(1) + "!";
        bool awaited = false;
        for (std::string& r : requested)
            if (StartsWith(r, prefix.c_str())) {
                // Marked as done, since a stream of a missing part will not arrive and must not be
                // waited for.
                r.insert(0, "*");
                awaited = true;
            }
        // Only a part with a stream still awaited is removed. A repeated notice finds the names
        // already starred and changes nothing.
        TObj* part = awaited ? board->FindByPath(name.c_str() + 1) : nullptr;
        // The board itself has no parent and so cannot be removed this way.
        if (part && part->Parent) part->RemoveFromParent(-1, net_.ReceiveRecorder());
        return;
    }
    const std::size_t bang = name.find('!');
    if (bang != std::string::npos && bang + 2 == name.size() && name.back() == 'j') {
        TObj* part = PartOfStream(*board, name);
        if (!part || !TakesUpdateBlock(*part)) return;
        // Set only around the update, so that code reached from it can learn through ReceivingPart
        // which part is being changed from outside. It must be cleared before returning, or later
        // local changes would look received.
        net_.receivingPart_ = part;
        part->ApplyTransferUpdate(d->data, d->dataLength, d->FirstValue(), d->b, d->UpdateFlag());
        net_.receivingPart_ = nullptr;
        return;
    }
    // A stream: only one this client asked for and has not received yet.
    const auto it = std::find(requested.begin(), requested.end(), name);
    if (!fromServer || it == requested.end()) return;
    // Starring the name ticks it off, so a second copy of the same stream finds no match above and
    // is dropped.
    it->insert(0, "*");
    WriteStream(*board->PFile, name, d->data, d->dataLength);
    if (bang != std::string::npos) {
        // Part data is reloaded later by ReloadParts; a page layer is loaded at once below.
        net_.reload_.push_back(name);
    } else if (const std::int32_t page = LayerPage(name, *board); page >= 0 && QzExeDM) {
        if (TQzDrawDataCache* layer = QzExeDM->FindOrLoadLayer(page)) layer->Load(false);
        QzExeDM->SelectPageLayer();
        if (page == board->CurPage) MainWindowServices().UpdateBoardIfRunning();
    }
}

void TNetTransfer::ReloadParts() {
    TObj* board = Board();
    std::vector<std::string> names;
    // The list is taken over first, so names queued during a reload wait for the next call. A part
    // that has gone meanwhile is skipped.
    names.swap(net_.reload_);
    if (!board) return;
    for (const std::string& name : names)
        if (TObj* part = PartOfStream(*board, name)) part->ReloadKindData(name, nullptr);
}

void TNetTransfer::ApplyReceivedEvents() {
    std::vector<TNetF::TReceivedEvent> events;
    // Taken over whole, so events that arrive while these are applied wait for the next call.
    // Without a receive recorder or ProgF the ones taken here are dropped.
    events.swap(net_.events_);
    TObj* receive = net_.ReceiveRecorder();
    TRecObjData* recorder = receive ? RecorderOf(*receive) : nullptr;
    if (!recorder || !ProgF) return;
    TObj* board = Board();
    for (TNetF::TReceivedEvent& e : events) {
        if (e.line.empty() || !board) continue;
        // The drawing is in the blob and its ownership moves to ApplyDrawing; a line without a
        // blob is ignored.
        if (StartsWith(e.line, "+qz=")) {
            if (e.holder) ApplyDrawing(*recorder, *board, std::move(e.holder));
            continue;
        }
        if (StartsWith(e.line, "+zoom=")) {
            ApplyZoom(*recorder, e.line.substr(6));
            continue;
        }
        if (StartsWith(e.line, "@m=")) {
            // The line gives the position, the blob the machine and page. ApplyRemotePointer does
            // nothing without a blob.
            std::int32_t x = 0, y = 0;
            if (ReadPointerPosition(std::string_view(e.line).substr(3), x, y))
                net_.ApplyRemotePointer(x, y, e.holder.get());
            continue;
        }
        // While the user holds the page these lines are dropped, not kept for later.
        if (net_.pageHold_ &&
            (StartsWith(e.line, "@p=") || StartsWith(e.line, "@PageUID") || StartsWith(e.line, "@run=")))
            continue;
        // Whole parts, images, files, connectors, placements and settings name their part by
        // path: the blob applies itself.
        if (e.holder && TRecObjData::ApplyReceivedBlob(*e.holder, *board, receive)) continue;
        // A page-order change names its part in the line; the board itself has no parent whose
        // page the line decoder could find, so the blob is applied here.
        if (e.holder && e.holder->kind == BlobPageList) {
            if (TObj* part = board->FindByReference(e.line.c_str()))
                e.holder->SwapPageList(*part, receive, false);
            continue;
        }
        TokenList tokens;
        PositionList positions;
        if (ProgF->Tokenize(receive, tokens, &positions, e.line) == 0) continue;
        recorder->DecodeNetworkLine(e.line, tokens, positions, e.holder.get());
    }
    // The recorder only served as a decoder, so nothing decoded stays behind in it.
    recorder->ResetDecodedEvents();
}

void TNetTransfer::ApplyDrawing(TRecObjData& recorder, TObj& board, std::unique_ptr<TRecArrayData> holder) {
    // Looked up by page id, since page numbers may differ between machines; a page unknown here is
    // ignored.
    const std::int32_t page = board.FindPageById(holder->pageId);
    if (page < 0 || page >= board.PageCount()) return;
    BoardRecording().RequestSegmentCut(board, 1);
    recorder.ResetDecodedEvents();
    // Builds a recording of a single drawing event and plays it. The event points at blob 0, so
    // the reset above must have emptied the blobs before this one is added.
    recorder.events = {recorder.PartIndex(board), reccode::Drawing, RecValueWord(RecBlob, 0)};
    recorder.blobs.push_back(std::move(holder));
    recorder.playIndex = 0;
    // Names the drawn page for this one step, as it need not be the shown one, and is set back to
    // -1 afterwards.
    recorder.snapshotPage = page;
    ApplyStep(recorder, true);
    recorder.snapshotPage = -1;
    recorder.ResetDecodedEvents();
    // The board shows the page that was drawn on, unless the user holds the page.
    net_.deferredPage_ = page;
}

void TNetTransfer::ApplyZoom(TRecObjData& recorder, const std::string& numbers) {
    double v[5] = {0, 0, 1, 1, 0};
    const int n = std::sscanf(numbers.c_str(), "%lf,%lf,%lf,%lf,%lf", &v[0], &v[1], &v[2], &v[3], &v[4]);
    // Four numbers are required and the speed is optional: "0,0,0.5,0.5" changes only the view.
    if (n < 4) return;
    // The run speed goes up to 500 percent; a peer's larger number (or infinity) is that much.
    if (n == 5 && v[4] > 0 && SimMainF)
        SimMainF->SetSpeed(static_cast<std::int32_t>(std::min(v[4], 500.0)), net_.ReceiveRecorder());
    // A held page keeps its view, while the speed above is taken even then.
    if (!net_.pageHold_) ApplyViewRect(recorder, {v[0], v[1], v[2], v[3]});
}

std::vector<std::uint8_t> TNetTransfer::ShownPageBytes() {
    TObj* board = Board();
    if (!board) return {};
    // Saved before the page is extracted, so that the copy has the current drawing.
    if (QzExeDM) QzExeDM->SaveCurrentLayer();
    std::unique_ptr<TObj> page = board->ExtractPage(board->CurPage);
    if (!page) return {};
    TMemoryStream stream;
    page->SaveToStream(stream, 100);
    return std::vector<std::uint8_t>(stream.Data(), stream.Data() + stream.Size());
}

std::vector<std::uint8_t> TNetTransfer::BoardBytes() {
    TObj* board = Board();
    if (!board || !board->PFile) return {};
    // Layer and settings are written into the board before it is saved, so that the bytes carry
    // their present state.
    if (QzExeDM) {
        QzExeDM->SaveCurrentLayer();
        QzExeDM->WriteExeConfig(nullptr);
    }
    TMemoryStream stream;
    board->SaveToStream(stream, 100);
    return std::vector<std::uint8_t>(stream.Data(), stream.Data() + stream.Size());
}

void TNetTransfer::SendShownPage(TNetClientData& peer) {
    const std::vector<std::uint8_t> page = ShownPageBytes();
    // Without a board or an extracted page nothing is queued.
    if (page.empty()) return;
    peer.Queue(MakeBuffer(
        MakeCommand('P', std::string_view(reinterpret_cast<const char*>(page.data()), page.size()))));
}

void TNetTransfer::ApplyPushedBoard(const std::uint8_t* data, std::int64_t length, bool replace) {
    TObj* board = Board();
    if (!board || length <= 0) return;
    const TMemoryStream stream(
        std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)));
    auto received = std::make_unique<TObj>(stream);
    // Checked before any flag or page changes, so unreadable bytes leave the present board as it
    // was.
    if (received->Kind == 0 || !received->PFile) {
        ShowErrorBox("受信したボードを読み込めませんでした。");
        return;
    }
    net_.boardFromPeer_ = true;
    if (replace) {
        // pushedBoard_ is a plain pointer to the waiting board. Ownership leaves through release
        // with the posted command, so its handler must take the board over. The present board is
        // not replaced within this call.
        net_.pushedBoard_ = received.get();
        RunMainWindow().PostCommand(kSetBoardCommand, nullptr,
                                    reinterpret_cast<std::intptr_t>(received.release()));
        return;
    }
    TAddOrReplaceRequest request;
    request.Board = board;
    // The received board is destroyed on return, so nothing inserted may still point into it.
    InsertPagesFromBoard(request, *board, *received);
}

}  // namespace tallisk

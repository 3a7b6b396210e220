#pragma once
// Parts moving between running instances.  A part travels as a part file (a board container whose
// root is a copy of the part) in an anonymous memory file handed over the instance socket, never
// as a path: the receiver reads it with a size limit.  The exchanges: a probe whether a window can
// take a part now, the delivery of a part (or a text), fetching the part another window copied for
// a paste, and fetching the part another window is dragging (named by a one-time token).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "files/LinkEdit.h"
#include "platform/InstanceChannel.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

class TObj;

enum TTransferMessageKind : std::uint32_t {
    // Can the window take a part now?  Answers kTransferReady or 0.
    kMessagePartProbe = 1820,
    // A part (the file) or a text (the payload) for the window; answers kTransferDone or 0.
    kMessagePartDeliver = 1821,
    // The part the window copied last, as the answer's file; kTransferDone or 0.
    kMessageSaveClip = 1822,
    // The part the window is dragging, named by the token in the payload; kTransferDone or 0.
    kMessageDragFetch = 1823,
};

inline constexpr std::int64_t kTransferReady = 0x5A11;
inline constexpr std::int64_t kTransferDone = 0x5A12;
// The largest part file a window takes in.
inline constexpr std::size_t kMostPartFileBytes = std::size_t{1} << 30;
// The drag data that names a dragged part: the window number and the token, separated by a blank.
inline constexpr const char* kPartDragMimeType = "application/x-tallisk-part";

// A copy of the part as a part file in memory; null when it cannot be written.  The board itself
// carries its pen drawing as picture parts.
platform::SharedInstanceFile WritePartFile(TObj& part);
// The part in a received part file; null when the file is too large or holds no board.
std::unique_ptr<TObj> ReadPartFile(const platform::InstanceFile& file);
// The window number and token of a drag's data; false when the text is not of that form.
bool ParsePartDragOffer(const std::string& offer, std::uint64_t& window, std::string& token);

// The window's side of the transfer.
class TTransferWindowNone;
class TTransferWindow {
public:
    using None = TTransferWindowNone;
    virtual ~TTransferWindow() = default;
    // The board's options allow parts to be dropped on it.
    virtual bool AcceptsDrops() = 0;
    // A dialog is open that a drop must not disturb, or the window is busy with its commands.
    virtual bool Busy() = 0;
    // A minimised window comes back and to the front.
    virtual void ComeBack() = 0;
    // The part the board tools keep for a paste in another window; null when none.
    virtual TObj* CopiedPart() = 0;
    // Asks the window to place the received part at the pointer (its command 12).
    virtual void PostPlaceReceived(TObj& part) = 0;
};
class TTransferWindowNone : public TTransferWindow {
public:
    bool AcceptsDrops() override { return false; }
    bool Busy() override { return true; }
    void ComeBack() override {}
    TObj* CopiedPart() override { return nullptr; }
    void PostPlaceReceived(TObj&) override {}
};
inline TTransferWindow& TransferWindow() { return platform::SlotOf<TTransferWindow>().Get(); }

// What the main window asks of the transfer: the answers to the transfer kinds on its socket, and
// the drag data of a part it drags out.
class TInstanceTransferNone;
class TInstanceTransfer {
public:
    using None = TInstanceTransferNone;
    virtual ~TInstanceTransfer() = default;
    // The answer to a frame of one of the transfer kinds; none for other kinds.
    virtual std::optional<platform::InstanceAnswer> Answer(const platform::InstanceFrame& frame) = 0;
    // A drag of `part` starts: the text the drag data carries (window number and a fresh token).
    virtual std::string OfferDrag(TObj& part, std::uint64_t window) = 0;
    // The drag ended: its token is good no more.  The part that was offered, if any.
    virtual TObj* EndDrag() = 0;
    // Drag data of another window's part dropped here: the part is fetched from that window and
    // placed at the pointer (command 12).  False when nothing came or the window is busy.
    virtual bool TakeOfferedPart(const std::string& offer) = 0;
    // The part of the open board is edited as a board of its own in a second program window; what
    // that window saves comes back into the part.  False when it could not start (and said so).
    virtual bool EditPartInSecondWindow(TObj& board, TObj& part, std::uint64_t window) = 0;
};
class TInstanceTransferNone : public TInstanceTransfer {
public:
    std::optional<platform::InstanceAnswer> Answer(const platform::InstanceFrame&) override {
        return std::nullopt;
    }
    std::string OfferDrag(TObj&, std::uint64_t) override { return {}; }
    TObj* EndDrag() override { return nullptr; }
    bool TakeOfferedPart(const std::string&) override { return false; }
    bool EditPartInSecondWindow(TObj&, TObj&, std::uint64_t) override { return false; }
};
inline TInstanceTransfer& InstanceTransfer() { return platform::SlotOf<TInstanceTransfer>().Get(); }

// One window's transfer state: the part received and not placed yet, and the drag it offers.
class TPartTransfer final : public TInstanceTransfer {
public:
    TPartTransfer();
    ~TPartTransfer() override;
    TPartTransfer(const TPartTransfer&) = delete;
    TPartTransfer& operator=(const TPartTransfer&) = delete;

    std::optional<platform::InstanceAnswer> Answer(const platform::InstanceFrame& frame) override;
    std::string OfferDrag(TObj& part, std::uint64_t window) override;
    TObj* EndDrag() override;
    bool TakeOfferedPart(const std::string& offer) override;
    bool EditPartInSecondWindow(TObj& board, TObj& part, std::uint64_t window) override;
    TObj* DraggedPart() const { return dragged_; }
    TLinkEditLaunches& LinkEdits() { return linkEdits_; }

    // Keeps a part fetched or received until the window places it; false (and the part dropped)
    // while the window is busy.
    bool Receive(std::unique_ptr<TObj> part);
    // The received part waiting to be placed.
    TObj* Pending() const { return pending_.get(); }
    // Forgets the received part.
    void DropPending();

private:
    // A second window's save of a part this window handed out: the part takes the file's content.
    bool TakeEditedPart(const std::string& text);

    std::unique_ptr<TObj> pending_;
    TObj* dragged_ = nullptr;
    std::string token_;
    TLinkEditLaunches linkEdits_;
};

// The part window `window` copied last: the own copied part when it is this window's (the caller
// keeps it in place), else a fetched copy the caller owns (in `fetched`).  Null when none comes.
TObj* FetchClipPartFromInstance(std::uint64_t ownWindow, std::uint64_t window,
                                std::unique_ptr<TObj>& fetched);
// The part another window drags, from the drag data's text; null when the drag is over or the
// token is not the current one.
std::unique_ptr<TObj> FetchDraggedPart(const std::string& offer);
// Sends a part to another window: probe, then delivery.  False when the window refused.
bool DeliverPartToInstance(std::uint64_t window, TObj& part);

}  // namespace tallisk

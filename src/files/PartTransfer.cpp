#include "files/PartTransfer.h"

#include <charconv>
#include <random>

#include "board/LayerConversions.h"
#include "common/CommandLine.h"
#include "container/MemoryStream.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Files.h"
#include "platform/Launch.h"

namespace tallisk {

namespace {

constexpr const char* kPartFileName = "part.bhn";
// Long enough that a token cannot be guessed while the drag lasts.
constexpr int kTokenWords = 4;

std::string FreshToken() {
    std::random_device random;
    std::string token;
    char word[9];
    for (int i = 0; i < kTokenWords; ++i) {
        std::snprintf(word, sizeof word, "%08x", static_cast<unsigned>(random()));
        token += word;
    }
    return token;
}

std::unique_ptr<TObj> PartOfAnswer(const std::optional<platform::InstanceAnswer>& answer) {
    if (!answer || answer->Value != kTransferDone || !answer->File) return nullptr;
    return ReadPartFile(*answer->File);
}

}  // namespace

bool ParsePartDragOffer(const std::string& offer, std::uint64_t& window, std::string& token) {
    const std::size_t blank = offer.find(' ');
    if (blank == std::string::npos || blank == 0) return false;
    const char* first = offer.data();
    const auto [end, error] = std::from_chars(first, first + blank, window);
    if (error != std::errc() || end != first + blank) return false;
    token = offer.substr(blank + 1);
    return !token.empty();
}

platform::SharedInstanceFile WritePartFile(TObj& part) {
    TObj copy(nullptr, part, false, part.Parent ? part.Parent->CurPage : 0);
    // The open board's own drawing lives in its pen layers, which a part file does not carry.
    if (&part == MainWindowServices().OpenBoard()) DrawDataToParts(part, &copy, -1);
    TMemoryStream stream;
    if (copy.SaveToStream(stream, -1) != 0) return nullptr;
    return platform::MemoryFileWith(kPartFileName, stream.View());
}

std::unique_ptr<TObj> ReadPartFile(const platform::InstanceFile& file) {
    std::string bytes;
    if (!platform::ReadInstanceFile(file, kMostPartFileBytes, bytes)) return nullptr;
    auto part = std::make_unique<TObj>(TMemoryStream(bytes));
    if (part->Kind == 0) return nullptr;
    return part;
}

TPartTransfer::TPartTransfer() = default;

TPartTransfer::~TPartTransfer() = default;

namespace {

// Whether the part is still the open board or one of its parts; compares addresses only, so a part
// deleted meanwhile is never touched.
bool OnOpenBoard(const TObj* part) {
    const TObj* board = MainWindowServices().OpenBoard();
    return part && board && (part == board || board->ContainsPart(part));
}

}  // namespace

std::optional<platform::InstanceAnswer> TPartTransfer::Answer(const platform::InstanceFrame& frame) {
    TTransferWindow& window = TransferWindow();
    switch (frame.Kind) {
        case kMessagePartProbe: {
            if (!window.AcceptsDrops()) return 0;
            const bool busy = window.Busy();
            // Even a busy window comes back from the task bar: the person sees why nothing arrived.
            window.ComeBack();
            return busy ? 0 : kTransferReady;
        }
        case kMessagePartDeliver: {
            if (!window.AcceptsDrops()) return 0;
            if (!frame.File) {
                if (frame.Payload.find(LinkEditMarker) == std::string::npos) return 0;
                if (window.Busy()) return 0;
                return TakeEditedPart(frame.Payload) ? kTransferDone : 0;
            }
            std::unique_ptr<TObj> part = ReadPartFile(*frame.File);
            if (!part) return 0;
            Receive(std::move(part));
            return kTransferDone;
        }
        case kMessageSaveClip: {
            TObj* copied = window.CopiedPart();
            if (!copied) return 0;
            platform::SharedInstanceFile file = WritePartFile(*copied);
            if (!file) return 0;
            return platform::InstanceAnswer(kTransferDone, std::move(file));
        }
        case kMessageDragFetch: {
            // A token serves once, and only while its drag runs.
            if (!dragged_ || token_.empty() || frame.Payload != token_) return 0;
            token_.clear();
            // The offer outlives the drag by a moment: a part deleted since is gone, not served.
            if (!OnOpenBoard(dragged_)) {
                dragged_ = nullptr;
                return 0;
            }
            platform::SharedInstanceFile file = WritePartFile(*dragged_);
            if (!file) return 0;
            return platform::InstanceAnswer(kTransferDone, std::move(file));
        }
        default:
            return std::nullopt;
    }
}

std::string TPartTransfer::OfferDrag(TObj& part, std::uint64_t window) {
    dragged_ = &part;
    token_ = FreshToken();
    return std::to_string(window) + " " + token_;
}

TObj* TPartTransfer::EndDrag() {
    token_.clear();
    return std::exchange(dragged_, nullptr);
}

bool TPartTransfer::TakeOfferedPart(const std::string& offer) { return Receive(FetchDraggedPart(offer)); }

bool TPartTransfer::Receive(std::unique_ptr<TObj> part) {
    if (!part) return false;
    TTransferWindow& window = TransferWindow();
    if (window.Busy()) return false;
    pending_ = std::move(part);
    window.PostPlaceReceived(*pending_);
    return true;
}

void TPartTransfer::DropPending() { pending_.reset(); }

bool TPartTransfer::EditPartInSecondWindow(TObj& board, TObj& part, std::uint64_t window) {
    return linkEdits_.Launch(board, part, window);
}

bool TPartTransfer::TakeEditedPart(const std::string& text) {
    const std::optional<TLinkEditTextParts> parts = ParseLinkEditText(text);
    TObj* board = MainWindowServices().OpenBoard();
    if (!parts || !board) return false;
    // Only a file this window handed out, and only for the part it was handed out for: any other
    // text names a file or a part that no second window of ours edits.
    if (!linkEdits_.HandedOutFor(parts->FilePath, parts->PartPath)) return false;
    // Read as bytes: the second window keeps its board file open (and locked) while it runs.
    bool read = false;
    const std::string bytes = platform::ReadWholeFile(platform::CanonicalPath(parts->FilePath), &read);
    if (!read || bytes.size() > kMostPartFileBytes) return false;
    TObj edited{TMemoryStream(bytes)};
    if (edited.Kind == 0) return false;
    return ApplyEditedPart(*board, parts->PartPath, edited) != nullptr;
}

TObj* FetchClipPartFromInstance(std::uint64_t ownWindow, std::uint64_t window,
                                std::unique_ptr<TObj>& fetched) {
    fetched.reset();
    if (window == ownWindow) return TransferWindow().CopiedPart();
    if (!IsInstanceWindow(window)) return nullptr;
    fetched = PartOfAnswer(platform::ExchangeWithInstance(window, {kMessageSaveClip, "", nullptr}, 5000));
    return fetched.get();
}

std::unique_ptr<TObj> FetchDraggedPart(const std::string& offer) {
    std::uint64_t window = 0;
    std::string token;
    if (!ParsePartDragOffer(offer, window, token) || !IsInstanceWindow(window)) return nullptr;
    return PartOfAnswer(platform::ExchangeWithInstance(window, {kMessageDragFetch, token, nullptr}, 5000));
}

bool DeliverPartToInstance(std::uint64_t window, TObj& part) {
    if (!IsInstanceWindow(window)) return false;
    const auto probe = platform::SendToInstance(window, {kMessagePartProbe, "", nullptr}, 2000);
    if (!probe || *probe != kTransferReady) return false;
    platform::SharedInstanceFile file = WritePartFile(part);
    if (!file) return false;
    const auto answer = platform::SendToInstance(window, {kMessagePartDeliver, "", file}, 5000);
    return answer && *answer == kTransferDone;
}

}  // namespace tallisk

#pragma once
// TNetF: the board sharing engine.  One board serves on the first free of four ports; other boards
// join it as clients with the serving start's join code, receive the whole board and then every
// change live; the server relays each peer's changes to the others.  Everything runs on the main
// thread from the run tick (ServerStep, ExchangeStep) and never blocks on a socket.
//
// Sharing states: 0 off, 1 failed, 2 serving requested, 3 trying ports, 4 serving, 5 joining
// requested, 6 connecting, 7 connecting again, 8 client of a server, 9 client of a board that
// asked this one to join it.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/Rect.h"
#include "net/NetClientData.h"
#include "net/NetWire.h"
#include "platform/Sockets.h"
#include "run/RunNeighbours.h"

namespace tallisk {

class TImg;
class TObj;
class TRecArrayData;
struct TBoardSettings;

// What the engine asks of the windows above it.
class TNetHost {
public:
    virtual ~TNetHost() = default;
    // The join code for a server, typed by the user; nothing when the user cancelled.
    virtual std::optional<std::string> AskJoinCode(const std::string& server) = 0;
    // The sharing state or the rows changed: the sharing window and the tool button refresh.
    virtual void SharingChanged() = 0;
    // A job's progress: the caption, the step text (none: unchanged) and the bar (negative:
    // unchanged).
    virtual void ShowJobProgress(const std::string& caption, const std::string& text,
                                 std::int32_t percent) = 0;
    virtual void AppendJobLog(const std::string& line) = 0;
    // A job over several machines showed its summary; `closeWhenDone` when it had no error.
    virtual void JobEnded(bool closeWhenDone) = 0;
    // A reply button's "Send": the send panel.  "Send,address:port": the progress of the send
    // just started, until it ends (the window closes by itself when it had no error).
    virtual void ShowSendDialog() = 0;
    virtual void ShowSendProgress() = 0;
};

class TNetHostNone : public TNetHost {
public:
    std::optional<std::string> AskJoinCode(const std::string&) override { return std::nullopt; }
    void SharingChanged() override {}
    void ShowJobProgress(const std::string&, const std::string&, std::int32_t) override {}
    void AppendJobLog(const std::string&) override {}
    void JobEnded(bool) override {}
    void ShowSendDialog() override {}
    void ShowSendProgress() override {}
};

// One row of the sharing window's list: "H" this machine, "C" a client of this server, "L" the
// server this board joined, "S" a machine found by discovery; `silentMs` since it was last heard.
struct TNetRow {
    char letter = 'H';
    std::int64_t silentMs = 0;
    TNetServerInfo info;
};

enum TSharingState : std::int32_t {
    ShareOff = 0,
    ShareFailed = 1,
    ShareServeRequested = 2,
    ShareTryingPorts = 3,
    ShareServing = 4,
    ShareJoinRequested = 5,
    ShareConnecting = 6,
    ShareConnectingAgain = 7,
    ShareClient = 8,
    ShareClientOnRequest = 9,
};

class TSendMessageData;

class TNetF {
public:
    TNetF(TNetHost& host, TBoardSettings& settings);
    ~TNetF();
    TNetF(const TNetF&) = delete;
    TNetF& operator=(const TNetF&) = delete;

    // --- engine (Net.cpp) ---
    void InitForBoard(TObj* board);
    void BoardChanged(TObj* board);
    // The page ids the peers last asked for belong to the board before: each is forgotten.
    void ForgetEntryPages();
    // A press on the board while it runs: the first one after a board came shows, on the
    // page-number button, whether the peers' updates pause after the user's actions.
    void NoteFirstInput();
    // The board goes for good (the program ends): the connections close while it still exists,
    // and nothing here refers to it afterwards.
    void BoardClosing();
    // `withPeers`: a job dialled the peers itself; the board serves at once on what it has.
    void StartServing(bool withPeers = false);
    // Joins the server the record names, proving the code.
    void JoinServer(const TNetServerInfo& record, const std::string& code);
    void CloseConnections();
    void Step();
    std::int32_t StatusWord();
    // The board was saved under a new path: the sharing information file this board wrote moves
    // beside it.  False (the old file kept) when the copy could not be written.
    bool SwitchHeldPageFile(const std::string& boardPath);

    std::int32_t SharingState() const { return state_; }
    bool IsServing() const { return state_ == ShareServing; }
    // Rebuilds what seekers find of this board (host, address, connection name, listing) from the
    // machine and the settings, as after the settings dialog's OK.
    void PublishServerInfo();
    bool IsClientConnected() const { return state_ == ShareClient || state_ == ShareClientOnRequest; }
    bool IsActive() const { return state_ == ShareServing || IsClientConnected(); }
    std::int32_t MachineNumber() const { return machine_; }
    TObj* Board() const { return board_; }
    TObj* SendRecorder() const { return sendRecorder_.get(); }
    TObj* ReceiveRecorder() const { return receiveRecorder_.get(); }
    const TNetServerInfo& OwnRecord() const { return own_; }
    TNetServerInfo& OwnRecord() { return own_; }
    std::int32_t ServingPort() const { return own_.port; }

    // The code a joining board must know; a new one at every serving start unless the user typed
    // one.  With a board password the password is the code and this text is empty.
    const std::string& JoinCode() const { return joinCode_; }
    void SetJoinCode(const std::string& code);
    bool BoardPasswordIsCode() const;

    // --- exchange (NetExchange.cpp) ---
    void ServerStep();
    void ExchangeStep();
    // One complete message from a peer of this serving board, or from this board's server, as the
    // receive steps hand it over (a caller with messages from elsewhere, such as the fuzz target,
    // may do the same); what it carries is applied at the end of the next exchange step.  True
    // when the peer is to be dropped.
    bool HandlePeerMessage(TNetClientData& peer, const TNetBuffer& message);
    void HandleServerMessage(const std::vector<std::uint8_t>& message);
    // The hidden recorders that send this board's changes and apply the received ones, unless they
    // are there.
    void CreateRecorders();
    // Stream names asked of the server after a whole board; answered ones begin with "*".
    std::vector<std::string>& RequestedStreams() { return requested_; }

    // The rows the sharing window lists, this machine first.
    std::vector<TNetRow> Rows() const;
    std::int32_t TimeoutSeconds() const;
    // Drops a client of this server: at once when it has been silent too long, else after 'Q'.
    void DropClient(const std::string& address, const std::string& hostName);

    // --- discovery (NetDiscovery.cpp) ---
    // While the sharing window is open this board asks the network once a second for serving
    // boards and lists those that answer.
    void StartDiscovery();
    void StopDiscovery();
    // One 100 ms step of the window's timer; true when the list changed.
    bool DiscoveryStep();
    // Where discovery requests go: the limited broadcast address unless another is given.
    void SetDiscoveryAddress(const std::string& address) { discoveryAddress_ = address; }

    // --- jobs (NetJobs.cpp, NetRequest.cpp) ---
    // A job with its first state (TSendMessageData); it runs from the server step until it ends.
    TSendMessageData& AddJob(const std::string& address, std::int32_t port, std::int32_t firstState);
    std::size_t JobCount() const { return jobs_.size(); }
    // A job is in one of the states first..last.
    bool JobIn(std::int32_t first, std::int32_t last) const;
    // Pages to several machines (31), pages fetched from several (36) or a request that they join
    // this board (17); the send takes its page or board now.
    TSendMessageData& StartManyJob(std::int32_t firstState, std::vector<std::string> targets, bool onePage,
                                   bool replaceAll);
    // The peer number that the next peer will get, less one.
    std::int32_t FreePeerSlot() const;

    // --- peers ---
    std::size_t PeerCount() const;
    const std::vector<std::unique_ptr<TNetClientData>>& Peers() const { return peers_; }
    void QueueObjForSend(TObj& part);
    void UnqueueObjForSend(TObj& part);
    TObj* ReceivingPart() const { return receivingPart_; }
    bool PageHold() const { return pageHold_; }
    void HoldPage();
    void ReleasePageHold();

    // A peer the user confirmed or this run connected to: its requests need no question.
    bool KnownPeer(const std::string& address, std::int32_t port) const;
    void RememberPeer(const std::string& address, std::int32_t port);

    // --- reply buttons and message texts (NetReply.cpp) ---
    // This machine's own "Send,", "Recive," or "Connect," text ("Send" alone unless serving).
    std::string OwnMessageText(const char* verb) const;
    TSharingResult HandleSendMessage(TObj& part, const std::string& text);
    TSharingResult HandleReciveMessage(TObj& part, const std::string& text);
    TSharingResult HandleConnectMessage(TObj& part, const std::string& text);
    // Adds the "送る" button that answers this machine to the shown page, unless one is there.
    void AddReplyButton();
    static bool HasReplyButton(TObj& board);

    // --- the other machines' pointers (NetPointers.cpp) ---
    // A peer's pointer event: board units from the centre, Y upward; the blob names its machine
    // and the page id it was made on.  X of 9999 hides the marker.
    void ApplyRemotePointer(std::int32_t x, std::int32_t y, const TRecArrayData* blob);
    void HideRemotePointers();
    void DrawRemotePointers(TImg& image, const IntRect& clip) const;
    // A machine's own pointer look ("?PointerData." and its machine number): the marker becomes
    // the parts of the board in `data` (none: the usual marker), and the two values are kept.
    void UpdatePointerMarker(std::int32_t machine, std::int32_t first, std::int32_t second,
                             const std::uint8_t* data, std::int32_t length);
    struct TRemotePointer {
        std::int32_t owner = 0;
        std::int32_t x = 9999, y = 9999;
        // The view pixels its marker covers; empty while it is not drawn.
        IntRect drawn;
        // The machine's own marker, drawn centred on the pointer; none: the usual round marker.
        std::shared_ptr<const TImg> marker;
        // The two values that came with the machine's marker.
        std::int32_t first = 0, second = 0;
    };
    const std::vector<TRemotePointer>& RemotePointers() const { return pointers_; }

    // --- the picture behind the page (NetBackImage.cpp) ---
    // Serving: one band of eight of the picture behind the shown page (a camera page's camera, a
    // transparent page's desktop) is compared with what was sent, and what changed goes to the
    // peers that show the page and asked for it.
    void ScanBackImageBand();
    // Client: asks the server for the picture behind the page shown now, once per page.
    void RequestBackImageOnPageChange();
    // Client: a "?BackImage." rectangle of the server's picture (`w` x `h`), or a pointer datum.
    void ApplyBackImageMessage(const std::string& text, const std::uint8_t* data, std::int32_t length,
                               std::int32_t w, std::int32_t h);
    // Client: the part that shows the server's picture behind the page; none before one came.
    TObj* BackImagePart() const;
    // A peer named itself a set-top box.
    bool SetTopBoxPresent() const { return setTopBoxPresent_; }

    // The open board, or pages in it, came from another machine.
    bool BoardFromPeer() const { return boardFromPeer_; }

    // For tests and the benchmark: binds every socket to this local address.
    void SetLocalAddress(const std::string& address) { localAddress_ = address; }

private:
    friend class TNetTransfer;
    friend class TSendMessageData;
    // --- Net.cpp ---
    void TryNextPort();
    void StartConnecting();
    void ClientConnected();
    void DestroyRecorders();
    // What one round of a leave wait found: something still to send, nothing left, or the link
    // to wait on is gone.
    enum class TLeaveRound { Busy, Quiet, Gone };
    // A bounded wait while this board leaves a sharing role: `round` runs every 10 ms, at most
    // 1000 times and for 10 s; the wait ends `tailMs` after the first quiet round, or at once when
    // the link is gone.  From the 100th round on the shared progress shows `caption`.
    void LeaveWait(const char* caption, std::int32_t tailMs, const std::function<TLeaveRound()>& round);
    void FlushClientBeforeLeaving();
    void LeaveClientRole();
    void Fail();
    void WriteSharingInfoFile();
    void DeleteOwnSharingInfoFile();
    std::int64_t Now() const;
    static std::string LocalHostName();

    // --- NetExchange.cpp ---
    void AcceptPeer();
    void ReceivePeer(TNetClientData& peer);
    void HandleProofAnswer(TNetClientData& peer, const std::vector<std::uint8_t>& message);
    void HandleUnprovenMessage(TNetClientData& peer, const std::vector<std::uint8_t>& message);
    // An unproven peer's command longer than the proof, stopped after its first 8 bytes.
    void HandleHeldCommand(TNetClientData& peer);
    // Applies the received change events, stored data and part reloads, in the order they came.
    void ApplyReceived();
    // The question a page or board pushed (or a page asked for) puts to the user; empty for none.
    static std::string PushQuestion(const std::string& from, const std::vector<std::uint8_t>& message);
    // Whether a question for what `peer` asks may be shown now (none open; a peer that did not
    // prove the code at most once a minute, counted from the last question it caused).
    bool MayAsk(const TNetClientData* peer);
    bool MayAsk(const std::string& address, bool proven);
    void Agreed(TNetClientData& peer);
    // The oldest unproven connection of the address, or of all, goes when its cap is reached.
    void MakeRoomForUnproven(const std::string& address);
    std::int64_t ProofDeadlineMs() const;
    // A line about what a machine sent into the program's log (standard error), at most a few a
    // minute per machine.
    void NetLog(const std::string& address, const std::string& text);
    void ForgetOldMachines();
    void HandlePushCommand(TNetClientData* peer, const std::vector<std::uint8_t>& message);
    void ClientReceive();
    void ClientSend();
    void SendOwnEvents();
    void UnpackEvent(const std::uint8_t* message, std::int32_t length);
    void RelayToOthers(TNetClientData& from, const TNetBuffer& message);
    void QueueToPeers(const TNetBuffer& message);
    void QueueOwnEventToPeers(const TNetBuffer& message);
    void QueueToServer(std::vector<std::uint8_t> message);
    void DropPeer(std::size_t slot);
    void ReportUnknownKind(std::int32_t kind);
    void FlushObjSendQueue();
    bool AddressLocked(const std::string& address);
    void SendDiscoveryRequests();
    void StepJobs();
    void StepRemotePointers();
    IntRect PointerViewRect(std::int32_t x, std::int32_t y, const TImg* marker) const;
    TRemotePointer& PointerSlot(std::int32_t owner);
    // The shown part of the board and the view pixels per board pixel; false without a view.
    bool ViewZoom(IntRect& view, double& zx, double& zy) const;
    // The view pixels that show an area of the board (board pixels from its top-left corner).
    IntRect ViewRectOfBoardArea(double left, double top, double right, double bottom) const;
    void InvalidateBackImageRect(const IntRect& r);
    // Holds pages from the peers after a local page change and releases them after the pause.
    void StepPageHold();
    // This serving board stops serving: every peer but `keep` gets the quit command after what was
    // queued for it (only what it already started with `dropQueued`), set-top boxes a leave
    // notice, within a bounded wait; then every job is gone.
    void TellPeersLeaving(const TNetClientData* keep, bool dropQueued);
    void DropBackImage();
    // --- NetRequest.cpp ---
    void AddDialledPeer(platform::TSocket socket, const std::string& address, std::int32_t port,
                        std::int32_t number);
    void HandleConnectionRequest(TNetClientData& peer, const std::vector<std::uint8_t>& message);
    void AcceptConnectionRequest();
    void RedialSilentPeer();
    void ServeAgainFromRequest();
    void BeginServing(std::int32_t port);
    void ReceiveUdp();
    // The serving step's peer side: reading, answering and sending for every peer.
    void ServePeers();
    // Runs one side of the serving step; a fault shows `message` and leaves sharing failed (false).
    bool StepOrFail(const std::function<void()>& step, const char* message);
    void AnswerDiscovery(const TDiscoveryRequest& request, std::uint32_t from);
    bool UdpBudget(std::uint32_t to);
    void SendAddressProbe();
    void TakeOwnAddress(std::string_view rest, std::uint32_t from);
    void FileDeliveryPiece(TDeliveryPiece piece, std::uint32_t from);
    void AssemblePageDelivery(std::uint32_t from);
    void NoteFailedProof(const std::string& address);

    TNetHost& host_;
    TBoardSettings& settings_;
    platform::TSockets sock_;
    TObj* board_ = nullptr;
    std::int32_t state_ = ShareOff;
    std::int32_t machine_ = 0;
    TNetServerInfo own_;
    std::string localAddress_;
    std::vector<std::unique_ptr<TNetClientData>> peers_;
    std::unique_ptr<TObj> sendRecorder_, receiveRecorder_;
    platform::TSocket udp_ = platform::NoSocket;

    // The client's link to its server.
    TFrameReader clientReader_;
    TSendQueue clientSend_;
    std::int64_t lastReceive_ = 0, lastKeepAlive_ = 0, stepTime_ = 0, connectStart_ = 0;
    std::int32_t portIndex_ = -1;
    bool problem_ = false;
    bool receivedActivity_ = false, sentActivity_ = false;
    std::int32_t receivePhase_ = 0, sendPhase_ = 0;
    std::int64_t lastPhaseStep_ = 0;
    std::int32_t lastStatus_ = 0;

    // Join proof.
    std::string joinCode_;
    bool joinCodeTyped_ = false;
    TJoinSecret secret_;
    std::string clientCode_;
    struct TFailures {
        std::int32_t count = 0;
        std::int64_t lockedUntil = 0;
    };
    std::map<std::string, TFailures> failures_;
    std::vector<std::pair<std::string, std::int32_t>> knownPeers_;
    bool asking_ = false;
    // When a question was last put to the user for each machine that did not prove the code.
    std::map<std::string, std::int64_t> askedUnproven_;
    // Lines logged per machine in the current minute: (minute start, lines).
    std::map<std::string, std::pair<std::int64_t, std::int32_t>> logged_;

    // Received, waiting for the end of the exchange step.
    struct TReceivedEvent {
        std::string line;
        std::unique_ptr<TRecArrayData> holder;
    };
    std::vector<TReceivedEvent> events_;
    std::vector<TNetBuffer> storedData_;
    std::vector<std::string> reload_;
    std::vector<std::string> requested_;
    std::string lastRequested_;
    std::vector<TObj*> objSendQueue_;
    std::map<const TObj*, std::int64_t> nextObjSend_;
    TObj* receivingPart_ = nullptr;
    bool pageHold_ = false;
    bool firstInputNoted_ = false;
    std::int32_t deferredPage_ = -1;
    // The page shown at the end of the last exchange step, and when this board last turned a page.
    std::int32_t shownPage_ = -1;
    std::int64_t lastLocalPage_ = 0;
    std::vector<TRemotePointer> pointers_;
    std::int64_t lastPointerTime_ = 0;

    // The picture behind the page.  Serving: the band scanned next, when the last scan ran, what
    // each band last showed, and whether the last scan found a picture.  Client: the part showing
    // the server's picture and the page id it was last asked for.
    std::int32_t backBand_ = 0;
    std::int64_t lastBackScan_ = 0;
    std::array<std::unique_ptr<TImg>, 8> backCopies_;
    bool backSourcePresent_ = false;
    std::unique_ptr<TObj> backImagePart_;
    std::int32_t backRequestedPage_ = -1;
    bool setTopBoxPresent_ = false;

    // Discovery: the reply socket, the boards that answered, and the answers given per address
    // in the current second.
    platform::TSocket replySocket_ = platform::NoSocket, broadcast_ = platform::NoSocket;
    std::int32_t replyPort_ = 0;
    std::int32_t discoveryTicks_ = 0;
    std::vector<TNetRow> found_;
    std::string discoveryAddress_;
    std::map<std::uint32_t, std::pair<std::int64_t, std::int32_t>> answered_;
    // The own-address probe names this instance, so that only its own echo is taken.
    std::string instanceId_;
    // The page delivery being collected: one slot per piece, the bytes held, the last piece's time.
    struct TDeliveryCollection {
        std::vector<std::optional<TDeliveryPiece>> pieces;
        std::size_t bytes = 0;
        std::int32_t held = 0;
        std::int64_t time = 0;
        bool assembled = false;
    };
    TDeliveryCollection delivery_;

    std::vector<std::unique_ptr<TSendMessageData>> jobs_;
    // A connection request the user accepted, carried out once the peers' reading is over.
    struct TRequest {
        TNetClientData* peer = nullptr;
        std::int32_t number = 0, port = 0;
    };
    std::optional<TRequest> request_;

    // Set while a leave wait runs; the engine's steps then run only from the wait itself, not from
    // a tick that the wait's progress dialog lets through.
    bool leaving_ = false;
    bool leaveStepping_ = false;

    bool boardFromPeer_ = false;
    // A board from another machine that is to replace the open one.
    const TObj* pushedBoard_ = nullptr;

    // The sharing information file this board wrote.
    std::string infoFileWritten_;
    std::string infoFilePath_;
};

// The drawing tools' code a pointer event carries instead of a position (X below -15000).
std::optional<std::int32_t> RemotePointerToolCode(std::int32_t x);

// The one engine of the program, set while it exists.
extern TNetF* NetF;

}  // namespace tallisk

/*
 * Connects the sharing engine to the parts of the program that use it through narrow interfaces.
 * One adapter object implements six service interfaces and passes their calls on to a single
 * TNetF, so callers of different interfaces see the same sharing state. TNetInstallation builds
 * the engine, then the adapter over it, and InstallInto registers that adapter once for each
 * interface. The installation owns both objects and must stay alive as long as a service may still
 * be called.
 */
#include "net/NetStartup.h"

#include "board/BoardNeighbours.h"
#include "kinds/ExeServices.h"
#include "kinds/TextObjData.h"
#include "net/Net.h"
#include "parts/Services.h"
#include "recording/RecordingNeighbours.h"
#include "run/RunNeighbours.h"

namespace tallisk {

// TExeSharing has no section below. Since this class is instantiated, whatever that interface
// leaves abstract is answered by an override listed under another one, so check all six bases
// before changing a signature.
class TNetLinks final : public TNetServices,
                        public TRecordingNet,
                        public TRunSharing,
                        public TBoardNetServices,
                        public TExeSharing,
                        public TTextShareServices {
public:
    explicit TNetLinks(TNetF& net) : net_(net) {}

    // --- TNetServices ---
    bool Exists() override { return true; }
    TObj* ReceiveRecorder() override { return net_.ReceiveRecorder(); }
    std::int32_t MachineNumber() override { return net_.MachineNumber(); }
    bool IsClientConnected() override { return net_.IsClientConnected(); }
    // Hands out a pointer to the engine's own list, not a copy: what the caller changes, the
    // engine sees.
    std::vector<std::string>* PendingReceived() override { return &net_.RequestedStreams(); }
    void ReceiveStep() override { net_.ServerStep(); }
    void SendStep() override { net_.ExchangeStep(); }
    void CloseConnections() override { net_.CloseConnections(); }
    TObj* SharedScreenPart() override { return net_.BackImagePart(); }

    // --- TRecordingNet ---
    bool SharingActive() override { return net_.IsActive() && net_.SendRecorder(); }
    TObj* SendRecorder() override { return net_.SendRecorder(); }
    TObj* ReceivingPart() override { return net_.ReceivingPart(); }
    bool PageHold() override { return net_.PageHold(); }
    // The same hold as PageHold and UpdatesPaused: one flag of the engine answers all three.
    bool ReceiveHold() override { return net_.PageHold(); }
    void ReleasePageHold() override { net_.ReleasePageHold(); }
    void QueueObjForSend(TObj& part) override { net_.QueueObjForSend(part); }
    void UnqueueObjForSend(TObj& part) override { net_.UnqueueObjForSend(part); }
    void DrawRemotePointers(TImg& image, const IntRect& clip) override {
        net_.DrawRemotePointers(image, clip);
    }

    // --- TRunSharing ---
    TSharingResult RequestSend(TObj& part, const std::string& text) override {
        return net_.HandleSendMessage(part, text);
    }
    TSharingResult RequestReceive(TObj& part, const std::string& text) override {
        return net_.HandleReciveMessage(part, text);
    }
    TSharingResult RequestConnect(TObj& part, const std::string& text) override {
        return net_.HandleConnectMessage(part, text);
    }
    bool Sharing() override { return net_.IsActive(); }
    // The scripts of a board or page that came from another machine reach no machine unasked.
    bool KnownPeer(const std::string& address, std::int32_t port) override {
        // While the board came from a peer the answer is false, even for a machine the engine
        // knows.
        return !net_.BoardFromPeer() && net_.KnownPeer(address, port);
    }

    // --- TBoardNetServices ---
    std::int32_t StatusWord() override { return net_.StatusWord(); }
    bool UpdatesPaused() override { return net_.PageHold(); }
    void SwitchHeldPageFile(const std::string& boardPath) override { net_.SwitchHeldPageFile(boardPath); }

    // --- TTextShareServices ---
    TObj* ApplyingPart() override { return net_.ReceivingPart(); }

private:
    TNetF& net_;
};

// Members are built in the order the header declares them, so engine_ exists when links_ takes a
// reference to it, and it is destroyed after links_. Swapping the declarations would dereference
// an empty pointer here.
TNetInstallation::TNetInstallation(TNetHost& host, TBoardSettings& settings)
    : engine_(std::make_unique<TNetF>(host, settings)), links_(std::make_unique<TNetLinks>(*engine_)) {}

// Defined here because the header only forward declares TNetF and TNetLinks, and unique_ptr needs
// the complete types to delete them.
TNetInstallation::~TNetInstallation() = default;

// The explicit template argument picks the interface, as the adapter derives from all of them. A
// further interface needs both a base class above and a line here.
void TNetInstallation::InstallInto(platform::ServiceInstallations& services) {
    services.Install<TNetServices>(*links_);
    services.Install<TRecordingNet>(*links_);
    services.Install<TRunSharing>(*links_);
    services.Install<TBoardNetServices>(*links_);
    services.Install<TExeSharing>(*links_);
    services.Install<TTextShareServices>(*links_);
}

}  // namespace tallisk

#pragma once
// TSendMessageData: one errand of the sharing over a short-lived connection of its own — the shown
// page sent to or fetched from one machine, pages sent to or fetched from several machines with
// progress, or a request that another machine join this one.  The engine steps every job once a
// tick; a job never waits on its socket.
#include <cstdint>
#include <string>
#include <vector>

#include "net/NetClientData.h"
#include "platform/Sockets.h"

namespace tallisk {

class TNetF;

// Where a set-top box takes the notice that the board it showed stops serving.
constexpr std::int32_t kSetTopBoxPort = 50230;
// The notice: "STB " and six bytes.
constexpr std::uint8_t kSetTopBoxLeaveNotice[10] = {'S', 'T', 'B', ' ', 0, 1, 0, 1, 0, 0};

class TSendMessageData {
public:
    // First states name the kind of job; 3, 4 and 5 end a job at its next step.
    enum TJobState : std::int32_t {
        JobSetTopBoxNotice = 2,
        JobDone = 3,
        JobFailed = 4,
        JobTimedOut = 5,
        JobConnectRequest = 17,
        JobSendPage = 21,
        JobReceivePage = 25,
        JobSendMany = 31,
        JobSentMany = 35,
        JobReceiveMany = 36,
        JobReceivedMany = 42,
    };

    TSendMessageData(TNetF& net, std::string address, std::int32_t port, std::int32_t firstState);
    ~TSendMessageData();
    TSendMessageData(const TSendMessageData&) = delete;
    TSendMessageData& operator=(const TSendMessageData&) = delete;

    // One step; false when the job is finished and may be destroyed.
    bool Step();
    bool HasSocket() const { return socket_ != platform::NoSocket; }
    std::int32_t State() const { return state_; }
    bool Failed() const { return state_ == JobFailed || state_ == JobTimedOut || failed_; }
    bool IsSetTopBoxNotice() const { return state_ == JobSetTopBoxNotice || state_ == 15 || state_ == 16; }
    // The job is sending to several machines (31..34) or receiving from one (25..29).
    bool SendingToMany() const { return state_ >= 31 && state_ <= 34; }
    bool ReceivingOne() const { return state_ >= 25 && state_ <= 29; }
    const std::string& Address() const { return address_; }
    std::int32_t Port() const { return port_; }
    std::int32_t Errors() const { return errors_; }
    std::int32_t Sent() const { return targetIndex_ - errors_; }
    // Ends the job at its next step.
    void Stop() { state_ = JobDone; }

    // Entries "address:port" for the jobs over several machines.
    std::vector<std::string> targets;
    bool onePage = false;
    bool replaceAll = false;
    // Ends with no error: the window that started it may close by itself.
    bool closeWhenDone = false;
    std::int64_t startTime = 0;

private:
    void Connect(std::int32_t nextState);
    void Close();
    bool Elapsed(std::int64_t ms) const;
    bool TakeTarget();
    std::string StepText(const char* ending) const;
    std::string TargetText() const;
    std::int32_t Percent() const;
    void Progress(const std::string& text, std::int32_t percent);
    void Log(const std::string& text);
    void Summary(bool sending);
    // Sends what the socket takes; -1 on an error, 1 when all went, 0 while some is left.
    std::int32_t Send();
    // Reads the answer to a page request; 1 with a page push in `answer_`, 0 waiting, -1 failed.
    std::int32_t ReadAnswer();
    bool InsertAnswer();
    void StepSetTopBoxNotice();
    void StepConnectRequest();
    void StepSendPage();
    void StepReceivePage();
    void StepSendMany();
    void StepReceiveMany();
    std::int32_t DefaultPort() const;

    TNetF& net_;
    std::string address_;
    std::int32_t port_ = 0;
    // The port a connection request actually dialled.
    std::int32_t dialled_ = 0;
    platform::TSocket socket_ = platform::NoSocket;
    std::int64_t stepTime_ = 0;
    TSendQueue out_;
    std::size_t messageLength_ = 0;
    TFrameReader in_;
    std::vector<std::uint8_t> answer_;
    std::int32_t targetIndex_ = 0;
    std::int32_t errors_ = 0;
    std::int32_t state_ = 0;
    bool failed_ = false;
};

}  // namespace tallisk

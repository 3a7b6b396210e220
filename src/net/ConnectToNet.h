#pragma once
// Web fetches.  A script's "@httpget" loads a page's text into a part's data lines without
// stopping the board: one worker thread fetches, the main thread's 100 ms timer applies the
// result.  A dropped link is downloaded into a file while the user waits under the progress
// dialog.  Every transfer speaks http or https only, verifies the server's certificate and host,
// and is bounded in time and size.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "files/LinkServices.h"
#include "machine/BoardCommandServices.h"

namespace tallisk {

namespace platform {
class Timer;
}
class TObj;

// Enables the main-thread timer that collects a worker's results, made on first use (the window
// system's timers exist only once the program runs).
void EnableCollectTimer(std::unique_ptr<platform::Timer>& timer, int intervalMs, std::function<void()> step);

// --- the reply's text ---

enum class THttpCharset { Utf8, ShiftJis, EucJp };

// The character set of a reply, from its raw bytes: a "charset=UTF-8" before "</head>" wins;
// else "charset=Shift_JIS", then "charset=EUC-JP" before "</head>"; else UTF-8.  Without
// "</head>" the declarations count wherever they stand.
THttpCharset DecideHttpCharset(std::string_view body);
// The reply as UTF-8 text, cut at the first zero byte; what cannot be decoded becomes U+FFFD.
std::string DecodeHttpReply(std::string_view body);
// Lines as a text list takes them: CR, LF and CR LF end a line; a break at the very end adds none.
std::vector<std::string> SplitReplyLines(std::string_view text);
// Percent-encodes what may not stand in a URL (blanks, controls, bytes above 0x7F); the URL's own
// punctuation and existing escapes stay.
std::string EncodeHttpUrl(std::string_view url);

// --- one transfer ---

struct THttpGetOptions {
    THttpFetchLimits Limits;
    // Set from another thread, it ends the transfer as a failure within about a second.
    const std::atomic<bool>* Cancel = nullptr;
    // Takes each piece of the body; false ends the transfer as a failure.
    std::function<bool(std::string_view)> Sink;
    // Bytes arrived so far and the announced total (0 when unknown); from the transferring thread.
    std::function<void(std::int64_t done, std::int64_t total)> Progress;
};
// A GET of an http or https URL (redirects within those, at most five).  True when the whole body
// arrived with a success status within the limits.  libcurl lives in the web module
// (net/WebTransfer.h); without it every transfer fails.
bool HttpGet(const std::string& url, const THttpGetOptions& options);

// --- the script fetches ---

// A fetch's lines into the part: a table's cells, else its data lines, which fire the data event
// when they change.
void PutHttpLines(TObj& part, std::vector<std::string> lines);

class TConnectToNetF final : public TScriptHttp {
public:
    TConnectToNetF();
    ~TConnectToNetF() override;
    TConnectToNetF(const TConnectToNetF&) = delete;
    TConnectToNetF& operator=(const TConnectToNetF&) = delete;

    void ScriptHttpGet(TObj& part, const std::string& url, const THttpFetchLimits& limits) override;
    // Ends a transfer in progress as a failure, stops the worker and waits for it; later fetches
    // start a new one.
    void StopScriptHttp();
    // The timer's step on the main thread: a finished result goes into its part while the part is
    // still on the open board, and the slot is freed for the next one.
    void Timer2Timer();
    // Waits until a result waits in the slot or `ms` pass; true when one waits.
    bool WaitForResult(int ms);
    // The board results are applied to: the main window's open board unless given.
    std::function<TObj*()> OpenBoard;
    // Whether the open board, or pages in it, came from another machine: its scripts then reach
    // an address only once the user allowed it (the sharing's answer unless given).
    std::function<bool()> BoardFromPeer;

private:
    struct Request {
        std::string Url;
        TObj* Part = nullptr;
        THttpFetchLimits Limits;
    };
    void Execute();
    // For a board from another machine: whether the user allows fetches from the URL's site,
    // asked once per site and board.
    bool AllowedFromPeer(const std::string& url);

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Request> pending_;
    std::vector<std::string> resultLines_;
    // The flag of the one-entry result slot: set after the text, cleared after it was taken.
    std::atomic<TObj*> resultPart_{nullptr};
    std::atomic<bool> running_{false};
    std::atomic<bool> cancel_{false};
    std::thread worker_;
    std::unique_ptr<platform::Timer> timer2_;
    // The sites the user answered for, and the board the answers belong to.
    std::map<std::string, bool> peerAnswers_;
    const TObj* answersBoard_ = nullptr;
};

// --- downloads ---

// Downloads the URL into `path` through a temporary file beside it, renamed over the target only
// when the whole reply arrived.  `cancel` ends it as a failure.  The cap is 64 MB.
bool HttpDownloadToFile(const std::string& url, const std::string& path, const std::atomic<bool>* cancel,
                        const std::function<void(std::int64_t done, std::int64_t total)>& progress = nullptr);

// The download of dropped links: off the main thread, the main thread waiting under the shared
// progress dialog, whose cancel button ends the transfer.
class THttpDownloads final : public TUrlDownload {
public:
    bool DownloadUrlToFile(const std::string& url, const std::string& path) override;
};

}  // namespace tallisk

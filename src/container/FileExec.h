#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/DesktopWindows.h"
#include "platform/Launch.h"

namespace tallisk {

namespace platform {
class Clock;
}

// How a launch goes: decided at launch time by what the file is, or as the user confirmed it (open
// with the desktop's application, or start as a program), whatever the file has become meanwhile.
enum class TLaunchHow { Decide, Open, Start };

// Opens a file with the application for it, or starts a program with a parameter text split
// into arguments (never through a shell).  Refuses ".dll" and ".sys" silently; the file "*"
// opens the folder named by the parameters.  Returns the Japanese failure text for the user,
// empty when the launch went through or nothing was launched.
std::string LaunchFile(const std::string& file, const std::string& parameters);
// The same with the desktop's windows given: the launch thread takes them when it starts.
std::string LaunchFile(const std::string& file, const std::string& parameters,
                       platform::DesktopWindows& windows, TLaunchHow how = TLaunchHow::Decide);

// The folder window of "*" launches: the window of the last folder opened is brought back to the
// front while it is still shown, instead of opening the folder again.  Where the window manager
// does not list its windows, every launch opens the folder.  Used from the launch thread and the
// main thread alike.
class TFolderWindow {
public:
    using Opener = std::function<platform::LaunchError(const std::string& folder)>;

    // Opens `folder` through `open`, or brings back the window it opened last time.  A new window
    // is the one that comes to the front after the opener ran and stays there for 100 ms; it is
    // looked for 100 times, 100 ms apart (on `clock`), and kept in front of the board.
    platform::LaunchError Open(const std::string& folder, platform::DesktopWindows& windows,
                               platform::Clock& clock, const Opener& open);
    // The window remembered for the last folder; 0 when none.
    platform::WindowId Remembered() const;

private:
    mutable std::mutex mutex_;
    std::string folder_;
    platform::WindowId window_ = 0;
};

// The main window's folder window: one for the whole program, whichever thread launches.
TFolderWindow& ProgramFolderWindow();

// True for a web or mail link: a scheme of at least two characters before the first colon
// ("http://...", "mailto:..."; "C:\\..." is a drive, not a scheme).
bool IsWebLink(const std::string& text);

// The launch that the launch thread runs; LaunchFile unless another is installed (the run engine
// may install a fuller one, tests a scripted one).  Null goes back to LaunchFile.  Install it
// only while no launch thread runs.
using LaunchService =
    std::function<std::string(const std::string& file, const std::string& parameters, TLaunchHow how)>;
void SetLaunchService(LaunchService service);

// One launch on a thread of its own.  The thread writes only its error text and then drops the
// running flag; the owner reads the text only after it has seen the flag drop.
class TFileExecTh {
public:
    TFileExecTh() = default;
    // Waits for a body still running: a thread is never freed while it runs.
    ~TFileExecTh();
    TFileExecTh(const TFileExecTh&) = delete;
    TFileExecTh& operator=(const TFileExecTh&) = delete;

    std::string FileName;
    std::string Parameters;
    TLaunchHow How = TLaunchHow::Decide;
    // Empty, or the launch's failure text once the thread has finished.
    std::string ErrorText;

    // Runs the launch service with the two texts on the thread.
    void Start();
    bool Running() const { return running_.load(std::memory_order_acquire); }
    void WaitFor();

private:
    void Execute(const LaunchService& service);

    std::atomic<bool> running_{true};
    std::thread thread_;
};

// The queue of launches that the block cache module serves from its timer step: pairs of file
// and parameters, run one at a time on a TFileExecTh.
class TLaunchQueue {
public:
    TLaunchQueue() = default;
    ~TLaunchQueue();
    TLaunchQueue(const TLaunchQueue&) = delete;
    TLaunchQueue& operator=(const TLaunchQueue&) = delete;

    // Appends the pair unless the file is queued already (compared without regard to case): only
    // the first pending launch of a program counts, so a board cannot pile up copies of the
    // program.  A pair stays queued while its launch runs, so the same file cannot start twice
    // meanwhile.  `how` is carried to the launch.
    void QueueLaunch(const std::string& file, const std::string& parameters,
                     TLaunchHow how = TLaunchHow::Decide);
    // One step: starts the first pair when no launch runs, or collects a finished launch (showing
    // its failure text) and takes its pair off the queue.  The next pair starts on a later step.
    void Step();
    // Empties the queue and waits for a launch still running.
    void End();

    // The queue as file, parameters, file, parameters...
    const std::vector<std::string>& Entries() const { return entries_; }
    bool HasThread() const { return thread_ != nullptr; }
    bool LaunchRunning() const { return thread_ && thread_->Running(); }

private:
    std::vector<std::string> entries_;
    std::vector<TLaunchHow> hows_;
    std::unique_ptr<TFileExecTh> thread_;
};

}  // namespace tallisk

/*
 * Opens files, links and folders, or starts programs, one queued request at a time, each on its
 * own thread so that the caller's step does not wait. A request enters the queue, a step hands its
 * first pair to a thread object, the thread runs the installed service or LaunchFile, and a later
 * step collects the failure text and shows it. LaunchFile picks the way to launch and turns an
 * error code into that text. The thread and its owner share the text and an atomic flag; the
 * remembered folder window has a mutex, as different threads may ask for it.
 */
#include "container/FileExec.h"

#include <algorithm>
#include <utility>

#include "common/MsgBox.h"
#include "common/TextHelpers.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Launch.h"

namespace tallisk {
namespace {

using platform::LaunchError;

// With the wait below, the search for a new folder window lasts about 100 x 100 ms = 10 s when
// none appears, and longer when candidates come to the front but do not stay.
constexpr int kFolderWindowTries = 100;
constexpr int kFolderWindowWaitMs = 100;

LaunchService& InstalledService() {
    static LaunchService service;
    return service;
}

// A dot counts only in the last path component: "/a.b/run" has no extension, while "/a/X.DLL"
// gives ".dll".
std::string LowerExtension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return {};
    std::string ext = path.substr(dot);
    for (char& c : ext) c = LowerAscii(c);
    return ext;
}

}  // namespace

TFolderWindow& ProgramFolderWindow() {
    static TFolderWindow window;
    return window;
}

// The first colon must be at index 2 or later, with a letter first and then letters, digits, '+',
// '-' or '.'. So "/tmp/a:b" fails at its slash, but "localhost:80" passes as a link.
bool IsWebLink(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = LowerAscii(text[i]);
        const bool letter = c >= 'a' && c <= 'z';
        if (i == 0 ? !letter : !(letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
            return false;
    }
    return true;
}

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Parameters matter only to an executable; for a document they are dropped.
LaunchError OpenOrStart(const std::string& path, const std::string& parameters) {
    if (platform::IsExecutableFile(path))
        return platform::StartProgram(path, platform::SplitArguments(parameters));
    return platform::OpenWithDefaultApplication(path);
}

LaunchError Launch(const std::string& file, const std::string& parameters, platform::DesktopWindows& windows,
                   TLaunchHow how) {
    // What the user confirmed is carried out, not decided again.
    if (how == TLaunchHow::Open) return platform::OpenWithDefaultApplication(file);
    if (how == TLaunchHow::Start) return platform::StartProgram(file, platform::SplitArguments(parameters));
    // The folder of the parameters, in the file manager.
    if (file == "*")
        return ProgramFolderWindow().Open(parameters, windows, platform::CurrentClock(),
                                          platform::OpenWithDefaultApplication);
    // Existence is tested before the link form, so that an existing path such as "notes:1/a",
    // whose start reads like a scheme, is still treated as a file.
    const bool exists = platform::FileExists(file) || platform::DirectoryExists(file);
    if (!exists && IsWebLink(file)) return platform::OpenWithDefaultApplication(file);
    // A bare name is a program on PATH, never a file of whatever folder the program runs in.
    if (file.find('/') == std::string::npos)
        return platform::StartProgram(file, platform::SplitArguments(parameters));
    if (exists) return OpenOrStart(file, parameters);
    // Only a missing path with a slash gets here. For "/a/b" the error is NotFound when "/a"
    // exists, PathNotFound when it does not.
    return platform::DirectoryExists(FolderOf(file)) ? LaunchError::NotFound : LaunchError::PathNotFound;
}

// Null means there is nothing to report, and LaunchFile treats it as success; a new error value
// needs its own case here or its failure stays silent.
const char* Reason(LaunchError error) {
    switch (error) {
        case LaunchError::None:
            return nullptr;
        case LaunchError::NoResources:
            return "システムに､ メモリまたはリソースが足りません。";
        case LaunchError::NotFound:
            return "指定されたファイルが見つかりませんでした。";
        case LaunchError::PathNotFound:
            return "指定されたパスが見つかりませんでした。";
        case LaunchError::BadFormat:
            return ".EXEファイルが無効です (Win32 .EXEではないか､ .EXEイメージ内のエラーです)。";
        case LaunchError::Busy:
            return "共有違反が発生しました。";
        case LaunchError::NoApplication:
            return "指定されたファイル名拡張子には､ アプリケーションが関連付けられていません。";
        case LaunchError::Failed:
            return "ファイル名の関連付けが不完全､ または無効です。";
    }
    return nullptr;
}

}  // namespace

std::string LaunchFile(const std::string& file, const std::string& parameters) {
    return LaunchFile(file, parameters, platform::CurrentDesktopWindows());
}

std::string LaunchFile(const std::string& file, const std::string& parameters,
                       platform::DesktopWindows& windows, TLaunchHow how) {
    if (file.empty()) return {};
    const std::string ext = LowerExtension(file);
    // This runs before `how` is looked at, so even a confirmed Open or Start is refused, and the
    // caller gets the same empty text as for success.
    if (ext == ".dll" || ext == ".sys") return {};
    const LaunchError error = Launch(file, Trim(parameters), windows, how);
    const char* reason = Reason(error);
    if (!reason) return {};
    // A folder is named as what failed to open; "*" only marks the request.
    if (file == "*")
        return std::string("子プロセスの起動に失敗しました。\r\n") +
               (error == LaunchError::NoApplication ? "フォルダを開くアプリケーションがありません。" : reason) +
               "\r\r" + "ﾌｫﾙﾀﾞ名 : " + Trim(parameters);
    return std::string("子プロセスの起動に失敗しました。\r\n") + reason + "\r\r" + "ﾌｧｲﾙ名 : " + file + "\r" +
           "引数   : " + parameters;
}

LaunchError TFolderWindow::Open(const std::string& folder, platform::DesktopWindows& windows,
                                platform::Clock& clock, const Opener& open) {
    {
        std::unique_lock lock(mutex_);
        // Only the window of the same folder: another folder asked for is another window.
        const platform::WindowId known = folder == folder_ ? window_ : 0;
        // The mutex is not held during window calls, the opener or the sleeps, so Remembered() on
        // another thread does not wait for them.
        lock.unlock();
        if (known != 0) {
            if (windows.IsVisible(known)) {
                windows.BringToFront(known);
                return LaunchError::None;
            }
            lock.lock();
            // Another thread may have stored a newer window while the lock was released; only the
            // one found hidden is forgotten.
            if (window_ == known) window_ = 0;
        }
    }
    if (!windows.Available()) return open(folder);
    // Both the window list and the active window are taken before the opener runs; taken later,
    // they could already hold the new window, which would then never count as new.
    const std::vector<platform::WindowId> before = windows.ClientWindows();
    const platform::WindowId noted = windows.ActiveWindow();
    const LaunchError result = open(folder);
    // Nothing opened: no window to wait for.
    if (result != LaunchError::None) return result;
    for (int i = 0; i < kFolderWindowTries; ++i) {
        const platform::WindowId front = windows.ActiveWindow();
        if (front != 0 && front != noted && std::find(before.begin(), before.end(), front) == before.end()) {
            clock.SleepMs(kFolderWindowWaitMs);
            // A window that was in front only briefly, such as a splash screen, fails this second
            // look and the search goes on. If no window ever passes, the remembered folder and
            // window stay as they were and the launch still counts as successful.
            if (windows.ActiveWindow() == front) {
                {
                    const std::lock_guard lock(mutex_);
                    folder_ = folder;
                    window_ = front;
                }
                windows.BringToFront(front);
                break;
            }
        }
        clock.SleepMs(kFolderWindowWaitMs);
    }
    return result;
}

platform::WindowId TFolderWindow::Remembered() const {
    const std::lock_guard lock(mutex_);
    return window_;
}

void SetLaunchService(LaunchService service) { InstalledService() = std::move(service); }

TFileExecTh::~TFileExecTh() { WaitFor(); }

void TFileExecTh::Start() {
    // A second call does nothing until WaitFor has joined the first thread.
    if (thread_.joinable()) return;
    // The thread gets its own copy, so installing another service affects later starts only.
    LaunchService service = InstalledService();
    // The desktop's windows are taken here, on the thread that installs them.
    if (!service)
        service = [&windows = platform::CurrentDesktopWindows()](
                      const std::string& file, const std::string& parameters, TLaunchHow how) {
            return LaunchFile(file, parameters, windows, how);
        };
    // Set before the thread exists; set afterwards, it could overwrite the false that a quick
    // launch had already stored, and the owner would wait forever.
    running_.store(true, std::memory_order_release);
    thread_ = std::thread([this, service = std::move(service)] { Execute(service); });
}

void TFileExecTh::WaitFor() {
    if (thread_.joinable()) thread_.join();
}

void TFileExecTh::Execute(const LaunchService& service) {
    std::string result;
    try {
        result = service(FileName, Parameters, How);
    } catch (...) {
        // Nothing may escape a thread body; a launch that threw has launched nothing.
        result.clear();
    }
    ErrorText = std::move(result);
    // This must stay after the text is stored: the release here pairs with the acquire in
    // Running(), so an owner that sees false also sees the whole text.
    running_.store(false, std::memory_order_release);
}

TLaunchQueue::~TLaunchQueue() { End(); }

void TLaunchQueue::QueueLaunch(const std::string& file, const std::string& parameters, TLaunchHow how) {
    // Files sit at the even indexes, so a parameter text is never compared; a repeated file is
    // dropped even when its parameters differ.
    for (std::size_t i = 0; i < entries_.size(); i += 2)
        if (EqualsIgnoringCase(entries_[i], file)) return;
    entries_.push_back(file);
    entries_.push_back(parameters);
    hows_.push_back(how);
}

void TLaunchQueue::Step() {
    if (thread_) {
        if (thread_->Running()) return;
        thread_->WaitFor();
        if (!thread_->ErrorText.empty()) {
            const std::string text = std::move(thread_->ErrorText);
            thread_->ErrorText.clear();
            ShowErrorBox(text);
        }
        if (entries_.size() >= 2) {
            // Two texts and one `how` leave together, which keeps hows_[i] matched to entries_[2 *
            // i]: with a, pa, b, pb queued, b, pb and b's `how` move to the front.
            entries_.erase(entries_.begin(), entries_.begin() + 2);
            hows_.erase(hows_.begin());
        }
        thread_.reset();
        return;
    }
    if (entries_.size() < 2) return;
    thread_ = std::make_unique<TFileExecTh>();
    // The thread reads these fields without a lock, so they are filled in before Start and left
    // alone while it runs.
    thread_->FileName = entries_[0];
    thread_->Parameters = entries_[1];
    thread_->How = hows_.front();
    thread_->Start();
}

void TLaunchQueue::End() {
    entries_.clear();
    hows_.clear();
    // Destroying the thread object joins it, so this can block for as long as the launch takes,
    // including a folder window search; its failure text is discarded unseen.
    thread_.reset();
}

}  // namespace tallisk

/*
 * Starts an outside program to show a presentation file, then finds that program's window to
 * raise, minimise, page or close it. OpenPresentationLink keeps the id of the process it started,
 * and FindLinkedAppWindow looks for a visible window of that process or a descendant, so the other
 * methods depend on an open that succeeded. Showing, paging and closing act only while LinkMode
 * marks a link as open. A window minimised by ShowLinkedApp is remembered, so that showing or
 * closing it later needs no search.
 */
#include "mainwindow/PresentationLink.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "common/MsgBox.h"
#include "platform/Launch.h"
#include "platform/WindowControl.h"

namespace tallisk {

namespace {

constexpr std::array<const char*, 9> kPresentationExtensions = {
    ".ppt", ".pptx", ".pptm", ".pot", ".potx", ".potm", ".pps", ".ppsx", ".ppsm"};
// Between the two looks for the program's window.
constexpr std::int32_t kSecondLookWait = 100;

// A dot before the last slash belongs to a folder: "/a.b/talk" gives an empty result,
// "/a/TALK.PPTX" gives ".pptx". Only A to Z are lowered, so other bytes of the name pass
// unchanged.
std::string LowerExtension(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return ext;
}

TPresentationLinkF::THost DesktopHost() {
    TPresentationLinkF::THost host;
    host.PresentationProgram = [] { return platform::FindProgramOnPath("soffice"); };
    return host;
}

}  // namespace

TPresentationLinkF::TPresentationLinkF() : host_(DesktopHost()) {}

// The given host may leave callbacks empty; each is tested before it is called.
TPresentationLinkF::TPresentationLinkF(THost host) : host_(std::move(host)) {}

// Expects the extension in lower case with its dot. While the host reports a sharing client
// nothing matches, so OpenPresentationLink starts no program.
bool TPresentationLinkF::IsPresentationExt(const std::string& extension) const {
    if (host_.SharingClient && host_.SharingClient()) return false;
    return std::find(kPresentationExtensions.begin(), kPresentationExtensions.end(), extension) !=
           kPresentationExtensions.end();
}

void TPresentationLinkF::OpenPresentationLink(const std::string& name) {
    // Closing comes before the resets: CloseLink does nothing once LinkMode is 0, and its search
    // needs the old StartedProcess.
    if (LinkMode != 0) CloseLink();
    LinkMode = 0;
    LinkedWindow = 0;
    StartedProcess = 0;
    if (name == "*" || !IsPresentationExt(LowerExtension(name))) return;
    // The presentation program shows the file as a slide show; without it the desktop's opener
    // shows it as it can.  Both get the file as one argument, never through a shell.
    const std::string program = host_.PresentationProgram ? host_.PresentationProgram() : std::string();
    int pid = 0;
    if (!program.empty() && platform::StartProgramKeepingId(program, {"--nologo", "--norestore", "--show", name},
                                                            pid) == platform::LaunchError::None)
        LinkMode = 1;
    // Reached also when the presentation program was found but did not start.
    if (LinkMode == 0 && platform::StartProgramKeepingId("xdg-open", {name}, pid) == platform::LaunchError::None)
        LinkMode = 1;
    if (LinkMode == 0) {
        ShowErrorBox(name +
                     " ﾌｧｲﾙの読み込みに失敗しました。\nﾌｧｲﾙをﾀﾞﾌﾞﾙｸﾘｯｸして単体で開けるかどうかを確認下さい。");
        return;
    }
    // Set only after a successful start; after a failure it stays 0 and window searches find
    // nothing.
    StartedProcess = pid;
}

void TPresentationLinkF::CloseLink() {
    if (LinkMode == 0) return;
    if (LinkMode == 1) {
        if (MinimizedLinkedWindow) {
            LinkedWindow = MinimizedLinkedWindow;
            MinimizedLinkedWindow = 0;
        } else {
            LinkedWindow = FindLinkedAppWindow(false);
        }
        if (LinkedWindow && platform::CurrentDesktopWindows().IsVisible(LinkedWindow))
            platform::CurrentWindowControl().CloseWindow(LinkedWindow);
    }
    LinkMode = 0;
    LinkedWindow = 0;
}

// With presentationOnly set, an unsuccessful search is repeated once after 100 ms on a fresh
// window list; the flag does not filter the windows. Returns 0 when nothing is found.
platform::WindowId TPresentationLinkF::FindLinkedAppWindow(bool presentationOnly) {
    if (LinkMode < 0 || StartedProcess <= 0) return 0;
    platform::DesktopWindows& desktop = platform::CurrentDesktopWindows();
    platform::WindowControl& control = platform::CurrentWindowControl();
    const std::int64_t own = ::getpid();
    for (int pass = 0; pass < (presentationOnly ? 2 : 1); ++pass) {
        const std::vector<platform::WindowId> windows = desktop.ClientWindows();
        // The newest window of the program: a splash or a starting window comes before its slides.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            const std::int64_t pid = control.WindowProcess(*it);
            // Leaves out windows without a usable process id and the board's own; the upper bound
            // keeps the cast to int below from changing the value.
            if (pid <= 0 || pid == own || pid > 0x7FFFFFFF) continue;
            if (!platform::ProcessDescendsFrom(static_cast<int>(pid), StartedProcess)) continue;
            if (desktop.IsVisible(*it)) return *it;
        }
        if (pass == 0 && presentationOnly && host_.Wait) host_.Wait(kSecondLookWait);
    }
    return 0;
}

void TPresentationLinkF::ShowLinkedApp(bool show) {
    if (LinkMode != 1) return;
    platform::DesktopWindows& desktop = platform::CurrentDesktopWindows();
    if (show) {
        if (MinimizedLinkedWindow) {
            LinkedWindow = MinimizedLinkedWindow;
            MinimizedLinkedWindow = 0;
        }
        if (!LinkedWindow) LinkedWindow = FindLinkedAppWindow(false);
        if (LinkedWindow && desktop.IsVisible(LinkedWindow)) desktop.BringToFront(LinkedWindow);
        return;
    }
    // A second hide keeps the window already remembered instead of searching again and replacing
    // it.
    if (MinimizedLinkedWindow) return;
    LinkedWindow = FindLinkedAppWindow(false);
    if (!LinkedWindow || !desktop.IsVisible(LinkedWindow)) return;
    MinimizedLinkedWindow = LinkedWindow;
    platform::CurrentWindowControl().MinimizeWindow(LinkedWindow);
}

// Returns true only once the key press was accepted. Five tries with 40 ms after each failure:
// success on the third comes after about 80 ms of waiting, giving up after about 200.
bool TPresentationLinkF::PageDownLinkedWindow() {
    if (LinkMode != 1) return false;
    LinkedWindow = FindLinkedAppWindow(false);
    if (!LinkedWindow) return false;
    platform::CurrentDesktopWindows().BringToFront(LinkedWindow);
    // The window manager activates the window on its own time; the key waits for it, and goes
    // nowhere when another window is in front by then.
    for (int tries = 0; tries < 5; ++tries) {
        if (platform::CurrentWindowControl().PressPageDown(LinkedWindow)) return true;
        if (host_.Wait) host_.Wait(40);
    }
    return false;
}

}  // namespace tallisk

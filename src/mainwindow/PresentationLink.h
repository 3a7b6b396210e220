#pragma once
// The link to a presentation shown by another program behind the translucent board: the program is
// started for the file, its window is the one whose process is the started one (or descends from
// it), and only that window is hidden, shown, paged and closed.  No other program's window is ever
// touched.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/DesktopWindows.h"

namespace tallisk {

class TPresentationLinkF {
public:
    // What the link needs around it; the defaults act on the real desktop.
    struct THost {
        // Connected as a board-sharing client: presentations are the server's business then.
        std::function<bool()> SharingClient = [] { return false; };
        // The program that shows presentations ("soffice"), when installed; empty otherwise.
        std::function<std::string()> PresentationProgram;
        // Lets the window system run for about `ms` milliseconds (the started program maps its window).
        std::function<void(std::int32_t ms)> Wait = [](std::int32_t) {};
    };

    TPresentationLinkF();
    explicit TPresentationLinkF(THost host);

    // -1 until the application was first activated; 0 no link; 1 a program runs the file.  (No
    // program here is driven through automation, so there is no mode 2.)
    std::int32_t LinkMode = -1;
    platform::WindowId LinkedWindow = 0;
    platform::WindowId MinimizedLinkedWindow = 0;
    // The process started for the file; 0 when none.
    std::int32_t StartedProcess = 0;

    // Exactly the lower-case extensions (with the dot) of presentations; none while connected as a
    // sharing client.
    bool IsPresentationExt(const std::string& extension) const;
    // Ends any current link and opens `name` as a new one ("*": only the end).  A file that no
    // program could be started for is reported.
    void OpenPresentationLink(const std::string& name);
    // Ends the link and closes the linked window.
    void CloseLink();
    // The window of the started program; with `presentationOnly` a second look is taken when the
    // program has not mapped one yet.  0 when none.
    platform::WindowId FindLinkedAppWindow(bool presentationOnly);
    // Brings the linked window back (show) or out of sight (hide).
    void ShowLinkedApp(bool show);
    // The linked window comes to the front and gets one Page Down; false when the key was not sent.
    bool PageDownLinkedWindow();

private:
    THost host_;
};

}  // namespace tallisk

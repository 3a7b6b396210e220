// Part messages: short texts that scripts send to a part with `@Set("message", ...)`.  They turn
// the part to another page, ask the board sharing to send, fetch or connect, or end the program.
// The main window's deferred command 84 hands them over after the script step.
#include <cctype>
#include <cmath>

#include "common/MsgBox.h"
#include "common/NumberText.h"
#include "parts/Obj.h"
#include "run/RunNeighbours.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

constexpr std::int32_t kQuitCommand = 10;

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void TSimMainF::RunPartMessage(TObj& part, const std::string& text) {
    if (text.empty()) return;
    const char first = text[0];
    if (first == '+' || first == '-' || first == '.' || std::isdigit(static_cast<unsigned char>(first))) {
        double target = TextToNumber(text);
        if (first == '+' || first == '-') target += part.CurPage;
        // A message that meets a running animation or glide only stops it.
        if (part.Settings.AnimRunning()) {
            StopAnimation(part, nullptr);
        } else if (part.Settings.GlideRunning() != 0) {
            StopGotoPage(part);
        } else if (text.find('.') != std::string::npos) {
            part.ChangePagePos(nullptr, -1, target);
        } else {
            GlideToPage(part, part.CurPage, TruncToInt32(target), false);
        }
        return;
    }
    // The sharing decides whether the peer named in the text may be reached: a board's script
    // never makes this machine contact a host of its choosing by itself.
    TRunSharing& sharing = RunSharing();
    if (text == "Send" || StartsWith(text, "Send,")) {
        sharing.RequestSend(part, text);
    } else if (StartsWith(text, "Recive,")) {
        sharing.RequestReceive(part, text);
    } else if (StartsWith(text, "Connect,")) {
        sharing.RequestConnect(part, text);
    } else if (text == "Quit") {
        TRunMainWindow& window = RunMainWindow();
        if (window.CountQueuedCommands(kQuitCommand, nullptr, 0) > 0) return;
        // While the board is shared a peer's change can run the script: the user decides.
        if (sharing.Sharing() && !AskYesNo("ボードの終了が要求されました。終了しますか？")) return;
        window.PostCommand(kQuitCommand, nullptr, 0);
        return;
    } else {
        return;
    }
    RunBoard().RefreshDialogButton();
}

}  // namespace tallisk

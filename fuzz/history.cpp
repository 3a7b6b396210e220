// A teacher's edits come from outside as much as any file does: the bytes choose strokes, parts
// moved, turned, cut and pasted, texts edited, pages turned, added, moved and deleted, and undo and
// redo on the way, played in the whole program; then the history is undone and redone whole, and
// the board must come back as it began and as the edits left it.
#include <stdlib.h>

#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "HistoryPlayer.h"

namespace {

struct Setup {
    static char* Platform() {
        if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static char name[] = "fuzz_history";
        return name;
    }
    int argc = 1;
    char* argv[2] = {Platform(), nullptr};
    QApplication app{argc, argv};
    tallisk::history::THistoryProgram program;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Kept to the end: the program's windows go with the process, not among the exit's destructors.
    static Setup& setup = *new Setup;
    if (!setup.program.Ready()) return 0;
    tallisk::history::THistoryPlayer player(
        setup.program, [](const std::string& what, const std::string& expected, const std::string& found) {
            std::fprintf(stderr, "history: %s\n--- expected\n%s--- found\n%s", what.c_str(), expected.c_str(),
                         found.c_str());
            std::abort();
        });
    player.Play(data, size);
    return 0;
}

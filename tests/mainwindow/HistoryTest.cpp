// Long histories of a teacher's edits, played in the whole program: strokes, erasing, parts
// selected, dragged, resized, turned, deleted, cut and pasted, texts edited, pages turned by keys
// and by drags, added, moved and deleted, undo and redo on the way.  Undoing everything gives back
// the board as it began and redoing everything the board the edits reached.  The fuzzer plays the
// same edits; the inputs that once failed replay here and in its own replay.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "HistoryPlayer.h"
#include "platform/Files.h"

namespace tallisk {
namespace {

class HistoryTest : public ::testing::Test {
protected:
    void Play(const std::vector<std::uint8_t>& edits, const std::string& name) {
        history::THistoryPlayer player(program_, [&](const std::string& what, const std::string& expected,
                                                     const std::string& found) {
            ADD_FAILURE() << name << ": " << what << "\n--- expected\n" << expected << "--- found\n" << found;
        });
        player.Play(edits.data(), edits.size());
    }
    history::THistoryProgram program_;
};

// Random histories of a few hundred edits; TALLISK_HISTORY_RUNS plays more of them (under the
// sanitizers, for a while), from the seed TALLISK_HISTORY_FIRST when a long run goes on.
TEST_F(HistoryTest, UndoingAndRedoingARandomHistoryGivesBackBothBoards) {
    ASSERT_TRUE(program_.Ready());
    const char* runs = getenv("TALLISK_HISTORY_RUNS");
    const char* from = getenv("TALLISK_HISTORY_FIRST");
    const int count = runs ? std::max(1, atoi(runs)) : 6;
    const int first = from ? std::max(1, atoi(from)) : 1;
    for (int seed = first; seed < first + count; ++seed) {
        std::mt19937 random(static_cast<std::uint32_t>(seed));
        std::vector<std::uint8_t> edits(1200);
        for (std::uint8_t& b : edits) b = static_cast<std::uint8_t>(random());
        Play(edits, "seed " + std::to_string(seed));
        if (HasFailure()) break;
    }
}

// Every input the fuzzer once failed on.
TEST_F(HistoryTest, InputsThatOnceFailedReplayCleanly) {
    ASSERT_TRUE(program_.Ready());
    std::vector<std::string> inputs;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(TALLISK_HISTORY_REGRESSIONS, error))
        if (entry.is_regular_file()) inputs.push_back(entry.path().string());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty()) << "no inputs in " << TALLISK_HISTORY_REGRESSIONS;
    for (const std::string& input : inputs) {
        bool ok = false;
        const std::string bytes = platform::ReadWholeFile(input, &ok);
        ASSERT_TRUE(ok) << input;
        Play(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), input);
    }
}

}  // namespace
}  // namespace tallisk

// Runs inputs through one fuzz target, each once, as the fuzzer would: so that every seed and
// every input that once failed is tried by the ordinary tests, without a fuzzing build.
//
//   fuzz_replay <target> <file or folder>...
//   fuzz_replay --kept <corpus folder> <bytes>
//
// A folder that does not exist holds no inputs.  A fault ends the program as it would end the
// fuzzer; the name of the input being run was printed just before.  The second form checks the
// corpus kept in the repository: every target has inputs there, and all of them together stay
// within `bytes`.
#include <algorithm>
#include <cstdio>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ReplayTargets.h"
#include "platform/Files.h"

namespace {

int CheckKeptCorpus(const std::filesystem::path& folder, std::uintmax_t budget) {
    using namespace tallisk::fuzz;
    std::uintmax_t total = 0;
    int missing = 0;
    for (std::size_t i = 0; i < ReplayTargetCount; ++i) {
        std::size_t inputs = 0;
        std::error_code error;
        if (std::filesystem::is_directory(folder / ReplayTargets[i].Name, error))
            for (const auto& entry : std::filesystem::directory_iterator(folder / ReplayTargets[i].Name))
                if (entry.is_regular_file()) {
                    ++inputs;
                    total += entry.file_size();
                }
        if (inputs == 0) {
            std::fprintf(stderr, "fuzz_replay: no kept corpus for %s (scripts/fuzz-keep keeps one)\n",
                         ReplayTargets[i].Name);
            ++missing;
        }
    }
    if (total > budget)
        std::fprintf(stderr, "fuzz_replay: the kept corpus holds %ju bytes, more than %ju\n", total, budget);
    std::printf("kept corpus: %zu targets, %ju bytes\n", ReplayTargetCount, total);
    return missing == 0 && total <= budget ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tallisk::fuzz;
    if (argc == 4 && std::strcmp(argv[1], "--kept") == 0)
        return CheckKeptCorpus(argv[2], std::strtoumax(argv[3], nullptr, 10));
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_replay <target> <file or folder>...\n");
        return 2;
    }
    const ReplayTarget* target = nullptr;
    for (std::size_t i = 0; i < ReplayTargetCount; ++i)
        if (std::strcmp(ReplayTargets[i].Name, argv[1]) == 0) target = &ReplayTargets[i];
    if (!target) {
        std::fprintf(stderr, "fuzz_replay: no target %s\n", argv[1]);
        return 2;
    }
    std::vector<std::string> inputs;
    for (int i = 2; i < argc; ++i) {
        std::error_code error;
        if (std::filesystem::is_directory(argv[i], error)) {
            for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
                if (entry.is_regular_file()) inputs.push_back(entry.path().string());
        } else if (std::filesystem::is_regular_file(argv[i], error)) {
            inputs.push_back(argv[i]);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    for (const std::string& input : inputs) {
        std::fprintf(stderr, "%s\n", input.c_str());
        bool ok = false;
        const std::string bytes = tallisk::platform::ReadWholeFile(input, &ok);
        if (!ok) {
            std::fprintf(stderr, "fuzz_replay: cannot read %s\n", input.c_str());
            return 1;
        }
        // The fuzzer hands every input over in a buffer of its own size, so that a read past its
        // end is caught by the sanitizers.
        std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
        target->Run(copy.data(), copy.size());
    }
    // Not every target has seeds yet; one without any inputs has nothing to replay.
    std::printf("%s: %zu inputs replayed\n", target->Name, inputs.size());
    return 0;
}

// The mixer's block of 512 frames for 1, 64 and 1023 voices (one block must take well under its
// 11.6 ms on one core), how long a stop takes to reach the output, how far after the block being
// heard a sound part's click puts its sound, on the fake device and in the stream written to
// ALSA's null device, and a movie import against ffmpeg decoding the same clip.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../tests/media/TestClip.h"
#include "Millis.h"
#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "kinds/Kinds.h"
#include "media/MovieImport.h"
#include "media/MovieSource.h"
#include "media/Soundobjdata.h"
#include "media/Wave.h"
#include "parts/Obj.h"
#include "platform/alsa/AlsaSound.h"
#include "platform/headless/FakeSound.h"
#include "platform/headless/Headless.h"

namespace {

using namespace tallisk;

// The sound devices of the mixer: the fakes, whose play position the benchmark moves, or ALSA's.
template <class Devices = platform::FakeSoundDevices>
struct Mixer {
    platform::HeadlessUi ui;
    TFileM fileM{std::uint64_t{1} << 32};
    std::unique_ptr<TPFile> container = fileM.NewPFile("");
    Devices devices;
    std::unique_ptr<TWaveM> mixer;
    std::vector<std::unique_ptr<TVFile>> streams;
    std::vector<std::unique_ptr<TWaveData>> voices;

    // `count` looping voices, playing unless `play` is false.
    explicit Mixer(int count, bool play = true) {
        platform::SlotOf<platform::SoundDevices>().installed = &devices;
        mixer = std::make_unique<TWaveM>();
        for (int i = 0; i < count; ++i) {
            streams.push_back(std::make_unique<TVFile>(container.get(), "v" + std::to_string(i) + "!0"));
            TWaveHeader h;
            h.Format.Channels = 1;
            h.Format.SamplesPerSec = 22050;
            h.Format.BitsPerSample = 16;
            std::vector<std::int16_t> pcm(22050 * 3);
            for (std::size_t k = 0; k < pcm.size(); ++k)
                pcm[k] = static_cast<std::int16_t>((k * 37 + i) % 2000);
            h.PcmLength = static_cast<std::int32_t>(pcm.size() * 2);
            h.Write(*streams.back());
            streams.back()->Write(pcm.data(), h.PcmLength);
            voices.push_back(std::make_unique<TWaveData>(streams.back().get(), nullptr));
            voices.back()->Loop = true;
            if (play) voices.back()->Play(0);
        }
    }
    ~Mixer() {
        voices.clear();
        mixer.reset();
        platform::SlotOf<platform::SoundDevices>().installed = nullptr;
    }
    // One block heard: the pump mixes one new block for every voice.
    void Block() {
        devices.outputs.front()->Advance(TWaveM::BlockBytes);
        mixer->WaveTimerTimer();
    }
};

// ALSA's default device made a raw file behind the null device, for this process only: set
// before ALSA first reads its configuration.
std::string SoundFileBehindNullDevice(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::string raw = (folder / "out.raw").string();
    std::ofstream(folder / ".asoundrc") << "pcm.!default {\n type file\n slave.pcm \"null\"\n file \"" << raw
                                        << "\"\n format \"raw\"\n}\n";
    setenv("HOME", folder.c_str(), 1);
    return raw;
}

// Milliseconds of the stream from the block being heard at a sound part's click (its voice's
// Play) to the voice's first sample in the stream written to the device, each round after the
// stream has gone quiet again.  The file behind the null device holds the stream from its first
// frame, which is the ring's first frame.
std::vector<double> ClickToStream(const std::string& raw) {
    Mixer<platform::AlsaSoundDevices> m(1, false);
    m.mixer->Start(false);
    std::vector<double> times;
    if (!m.mixer->DeviceOpen()) return times;
    auto frames = [&] {
        std::error_code e;
        const auto n = std::filesystem::file_size(raw, e);
        return e ? std::int64_t{0} : static_cast<std::int64_t>(n / 4);
    };
    constexpr std::int64_t kRingFrames = TWaveM::Blocks * TWaveM::BlockFrames;
    for (int round = 0; round < 9; ++round) {
        // Each round clicks at another point of a block.
        std::this_thread::sleep_for(std::chrono::milliseconds(300 + 7 * round));
        m.mixer->WaveTimerTimer();
        const std::int64_t from = frames();
        const std::int64_t heard = std::int64_t{m.mixer->PlayBlock()} * TWaveM::BlockFrames;
        m.voices[0]->Play(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::ifstream in(raw, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from * 4));
        std::int16_t frame[2];
        for (std::int64_t at = from; in.read(reinterpret_cast<char*>(frame), sizeof frame); ++at) {
            if (frame[0] == 0) continue;
            times.push_back(static_cast<double>(((at - heard) % kRingFrames + kRingFrames) % kRingFrames) * 1000 /
                            44100);
            break;
        }
        m.voices[0]->Stop(false, true);
    }
    return times;
}

double ChildMillis() {
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

void BM_MixerBlock(benchmark::State& state) {
    Mixer<> m(static_cast<int>(state.range(0)));
    for (auto _ : state) m.Block();
}
BENCHMARK(BM_MixerBlock)->Arg(1)->Arg(64)->Arg(1023);

// Blocks after the block being heard until the first block that carries the `changed` voice (or
// no longer carries it), times a block's length.
double MillisToBlockWhere(Mixer<>& m, std::int32_t heard, bool carries) {
    for (std::int32_t b = 0; b < 256; ++b) {
        const std::int16_t* block = m.mixer->Block(heard + b);
        if ((std::abs(block[2 * 511]) >= 64) == carries) return b * 512 * 1000.0 / 44100;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tallisk::bench;
    PinToOneCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    for (int count : {1, 64, 1023}) {
        Mixer<> m(count);
        std::vector<double> times;
        for (int i = 0; i < 50; ++i) times.push_back(Millis([&] { m.Block(); }, 1));
        std::printf("time mixer_block_%d %.3f\n", count, Median(times));
    }
    const std::filesystem::path here = std::filesystem::canonical("/proc/self/exe").parent_path();
    const std::string raw = SoundFileBehindNullDevice(here / "sound-home");
    {
        // A stop is heard that much after the block being heard.
        Mixer<> m(1);
        for (int i = 0; i < 10; ++i) m.Block();
        const std::int32_t heard = m.mixer->PlayBlock();
        m.voices[0]->Stop(false, true);
        std::printf("time change_to_output %.1f\n", MillisToBlockWhere(m, heard, false));
    }
    {
        // A click's sound is mixed that far ahead of the block being heard.
        Mixer<> m(1, false);
        m.mixer->Start(false);
        for (int i = 0; i < 10; ++i) m.Block();
        const std::int32_t heard = m.mixer->PlayBlock();
        m.voices[0]->Play(0);
        std::printf("time click_to_heard %.1f\n", MillisToBlockWhere(m, heard, true));
    }
    {
        const std::vector<double> times = ClickToStream(raw);
        if (times.empty()) {
            std::printf("warning: ALSA's null device did not play; no click_to_stream figures\n");
        } else {
            std::printf("time click_to_stream %.3f\n", Median(times));
            Goal("click_to_stream", Median(times), 30);
        }
        std::filesystem::remove_all(here / "sound-home");
    }

    // A 60-second 1280 x 720 clip with sound, imported as the import dialog does by default.
    // Next to the benchmark, in the build folder, not in the machine's shared /tmp.
    const std::string clip = (here / "bench-clip.avi").string();
    test::ClipSpec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.fps = 10;
    spec.frames = 600;
    spec.audioRate = 44100;
    spec.seconds = 60;
    spec.compressed = true;
    if (!test::WriteClip(clip, spec)) return 1;
    platform::HeadlessUi ui;
    TFileM fileM{std::uint64_t{1} << 32};
    RegisterImageKind();
    RegisterSoundKind();
    std::vector<double> ours, peer;
    for (int round = 0; round < 5; ++round) {
        auto runOurs = [&] {
            const double start = ProcessMillis();
            TMovieSource source;
            if (source.Open(clip)) {
                TMovieImportChoice choice{source.StartTime(), source.StopTime(), DefaultFramesPerSecond(60),
                                          true, false};
                TMovieImportResult r = ImportMovieParts(source, "clip", choice, {});
                benchmark::DoNotOptimize(r.Part.get());
            }
            ours.push_back(ProcessMillis() - start);
        };
        auto runPeer = [&] {
            const double start = ChildMillis();
            const int rc =
                std::system(("ffmpeg -v quiet -threads 1 -i " + clip + " -f null - </dev/null").c_str());
            if (rc != 0) std::printf("warning: ffmpeg failed\n");
            peer.push_back(ChildMillis() - start);
        };
        if (round % 2 == 0) {
            runOurs();
            runPeer();
        } else {
            runPeer();
            runOurs();
        }
    }
    const Comparison import{Median(ours), Median(peer), SpreadOf(ours, peer)};
    Print("movie_import", import);
    Goal("movie_import", import, 1.5);
    // The same work in ffmpeg alone: the decode, and the kept frames scaled to the pages' size and
    // format as the import scales them.  What is left between this and the import is ours.
    std::vector<double> limit;
    for (int round = 0; round < 5; ++round) {
        const double start = ChildMillis();
        const int rc = std::system(("ffmpeg -v quiet -threads 1 -filter_threads 1 -i " + clip +
                                    " -vf fps=5,scale=853:480:flags=bilinear,format=bgra -f null - </dev/null")
                                       .c_str());
        if (rc != 0) std::printf("warning: ffmpeg failed\n");
        limit.push_back(ChildMillis() - start);
    }
    std::printf("time movie_import_decode_and_scale_peer %.3f\n", Median(limit));
    std::remove(clip.c_str());
    return 0;
}

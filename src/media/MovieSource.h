#pragma once
// A movie or sound file read through libav: its streams, times and frames.  Only the chosen local
// file opens: no other protocol than "file", and no playlist or concatenation demuxers that would
// name further files.  libav lives in the movie module (media/MovieEngine.h); without it no file
// opens.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tallisk {

class TImg;
struct TMovieFacts;

class TMovieSource {
public:
    TMovieSource();
    ~TMovieSource();
    TMovieSource(const TMovieSource&) = delete;
    TMovieSource& operator=(const TMovieSource&) = delete;

    // False when the file cannot be opened or holds neither video nor audio.
    bool Open(const std::string& path);

    bool HasVideo() const { return videoStream_ >= 0; }
    bool HasAudio() const { return audioStream_ >= 0; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    std::int32_t SampleRate() const { return rate_; }
    // At most two: more channels are mixed down.
    std::int32_t Channels() const { return channels_; }
    // The earliest and latest media time in seconds (both 0 when the file has no length).
    double StartTime() const { return start_; }
    double StopTime() const { return stop_; }

    // Reads the file from its beginning at full speed.  Each video frame (scaled to `frameWidth` x
    // `frameHeight` with bilinear filtering) goes to `onFrame` with its time in seconds; a false
    // answer ends the run.  Audio, as 16-bit PCM at the file's rate, goes to `onAudio`.  Either
    // callback may be empty.  False when decoding failed before anything was read.
    // `look`, when given, sees each video frame's time first: only a frame it takes is scaled and
    // goes to `onFrame` (scaling costs more than decoding), and Stop ends the run.
    using FrameSink = std::function<bool(double t, const TImg& frame)>;
    using AudioSink = std::function<bool(double t, const std::uint8_t* pcm, std::size_t bytes)>;
    enum class Look { Take, Skip, Stop };
    using FrameLook = std::function<Look(double t)>;
    bool Run(std::int32_t frameWidth, std::int32_t frameHeight, const FrameSink& onFrame,
             const AudioSink& onAudio, const FrameLook& look = {});

private:
    void Take(const TMovieFacts& facts);
    struct Handles;
    std::unique_ptr<Handles> h_;
    int videoStream_ = -1, audioStream_ = -1;
    std::int32_t width_ = 0, height_ = 0, rate_ = 0, channels_ = 0;
    double start_ = 0, stop_ = 0;
    std::string path_;
};

}  // namespace tallisk

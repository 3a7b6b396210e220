#pragma once
// A movie file written through libav: one video stream of the board's frames and, when asked, one
// sound stream fed with the mixer's 44,100 Hz 16-bit stereo blocks and turned into the stream's
// own format here.  libav lives in the movie module (media/MovieEngine.h); without it no format is
// available.
#include <cstdint>
#include <memory>
#include <string>

namespace tallisk {

class TImg;

enum class TMovieFormat {
    Avi,  // "avi": msvideo1 frames, 22,050 Hz mono 16-bit PCM
    Wmv,  // "asf": wmv2 frames, wmav2 sound at 44,100 Hz stereo
};

struct TMovieSpec {
    TMovieFormat Format = TMovieFormat::Avi;
    std::string Path;
    std::int32_t Width = 0, Height = 0;  // multiples of 4
    // The time of one frame as a fraction of a second: FrameNum / FrameDen.
    std::int64_t FrameNum = 1, FrameDen = 10;
    bool Sound = false;
    std::int32_t VideoBitRate = 0, AudioBitRate = 0;  // WMV only
};

class TMovieWriter {
public:
    TMovieWriter();
    ~TMovieWriter();
    TMovieWriter(const TMovieWriter&) = delete;
    TMovieWriter& operator=(const TMovieWriter&) = delete;

    // Whether this libav can write the format at all.
    static bool Available(TMovieFormat format);

    // False, with a reason in Error(), when the file or the encoders cannot be set up.
    bool Open(const TMovieSpec& spec);
    // The next frame (the image has the spec's size; its colours are used, alpha dropped).
    bool WriteFrame(const TImg& image);
    // Mixer sound: `frames` stereo sample pairs at 44,100 Hz.
    bool WriteSound(const std::int16_t* stereo, std::int64_t frames);
    // Stream sound written so far, in 44,100 Hz frames.
    std::int64_t SoundFrames() const;
    // Ends the streams and closes the file; false when that failed.
    bool Close();
    const std::string& Error() const { return error_; }

private:
    struct Handles;
    bool Fail(const std::string& why);
    std::unique_ptr<Handles> h_;
    std::string error_;
};

}  // namespace tallisk

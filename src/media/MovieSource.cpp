/*
 * Forwards movie reading to the separately loaded engine and keeps a copy of the facts it reports.
 * The constructor asks the library for a reader; without one h_->reading stays null, and Open and
 * Run return false. Both otherwise pass the facts through Take, so the accessors follow whatever
 * the latest call reported.
 */
#include "media/MovieSource.h"

#include "imaging/Image.h"
#include "media/MovieEngine.h"

namespace tallisk {

struct TMovieSource::Handles {
    std::unique_ptr<TMovieReading> reading;
    TMovieFacts facts;
};

TMovieSource::TMovieSource() : h_(std::make_unique<Handles>()) {
    if (TMovieLibrary* library = MovieLibrary()) h_->reading = library->NewReading();
}
TMovieSource::~TMovieSource() = default;

void TMovieSource::Take(const TMovieFacts& facts) {
    videoStream_ = facts.VideoStream;
    audioStream_ = facts.AudioStream;
    width_ = facts.Width;
    height_ = facts.Height;
    rate_ = facts.Rate;
    channels_ = facts.Channels;
    start_ = facts.Start;
    stop_ = facts.Stop;
}

bool TMovieSource::Open(const std::string& path) {
    path_ = path;
    // Without the movie module no file opens, as a file libav cannot read.
    if (!h_->reading) {
        videoStream_ = audioStream_ = -1;
        return false;
    }
    const bool opened = h_->reading->Open(path, h_->facts);
    Take(h_->facts);
    return opened;
}

bool TMovieSource::Run(std::int32_t frameWidth, std::int32_t frameHeight, const FrameSink& onFrame,
                       const AudioSink& onAudio, const FrameLook& look) {
    if (!h_->reading) return false;
    // At least 1 x 1, so that a sound run asking for 0 x 0 still builds a valid image. The same
    // image is refilled for each frame, so a sink that wants to keep one must copy it.
    TImg image(frameWidth > 0 ? frameWidth : 1, frameHeight > 0 ? frameHeight : 1);
    std::function<bool(double)> frames;
    if (onFrame) frames = [&](double t) { return onFrame(t, image); };
    const bool ran = h_->reading->Run(frameWidth, frameHeight, image.HasBuffer() ? image.Row(0) : nullptr, look,
                                      frames, onAudio, h_->facts);
    Take(h_->facts);
    return ran;
}

}  // namespace tallisk

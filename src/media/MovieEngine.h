#pragma once
// What the movie module does for TMovieSource and TMovieWriter: the libav side of reading and
// writing movies, built apart from the program and loaded on first use (platform/Modules.h).  Only
// plain types cross: pictures are top-down BGRA rows of exactly their width.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "media/MovieSource.h"
#include "media/MovieWriter.h"

namespace tallisk {

struct TMovieFacts {
    int VideoStream = -1, AudioStream = -1;
    std::int32_t Width = 0, Height = 0, Rate = 0, Channels = 0;
    double Start = 0, Stop = 0;
};

class TMovieReading {
public:
    virtual ~TMovieReading() = default;
    // As TMovieSource::Open; `facts` describe the file when it opened.
    virtual bool Open(const std::string& path, TMovieFacts& facts) = 0;
    // As TMovieSource::Run, each frame `look` takes scaled into `pixels` (frameWidth x frameHeight)
    // before `onFrame` is called with its time; `pixels` may be null only when no frame is wanted.
    virtual bool Run(std::int32_t frameWidth, std::int32_t frameHeight, std::uint32_t* pixels,
                     const TMovieSource::FrameLook& look, const std::function<bool(double t)>& onFrame,
                     const std::function<bool(double t, const std::uint8_t* pcm, std::size_t bytes)>& onAudio,
                     TMovieFacts& facts) = 0;
};

class TMovieWriting {
public:
    virtual ~TMovieWriting() = default;
    // As the TMovieWriter methods of the same names; a failure's reason goes to `error`.
    virtual bool Open(const TMovieSpec& spec, std::string& error) = 0;
    virtual bool WriteFrame(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                            std::string& error) = 0;
    virtual bool WriteSound(const std::int16_t* stereo, std::int64_t frames, std::string& error) = 0;
    virtual std::int64_t SoundFrames() const = 0;
    virtual bool Close(std::string& error) = 0;
};

class TMovieLibrary {
public:
    virtual ~TMovieLibrary() = default;
    virtual std::unique_ptr<TMovieReading> NewReading() = 0;
    virtual std::unique_ptr<TMovieWriting> NewWriting() = 0;
    virtual bool CanWrite(TMovieFormat format) = 0;
};

// The module's entry: its one library object, alive until the process ends.
using TMovieLibraryEntry = TMovieLibrary* (*)();
inline constexpr const char* kMovieModule = "tallisk_movies";
inline constexpr const char* kMovieEntry = "TalliskMovieLibrary";

// The movie library, loaded on first use; null when the module or libav cannot be loaded.
TMovieLibrary* MovieLibrary();

}  // namespace tallisk

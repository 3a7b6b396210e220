#pragma once
// Movie and sound files made into parts: a movie becomes an image part with one page per captured
// frame (and a "Sound" part inside it when the file has sound), a sound file a sound part, a
// picture a one-page image part.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tallisk {

class TObj;
class TMovieSource;

// Extensions that are never offered to the movie importer (any letter case).
bool MovieImportExcluded(const std::string& path);
// The frame-rate bar's first position for a movie of `length` seconds (frames per second at 30):
// 5, fewer for long movies so that a movie keeps at most about 3000 pages, at least 1.
std::int32_t DefaultFramesPerSecond(double length);
// The size of the imported frames: with `limitTo480` a movie taller than 480 is scaled down to 480.
void ImportFrameSize(std::int32_t width, std::int32_t height, bool limitTo480, std::int32_t& outWidth,
                     std::int32_t& outHeight);

struct TMovieImportChoice {
    double Start = 0, End = 0;  // media times in seconds
    std::int32_t FramesPerSecond = 5;
    bool LimitTo480 = true;
    bool SoundOnly = false;
};

struct TMovieImportResult {
    std::unique_ptr<TObj> Part;  // null: nothing imported
    bool NoFrame = false;        // a movie gave no frame at all
    bool Cancelled = false;
};

// Who follows an import; any of them may be empty.
struct TMovieImportWatch {
    // The media time reached; true stops (what was read so far is kept).
    std::function<bool(double)> Progress;
    // The pictures are done and the sound is read from here on.
    std::function<void()> SoundPhase;
    // Each piece of the sound kept (16-bit PCM in the source's format); true stops.
    std::function<bool(const std::uint8_t*, std::size_t)> Sound;
};

// Makes the parts from the opened source.
TMovieImportResult ImportMovieParts(TMovieSource& source, const std::string& name,
                                    const TMovieImportChoice& choice, const TMovieImportWatch& watch);
// A file of no length with video: its first frame as a one-page image part.
std::unique_ptr<TObj> ImportStillPicture(TMovieSource& source, const std::string& name);

}  // namespace tallisk

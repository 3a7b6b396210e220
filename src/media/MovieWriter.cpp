/*
 * Passes movie writing on to an object supplied by the movie module, so no libav call is made
 * here. MovieLibrary finds the module, Open obtains the writing object, and frames, sound and
 * closing then go through it with error_ handed along for the reason. Until Open has obtained that
 * object, the writing calls return false.
 */
#include "media/MovieWriter.h"

#include "imaging/Image.h"
#include "media/MovieEngine.h"
#include "platform/Modules.h"

// Defined where a program links the movie code itself instead of loading its module.
extern "C" tallisk::TMovieLibrary* TalliskMovieLibrary() __attribute__((weak));

namespace tallisk {

TMovieLibrary* MovieLibrary() {
    // An undefined weak function has a null address, so this test tells whether the program links
    // the movie code itself.
    if (TalliskMovieLibrary) return TalliskMovieLibrary();
    // The lookup runs once: a module that could not be loaded is remembered as null and not tried
    // again.
    static TMovieLibrary* const library = [] {
        const auto entry = reinterpret_cast<TMovieLibraryEntry>(platform::ModuleEntry(kMovieModule, kMovieEntry));
        return entry ? entry() : nullptr;
    }();
    return library;
}

struct TMovieWriter::Handles {
    std::unique_ptr<TMovieWriting> writing;
};

TMovieWriter::TMovieWriter() : h_(std::make_unique<Handles>()) {}

TMovieWriter::~TMovieWriter() = default;

bool TMovieWriter::Available(TMovieFormat format) {
    TMovieLibrary* library = MovieLibrary();
    return library && library->CanWrite(format);
}

bool TMovieWriter::Fail(const std::string& why) {
    error_ = why;
    return false;
}

bool TMovieWriter::Open(const TMovieSpec& spec) {
    TMovieLibrary* library = MovieLibrary();
    // Shown after the save's own "file could not be saved" message.
    if (!library) {
        std::string why = "動画の読み書きをするモジュール ";
        why.append(kMovieModule).append(".so を読み込めません。");
        return Fail(why);
    }
    h_->writing = library->NewWriting();
    return h_->writing->Open(spec, error_);
}

bool TMovieWriter::WriteFrame(const TImg& image) {
    if (!h_->writing) return Fail("frame");
    return h_->writing->WriteFrame(image.HasBuffer() ? image.Row(0) : nullptr, image.Width, image.Height, error_);
}

bool TMovieWriter::WriteSound(const std::int16_t* stereo, std::int64_t frames) {
    if (!h_->writing) return Fail("sound");
    return h_->writing->WriteSound(stereo, frames, error_);
}

std::int64_t TMovieWriter::SoundFrames() const { return h_->writing ? h_->writing->SoundFrames() : 0; }

bool TMovieWriter::Close() {
    // Closing before a writing object exists returns false and leaves Error() as it was.
    if (!h_->writing) return false;
    return h_->writing->Close(error_);
}

}  // namespace tallisk

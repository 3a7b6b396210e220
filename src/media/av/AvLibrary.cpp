// The movie module's entry: reading and writing through libav.
#include "media/MovieEngine.h"

namespace tallisk {

std::unique_ptr<TMovieReading> NewAvMovieReading();
std::unique_ptr<TMovieWriting> NewAvMovieWriting();
bool AvCanWrite(TMovieFormat format);

namespace {

class TAvMovieLibrary final : public TMovieLibrary {
public:
    std::unique_ptr<TMovieReading> NewReading() override { return NewAvMovieReading(); }
    std::unique_ptr<TMovieWriting> NewWriting() override { return NewAvMovieWriting(); }
    bool CanWrite(TMovieFormat format) override { return AvCanWrite(format); }
};

}  // namespace

}  // namespace tallisk

// C linkage and default visibility let a host find this entry by its plain name. The object is
// built on the first call and is static, so callers share it and must not delete it.
extern "C" __attribute__((visibility("default"))) tallisk::TMovieLibrary* TalliskMovieLibrary() {
    static tallisk::TAvMovieLibrary library;
    return &library;
}

/*
 * Turns an opened movie or sound source into parts. ImportMovieParts reads the source in up to two
 * passes: the first captures frames as pages of an image part and notes their start times, the
 * second gathers the sound and encodes it into a sound part. The picture pass comes first because
 * the sound part goes inside the image when there is one and stands alone otherwise. The small
 * functions before it settle what is needed ahead of an import: refused file types, frame rate and
 * frame size.
 */
#include "media/MovieImport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "container/File.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "kinds/ImageObjData.h"
#include "media/MediaParts.h"
#include "media/MovieSource.h"
#include "media/Soundobjdata.h"
#include "media/Wave.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

void AppendImagePage(TObj& part, TImageObjData& data, std::int32_t index, const TImg& image) {
    // Index 0 fills the page a new part already has. From 1 on, index must equal the number of
    // pages so far, because the entry goes to the end of PageList while the image page is inserted
    // at index.
    if (index > 0) {
        TPageEntry entry;
        entry.Text = "\t";
        part.PageList.push_back(std::move(entry));
        part.AssignPageIds();
        data.InsertPage(index, -1);
    }
    data.SetPageImage(index, &image, nullptr);
}

}  // namespace

bool MovieImportExcluded(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder name, so "a.b/c" counts as having no
    // extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* refused :
         {".qzr", ".ppt",  ".pptx", ".pptm", ".pot", ".potx", ".potm", ".pps", ".ppsx", ".ppsm", ".cab",
          ".chm", ".css",  ".cur",  ".dat",  ".dot", ".eml",  ".exe",  ".doc", ".dbx",  ".dic",  ".dll",
          ".hlp", ".html", ".inf",  ".ini",  ".lnk", ".jhd",  ".jtd",  ".log", ".lzh",  ".mdb",  ".pdf",
          ".scr", ".slk",  ".sys",  ".ttc",  ".ttf", ".wab",  ".xls",  ".zip", ".iso"})
        if (ext == refused) return true;
    return false;
}

std::int32_t DefaultFramesPerSecond(double length) {
    constexpr double rate = 30;
    // The limit is passed above 100 seconds. The negated test also sends a NaN length to 5.
    if (!(length * rate > 3000)) return 5;
    // Long movies: 90000 / (length x 30) frames per second, never more than the 5 of a short one.
    const double f = std::trunc(90000 / (length * rate));
    // 1000 seconds gives 90000 / 30000 = 3; 200 seconds gives 15, cut to 5; 4000 seconds truncates
    // to 0, raised to 1.
    return static_cast<std::int32_t>(std::clamp(f, 1.0, 5.0));
}

void ImportFrameSize(std::int32_t width, std::int32_t height, bool limitTo480, std::int32_t& outWidth,
                     std::int32_t& outHeight) {
    outWidth = width;
    outHeight = height;
    if (limitTo480 && height > 480) {
        // 1920 x 1080 becomes 853 x 480. Width has no limit of its own, so a wide movie no taller
        // than 480 keeps its size.
        outWidth = static_cast<std::int32_t>(static_cast<std::int64_t>(width) * 480 / height);
        outHeight = 480;
    }
}

std::unique_ptr<TObj> ImportStillPicture(TMovieSource& source, const std::string& name) {
    auto part = std::make_unique<TObj>(nullptr, name, KindImage, -1);
    part->SetSize(source.Width(), source.Height(), nullptr);
    auto* data = dynamic_cast<TImageObjData*>(part->KindData.get());
    bool stored = false;
    source.Run(source.Width(), source.Height(),
               [&](double, const TImg& frame) {
                   if (data) data->SetPageImage(0, &frame, nullptr);
                   stored = true;
                   // Returning false ends the run after the first frame. If none comes, stored
                   // stays false and the part is discarded.
                   return false;
               },
               {});
    return stored ? std::move(part) : nullptr;
}

TMovieImportResult ImportMovieParts(TMovieSource& source, const std::string& name,
                                    const TMovieImportChoice& choice, const TMovieImportWatch& watch) {
    const auto& progress = watch.Progress;
    TMovieImportResult result;
    const bool hasVideo = source.HasVideo() && !choice.SoundOnly;
    const double start = choice.Start;
    // An End before Start becomes an empty range: no sound is read, but the picture pass can still
    // give a page.
    const double end = std::max(choice.End, choice.Start);
    const bool hasAudio = source.HasAudio() && end > start;
    const double interval = 1.0 / std::max(choice.FramesPerSecond, 1);

    std::unique_ptr<TObj> image;
    if (hasVideo) {
        std::int32_t w, h;
        ImportFrameSize(source.Width(), source.Height(), choice.LimitTo480, w, h);
        image = std::make_unique<TObj>(nullptr, name, KindImage, -1);
        image->SetSize(w, h, nullptr);
        auto* data = dynamic_cast<TImageObjData*>(image->KindData.get());
        // Holds each page's start in milliseconds plus one closing entry, so page i lasts times[i
        // + 1] - times[i]. With sound, frames at 0, 200 and 400 ms and an end at 600 give 0, 0,
        // 200, 400, 600: the cover lasts 0 ms and the other pages 200 each.
        std::vector<std::int32_t> times;
        std::int32_t pages = 0;
        double next = -1e300;
        std::int32_t elapsed = 0;
        std::unique_ptr<TImg> last;
        auto store = [&](const TImg& frame, std::int32_t ms) {
            if (!data) return;
            if (pages == 0 && hasAudio) {
                // Page 0 is a cover showing the first frame before the animation starts.
                AppendImagePage(*image, *data, pages++, frame);
                times.push_back(0);
            }
            AppendImagePage(*image, *data, pages++, frame);
            times.push_back(ms);
        };
        const auto between = [&](double t) { return t < start || t < next; };
        // The look callback, last in the list, runs before a frame is delivered: it sets elapsed
        // and answers Skip, Take or Stop. A taken frame then reaches the sink, which stores it
        // with that elapsed.
        source.Run(
            w, h,
            [&](double t, const TImg& frame) {
                if (between(t)) {
                    // Kept for a stream that ends before the first capture time.
                    last = std::make_unique<TImg>(frame);
                    return true;
                }
                // Spacing counts from the frame just captured, not from a fixed grid, so later
                // captures are at least one interval apart.
                next = t + interval;
                store(frame, elapsed);
                return true;
            },
            {},
            [&](double t) {
                if (progress && progress(t)) {
                    result.Cancelled = true;
                    return TMovieSource::Look::Stop;
                }
                elapsed = static_cast<std::int32_t>(std::trunc((t - start) * 1000));
                if (t >= end && pages > 0) return TMovieSource::Look::Stop;
                // A frame between capture times is needed only while no page has been stored.
                return between(t) && pages > 0 ? TMovieSource::Look::Skip : TMovieSource::Look::Take;
            });
        // A stream that ends before the first capture time still gives one page.
        if (pages == 0 && last && !result.Cancelled) store(*last, std::max(elapsed, 0));
        // A cancel before any page was stored also ends here, with both flags set and no part.
        if (pages == 0) {
            result.NoFrame = true;
            return result;
        }
        // The pictures last until the chosen end, or the end of the stream when that comes first,
        // not only until the last frame began: the sound part is as long.
        if (!result.Cancelled)
            elapsed = std::max(
                elapsed, static_cast<std::int32_t>(std::trunc((std::min(end, source.StopTime()) - start) * 1000)));
        times.push_back(elapsed);
        image->Settings.DispAnim() = 0;
        image->Settings.LoopAnim() = 0;
        if (pages >= 2) {
            image->Settings.AutoZeroPage() = 1;
            image->Settings.AnimModeCode() = 3;
            image->SetAnimCount(1);
        }
        for (std::int32_t i = 0; i < pages; ++i)
            image->SetPageTime(
                i, std::max(times[static_cast<std::size_t>(i) + 1] - times[static_cast<std::size_t>(i)], 0));
    }

    if (hasAudio && !result.Cancelled) {
        TObj* sound;
        std::unique_ptr<TObj> soundOnly;
        if (image) {
            // The image is given as the parent, and this function keeps no owning pointer to the
            // sound.
            sound = new TObj(image.get(), "Sound", KindSound, 1);
            sound->Local = true;
            sound->SetPagePos(1.0);
        } else {
            soundOnly = std::make_unique<TObj>(nullptr, name, KindSound, -1);
            sound = soundOnly.get();
            sound->Memo = "ｸﾘｯｸでｻｳﾝﾄﾞを再生します。";
            sound->Local = false;
            sound->SetPagePos(0);
            sound->Settings.MouseByte() = 3;
        }
        AddCentrePort(*sound);
        TWaveFormat format;
        format.Channels = static_cast<std::uint16_t>(source.Channels());
        format.SamplesPerSec = static_cast<std::uint32_t>(source.SampleRate());
        format.BitsPerSample = 16;
        format.BlockAlign = static_cast<std::uint16_t>(format.Channels * 2);
        format.AvgBytesPerSec = format.SamplesPerSec * format.BlockAlign;
        TPFile* scratchContainer = FileM ? FileM->ScratchPFile() : nullptr;
        TSoundObjData* data = SoundDataOf(*sound);
        // Without a scratch container or a sound stream the part is still returned, but with no
        // sound written to it.
        if (scratchContainer && data && data->Stream()) {
            TVFile scratch(scratchContainer, "*Sound");
            scratch.Clear();
            if (watch.SoundPhase) watch.SoundPhase();
            // Pieces are kept or dropped whole by their time: one stamped before start is dropped,
            // one stamped at or before end is kept even if it runs past it. A stop asked for
            // during this pass leaves Cancelled unset, and the sound gathered so far is still
            // encoded.
            source.Run(0, 0, {}, [&](double t, const std::uint8_t* pcm, std::size_t bytes) {
                if (progress && progress(t)) return false;
                if (t > end) return false;
                if (t >= start) {
                    scratch.Write(pcm, static_cast<std::int32_t>(bytes));
                    if (watch.Sound && watch.Sound(pcm, bytes)) return false;
                }
                return true;
            });
            TWaveM::EncodePcm(format, scratch, *data->Stream());
            scratch.Clear();
        }
        if (soundOnly) result.Part = std::move(soundOnly);
    }
    if (image) result.Part = std::move(image);
    return result;
}

}  // namespace tallisk

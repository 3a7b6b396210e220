/*
 * Opens a movie file with libav, reports its streams, size and times, and plays its contents
 * through callbacks. Open picks one video and one audio stream and prepares their decoders. Run
 * opens the file again, then passes packets through the decoders: pictures are scaled into the
 * caller's pixel buffer and sound is converted to 16-bit PCM. Both kinds of output share one flag
 * that a callback clears to end the run. The libav objects belong to owning handles, so early
 * returns release them.
 */
#include "media/MovieEngine.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

#include "media/av/AvHandles.h"

namespace tallisk {

namespace {

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using av::FrameFree;
using av::PacketFree;
using av::ResampleFree;
using av::ScaleFree;
using CodecPtr = std::unique_ptr<AVCodecContext, av::CodecFree>;

// Demuxers that read other files named inside the chosen one.
bool NamesOtherFiles(const char* demuxer) {
    // The name is matched from its beginning, so a demuxer whose name is a list, such as
    // "hls,applehttp", is refused as well.
    for (const char* refused : {"concat", "hls", "applehttp", "dash", "ffmetadata", "tee"})
        if (std::strcmp(demuxer, refused) == 0 || std::strstr(demuxer, refused) == demuxer) return true;
    return false;
}

// Returns null when no decoder exists or a step fails; the owning pointer frees a half-made
// context.
CodecPtr OpenDecoder(AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) return nullptr;
    // Decoding stays on a single thread.
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
    return context;
}

// A resampler to 16-bit PCM and the input it was made for: a stream may change its layout, format
// or rate at any frame.
struct TResampler {
    std::unique_ptr<SwrContext, ResampleFree> context;
    AVChannelLayout layout{};
    int format = AV_SAMPLE_FMT_NONE, rate = 0;

    TResampler() = default;
    // Copying is ruled out because a channel layout can own memory, which two copies would both
    // free.
    TResampler(const TResampler&) = delete;
    TResampler& operator=(const TResampler&) = delete;
    ~TResampler() { av_channel_layout_uninit(&layout); }

    bool Takes(const AVFrame& frame) const {
        return context && frame.format == format && frame.sample_rate == rate &&
               av_channel_layout_compare(&frame.ch_layout, &layout) == 0;
    }
    // Drops the old context first, so after a failed setup Takes answers false. The input's
    // layout, format and rate are remembered only once the new context works. A false result can
    // also come from copying the layout, with a context already in place.
    bool Reset(AVChannelLayout& inLayout, int inFormat, int inRate, int outChannels, int outRate) {
        context.reset();
        AVChannelLayout out;
        av_channel_layout_default(&out, outChannels);
        SwrContext* s = nullptr;
        if (swr_alloc_set_opts2(&s, &out, AV_SAMPLE_FMT_S16, outRate, &inLayout,
                                static_cast<AVSampleFormat>(inFormat), inRate, 0, nullptr) < 0 ||
            swr_init(s) < 0) {
            swr_free(&s);
            return false;
        }
        context.reset(s);
        av_channel_layout_uninit(&layout);
        format = inFormat;
        rate = inRate;
        return av_channel_layout_copy(&layout, &inLayout) >= 0;
    }
};

// Members are destroyed in reverse order, so the decoders go before the container they were made
// from.
struct THandles {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    CodecPtr video, audio;
};

class TAvMovieReading final : public TMovieReading {
public:
    // The log level is a setting of libav as a whole, not of this reader.
    TAvMovieReading() : h_(std::make_unique<THandles>()) { av_log_set_level(AV_LOG_ERROR); }
    bool Open(const std::string& path, TMovieFacts& facts) override;
    bool Run(std::int32_t frameWidth, std::int32_t frameHeight, std::uint32_t* pixels,
             const TMovieSource::FrameLook& look, const std::function<bool(double t)>& onFrame,
             const std::function<bool(double t, const std::uint8_t* pcm, std::size_t bytes)>& onAudio,
             TMovieFacts& facts) override;

private:
    std::unique_ptr<THandles> h_;
    std::string path_;
};

bool TAvMovieReading::Open(const std::string& path, TMovieFacts& facts) {
    // New handles release whatever an earlier Open held.
    h_ = std::make_unique<THandles>();
    facts.VideoStream = facts.AudioStream = -1;
    path_ = path;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // A picture's name is taken as it is, never as a numbered series of other files.
    av_dict_set(&options, "pattern_type", "none", 0);
    AVFormatContext* raw = nullptr;
    // The "file:" prefix keeps a colon in the path from being read as a protocol name. On failure
    // libav frees the context itself, so there is nothing to close.
    const int opened = avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, &options);
    // Options that the demuxer did not use remain in the dictionary and are freed here.
    av_dict_free(&options);
    if (opened < 0) return false;
    h_->format.reset(raw);
    AVFormatContext* f = raw;
    // The demuxer is known only after opening. The handle already owns the context, so this return
    // closes the file.
    if (!f->iformat || NamesOtherFiles(f->iformat->name)) return false;
    if (avformat_find_stream_info(f, nullptr) < 0) return false;
    const int v = av_find_best_stream(f, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int a = av_find_best_stream(f, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // An attached picture, such as an album cover, is not treated as a video stream.
    if (v >= 0 && !(f->streams[v]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        h_->video = OpenDecoder(f->streams[v]);
        // If the decoder fails or gives no size, the stream number stays -1, and a file with
        // usable sound still opens.
        if (h_->video && h_->video->width > 0 && h_->video->height > 0) {
            facts.VideoStream = v;
            facts.Width = h_->video->width;
            facts.Height = h_->video->height;
        }
    }
    if (a >= 0) {
        h_->audio = OpenDecoder(f->streams[a]);
        if (h_->audio && h_->audio->sample_rate > 0 && h_->audio->ch_layout.nb_channels > 0) {
            facts.AudioStream = a;
            facts.Rate = h_->audio->sample_rate;
            // Sound with more than two channels is reported as stereo, and Run has the resampler
            // mix it down to that.
            facts.Channels = std::min(h_->audio->ch_layout.nb_channels, 2);
        }
    }
    if (facts.VideoStream < 0 && facts.AudioStream < 0) return false;
    // libav counts these times in microseconds: a start of 1,500,000 becomes 1.5 seconds.
    facts.Start = f->start_time == AV_NOPTS_VALUE ? 0.0 : f->start_time / static_cast<double>(AV_TIME_BASE);
    const double length =
        f->duration == AV_NOPTS_VALUE ? 0.0 : f->duration / static_cast<double>(AV_TIME_BASE);
    facts.Stop = facts.Start + length;
    // With no known duration, Stop equals Start, and both become 0.
    if (facts.Start >= facts.Stop) facts.Start = facts.Stop = 0;
    return true;
}

// Returns false only when setup fails. The end of the file, a read error, or a callback that asks
// to stop all give true. An empty onFrame or onAudio leaves that kind of stream out.
bool TAvMovieReading::Run(std::int32_t frameWidth, std::int32_t frameHeight, std::uint32_t* pixels,
                          const TMovieSource::FrameLook& look, const std::function<bool(double t)>& onFrame,
                          const std::function<bool(double t, const std::uint8_t* pcm, std::size_t bytes)>& onAudio,
                          TMovieFacts& facts) {
    // Each run reads the file afresh from its beginning.
    const std::string path = path_;
    if (!Open(path, facts)) return false;
    AVFormatContext* f = h_->format.get();
    const bool wantVideo = onFrame && facts.VideoStream >= 0 && frameWidth > 0 && frameHeight > 0;
    const bool wantAudio = onAudio && facts.AudioStream >= 0;
    std::unique_ptr<SwsContext, ScaleFree> scale;
    TResampler resample;
    // Both are made from the stream's first format up front, so that a file neither can take fails
    // before anything is read; frames of another format get their own below.
    if (wantVideo) {
        // libswscale asserts on a format it does not know, such as none at all.
        if (!sws_isSupportedInput(h_->video->pix_fmt)) return false;
        scale.reset(sws_getContext(facts.Width, facts.Height, h_->video->pix_fmt, frameWidth, frameHeight,
                                   AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scale || !pixels) return false;
    }
    if (wantAudio && !resample.Reset(h_->audio->ch_layout, h_->audio->sample_fmt, h_->audio->sample_rate,
                                      facts.Channels, facts.Rate))
        return false;
    // Streams that are not wanted are marked for discarding, so the demuxer can drop their packets
    // early.
    for (unsigned i = 0; i < f->nb_streams; ++i)
        f->streams[i]->discard = (static_cast<int>(i) == facts.VideoStream && wantVideo) ||
                                         (static_cast<int>(i) == facts.AudioStream && wantAudio)
                                     ? AVDISCARD_DEFAULT
                                     : AVDISCARD_ALL;
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::vector<std::uint8_t> pcm;
    bool going = true;

    // `samples` of `in` through the resampler to `onAudio`; no input drains what it holds.
    auto convert = [&](double t, std::uint8_t* const* in, int samples) {
        // An upper estimate that includes samples the resampler still holds. The buffer is sized
        // for it, but onAudio gets just the bytes produced: 1024 stereo frames are 4096 bytes.
        const int room = swr_get_out_samples(resample.context.get(), samples);
        if (room <= 0) return;
        pcm.resize(static_cast<std::size_t>(room) * facts.Channels * 2);
        std::uint8_t* out[1] = {pcm.data()};
        const int n = swr_convert(resample.context.get(), out, room, const_cast<const std::uint8_t**>(in), samples);
        if (n > 0) going = onAudio(t, pcm.data(), static_cast<std::size_t>(n) * facts.Channels * 2);
    };
    auto drain = [&](AVCodecContext* codec, bool video, AVStream* stream) {
        // One packet can give no frame or several, so frames are taken until the decoder has none
        // left. That also leaves it ready to accept the next packet.
        while (going && avcodec_receive_frame(codec, frame.get()) >= 0) {
            const std::int64_t ts = frame->best_effort_timestamp;
            // Timestamps count in the stream's time base: 90,000 at 1/90,000 is 1 second. A frame
            // without one is placed at 0.
            const double t = ts == AV_NOPTS_VALUE ? 0.0 : ts * av_q2d(stream->time_base);
            if (video) {
                // The caller is asked before scaling, so an unwanted picture costs no conversion.
                // Skip moves on to the next frame; a choice other than Take or Skip ends the run.
                const TMovieSource::Look choice = look ? look(t) : TMovieSource::Look::Take;
                if (choice != TMovieSource::Look::Take) {
                    going = choice == TMovieSource::Look::Skip;
                    av_frame_unref(frame.get());
                    continue;
                }
                // The scaler follows each frame's own size and format; one it cannot take is left out.
                if (!sws_isSupportedInput(static_cast<AVPixelFormat>(frame->format))) {
                    av_frame_unref(frame.get());
                    continue;
                }
                // The call either returns the context it was given or frees it and makes another,
                // so ownership is released to it and taken back. After a failure the pointer is
                // null and the next frame starts afresh.
                scale.reset(sws_getCachedContext(scale.release(), frame->width, frame->height,
                                                 static_cast<AVPixelFormat>(frame->format), frameWidth,
                                                 frameHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                                 nullptr));
                if (!scale) {
                    av_frame_unref(frame.get());
                    continue;
                }
                // pixels must hold frameWidth times frameHeight values. Each frame overwrites the
                // last, so onFrame has to use the picture before it returns.
                std::uint8_t* planes[1] = {reinterpret_cast<std::uint8_t*>(pixels)};
                const int strides[1] = {frameWidth * 4};
                sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
                const std::size_t count = static_cast<std::size_t>(frameWidth) * frameHeight;
                // The top byte is alpha; setting it makes each pixel opaque.
                for (std::size_t i = 0; i < count; ++i) pixels[i] |= 0xFF000000u;
                going = onFrame(t);
            } else {
                // The resampler follows each frame's own layout, format and rate; what the old one
                // still holds goes out before a new one starts.
                if (!resample.Takes(*frame)) {
                    if (resample.context) convert(t, nullptr, 0);
                    if (!going || !resample.Reset(frame->ch_layout, frame->format, frame->sample_rate,
                                                  facts.Channels, facts.Rate)) {
                        // Without a context Takes is false, so the next frame tries again and this
                        // one is dropped.
                        resample.context.reset();
                        av_frame_unref(frame.get());
                        continue;
                    }
                }
                convert(t, frame->extended_data, frame->nb_samples);
            }
            av_frame_unref(frame.get());
        }
    };

    while (going && av_read_frame(f, packet.get()) >= 0) {
        if (packet->stream_index == facts.VideoStream && wantVideo) {
            // A packet that the decoder rejects is passed over, and reading goes on with the next.
            if (avcodec_send_packet(h_->video.get(), packet.get()) >= 0)
                drain(h_->video.get(), true, f->streams[facts.VideoStream]);
        } else if (packet->stream_index == facts.AudioStream && wantAudio) {
            if (avcodec_send_packet(h_->audio.get(), packet.get()) >= 0)
                drain(h_->audio.get(), false, f->streams[facts.AudioStream]);
        }
        av_packet_unref(packet.get());
    }
    if (going && wantVideo) {
        // A null packet tells the decoder that no more input follows, so it gives out the frames
        // it was holding back, for example for reordering.
        avcodec_send_packet(h_->video.get(), nullptr);
        drain(h_->video.get(), true, f->streams[facts.VideoStream]);
    }
    // Tested again, because onFrame or look may have ended the run while the last pictures were
    // drained.
    if (going && wantAudio) {
        avcodec_send_packet(h_->audio.get(), nullptr);
        drain(h_->audio.get(), false, f->streams[facts.AudioStream]);
    }
    return true;
}

}  // namespace

std::unique_ptr<TMovieReading> NewAvMovieReading() { return std::make_unique<TAvMovieReading>(); }

}  // namespace tallisk

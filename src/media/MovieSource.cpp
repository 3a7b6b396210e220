#include "media/MovieSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

#include "imaging/Image.h"
#include "media/AvHandles.h"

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
    for (const char* refused : {"concat", "hls", "applehttp", "dash", "ffmetadata", "tee"})
        if (std::strcmp(demuxer, refused) == 0 || std::strstr(demuxer, refused) == demuxer) return true;
    return false;
}

CodecPtr OpenDecoder(AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) return nullptr;
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
    return context;
}

}  // namespace

struct TMovieSource::Handles {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    CodecPtr video, audio;
};

TMovieSource::TMovieSource() : h_(std::make_unique<Handles>()) { av_log_set_level(AV_LOG_ERROR); }
TMovieSource::~TMovieSource() = default;

bool TMovieSource::Open(const std::string& path) {
    h_ = std::make_unique<Handles>();
    videoStream_ = audioStream_ = -1;
    path_ = path;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // A picture's name is taken as it is, never as a numbered series of other files.
    av_dict_set(&options, "pattern_type", "none", 0);
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) return false;
    h_->format.reset(raw);
    AVFormatContext* f = raw;
    if (!f->iformat || NamesOtherFiles(f->iformat->name)) return false;
    if (avformat_find_stream_info(f, nullptr) < 0) return false;
    const int v = av_find_best_stream(f, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int a = av_find_best_stream(f, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (v >= 0 && !(f->streams[v]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        h_->video = OpenDecoder(f->streams[v]);
        if (h_->video && h_->video->width > 0 && h_->video->height > 0) {
            videoStream_ = v;
            width_ = h_->video->width;
            height_ = h_->video->height;
        }
    }
    if (a >= 0) {
        h_->audio = OpenDecoder(f->streams[a]);
        if (h_->audio && h_->audio->sample_rate > 0 && h_->audio->ch_layout.nb_channels > 0) {
            audioStream_ = a;
            rate_ = h_->audio->sample_rate;
            channels_ = std::min(h_->audio->ch_layout.nb_channels, 2);
        }
    }
    if (videoStream_ < 0 && audioStream_ < 0) return false;
    start_ = f->start_time == AV_NOPTS_VALUE ? 0.0 : f->start_time / static_cast<double>(AV_TIME_BASE);
    const double length =
        f->duration == AV_NOPTS_VALUE ? 0.0 : f->duration / static_cast<double>(AV_TIME_BASE);
    stop_ = start_ + length;
    if (start_ >= stop_) start_ = stop_ = 0;
    return true;
}

bool TMovieSource::Run(std::int32_t frameWidth, std::int32_t frameHeight, const FrameSink& onFrame,
                       const AudioSink& onAudio) {
    // Each run reads the file afresh from its beginning.
    const std::string path = path_;
    if (!Open(path)) return false;
    AVFormatContext* f = h_->format.get();
    const bool wantVideo = onFrame && videoStream_ >= 0 && frameWidth > 0 && frameHeight > 0;
    const bool wantAudio = onAudio && audioStream_ >= 0;
    std::unique_ptr<SwsContext, ScaleFree> scale;
    std::unique_ptr<SwrContext, ResampleFree> resample;
    TImg image(frameWidth > 0 ? frameWidth : 1, frameHeight > 0 ? frameHeight : 1);
    if (wantVideo) {
        scale.reset(sws_getContext(width_, height_, h_->video->pix_fmt, frameWidth, frameHeight,
                                   AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scale || !image.HasBuffer()) return false;
    }
    if (wantAudio) {
        AVChannelLayout out;
        av_channel_layout_default(&out, channels_);
        SwrContext* s = nullptr;
        if (swr_alloc_set_opts2(&s, &out, AV_SAMPLE_FMT_S16, rate_, &h_->audio->ch_layout,
                                h_->audio->sample_fmt, h_->audio->sample_rate, 0, nullptr) < 0 ||
            swr_init(s) < 0) {
            swr_free(&s);
            return false;
        }
        resample.reset(s);
    }
    for (unsigned i = 0; i < f->nb_streams; ++i)
        f->streams[i]->discard = (static_cast<int>(i) == videoStream_ && wantVideo) ||
                                         (static_cast<int>(i) == audioStream_ && wantAudio)
                                     ? AVDISCARD_DEFAULT
                                     : AVDISCARD_ALL;
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::vector<std::uint8_t> pcm;
    bool going = true;

    auto drain = [&](AVCodecContext* codec, bool video, AVStream* stream) {
        while (going && avcodec_receive_frame(codec, frame.get()) >= 0) {
            const std::int64_t ts = frame->best_effort_timestamp;
            const double t = ts == AV_NOPTS_VALUE ? 0.0 : ts * av_q2d(stream->time_base);
            if (video) {
                std::uint8_t* planes[1] = {reinterpret_cast<std::uint8_t*>(image.Row(0))};
                const int strides[1] = {image.Width * 4};
                sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
                for (std::int32_t y = 0; y < image.Height; ++y) {
                    std::uint32_t* row = image.Row(y);
                    for (std::int32_t x = 0; x < image.Width; ++x) row[x] |= 0xFF000000u;
                }
                going = onFrame(t, image);
            } else {
                const int room = swr_get_out_samples(resample.get(), frame->nb_samples);
                pcm.resize(static_cast<std::size_t>(std::max(room, 0)) * channels_ * 2);
                std::uint8_t* out[1] = {pcm.data()};
                const int n =
                    swr_convert(resample.get(), out, room,
                                const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
                if (n > 0) going = onAudio(t, pcm.data(), static_cast<std::size_t>(n) * channels_ * 2);
            }
            av_frame_unref(frame.get());
        }
    };

    while (going && av_read_frame(f, packet.get()) >= 0) {
        if (packet->stream_index == videoStream_ && wantVideo) {
            if (avcodec_send_packet(h_->video.get(), packet.get()) >= 0)
                drain(h_->video.get(), true, f->streams[videoStream_]);
        } else if (packet->stream_index == audioStream_ && wantAudio) {
            if (avcodec_send_packet(h_->audio.get(), packet.get()) >= 0)
                drain(h_->audio.get(), false, f->streams[audioStream_]);
        }
        av_packet_unref(packet.get());
    }
    if (going && wantVideo) {
        avcodec_send_packet(h_->video.get(), nullptr);
        drain(h_->video.get(), true, f->streams[videoStream_]);
    }
    if (going && wantAudio) {
        avcodec_send_packet(h_->audio.get(), nullptr);
        drain(h_->audio.get(), false, f->streams[audioStream_]);
    }
    return true;
}

}  // namespace tallisk

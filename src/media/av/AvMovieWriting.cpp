/*
 * Encodes pictures and 44,100 Hz stereo sound with FFmpeg into one movie file: AVI with MSVIDEO1
 * and 16-bit PCM, or ASF with WMV2 and WMA2. Open must succeed first. WriteFrame and WriteSound
 * may then be mixed freely, and both reach the file through Send, which moves finished packets
 * from an encoder to the container. Sound collects in THandles until EncodeSound has a whole
 * chunk. Close drains what is left and writes the trailer; the destructor does so if the caller
 * did not.
 */
#include "media/MovieEngine.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <vector>

#include "media/av/AvHandles.h"

namespace tallisk {

namespace {

// Frees the context together with its file: pb is still open when Open failed at the header, and
// null once Close has run.
struct FormatFree {
    void operator()(AVFormatContext* f) const {
        if (f->pb) avio_closep(&f->pb);
        avformat_free_context(f);
    }
};
using av::CodecFree;
using av::FrameFree;
using av::PacketFree;
using av::ScaleFree;

AVCodecID VideoCodec(TMovieFormat f) {
    return f == TMovieFormat::Avi ? AV_CODEC_ID_MSVIDEO1 : AV_CODEC_ID_WMV2;
}
AVCodecID SoundCodec(TMovieFormat f) {
    return f == TMovieFormat::Avi ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_WMAV2;
}
const char* Container(TMovieFormat f) { return f == TMovieFormat::Avi ? "avi" : "asf"; }

// PCM has no frame size of its own: packets of this many samples.
constexpr int kPcmChunk = 1024;

// What FFmpeg allocates for one movie. The two stream pointers belong to format and must not be
// freed. A movie without sound leaves sound, soundStream and samples null.
struct THandles {
    std::unique_ptr<AVFormatContext, FormatFree> format;
    std::unique_ptr<AVCodecContext, CodecFree> video, sound;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    std::unique_ptr<AVFrame, FrameFree> picture, samples;
    std::unique_ptr<AVPacket, PacketFree> packet;
    std::unique_ptr<SwsContext, ScaleFree> scale;
    TMovieFormat kind = TMovieFormat::Avi;
    // Sound waiting for a whole encoder frame: mono 16-bit (AVI) or left and right floats (WMV).
    std::vector<std::int16_t> mono;
    std::vector<float> left, right;
    bool halfPending = false;  // AVI: one 44,100 Hz frame waits for its pair
    std::int32_t halfValue = 0;
};

class TAvMovieWriting final : public TMovieWriting {
public:
    TAvMovieWriting() : h_(std::make_unique<THandles>()) {}
    ~TAvMovieWriting() override {
        if (open_) Close();
    }
    // The public calls run the private overload of the same name and copy error_ out. The copy is
    // made after success too, so go by the returned bool.
    bool Open(const TMovieSpec& spec, std::string& error) override {
        const bool ok = Open(spec);
        error = error_;
        return ok;
    }
    bool WriteFrame(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                    std::string& error) override {
        const bool ok = WriteFrame(pixels, width, height);
        error = error_;
        return ok;
    }
    bool WriteSound(const std::int16_t* stereo, std::int64_t frames, std::string& error) override {
        const bool ok = WriteSound(stereo, frames);
        error = error_;
        return ok;
    }
    std::int64_t SoundFrames() const override { return soundFrames_; }
    bool Close(std::string& error) override {
        const bool ok = Close();
        error = error_;
        return ok;
    }

private:
    bool Open(const TMovieSpec& spec);
    bool WriteFrame(const std::uint32_t* pixels, std::int32_t width, std::int32_t height);
    bool WriteSound(const std::int16_t* stereo, std::int64_t frames);
    bool Close();
    bool Fail(const std::string& why);
    bool EncodeSound(bool flush);
    bool Send(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
    std::unique_ptr<THandles> h_;
    std::string error_;
    // Each counts in its own unit: pictures, input sound frames, and samples handed to the
    // encoder, which for AVI run at half the input rate.
    std::int64_t frameIndex_ = 0, soundFrames_ = 0, soundPts_ = 0;
    bool open_ = false;
};

bool TAvMovieWriting::Fail(const std::string& why) {
    error_ = why;
    return false;
}

// The order is FFmpeg's: settings and the global header flag before avcodec_open2, stream
// parameters from the opened encoder, file and header last. open_ is set at the very end, so after
// a failure the write calls refuse and the destructor writes no trailer.
bool TAvMovieWriting::Open(const TMovieSpec& spec) {
    THandles& h = *h_;
    h.kind = spec.Format;
    // MSVIDEO1 codes blocks of 4 by 4 pixels; the rule is applied to WMV as well. A width of 642
    // fails, 644 passes.
    if (spec.Width <= 0 || spec.Height <= 0 || spec.Width % 4 || spec.Height % 4) return Fail("frame size");
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, Container(spec.Format), spec.Path.c_str()) < 0 || !raw)
        return Fail("container");
    h.format.reset(raw);
    const AVCodec* videoCodec = avcodec_find_encoder(VideoCodec(spec.Format));
    if (!videoCodec) return Fail("video encoder");
    h.video.reset(avcodec_alloc_context3(videoCodec));
    AVCodecContext& vc = *h.video;
    vc.width = spec.Width;
    vc.height = spec.Height;
    int num = 1, den = 10;
    // FrameNum / FrameDen is the length of one picture in seconds, reduced to terms of at most
    // 65535: 2/20 becomes 1/10, and the frame rate is the inverse, 10/1.
    av_reduce(&num, &den, spec.FrameNum, spec.FrameDen, 65535);
    vc.time_base = {num, den};
    vc.framerate = {den, num};
    vc.pix_fmt = videoCodec->pix_fmts ? videoCodec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    if (spec.Format == TMovieFormat::Wmv) {
        vc.bit_rate = std::max(spec.VideoBitRate, 64000);
        vc.gop_size = 12;
    }
    if (h.format->oformat->flags & AVFMT_GLOBALHEADER) vc.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(&vc, videoCodec, nullptr) < 0) return Fail("video encoder");
    h.videoStream = avformat_new_stream(h.format.get(), nullptr);
    if (!h.videoStream) return Fail("video stream");
    h.videoStream->time_base = vc.time_base;
    avcodec_parameters_from_context(h.videoStream->codecpar, &vc);

    if (spec.Sound) {
        const AVCodec* soundCodec = avcodec_find_encoder(SoundCodec(spec.Format));
        if (!soundCodec) return Fail("sound encoder");
        h.sound.reset(avcodec_alloc_context3(soundCodec));
        AVCodecContext& ac = *h.sound;
        const bool avi = spec.Format == TMovieFormat::Avi;
        // WriteSound converts its input to exactly these rates, channels and sample formats, so a
        // change here needs one there and in EncodeSound.
        ac.sample_rate = avi ? 22050 : 44100;
        ac.sample_fmt = avi ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&ac.ch_layout, avi ? 1 : 2);
        ac.time_base = {1, ac.sample_rate};
        if (!avi) ac.bit_rate = std::max(spec.AudioBitRate, 32000);
        if (h.format->oformat->flags & AVFMT_GLOBALHEADER) ac.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(&ac, soundCodec, nullptr) < 0) return Fail("sound encoder");
        h.soundStream = avformat_new_stream(h.format.get(), nullptr);
        if (!h.soundStream) return Fail("sound stream");
        h.soundStream->time_base = ac.time_base;
        avcodec_parameters_from_context(h.soundStream->codecpar, &ac);
        h.samples.reset(av_frame_alloc());
    }
    h.picture.reset(av_frame_alloc());
    h.picture->format = vc.pix_fmt;
    h.picture->width = vc.width;
    h.picture->height = vc.height;
    if (av_frame_get_buffer(h.picture.get(), 0) < 0) return Fail("frame memory");
    h.packet.reset(av_packet_alloc());
    h.scale.reset(sws_getContext(spec.Width, spec.Height, AV_PIX_FMT_BGRA, spec.Width, spec.Height,
                                 vc.pix_fmt, SWS_POINT, nullptr, nullptr, nullptr));
    if (!h.scale) return Fail("colour conversion");
    if (avio_open(&h.format->pb, spec.Path.c_str(), AVIO_FLAG_WRITE) < 0) return Fail("file");
    if (avformat_write_header(h.format.get(), nullptr) < 0) return Fail("header");
    open_ = true;
    return true;
}

// Gives the encoder one frame and takes out the packets that are ready, which may be none or
// several. EAGAIN means it wants more input, EOF that draining is over. A null frame starts
// draining; the codec then takes no further frames.
bool TAvMovieWriting::Send(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    if (avcodec_send_frame(codec, frame) < 0) return Fail("encoding");
    AVPacket* packet = h_->packet.get();
    for (;;) {
        const int got = avcodec_receive_packet(codec, packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return Fail("encoding");
        // Encoder times count in the codec's time base, but avformat_write_header may have changed
        // the stream's, so packets are converted just before writing.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(h_->format.get(), packet) < 0) return Fail("writing");
    }
}

bool TAvMovieWriting::WriteFrame(const std::uint32_t* pixels, std::int32_t width, std::int32_t height) {
    THandles& h = *h_;
    if (!open_ || !pixels || width != h.video->width || height != h.video->height) return Fail("frame");
    // The encoder may still hold the last picture's buffer. In that case the frame gets a new one
    // here, so scaling does not overwrite a picture waiting to be encoded.
    if (av_frame_make_writable(h.picture.get()) < 0) return Fail("frame memory");
    const std::uint8_t* source[1] = {reinterpret_cast<const std::uint8_t*>(pixels)};
    const int stride[1] = {width * 4};
    sws_scale(h.scale.get(), source, stride, 0, height, h.picture->data, h.picture->linesize);
    h.picture->pts = frameIndex_++;
    return Send(h.video.get(), h.videoStream, h.picture.get());
}

// stereo holds 2 * frames interleaved values, left first. soundFrames_ advances even for a movie
// without sound. With AVI, an odd frame at the end of one call is paired with the first frame of
// the next.
bool TAvMovieWriting::WriteSound(const std::int16_t* stereo, std::int64_t frames) {
    THandles& h = *h_;
    if (!open_) return Fail("sound");
    soundFrames_ += frames;
    if (!h.sound) return true;
    for (std::int64_t i = 0; i < frames; ++i) {
        const std::int32_t l = stereo[2 * i], r = stereo[2 * i + 1];
        if (h.kind == TMovieFormat::Wmv) {
            h.left.push_back(static_cast<float>(l) / 32768.0f);
            h.right.push_back(static_cast<float>(r) / 32768.0f);
        } else if (h.halfPending) {
            // Two 44,100 Hz frames make one 22,050 Hz mono sample.
            h.mono.push_back(static_cast<std::int16_t>((h.halfValue + l + r) / 4));
            h.halfPending = false;
        } else {
            // Frames (100, 200) and (300, 400): 300 waits here, then (300 + 300 + 400) / 4 gives
            // 250. An average of four 16-bit values fits in 16 bits again.
            h.halfValue = l + r;
            h.halfPending = true;
        }
    }
    return EncodeSound(false);
}

// Without flush only whole chunks leave and the rest waits for more sound: 2500 samples in chunks
// of 1024 give two frames and leave 452. With flush the rest goes out too, which suits only the
// end of the movie.
bool TAvMovieWriting::EncodeSound(bool flush) {
    THandles& h = *h_;
    AVCodecContext& ac = *h.sound;
    const bool wmv = h.kind == TMovieFormat::Wmv;
    const int chunk = ac.frame_size > 0 ? ac.frame_size : kPcmChunk;
    auto waiting = [&] { return wmv ? h.left.size() : h.mono.size(); };
    while (waiting() >= static_cast<std::size_t>(chunk) || (flush && waiting() > 0)) {
        const std::size_t take = std::min(waiting(), static_cast<std::size_t>(chunk));
        // The encoder takes whole frames: a short last one is filled with silence.
        const int samples = wmv ? chunk : static_cast<int>(take);
        AVFrame* f = h.samples.get();
        // Lets go of the last round's buffer. A new one is allocated below, so the encoder can
        // keep the old one as long as it needs.
        av_frame_unref(f);
        f->nb_samples = samples;
        f->format = ac.sample_fmt;
        f->sample_rate = ac.sample_rate;
        av_channel_layout_copy(&f->ch_layout, &ac.ch_layout);
        if (av_frame_get_buffer(f, 0) < 0) return Fail("sound memory");
        if (wmv) {
            auto* l = reinterpret_cast<float*>(f->data[0]);
            auto* r = reinterpret_cast<float*>(f->data[1]);
            // The whole chunk is zeroed before the copy: with a chunk of 2048 and 500 samples
            // left, 1548 zeros remain behind them.
            std::fill(l, l + samples, 0.0f);
            std::fill(r, r + samples, 0.0f);
            std::copy(h.left.begin(), h.left.begin() + static_cast<std::ptrdiff_t>(take), l);
            std::copy(h.right.begin(), h.right.begin() + static_cast<std::ptrdiff_t>(take), r);
            h.left.erase(h.left.begin(), h.left.begin() + static_cast<std::ptrdiff_t>(take));
            h.right.erase(h.right.begin(), h.right.begin() + static_cast<std::ptrdiff_t>(take));
        } else {
            std::copy(h.mono.begin(), h.mono.begin() + static_cast<std::ptrdiff_t>(take),
                      reinterpret_cast<std::int16_t*>(f->data[0]));
            h.mono.erase(h.mono.begin(), h.mono.begin() + static_cast<std::ptrdiff_t>(take));
        }
        f->pts = soundPts_;
        soundPts_ += samples;
        if (!Send(h.sound.get(), h.soundStream, f)) return false;
    }
    return true;
}

// Waiting samples go first, then what the encoders still hold, then the trailer, then the file.
// open_ is cleared at the start so that a second call or the destructor does not finish the movie
// twice. The later steps stand to the left of && ok, so they run even after an earlier failure.
bool TAvMovieWriting::Close() {
    if (!open_) return false;
    open_ = false;
    THandles& h = *h_;
    bool ok = true;
    if (h.sound) {
        if (h.halfPending) {
            // A lone frame holds two values, not four, so it is halved: (100, 200) gives 150.
            h.mono.push_back(static_cast<std::int16_t>(h.halfValue / 2));
            h.halfPending = false;
        }
        ok = EncodeSound(true) && Send(h.sound.get(), h.soundStream, nullptr);
    }
    ok = Send(h.video.get(), h.videoStream, nullptr) && ok;
    ok = av_write_trailer(h.format.get()) == 0 && ok;
    ok = avio_closep(&h.format->pb) == 0 && ok;
    // A text already set by Fail is kept; a failing trailer or file close sets none itself.
    return ok || Fail(error_.empty() ? "closing" : error_);
}

}  // namespace

std::unique_ptr<TMovieWriting> NewAvMovieWriting() { return std::make_unique<TAvMovieWriting>(); }

// Asks the linked FFmpeg for both encoders and the container. The sound encoder is required even
// though a movie may be silent.
bool AvCanWrite(TMovieFormat format) {
    return avcodec_find_encoder(VideoCodec(format)) && avcodec_find_encoder(SoundCodec(format)) &&
           av_guess_format(Container(format), nullptr, nullptr);
}

}  // namespace tallisk

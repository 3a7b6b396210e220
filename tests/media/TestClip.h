/*
 * Writes small media files with libav, so that the import tests need no stored samples. WriteClip
 * makes an AVI from a ClipSpec: it opens an encoder for each wanted stream, writes the header,
 * pushes all pictures and then all sound through the encoders, and ends with the trailer.
 * WriteChangingStream works without a container: EncodePiece runs a fresh encoder for each
 * ClipPiece and appends the bare packets to one string, which is then saved as the file. Both
 * report failure as false.
 */
#pragma once
// Small movie files made with libav for the import tests: raw video frames whose colour tells the
// frame number, and optionally a 16-bit sine tone, in an AVI container; and streams whose format
// changes on the way, as files from cameras and broadcasts do.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tallisk::test {

// Even sizes are expected, as the colour planes are filled to half the width and height. A stream
// whose frames or audioRate is 0 is left out of the file altogether.
struct ClipSpec {
    int width = 64, height = 48;
    int frames = 20, fps = 10;  // 0 frames: sound only
    int audioRate = 0;          // 0: no sound
    double seconds = 2;         // sound length
    bool compressed = false;    // MPEG-4 video instead of raw frames (for long clips)
};

// The grey level of frame n (kept away from 0 and 255).
inline int ClipGrey(int n) { return 20 + (n * 10) % 200; }

inline bool WriteClip(const std::string& path, const ClipSpec& spec) {
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "avi", path.c_str()) < 0) return false;
    AVStream* vs = nullptr;
    AVStream* as = nullptr;
    AVCodecContext* vc = nullptr;
    AVCodecContext* ac = nullptr;
    if (spec.frames > 0) {
        const AVCodec* codec =
            avcodec_find_encoder(spec.compressed ? AV_CODEC_ID_MPEG4 : AV_CODEC_ID_RAWVIDEO);
        vs = avformat_new_stream(out, nullptr);
        vc = avcodec_alloc_context3(codec);
        if (spec.compressed) {
            vc->bit_rate = 2000000;
            vc->gop_size = 30;
        }
        vc->width = spec.width;
        vc->height = spec.height;
        vc->pix_fmt = AV_PIX_FMT_YUV420P;
        vc->time_base = {1, spec.fps};
        vs->time_base = vc->time_base;
        avcodec_open2(vc, codec, nullptr);
        // Copied only after the encoder is open, since opening may fill in codec data that the
        // container's header needs.
        avcodec_parameters_from_context(vs->codecpar, vc);
    }
    if (spec.audioRate > 0) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        as = avformat_new_stream(out, nullptr);
        ac = avcodec_alloc_context3(codec);
        ac->sample_rate = spec.audioRate;
        ac->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&ac->ch_layout, 1);
        ac->time_base = {1, spec.audioRate};
        as->time_base = ac->time_base;
        avcodec_open2(ac, codec, nullptr);
        avcodec_parameters_from_context(as->codecpar, ac);
    }
    if (avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    if (avformat_write_header(out, nullptr) < 0) return false;
    AVPacket* packet = av_packet_alloc();
    auto flush = [&](AVCodecContext* c, AVStream* s) {
        while (avcodec_receive_packet(c, packet) >= 0) {
            // The encoder counts in its own time base, but avformat_write_header may have chosen
            // another one for the stream, so the times are converted before writing.
            // av_interleaved_write_frame takes over the packet's data and leaves it blank, so the
            // packet can be reused without an unref.
            av_packet_rescale_ts(packet, c->time_base, s->time_base);
            packet->stream_index = s->index;
            av_interleaved_write_frame(out, packet);
        }
    };
    if (vc) {
        AVFrame* f = av_frame_alloc();
        f->format = vc->pix_fmt;
        f->width = vc->width;
        f->height = vc->height;
        av_frame_get_buffer(f, 0);
        for (int n = 0; n < spec.frames; ++n) {
            // The encoder may still hold a reference to the last picture's buffer; this gives the
            // frame a buffer of its own before it is painted over.
            av_frame_make_writable(f);
            for (int y = 0; y < f->height; ++y)
                std::fill_n(f->data[0] + y * f->linesize[0], f->width, ClipGrey(n));
            for (int y = 0; y < f->height / 2; ++y) {
                // 128 is the neutral value of both colour planes, so only the grey level differs
                // between frames. ClipGrey repeats after 20 frames: frame 19 is 210 and frame 20
                // is 20 again.
                std::fill_n(f->data[1] + y * f->linesize[1], f->width / 2, 128);
                std::fill_n(f->data[2] + y * f->linesize[2], f->width / 2, 128);
            }
            f->pts = n;
            avcodec_send_frame(vc, f);
            flush(vc, vs);
        }
        // A null frame tells the encoder that the input has ended; the flush after it fetches the
        // packets still held back.
        avcodec_send_frame(vc, nullptr);
        flush(vc, vs);
        av_frame_free(&f);
    }
    if (ac) {
        const int total = static_cast<int>(spec.seconds * spec.audioRate);
        const int chunk = 1024;
        AVFrame* f = av_frame_alloc();
        f->format = AV_SAMPLE_FMT_S16;
        f->sample_rate = spec.audioRate;
        av_channel_layout_default(&f->ch_layout, 1);
        // Two seconds at 44,100 Hz are 88,200 samples: 86 full chunks and a last one of 136, which
        // a PCM encoder accepts. The sine is computed from at + i, so the tone runs on smoothly
        // across chunks.
        for (int at = 0; at < total; at += chunk) {
            f->nb_samples = std::min(chunk, total - at);
            av_frame_get_buffer(f, 0);
            auto* s = reinterpret_cast<std::int16_t*>(f->data[0]);
            for (int i = 0; i < f->nb_samples; ++i)
                s[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * (at + i) / spec.audioRate));
            f->pts = at;
            avcodec_send_frame(ac, f);
            flush(ac, as);
            av_frame_unref(f);
            // av_frame_unref has reset every field of the frame, so layout, format and rate must
            // be set again before the next av_frame_get_buffer.
            av_channel_layout_default(&f->ch_layout, 1);
            f->format = AV_SAMPLE_FMT_S16;
            f->sample_rate = spec.audioRate;
        }
        avcodec_send_frame(ac, nullptr);
        flush(ac, as);
        av_frame_free(&f);
    }
    av_write_trailer(out);
    av_packet_free(&packet);
    avcodec_free_context(&vc);
    avcodec_free_context(&ac);
    // The file is closed before the format context is freed, because the context holds pb but does
    // not close it.
    avio_closep(&out->pb);
    avformat_free_context(out);
    return true;
}

// One picture or one piece of sound in a stream of its own format: what the encoder made of it,
// appended to `out`.
struct ClipPiece {
    // A width above 0 makes the piece a picture, encoded from pixels, left and right; with 0 it is
    // sound and rate, channels and seconds count.
    int width = 0, height = 0;
    AVPixelFormat pixels = AV_PIX_FMT_NONE;
    // Left and right halves of the picture, as Y, Cb, Cr.
    std::uint8_t left[3] = {0, 0, 0}, right[3] = {0, 0, 0};
    int rate = 0, channels = 0;
    double seconds = 0;
};

// Failures after the set-up only clear ok, so control still reaches the frees at the end. Bytes
// appended before a failure stay in out.
inline bool EncodePiece(AVCodecID id, const ClipPiece& piece, std::string& out) {
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec) return false;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    AVFrame* f = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    const auto take = [&] {
        while (avcodec_receive_packet(c, packet) >= 0) {
            out.append(reinterpret_cast<const char*>(packet->data), static_cast<std::size_t>(packet->size));
            av_packet_unref(packet);
        }
    };
    if (piece.width > 0) {
        c->width = piece.width;
        c->height = piece.height;
        c->pix_fmt = piece.pixels;
        c->time_base = {1, 25};
        // Full-range levels, as JPEG uses; the motion JPEG encoder by default refuses plain YUV
        // formats without it.
        c->color_range = AVCOL_RANGE_JPEG;
        ok = avcodec_open2(c, codec, nullptr) >= 0;
        f->format = piece.pixels;
        f->width = piece.width;
        f->height = piece.height;
        ok = ok && av_frame_get_buffer(f, 0) >= 0;
        if (ok) {
            const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(piece.pixels);
            for (int plane = 0; plane < 3; ++plane) {
                // Colour planes are rounded up when halved: a picture 65 wide in 4:2:0 has colour
                // rows of 33. The left half is then measured on each plane's own width.
                const int w = plane ? AV_CEIL_RSHIFT(piece.width, d->log2_chroma_w) : piece.width;
                const int h = plane ? AV_CEIL_RSHIFT(piece.height, d->log2_chroma_h) : piece.height;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        f->data[plane][y * f->linesize[plane] + x] = x < w / 2 ? piece.left[plane] : piece.right[plane];
            }
            ok = avcodec_send_frame(c, f) >= 0;
        }
    } else {
        c->sample_rate = piece.rate;
        c->sample_fmt = AV_SAMPLE_FMT_S16;
        c->bit_rate = 128000;
        av_channel_layout_default(&c->ch_layout, piece.channels);
        ok = avcodec_open2(c, codec, nullptr) >= 0;
        const int total = static_cast<int>(piece.seconds * piece.rate);
        // frame_size is known only once the encoder is open, and the encoder must be one with a
        // fixed frame size. Whole frames are sent, so the length rounds up: at 1152 samples a
        // frame, one second at 44,100 Hz becomes 39 frames, or 44,928 samples.
        for (int at = 0; ok && at < total; at += c->frame_size) {
            f->format = AV_SAMPLE_FMT_S16;
            f->sample_rate = piece.rate;
            f->nb_samples = c->frame_size;
            av_channel_layout_default(&f->ch_layout, piece.channels);
            ok = av_frame_get_buffer(f, 0) >= 0;
            if (!ok) break;
            auto* s = reinterpret_cast<std::int16_t*>(f->data[0]);
            for (int i = 0; i < f->nb_samples; ++i)
                for (int k = 0; k < piece.channels; ++k)
                    s[i * piece.channels + k] =
                        static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * (at + i) / piece.rate));
            f->pts = at;
            ok = avcodec_send_frame(c, f) >= 0;
            take();
            av_frame_unref(f);
        }
    }
    if (ok) avcodec_send_frame(c, nullptr);
    take();
    av_packet_free(&packet);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return ok;
}

// A stream file made of pieces one after the other (motion JPEG or MPEG audio, whose every frame
// carries its own format).
inline bool WriteChangingStream(const std::string& path, AVCodecID id, const std::vector<ClipPiece>& pieces) {
    std::string bytes;
    // All pieces are encoded before the file is opened, so a failing piece leaves the disk
    // untouched.
    for (const ClipPiece& piece : pieces)
        if (!EncodePiece(id, piece, bytes)) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write, and its result
    // counts because buffered bytes may fail to reach the disk only then.
    return std::fclose(file) == 0 && written;
}

}  // namespace tallisk::test

/*
 * Pairs unique_ptr aliases with deleters that call FFmpeg through api(), and adds allocation
 * helpers and error text. Every call here goes through that table, so the first one may load the
 * libraries or throw.
 */
#pragma once
// Thin owners of FFmpeg objects: each frees its object with the matching FFmpeg call; no copies.

#include "AudioReader/FfmpegLibrary.h"

#include <QString>

#include <memory>

namespace sorvel::audio::ffmpeg {

// The free call takes the pointer's address and nulls it; here that is only the parameter's copy,
// which unique_ptr no longer needs.
struct FormatContextDeleter {
    void operator()(AVFormatContext* c) const { api().avformat_close_input(&c); }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { api().avcodec_free_context(&c); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { api().av_packet_free(&p); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { api().av_frame_free(&f); }
};
struct SwrDeleter {
    void operator()(SwrContext* s) const { api().swr_free(&s); }
};
// Unlike the others, this free function takes the pointer itself.
struct FifoDeleter {
    void operator()(AVAudioFifo* f) const { api().av_audio_fifo_free(f); }
};

using FormatContext = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Resampler = std::unique_ptr<SwrContext, SwrDeleter>;
using Fifo = std::unique_ptr<AVAudioFifo, FifoDeleter>;

// The result is null when FFmpeg cannot allocate.
inline Packet makePacket() { return Packet{api().av_packet_alloc()}; }
inline Frame makeFrame() { return Frame{api().av_frame_alloc()}; }

/// FFmpeg's text for an error code.
inline QString errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    api().av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace sorvel::audio::ffmpeg

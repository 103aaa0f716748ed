#pragma once
// FFmpeg, loaded at the first decoder rather than at start: its libraries pull in some hundred codec
// libraries (video, images, subtitles) that an idle player would only keep mapped. The code compiles
// against FFmpeg's headers and calls it through the pointers below, resolved once from the libraries
// whose major versions those headers name.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <QString>

#include <array>
#include <memory>

namespace sorvel::audio::ffmpeg {

// clang-format off
// Every FFmpeg function the decoding pipeline calls, with the library that exports it.
#define SORVEL_FFMPEG_FUNCTIONS(F)                                                                         \
    F(Util, av_audio_fifo_alloc) F(Util, av_audio_fifo_free) F(Util, av_audio_fifo_read)                 \
    F(Util, av_audio_fifo_reset) F(Util, av_audio_fifo_size) F(Util, av_audio_fifo_write)                \
    F(Util, av_channel_layout_compare) F(Util, av_channel_layout_copy) F(Util, av_channel_layout_default) \
    F(Util, av_channel_layout_uninit) F(Util, av_frame_alloc) F(Util, av_frame_free)                     \
    F(Util, av_frame_unref) F(Util, av_free) F(Util, av_freep) F(Util, av_get_bytes_per_sample)          \
    F(Util, av_log_format_line2) F(Util, av_log_set_callback) F(Util, av_log_set_level)                  \
    F(Util, av_malloc) F(Util, av_rescale) F(Util, av_rescale_q) F(Util, av_rescale_rnd)                 \
    F(Util, av_sample_fmt_is_planar) F(Util, av_strerror)                                                \
    F(Resample, swr_alloc_set_opts2) F(Resample, swr_convert) F(Resample, swr_free)                      \
    F(Resample, swr_get_out_samples) F(Resample, swr_init) F(Resample, swr_set_matrix)                   \
    F(Codec, av_packet_alloc) F(Codec, av_packet_free) F(Codec, av_packet_get_side_data)                 \
    F(Codec, av_packet_move_ref) F(Codec, av_packet_unref) F(Codec, avcodec_alloc_context3)              \
    F(Codec, avcodec_find_decoder) F(Codec, avcodec_flush_buffers) F(Codec, avcodec_free_context)        \
    F(Codec, avcodec_open2) F(Codec, avcodec_parameters_to_context) F(Codec, avcodec_receive_frame)      \
    F(Codec, avcodec_send_packet)                                                                        \
    F(Format, av_find_input_format) F(Format, av_probe_input_format3) F(Format, av_read_frame)           \
    F(Format, av_seek_frame) F(Format, avformat_alloc_context) F(Format, avformat_close_input)           \
    F(Format, avformat_find_stream_info) F(Format, avformat_flush) F(Format, avformat_open_input)        \
    F(Format, avio_alloc_context) F(Format, avio_context_free) F(Format, avio_seek)
// clang-format on

/// FFmpeg's four libraries, in the order they depend on each other.
enum Library { Util, Resample, Codec, Format, LibraryCount };

struct FfmpegLibrary {
// `name` is a declarator and a qualified name here: no parentheses fit around it.
#define SORVEL_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr; // NOLINT(bugprone-macro-parentheses)
    SORVEL_FFMPEG_FUNCTIONS(SORVEL_FFMPEG_POINTER)
#undef SORVEL_FFMPEG_POINTER

    /// The library files these headers were made for ("libavformat.so.59" and so on).
    static std::array<const char*, LibraryCount> sonames();
    /// Loads the given files (by Library) and resolves every function; null with `error` set if one is
    /// missing. The files stay loaded for the life of the process.
    static std::unique_ptr<FfmpegLibrary> load(const std::array<const char*, LibraryCount>& files, QString& error);
};

/// FFmpeg, loaded at the first call (from any thread). Throws CoreAudioBufferReaderError
/// (DecoderUnavailable) on this and every later call if it cannot be loaded.
const FfmpegLibrary& api();

} // namespace sorvel::audio::ffmpeg

#include "AudioReader/CoreAudioBufferReader.h"

#include "AudioReader/AudioReaderErrors.h"
#include "SorvelLog/Log.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>

namespace sorvel::audio {

namespace {

// Broken packets in a row after which the data is taken as undecodable rather than damaged.
constexpr int kMaxConsecutiveDecodeErrors = 64;

const std::shared_ptr<spdlog::logger>& bufferLog()
{
    static const auto log = sorvel::log::logger("CoreAudioBufferReader");
    return log;
}

} // namespace

CoreAudioBufferReader::CoreAudioBufferReader(std::unique_ptr<CoreAudioPacketReader> packetReader, QString itemId, int readBufferSize)
    : m_packetReader(std::move(packetReader))
    , m_itemId(std::move(itemId))
    , m_readBufferSize(readBufferSize)
    , m_packet(ffmpeg::makePacket())
    , m_frame(ffmpeg::makeFrame())
{
    m_fifo.reset(ffmpeg::api().av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, PcmBuffer::kChannelCount, readBufferSize * 2));
    if (readBufferSize <= 0 || !m_fifo || !m_packet || !m_frame)
        throw CoreAudioBufferReaderError(CoreAudioBufferReaderError::Kind::FailedToCreatePCMBuffer);
}

CoreAudioBufferReader::~CoreAudioBufferReader() { ffmpeg::api().av_channel_layout_uninit(&m_resamplerLayout); }

void CoreAudioBufferReader::throwConverterFailed(int code, const QString& text)
{
    SLOG(bufferLog(), error, "read buffer=nil throw=SorvelPlayerError.AudioBuffer.converterFailed(" + std::to_string(code) + ")",
         {{"itemId", m_itemId.toStdString()}, {"error", text.toStdString()}});
    throw CoreAudioBufferReaderError(CoreAudioBufferReaderError::Kind::ConverterFailed, code, text);
}

// The decoder is made from the stream's parameters alone, so the first packet is decoded at once.
void CoreAudioBufferReader::ensureDecoder()
{
    const AVCodecParameters& parameters = m_packetReader->sourceFormat();
    if (m_decoder)
        return;
    const AVCodec* codec = ffmpeg::api().avcodec_find_decoder(parameters.codec_id);
    if (!codec)
        throwConverterFailed(AVERROR_DECODER_NOT_FOUND, ffmpeg::errorText(AVERROR_DECODER_NOT_FOUND));
    ffmpeg::CodecContext decoder{ffmpeg::api().avcodec_alloc_context3(codec)};
    if (!decoder)
        throwConverterFailed(AVERROR(ENOMEM), ffmpeg::errorText(AVERROR(ENOMEM)));
    int result = ffmpeg::api().avcodec_parameters_to_context(decoder.get(), &parameters);
    if (m_packetReader->packetDurationsEndTheSignal()) {
        // The decoder then keeps each frame's packet duration in step with the priming it skips.
        m_trimToPacketDuration = true;
        m_packetTimeBase = m_packetReader->timeBase();
        if (result >= 0)
            decoder->pkt_timebase = m_packetTimeBase;
    }
    if (result >= 0)
        result = ffmpeg::api().avcodec_open2(decoder.get(), codec, nullptr);
    if (result < 0)
        throwConverterFailed(result, ffmpeg::errorText(result));
    m_decoder = std::move(decoder);
}

double CoreAudioBufferReader::sourceRate()
{
    const AVCodecParameters& parameters = m_packetReader->sourceFormat();
    if (m_decoder && m_decoder->sample_rate > 0)
        return m_decoder->sample_rate;
    return parameters.sample_rate > 0 ? parameters.sample_rate : PcmBuffer::kSampleRate;
}

// Packets decoded ahead of the one a seek lands in and dropped: an AAC frame overlaps the one before it,
// an MP3 frame may also take its data from the two before it (the bit reservoir).
int CoreAudioBufferReader::prerollPackets()
{
    switch (m_packetReader->sourceFormat().codec_id) {
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP1: return 3;
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_AAC_LATM: return 2;
    default: return 0;
    }
}

// Reading from the first packet: its priming is dropped once the packet is known (when its frame comes
// out), so that a fresh start does not move the demuxer.
void CoreAudioBufferReader::startAtTheBeginning()
{
    m_dropSourceFrames = 0;
    m_primingPending = true;
    m_sourcePosition = 0;
    m_positioned = true;
}

std::optional<PcmBuffer> CoreAudioBufferReader::next()
{
    ensureDecoder();
    if (!m_positioned)
        startAtTheBeginning();
    while (ffmpeg::api().av_audio_fifo_size(m_fifo.get()) < m_readBufferSize && !m_decoderDrained)
        decodeMore();
    const int frames = std::min(ffmpeg::api().av_audio_fifo_size(m_fifo.get()), m_readBufferSize);
    if (frames == 0)
        return std::nullopt;
    PcmBuffer buffer{m_readBufferSize};
    void* planes[2] = {buffer.channel(0), buffer.channel(1)};
    const int read = ffmpeg::api().av_audio_fifo_read(m_fifo.get(), planes, frames);
    if (read < 0)
        throw CoreAudioBufferReaderError(CoreAudioBufferReaderError::Kind::FailedToCreatePCMBuffer, read, ffmpeg::errorText(read));
    buffer.setFrameLength(read);
    return buffer;
}

// One step of decoding: takes what the decoder has ready, else gives it one more packet (or its end).
bool CoreAudioBufferReader::decodeMore()
{
    const int received = ffmpeg::api().avcodec_receive_frame(m_decoder.get(), m_frame.get());
    if (received == 0) {
        m_consecutiveErrors = 0;
        if (std::exchange(m_primingPending, false))
            if (const auto first = m_packetReader->knownPacketEntry(0))
                m_dropSourceFrames += first->skipStart;
        int plays = framesThatPlay(m_frame.get());
        const int dropped = int(std::min<std::int64_t>(m_dropSourceFrames, plays));
        m_dropSourceFrames -= dropped;
        if (const auto length = m_packetReader->statedSignalLength(); length && dropped < plays)
            plays = dropped + int(std::clamp<std::int64_t>(*length - m_sourcePosition, 0, plays - dropped));
        m_sourcePosition += plays - dropped;
        convert(m_frame.get(), dropped, plays - dropped);
        ffmpeg::api().av_frame_unref(m_frame.get());
        return true;
    }
    if (received == AVERROR_EOF) {
        drainResampler();
        m_decoderDrained = true;
        return false;
    }
    if (received != AVERROR(EAGAIN)) {
        // A damaged frame: skip it, as long as the data does not look undecodable altogether.
        if (++m_consecutiveErrors > kMaxConsecutiveDecodeErrors)
            throwConverterFailed(received, ffmpeg::errorText(received));
        return true;
    }
    if (m_inputEnded) {
        // The decoder wants input it will never get; treat it as drained.
        drainResampler();
        m_decoderDrained = true;
        return false;
    }
    if (!m_packetReader->nextPacket(m_packet.get())) {
        m_inputEnded = true;
        ffmpeg::api().avcodec_send_packet(m_decoder.get(), nullptr); // flush: the decoder gives what it still holds
        return true;
    }
    const int sent = ffmpeg::api().avcodec_send_packet(m_decoder.get(), m_packet.get());
    ffmpeg::api().av_packet_unref(m_packet.get());
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        if (++m_consecutiveErrors > kMaxConsecutiveDecodeErrors)
            throwConverterFailed(sent, ffmpeg::errorText(sent));
        if (m_consecutiveErrors == 1)
            SLOG(bufferLog(), warn, "skipping a packet that does not decode",
                 {{"itemId", m_itemId.toStdString()}, {"error", ffmpeg::errorText(sent).toStdString()}});
    }
    return true;
}

void CoreAudioBufferReader::ensureResampler(const AVFrame* frame)
{
    AVChannelLayout layout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
        ffmpeg::api().av_channel_layout_default(&layout, std::max(frame->ch_layout.nb_channels, 1));
    else
        ffmpeg::api().av_channel_layout_copy(&layout, &frame->ch_layout);

    if (m_resampler && frame->sample_rate == m_resamplerRate && frame->format == m_resamplerFormat
        && ffmpeg::api().av_channel_layout_compare(&layout, &m_resamplerLayout) == 0) {
        ffmpeg::api().av_channel_layout_uninit(&layout);
        return;
    }
    if (m_resampler)
        drainResampler(); // the format changed mid-stream: let out what the old set-up holds

    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* resampler = nullptr;
    int result = ffmpeg::api().swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLTP, int(PcmBuffer::kSampleRate), &layout,
                                                   AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
    ffmpeg::Resampler owned{resampler};
    if (result >= 0 && layout.nb_channels == 1) {
        // Mono plays at full level on both sides (FFmpeg's default mix would lower it by 3 dB).
        const double matrix[2] = {1.0, 1.0};
        result = ffmpeg::api().swr_set_matrix(resampler, matrix, 1);
    }
    if (result >= 0)
        result = ffmpeg::api().swr_init(resampler);
    if (result < 0) {
        ffmpeg::api().av_channel_layout_uninit(&layout);
        throwConverterFailed(result, ffmpeg::errorText(result));
    }
    m_resampler = std::move(owned);
    ffmpeg::api().av_channel_layout_uninit(&m_resamplerLayout);
    m_resamplerLayout = layout;
    m_resamplerRate = frame->sample_rate;
    m_resamplerFormat = frame->format;
}

// The frame's samples less the encoder's padding: FFmpeg skips the priming an MPEG-4 edit list states,
// but decodes the last AAC frame in full although its packet's duration ends with the signal.
int CoreAudioBufferReader::framesThatPlay(const AVFrame* frame) const
{
    if (!m_trimToPacketDuration || frame->pkt_duration <= 0 || frame->sample_rate <= 0)
        return frame->nb_samples;
    const std::int64_t stated = ffmpeg::api().av_rescale_q(frame->pkt_duration, m_packetTimeBase, AVRational{1, frame->sample_rate});
    return int(std::clamp<std::int64_t>(stated, 0, frame->nb_samples));
}

void CoreAudioBufferReader::convert(const AVFrame* frame, int from, int frames)
{
    if (frames <= 0)
        return;
    ensureResampler(frame);
    // The frame's samples from `from` on: planar formats have one plane per channel, packed ones one.
    const auto format = AVSampleFormat(frame->format);
    const int bytes = ffmpeg::api().av_get_bytes_per_sample(format);
    const bool planar = ffmpeg::api().av_sample_fmt_is_planar(format);
    const int planes = planar ? frame->ch_layout.nb_channels : 1;
    const std::ptrdiff_t step = std::ptrdiff_t(from) * bytes * (planar ? 1 : frame->ch_layout.nb_channels);
    std::vector<const std::uint8_t*> input(std::size_t(std::max(planes, 1)));
    for (int p = 0; p < planes; ++p)
        input[std::size_t(p)] = frame->extended_data[p] + step;
    const int capacity = ffmpeg::api().swr_get_out_samples(m_resampler.get(), frames);
    if (capacity <= 0)
        return;
    m_convertLeft.resize(std::size_t(capacity));
    m_convertRight.resize(std::size_t(capacity));
    std::uint8_t* out[2] = {reinterpret_cast<std::uint8_t*>(m_convertLeft.data()),
                            reinterpret_cast<std::uint8_t*>(m_convertRight.data())};
    const int converted = ffmpeg::api().swr_convert(m_resampler.get(), out, capacity, input.data(), frames);
    if (converted < 0)
        throwConverterFailed(converted, ffmpeg::errorText(converted));
    if (converted > 0) {
        void* channels[2] = {m_convertLeft.data(), m_convertRight.data()};
        ffmpeg::api().av_audio_fifo_write(m_fifo.get(), channels, converted);
    }
}

// The resampler keeps a few frames for its filter; at the end they come out.
void CoreAudioBufferReader::drainResampler()
{
    if (!m_resampler)
        return;
    const int capacity = ffmpeg::api().swr_get_out_samples(m_resampler.get(), 0);
    if (capacity > 0) {
        m_convertLeft.resize(std::size_t(capacity));
        m_convertRight.resize(std::size_t(capacity));
        std::uint8_t* out[2] = {reinterpret_cast<std::uint8_t*>(m_convertLeft.data()),
                                reinterpret_cast<std::uint8_t*>(m_convertRight.data())};
        const int converted = ffmpeg::api().swr_convert(m_resampler.get(), out, capacity, nullptr, 0);
        if (converted > 0) {
            void* planes[2] = {m_convertLeft.data(), m_convertRight.data()};
            ffmpeg::api().av_audio_fifo_write(m_fifo.get(), planes, converted);
        }
    }
    m_resampler.reset(); // the next frame sets up a fresh one
}

void CoreAudioBufferReader::resetDecoding()
{
    if (m_decoder)
        ffmpeg::api().avcodec_flush_buffers(m_decoder.get());
    m_resampler.reset(); // drops what it holds of the old position
    ffmpeg::api().av_audio_fifo_reset(m_fifo.get());
    m_inputEnded = false;
    m_decoderDrained = false;
    m_consecutiveErrors = 0;
}

double CoreAudioBufferReader::seek(double seconds)
{
    ensureDecoder();
    if (seconds <= 0.0) {
        m_packetReader->positionAt(0);
        resetDecoding();
        startAtTheBeginning();
        return 0.0;
    }
    // Packet times as heard: the priming of the first packet plays no time.
    const auto first = m_packetReader->packetEntry(0);
    const double priming = first ? double(first->skipStart) / sourceRate() : 0.0;
    if (const auto length = m_packetReader->statedSignalLength())
        seconds = std::min(seconds, double(*length) / sourceRate());
    std::int64_t index = 0;
    double end = 0.0;
    std::optional<CoreAudioPacketEntry> landing;
    for (;; ++index) {
        const auto entry = m_packetReader->packetEntry(index);
        if (!entry)
            break;
        end = entry->start + entry->duration - priming;
        if (end > seconds) {
            landing = entry;
            break;
        }
    }
    resetDecoding();
    m_positioned = true;
    m_primingPending = false;
    if (!landing) {
        // Beyond the end: nothing more plays.
        m_packetReader->positionAt(index);
        m_dropSourceFrames = 0;
        const double total = std::max(0.0, end);
        m_sourcePosition = std::llround(total * sourceRate());
        return total;
    }
    const std::int64_t from = std::max<std::int64_t>(0, index - prerollPackets());
    const auto start = m_packetReader->packetEntry(from);
    m_packetReader->positionAt(from);
    m_dropSourceFrames = std::max<std::int64_t>(0, std::llround((seconds - (start->start - priming)) * sourceRate()));
    m_sourcePosition = std::llround(seconds * sourceRate());
    return seconds;
}

} // namespace sorvel::audio

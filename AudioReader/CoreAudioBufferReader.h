#pragma once
// Decodes one item's packets with libavcodec and converts them with libswresample into buffers of
// 44.1 kHz stereo 32-bit float (planar), 4096 frames each; moves the read position to a time, to the
// sample: it decodes from the packet at or before it (a few packets earlier for codecs whose packets
// depend on those before them) and drops what lies ahead of the time. The encoder's priming at the
// item's start is dropped the same way. Used by one thread at a time (the audio source serialises its
// callers).

#include "AudioReader/CoreAudioPacketReader.h"
#include "AudioReader/Ffmpeg.h"
#include "AudioReader/PcmBuffer.h"

#include <memory>
#include <optional>

namespace sorvel::audio {

class BufferReader {
public:
    virtual ~BufferReader() = default;
    /// The next buffer of decoded audio; none when the item has no more.
    virtual std::optional<PcmBuffer> next() = 0;
    /// Moves to `seconds` (0 for 0 or less, the item's end beyond it) and returns the position reached.
    virtual double seek(double seconds) = 0;
};

class CoreAudioBufferReader final : public BufferReader {
public:
    /// Creates no decoder and reads nothing. Throws CoreAudioBufferReaderError(FailedToCreatePCMBuffer)
    /// when the output cannot be set up.
    CoreAudioBufferReader(std::unique_ptr<CoreAudioPacketReader> packetReader, QString itemId, int readBufferSize = 4096);
    ~CoreAudioBufferReader() override;

    /// `readBufferSize` frames, fewer only for the item's last buffer. Throws the packet reader's errors,
    /// and CoreAudioBufferReaderError(ConverterFailed) when the decoder cannot be created or keeps failing.
    std::optional<PcmBuffer> next() override;
    /// `seconds` itself within the item; 0 for 0 or less; the item's total duration beyond its end.
    /// Drops everything decoded or buffered for the old position.
    double seek(double seconds) override;

    CoreAudioPacketReader& packetReader() noexcept { return *m_packetReader; }

private:
    void ensureDecoder();
    bool decodeMore();
    void convert(const AVFrame* frame, int from, int frames);
    void startAtTheBeginning();
    double sourceRate();
    int prerollPackets();
    int framesThatPlay(const AVFrame* frame) const;
    void ensureResampler(const AVFrame* frame);
    void drainResampler();
    void resetDecoding();
    [[noreturn]] void throwConverterFailed(int code, const QString& text);

    std::unique_ptr<CoreAudioPacketReader> m_packetReader;
    QString m_itemId;
    int m_readBufferSize;
    ffmpeg::CodecContext m_decoder;
    ffmpeg::Resampler m_resampler;
    AVChannelLayout m_resamplerLayout{};
    int m_resamplerRate = 0;
    int m_resamplerFormat = -1;
    ffmpeg::Fifo m_fifo;
    ffmpeg::Packet m_packet;
    ffmpeg::Frame m_frame;
    std::vector<float> m_convertLeft;
    std::vector<float> m_convertRight;
    bool m_inputEnded = false;     // the decoder was told that no more packets come
    bool m_decoderDrained = false; // ... and has given everything it held
    int m_consecutiveErrors = 0;
    bool m_trimToPacketDuration = false; // a frame plays no more than its packet's duration
    AVRational m_packetTimeBase{0, 1};
    bool m_positioned = false;
    bool m_primingPending = false; // read from the first packet: its priming is still to be dropped          // a start position (the
                                   // beginning or a seek) has been set up
    std::int64_t m_dropSourceFrames = 0; // decoded frames still to drop before any plays
    std::int64_t m_sourcePosition = 0;   // decoded frames played since the item's start (after its priming)
};

} // namespace sorvel::audio

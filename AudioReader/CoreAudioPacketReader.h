#pragma once
// The packet index of one item: demuxes the item on demand, checks that its codec is the one the item
// was announced with, numbers its packets from 0 with their start times, and repositions the demuxer
// exactly on any known packet. One reader serves one item; it is used by one thread at a time (the
// audio source serialises its callers).

#include "AudioReader/CoreAudioPacketEntry.h"
#include "AudioReader/CoreAudioPacketParser.h"

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace sorvel::audio {

class CoreAudioPacketReader {
public:
    /// Stores the values only: reads nothing, starts nothing.
    CoreAudioPacketReader(std::shared_ptr<DataReader> dataReader, std::uint32_t fileType, std::uint32_t format, QString itemId);
    ~CoreAudioPacketReader();

    /// The audio stream's codec parameters, opening the demuxer on first use. Throws
    /// CoreAudioPacketReaderError when the codec is not `format` ('aac ' also accepts 'aach' and 'aacp'),
    /// CoreAudioPacketParserError when the data cannot be demuxed, and the reader's errors. Every error
    /// but CancelledError is sticky: later calls throw it again.
    const AVCodecParameters& sourceFormat();
    /// The unit of the packets' timestamps and durations (a packet's own duration is in it too).
    AVRational timeBase();
    /// Whether each packet's duration counts exactly the samples of it that play, so that what its frame
    /// decodes to beyond that is the encoder's padding: AAC in MPEG-4, whose sample table ends on the
    /// signal's last sample while the last frame is filled up to the full frame size.
    bool packetDurationsEndTheSignal();
    /// The signal's length in decoded samples after the priming, where the data states it (MP3).
    std::optional<std::int64_t> statedSignalLength();
    /// The codec's configuration bytes; empty when it has none.
    QByteArray magicCookie();

    /// The next packet to decode, from the current position; false at the end of the data.
    bool nextPacket(AVPacket* packet);

    /// Packet `index`, demuxing ahead as far as needed; none when the data has no such packet. It may
    /// move the demuxer: positionAt() decides where nextPacket() goes on.
    std::optional<CoreAudioPacketEntry> packetEntry(std::int64_t index);

    /// Packet `index` if it has been demuxed already; never reads.
    std::optional<CoreAudioPacketEntry> knownPacketEntry(std::int64_t index) const
    {
        if (index < 0 || index >= std::int64_t(m_packets.size()))
            return std::nullopt;
        return m_packets[std::size_t(index)];
    }

    /// Makes nextPacket() go on with packet `index` (the packet count: at the end).
    void positionAt(std::int64_t index);

    /// Packets known so far, and whether that is all of them.
    std::int64_t knownPacketCount() const noexcept { return std::int64_t(m_packets.size()); }
    bool complete() const noexcept { return m_complete; }

    std::shared_ptr<DataReader> dataReader() const { return m_dataReader; }

private:
    void ensureOpen();
    void logLayout();
    std::unique_ptr<CoreAudioPacketParser> openParser();
    bool demuxNext(AVPacket* packet);
    bool reposition(std::int64_t index);

    std::shared_ptr<DataReader> m_dataReader;
    std::uint32_t m_fileType;
    std::uint32_t m_format;
    QString m_itemId;
    std::unique_ptr<CoreAudioPacketParser> m_parser;
    std::exception_ptr m_error;
    std::vector<CoreAudioPacketEntry> m_packets;
    bool m_complete = false;
    std::int64_t m_nextIndex = 0; // index of the packet the demuxer gives next
    bool m_atEnd = false;         // positioned at the end: nextPacket() gives nothing
    bool m_dirty = false;         // an interrupted read left the demuxer mid-packet
    ffmpeg::Packet m_pending;     // packet m_nextIndex, read while repositioning
    bool m_hasPending = false;
    ffmpeg::Packet m_scratch;
};

} // namespace sorvel::audio

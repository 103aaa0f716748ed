#pragma once
// Demuxes one item's bytes with libavformat, reading through a DataReader: gives the audio stream's
// codec (its source format and magic cookie) and its compressed packets in file order. The container is
// named by the caller, so nothing is probed: the first packet comes after reading little more than the
// header.

#include "AudioReader/CoreAudioPacketEntry.h"
#include "AudioReader/DataReaderIo.h"
#include "AudioReader/Ffmpeg.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace sorvel::audio {

/// The length of a leading ID3v2 tag with its header (and footer) from the first ten bytes, or 0.
std::uint64_t id3v2Length(const std::optional<QByteArray>& head);

class CoreAudioPacketParser {
public:
    /// `fileType` names the container ('MPG3', 'flac', 'm4af'...). Opens nothing yet.
    CoreAudioPacketParser(std::shared_ptr<DataReader> reader, std::uint32_t fileType, QString itemId);
    ~CoreAudioPacketParser();

    /// Reads the container's header and finds the audio stream. Throws CoreAudioPacketParserError
    /// (FailedToParseBytes: empty, garbage or not this container) or the reader's error.
    void open();

    const AVCodecParameters& codecParameters() const;
    /// The unit of the packets' timestamps and durations.
    AVRational timeBase() const;
    /// The codec as a four-character format id ('.mp3', 'flac', 'aac ', 'aach', 'aacp', 'alac', ...).
    std::uint32_t formatId() const;
    /// The codec's configuration bytes (MPEG-4 decoder config, ALAC cookie, FLAC stream info).
    QByteArray magicCookie() const;

    /// The next packet of the audio stream, with its location; false at the end of the data. Throws the
    /// reader's error (a stream failure, CancelledError).
    bool readPacket(AVPacket* packet, CoreAudioPacketEntry& entry);

    /// Moves the demuxer so that the next packets start at, or shortly before, `entry`. False when the
    /// demuxer refused.
    bool seekNear(const CoreAudioPacketEntry& entry);
    /// Whether packets are told apart by byte offset (raw streams) rather than by timestamp (MPEG-4).
    bool identifiesPacketsByOffset() const noexcept { return m_byOffset; }
    /// The signal's length in decoded samples after the priming, as the encoder stated it (an MP3's
    /// info frame with its delay and padding); none when the data does not say.
    std::optional<std::int64_t> statedSignalLength() const noexcept { return m_statedSignalLength; }

private:
    void findStatedEnd();
    void findMp3StatedLength(std::uint64_t from);

    std::shared_ptr<DataReader> m_reader;
    std::uint32_t m_fileType;
    QString m_itemId;
    std::unique_ptr<DataReaderIo> m_io;
    ffmpeg::FormatContext m_format;
    int m_stream = -1;
    bool m_byOffset = true;
    double m_timeBase = 0.0;
    std::int64_t m_lastDuration = 0;
    // MPEG-4: where the track's signal ends, in the stream's time base, to the sample (none: unknown),
    // and how far FFmpeg's end (taken from the coarser edit list) may lie from it.
    std::int64_t m_statedEnd = AV_NOPTS_VALUE;
    std::int64_t m_statedEndSlack = 0;
    bool m_primingSeen = false;
    std::optional<std::int64_t> m_statedSignalLength;
};

} // namespace sorvel::audio

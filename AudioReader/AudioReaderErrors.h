#pragma once
// Errors of the decoding pipeline. Each carries the case its component names and, where FFmpeg gave
// one, FFmpeg's error code and text.

#include "SorvelLog/UserMessage.h"

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace sorvel::audio {

/// The demuxer could not make sense of the bytes.
class CoreAudioPacketParserError : public std::runtime_error, public UserFacingError {
public:
    QString userMessage() const override;
    enum class Kind {
        FailedToParseBytes, // the data is not a readable file of the expected type (code: FFmpeg's)
        CouldNotOpenStream, // the demuxer could not be set up at all
    };
    CoreAudioPacketParserError(Kind kind, int code, const QString& text);
    Kind kind() const noexcept { return m_kind; }
    int code() const noexcept { return m_code; }

private:
    Kind m_kind;
    int m_code;
};

/// The data holds another codec than the one the reader was built for.
class CoreAudioPacketReaderError : public std::runtime_error, public UserFacingError {
public:
    QString userMessage() const override;
    CoreAudioPacketReaderError(std::uint32_t expected, std::uint32_t got);
    std::uint32_t expected() const noexcept { return m_expected; }
    std::uint32_t got() const noexcept { return m_got; }

private:
    std::uint32_t m_expected;
    std::uint32_t m_got;
};

/// The decoder or the converter to 44.1 kHz stereo float failed.
class CoreAudioBufferReaderError : public std::runtime_error, public UserFacingError {
public:
    QString userMessage() const override;
    enum class Kind {
        ConverterFailed,         // code and text: FFmpeg's (a decoder that cannot be created, say)
        ParserMissingDataFormat, // no source format to decode from
        FailedToCreatePCMBuffer, // the output buffers could not be made
        DecoderUnavailable,      // FFmpeg's libraries could not be loaded (text: why)
    };
    CoreAudioBufferReaderError(Kind kind, int code = 0, const QString& text = {});
    Kind kind() const noexcept { return m_kind; }
    int code() const noexcept { return m_code; }

private:
    Kind m_kind;
    int m_code;
};

/// Thrown by AudioSource::nextBuffer() when the data is not in the codec the source was built for
/// (the player reports it as "Not allowed to transcode audio").
class AudioSourceError : public std::runtime_error, public UserFacingError {
public:
    QString userMessage() const override;
    enum class Kind { UnexpectedFormat };
    AudioSourceError(std::uint32_t expected, std::uint32_t got);
    Kind kind() const noexcept { return Kind::UnexpectedFormat; }
    std::uint32_t expected() const noexcept { return m_expected; }
    std::uint32_t got() const noexcept { return m_got; }

private:
    std::uint32_t m_expected;
    std::uint32_t m_got;
};

} // namespace sorvel::audio

/*
 * Builds the what() texts of the decoding pipeline's exceptions and the quoted form of
 * four-character codes. Each constructor has a free helper compose the text, because
 * std::runtime_error is initialised before the class's own members, and then keeps the raw values
 * for callers that branch on them. The two codec mismatch errors share one helper, so what() does
 * not tell them apart.
 */
#include "AudioReader/AudioReaderErrors.h"

#include "AudioReader/AudioFormat.h"

namespace sorvel::audio {

namespace {
std::string parserText(CoreAudioPacketParserError::Kind kind, int code, const QString& text)
{
    const char* name = kind == CoreAudioPacketParserError::Kind::FailedToParseBytes ? "failedToParseBytes" : "couldNotOpenStream";
    // The text goes in last, so a percent sign followed by a digit inside it is not taken for a
    // placeholder.
    return QStringLiteral("%1(%2): %3").arg(QLatin1String(name)).arg(code).arg(text).toStdString();
}

std::string bufferText(CoreAudioBufferReaderError::Kind kind, int code, const QString& text)
{
    // Only ConverterFailed puts the code into the text; for the other kinds it can be had from
    // code() alone.
    switch (kind) {
    case CoreAudioBufferReaderError::Kind::ConverterFailed:
        return QStringLiteral("converterFailed(%1): %2").arg(code).arg(text).toStdString();
    case CoreAudioBufferReaderError::Kind::ParserMissingDataFormat: return "parserMissingDataFormat";
    case CoreAudioBufferReaderError::Kind::FailedToCreatePCMBuffer: return "failedToCreatePCMBuffer";
    case CoreAudioBufferReaderError::Kind::DecoderUnavailable: return "decoderUnavailable: " + text.toStdString();
    }
    return {};
}

std::string formatText(std::uint32_t expected, std::uint32_t got)
{
    return QStringLiteral("unexpectedFormat(expected: %1, got: %2)").arg(fourCharText(expected), fourCharText(got)).toStdString();
}
} // namespace

CoreAudioPacketParserError::CoreAudioPacketParserError(Kind kind, int code, const QString& text)
    : std::runtime_error(parserText(kind, code, text))
    , m_kind(kind)
    , m_code(code)
{
}

CoreAudioPacketReaderError::CoreAudioPacketReaderError(std::uint32_t expected, std::uint32_t got)
    : std::runtime_error(formatText(expected, got))
    , m_expected(expected)
    , m_got(got)
{
}

CoreAudioBufferReaderError::CoreAudioBufferReaderError(Kind kind, int code, const QString& text)
    : std::runtime_error(bufferText(kind, code, text))
    , m_kind(kind)
    , m_code(code)
{
}

AudioSourceError::AudioSourceError(std::uint32_t expected, std::uint32_t got)
    : std::runtime_error(formatText(expected, got))
    , m_expected(expected)
    , m_got(got)
{
}

QString fourCharText(std::uint32_t code)
{
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((code >> shift) & 0xff);
        text += (c >= 0x20 && c < 0x7f) ? QChar::fromLatin1(c) : QLatin1Char('?');
    }
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace sorvel::audio

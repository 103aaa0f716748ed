#pragma once
// The file formats the decoder reads. The raw value is also the extension of streamed and cached files.

#include <QString>

#include <optional>

namespace sorvel::audio {

enum class Format { Mp3, Flac, Aac, Alac };

inline QString toRaw(Format f)
{
    switch (f) {
    case Format::Mp3: return QStringLiteral("mp3");
    case Format::Flac: return QStringLiteral("flac");
    case Format::Aac: return QStringLiteral("aac");
    case Format::Alac: return QStringLiteral("alac");
    }
    return {};
}

/// Exact, case-sensitive match of "mp3", "flac", "aac" or "alac"; anything else gives none.
inline std::optional<Format> formatFromRaw(const QString& raw)
{
    if (raw == QLatin1String("mp3"))
        return Format::Mp3;
    if (raw == QLatin1String("flac"))
        return Format::Flac;
    if (raw == QLatin1String("aac"))
        return Format::Aac;
    if (raw == QLatin1String("alac"))
        return Format::Alac;
    return std::nullopt;
}

} // namespace sorvel::audio

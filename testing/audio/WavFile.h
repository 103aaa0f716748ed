#pragma once
// Reads the WAV files the engine writes (32-bit float stereo) and decodes reference audio with ffmpeg.

#include <QFile>
#include <QProcess>
#include <QString>

#include <cstdint>
#include <cstring>
#include <vector>

namespace sorvel::player {

struct WavData {
    std::vector<float> left, right;
    std::size_t frames() const { return left.size(); }
};

/// Splits interleaved stereo float samples into the two channels.
inline WavData deinterleave(const float* s, std::size_t frames)
{
    WavData out;
    out.left.resize(frames);
    out.right.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        out.left[i] = s[2 * i];
        out.right[i] = s[2 * i + 1];
    }
    return out;
}

inline WavData readWav(const QString& path)
{
    WavData out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray bytes = f.readAll();
    const int dataAt = bytes.indexOf("data");
    if (dataAt < 0 || bytes.size() < dataAt + 8)
        return out;
    uint32_t size = 0;
    std::memcpy(&size, bytes.constData() + dataAt + 4, 4);
    const std::size_t frames = std::min<std::size_t>(size, std::size_t(bytes.size() - dataAt - 8)) / 8;
    return deinterleave(reinterpret_cast<const float*>(bytes.constData() + dataAt + 8), frames);
}

/// Decodes any file to 44.1 kHz stereo float with ffmpeg's own decoder (the reference).
inline WavData decodeWithFfmpeg(const QString& path)
{
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-i", path, "-f", "f32le", "-ac", "2", "-ar", "44100", "-"});
    p.waitForFinished(60000);
    const QByteArray bytes = p.readAllStandardOutput();
    return deinterleave(reinterpret_cast<const float*>(bytes.constData()), std::size_t(bytes.size()) / 8);
}

} // namespace sorvel::player

#pragma once
// Audio files made with ffmpeg at test time, FFmpeg's own decode of them for comparison, and small
// edits of MPEG-4 layouts (two media atoms) and of file prefixes (an ID3v2 tag).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace sorvel::audio {
class AudioSource;
}

namespace sorvel::audio::testing {

/// Everything a source gives until its end: samples interleaved, each buffer's length, the final elapsed time.
struct Decoded {
    std::vector<float> interleaved;
    std::vector<int> frameLengths;
    double elapsed = 0.0;
};
Decoded decodeAll(AudioSource& source);

struct ToneSpec {
    int sampleRate = 44100;
    int channels = 2;
    double seconds = 3.0;
};

/// Runs ffmpeg with `arguments` (after -hide_banner -loglevel error -y); fails the test on error.
bool runFfmpeg(const QStringList& arguments, QByteArray* output = nullptr);

/// A tone (440 Hz left, 660 Hz right; one channel for mono) encoded with `codecArguments` into `path`.
bool makeTone(const QString& path, const ToneSpec& tone, const QStringList& codecArguments);

/// FFmpeg's decode of `path` as interleaved 32-bit float at 44.1 kHz with `channels` channels.
std::vector<float> ffmpegDecode(const QString& path, int channels = 2);

QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);

/// `bytes` behind an ID3v2.4 tag whose whole length (header included) is `tagLength`.
QByteArray withId3v2Tag(const QByteArray& bytes, int tagLength);

/// An MPEG-4 file laid out ftyp, mdat, moov (movie atom last) rewritten with its media data split at a
/// chunk boundary into two media atoms with a 'free' atom between them, chunk offsets fixed up.
/// Empty when the input does not have that layout.
QByteArray splitMediaData(const QByteArray& mp4);

/// Top-level atom types in order ("ftyp", "free", "mdat", "moov").
QStringList topLevelAtoms(const QByteArray& mp4);

} // namespace sorvel::audio::testing

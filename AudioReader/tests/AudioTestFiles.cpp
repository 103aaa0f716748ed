/*
 * Generates tone files with an ffmpeg child process and gives tests two decodes to compare: the
 * project's own source drained to its end, and ffmpeg's raw float output. Every ffmpeg call goes
 * through one runner, which records a test failure itself, so callers need only stop on false or
 * empty. The MPEG-4 helpers share one walk over top-level atoms, and the big-endian helpers read
 * and write the sizes and chunk offsets that the media split has to rewrite.
 */
#include "AudioReader/tests/AudioTestFiles.h"

#include "AudioReader/AudioSource.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstring>

namespace sorvel::audio::testing {

namespace {
std::uint32_t be32(const QByteArray& b, qsizetype at)
{
    // Read as unsigned, or a byte of 0x80 and up would sign-extend and spoil the bits above it.
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
QByteArray be32Bytes(std::uint32_t v)
{
    QByteArray b(4, '\0');
    b[0] = char(v >> 24);
    b[1] = char(v >> 16);
    b[2] = char(v >> 8);
    b[3] = char(v);
    return b;
}
// Seven bits a byte with the top bit clear, as ID3v2 sizes need: 300 is 2 * 128 + 44, giving 00 00
// 02 2c.
QByteArray synchsafe(std::uint32_t v)
{
    QByteArray b(4, '\0');
    b[0] = char((v >> 21) & 0x7f);
    b[1] = char((v >> 14) & 0x7f);
    b[2] = char((v >> 7) & 0x7f);
    b[3] = char(v & 0x7f);
    return b;
}
struct TopAtom {
    QByteArray type;
    qsizetype offset;
    qsizetype size;
};
std::vector<TopAtom> scan(const QByteArray& mp4)
{
    std::vector<TopAtom> atoms;
    qsizetype at = 0;
    while (at + 8 <= mp4.size()) {
        const auto size = qsizetype(be32(mp4, at));
        // A size below the 8-byte header, or one past the end of the data, ends the walk; the
        // atoms found so far are kept.
        if (size < 8 || at + size > mp4.size())
            break;
        atoms.push_back({mp4.mid(at + 4, 4), at, size});
        at += size;
    }
    return atoms;
}
} // namespace

Decoded decodeAll(AudioSource& source)
{
    Decoded d;
    // A null buffer marks the end. Channels 0 and 1 are both read, so the source must deliver two
    // even for a mono file.
    while (auto buffer = source.nextBuffer()) {
        d.frameLengths.push_back(buffer->frameLength());
        for (int i = 0; i < buffer->frameLength(); ++i) {
            d.interleaved.push_back(buffer->channel(0)[i]);
            d.interleaved.push_back(buffer->channel(1)[i]);
        }
    }
    d.elapsed = source.elapsedTime();
    return d;
}

bool runFfmpeg(const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + arguments);
    if (!process.waitForStarted(30000)) {
        ADD_FAILURE() << "ffmpeg does not start";
        return false;
    }
    QByteArray out;
    while (!process.waitForFinished(100))
        out += process.readAllStandardOutput();
    // Picks up what arrived after the loop's last read.
    out += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    if (output)
        *output = out;
    return true;
}

bool makeTone(const QString& path, const ToneSpec& tone, const QStringList& codecArguments)
{
    const QString exprs =
        tone.channels == 1 ? QStringLiteral("0.5*sin(2*PI*440*t)") : QStringLiteral("0.5*sin(2*PI*440*t)|0.4*sin(2*PI*660*t)");
    const QString source = QStringLiteral("aevalsrc=exprs=%1:s=%2:d=%3").arg(exprs).arg(tone.sampleRate).arg(tone.seconds);
    return runFfmpeg(QStringList{"-f", "lavfi", "-i", source} + codecArguments + QStringList{path});
}

std::vector<float> ffmpegDecode(const QString& path, int channels)
{
    QByteArray pcm;
    if (!runFfmpeg({"-i", path, "-f", "f32le", "-acodec", "pcm_f32le", "-ac", QString::number(channels), "-ar", "44100", "-"}, &pcm))
        return {};
    // Whole samples only: 10 bytes would give 2 floats.
    std::vector<float> samples(std::size_t(pcm.size()) / sizeof(float));
    std::memcpy(samples.data(), pcm.constData(), samples.size() * sizeof(float));
    return samples;
}

QByteArray readFile(const QString& path)
{
    QFile file{path};
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file{path};
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray withId3v2Tag(const QByteArray& bytes, int tagLength)
{
    QByteArray frame = QByteArray("\x03Tone", 5);
    // The explicit length keeps the zero bytes. The stored size leaves out the 10-byte header: a
    // tagLength of 4096 stores 4086, as 00 00 1f 76.
    QByteArray tag = QByteArray("ID3\x04\x00\x00", 6) + synchsafe(std::uint32_t(tagLength - 10));
    // Header and title frame take 10 + 15 bytes, so padding starts to appear above a tagLength of
    // 25.
    tag += "TIT2" + synchsafe(std::uint32_t(frame.size())) + QByteArray(2, '\0') + frame;
    tag += QByteArray(tagLength - tag.size(), '\0'); // padding
    return tag + bytes;
}

QStringList topLevelAtoms(const QByteArray& mp4)
{
    QStringList types;
    for (const auto& atom : scan(mp4))
        types << QString::fromLatin1(atom.type);
    return types;
}

QByteArray splitMediaData(const QByteArray& mp4)
{
    const auto atoms = scan(mp4);
    const auto find = [&](const char* type) {
        return std::find_if(atoms.begin(), atoms.end(), [&](const TopAtom& a) { return a.type == type; });
    };
    const auto mdat = find("mdat");
    const auto moov = find("moov");
    // The movie atom must come last because the result ends with its edited copy.
    if (mdat == atoms.end() || moov == atoms.end() || moov < mdat || moov + 1 != atoms.end())
        return {};
    QByteArray movie = mp4.mid(moov->offset, moov->size);
    // Split at the middle chunk of the first table; every table's entries past the split move.
    const qsizetype first = movie.indexOf("stco");
    if (first < 0 || be32(movie, first + 8) < 2)
        return {};
    // Entries start 12 bytes after the table's type, behind flags and count. With 5 chunks the
    // split is entry 2, the third; with 2 it is the second, so neither half lacks a chunk.
    const std::uint32_t split = be32(movie, first + 12 + 4 * qsizetype(be32(movie, first + 8) / 2));
    constexpr std::uint32_t kInserted = 16 + 8; // a free atom and the second media atom's header
    for (qsizetype table = first; table >= 0; table = movie.indexOf("stco", table + 4)) {
        const auto count = be32(movie, table + 8);
        for (std::uint32_t i = 0; i < count; ++i) {
            const qsizetype at = table + 12 + 4 * qsizetype(i);
            // Offsets count from the start of the file, so only chunks from the split onward move.
            if (be32(movie, at) >= split)
                movie.replace(at, 4, be32Bytes(be32(movie, at) + kInserted));
        }
    }

    const qsizetype payload = mdat->offset + 8;
    const qsizetype mdatEnd = mdat->offset + mdat->size;
    QByteArray out = mp4.left(mdat->offset);
    // With the payload at 48 and the split at 1048, this atom is 1008 bytes from 40 to 1048. The
    // free atom ends at 1064 and the next header at 1072, so the split chunk lands exactly 24
    // bytes later.
    out += be32Bytes(std::uint32_t(split - payload + 8)) + "mdat" + mp4.mid(payload, split - payload);
    out += be32Bytes(16) + "free" + QByteArray(8, '\0');
    out += be32Bytes(std::uint32_t(mdatEnd - split + 8)) + "mdat" + mp4.mid(split, mdatEnd - split);
    out += movie;
    return out;
}

} // namespace sorvel::audio::testing

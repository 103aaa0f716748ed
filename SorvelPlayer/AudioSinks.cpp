#include "SorvelPlayer/AudioSink.h"
#include "SorvelPlayer/PcmBuffer.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

namespace sorvel::player {

namespace {

class NullSink final : public AudioSink {
public:
    void open() override { restartClock(); }

    // Paced by frames written: up to kLead ahead of the clock, like a device buffer.
    bool write(const float*, int frames) override
    {
        using namespace std::chrono;
        const auto now = steady_clock::now();
        auto due = m_start + duration_cast<steady_clock::duration>(duration<double>(m_written / kSampleRate));
        if (due < now) {   // an underrun: the "device" played silence meanwhile
            restartClock();
            due = now;
        }
        m_written += frames;
        const auto wake = due - kLead;
        while (!m_interrupted.load(std::memory_order_relaxed) && steady_clock::now() < wake)
            std::this_thread::sleep_until(std::min(wake, steady_clock::now() + milliseconds(20)));
        return !m_interrupted.exchange(false);
    }

    void flush() override { restartClock(); }
    void close() override {}
    void interrupt() override { m_interrupted = true; }
    QString name() const override { return QStringLiteral("null"); }

private:
    static constexpr std::chrono::milliseconds kLead{50};
    void restartClock()
    {
        m_start = std::chrono::steady_clock::now();
        m_written = 0;
    }
    std::chrono::steady_clock::time_point m_start;
    int64_t m_written = 0;
    std::atomic<bool> m_interrupted{false};
};

class WavSink final : public AudioSink {
public:
    explicit WavSink(QString path) : m_path(std::move(path)) {}
    ~WavSink() override { close(); }

    void open() override
    {
        if (m_file)
            return;
        // The first open creates the file; later opens (after a pause stopped the engine) append to it.
        const QByteArray native = QFile::encodeName(m_path);
        m_file = std::fopen(native.constData(), m_created ? "r+b" : "w+b");
        if (!m_file)
            throw AudioOutputError("cannot open WAV output " + m_path.toStdString() + ": " + std::strerror(errno));
        if (!m_created) {
            writeHeader();
            m_created = true;
        }
        std::fseek(m_file, 0, SEEK_END);
    }

    bool write(const float* interleaved, int frames) override
    {
        if (!m_file)
            return false;
        const std::size_t samples = std::size_t(frames) * kChannels;
        if (std::fwrite(interleaved, sizeof(float), samples, m_file) != samples)
            return false;
        m_dataBytes += uint32_t(samples * sizeof(float));
        return true;
    }

    void close() override
    {
        if (!m_file)
            return;
        writeHeader();
        std::fclose(m_file);
        m_file = nullptr;
    }

    QString name() const override { return QStringLiteral("wav:") + m_path; }

private:
    void writeHeader()
    {
        auto u32 = [](unsigned char* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); };
        auto u16 = [](unsigned char* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); };
        unsigned char h[44];
        std::memcpy(h, "RIFF", 4);
        u32(h + 4, 36 + m_dataBytes);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        u32(h + 16, 16);
        u16(h + 20, 3);   // IEEE float
        u16(h + 22, kChannels);
        u32(h + 24, uint32_t(kSampleRate));
        u32(h + 28, uint32_t(kSampleRate) * kChannels * 4);
        u16(h + 32, kChannels * 4);
        u16(h + 34, 32);
        std::memcpy(h + 36, "data", 4);
        u32(h + 40, m_dataBytes);
        std::fseek(m_file, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof h, m_file);
        std::fflush(m_file);
    }

    QString m_path;
    std::FILE* m_file = nullptr;
    bool m_created = false;
    uint32_t m_dataBytes = 0;
};

} // namespace

std::unique_ptr<AudioSink> makeNullSink() { return std::make_unique<NullSink>(); }
std::unique_ptr<AudioSink> makeWavSink(const QString& path) { return std::make_unique<WavSink>(path); }

std::unique_ptr<AudioSink> makeAudioSink(const QString& output)
{
    QString s = output;
    if (s.isEmpty())
        s = qEnvironmentVariable("SORVEL_AUDIO_OUTPUT");
    if (s.isEmpty() || s == QLatin1String("pulse"))
        return makePulseSink();
    if (s == QLatin1String("null"))
        return makeNullSink();
    if (s.startsWith(QLatin1String("wav:")) && s.size() > 4)
        return makeWavSink(s.mid(4));
    throw AudioOutputError("unknown audio output \"" + s.toStdString() + "\" (pulse, null or wav:PATH)");
}

} // namespace sorvel::player

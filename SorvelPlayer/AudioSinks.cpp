#include "SorvelPlayer/AudioSink.h"
#include "SorvelPlayer/PcmBuffer.h"

#include <QFile>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>
#include <thread>

namespace sorvel::player {

namespace {

// Paced by a clock like a device: writes return when the written frames are at most kLead ahead of it.
// What the clock has passed has been heard; an underrun (nothing written in time) lets it run on idle.
class PacedSink : public AudioSink {
public:
    explicit PacedSink(std::shared_ptr<CapturedAudio> capture = nullptr) : m_capture(std::move(capture)) {}
    ~PacedSink() override { commit(heardNow()); }

    void open() override
    {
        std::lock_guard lock{m_mutex};
        m_interrupted = false; // an interrupt that stopped the last run is over
        restartClock();
    }

    bool write(const float* interleaved, int frames) override
    {
        using namespace std::chrono;
        std::unique_lock lock{m_mutex};
        if (m_interrupted) {
            m_interrupted = false;
            return false;
        }
        commitLocked(heardLocked(steady_clock::now()));
        if (heardLocked(steady_clock::now()) >= m_written)
            restartClock(); // an underrun: the device idled meanwhile
        if (m_capture)
            m_pending.insert(m_pending.end(), interleaved, interleaved + 2 * std::size_t(frames));
        m_written += frames;
        const auto wake = dueOf(m_written) - kLead;
        // One wake-up per block: woken early only by interrupt().
        m_wake.wait_until(lock, wake, [&] { return m_interrupted; });
        return !std::exchange(m_interrupted, false);
    }

    std::int64_t unheardFrames() override
    {
        std::lock_guard lock{m_mutex};
        m_frozen = heardLocked(std::chrono::steady_clock::now());
        return m_written - *m_frozen;
    }

    std::int64_t queuedFrames() override
    {
        std::lock_guard lock{m_mutex};
        return m_written - heardLocked(std::chrono::steady_clock::now());
    }

    void flush() override
    {
        std::lock_guard lock{m_mutex};
        const std::int64_t heard = m_frozen ? *m_frozen : heardLocked(std::chrono::steady_clock::now());
        commitLocked(heard);
        m_pending.clear(); // written, never heard
        m_written = heard;
        restartClock();
    }

    void drain() override
    {
        std::unique_lock lock{m_mutex};
        m_wake.wait_until(lock, dueOf(m_written), [&] { return m_interrupted; });
        if (!m_interrupted)
            commitLocked(m_written);
    }

    void close() override
    {
        std::lock_guard lock{m_mutex};
        const std::int64_t heard = heardLocked(std::chrono::steady_clock::now());
        commitLocked(heard);
        m_pending.clear(); // cut off by the close
        m_written = heard;
    }

    void interrupt() override
    {
        {
            std::lock_guard lock{m_mutex};
            m_interrupted = true;
        }
        m_wake.notify_all();
    }
    QString name() const override { return m_capture ? QStringLiteral("capture") : QStringLiteral("null"); }

private:
    static constexpr std::chrono::milliseconds kLead{50};

    std::chrono::steady_clock::time_point dueOf(std::int64_t frame) const
    {
        using namespace std::chrono;
        return m_start + duration_cast<steady_clock::duration>(duration<double>(double(frame - m_base) / kSampleRate));
    }
    std::int64_t heardLocked(std::chrono::steady_clock::time_point now) const
    {
        if (m_frozen)
            return *m_frozen;
        const double elapsed = std::chrono::duration<double>(now - m_start).count();
        return std::min(m_written, m_base + std::int64_t(elapsed * kSampleRate));
    }
    std::int64_t heardNow()
    {
        std::lock_guard lock{m_mutex};
        return heardLocked(std::chrono::steady_clock::now());
    }
    void restartClock()
    {
        m_start = std::chrono::steady_clock::now();
        m_base = m_written;
        m_frozen.reset();
    }
    void commit(std::int64_t upTo)
    {
        std::lock_guard lock{m_mutex};
        commitLocked(upTo);
    }
    // Frames up to `upTo` (counted from the first ever written) have been heard.
    void commitLocked(std::int64_t upTo)
    {
        if (!m_capture || upTo <= m_committed)
            return;
        const std::size_t n = std::size_t(std::min(upTo, m_committed + std::int64_t(m_pending.size() / 2)) - m_committed);
        m_capture->append(m_pending.data(), n);
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(2 * n));
        m_committed += std::int64_t(n);
    }

    std::shared_ptr<CapturedAudio> m_capture;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::chrono::steady_clock::time_point m_start;
    std::int64_t m_base = 0;              // frames written when the clock last started
    std::int64_t m_written = 0;           // frames written that still count (a flush takes back the unheard ones)
    std::int64_t m_committed = 0;         // frames handed to the capture
    std::optional<std::int64_t> m_frozen; // the heard count at unheardFrames(), until the flush
    std::vector<float> m_pending;         // written frames from m_committed on (capturing only)
    bool m_interrupted = false;
};

// A WAV file. Paced, it plays on the null sink's clock like a device and holds what was heard: a flush (a
// pause or seek) takes the frames not heard yet back out of the file, as the engine renders them again.
class WavSink final : public AudioSink {
public:
    WavSink(QString path, WavPacing pacing) : m_path(std::move(path))
    {
        if (pacing == WavPacing::Paced)
            m_clock = std::make_unique<PacedSink>();
    }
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
        if (m_clock)
            m_clock->open();
    }

    bool write(const float* interleaved, int frames) override
    {
        if (!m_file)
            return false;
        const std::size_t samples = std::size_t(frames) * kChannels;
        if (std::fwrite(interleaved, sizeof(float), samples, m_file) != samples)
            return false;
        m_dataBytes += uint32_t(samples * sizeof(float));
        return !m_clock || m_clock->write(interleaved, frames);
    }

    std::int64_t unheardFrames() override { return m_clock ? m_clock->unheardFrames() : 0; }
    std::int64_t queuedFrames() override { return m_clock ? m_clock->queuedFrames() : 0; }

    void flush() override
    {
        if (!m_clock)
            return;
        // The clock drops what it still holds (counted at unheardFrames(), if that came first): so does the file.
        const std::int64_t unheard = m_clock->queuedFrames();
        m_clock->flush();
        const uint32_t back = uint32_t(std::min<std::int64_t>(unheard * kChannels * std::int64_t(sizeof(float)), m_dataBytes));
        if (!m_file || back == 0)
            return;
        m_dataBytes -= back;
        std::fflush(m_file);
        if (::ftruncate(::fileno(m_file), off_t(kHeaderBytes + m_dataBytes)) != 0)
            m_dataBytes += back; // the frames stay; the header keeps counting them
        std::fseek(m_file, 0, SEEK_END);
    }

    void drain() override
    {
        if (m_clock)
            m_clock->drain();
    }
    void interrupt() override
    {
        if (m_clock)
            m_clock->interrupt();
    }

    void close() override
    {
        if (!m_file)
            return;
        if (m_clock)
            m_clock->close();
        writeHeader();
        std::fclose(m_file);
        m_file = nullptr;
    }

    QString name() const override { return (m_clock ? QStringLiteral("wav:") : QStringLiteral("wav-fast:")) + m_path; }

private:
    void writeHeader()
    {
        auto u32 = [](unsigned char* p, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                p[i] = uint8_t(v >> (8 * i));
        };
        auto u16 = [](unsigned char* p, uint16_t v) {
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
        };
        unsigned char h[kHeaderBytes];
        // The header's four-letter tags are bytes without a terminator.
        // NOLINTBEGIN(bugprone-not-null-terminated-result)
        std::memcpy(h, "RIFF", 4);
        u32(h + 4, 36 + m_dataBytes);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        u32(h + 16, 16);
        u16(h + 20, 3); // IEEE float
        u16(h + 22, kChannels);
        u32(h + 24, uint32_t(kSampleRate));
        u32(h + 28, uint32_t(kSampleRate) * kChannels * 4);
        u16(h + 32, kChannels * 4);
        u16(h + 34, 32);
        std::memcpy(h + 36, "data", 4);
        // NOLINTEND(bugprone-not-null-terminated-result)
        u32(h + 40, m_dataBytes);
        std::fseek(m_file, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof h, m_file);
        std::fflush(m_file);
    }

    static constexpr int kHeaderBytes = 44;

    QString m_path;
    std::unique_ptr<PacedSink> m_clock; // none: written as fast as it is fed
    std::FILE* m_file = nullptr;
    bool m_created = false;
    uint32_t m_dataBytes = 0;
};

} // namespace

std::unique_ptr<AudioSink> makeNullSink() { return std::make_unique<PacedSink>(); }
std::unique_ptr<AudioSink> makeCapturingSink(std::shared_ptr<CapturedAudio> into)
{
    return std::make_unique<PacedSink>(std::move(into));
}
std::unique_ptr<AudioSink> makeWavSink(const QString& path, WavPacing pacing) { return std::make_unique<WavSink>(path, pacing); }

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
        return makeWavSink(s.mid(4), WavPacing::Paced);
    if (s.startsWith(QLatin1String("wav-fast:")) && s.size() > 9)
        return makeWavSink(s.mid(9), WavPacing::AsFastAsFed);
    throw AudioOutputError("unknown audio output \"" + s.toStdString() + "\" (pulse, null, wav:PATH or wav-fast:PATH)");
}

} // namespace sorvel::player

// bench_settings: while a tone plays into the null output (paced like a device), the time from a band
// edit through the EqualizerController to the first frame the engine renders with the new gain.
// Prints: eq_change_audible_ms (median of 29 edits while playing), eq_change_audible_max_ms, and
// eq_change_at_playback_start_ms (the first edit, made as the first frames are rendered).

#include "Sorvel/model/Settings.h"
#include "Sorvel/settings/EqualizerController.h"
#include "SorvelPlayer/SorvelPlayer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace sorvel;
using namespace sorvel::player;
using Clock = std::chrono::steady_clock;

namespace {

class ToneDelegate : public SorvelPlayerDelegate {
public:
    QUrl file;
    std::optional<SorvelItemMetadata> sorvelPlayerItemMetadata(const QString&) override { return std::nullopt; }
    bool sorvelPlayerItemIsFavorite(const QString&) override { return false; }
    std::optional<LocalItemFile> sorvelPlayerItemLocalUrl(const QString&) override { return LocalItemFile{file, Format::Flac}; }
    StreamRequest sorvelPlayerItemRemoteUrl(const QString&) override { return {}; }
    std::optional<QByteArray> sorvelPlayerItemArtwork(const QString&) override { return std::nullopt; }
};

template <class F>
bool spinUntil(F done, std::chrono::seconds limit)
{
    const auto start = Clock::now();
    while (!done()) {
        if (Clock::now() - start > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
    const QString flac = dir.filePath(QStringLiteral("tone.flac"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                            "sine=frequency=1000:sample_rate=44100:duration=60", "-ac", "2", "-c:a", "flac", flac});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "bench_settings: ffmpeg failed\n");
        return 1;
    }
    ToneDelegate delegate;
    delegate.file = QUrl::fromLocalFile(flac);
    model::Settings settings{dir.filePath(QStringLiteral("settings.conf"))};
    // PulseAudio's null sink when scripts/with-test-services.sh started PulseAudio beside it,
    // else the player's own paced null output; SORVEL_AUDIO_OUTPUT chooses another.
    SorvelPlayer::Options options;
    options.output =
        qEnvironmentVariable("SORVEL_AUDIO_OUTPUT", qEnvironmentVariableIntValue("SORVEL_TEST_PULSE") == 1 ? QStringLiteral("pulse")
                                                                                                           : QStringLiteral("null"));
    SorvelPlayer player{delegate, std::nullopt, makeEqualizer(), true, options};
    settings::EqualizerController pane{settings, [&] { return &player; }};

    player.play({SorvelPlayerItem{QStringLiteral("tone"), std::nullopt}}, 0);
    if (!spinUntil([&] { return player.framesRendered() > 0; }, std::chrono::seconds(10))) {
        std::fprintf(stderr, "bench_settings: nothing played\n");
        return 1;
    }
    std::vector<double> samples;
    for (int i = 0; i < 30; ++i) {
        const uint64_t before = player.equalizerChangesRendered();
        const auto start = Clock::now();
        pane.setBandGain(3, (i % 2) ? 6.0 : -6.0);
        if (!spinUntil([&] { return player.equalizerChangesRendered() > before; }, std::chrono::seconds(10))) {
            std::fprintf(stderr, "bench_settings: an edit never reached the audio\n");
            return 1;
        }
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let the next edit meet a playing engine
    }
    // The first edit meets an output that is still starting (PulseAudio takes its time over a new
    // stream); it is reported on its own line.
    const double atStart = samples.front();
    samples.erase(samples.begin());
    std::sort(samples.begin(), samples.end());
    std::printf("eq_change_audible_ms %.2f ms\n", samples[samples.size() / 2]);
    std::printf("eq_change_audible_max_ms %.2f ms\n", samples.back());
    std::printf("eq_change_at_playback_start_ms %.2f ms\n", atStart);
    return 0;
}

// sorvel-play: plays files or stream URLs as one queue through the player and prints its events.
//   sorvel-play [--output pulse|null|wav:PATH|wav-fast:PATH] [--eq g0,g1,g2,g3,g4,g5] [--gain-normalization]
//               [--gain DB] [--format mp3|flac|aac|alac] [--repeat none|all|one] FILE-OR-URL...
// It exits when the queue ends: by its end (status 0) or by an item that fails with nothing after it
// (status 1, the error on standard error).

#include "SorvelPlayer/Mpris.h"
#include "SorvelPlayer/RemoteCommands.h"
#include "SorvelPlayer/SorvelPlayer.h"
#include "SorvelLog/Log.h"
#include "SorvelLog/Handoff.h"
#include "SorvelLog/LogFormatter.h"
#include "SorvelLog/UserMessage.h"

#ifdef SORVEL_PLAYER_WITH_AUDIO
#include "AudioReader/ContentFormat.h"
#include "DataReader/LocalDataReader.h"
#endif

#include <QCommandLineParser>
#include <QCoreApplication>

#include <functional>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <map>

using namespace sorvel::player;

namespace {

bool isUrl(const QString& where) { return where.startsWith(QLatin1String("http://")) || where.startsWith(QLatin1String("https://")); }

// A local file says what it is by its bytes (a FLAC file named .mp3 is FLAC); the name decides only when
// the bytes do not tell, and for URLs.
std::optional<Format> formatOf(const QString& path, const QString& forced)
{
    if (!forced.isEmpty())
        return formatFromRaw(forced);
#ifdef SORVEL_PLAYER_WITH_AUDIO
    if (!isUrl(path)) {
        try {
            if (auto format = sorvel::audio::formatOfContent(std::make_shared<sorvel::audio::LocalDataReader>(path)))
                return format;
        } catch (const std::exception&) {
            // unreadable: the extension names it, and playing it reports the error
        }
    }
#endif
    const QString ext = QFileInfo(QUrl(path).path()).suffix().toLower();
    if (ext == QLatin1String("m4a") || ext == QLatin1String("mp4"))
        return Format::Aac;
    return formatFromRaw(ext);
}

class PrintingDelegate : public SorvelPlayerDelegate {
public:
    std::map<QString, std::pair<QString, Format>> sources; // id -> path or URL
    std::function<void()> finished;
    std::function<void(const QString& error)> failed;

    std::optional<SorvelItemMetadata> sorvelPlayerItemMetadata(const QString& id) override
    {
        return SorvelItemMetadata{sources.at(id).first, {}, {}, 0.0, std::nullopt};
    }
    bool sorvelPlayerItemIsFavorite(const QString&) override { return false; }
    std::optional<LocalItemFile> sorvelPlayerItemLocalUrl(const QString& id) override
    {
        const auto& [where, format] = sources.at(id);
        if (isUrl(where))
            return std::nullopt;
        return LocalItemFile{QUrl::fromLocalFile(QFileInfo(where).absoluteFilePath()), format};
    }
    StreamRequest sorvelPlayerItemRemoteUrl(const QString& id) override
    {
        const auto& [where, format] = sources.at(id);
        return {QNetworkRequest(QUrl(where)), format};
    }
    std::optional<QByteArray> sorvelPlayerItemArtwork(const QString&) override { return std::nullopt; }

    void didPlayToEnd(const QString& id) override { print("didPlayToEnd " + id); }
    void queueDidChange() override
    {
        print("queueDidChange");
        if (finished)
            finished();
    }
    void didError(const std::exception_ptr& e) override
    {
        // The sentence a person reads; the log keeps the detailed form.
        const QString error = sorvel::userMessage(e);
        print("error " + error);
        if (failed)
            failed(error);
    }
    void currentItemDidChange(const std::optional<QString>& id) override { print("currentItem " + id.value_or("nil")); }
    void playbackStatusDidChange(PlaybackStatus s) override { print(QString("status ") + toString(s)); }
    void elapsedTimeDidChange(double seconds) override
    {
        if (int(seconds) != m_lastSecond) {
            m_lastSecond = int(seconds);
            print(QStringLiteral("elapsed %1").arg(m_lastSecond));
        }
    }

private:
    static void print(const QString& line)
    {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    }
    int m_lastSecond = -1;
};

// Media keys and playerctl drive the queue directly (the application's coordinator does this in the app).
class PlayerCommands : public RemoteCommandHandler {
public:
    SorvelPlayer* player = nullptr;
    void play() override { player->play(); }
    void pause() override { player->pause(); }
    void togglePlayPause() override
    {
        if (player->playbackStatus() == PlaybackStatus::Paused)
            player->play();
        else
            player->pause();
    }
    void stop() override { player->stop(); }
    void next() override { player->next(1); }
    void previous() override { player->previous(); }
    void seek(double offset) override { player->seek(std::max(0.0, player->elapsedTime() + offset), true); }
    void setPosition(const QString&, double seconds) override { player->seek(seconds, true); }
    void setRepeatMode(RepeatMode mode) override { player->setRepeatMode(mode); }
    void setShuffleMode(ShuffleMode mode) override { player->setShuffleMode(mode); }
    void setVolume(double volume) override { player->setVolume(float(volume)); }
    std::function<void()> onQuit; // on the MPRIS thread
    bool canQuit() const override { return bool(onQuit); }
    void quit() override { onQuit(); }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app{argc, argv};
    sorvel::log::setFormatter(std::make_unique<sorvel::log::SorvelLogFormatter>()); // the app's log lines
    QCommandLineParser parser;
    parser.setApplicationDescription("Plays files or URLs as one queue through the Sorvel player.");
    parser.addHelpOption();
    parser.addOption({"output", "pulse, null, wav:PATH or wav-fast:PATH", "sink"});
    parser.addOption({"eq", "six band gains in dB, comma-separated", "gains"});
    parser.addOption({"gain-normalization", "apply each item's --gain"});
    parser.addOption({"gain", "normalisation gain of every item, dB", "db"});
    parser.addOption({"format", "mp3, flac, aac or alac (default: from the extension)", "format"});
    parser.addOption({"repeat", "none, all or one", "mode"});
    parser.addOption({"mpris", "publish the player over MPRIS"});
    parser.addPositionalArgument("sources", "files or http(s) URLs", "FILE-OR-URL...");
    parser.process(app);
    if (parser.positionalArguments().isEmpty())
        parser.showHelp(2);

    PrintingDelegate delegate;
    std::vector<SorvelPlayerItem> items;
    std::optional<float> gain;
    if (parser.isSet("gain"))
        gain = parser.value("gain").toFloat();
    for (const QString& source : parser.positionalArguments()) {
        const auto format = formatOf(source, parser.value("format"));
        if (!format) {
            std::fprintf(stderr, "sorvel-play: unknown format of %s\n", qPrintable(source));
            return 2;
        }
        const QString id = QStringLiteral("item%1").arg(items.size());
        delegate.sources[id] = {source, *format};
        items.push_back({id, gain});
    }
    Equalizer eq = makeEqualizer();
    if (parser.isSet("eq")) {
        const auto gains = parser.value("eq").split(',');
        for (int i = 0; i < gains.size() && i < 6; ++i)
            eq.bands()[std::size_t(i)].gain = gains[i].toFloat();
    }
    PlayerCommands commands;
    commands.onQuit = [&app] {
        sorvel::postTo(
            &app, [&app] { app.exit(0); }, Qt::QueuedConnection);
    };
    SorvelPlayer::Options options;
    options.output = parser.value("output");
    if (parser.isSet("mpris"))
        options.publisher = mprisPublisher(QStringLiteral("Sorvel"));
    options.commands = &commands;
    SorvelPlayer player{delegate, std::nullopt, eq, parser.isSet("gain-normalization"), options};
    commands.player = &player;
    delegate.finished = [&app] {
        sorvel::postTo(
            &app, [&app] { app.exit(0); }, Qt::QueuedConnection);
    };
    delegate.failed = [&app, &player](const QString& error) {
        sorvel::postTo(
            &app,
            [&app, &player, error] {
                // A failing item pauses the player in the step that reports it; an error that leaves playback
                // running (the next item could not be queued behind this one) is reported again when reached.
                player.waitForPendingCommands();
                if (player.playbackStatus() != PlaybackStatus::Paused)
                    return;
                if (player.hasNextItem()) {
                    player.next(1);
                    player.play();
                    return;
                }
                std::fprintf(stderr, "sorvel-play: %s\n", qPrintable(error));
                app.exit(1);
            },
            Qt::QueuedConnection);
    };
    player.play(items, 0);
    if (parser.isSet("repeat")) {
        const QString r = parser.value("repeat");
        player.setRepeatMode(r == "all" ? RepeatMode::All : r == "one" ? RepeatMode::One : RepeatMode::None);
    }
    return app.exec();
}

#include "Verbs.h"

#include "Intents.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace sorvel::integration {
namespace {

struct VerbSpec {
    const char* verb;
    const char* method;
    bool takesId;
    const char* done;   // printed when it worked
};

const VerbSpec kVerbs[] = {
    {"play-album", "PlayAlbum", true, "Playing the album."},
    {"play-artist", "PlayArtist", true, "Playing the artist."},
    {"play-playlist", "PlayPlaylist", true, "Playing the playlist."},
    {"shuffle-all", "ShuffleAll", false, "Shuffling all songs."},
    {"shuffle-favorites", "ShuffleFavorites", false, "Shuffling the favorite songs."},
    {"shuffle-downloads", "ShuffleDownloads", false, "Shuffling the downloaded songs."},
    {"current-track", "CurrentTrack", false, nullptr},
};

const VerbSpec* specOf(const QString& verb)
{
    for (const auto& spec : kVerbs)
        if (verb == QLatin1String(spec.verb))
            return &spec;
    return nullptr;
}

/// The bus's own messages are no sentences for a person; the intents' are.
QString sentenceFor(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return QStringLiteral("Sorvel is not running. Start Sorvel, then try again.");
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") || name == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return QStringLiteral("Sorvel did not answer.");
    if (!name.startsWith(QLatin1String("dev.vanto.Sorvel.Error.")) && name != intent_errors::failed)
        return QStringLiteral("Sorvel could not be asked: %1").arg(reply.errorMessage());
    QString message = reply.errorMessage();
    if (!message.endsWith(QLatin1Char('.')))
        message += QLatin1Char('.');
    return message;
}

QString formatDuration(double seconds)
{
    const auto whole = qint64(seconds);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

bool startsWithVerb(const QStringList& arguments)
{
    return arguments.size() > 1 && specOf(arguments[1]);
}

std::optional<QString> parseVerb(const QStringList& arguments, VerbCall& call)
{
    const VerbSpec* spec = arguments.size() > 1 ? specOf(arguments[1]) : nullptr;
    if (!spec)
        return QStringLiteral("unknown command");
    call = VerbCall{};
    call.verb = QString::fromLatin1(spec->verb);
    call.method = QString::fromLatin1(spec->method);
    QString id;
    bool shuffle = false;
    for (int i = 2; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (spec->takesId && arg == QLatin1String("--shuffle")) {
            shuffle = true;
        } else if (call.method == QLatin1String("CurrentTrack") && arg == QLatin1String("--json")) {
            call.json = true;
        } else if (spec->takesId && !arg.startsWith(QLatin1String("-")) && id.isEmpty()) {
            id = arg;
        } else if (arg.startsWith(QLatin1String("-"))) {
            return QStringLiteral("%1 has no option %2").arg(call.verb, arg);
        } else {
            return QStringLiteral("%1 takes no argument %2").arg(call.verb, arg);
        }
    }
    if (spec->takesId) {
        if (id.isEmpty())
            return QStringLiteral("%1 needs an id").arg(call.verb);
        call.arguments = {id, shuffle};
    }
    return std::nullopt;
}

QString verbUsageText()
{
    return QStringLiteral(
        "Commands (sent to the running Sorvel, whose window stays where it is):\n"
        "  play-album ID [--shuffle]     Play album: the album with that id, from its first song or shuffled\n"
        "  play-artist ID [--shuffle]    Play artist: the artist's songs, the most played first, or shuffled\n"
        "  play-playlist ID [--shuffle]  Play playlist: the playlist from its first song, or shuffled\n"
        "  shuffle-all                   Shuffle all, for example \"Shuffle all tracks in Sorvel\"\n"
        "  shuffle-favorites             Shuffle favorites, for example \"Shuffle favorites in Sorvel\"\n"
        "  shuffle-downloads             Shuffle downloads, for example \"Shuffle downloads in Sorvel\"\n"
        "  current-track [--json]        Get current track: its title, artist, album artist, album and\n"
        "                                length (in seconds with --json)\n"
        "A command ends with status 0 when it worked and 1, with the reason, when it did not (for example\n"
        "when Sorvel is not running or nobody is signed in).\n");
}

int runVerb(int& argc, char** argv, const QString& busName, const QString& objectPath)
{
    QCoreApplication app{argc, argv};
    VerbCall call;
    if (const auto error = parseVerb(QCoreApplication::arguments(), call)) {
        std::fprintf(stderr, "Error: %s.\nTry 'sorvel --help' for the commands.\n", qPrintable(*error));
        return 1;
    }
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "Error: there is no session bus, so Sorvel cannot be reached.\n");
        return 1;
    }
    auto message = QDBusMessage::createMethodCall(busName, objectPath, IntentsAdaptor::interfaceName(), call.method);
    message.setArguments(call.arguments);
    // A verb asks the instance that runs; it never starts one through the bus.
    message.setAutoStartService(false);
    const QDBusMessage reply = bus.call(message, QDBus::Block);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        std::fprintf(stderr, "Error: %s\n", qPrintable(sentenceFor(reply)));
        return 1;
    }
    if (call.method == QLatin1String("CurrentTrack")) {
        const QDBusReply<QVariantMap> value{reply};
        const auto track = TrackEntity::fromMap(value.value());
        if (call.json) {
            const QJsonObject object{{QStringLiteral("id"), track.id},         {QStringLiteral("title"), track.title},
                                     {QStringLiteral("artist"), track.artist}, {QStringLiteral("albumArtist"), track.albumArtist},
                                     {QStringLiteral("album"), track.album},   {QStringLiteral("duration"), track.duration}};
            std::printf("%s\n", QJsonDocument{object}.toJson(QJsonDocument::Compact).constData());
        } else {
            std::printf("%s\n%s (%s)\n", qPrintable(track.title), qPrintable(track.subtitle()),
                        qPrintable(formatDuration(track.duration)));
        }
    } else {
        std::printf("%s\n", specOf(call.verb)->done);
    }
    return 0;
}

} // namespace sorvel::integration

/*
 * Runs one command-line verb against the application instance on the session bus and turns the
 * outcome into printed text and an exit status. A static table maps each verb to a D-Bus method
 * and the arguments it takes. parseVerb() uses it to fill a VerbCall; runVerb() then makes sure an
 * instance is there, resolves a --search text to one id with an extra call, makes the verb's own
 * call and prints the reply. Caller does the bus work, and small helpers turn replies and errors
 * into lines or sentences.
 */
#include "Verbs.h"

#include "Intents.h"
#include "translations/Translations.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <string_view>

namespace sorvel::integration {
namespace {

// Selects the case in parseVerb() that checks the words after the verb and builds the call's
// arguments, and also decides which options the verb accepts.
enum class Takes { Nothing, IdOrSearch, Text, KindAndText, Kind, ServerOrDefault };

struct VerbSpec {
    const char* verb;
    const char* method;
    Takes takes;
    const char* done; // printed when it worked
    const char* kind; // the entity kind of an id or a search
};

// The method names must match slots of IntentsAdaptor. A null `done` belongs to a verb whose reply
// is itself printed, so a new verb without that text needs its own printing branch in runVerb().
// The texts are only marked here and translated when printed, because this table exists before the
// translations are installed.
const VerbSpec kVerbs[] = {
    {"play-album", "PlayAlbum", Takes::IdOrSearch, QT_TRANSLATE_NOOP("Verbs", "Playing the album."), "album"},
    {"play-artist", "PlayArtist", Takes::IdOrSearch, QT_TRANSLATE_NOOP("Verbs", "Playing the artist."), "artist"},
    {"play-playlist", "PlayPlaylist", Takes::IdOrSearch, QT_TRANSLATE_NOOP("Verbs", "Playing the playlist."), "playlist"},
    {"shuffle-all", "ShuffleAll", Takes::Nothing, QT_TRANSLATE_NOOP("Verbs", "Shuffling all songs."), nullptr},
    {"shuffle-favorites", "ShuffleFavorites", Takes::Nothing, QT_TRANSLATE_NOOP("Verbs", "Shuffling the favorite songs."), nullptr},
    {"shuffle-downloads", "ShuffleDownloads", Takes::Nothing, QT_TRANSLATE_NOOP("Verbs", "Shuffling the downloaded songs."), nullptr},
    {"current-track", "CurrentTrack", Takes::Nothing, nullptr, nullptr},
    {"load-eq-preset", "LoadEqualizerPreset", Takes::Text, QT_TRANSLATE_NOOP("Verbs", "The equalizer plays the preset."), "preset"},
    {"select-server", "SelectAlternateServer", Takes::ServerOrDefault,
     QT_TRANSLATE_NOOP("Verbs", "Sorvel now uses that server address."), "server"},
    {"find", "Search", Takes::KindAndText, nullptr, nullptr},
    {"suggest", "Suggest", Takes::Kind, nullptr, nullptr},
    {"open", "Open", Takes::Text, QT_TRANSLATE_NOOP("Verbs", "Opened."), "identifier"},
};

// The context of this file's texts in the catalogues.
struct Verbs {
    Q_DECLARE_TR_FUNCTIONS(Verbs)
};

// The match is exact, including case. The result points into the static table, so it stays valid;
// null means there is no such verb.
const VerbSpec* specOf(const QString& verb)
{
    for (const auto& spec : kVerbs)
        if (verb == QLatin1String(spec.verb))
            return &spec;
    return nullptr;
}

bool isNotRunning(const QDBusMessage& reply)
{
    // Both names say that nobody owns the bus name, which can still happen after ensureRunning()
    // if the instance quits before the call.
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
           || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

/// The bus's own messages are no sentences for a person; the intents' are.
QString sentenceFor(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    if (isNotRunning(reply))
        return QCoreApplication::translate("Verbs", "Sorvel is not running, and it did not start.");
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") || name == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return QCoreApplication::translate("Verbs", "Sorvel did not answer.");
    // Only errors with the intents' own prefix, or the general failure name, carry a sentence to
    // show as it is. Anything else is wrapped, so the person sees that the asking failed and not
    // the request.
    if (!name.startsWith(QLatin1String("dev.vanto.Sorvel.Error.")) && name != intent_errors::failed)
        return QCoreApplication::translate("Verbs", "Sorvel could not be asked: %1").arg(reply.errorMessage());
    QString message = reply.errorMessage();
    if (!message.endsWith(QLatin1Char('.')))
        message += QLatin1Char('.');
    return message;
}

QString formatDuration(double seconds)
{
    // Fractions are cut off, not rounded, and hours stay in the minutes: 245.9 gives 4:05 and 3725
    // gives 62:05.
    const auto whole = qint64(seconds);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

EntityList entitiesOf(const QDBusMessage& reply)
{
    EntityList list;
    // A nested D-Bus type arrives as a QDBusArgument still to be unpacked, which the stream
    // operator does into the list.
    reply.arguments().value(0).value<QDBusArgument>() >> list;
    return list;
}

/// One line per entity: id, title and, when there is one, the subtitle, separated by tabs.
void printEntities(const EntityList& entities, std::FILE* to)
{
    for (const QVariantMap& entity : entities) {
        QString line =
            entity.value(QStringLiteral("id")).toString() + QLatin1Char('\t') + entity.value(QStringLiteral("title")).toString();
        const QString subtitle = entity.value(QStringLiteral("subtitle")).toString();
        if (!subtitle.isEmpty())
            line += QLatin1Char('\t') + subtitle;
        std::fprintf(to, "%s\n", qPrintable(line));
    }
}

/// A kind as the verbs take it: "albums" or "album".
std::optional<QString> kindArgument(const QString& text)
{
    // Going through the enum gives the bus one spelling per kind, whichever form was typed.
    const auto kind = entityKindFromText(text);
    if (!kind)
        return std::nullopt;
    return entityKindText(*kind);
}

// Holds the address of the exported object and makes blocking calls to it. ensureRunning() has to
// come first, because call() does not let the bus start an instance.
class Caller {
public:
    Caller(QDBusConnection bus, QString busName, QString objectPath)
        : m_bus{std::move(bus)}
        , m_busName{std::move(busName)}
        , m_objectPath{std::move(objectPath)}
    {
    }

    /// Starts Sorvel when none runs and waits until it owns its bus name. False when it did not come.
    bool ensureRunning()
    {
        if (m_bus.interface()->isServiceRegistered(m_busName))
            return true;
        // Watching begins before the process starts, so a quick registration is not missed.
        QDBusServiceWatcher watcher{m_busName, m_bus, QDBusServiceWatcher::WatchForRegistration};
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
        QProcess app;
        // The same executable is started without arguments, so startsWithVerb() is false in the
        // new process and it does not run a verb itself. It is detached to outlive this command,
        // and its streams go to the null device to keep its output out of the command's.
        app.setProgram(QCoreApplication::applicationFilePath());
        app.setStandardOutputFile(QProcess::nullDevice());
        app.setStandardErrorFile(QProcess::nullDevice());
        app.setStandardInputFile(QProcess::nullDevice());
        if (!app.startDetached())
            return false;
        // Registered between the first look and the watcher: no signal will come.
        if (m_bus.interface()->isServiceRegistered(m_busName))
            return true;
        // A bound, not a pause: an app that cannot start (no display) must not hang the command.
        QTimer::singleShot(kStartMs, &loop, &QEventLoop::quit);
        loop.exec();
        // The signal and the timeout both end the loop, so the bus is asked which of them it was.
        return m_bus.interface()->isServiceRegistered(m_busName);
    }

    // Waits at most kCallMs for the answer. A failure, a timeout included, comes back as an error
    // message, so the caller has to check type() before reading the arguments.
    QDBusMessage call(const QString& method, const QVariantList& arguments)
    {
        auto message = QDBusMessage::createMethodCall(m_busName, m_objectPath, IntentsAdaptor::interfaceName(), method);
        message.setArguments(arguments);
        // The instance that was started answers once its session is back; the bus never starts one.
        message.setAutoStartService(false);
        return m_bus.call(message, QDBus::Block, kCallMs);
    }

private:
    static constexpr int kStartMs = 60000;
    // In milliseconds, so two minutes. The wait is long because the instance holds calls until its
    // session is restored, and a verb that starts playback is answered only once the playback is
    // heard.
    static constexpr int kCallMs = 120000;
    QDBusConnection m_bus;
    QString m_busName;
    QString m_objectPath;
};

} // namespace

// The first entry is the program's own name, so a start without arguments gives false.
bool startsWithVerb(const QStringList& arguments) { return arguments.size() > 1 && specOf(arguments[1]); }

// Returns the error text, or nullopt when `call` is ready to send; after an error `call` may be
// partly filled. For example, "play-album 42 --shuffle" gives the method PlayAlbum with the
// arguments "42" and true. The texts have no full stop, since runVerb() adds it.
std::optional<QString> parseVerb(const QStringList& arguments, VerbCall& call)
{
    const VerbSpec* spec = arguments.size() > 1 ? specOf(arguments[1]) : nullptr;
    if (!spec)
        return Verbs::tr("unknown command");
    call = VerbCall{};
    call.verb = QString::fromLatin1(spec->verb);
    call.method = QString::fromLatin1(spec->method);
    QStringList values;
    bool shuffle = false;
    bool byDefault = false;
    std::optional<QString> search;
    for (int i = 2; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Options may stand before, between or after the values. Each is tested together with the
        // verb it belongs to, so --shuffle after "shuffle-all" falls through to the unknown option
        // error.
        if (spec->takes == Takes::IdOrSearch && arg == QLatin1String("--shuffle")) {
            shuffle = true;
        } else if (spec->takes == Takes::IdOrSearch && arg == QLatin1String("--search")) {
            if (i + 1 >= arguments.size())
                return Verbs::tr("--search needs a text");
            // The next word is taken whatever it looks like, so "--search --shuffle" searches for
            // the text "--shuffle". If the option is repeated, the last text counts.
            search = arguments[++i];
        } else if (call.method == QLatin1String("CurrentTrack") && arg == QLatin1String("--json")) {
            call.json = true;
        } else if (spec->takes == Takes::ServerOrDefault && arg == QLatin1String("--default")) {
            byDefault = true;
        } else if (arg.startsWith(QLatin1String("-")) && arg.size() > 1) {
            // A lone "-" does not come here: it counts as a value.
            return Verbs::tr("%1 has no option %2").arg(call.verb, arg);
        } else {
            values << arg;
        }
    }
    // Names the first value beyond the limit: with `most` 1 and the values a, b and c, the message
    // is about b.
    const auto tooMany = [&](int most) -> std::optional<QString> {
        if (values.size() > most)
            return Verbs::tr("%1 takes no argument %2").arg(call.verb, values[most]);
        return std::nullopt;
    };
    switch (spec->takes) {
    case Takes::Nothing:
        if (auto error = tooMany(0))
            return error;
        break;
    case Takes::IdOrSearch:
        // Tested before the count, so an id given beside --search gets the message that explains
        // the conflict.
        if (search && !values.isEmpty())
            return Verbs::tr("%1 takes an id or --search, not both").arg(call.verb);
        if (auto error = tooMany(1))
            return error;
        if (search) {
            // Refusing a blank text also guarantees that searchText is not empty, which is how
            // runVerb() knows that it has to search. The text itself is passed on untrimmed.
            if (search->trimmed().isEmpty())
                return Verbs::tr("--search needs a text");
            call.searchKind = QString::fromLatin1(spec->kind);
            call.searchText = *search;
            // The empty id holds the first place until runVerb() puts the id it found there.
            call.arguments = {QString{}, shuffle};
        } else {
            if (values.isEmpty())
                return Verbs::tr("%1 needs an id or --search TEXT").arg(call.verb);
            call.arguments = {values[0], shuffle};
        }
        break;
    case Takes::Text:
        if (auto error = tooMany(1))
            return error;
        // The table's kind only selects the wording here. Comparing with a string_view compares
        // the characters, where two plain pointers would compare addresses.
        if (values.isEmpty())
            return (spec->kind == std::string_view{"preset"} ? Verbs::tr("%1 needs a preset's id or name")
                                                             : Verbs::tr("%1 needs an identifier"))
                .arg(call.verb);
        call.arguments = {values[0]};
        break;
    case Takes::ServerOrDefault:
        if (auto error = tooMany(1))
            return error;
        // The two sides are equal when both an id and --default are given, or neither, so exactly
        // one of them gets past this line.
        if (byDefault == !values.isEmpty())
            return Verbs::tr("%1 needs a stored server's id or --default").arg(call.verb);
        // An empty id on the bus means the address signed in with, so an empty word, perhaps from
        // an unset shell variable, must not pass for --default.
        if (!byDefault && values[0].isEmpty())
            return Verbs::tr("%1 needs a stored server's id or --default").arg(call.verb);
        call.arguments = {byDefault ? QString{} : values[0]};
        break;
    case Takes::KindAndText:
    case Takes::Kind: {
        // Together the two checks below demand exactly this many values, so a search text of
        // several words has to be quoted: "find albums blue train" is refused because of "train".
        const int wanted = spec->takes == Takes::Kind ? 1 : 2;
        if (auto error = tooMany(wanted))
            return error;
        if (values.size() < wanted)
            return spec->takes == Takes::Kind ? Verbs::tr("suggest needs a kind: albums, artists, playlists, presets or servers")
                                              : Verbs::tr("find needs a kind (albums, artists, playlists or servers) and a text");
        const auto kind = kindArgument(values[0]);
        if (!kind)
            return Verbs::tr("%1 knows no kind %2").arg(call.verb, values[0]);
        call.arguments = {*kind};
        if (spec->takes == Takes::KindAndText)
            call.arguments << values[1];
        break;
    }
    }
    return std::nullopt;
}

// Written by hand and not built from kVerbs, so a new verb or option has to be added here as well.
QString verbUsageText()
{
    return Verbs::tr("Commands (sent to the running Sorvel, whose window stays where it is; with none running, Sorvel\n"
                     "starts and the command runs once it has restored its session):\n"
                     "  play-album ID|--search TEXT [--shuffle]\n"
                     "                                Play album: the album from its first song, or shuffled\n"
                     "  play-artist ID|--search TEXT [--shuffle]\n"
                     "                                Play artist: the artist's songs, the most played first, or shuffled\n"
                     "  play-playlist ID|--search TEXT [--shuffle]\n"
                     "                                Play playlist: the playlist from its first song, or shuffled\n"
                     "  shuffle-all                   Shuffle all, for example \"Shuffle all tracks in Sorvel\"\n"
                     "  shuffle-favorites             Shuffle favorites, for example \"Shuffle favorites in Sorvel\"\n"
                     "  shuffle-downloads             Shuffle downloads, for example \"Shuffle downloads in Sorvel\"\n"
                     "  current-track [--json]        Get current track: its title, artist, album artist, album and\n"
                     "                                length (in seconds with --json)\n"
                     "  load-eq-preset ID|NAME        Load EQ preset: a stored equalizer preset, by id or name\n"
                     "  select-server ID|--default    Select alternate server: a stored address of the account (ids from\n"
                     "                                \"sorvel suggest servers\"), or the one signed in with\n"
                     "  find KIND TEXT                Albums, artists, playlists or servers whose name holds TEXT\n"
                     "  suggest KIND                  Some albums, artists, playlists, presets or servers\n"
                     "  open IDENTIFIER               Open a search result: album:ID, artist:ID, playlist:ID,\n"
                     "                                track:ID:ALBUM-ID\n"
                     "find and suggest print one line per entity: its id, title and subtitle, separated by tabs.\n"
                     "A command ends with status 0 when it worked and 1, with the reason, when it did not (for example\n"
                     "when nobody is signed in); --search ends with 2 and lists the matches when several match.\n");
}

// Returns the exit status: 0 when it worked, 2 when a --search matched several entities, 1 for any
// other failure. It creates the QCoreApplication itself, so the process must not have an
// application object yet.
int runVerb(int& argc, char** argv, const QString& busName, const QString& objectPath)
{
    QCoreApplication app{argc, argv};
    // Installed before parsing, because the parse errors are already translated texts.
    translations::install();
    qDBusRegisterMetaType<EntityList>();
    // Expects a whole sentence with its full stop, unlike the parse errors below. Errors go to
    // stderr, so stdout carries results only.
    const auto failed = [](const QString& sentence) {
        std::fprintf(stderr, "%s\n", qPrintable(Verbs::tr("Error: %1").arg(sentence)));
        return 1;
    };
    VerbCall call;
    // Parsing comes before any contact with the bus, so a mistyped command does not start the
    // application.
    if (const auto error = parseVerb(QCoreApplication::arguments(), call)) {
        std::fputs(qPrintable(Verbs::tr("Error: %1.\nTry 'sorvel --help' for the commands.\n").arg(*error)), stderr);
        return 1;
    }
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return failed(Verbs::tr("there is no session bus, so Sorvel cannot be reached."));
    Caller caller{bus, busName, objectPath};
    if (!caller.ensureRunning())
        return failed(Verbs::tr("Sorvel is not running, and it did not start."));

    // Only a search that finds exactly one entity goes on to the verb's call.
    if (!call.searchText.isEmpty()) {
        const QDBusMessage found = caller.call(QStringLiteral("Search"), {call.searchKind, call.searchText});
        if (found.type() != QDBusMessage::ReplyMessage)
            return failed(sentenceFor(found));
        const EntityList entities = entitiesOf(found);
        if (entities.isEmpty()) {
            return failed(Verbs::tr("no %1 matches \u201c%2\u201d.").arg(call.searchKind, call.searchText));
        }
        if (entities.size() > 1) {
            // The heading goes to stderr and the matches to stdout, so a script reads the same
            // tab-separated lines that "find" prints.
            std::fprintf(
                stderr, "%s\n",
                qPrintable(Verbs::tr("Several %1s match \u201c%2\u201d; give one's id:").arg(call.searchKind, call.searchText)));
            printEntities(entities, stdout);
            return 2;
        }
        // Replaces the empty id from parseVerb() and leaves the shuffle flag after it untouched.
        call.arguments[0] = entities.front().value(QStringLiteral("id")).toString();
    }

    const QDBusMessage reply = caller.call(call.method, call.arguments);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return failed(sentenceFor(reply));
    if (call.method == QLatin1String("CurrentTrack")) {
        const QDBusReply<QVariantMap> value{reply};
        const auto track = TrackEntity::fromMap(value.value());
        if (call.json) {
            // The duration stays a number of seconds here, while the plain form below prints it as
            // minutes and seconds.
            const QJsonObject object{{QStringLiteral("id"), track.id},         {QStringLiteral("title"), track.title},
                                     {QStringLiteral("artist"), track.artist}, {QStringLiteral("albumArtist"), track.albumArtist},
                                     {QStringLiteral("album"), track.album},   {QStringLiteral("duration"), track.duration}};
            std::printf("%s\n", QJsonDocument{object}.toJson(QJsonDocument::Compact).constData());
        } else {
            std::printf("%s\n%s (%s)\n", qPrintable(track.title), qPrintable(track.subtitle()),
                        qPrintable(formatDuration(track.duration)));
        }
    } else if (call.method == QLatin1String("Search") || call.method == QLatin1String("Suggest")) {
        printEntities(entitiesOf(reply), stdout);
    } else {
        // Neither pointer can be null: the verb came from the same table, and the three verbs
        // without a `done` text were handled above.
        std::printf("%s\n", qPrintable(QCoreApplication::translate("Verbs", specOf(call.verb)->done)));
    }
    return 0;
}

} // namespace sorvel::integration

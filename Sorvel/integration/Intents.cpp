/*
 * Answers the D-Bus calls of the intents: playing and shuffling, finding entities, opening pages,
 * and choosing a preset or server. Each verb packs its work into a closure, the body, which
 * respond() runs at once or queues until setReady(). answer() then turns the body's result or
 * exception into the reply. Play and shuffle verbs first pass through respondWhenPlaying(), which
 * asks the server whether the sign-in still holds, and their success is reported only once
 * playback starts. Because a body may run long after its slot returned, it captures its arguments
 * by value and checks the session itself.
 */
#include "Intents.h"

#include "Sorvel/model/Entities.h"
#include "Sorvel/model/EqualizerConfiguration.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/SpotlightIdentifier.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/EqualizerSettings.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/SessionState.h"
#include "SorvelLog/Log.h"
#include "SorvelLog/UserMessage.h"
#include "SorvelPlayer/SorvelPlayer.h"
#include "server-client/Addresses.h"
#include "server-client/Client.h"
#include "server-client/ClientErrors.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QUrl>
#include <QUuid>

#include <stdexcept>

namespace sorvel::integration {
namespace {

// The loggers are static, so the returned reference stays valid after the call. A name that is not
// listed falls through to the server intent's logger, so a new intent that logs needs a branch of
// its own.
const auto& logFor(const char* intent)
{
    // One logger per intent that logs, named after it, as the views' logs are named after their types.
    static const auto album = log::logger("PlayAlbumIntent");
    static const auto artist = log::logger("PlayArtistIntent");
    static const auto playlist = log::logger("PlayPlaylistIntent");
    static const auto preset = log::logger("LoadEqualizerPresetIntent");
    static const auto server = log::logger("SelectAlternateServerIntent");
    const std::string_view name{intent};
    return name == "PlayAlbumIntent"             ? album
           : name == "PlayArtistIntent"          ? artist
           : name == "PlayPlaylistIntent"        ? playlist
           : name == "LoadEqualizerPresetIntent" ? preset
                                                 : server;
}

void logPerform(const char* intent, const char* source, const std::string& message)
{
    SLOG(logFor(intent), info, message, {{"source", source}, {"function", "perform()"}});
}

// The length is tested first, and an overlong text goes straight to the error, cut to 200
// characters so that the reply stays short. "albums" passes here, "Albums" does not.
EntityKind kindOf(const QString& text)
{
    if (text.size() <= kMaxArgumentLength)
        if (const auto kind = entityKindFromText(text))
            return *kind;
    throw IntentError{intent_errors::invalidArgument,
                      QCoreApplication::translate("Intents", "There are no entities of the kind \u201c%1\u201d.")
                          .arg(text.left(kMaxArgumentLength))};
}

// These words go into messages for people, hence "song" here where entityKindText says "track".
QString kindName(model::spotlight::SearchResult::Kind kind)
{
    using Kind = model::spotlight::SearchResult::Kind;
    switch (kind) {
    case Kind::Album: return QStringLiteral("album");
    case Kind::Track: return QStringLiteral("song");
    case Kind::Artist: return QStringLiteral("artist");
    case Kind::Playlist: return QStringLiteral("playlist");
    }
    return {};
}

// A track whose identifier also names an album counts only if both are stored. A track without an
// album id passes here; Open reports it later if the app cannot open it.
bool namesStoredItem(model::Store& store, const model::spotlight::SearchResult& result)
{
    using Kind = model::spotlight::SearchResult::Kind;
    switch (result.kind) {
    case Kind::Album: return store.reads().album(result.id).has_value();
    case Kind::Track: return store.reads().track(result.id) && (!result.albumId || store.reads().album(*result.albumId));
    case Kind::Artist: return store.reads().artist(result.id).has_value();
    case Kind::Playlist: return store.reads().playlist(result.id).has_value();
    }
    return false;
}

// The outer list holds the arguments of the reply, not the entities. Three entities therefore
// become one argument with three maps, and no entities still give one argument, an empty list.
QVariantList listReply(const QVariantList& entities)
{
    EntityList list;
    list.reserve(entities.size());
    for (const QVariant& entity : entities)
        list.push_back(entity.toMap());
    return {QVariant::fromValue(list)};
}

} // namespace

IntentsAdaptor::IntentsAdaptor(QObject* busObject, session::AppState& appState, bool ready)
    : QDBusAbstractAdaptor{busObject}
    , m_appState{&appState}
    , m_ready{ready}
{
    // QtDBus can only send a custom type that has been registered, so this must happen before
    // listReply's first result goes out.
    qDBusRegisterMetaType<EntityList>();
}

// Answers the calls that arrived too early, in the order they came. A second call does nothing.
void IntentsAdaptor::setReady()
{
    if (m_ready)
        return;
    // The flag is set before the loop, so a call that comes in while a body runs is answered
    // directly and not queued again. The loop walks a local list, which keeps it valid if
    // m_waiting changes meanwhile.
    m_ready = true;
    auto waiting = std::move(m_waiting);
    // A moved-from container may hold anything valid, so it is emptied explicitly.
    m_waiting.clear();
    for (const auto& w : waiting)
        answer(w.message, w.body, w.awaitsPlayback);
}

// For verbs that are done when their body returns: the reply does not wait for playback.
void IntentsAdaptor::respond(const QDBusMessage& message, std::function<QVariantList()> body)
{
    respond(message, std::move(body), false);
}

// The body returns the arguments of the reply and reports failure by throwing. It may run before
// this returns or much later from setReady(), so it must not refer to the slot's locals.
void IntentsAdaptor::respond(const QDBusMessage& message, std::function<QVariantList()> body, bool awaitsPlayback)
{
    // Every answer is sent by hand, so a call that waits for the session is answered the same way.
    if (message.type() == QDBusMessage::MethodCallMessage)
        message.setDelayedReply(true);
    // The queue entry keeps the playback flag too, so that a play verb answered later still waits
    // for sound.
    if (!m_ready) {
        m_waiting.push_back({message, std::move(body), awaitsPlayback});
        return;
    }
    answer(message, body, awaitsPlayback);
}

// An IntentError is sent under its own name, and another std::exception as the general failure.
// IntentError does not derive from std::exception and so needs its own handler. The body runs even
// for a message that is no method call; only the reply is dropped then.
void IntentsAdaptor::answer(const QDBusMessage& message, const std::function<QVariantList()>& body, bool awaitsPlayback)
{
    // Holds its own copy of the message, because the playback callback can use it after this
    // method has returned.
    const auto send = [message](const QDBusMessage& reply) {
        if (message.type() == QDBusMessage::MethodCallMessage)
            QDBusConnection::sessionBus().send(reply);
    };
    try {
        // Bodies that work signed out, such as LoadEqualizerPreset, dereference m_appState without
        // a test and rely on this one.
        if (!m_appState)
            throw IntentError{intent_errors::notSignedIn, QCoreApplication::translate("Intents", "Not signed in")};
        const QVariantList result = body();
        // Without a session after the body there is no playback to wait for, and the result is
        // sent at once.
        auto* session = m_appState->sessionState();
        if (!awaitsPlayback || !session) {
            send(message.createReply(result));
            return;
        }
        // Success is playback that is heard; a stream that fails, or anything else that stops it first,
        // is the verb's failure.
        session->playbackManager().whenPlaybackStarts([message, result, send](const std::optional<QString>& failure) {
            send(failure ? message.createErrorReply(intent_errors::playbackFailed, *failure) : message.createReply(result));
        });
    } catch (const IntentError& e) {
        send(message.createErrorReply(e.name, e.message));
    } catch (const std::exception& e) {
        // Refused intents are ordinary answers and are not logged here. For the rest the log gets
        // the exception's own text and the caller the wording of userMessage().
        SLOG(log::logger("Intents"), error, "an intent failed", {{"error", e.what()}});
        send(message.createErrorReply(intent_errors::failed, userMessage(e)));
    }
}

// Asks the server for the current user before the body may start playback. Only a refused sign-in
// ends the verb here; success, other failures and a missing client all lead to respond(), where
// the call may still be queued. Message and body are taken by value because the coroutine outlives
// the caller's arguments once it is suspended.
QCoro::Task<> IntentsAdaptor::respondWhenPlaying(QDBusMessage message, std::function<QVariantList()> body)
{
    // Answered later: the call must know before this returns to the bus.
    if (message.type() == QDBusMessage::MethodCallMessage)
        message.setDelayedReply(true);
    // The adaptor can be destroyed while the request is under way, so no member may be touched
    // after co_await until this pointer has been tested.
    QPointer self{this};
    // This local shared_ptr keeps the client alive during the request, even if the session ends
    // meanwhile.
    std::shared_ptr<client::Client> client;
    if (m_appState && m_appState->sessionState())
        client = m_appState->sessionState()->client();
    if (client) {
        std::optional<QString> refusal;
        try {
            co_await client->currentUser();
        } catch (const client::ClientError& e) {
            // Another status, say 500, leaves `refusal` empty, and playing is tried all the same.
            if (e.statusCode() == 401)
                refusal = e.userMessage();
        } catch (const std::exception&) {
            // Unreachable or another failure: downloaded songs may still play.
        }
        // respond() reads members, so the coroutine stops here if the adaptor is gone.
        if (!self)
            co_return;
        if (refusal) {
            if (message.type() == QDBusMessage::MethodCallMessage)
                QDBusConnection::sessionBus().send(message.createErrorReply(intent_errors::signInRefused, *refusal));
            co_return;
        }
    }
    // The session may have ended during the wait, which is why the bodies call signedIn() again.
    respond(message, std::move(body), true);
}

// Call it inside a body and not on entry to a slot: a call queued before the app was ready may
// find a session by the time it runs. After it returns, sessionState() can be used without a null
// test.
session::AppState& IntentsAdaptor::signedIn()
{
    if (!m_appState || !m_appState->sessionState())
        throw IntentError{intent_errors::notSignedIn, QCoreApplication::translate("Intents", "Not signed in")};
    return *m_appState;
}

// Shared by the three play verbs. The body starts playback and returns no arguments; the empty
// reply is sent when playback is heard, or an error if it fails first.
void IntentsAdaptor::play(Kind kind, const QString& id, bool shuffle, const QDBusMessage& message)
{
    // The three tables are indexed by the number of `kind`, so their order must stay that of the
    // enumerators: album, artist, playlist.
    static const char* const intents[] = {"PlayAlbumIntent", "PlayArtistIntent", "PlayPlaylistIntent"};
    static const char* const sources[] = {"Sorvel/PlayAlbumIntent", "Sorvel/PlayArtistIntent", "Sorvel/PlayPlaylistIntent"};
    static const char* const whats[] = {"album", "artist", "playlist"};
    respondWhenPlaying(message, [this, kind, id, shuffle]() -> QVariantList {
        const auto index = std::size_t(kind);
        const QString what = QString::fromLatin1(whats[index]);
        // Checked before the log line is written, so a blank or overlong id is refused without
        // being logged.
        checkText(id, what + QStringLiteral(" id"));
        logPerform(intents[index], sources[index], "perform id=" + id.toStdString() + " shuffle=" + (shuffle ? "true" : "false"));
        auto& app = signedIn();
        auto& store = app.persistence().store();
        // Two flags keep two failures apart: an id that is not stored leaves both false, while a
        // stored album that yields nothing to play sets only `found`.
        bool played = false;
        bool found = false;
        switch (kind) {
        case Kind::Album:
            if (const auto album = store.reads().album(id)) {
                found = true;
                played = shuffle ? app.shuffle(*album) : app.play(*album, 0);
            }
            break;
        case Kind::Artist:
            if (const auto artist = store.reads().artist(id)) {
                found = true;
                played = shuffle ? app.shuffle(*artist) : app.play(*artist);
            }
            break;
        case Kind::Playlist:
            if (const auto playlist = store.reads().playlist(id)) {
                found = true;
                played = shuffle ? app.shuffle(*playlist) : app.play(*playlist, 0);
            }
            break;
        }
        // Must come before the test of `played`, which is false for an unknown id as well.
        if (!found)
            throw IntentError{intent_errors::entityNotFound,
                              QCoreApplication::translate("Intents", "There is no %1 with the id %2.").arg(what, id)};
        if (!played)
            throw IntentError{intent_errors::nothingToPlay,
                              QCoreApplication::translate("Intents", "The %1 has no songs to play.").arg(what)};
        return {};
    });
}

// Takes the AppState method as a pointer to member, so the three shuffle verbs differ only in that
// pointer and in the word for the message. A false result is reported as nothing to play.
void IntentsAdaptor::shuffleAll(bool (session::AppState::*operation)(), const QString& what, const QDBusMessage& message)
{
    respondWhenPlaying(message, [this, operation, what]() -> QVariantList {
        auto& app = signedIn();
        if (!(app.*operation)())
            throw IntentError{intent_errors::nothingToPlay,
                              QCoreApplication::translate("Intents", "There are no %1 to shuffle.").arg(what)};
        return {};
    });
}

// This slot and the other play and shuffle slots return before the verb is done; the reply follows
// by hand from answer() or respondWhenPlaying().
void IntentsAdaptor::PlayAlbum(const QString& id, bool shuffle, const QDBusMessage& message)
{
    play(Kind::Album, id, shuffle, message);
}
void IntentsAdaptor::PlayArtist(const QString& id, bool shuffle, const QDBusMessage& message)
{
    play(Kind::Artist, id, shuffle, message);
}
void IntentsAdaptor::PlayPlaylist(const QString& id, bool shuffle, const QDBusMessage& message)
{
    play(Kind::Playlist, id, shuffle, message);
}
void IntentsAdaptor::ShuffleAll(const QDBusMessage& message)
{
    shuffleAll(&session::AppState::shuffleLibrary, QStringLiteral("songs"), message);
}
void IntentsAdaptor::ShuffleFavorites(const QDBusMessage& message)
{
    shuffleAll(&session::AppState::shuffleFavorites, QStringLiteral("favorite songs"), message);
}
void IntentsAdaptor::ShuffleDownloads(const QDBusMessage& message)
{
    shuffleAll(&session::AppState::shuffleDownloads, QStringLiteral("downloaded songs"), message);
}

// The map returned at the end is a dummy. The return type gives the D-Bus method its signature,
// but the reply is marked as delayed, so QtDBus sends nothing itself and the real answer comes
// from the body. Lookup, Suggest and Search work the same way.
QVariantMap IntentsAdaptor::CurrentTrack(const QDBusMessage& message)
{
    respond(message, [this]() -> QVariantList {
        auto& app = signedIn();
        // signedIn() has just made sure of the session, hence no null test.
        const auto track = app.sessionState()->playbackManager().currentTrack();
        if (!track)
            throw IntentError{intent_errors::entityNotFound, QCoreApplication::translate("Intents", "Nothing is playing.")};
        return {trackEntity(*track, app.persistence().store()).toMap()};
    });
    return {};
}

// The kind is parsed inside the body, so an unknown one is turned into an error reply by answer(),
// also for a call that had to wait.
QList<QVariantMap> IntentsAdaptor::Lookup(const QString& kind, const QStringList& ids, const QDBusMessage& message)
{
    respond(message, [this, kind, ids]() -> QVariantList {
        const EntityKind entityKind = kindOf(kind);
        // Presets are the app's own, not the account's: they are there signed out too.
        auto& app = entityKind == EntityKind::Preset ? *m_appState : signedIn();
        return listReply(EntityQueries{app.persistence().store()}.lookup(entityKind, ids));
    });
    return {};
}

QList<QVariantMap> IntentsAdaptor::Suggest(const QString& kind, const QDBusMessage& message)
{
    respond(message, [this, kind]() -> QVariantList {
        const EntityKind entityKind = kindOf(kind);
        // Presets need no session, as in Lookup; other kinds throw when signed out.
        auto& app = entityKind == EntityKind::Preset ? *m_appState : signedIn();
        return listReply(EntityQueries{app.persistence().store()}.suggest(entityKind));
    });
    return {};
}

QList<QVariantMap> IntentsAdaptor::Search(const QString& kind, const QString& text, const QDBusMessage& message)
{
    respond(message, [this, kind, text]() -> QVariantList {
        const EntityKind entityKind = kindOf(kind);
        // No exception for presets here, since search() refuses them anyway. Signed out, the
        // caller hears about the missing sign-in first.
        auto& app = signedIn();
        return listReply(EntityQueries{app.persistence().store()}.search(entityKind, text));
    });
    return {};
}

// The order of the tests decides which error is sent: too long, not signed in, a well-formed
// identifier of something not stored, and only after the app declined it, malformed or without a
// page.
void IntentsAdaptor::Open(const QString& identifier, const QDBusMessage& message)
{
    respond(message, [this, identifier]() -> QVariantList {
        if (identifier.size() > kMaxArgumentLength)
            throw IntentError{
                intent_errors::invalidArgument,
                QCoreApplication::translate("Intents", "The identifier is longer than %1 characters.").arg(kMaxArgumentLength)};
        auto& app = signedIn();
        using Result = model::spotlight::SearchResult;
        std::optional<Result> result;
        // A decoding failure is not an error yet: `result` stays empty, and the app is still
        // offered the raw identifier below.
        try {
            result = Result::fromUniqueIdentifier(identifier);
        } catch (const model::spotlight::DecodingError&) {
        }
        const bool decodes = result.has_value();
        // A caller is told when an identifier names nothing in the library, rather than a page that
        // shows nothing being opened.
        if (result && !namesStoredItem(app.persistence().store(), *result))
            throw IntentError{intent_errors::entityNotFound,
                              QStringLiteral("There is no %1 with the id %2.").arg(kindName(result->kind), result->id)};
        // On success the page is open and the reply is empty. On false, `decodes` tells an
        // unreadable identifier from one that is readable but leads nowhere.
        if (app.handleSpotlightSearch(identifier))
            return {};
        if (!decodes)
            throw IntentError{intent_errors::invalidArgument,
                              QStringLiteral("\u201c%1\u201d names no album, artist, song or playlist.").arg(identifier)};
        // Reached when the identifier was decoded and its item is stored, yet the app did not open
        // it.
        throw IntentError{intent_errors::entityNotFound, QCoreApplication::translate("Intents", "The song has no album to open.")};
    });
}

// The text is checked before the session, so a blank one is refused as an invalid argument even
// when signed out. It is passed on untrimmed.
void IntentsAdaptor::ShowSearch(const QString& text, const QDBusMessage& message)
{
    respond(message, [this, text]() -> QVariantList {
        checkText(text, QStringLiteral("search text"));
        signedIn().showSearch(text);
        return {};
    });
}

// Takes either the id or the name of a preset. It works signed out too: the configuration is then
// only stored, since there is no player to apply it to.
void IntentsAdaptor::LoadEqualizerPreset(const QString& preset, const QDBusMessage& message)
{
    respond(message, [this, preset]() -> QVariantList {
        checkText(preset, QStringLiteral("preset"));
        auto& app = *m_appState;
        EntityQueries queries{app.persistence().store()};
        // Text that parses as a UUID is treated as an id and never as a name, so a preset whose
        // name looks like a UUID has to be loaded by its id.
        const bool byId = !QUuid::fromString(preset).isNull();
        const auto found = byId ? queries.presets({preset}) : queries.presetsNamed(preset);
        if (found.empty())
            throw IntentError{intent_errors::entityNotFound,
                              QCoreApplication::translate("Intents", "There is no equalizer preset \u201c%1\u201d.").arg(preset)};
        // Two presets may share a name, or differ only in case or accents. The caller has to
        // choose between them by id.
        if (found.size() > 1)
            throw IntentError{
                intent_errors::invalidArgument,
                QCoreApplication::translate("Intents", "Several equalizer presets are named \u201c%1\u201d: give the id of one.")
                    .arg(preset)};
        const auto& chosen = found.front();
        logPerform("LoadEqualizerPresetIntent", "Sorvel/LoadEqualizerPreset",
                   "perform id=" + chosen.id.toString(QUuid::WithoutBraces).toStdString());
        const model::EqualizerConfiguration configuration{
            false, {chosen.band0, chosen.band1, chosen.band2, chosen.band3, chosen.band4, chosen.band5}};
        // Stored first: an applied configuration is always the stored one too.
        app.settings().setValue(model::keys::equalizerConfiguration, configuration);
        // The equalizer is fetched into a local, changed there and handed back; it is the
        // setEqualizer call that gives the player the new values.
        if (auto* session = app.sessionState()) {
            auto& player = session->playbackManager().player();
            auto equalizer = player.equalizer();
            playback::applyEqualizerConfiguration(configuration, equalizer);
            player.setEqualizer(equalizer);
        }
        return {};
    });
}

// An empty id goes back to the address the session began with. Otherwise the id must belong to a
// stored row, whose address is checked again before it becomes the active one.
void IntentsAdaptor::SelectAlternateServer(const QString& serverId, const QDBusMessage& message)
{
    respond(message, [this, serverId]() -> QVariantList {
        // Only the length is tested and checkText() is not used, because an empty id has a meaning
        // here.
        if (serverId.size() > kMaxArgumentLength)
            throw IntentError{
                intent_errors::invalidArgument,
                QCoreApplication::translate("Intents", "The server id is longer than %1 characters.").arg(kMaxArgumentLength)};
        auto& app = signedIn();
        auto* session = app.sessionState();
        if (serverId.isEmpty()) {
            logPerform("SelectAlternateServerIntent", "Sorvel/SelectAlternateServer", "perform id=unknown");
            session->setActiveHostname(session->initialServerUrl());
            return {};
        }
        // Only addresses the user stored: a free address is never taken from the bus.
        if (!serverId.startsWith(QLatin1String("alternate-server:")))
            throw IntentError{intent_errors::invalidArgument,
                              QCoreApplication::translate(
                                  "Intents", "Give the id of a stored server address (see \u201csorvel suggest servers\u201d).")};
        // The prefix alone proves nothing: the row may have been removed since the id was handed
        // out, or the number may be made up.
        const auto row = EntityQueries{app.persistence().store()}.server(serverId);
        if (!row)
            throw IntentError{
                intent_errors::entityNotFound,
                QCoreApplication::translate("Intents", "There is no stored server address with the id %1.").arg(serverId)};
        // Strict parsing makes a malformed address invalid where the tolerant mode would try to
        // correct it. A row without an address ends in the same error below, as it has neither
        // scheme nor host.
        const QUrl url{row->url.value_or(QString{}), QUrl::StrictMode};
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()
            || client::hasUserInfo(url))
            throw IntentError{intent_errors::invalidServerAddress,
                              QCoreApplication::translate("Intents", "The stored address is no http or https address of a server.")};
        // This must stay below the test for user info, and so must the warning: that one writes
        // the whole address, and a name or password inside it would reach the log.
        logPerform("SelectAlternateServerIntent", "Sorvel/SelectAlternateServer",
                   "perform id=" + url.host(QUrl::FullyEncoded).toStdString());
        // Plain http is accepted, and the warning is the only difference from https.
        if (scheme == QLatin1String("http"))
            SLOG(logFor("SelectAlternateServerIntent"), warn,
                 "switching to an address without encryption: " + url.toString(QUrl::FullyEncoded).toStdString(), {});
        session->setActiveHostname(url);
        return {};
    });
}

} // namespace sorvel::integration

#include "Intents.h"

#include "Sorvel/model/Entities.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/AppState.h"
#include "SorvelLog/Log.h"
#include "SorvelLog/UserMessage.h"

#include <QDBusConnection>

#include <stdexcept>

namespace sorvel::integration {
namespace {

struct IntentError {
    QString name;
    QString message;
};

const auto& logFor(const char* intent)
{
    // One logger per play intent, named after it, as the views' logs are named after their types.
    static const auto album = log::logger("PlayAlbumIntent");
    static const auto artist = log::logger("PlayArtistIntent");
    static const auto playlist = log::logger("PlayPlaylistIntent");
    const std::string_view name{intent};
    return name == "PlayAlbumIntent" ? album : name == "PlayArtistIntent" ? artist : playlist;
}

void checkId(const QString& id, const QString& what)
{
    if (id.trimmed().isEmpty())
        throw IntentError{intent_errors::invalidArgument, QStringLiteral("No %1 id was given.").arg(what)};
    if (id.size() > IntentsAdaptor::kMaxArgumentLength)
        throw IntentError{intent_errors::invalidArgument,
                          QStringLiteral("The %1 id is longer than %2 characters.").arg(what).arg(IntentsAdaptor::kMaxArgumentLength)};
}

} // namespace

QVariantMap TrackEntity::toMap() const
{
    return {{QStringLiteral("id"), id},         {QStringLiteral("title"), title},
            {QStringLiteral("artist"), artist}, {QStringLiteral("albumArtist"), albumArtist},
            {QStringLiteral("album"), album},   {QStringLiteral("duration"), duration}};
}

TrackEntity TrackEntity::fromMap(const QVariantMap& map)
{
    return {map.value(QStringLiteral("id")).toString(),          map.value(QStringLiteral("title")).toString(),
            map.value(QStringLiteral("artist")).toString(),      map.value(QStringLiteral("albumArtist")).toString(),
            map.value(QStringLiteral("album")).toString(),       map.value(QStringLiteral("duration")).toDouble()};
}

QString TrackEntity::subtitle() const { return artist + QStringLiteral(" \u2014 ") + album; }

TrackEntity trackEntity(const model::Track& track, model::Store& store)
{
    TrackEntity entity;
    entity.id = track.id.value_or(QString{});
    entity.title = track.name.value_or(QStringLiteral("Untitled"));
    entity.artist = track.artistsText();
    if (entity.artist.isEmpty())
        entity.artist = QStringLiteral("Unknown artist");
    entity.album = track.album && track.album->name ? *track.album->name : QStringLiteral("Untitled album");
    if (track.album && track.album->id) {
        if (const auto album = store.album(*track.album->id))
            entity.albumArtist = album->albumArtist.value_or(album->artistRowName.value_or(QString{}));
    }
    entity.duration = double(track.durationInSeconds);
    return entity;
}

IntentsAdaptor::IntentsAdaptor(QObject* busObject, session::AppState& appState)
    : QDBusAbstractAdaptor{busObject}, m_appState{&appState}
{
}

template <class F> void IntentsAdaptor::guarded(const QDBusMessage& message, F&& body)
{
    const auto reply = [&](const QString& name, const QString& text) {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return;
        message.setDelayedReply(true);
        QDBusConnection::sessionBus().send(message.createErrorReply(name, text));
    };
    try {
        if (!m_appState)
            throw IntentError{intent_errors::notSignedIn, QStringLiteral("Not signed in")};
        body();
    } catch (const IntentError& e) {
        reply(e.name, e.message);
    } catch (const std::exception& e) {
        SLOG(log::logger("Intents"), error, "an intent failed", {{"error", e.what()}});
        reply(intent_errors::failed, userMessage(e));
    }
}

void IntentsAdaptor::play(Kind kind, const QString& id, bool shuffle, const QDBusMessage& message)
{
    static const char* const intents[] = {"PlayAlbumIntent", "PlayArtistIntent", "PlayPlaylistIntent"};
    static const char* const whats[] = {"album", "artist", "playlist"};
    const auto index = std::size_t(kind);
    const QString what = QString::fromLatin1(whats[index]);
    guarded(message, [&] {
        checkId(id, what);
        SLOG(logFor(intents[index]), info,
             "perform id=" + id.toStdString() + " shuffle=" + (shuffle ? "true" : "false"),
             {{"source", std::string("Sorvel/") + intents[index]}, {"function", "perform()"}});
        auto& app = *m_appState;
        if (!app.sessionState())
            throw IntentError{intent_errors::notSignedIn, QStringLiteral("Not signed in")};
        auto& store = app.persistence().store();
        bool played = false;
        bool found = false;
        switch (kind) {
        case Kind::Album:
            if (const auto album = store.album(id)) {
                found = true;
                played = shuffle ? app.shuffle(*album) : app.play(*album, 0);
            }
            break;
        case Kind::Artist:
            if (const auto artist = store.artist(id)) {
                found = true;
                played = shuffle ? app.shuffle(*artist) : app.play(*artist);
            }
            break;
        case Kind::Playlist:
            if (const auto playlist = store.playlist(id)) {
                found = true;
                played = shuffle ? app.shuffle(*playlist) : app.play(*playlist, 0);
            }
            break;
        }
        if (!found)
            throw IntentError{intent_errors::entityNotFound, QStringLiteral("There is no %1 with the id %2.").arg(what, id)};
        if (!played)
            throw IntentError{intent_errors::nothingToPlay, QStringLiteral("The %1 has no songs to play.").arg(what)};
    });
}

void IntentsAdaptor::shuffleAll(bool (session::AppState::*operation)(), const QString& what, const QDBusMessage& message)
{
    guarded(message, [&] {
        auto& app = *m_appState;
        if (!app.sessionState())
            throw IntentError{intent_errors::notSignedIn, QStringLiteral("Not signed in")};
        if (!(app.*operation)())
            throw IntentError{intent_errors::nothingToPlay, QStringLiteral("There are no %1 to shuffle.").arg(what)};
    });
}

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

QVariantMap IntentsAdaptor::CurrentTrack(const QDBusMessage& message)
{
    QVariantMap result;
    guarded(message, [&] {
        auto& app = *m_appState;
        const auto* session = app.sessionState();
        if (!session)
            throw IntentError{intent_errors::notSignedIn, QStringLiteral("Not signed in")};
        const auto track = session->playbackManager().currentTrack();
        if (!track)
            throw IntentError{intent_errors::entityNotFound, QStringLiteral("Nothing is playing.")};
        result = trackEntity(*track, app.persistence().store()).toMap();
    });
    return result;
}

} // namespace sorvel::integration

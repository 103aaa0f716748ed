#pragma once
// The things the intents name: albums, artists, playlists and tracks of the library, equaliser presets
// and the account's alternate server addresses. Each is looked up by ids, suggested and searched through
// the store, and handed out as a map: "id", "title", "subtitle" (empty when there is none), and for a
// track also "artist", "albumArtist", "album" and "duration". Main thread (the store's main connection).

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace sorvel::model {
struct AlternateServer;
struct EqualizerPreset;
struct Track;
class Store;
} // namespace sorvel::model

namespace sorvel::integration {

namespace intent_errors {
inline const QString notSignedIn = QStringLiteral("dev.vanto.Sorvel.Error.NotSignedIn");
inline const QString entityNotFound = QStringLiteral("dev.vanto.Sorvel.Error.EntityNotFound");
inline const QString nothingToPlay = QStringLiteral("dev.vanto.Sorvel.Error.NothingToPlay");
inline const QString invalidServerAddress = QStringLiteral("dev.vanto.Sorvel.Error.InvalidServerAddress");
inline const QString invalidArgument = QStringLiteral("dev.vanto.Sorvel.Error.InvalidArgument");
/// The server no longer accepts the session's sign-in (it was restarted, or the token revoked).
inline const QString signInRefused = QStringLiteral("dev.vanto.Sorvel.Error.SignInRefused");
/// Playback was started but failed (or was stopped) before anything of it was heard.
inline const QString playbackFailed = QStringLiteral("dev.vanto.Sorvel.Error.PlaybackFailed");
/// A store that could not be read.
inline const QString failed = QStringLiteral("org.freedesktop.DBus.Error.Failed");
} // namespace intent_errors

/// A refused intent: the D-Bus error name and a sentence for the person who asked.
struct IntentError {
    QString name;
    QString message;
};

/// Ids and texts longer than this are refused, and lists of more ids.
inline constexpr int kMaxArgumentLength = 200;
inline constexpr int kMaxIds = 1000;
/// Suggestions give at most this many entities; searches at most kSearchLimit.
inline constexpr int kSuggestionLimit = 20;
inline constexpr int kSearchLimit = 200;

enum class EntityKind { Album, Artist, Playlist, Track, Preset, Server };

/// "album", "artist", "playlist", "track", "preset", "server" (a plural is taken too); none otherwise.
std::optional<EntityKind> entityKindFromText(const QString& text);
QString entityKindText(EntityKind kind);

/// A track as the intents hand it out: a snapshot of the stored row.
struct TrackEntity {
    QString id;
    QString title;
    QString artist;
    QString albumArtist; // the album's album artist, else its artist's name; empty without an album
    QString album;
    double duration = 0;

    /// id, title, subtitle, artist, albumArtist, album, duration.
    QVariantMap toMap() const;
    static TrackEntity fromMap(const QVariantMap& map);
    /// "<artist> — <album>".
    QString subtitle() const;
};

/// Reads the track's album from `store` for the album artist.
TrackEntity trackEntity(const model::Track& track, model::Store& store);

/// "alternate-server:" and the row's key: the store gives alternate addresses no id of their own.
QString serverEntityId(qint64 rowId);
/// The host of the stored address, percent-encoded; "Unknown" without an address or a host.
QString serverTitle(const std::optional<QString>& url);

/// Throws IntentError for a missing, too long or (`ids`) too many argument.
void checkText(const QString& text, const QString& what);
void checkIds(const QStringList& ids);

class EntityQueries {
public:
    explicit EntityQueries(model::Store& store) : m_store{store} {}

    /// Rows with those ids: albums, artists and playlists of every library in store order, tracks of
    /// the enabled libraries by play count (most played first), presets by id, servers by entity id.
    QVariantList lookup(EntityKind kind, const QStringList& ids);
    /// The first kSuggestionLimit rows in store order (none for tracks).
    QVariantList suggest(EntityKind kind);
    /// Rows whose name (an album's also through its artist's name; a server's address) holds `text`,
    /// ignoring case and accents; at most kSearchLimit. Tracks and presets are not searched (throws).
    QVariantList search(EntityKind kind, const QString& text);

    std::vector<model::EqualizerPreset> presets(const QStringList& ids);
    /// The presets named `name`, ignoring case and accents.
    std::vector<model::EqualizerPreset> presetsNamed(const QString& name);
    std::optional<model::AlternateServer> server(const QString& entityId);

private:
    model::Store& m_store;
};

} // namespace sorvel::integration

#pragma once
// The app's intents on the session bus: the interface "dev.vanto.Sorvel.Intents1" on the running
// instance's object, beside its single-instance interface. Each method checks its arguments, then calls
// the AppState play or shuffle operation that the views call, on the main thread (where the bus
// delivers the calls). A failure is a D-Bus error whose message is a sentence for the person who asked.

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QPointer>
#include <QString>
#include <QVariantMap>

namespace sorvel::model { struct Track; class Store; }
namespace sorvel::session { class AppState; }

namespace sorvel::integration {

namespace intent_errors {
inline const QString notSignedIn = QStringLiteral("dev.vanto.Sorvel.Error.NotSignedIn");
inline const QString entityNotFound = QStringLiteral("dev.vanto.Sorvel.Error.EntityNotFound");
inline const QString nothingToPlay = QStringLiteral("dev.vanto.Sorvel.Error.NothingToPlay");
inline const QString invalidArgument = QStringLiteral("dev.vanto.Sorvel.Error.InvalidArgument");
/// A store that could not be read.
inline const QString failed = QStringLiteral("org.freedesktop.DBus.Error.Failed");
} // namespace intent_errors

/// A track as the intents hand it out: a snapshot of the stored row.
struct TrackEntity {
    QString id;
    QString title;
    QString artist;
    QString albumArtist;   // the album's album artist, else its artist's name; empty without an album
    QString album;
    double duration = 0;

    /// id, title, artist, albumArtist, album, duration.
    QVariantMap toMap() const;
    static TrackEntity fromMap(const QVariantMap& map);
    /// "<artist> — <album>".
    QString subtitle() const;
};

/// Reads the track's album from `store` for the album artist.
TrackEntity trackEntity(const model::Track& track, model::Store& store);

class IntentsAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "dev.vanto.Sorvel.Intents1")
public:
    static QString interfaceName() { return QStringLiteral("dev.vanto.Sorvel.Intents1"); }
    /// Ids and texts longer than this are refused.
    static constexpr int kMaxArgumentLength = 200;

    /// Belongs to `busObject`, which is exported with QDBusConnection::ExportAdaptors.
    IntentsAdaptor(QObject* busObject, session::AppState& appState);

    // Each takes the call's message last (the bus fills it in; it is no D-Bus argument), to answer
    // it with an error.
public slots:
    void PlayAlbum(const QString& id, bool shuffle, const QDBusMessage& message);
    void PlayArtist(const QString& id, bool shuffle, const QDBusMessage& message);
    void PlayPlaylist(const QString& id, bool shuffle, const QDBusMessage& message);
    void ShuffleAll(const QDBusMessage& message);
    void ShuffleFavorites(const QDBusMessage& message);
    void ShuffleDownloads(const QDBusMessage& message);
    /// id, title, artist, albumArtist, album, duration (seconds, a double).
    QVariantMap CurrentTrack(const QDBusMessage& message);

private:
    enum class Kind { Album, Artist, Playlist };
    void play(Kind kind, const QString& id, bool shuffle, const QDBusMessage& message);
    void shuffleAll(bool (session::AppState::*operation)(), const QString& what, const QDBusMessage& message);
    /// Runs `body`; an IntentError or a store error becomes the reply to `message`.
    template <class F> void guarded(const QDBusMessage& message, F&& body);

    QPointer<session::AppState> m_appState;
};

} // namespace sorvel::integration

#pragma once
// The session of one signed-in account: its server client, its sync engine, the reachability of its
// server, its lyrics cache, its download manager and its playback coordinator, for as long as the
// account stays signed in. Main thread.

#include "Sorvel/model/ErrorReporting.h"
#include "Sorvel/playback/RemoteEventPusher.h"
#include "Sorvel/session/SyncManager.h"
#include "server-client/Client.h"
#include "server-client/Reachability.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <memory>

namespace sorvel::audio {
struct StreamServices;
}
namespace sorvel::model {
class PersistenceManager;
class Settings;
} // namespace sorvel::model
namespace sorvel::playback {
class DownloadManager;
class ImagePipeline;
class PlaybackManager;
class SorvelLyricsLibrary;
} // namespace sorvel::playback

namespace sorvel::session {

/// What every session is made with besides its account.
struct SessionEnvironment {
    model::PersistenceManager* persistence = nullptr; // outlives every session
    model::Settings* settings = nullptr;              // outlives every session
    DownloadFolders downloads;
    std::function<void()> updateSpotlightIndex; // sync thread; may be empty
    /// Makes the reachability monitor of the server; empty: the system's monitor.
    std::function<std::unique_ptr<client::Reachability>()> makeReachability;
    /// The app's image loading, which outlives every session; none: the disk cache alone.
    playback::ImagePipeline* images = nullptr;
    /// Sent with every playback report; one per run of the app.
    QUuid playSessionId = QUuid::createUuid();
    /// The player's audio output ("pulse", "null", "wav:PATH", "wav-fast:PATH"); empty: SORVEL_AUDIO_OUTPUT, else pulse.
    QString audioOutput;
    /// Where the player's errors, the stream choices and a failed cache clearing are reported.
    model::ErrorReporting reporting;
    /// Whether the player answers on the session bus as an MPRIS media player.
    bool publishMpris = false;
    /// The MPRIS bus name is org.mpris.MediaPlayer2.<mprisName>.
    QString mprisName = QStringLiteral("Sorvel");
    /// What the player's streams share, made once by the app; none: each session's player makes its own.
    std::shared_ptr<audio::StreamServices> streams;
};

class SessionState : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorvel::session::SyncManager* syncManager READ syncManager CONSTANT)
    Q_PROPERTY(int connectivityStatus READ connectivityStatusValue NOTIFY connectivityStatusChanged)
public:
    using ConnectivityStatus = client::Reachability::Status;

    /// Builds the client, the sync engine (which starts its thread), the reachability monitor, the
    /// lyrics cache, the download manager (which restarts the downloads left pending) and the playback
    /// coordinator with its player. A step left stored by a sync that did not finish (the app ended
    /// mid-run) is cleared.
    SessionState(client::Credentials credentials, QUuid deviceId, const SessionEnvironment& environment, QObject* parent = nullptr);
    /// Tears the services down in the reverse order: the player is paused and destroyed, the transfers
    /// are aborted (their records stay pending for the next session), then the engine and the client go.
    ~SessionState() override;

    std::shared_ptr<client::Client> client() const { return m_client; }
    SyncManager* syncManager() const { return m_syncManager.get(); }
    const client::Reachability& reachability() const { return *m_reachability; }
    ConnectivityStatus connectivityStatus() const { return m_connectivityStatus; }
    const QUrl& initialServerUrl() const { return m_initialServerUrl; }
    playback::SorvelLyricsLibrary& lyricsLibrary() const { return *m_lyricsLibrary; }
    playback::DownloadManager& downloadManager() const { return *m_downloadManager; }
    playback::PlaybackManager& playbackManager() const { return *m_playbackManager; }

    /// Switches every later request to `url` (the signed-in address or an alternate one of the same
    /// server) and remembers the choice in "alternateServerUrl" (cleared for the signed-in address).
    void setActiveHostname(const QUrl& url); // an address with user info is ignored, with a warning

    /// Puts the queue saved by the previous run back into the player, paused where it was, unless the
    /// player already has a queue. A store that cannot be read restores nothing.
    void restorePlaybackQueue();

    /// Once the event loop turns: downloads again every marked playlist, album and artist, and the
    /// favourite tracks when "keepFavoritesDownloaded" is on. Each kind goes on when another fails;
    /// failures are logged.
    void resumeMarkedDownloads();
    /// Downloads the favourite tracks of the enabled libraries. Throws StoreError.
    void downloadFavoriteTracks();

signals:
    void connectivityStatusChanged();

private:
    /// The played-track push of the coordinator, through the engine's single-flight push.
    class SyncPusher : public playback::RemoteEventPusher {
    public:
        explicit SyncPusher(SyncManager& sync) : m_sync(sync) {}
        void pushRemoteEvents() override { m_sync.requestRemoteEventPush(); }

    private:
        SyncManager& m_sync;
    };

    int connectivityStatusValue() const { return int(m_connectivityStatus); }
    /// A report of the system monitor: logged, and published when the status changed.
    void reachabilityReported();

    model::PersistenceManager* m_persistence;
    model::Settings* m_settings;
    QUrl m_initialServerUrl;
    std::shared_ptr<spdlog::logger> m_log;
    // Made in this order and destroyed in the reverse one: everything below the client uses it.
    std::shared_ptr<client::Client> m_client;
    std::unique_ptr<client::Reachability> m_reachability;
    ConnectivityStatus m_connectivityStatus = ConnectivityStatus::Unknown;
    std::unique_ptr<SyncManager> m_syncManager;
    std::unique_ptr<playback::SorvelLyricsLibrary> m_lyricsLibrary;
    std::unique_ptr<playback::DownloadManager> m_downloadManager;
    std::unique_ptr<SyncPusher> m_pusher;
    std::unique_ptr<playback::PlaybackManager> m_playbackManager;
};

} // namespace sorvel::session

/*
 * Builds the services of a signed-in account, connects them and takes them down again. The
 * constructor makes the client first, then the reachability monitor, the sync engine, the lyrics
 * library, the download manager and the playback coordinator, since later ones are given
 * references or pointers to earlier ones. Afterwards the session restores the saved queue, resumes
 * marked downloads, publishes changes of reachability and switches the server address, which it
 * does by replacing the credentials inside the shared client.
 */
#include "Sorvel/session/SessionState.h"

#include "Sorvel/model/LibraryRequests.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/playback/DownloadManager.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/playback/SorvelLyricsLibrary.h"
#include "Sorvel/session/DownloadMarks.h"
#include "SorvelLog/Log.h"
#include "server-client/Addresses.h"

#include <QTimer>

namespace sorvel::session {
namespace {

// Unknown leaves the switch and shares the final return with any value outside the enumeration.
QString statusText(client::Reachability::Status status)
{
    switch (status) {
    case client::Reachability::Status::EthernetOrWiFi: return QStringLiteral("reachable(ethernetOrWiFi)");
    case client::Reachability::Status::Cellular: return QStringLiteral("reachable(cellular)");
    case client::Reachability::Status::NotReachable: return QStringLiteral("notReachable");
    case client::Reachability::Status::Unknown: break;
    }
    return QStringLiteral("unknown");
}

} // namespace

SessionState::SessionState(client::Credentials credentials, QUuid deviceId, const SessionEnvironment& environment, QObject* parent)
    : QObject{parent}
    , m_persistence{environment.persistence}
    , m_settings{environment.settings}
    , m_initialServerUrl{credentials.serverUrl}
    , m_log{log::logger("SessionState")}
{
    Q_ASSERT(environment.persistence && environment.settings);
    // A run that ended with the app cannot have cleared its step; nothing runs yet.
    m_settings->remove(model::keys::syncType);

    // The credentials are moved away here. The server address was copied in the initializer list,
    // and later code has to use that copy or ask the client.
    m_client = std::make_shared<client::Client>(std::move(credentials), deviceId);
    // The host the session was made for; an alternate address chosen later is not followed.
    m_reachability = environment.makeReachability ? environment.makeReachability()
                                                  : std::make_unique<client::SystemReachability>(m_initialServerUrl);
    // Only the system's monitor gets its reports connected. With any other kind the status read
    // below stays the published one.
    if (auto* system = dynamic_cast<client::SystemReachability*>(m_reachability.get()))
        connect(system, &client::SystemReachability::reported, this, &SessionState::reachabilityReported);
    // A monitor set by hand has its status at once; the system's reports it once its first probe ends.
    m_connectivityStatus = m_reachability->status();

    SyncManagerEnvironment sync;
    // The lambdas capture this plain pointer and not the environment, which is only a reference
    // for the length of the constructor, while the lambdas are kept and called later.
    model::PersistenceManager* persistence = environment.persistence;
    sync.openStore = [persistence] { return persistence->openConnection(); };
    sync.settings = environment.settings;
    sync.downloads = environment.downloads;
    sync.updateSpotlightIndex = environment.updateSpotlightIndex;
    m_syncManager = std::make_unique<SyncManager>(m_client, std::move(sync));

    // Has to exist before the download manager, which receives a pointer to it.
    m_lyricsLibrary = std::make_unique<playback::SorvelLyricsLibrary>(*m_client);
    m_downloadManager =
        std::make_unique<playback::DownloadManager>(*m_client, persistence->store(), *m_settings, environment.images,
                                                    m_lyricsLibrary.get(), [persistence] { return persistence->openConnection(); });
    // Stands between the two it joins: it refers to the sync engine, and the coordinator gets a
    // pointer to it in its options.
    m_pusher = std::make_unique<SyncPusher>(*m_syncManager);
    playback::PlaybackManagerOptions options;
    options.playSessionId = environment.playSessionId;
    options.reachability = m_reachability.get();
    options.images = environment.images;
    options.pusher = m_pusher.get();
    options.output = environment.audioOutput;
    options.publishMpris = environment.publishMpris;
    options.mprisName = environment.mprisName;
    options.reporting = environment.reporting;
    options.streams = environment.streams;
    m_playbackManager = std::make_unique<playback::PlaybackManager>(*m_client, *persistence, *m_settings, options);
    // A damaged file the player gave up on is a download gone: the downloads' observers hear it from there.
    QObject::connect(m_playbackManager.get(), &playback::PlaybackManager::downloadFailed, m_downloadManager.get(),
                     &playback::DownloadManager::downloadsChanged);
}

SessionState::~SessionState()
{
    // The members go in the reverse order of their declaration; the coordinator first, so that no
    // played track asks the engine for a push once it is gone.
    m_playbackManager.reset();
    // Goes while the lyrics library and the client it was given still exist. The remaining members
    // follow by themselves.
    m_downloadManager.reset();
}

void SessionState::restorePlaybackQueue()
{
    try {
        m_playbackManager->restoreSavedQueue(m_persistence->store());
    } catch (const std::exception& e) {
        SLOG(m_log, error, "restorePlaybackQueue: the saved queue could not be read", {{"error", e.what()}});
    }
}

void SessionState::downloadFavoriteTracks()
{
    model::Store& store = m_persistence->store();
    const auto request = model::requests::scopedFavoriteTracks(model::SorvelQuery{store});
    m_downloadManager->download(store.reads().fetch<model::Track>(request));
}

void SessionState::resumeMarkedDownloads()
{
    // The session is the context object of the timer, so if it is destroyed before the event loop
    // turns, the call is dropped and never touches a dead session.
    QTimer::singleShot(0, this, [this] {
        model::Store& store = m_persistence->store();
        // Runs one kind of download and turns an exception into a log entry. An error ends the
        // rest of that kind only: if the second of five playlists throws, the other three are
        // skipped, but the albums and artists still get their turn.
        const auto attempt = [this](const char* what, const auto& body) {
            try {
                body();
            } catch (const std::exception& e) {
                SLOG(m_log, error, std::string("resumeMarkedDownloads: ") + what + " stopped", {{"error", e.what()}});
            }
        };
        if (m_settings->value(model::keys::keepFavoritesDownloaded))
            attempt("favourites", [&] { downloadFavoriteTracks(); });
        attempt("playlists", [&] {
            // The marked playlists are read into a vector before the loop starts, so the marks
            // written inside it do not disturb the iteration.
            for (const auto& playlist : markedForDownload<model::Playlist>(store, model::Entity::Playlist)) {
                if (!playlist.id)
                    continue;
                // Marking again moves the date to now and clears the marks of the tracks that the
                // playlist holds at this moment, including tracks that joined it since the last
                // time.
                markPlaylistForDownload(store, *playlist.id, QDateTime::currentDateTimeUtc());
                m_downloadManager->download(playlist);
            }
        });
        // Runs before the artists, whose step marks albums as well. An album that has its own mark
        // and also belongs to a marked artist passes through both steps.
        attempt("albums", [&] {
            for (const auto& album : markedForDownload<model::Album>(store, model::Entity::Album)) {
                if (!album.id)
                    continue;
                markAlbumForDownload(store, *album.id, QDateTime::currentDateTimeUtc());
                m_downloadManager->download(album);
            }
        });
        attempt("artists", [&] {
            for (const auto& artist : markedForDownload<model::Artist>(store, model::Entity::Artist)) {
                if (!artist.id)
                    continue;
                // Marking returns the artist's albums as the store links them now, so an album
                // that was added after the artist was first marked is downloaded too.
                for (const auto& album : markArtistForDownload(store, *artist.id, QDateTime::currentDateTimeUtc()))
                    m_downloadManager->download(album);
            }
        });
    });
}

void SessionState::reachabilityReported()
{
    const auto status = m_reachability->status();
    m_log->info("network reachability changed, {}", log::str(statusText(status))); // every report
    // The signal is sent for changes only. If the status is Wi-Fi and the reports are Wi-Fi,
    // Wi-Fi, cellular, that gives three log lines and one signal.
    if (status == m_connectivityStatus)
        return;
    m_connectivityStatus = status;
    emit connectivityStatusChanged();
}

void SessionState::setActiveHostname(const QUrl& url)
{
    if (client::hasUserInfo(url)) { // never logged, used or remembered
        m_log->warn("setActiveHostname: {}", log::str(client::UserInfoInAddressError::message()));
        return;
    }
    m_log->info("Changing active hostname from {} to {}", log::str(m_initialServerUrl.toString()), log::str(url.toString()));
    // Token and user id are carried over and only the address is replaced. The client object stays
    // the same, so the services that hold a reference to it need not be rebuilt.
    auto credentials = m_client->credentials();
    m_client->setCredentials(client::Credentials{credentials.accessToken, url, credentials.userId});
    // The signed-in address is stored as the absence of the setting, so a stored alternate is
    // there only while another address is chosen.
    if (url == m_initialServerUrl)
        m_settings->remove(model::keys::alternateServerUrl);
    else
        m_settings->setValue(model::keys::alternateServerUrl, std::optional<QUrl>{url});
}

} // namespace sorvel::session

// AppState's download operations: the marks that make a download last, handed to the session's
// download manager, and the removal of downloads.

#include "Sorvel/session/AppState.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/playback/DownloadManager.h"
#include "Sorvel/session/DownloadMarks.h"

#include <QTimer>

namespace sorvel::session {

using log::str;

namespace {

QDateTime now() { return QDateTime::currentDateTimeUtc(); }

std::string idText(const model::OptText& id) { return str(id.value_or(QStringLiteral("N/A"))); }

} // namespace

model::Store& AppState::store() const { return m_environment.session.persistence->store(); }

void AppState::download(const model::Album& album)
{
    if (!album.id)
        return;
    markAlbumForDownload(store(), *album.id, now());
    if (m_session)
        m_session->downloadManager().download(album);
}

void AppState::download(const model::Artist& artist)
{
    if (!artist.id)
        return;
    store().setMarkedForDownload(model::Entity::Artist, *artist.id, now());
    const QString artistId = *artist.id;
    // The albums follow one by one once the event loop turns, so a large artist does not hold up the caller.
    QTimer::singleShot(0, this, [this, artistId] {
        try {
            for (const auto& album : albumsOfArtist(store(), artistId))
                download(album);
        } catch (const std::exception& e) {
            SLOG(m_log, error, "download artist.id=" + str(artistId) + " stopped", {{"error", e.what()}});
        }
    });
}

void AppState::download(const model::Playlist& playlist)
{
    if (!playlist.id)
        return;
    markPlaylistForDownload(store(), *playlist.id, now());
    if (m_session)
        m_session->downloadManager().download(playlist);
}

void AppState::download(const model::Track& track)
{
    m_log->info("download track.id={}", idText(track.id));
    if (!track.id)
        return;
    store().setMarkedForDownload(model::Entity::Track, *track.id, now());
    if (m_session)
        m_session->downloadManager().download(track);
}

void AppState::downloadFavorites()
{
    m_log->info("downloadFavorites");
    m_environment.session.settings->setValue(model::keys::keepFavoritesDownloaded, true);
    QTimer::singleShot(0, this, [this] {
        if (!m_session)
            return;   // the next session's resume of marked downloads fetches them
        try {
            m_session->downloadFavoriteTracks();
        } catch (const std::exception& e) {
            SLOG(m_log, error, "downloadFavorites stopped", {{"error", e.what()}});
        }
    });
}

void AppState::removeDownload(const model::Track& track)
{
    m_log->info("removeDownload track.id={}", idText(track.id));
    if (!track.id)
        return;
    if (m_session)
        m_session->downloadManager().remove(*track.id);
    else
        playback::DownloadManager::removeStored(store(), *track.id);
}

void AppState::removeDownload(const model::Album& album)
{
    m_log->info("removeDownload album.id={}", idText(album.id));
    if (!album.id)
        return;
    store().setMarkedForDownload(model::Entity::Album, *album.id, std::nullopt);
    const QString albumId = *album.id;
    QTimer::singleShot(0, this, [this, albumId] {
        try {
            for (const auto& track : store().sortedTracks(albumId))
                removeDownload(track);
        } catch (const std::exception& e) {
            SLOG(m_log, error, "removeDownload album.id=" + str(albumId) + " stopped", {{"error", e.what()}});
        }
    });
}

void AppState::removeDownload(const model::Artist& artist)
{
    m_log->info("removeDownload artist.id={}", idText(artist.id));
    if (!artist.id)
        return;
    store().setMarkedForDownload(model::Entity::Artist, *artist.id, std::nullopt);
    const QString artistId = *artist.id;
    QTimer::singleShot(0, this, [this, artistId] {
        try {
            for (const auto& album : albumsOfArtist(store(), artistId))
                removeDownload(album);
        } catch (const std::exception& e) {
            SLOG(m_log, error, "removeDownload artist.id=" + str(artistId) + " stopped", {{"error", e.what()}});
        }
    });
}

void AppState::retry(const model::TrackDownload& download)
{
    if (download.status() != model::TrackDownload::Status::Error || !download.trackId)
        return;
    m_log->info("retry trackDownload.track.id={}", str(*download.trackId));
    try {
        if (m_session) {
            // The manager makes the record pending again with a fresh address.
            m_session->downloadManager().download(*download.trackId);
        } else if (download.url && download.format) {
            store().startDownload(*download.trackId, QUrl{*download.url}, *download.format);
        }
    } catch (const std::exception& e) {
        SLOG(m_log, error, "retry failed", {{"trackId", str(*download.trackId)}, {"error", e.what()}});
    }
}

} // namespace sorvel::session

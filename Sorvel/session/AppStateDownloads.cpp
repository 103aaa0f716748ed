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
    // The marks and the records of the albums' downloads in one transaction: a reader never sees the
    // artist marked with only some of its albums.
    model::StoreBatch batch{store()};
    const auto albums = markArtistForDownload(store(), *artist.id, now());
    if (m_session)
        for (const auto& album : albums)
            m_session->downloadManager().download(album);
    batch.commit();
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
    store().localEdits().setMarkedForDownload(model::Entity::Track, *track.id, now());
    if (m_session)
        m_session->downloadManager().download(track);
}

void AppState::downloadFavorites()
{
    m_log->info("downloadFavorites");
    m_environment.session.settings->setValue(model::keys::keepFavoritesDownloaded, true);
    QTimer::singleShot(0, this, [this] {
        if (!m_session)
            return; // the next session's resume of marked downloads fetches them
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
    if (album.id)
        removeDownloads(std::nullopt, {album});
}

void AppState::removeDownload(const model::Artist& artist)
{
    m_log->info("removeDownload artist.id={}", idText(artist.id));
    if (artist.id)
        removeDownloads(artist.id, albumsOfArtist(store(), *artist.id));
}

void AppState::removeDownloads(const std::optional<QString>& artistId, const std::vector<model::Album>& albums)
{
    // One transaction for the marks and every track's record. A file that cannot be deleted ends the
    // removal there: what was removed before it is committed, as its files are gone.
    model::StoreBatch batch{store()};
    std::vector<model::DownloadMark> marks;
    if (artistId)
        marks.push_back({model::Entity::Artist, *artistId, std::nullopt});
    for (const auto& album : albums)
        if (album.id)
            marks.push_back({model::Entity::Album, *album.id, std::nullopt});
    store().localEdits().setMarksForDownload(marks);
    const QString owner =
        artistId ? QStringLiteral("artist.id=") + *artistId : QStringLiteral("album.id=") + albums.front().id.value_or(QString{});
    try {
        for (const auto& album : albums)
            if (album.id)
                for (const auto& track : store().reads().sortedTracks(*album.id))
                    removeDownload(track);
    } catch (const std::exception& e) {
        SLOG(m_log, error, "removeDownload " + str(owner) + " stopped", {{"error", e.what()}});
    }
    batch.commit();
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
            store().downloadRecords().startDownload(*download.trackId, QUrl{*download.url}, *download.format);
        }
    } catch (const std::exception& e) {
        SLOG(m_log, error, "retry failed", {{"trackId", str(*download.trackId)}, {"error", e.what()}});
    }
}

} // namespace sorvel::session

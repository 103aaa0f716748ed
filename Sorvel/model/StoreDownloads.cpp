// The download records (DownloadRecords): what is read of them and the writes of the download
// manager and of the downloads folder's scan. Download records are kept at sign-out (see
// Store::deleteAll).

#include "Sorvel/model/Store.h"

#include "Sorvel/model/StoreSql.h"

namespace sorvel::model {

using namespace sql;
using namespace tables;

std::vector<TrackDownload> DownloadRecords::downloads()
{
    return m_store.reads().fetch<TrackDownload>(FetchRequest::where(Entity::TrackDownload, {}, QStringLiteral("download.pk")));
}

// Gives one row per record whatever its status, since the LEFT JOINs go by primary key. A record
// whose track is gone still shows its size, with empty album and artist ids and not as a
// favourite; its track id then comes from track_server_id, the copy kept in the record itself.
std::vector<DownloadSize> DownloadRecords::sizes()
{
    try {
        auto& s = statement("SELECT COALESCE(t.id, d.track_server_id), a.id, r.id, d.bytes_written, d.status, "
                            "COALESCE(t.is_favorite, 0) FROM track_downloads AS d "
                            "LEFT JOIN tracks AS t ON t.pk = d.track_id LEFT JOIN albums AS a ON a.pk = t.album_id "
                            "LEFT JOIN artists AS r ON r.pk = a.artist_id");
        std::vector<DownloadSize> out;
        while (s.executeStep())
            out.push_back({text(s.getColumn(0)).value_or(QString{}), text(s.getColumn(1)).value_or(QString{}),
                           text(s.getColumn(2)).value_or(QString{}), s.getColumn(3).getInt64(),
                           TrackDownload::statusFromRaw(s.getColumn(4).getInt64()), s.getColumn(5).getInt64() != 0});
        return out;
    } catch (const SQLite::Exception& e) {
        fail("download sizes", e);
    }
}

// The subselect asks whether a track is in the playlist, so a download is joined once per
// playlist. With tracks of 5 and 3 bytes, the first listed twice, the sum is 8, not 13. A playlist
// without a finished download (status 1) is left out, as the join gives it no row.
std::vector<std::pair<QString, qint64>> DownloadRecords::playlistSizes()
{
    try {
        // A track listed twice in a playlist takes its room once.
        auto& s =
            statement("SELECT p.id, SUM(d.bytes_written) FROM playlists AS p JOIN track_downloads AS d "
                      "ON d.status = 1 AND d.track_id IN (SELECT i.track_id FROM playlist_items AS i WHERE i.playlist_id = p.pk) "
                      "WHERE p.id IS NOT NULL GROUP BY p.pk");
        std::vector<std::pair<QString, qint64>> out;
        while (s.executeStep())
            out.emplace_back(QString::fromStdString(s.getColumn(0).getString()), s.getColumn(1).getInt64());
        return out;
    } catch (const SQLite::Exception& e) {
        fail("playlist download sizes", e);
    }
}

std::optional<TrackDownload> DownloadRecords::download(const QString& trackId)
{
    return first(m_store.reads().fetch<TrackDownload>(where(Entity::TrackDownload, "track.id = ?", {trackId})));
}

std::optional<TrackDownload> DownloadRecords::downloadByUrlHash(const QString& urlHash)
{
    return first(
        m_store.reads().fetch<TrackDownload>(where(Entity::TrackDownload, "download.url_hash = ?", {urlHash}, "download.pk")));
}

// A file is given just for a record that is Done and has both a path and a player format; a record
// in another state or lacking either value counts as no file.
std::optional<std::pair<QString, player::Format>> DownloadRecords::downloadedFile(const QString& trackId)
{
    const auto record = download(trackId);
    if (!record || record->status() != TrackDownload::Status::Done)
        return std::nullopt;
    const auto path = record->path();
    const auto format = record->playerFormat();
    if (!path || !format)
        return std::nullopt;
    return std::pair{*path, *format};
}

// Makes or restarts the record of a track, then reads it back once the write is through. Empty
// when the track is not in the store, because the record links to the track's row.
std::optional<TrackDownload> DownloadRecords::startDownload(const QString& trackId, const QUrl& url, const QString& format)
{
    const bool stored = write({kDownloads}, [&] {
        const auto track = lookup(statement("SELECT pk FROM tracks WHERE id = ?"), trackId);
        if (!track)
            return false;
        // A second start for the same track takes the conflict branch, which puts the row back to
        // status 0 with the new address and format. The row keeps its pk, so an id held from the
        // first start still names it.
        auto& s = statement("INSERT INTO track_downloads (track_id, track_server_id, url, url_hash, format, status) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, 0) "
                            "ON CONFLICT (track_id) DO UPDATE SET url = excluded.url, url_hash = excluded.url_hash, "
                            "format = excluded.format, status = 0, track_server_id = excluded.track_server_id");
        bindValue(s, 1, *track);
        bindValue(s, 2, trackId);
        bindValue(s, 3, url.toString(QUrl::FullyEncoded));
        bindValue(s, 4, TrackDownload::urlHashFor(url));
        bindValue(s, 5, format);
        s.exec();
        return true;
    });
    if (!stored)
        return std::nullopt;
    return download(trackId);
}

// Status, path and size change in one statement, so the record does not turn finished ahead of its
// path. An id whose record has been removed meanwhile updates nothing and raises no error.
void DownloadRecords::finishDownload(qint64 downloadRowId, const QString& relativePath, qint64 bytesWritten)
{
    write({kDownloads}, [&] {
        auto& s = statement("UPDATE track_downloads SET status = 1, relative_path = ?, bytes_written = ? WHERE pk = ?");
        bindValue(s, 1, relativePath);
        bindValue(s, 2, bytesWritten);
        bindValue(s, 3, downloadRowId);
        s.exec();
    });
}

void DownloadRecords::failDownload(qint64 downloadRowId)
{
    write({kDownloads}, [&] {
        auto& s = statement("UPDATE track_downloads SET status = 2 WHERE pk = ?");
        bindValue(s, 1, downloadRowId);
        s.exec();
    });
}

// Deletes the record, not the file, and leaves the track's download mark as it is;
// unmarkAndRemoveDownload() clears the mark too.
void DownloadRecords::removeDownload(qint64 downloadRowId)
{
    write({kDownloads}, [&] {
        auto& s = statement("DELETE FROM track_downloads WHERE pk = ?");
        bindValue(s, 1, downloadRowId);
        s.exec();
    });
}

bool DownloadRecords::addFoundDownload(const QString& trackId, const QString& format, const QString& relativePath, qint64 bytesWritten,
                                       const QDateTime& at)
{
    return addFoundDownloads({FoundDownload{trackId, format, relativePath, bytesWritten}}, at) == 1;
}

// Writes the whole list in one transaction and returns how many records were made, without the
// files insertFoundDownload() passed over. The tracks table is announced too, since the download
// marks are there.
qint64 DownloadRecords::addFoundDownloads(const std::vector<FoundDownload>& files, const QDateTime& at)
{
    return write({kDownloads, kTracks}, [&] {
        qint64 made = 0;
        for (const FoundDownload& file : files)
            made += insertFoundDownload(file, at) ? 1 : 0;
        return made;
    });
}

// Must run inside a write, as it opens none itself. False means that the track is unknown or
// already has a record.
bool DownloadRecords::insertFoundDownload(const FoundDownload& file, const QDateTime& at)
{
    const QString& trackId = file.trackId;
    {
        // An existing record wins whatever its status, so a scan cannot overwrite a download under
        // way. A track found twice in one list also ends here: the second lookup sees the record
        // the first one inserted, and the count is 1, not 2.
        auto& find = statement("SELECT t.pk FROM tracks AS t WHERE t.id = ? "
                               "AND NOT EXISTS (SELECT 1 FROM track_downloads AS d WHERE d.track_id = t.pk)");
        const auto track = lookup(find, trackId);
        if (!track)
            return false;
        auto& insert = statement("INSERT INTO track_downloads (track_id, track_server_id, format, relative_path, "
                                 "bytes_written, status) VALUES (?, ?, ?, ?, ?, 1)");
        bindValue(insert, 1, *track);
        bindValue(insert, 2, trackId);
        bindValue(insert, 3, file.format);
        bindValue(insert, 4, file.relativePath);
        bindValue(insert, 5, file.bytesWritten);
        insert.exec();
        auto& mark = statement("UPDATE tracks SET marked_for_download_at = ? WHERE pk = ?");
        bindValue(mark, 1, at);
        bindValue(mark, 2, *track);
        mark.exec();
        return true;
    }
}

// Both steps share one transaction, so no other connection sees one without the other. Without a
// row id just the mark is cleared. The two arguments are not checked against each other: the
// caller must pass the record of that same track.
void DownloadRecords::unmarkAndRemoveDownload(const QString& trackId, std::optional<qint64> downloadRowId)
{
    write({kTracks, kDownloads}, [&] {
        auto& unmark = statement("UPDATE tracks SET marked_for_download_at = NULL WHERE id = ?");
        bindValue(unmark, 1, trackId);
        unmark.exec();
        if (downloadRowId) {
            auto& remove = statement("DELETE FROM track_downloads WHERE pk = ?");
            bindValue(remove, 1, *downloadRowId);
            remove.exec();
        }
    });
}

} // namespace sorvel::model

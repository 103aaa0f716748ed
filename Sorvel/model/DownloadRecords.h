#pragma once
// The download records of a Store (StoreDownloads.cpp): what is read of them, and the writes of the
// download manager and of the downloads folder's scan. They are kept at sign-out (see
// Store::deleteAll). Each write is one transaction, or one savepoint of the open batch. Every method
// throws StoreError when the store fails.

#include "Sorvel/model/Entities.h"
#include "Sorvel/model/StoreSection.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

namespace sorvel::model {

/// A file found in the downloads folder.
struct FoundDownload {
    QString trackId;
    QString format;
    QString relativePath;
    qint64 bytesWritten = 0;
};

/// One record's size and state with the ids it counts toward (none where its track, album or album
/// artist is gone).
struct DownloadSize {
    QString trackId;
    QString albumId;
    QString artistId;
    qint64 bytesWritten = 0;
    std::optional<TrackDownload::Status> status;
    bool favorite = false; // its track is a favourite
};

class DownloadRecords : private StoreSection {
public:
    std::vector<TrackDownload> downloads();
    /// Every record's size and state, for the downloads screen: the stored sizes, no file is read.
    std::vector<DownloadSize> sizes();
    /// Per playlist id, the size of its tracks' finished downloads (playlists with one or more).
    std::vector<std::pair<QString, qint64>> playlistSizes();
    std::optional<TrackDownload> download(const QString& trackId);
    std::optional<TrackDownload> downloadByUrlHash(const QString& urlHash);
    /// The track's finished file and its format, when the record is done and the file exists.
    std::optional<std::pair<QString, player::Format>> downloadedFile(const QString& trackId);

    /// Starts (or restarts) the track's download: its record, reused when it exists, becomes pending
    /// with the address, its hash and the format. Returns the record, or none when the track is not stored.
    std::optional<TrackDownload> startDownload(const QString& trackId, const QUrl& url, const QString& format);
    void finishDownload(qint64 downloadRowId, const QString& relativePath, qint64 bytesWritten);
    void failDownload(qint64 downloadRowId);
    void removeDownload(qint64 downloadRowId);
    /// Clears the track's mark and deletes its download record (when there is one), together.
    void unmarkAndRemoveDownload(const QString& trackId, std::optional<qint64> downloadRowId);
    /// For a file found in the downloads folder: a finished record for a track that has none, and the
    /// track marked for download at `at`. Returns false when the track is missing or has a record.
    bool addFoundDownload(const QString& trackId, const QString& format, const QString& relativePath, qint64 bytesWritten,
                          const QDateTime& at);
    /// The same for many files in one transaction; returns how many records were made.
    qint64 addFoundDownloads(const std::vector<FoundDownload>& files, const QDateTime& at);

private:
    friend class Store;
    explicit DownloadRecords(Store& store) : StoreSection{store} {}

    bool insertFoundDownload(const FoundDownload& file, const QDateTime& at);
};

} // namespace sorvel::model

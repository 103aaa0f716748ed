#pragma once
// Keeps tracks on disk for offline play. Every download is a TrackDownload record of the store, found
// again from its transfer by the SHA-256 of the address first requested. Transfers run inside the
// process, at most kMaxConcurrentDownloads at once; each is written to a hidden temporary name in the
// downloads folder and renamed to "<track id>.<format>" once it is complete, so a crash or a cut
// connection never leaves a truncated file that looks finished. A transfer cut short by the end of a
// session keeps its temporary file and resumes with a Range request when the next session loads.
//
// Threads: lives on the thread that made it (the main thread) with the store connection of that thread;
// every member is called there. Enqueue operations return once the record is saved as pending and the
// transfer is started or queued; they throw StoreError when the record cannot be saved.

#include "Sorvel/model/Entities.h"
#include "Sorvel/model/ValueTypes.h"
#include "SorvelPlayer/Format.h"

#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace sorvel::client {
class Client;
}
namespace sorvel::model {
class Settings;
class Store;
} // namespace sorvel::model

namespace sorvel::playback {

class ImagePipeline;

/// A downloaded file that exists but could not be deleted; what() names it. The track keeps its mark
/// and its record, so the file is not taken for a new download by the next sync.
class DownloadRemovalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class SorvelLyricsLibrary;

/// What to fetch for a track and the format of the file that arrives.
struct DownloadSource {
    QUrl url;
    QNetworkRequest request;
    player::Format format;
};

class DownloadManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxConcurrentDownloads = 3;

    /// Everything is borrowed and must outlive the manager; `images` and `lyrics` may be null (nothing
    /// is warmed then). `openReader` opens a connection for another thread, where load() reads the
    /// records; without one it reads on this thread. The setting "downloadBitrate" is read at each
    /// enqueue. Queues a load() that runs once the event loop turns.
    DownloadManager(client::Client& client, model::Store& store, model::Settings& settings, ImagePipeline* images,
                    SorvelLyricsLibrary* lyrics, std::function<std::unique_ptr<model::Store>()> openReader = {},
                    QObject* parent = nullptr);
    /// Aborts every transfer; their records stay pending for the next session.
    ~DownloadManager() override;

    /// Restarts the records left pending, after warming the artwork and lyrics caches for every
    /// record, then emits loaded(). With a reader the records are read off this thread and a failure
    /// is logged; without one, it throws StoreError when the records cannot be read.
    void load();

    /// Enqueues the track unless it already has a finished file.
    void download(const QString& trackId);
    void download(const model::Track& track);
    void download(const model::Playlist& playlist);
    void download(const model::Album& album);
    void download(const std::vector<model::Track>& tracks);

    /// Cancels the track's transfer, deletes its file whatever its format, clears its mark and deletes
    /// its record, so the next sync does not bring it back. Throws DownloadRemovalError (see
    /// removeStored()) and StoreError.
    void remove(const QString& trackId);
    /// Clears the album's own mark, then remove() for each of its tracks, in one transaction; the first
    /// error ends it, the tracks before it removed.
    void remove(const model::Album& album);
    /// What remove() does on disk and in the store, without a manager (no transfer to cancel): deletes
    /// the track's file whatever its format, and its partial files, clears its mark and deletes its
    /// record. Throws DownloadRemovalError when a file that exists cannot be deleted, leaving the mark
    /// and the record; StoreError.
    static void removeStored(model::Store& store, const QString& trackId);

    /// Ends the session's transfers: the records stay pending, temporary files stay for a resume.
    void abortAll();

    /// Original file or MP3 transcode, by the download quality and the track's codec and bit rate.
    DownloadSource downloadUrl(const model::Track& track) const;

    // For observers and tests.
    int activeCount() const { return int(m_active.size()); }
    int queuedCount() const { return int(m_queue.size()); }
    bool isDownloading(const QString& trackId) const;

    /// The cache warming run by load(), for these records.
    void ensureCoverArtIsCached(const std::vector<model::TrackDownload>& rows);
    void ensureLyricsAreCached(const std::vector<model::TrackDownload>& rows);

signals:
    /// The set of downloaded tracks changed (one stored, removed or failed).
    void downloadsChanged();
    /// A transfer ended: stored (true) or failed (false).
    void downloadFinished(const QString& trackId, bool stored);
    /// load() has restarted what was pending.
    void loaded();
    /// No transfer is running or waiting.
    void idle();

private:
    struct Transfer;

    void restart(const std::vector<model::TrackDownload>& rows, const QSet<QString>& ended);
    void noteEnded(const QString& trackId);
    void prefetchArtwork(const model::Track& track);
    void enqueueTransfer(const QString& trackId, const DownloadSource& source);
    void pump();
    void begin(std::unique_ptr<Transfer> transfer);
    void onReadyRead(Transfer& transfer);
    void onFinished(Transfer& transfer);
    void fail(Transfer& transfer, const std::string& message);
    void complete(Transfer& transfer);
    std::unique_ptr<Transfer> take(const QString& trackId);
    void cancel(const QString& trackId, bool removePartial);

    client::Client& m_client;
    model::Store& m_store;
    model::Settings& m_settings;
    ImagePipeline* m_images;
    SorvelLyricsLibrary* m_lyrics;
    QNetworkAccessManager m_network;
    std::deque<std::unique_ptr<Transfer>> m_queue;
    std::map<QString, std::unique_ptr<Transfer>> m_active; // by track id
    std::function<std::unique_ptr<model::Store>()> m_openReader;
    std::optional<QSet<QString>> m_endedDuringLoad;               // while a load reads: the tracks whose transfer ended
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // main thread: false once the manager goes
    QFuture<void> m_loading;                                      // load()'s read: it opens the store through m_openReader's owner
};

/// The download address choice on its own, for a known quality.
DownloadSource chooseDownloadSource(const client::Client& client, const model::Track& track, model::PlaybackQuality quality);

} // namespace sorvel::playback

/*
 * Downloads tracks from the server into the downloads folder and keeps the store's download
 * records in step with the files. A request picks original or transcode, writes a pending record
 * and queues a transfer; pump() moves transfers from m_queue to m_active while slots are free, and
 * the reply's signals then drive each one through writing, checking, renaming and the final
 * record. A record is found again by the hash of its URL, so it must be written before the
 * transfer runs. At start, load() queues again what was still pending. The maps, queue and signals
 * belong to the manager's own thread; only reading the records at start may run on a pool thread.
 */
#include "Sorvel/playback/DownloadManager.h"

#include <QCoreApplication>
#include <QThreadPool>

#include "Sorvel/model/Locations.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/ImagePipeline.h"
#include "Sorvel/playback/SafePath.h"
#include "Sorvel/playback/SorvelLyricsLibrary.h"
#include "server-client/Addresses.h"
#include "server-client/Client.h"
#include "SorvelLog/Log.h"
#include "SorvelLog/Handoff.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sorvel::playback {
namespace {

const auto& log()
{
    static const auto logger = sorvel::log::logger("DownloadManager");
    return logger;
}

// The return after the switch covers a value outside the enum; the switch has no default, so
// compilers that check enum switches can report a new quality left out here.
std::string qualityName(model::PlaybackQuality quality)
{
    switch (quality) {
    case model::PlaybackQuality::Maximum: return "maximum";
    case model::PlaybackQuality::Kbs320: return "kbs320";
    case model::PlaybackQuality::Kbs256: return "kbs256";
    case model::PlaybackQuality::Kbs128: return "kbs128";
    }
    return "unknown";
}

/// "bytes START-END/TOTAL": the start, and the total when it is not "*".
struct ContentRange {
    qint64 start = 0;
    std::optional<qint64> total;
};

std::optional<ContentRange> parseContentRange(const QByteArray& header)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*bytes\s+(\d+)-(\d+)/(\d+|\*)\s*$)"));
    const auto match = pattern.match(QString::fromLatin1(header));
    if (!match.hasMatch())
        return std::nullopt;
    ContentRange range{match.captured(1).toLongLong(), std::nullopt};
    if (match.captured(3) != QLatin1String("*"))
        range.total = match.captured(3).toLongLong();
    return range;
}

std::optional<QString> downloadsFolder() { return model::FileManager::downloadsDirectory(); }

/// The hidden temporary name of a transfer: one per track and address, so a resume never appends the
/// bytes of another quality to a partial file.
std::optional<QString> partialPath(const QString& trackId, const QUrl& url)
{
    const auto folder = downloadsFolder();
    if (!folder)
        return std::nullopt;
    // Sixteen characters of the hash keep the name short; for track t1 the name is ".t1-", those
    // characters, then ".part". removePartials() matches this shape, so the two must change
    // together.
    const QString hash = model::TrackDownload::urlHashFor(url).left(16);
    return childPath(*folder, {QLatin1Char('.') + trackId + QLatin1Char('-') + hash + QStringLiteral(".part")});
}

// Deletes the partial files of a track for every address it was fetched from. The id becomes part
// of a wildcard pattern, so the caller checks first that it looks like a server id.
void removePartials(const QString& trackId)
{
    const auto folder = downloadsFolder();
    if (!folder)
        return;
    QDir dir(*folder);
    // Hidden is needed because the names begin with a dot; without it the listing would leave them
    // out.
    const QStringList names = dir.entryList({QLatin1Char('.') + trackId + QStringLiteral("-*.part")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        dir.remove(name);
}

} // namespace

// One track's way from queue to file. It is held by a unique_ptr in m_queue or m_active, and its
// address stays the same when it moves between them, which the reply's slots rely on.
struct DownloadManager::Transfer {
    QString trackId;
    DownloadSource source;
    // Empty until begin() sets it, so cancelling a transfer that still waits deletes no file.
    QString partPath;
    // Null while the transfer waits in the queue; cancel() uses this to tell whether there is a
    // request to abort.
    std::unique_ptr<QNetworkReply> reply;
    QFile file;
    qint64 resumeFrom = 0;          // bytes already in the temporary file when the request went out
    std::optional<qint64> expected; // the full length, when the server sent one
    bool writing = false;           // the reply was accepted and its body goes to the file
    std::string failure;            // why the transfer was cut short by us
};

// Chooses between the server's original file and an mp3 transcode. A track whose format the player
// does not know is always transcoded; otherwise the bitrates decide.
DownloadSource chooseDownloadSource(const client::Client& client, const model::Track& track, model::PlaybackQuality quality)
{
    const QString id = track.idInContext();
    SLOG(log(), info,
         "track.info codec=" + track.codec.value_or(QStringLiteral("N/A")).toStdString() + " bitrate=" + std::to_string(track.bitrate)
             + " downloadBitrate=" + qualityName(quality),
         {});
    const auto original = [&](player::Format format) {
        SLOG(log(), info, "Downloading original", {});
        auto request = client.downloadRequest(id);
        return DownloadSource{request.url, request.request, format};
    };
    const auto transcode = [&](quint64 bitrate) {
        SLOG(log(), info, "Downloading transcode", {});
        auto request = client.audioUniversalUrl(id, QStringLiteral("mp3"), bitrate);
        return DownloadSource{request.url, request.request, player::Format::Mp3};
    };

    const auto format = track.playerFormat();
    const auto target = model::bitrate(quality);
    // With no playable format the original is no use, so even a quality without a target bitrate
    // needs a number here: 256000.
    if (!format)
        return transcode(target.value_or(256000));
    // A quality without a target bitrate means no limit, so the original is taken whatever its
    // size.
    if (!target)
        return original(*format);
    // Keep the original up to a fifth above the target: re-encoding a file barely larger only loses quality.
    const auto threshold = static_cast<qint64>(double(*target) * 1.2);
    // With a target of 256000 the threshold is 307200: a track at 300000 stays original, one at
    // 320000 is transcoded to 256000. Tracks below the target also stay original, so nothing is
    // encoded upwards.
    if (track.bitrate < threshold)
        return original(*format);
    return transcode(*target);
}

// images and lyrics may be null, which turns off their prefetching. Without openReader the records
// are read through store on this thread.
DownloadManager::DownloadManager(client::Client& client, model::Store& store, model::Settings& settings, ImagePipeline* images,
                                 SorvelLyricsLibrary* lyrics, std::function<std::unique_ptr<model::Store>()> openReader,
                                 QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_store(store)
    , m_settings(settings)
    , m_images(images)
    , m_lyrics(lyrics)
    , m_openReader(std::move(openReader))
{
    // Queued, so load() runs only when the event loop gets control and slots connected right after
    // construction still receive its signals. The exception is caught here because it has no
    // caller to go to.
    postTo(
        this,
        [this] {
            try {
                load();
            } catch (const std::exception& e) {
                SLOG(log(), error, std::string("load failed, error=") + e.what(), {});
            }
        },
        Qt::QueuedConnection);
}

DownloadManager::~DownloadManager()
{
    *m_alive = false;
    // Partial files are kept, so the next start can resume them. The flag above is cleared first,
    // so a load result already posted finds it false and touches nothing of this object.
    abortAll();
    // What m_openReader opens through may go right after this manager.
    m_loading.waitForFinished();
}

// Reads the records and hands them to restart(), either directly or by way of a pool thread. While
// m_endedDuringLoad holds a set, even an empty one, a load is in flight and noteEnded() collects
// into it.
void DownloadManager::load()
{
    if (!m_openReader) {
        restart(m_store.downloadRecords().downloads(), {});
        return;
    }
    // The records are read in one query on a connection of their own, off this thread; the restarts
    // (which write) come back here. A manager that is gone by then drops the result.
    m_endedDuringLoad = QSet<QString>{};
    auto alive = m_alive;
    // The worker gets copies of the flag and the opener, so it reads no member of a manager that
    // is being destroyed.
    auto open = m_openReader;
    m_loading = runOn(*QThreadPool::globalInstance(), [this, alive, open] {
        std::vector<model::TrackDownload> rows;
        std::string failure;
        try {
            rows = open()->downloadRecords().downloads();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // Posted to the application object, not to this, because the manager may be gone by then.
        // The flag is tested in the posted call, on the thread that also runs the destructor, so
        // it cannot change between the test and the use.
        postTo(
            QCoreApplication::instance(),
            [this, alive, rows = std::move(rows), failure = std::move(failure)] {
                if (!*alive)
                    return;
                // Taking the set also ends the collecting, on failure too; otherwise noteEnded()
                // would go on filling it after the load.
                const QSet<QString> ended = std::exchange(m_endedDuringLoad, std::nullopt).value_or(QSet<QString>{});
                if (!failure.empty()) {
                    SLOG(log(), error, "load failed, error=" + failure, {});
                    return;
                }
                restart(rows, ended);
            },
            Qt::QueuedConnection);
    });
}

// Starts the pending downloads again and asks for artwork and lyrics of the finished ones as well.
// Tracks in ended finished or were removed after the rows were read, so their pending status is
// out of date.
void DownloadManager::restart(const std::vector<model::TrackDownload>& rows, const QSet<QString>& ended)
{
    std::vector<QString> pending;
    for (const auto& row : rows)
        if (row.trackId && row.trackRowId && row.status() == model::TrackDownload::Status::Pending && !ended.contains(*row.trackId))
            pending.push_back(*row.trackId);
    SLOG(log(), info, "load found " + std::to_string(pending.size()) + " pending downloads, starting them now...", {});

    ensureCoverArtIsCached(rows);
    ensureLyricsAreCached(rows);

    for (const QString& trackId : pending) {
        // Caught for each track, so one that cannot start does not keep the rest from starting.
        try {
            download(trackId); // a row that finished meanwhile is left alone there
        } catch (const std::exception& e) {
            SLOG(log(), error, std::string("restart failed, error=") + e.what(), {{"trackId", trackId.toStdString()}});
        }
    }
    emit downloadsChanged();
    emit loaded();
    // With transfers under way, onFinished() emits idle later; with none, nobody else would, and a
    // listener would wait forever.
    if (m_active.empty() && m_queue.empty())
        emit idle();
}

void DownloadManager::ensureCoverArtIsCached(const std::vector<model::TrackDownload>& rows)
{
    QList<QUrl> urls;
    for (const auto& row : rows) {
        if (!row.trackRowId)
            continue;
        if (auto url = m_client.imageUrl(row.trackImageItemId, row.trackImageTag))
            urls.append(*url);
    }
    SLOG(log(), info, "found " + std::to_string(urls.size()) + " album art urls to prefetch\u2026", {});
    if (m_images)
        m_images->startPrefetching(urls);
}

void DownloadManager::ensureLyricsAreCached(const std::vector<model::TrackDownload>& rows)
{
    // A file in mp3 of 5000 bytes gives the version "mp3:5000"; a row without a format gives
    // ":5000".
    if (!m_lyrics)
        return;
    // The downloaded file's format and size stand for the track's version: a track the server had no
    // lyrics for is asked again only once its file changed. A track whose item says it has none is not
    // asked at all; one whose item did not say is.
    for (const auto& row : rows)
        if (row.trackId && row.trackRowId && row.trackHasLyrics.value_or(true))
            m_lyrics->enqueue(*row.trackId, row.format.value_or(QString{}) + QLatin1Char(':') + QString::number(row.bytesExpected));
}

void DownloadManager::prefetchArtwork(const model::Track& track)
{
    if (!m_images)
        return;
    if (auto url = m_client.imageUrl(track.imageItemId(), track.imageTag()))
        m_images->startPrefetching({*url});
}

DownloadSource DownloadManager::downloadUrl(const model::Track& track) const
{
    return chooseDownloadSource(m_client, track, m_settings.value(model::keys::downloadBitrate));
}

// Every other overload ends here. Calling it again for a track already stored, running or waiting
// is harmless: it returns early, or enqueueTransfer() keeps a single transfer.
void DownloadManager::download(const QString& trackId)
{
    if (m_store.downloadRecords().downloadedFile(trackId))
        return;
    // The id becomes part of file names, so one that does not look like a server id is refused
    // before a record or path is made from it.
    if (!client::looksLikeServerId(trackId)) {
        SLOG(log(), error, "download refused: not a server item id", {{"trackId", trackId.toStdString()}});
        return;
    }
    const auto track = m_store.reads().track(trackId);
    if (!track)
        return;
    prefetchArtwork(*track);
    if (m_lyrics && track->hasLyrics.value_or(true))
        m_lyrics->enqueue(trackId);

    SLOG(log(), debug, "download track.id=" + trackId.toStdString(), {});
    const DownloadSource source = downloadUrl(*track);
    // The record comes before the transfer: complete() and fail() look it up by this URL's hash.
    // When the store declines, no transfer starts.
    if (!m_store.downloadRecords().startDownload(trackId, source.url, player::toRaw(source.format)))
        return;
    enqueueTransfer(trackId, source);
}

void DownloadManager::download(const model::Track& track)
{
    if (track.id)
        download(*track.id);
}

void DownloadManager::download(const std::vector<model::Track>& tracks)
{
    for (const auto& track : tracks)
        download(track);
}

void DownloadManager::download(const model::Playlist& playlist)
{
    if (!playlist.id)
        return;
    // A track listed twice is still fetched once: the second call finds it running or waiting.
    for (const auto& item : m_store.reads().playlistItems(*playlist.id))
        if (item.trackId)
            download(*item.trackId);
}

void DownloadManager::download(const model::Album& album)
{
    if (!album.id)
        return;
    download(m_store.reads().sortedTracks(*album.id));
}

// True for a waiting track as well as a running one, and false as soon as onFinished() has taken
// the transfer out, even before its signals go out.
bool DownloadManager::isDownloading(const QString& trackId) const
{
    if (m_active.count(trackId))
        return true;
    for (const auto& t : m_queue)
        if (t->trackId == trackId)
            return true;
    return false;
}

// Keeps at most one transfer for a track. The same URL already running is left alone, and a
// different one replaces it.
void DownloadManager::enqueueTransfer(const QString& trackId, const DownloadSource& source)
{
    if (auto it = m_active.find(trackId); it != m_active.end()) {
        if (it->second->source.url == source.url)
            return;            // already on its way
        cancel(trackId, true); // the quality changed: the running transfer fetches the wrong file
    }
    for (auto& waiting : m_queue) {
        if (waiting->trackId == trackId) {
            // Only the source changes and the place in the queue is kept. Nothing else depends on
            // the old URL yet, as begin() works out the path and request.
            waiting->source = source;
            return;
        }
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->trackId = trackId;
    transfer->source = source;
    m_queue.push_back(std::move(transfer));
    pump();
}

void DownloadManager::pump()
{
    // A transfer that begin() turns down takes no slot, so the loop goes on to the next; without a
    // downloads folder it empties the whole queue.
    while (int(m_active.size()) < kMaxConcurrentDownloads && !m_queue.empty()) {
        auto transfer = std::move(m_queue.front());
        m_queue.pop_front();
        begin(std::move(transfer));
    }
}

// Sends the request and moves the transfer to m_active. A partial file left for the same address
// makes it a resume.
void DownloadManager::begin(std::unique_ptr<Transfer> transfer)
{
    const auto folder = downloadsFolder();
    const auto part = partialPath(transfer->trackId, transfer->source.url);
    if (!folder || !part || !QDir().mkpath(*folder)) {
        // The record stays pending; the next load tries again.
        SLOG(log(), error, "no downloads folder, download not started", {{"trackId", transfer->trackId.toStdString()}});
        return;
    }
    transfer->partPath = *part;
    transfer->resumeFrom = QFileInfo(*part).isFile() ? QFileInfo(*part).size() : 0;

    QNetworkRequest request = transfer->source.request;
    // Lengths must be the file's own, so no transparent decompression.
    request.setRawHeader("Accept-Encoding", "identity");
    // With 1000 bytes on disk the header is "bytes=1000-", the rest from offset 1000, as offsets
    // count from zero. An empty partial file asks for the whole body.
    if (transfer->resumeFrom > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(transfer->resumeFrom) + '-');
    // In milliseconds: a reply that delivers nothing for a minute is ended by Qt and comes to
    // onFinished() as an error. Without it a stalled server would hold a slot for good.
    if (request.transferTimeout() == 0)
        request.setTransferTimeout(60'000);

    // Taken before the unique_ptr is moved away below. The slots keep this reference, so the
    // transfer must live until its reply is disconnected or has finished.
    Transfer& t = *transfer;
    t.reply.reset(m_network.get(request));
    connect(t.reply.get(), &QNetworkReply::readyRead, this, [this, &t] { onReadyRead(t); });
    connect(t.reply.get(), &QNetworkReply::finished, this, [this, &t] { onFinished(t); });
    m_active[t.trackId] = std::move(transfer);
}

// Appends what has arrived to the partial file. The first accepted chunk decides from the headers
// whether to continue the file or start it over. onFinished() also calls it for the last bytes.
void DownloadManager::onReadyRead(Transfer& t)
{
    // The first failure is kept and later bytes are ignored, so the logged reason is the one that
    // stopped the transfer.
    if (!t.failure.empty())
        return;
    QNetworkReply& reply = *t.reply;
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        reply.readAll(); // an error page is not the track
        return;
    }
    if (!t.writing) {
        QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate;
        const bool knownLength = reply.header(QNetworkRequest::ContentLengthHeader).isValid();
        const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (status == 206) {
            const auto range = parseContentRange(reply.rawHeader("Content-Range"));
            // A range starting anywhere but at the end of the partial file would leave a gap or
            // repeat bytes, and the length check alone could miss that.
            if (!range || range->start != t.resumeFrom) {
                t.failure = "Content-Range does not continue the partial file";
                // abort() emits finished, so onFinished() may run inside this call and destroy the
                // transfer. Nothing may touch t or reply after it, here and at the aborts below.
                reply.abort();
                return;
            }
            mode = QIODevice::WriteOnly | QIODevice::Append;
            // The total from the header wins. Otherwise 1000 bytes on disk plus a Content-Length
            // of 4000 make 5000. With neither, the length stays unknown and onFinished() cannot
            // compare it.
            t.expected = range->total ? range->total : (knownLength ? std::optional<qint64>(t.resumeFrom + length) : std::nullopt);
        } else {
            // A whole body (the server ignored the range, or none was asked): start the file over.
            t.resumeFrom = 0;
            if (knownLength)
                t.expected = length;
        }
        t.file.setFileName(t.partPath);
        if (!t.file.open(mode)) {
            t.failure = "cannot write " + t.partPath.toStdString() + ": " + t.file.errorString().toStdString();
            reply.abort();
            return;
        }
        t.writing = true;
    }
    const QByteArray bytes = reply.readAll();
    // A short write, as on a full disk, counts as a failure just like an error of -1.
    if (t.file.write(bytes) != bytes.size()) {
        t.failure = "cannot write " + t.partPath.toStdString() + ": " + t.file.errorString().toStdString();
        reply.abort();
    }
}

// Ends a transfer in every case: it frees the slot, completes or fails the download, then starts
// the next one waiting.
void DownloadManager::onFinished(Transfer& t)
{
    // Ours until this call returns: a slot of the signals below may remove or restart this track's
    // download, which must find no running transfer to destroy under us.
    std::unique_ptr<Transfer> owned;
    noteEnded(t.trackId);
    // Compares the pointer as well as the id, so an entry that belongs to another transfer of the
    // same track is left alone.
    if (const auto it = m_active.find(t.trackId); it != m_active.end() && it->second.get() == &t) {
        owned = std::move(it->second);
        m_active.erase(it);
    }
    QNetworkReply& reply = *t.reply;
    if (reply.error() == QNetworkReply::NoError)
        onReadyRead(t); // whatever arrived with the end
    if (t.file.isOpen()) {
        // On the disk before the file takes its name: a crash never leaves a finished name on a cut file.
        if (t.failure.empty() && (!t.file.flush() || ::fsync(t.file.handle()) != 0))
            t.failure = "cannot write " + t.partPath.toStdString() + ": " + std::strerror(errno);
        t.file.close();
    }
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

    // Our own reason comes first, because after our abort the reply would only report a cancelled
    // operation. Status 0 means that no HTTP answer came, so only the reply's error text can
    // explain it.
    if (!t.failure.empty()) {
        fail(t, "Download failed, " + t.failure);
    } else if (status == 0) {
        fail(t, "Download failed, " + reply.errorString().toStdString());
    } else if (status < 200 || status > 299 || reply.error() != QNetworkReply::NoError) {
        fail(t, "Download failed, HTTP " + std::to_string(status));
    } else {
        // Measured on disk, so resumed bytes count too: 1000 old and 3900 new bytes give 4900,
        // which fails against an expected 5000. Without an expected length, any size above zero
        // passes.
        const qint64 size = t.writing ? QFileInfo(t.partPath).size() : 0;
        if (t.expected && size != *t.expected) {
            SLOG(log(), error, "Download failed, HTTP " + std::to_string(status),
                 {{"trackId", t.trackId.toStdString()}, {"written", std::to_string(size)}, {"expected", std::to_string(*t.expected)}});
            // The message is empty because the line above has already logged the failure with both
            // sizes.
            fail(t, {});
        } else if (size <= 0) {
            fail(t, "Downloaded a track with a size of 0, marking as failed...");
        } else {
            complete(t);
        }
    }

    // The reply is inside its own signal: delete it later; the transfer goes with `owned`.
    t.reply.release()->deleteLater();
    // Runs after the slot was freed and the outcome recorded, so a waiting transfer can start at
    // once and idle is emitted only when none is left.
    pump();
    if (m_active.empty() && m_queue.empty())
        emit idle();
}

// Deletes the partial file, marks the record failed and tells listeners. As the partial goes, a
// later attempt starts from byte zero; only interrupted transfers are resumed.
void DownloadManager::fail(Transfer& t, const std::string& message)
{
    if (!message.empty())
        SLOG(log(), error, message, {{"trackId", t.trackId.toStdString()}});
    QFile::remove(t.partPath);
    try {
        // The lookup uses this transfer's URL, so a record since written for another quality of
        // the track is not marked. A store error is only logged, and the signal below still goes
        // out.
        if (const auto row = m_store.downloadRecords().downloadByUrlHash(model::TrackDownload::urlHashFor(t.source.url)))
            m_store.downloadRecords().failDownload(row->rowId);
    } catch (const std::exception& e) {
        SLOG(log(), error, std::string("cannot mark the download failed, error=") + e.what(), {});
    }
    emit downloadFinished(t.trackId, false);
}

// Gives the finished partial file its final name, then records it. The order matters: the record
// must not name a file that is not there yet.
void DownloadManager::complete(Transfer& t)
{
    std::optional<model::TrackDownload> row;
    try {
        row = m_store.downloadRecords().downloadByUrlHash(model::TrackDownload::urlHashFor(t.source.url));
    } catch (const std::exception&) {
    }
    // The record may have been removed or replaced during the transfer. Its id and format become
    // the file name, so both are checked; a failed query counts as no record.
    if (!row || !row->trackId || !row->format || !player::formatFromRaw(*row->format) || !client::looksLikeServerId(*row->trackId)) {
        SLOG(log(), error, "didFinishDownloadingTo no matching TrackDownload, returning...", {});
        QFile::remove(t.partPath);
        emit downloadFinished(t.trackId, false);
        return;
    }
    const auto folder = downloadsFolder();
    const auto base = model::FileManager::userDataDirectory();
    const auto destination = folder ? childPath(*folder, {*row->trackId + QLatin1Char('.') + *row->format}) : std::nullopt;
    if (!destination || !base) {
        QFile::remove(t.partPath);
        emit downloadFinished(t.trackId, false);
        return;
    }
    // rename() replaces an earlier file of the same track in one step.
    if (std::rename(QFile::encodeName(t.partPath).constData(), QFile::encodeName(*destination).constData()) != 0) {
        fail(t, std::string("Download failed, ") + std::strerror(errno));
        return;
    }
    // Syncing the file does not save its directory entry; without this a power cut could undo the
    // rename. The result is ignored, as the download itself is whole.
    if (const int folderFd = ::open(QFile::encodeName(*folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folderFd >= 0) {
        ::fsync(folderFd); // the new name, too
        ::close(folderFd);
    }
    const qint64 size = QFileInfo(*destination).size();
    // Cuts the base folder off and keeps the slash: with base "/data", "/data/music/x.mp3" is
    // stored as "/music/x.mp3". This holds only while the downloads folder lies below the base.
    const QString relativePath = destination->mid(QDir::cleanPath(*base).size());
    try {
        m_store.downloadRecords().finishDownload(row->rowId, relativePath, size);
    } catch (const std::exception& e) {
        fail(t, std::string("Download failed, ") + e.what());
        QFile::remove(*destination);
        return;
    }
    SLOG(log(), info,
         "Downloaded track.id=" + row->trackId->toStdString() + " format=" + row->format->toStdString()
             + " size=" + std::to_string(size),
         {});
    emit downloadsChanged();
    emit downloadFinished(t.trackId, true);
}

// Takes the track's transfer out of the running map or the queue and gives it to the caller, or
// returns null when there is none.
std::unique_ptr<DownloadManager::Transfer> DownloadManager::take(const QString& trackId)
{
    if (auto it = m_active.find(trackId); it != m_active.end()) {
        auto transfer = std::move(it->second);
        m_active.erase(it);
        return transfer;
    }
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if ((*it)->trackId == trackId) {
            auto transfer = std::move(*it);
            m_queue.erase(it);
            return transfer;
        }
    }
    return nullptr;
}

// Ends a transfer without recording an outcome or emitting a signal; the callers do what is
// needed. An unknown track is ignored.
void DownloadManager::cancel(const QString& trackId, bool removePartial)
{
    auto transfer = take(trackId);
    if (!transfer)
        return;
    if (transfer->reply) {
        // Disconnected before the abort, because abort() emits finished and onFinished() would
        // then report a failure for a transfer that was cancelled on purpose.
        transfer->reply->disconnect(this);
        transfer->reply->abort();
        transfer->reply.release()->deleteLater();
    }
    if (transfer->file.isOpen())
        transfer->file.close();
    if (removePartial && !transfer->partPath.isEmpty())
        QFile::remove(transfer->partPath);
}

void DownloadManager::abortAll()
{
    // The ids are copied first because cancel() erases from m_active, which would break a loop
    // running over it.
    std::vector<QString> ids;
    for (const auto& [id, transfer] : m_active)
        ids.push_back(id);
    for (const auto& id : ids)
        cancel(id, false);
    m_queue.clear();
}

void DownloadManager::noteEnded(const QString& trackId)
{
    // A record read by a load still in flight is stale for this track: the load must not restart it.
    if (m_endedDuringLoad)
        m_endedDuringLoad->insert(trackId);
}

// Stops the track's transfer, then deletes its files and record. A file that cannot be deleted
// throws DownloadRemovalError to the caller before the signals are emitted.
void DownloadManager::remove(const QString& trackId)
{
    noteEnded(trackId);
    // Before the files go, so that no running transfer still writes to a partial file or completes
    // afterwards.
    cancel(trackId, true);
    removeStored(m_store, trackId);
    emit downloadsChanged();
    if (m_active.empty() && m_queue.empty())
        emit idle();
}

// Works from the store it is given and touches no member of the manager. Files go first and the
// record last, so after a failure the record is still there and the removal can be asked for
// again.
void DownloadManager::removeStored(model::Store& store, const QString& trackId)
{
    const auto row = store.downloadRecords().download(trackId);
    QStringList paths;
    if (client::looksLikeServerId(trackId)) {
        removePartials(trackId);
        if (const auto folder = downloadsFolder()) {
            // Tries each format, not just the recorded one, since an earlier download in another
            // quality may have left a file with another ending.
            for (const char* format : {"mp3", "flac", "aac", "alac"})
                if (const auto path = childPath(*folder, {trackId + QLatin1Char('.') + QLatin1String(format)}))
                    paths << *path;
        }
    }
    // A file stored under another name by an earlier version is removed too.
    if (row)
        if (const auto path = row->path())
            paths << *path;
    for (const QString& path : paths) {
        QFile file(path);
        // A file already gone is no error. This also covers a recorded path that equals one of the
        // names built above and so comes up twice.
        if (file.exists() && !file.remove()) {
            SLOG(log(), error, "could not delete the downloaded file, error=" + file.errorString().toStdString(),
                 {{"trackId", trackId.toStdString()}});
            throw DownloadRemovalError("could not delete " + path.toStdString() + ": " + file.errorString().toStdString());
        }
    }
    store.downloadRecords().unmarkAndRemoveDownload(trackId, row ? std::optional(row->rowId) : std::nullopt);
    SLOG(log(), info, "removed download track.id=" + trackId.toStdString(), {});
}

void DownloadManager::remove(const model::Album& album)
{
    if (!album.id)
        return;
    // The mark and the records in one transaction; the tracks removed before a failure stay removed.
    model::StoreBatch batch{m_store};
    // A failure still commits before it goes on to the caller: files already deleted cannot come
    // back, so undoing their records would leave records of missing files.
    try {
        m_store.localEdits().setMarkedForDownload(model::Entity::Album, *album.id, std::nullopt);
        for (const auto& track : m_store.reads().sortedTracks(*album.id))
            if (track.id)
                remove(*track.id);
    } catch (...) {
        batch.commit();
        throw;
    }
    batch.commit();
}

} // namespace sorvel::playback

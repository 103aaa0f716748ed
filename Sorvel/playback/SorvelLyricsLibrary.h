#pragma once
// The lyrics of tracks kept on disk, one JSON file per track in a folder per server host, so lyrics show
// again without asking the server and while it cannot be reached. The lyrics window reads and stores
// through it; the download manager queues the ids of tracks it downloads, and a drain task fetches and
// stores each one not yet cached, one at a time in the order queued. A track the server has no lyrics for
// is remembered with the version of the track it was asked for, so it is not asked again until it changes.
//
// Threads: lives on the thread that made it (the main thread); every member runs there except
// enqueue(), which any thread may call. No operation reports a failure.

#include "server-client/ServerRecords.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <deque>
#include <optional>

namespace sorvel::client {
class Client;
}

namespace sorvel::playback {

class SorvelLyricsLibrary : public QObject {
    Q_OBJECT
public:
    /// Keeps `client`, which must outlive the library; creates the host's folder.
    explicit SorvelLyricsLibrary(client::Client& client, QObject* parent = nullptr);

    /// <lyrics>/<server host>; none when the server address has no usable host or there is no data folder.
    std::optional<QString> lyricsDirectory() const;
    /// <folder>/<itemId>.json; none without a folder or for an id that is not a server id.
    std::optional<QString> lyricsFileUrl(const QString& itemId) const;

    std::optional<client::TrackLyricsItem> cachedLyrics(const QString& itemId) const;
    /// Replaces the item's file in one step. The folder is not created here.
    void store(const client::TrackLyricsItem& lyrics, const QString& itemId);

    /// Queues the item for caching and returns at once. Any thread. `version` names the track as it is
    /// now (its file's format and size); a track without lyrics is asked for again once it differs.
    void enqueue(const QString& itemId, const QString& version = {});

    /// The server had no lyrics for the item when it was `version`.
    bool hasNoLyrics(const QString& itemId, const QString& version) const;
    void rememberNoLyrics(const QString& itemId, const QString& version);

    /// Ids queued or being fetched by the drain task.
    int pendingCount() const { return int(m_queue.size()) + (m_draining ? 1 : 0); }

signals:
    /// The drain task has handled every queued id.
    void drained();

private:
    struct Queued {
        QString itemId;
        QString version;
    };
    void push(Queued item);
    QCoro::Task<> drain();
    /// <folder>/<itemId><suffix>; none as for lyricsFileUrl().
    std::optional<QString> fileOf(const QString& itemId, const QString& suffix) const;

    client::Client& m_client;
    std::deque<Queued> m_queue;
    bool m_draining = false;
};

} // namespace sorvel::playback

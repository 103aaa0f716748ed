#pragma once
// The app's own writes to a Store (StoreLocal.cpp): what a person changes (libraries on or off,
// favourites, ignored tracks, marks for offline use, equaliser presets, alternate servers), the plays,
// and the queue of those changes for the server. Each write is one transaction, or one savepoint of
// the open batch. Every method throws StoreError when the store fails.

#include "Sorvel/model/Entities.h"
#include "Sorvel/model/StoreSection.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <vector>

namespace sorvel::model {

/// One download mark to set (a date) or clear (none).
struct DownloadMark {
    Entity entity;
    QString id;
    OptDate at;
};

class LocalEdits : private StoreSection {
public:
    void setLibraryEnabled(const QString& libraryId, bool enabled);
    /// Sets the favourite flag of a track or album and queues the matching remote event stamped
    /// `timestamp`, together. Returns false when no such row is stored.
    bool setFavorite(Entity entity, const QString& id, bool favorite, const QDateTime& timestamp);
    bool setIgnored(const QString& trackId, bool ignored);
    bool setAllowGroupingByMovement(const QString& albumId, bool allow);
    /// Marks (a date) or unmarks (none) an artist, album, playlist or track for offline use.
    bool setMarkedForDownload(Entity entity, const QString& id, const OptDate& at);
    /// Several marks in one transaction (an album's mark with its tracks' cleared, for one). Returns
    /// whether any row changed.
    bool setMarksForDownload(const std::vector<DownloadMark>& marks);
    /// One play past half the track: raises its play count, writes a history row with the play's source
    /// (the source's server id, or the genre's name) and queues a played event, together.
    /// `alreadyReported`: the server already counted the play from the live playback report.
    bool recordPlay(const QString& trackId, PlaybackHistory::Kind source, const OptText& sourceId, const QDateTime& timestamp,
                    bool alreadyReported = false);
    /// Queues moving a playlist entry to `position`.
    bool addMovePlaylistItemEvent(const QString& playlistId, const QString& entryId, qint64 position, const QDateTime& timestamp);

    // ---- The queue of changes for the server

    /// Pending remote events, oldest first.
    std::vector<RemoteEvent> pendingRemoteEvents();
    void markRemoteEventSynced(qint64 eventRowId, const QDateTime& synced);
    /// Drops a queued event that can never be sent. Returns false when there is no such row.
    bool deleteRemoteEvent(qint64 eventRowId);

    // ---- Presets and alternate servers (read through StoreReads)

    void saveEqualizerPreset(const EqualizerPreset& preset); // by id: insert or replace
    void deleteEqualizerPreset(const QUuid& id);
    /// Throws client::UserInfoInAddressError for an address with a user name or password.
    void addAlternateServer(const QUrl& url);
    void removeAlternateServer(qint64 rowId);

private:
    friend class Store;
    explicit LocalEdits(Store& store) : StoreSection{store} {}
};

} // namespace sorvel::model

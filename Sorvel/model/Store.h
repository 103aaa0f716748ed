#pragma once
// One connection to the store file, with every read and write the app makes. A Store is used by one
// thread at a time: the main thread uses PersistenceManager::store(), the sync engine and other workers
// open their own with PersistenceManager::openConnection() (the sync hands its connection to its writer
// thread while a listing is written). Each write runs in
// one short transaction; after it commits the store announces the tables it changed (see
// PersistenceManager::tablesChanged). Every method throws StoreError when the store fails. Its sections
// live in files of their own: the connection and batches (Store.cpp), the reads (StoreRead.cpp), the
// sync's writes (StoreSync.cpp), local changes (StoreLocal.cpp) and downloads (StoreDownloads.cpp).

#include "Sorvel/model/Entities.h"
#include "SorvelPlayer/SorvelPlayerItem.h"
#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/StoreChange.h"
#include "Sorvel/model/WriteTurns.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite
struct sqlite3;

namespace sorvel::model {

class WalCheckpointer;

// ---- What the sync writes: the server's values, already worked out. Every field is written on every
// upsert; an absent value clears what was stored, except that a row with a change still queued for the
// server keeps that change (see upsertAlbums, upsertTracks). Genres are keyed by their name trimmed and
// lower-cased; a genre row keeps the spelling (trimmed) of the first item that named it.

/// One download mark to set (a date) or clear (none).
struct DownloadMark {
    Entity entity;
    QString id;
    OptDate at;
};

struct LibraryUpsert {
    QString id;
    OptText name;
    OptText sortName;
};

struct ArtistUpsert {
    QString id;
    OptText name;
    OptText sortName;
    OptText sectionSortLetter;
    OptText primaryImageTag;
    OptText primaryImageBlurhash;
    OptText backdropImageTag;
    OptText backdropImageBlurhash;
    QStringList genres;
};

struct AlbumUpsert {
    QString id;
    OptText name;
    OptText albumArtist; // also picks the linked artist row (see upsertAlbums)
    OptText sortName;
    OptDate dateAdded;
    OptDate premiereDate;
    OptText primaryImageTag;
    OptText primaryImageBlurhash;
    bool isFavorite = false;
    qint64 releaseYear = 0;
    QStringList genres;
};

struct TrackUpsert {
    QString id;
    OptText name;
    OptText sortName;
    OptText sectionSortLetter;
    qint64 indexNumber = 0;
    qint64 discNumber = 1;
    qint64 durationInSeconds = 0;
    OptText albumId;
    bool isFavorite = false;
    OptDate dateAdded;
    QStringList tags;
    QStringList artistNames; // also picks the linked artist rows, in this order
    QString trackArtist;
    qint64 playCount = 0;
    std::optional<float> normalizationGain;
    std::optional<bool> hasLyrics; // none: the server did not say
    OptText primaryImageBlurhash;
    OptText primaryImageTag;
    qint64 bitrate = 0;
    QStringList genres;
    // The server sends container and codec only with a media source (and a stream); without one the
    // stored values stay.
    bool writeContainer = true;
    OptText container;
    bool writeCodec = true;
    OptText codec;
};

/// A page of tracks with what the store writes of them already encoded: their texts as UTF-8, their
/// lists as JSON and the hash of their own values. Made by encodeTrackPage on the thread that decodes
/// the page, so that the writer only binds them.
struct EncodedTrackPage {
    /// The columns written as text, in this order.
    enum Text {
        Id,
        Name,
        SortName,
        Tags,
        ArtistNames,
        TrackArtist,
        Blurhash,
        ImageTag,
        SectionLetter,
        Container,
        Codec,
        NameFolded,
        TextCount
    };
    struct Row {
        TrackUpsert track;
        std::array<std::optional<std::string>, TextCount> texts; // none: NULL
        qint64 valuesHash = 0;                                   // of the values that do not depend on other rows of the store
    };
    std::vector<Row> rows;
    QStringList ids;
    std::string idsJson;
    QStringList genres;      // every row's, in order
    bool repeatsIds = false; // an item is named more than once: its last values are the ones stored
};
EncodedTrackPage encodeTrackPage(std::vector<TrackUpsert> page);

struct TrackUpsertResult {
    /// Tracks whose album id names no stored album (they were stored without an album).
    std::vector<std::pair<QString, QString>> missingAlbums; // (track id, album id)
};

struct PlaylistUpsert {
    QString id;
    OptText name;
    OptText sortName;
    OptText primaryImageBlurhash;
    OptText primaryImageTag;
    OptDate dateAdded;
};

struct PlaylistEntryUpsert {
    QString entryId;
    QString trackId;
};

struct CollectionUpsert {
    QString id;
    OptText name;
    OptText sortName;
};

/// A file found in the downloads folder.
struct FoundDownload {
    QString trackId;
    QString format;
    QString relativePath;
    qint64 bytesWritten = 0;
};

class PersistenceManager;

/// One track of a list to play, as light as the queue needs it.
struct TrackQueueEntry {
    player::SorvelPlayerItem item;
    bool isIgnored = false;
};

class Store {
public:
    /// Opens a connection to an already migrated store file. `announce` receives the change of each
    /// committed write (PersistenceManager passes its own). Throws StoreError.
    Store(const QString& path, std::function<void(const StoreChange&)> announce);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // ---- Reads

    template <class T>
    std::vector<T> fetch(const FetchRequest& request);
    qint64 count(const FetchRequest& request);
    /// How many rows fetch() would give: the count with the request's offset and limit applied. A
    /// limited request stops counting at its limit, so "is there any" and "the first 32" stay cheap
    /// over large tables.
    qint64 countFetched(const FetchRequest& request);
    /// The primary keys of the request's rows, in its order (its offset and limit applied).
    std::vector<qint64> rowIds(const FetchRequest& request);
    /// What a play queue needs of the tracks of a track request, in its order: each track's player
    /// item and whether it is ignored, read without the rest of the track (a library-sized list reads
    /// many times faster).
    std::vector<TrackQueueEntry> queueEntries(const FetchRequest& request);

    std::vector<Library> libraries(); // by sort name
    std::optional<Library> library(const QString& id);
    /// Server ids of the enabled libraries, in store order; libraries without an id are left out.
    QStringList enabledLibraryIds();
    std::optional<Artist> artist(const QString& id, const std::optional<QString>& libraryId = std::nullopt);
    std::optional<Album> album(const QString& id);
    std::optional<Track> track(const QString& id);
    std::vector<Track> tracks(const QStringList& ids); // in no defined order
    std::vector<Album> albums(const QStringList& ids); // in no defined order
    /// The album's tracks by disc, then track number; ties keep store order.
    std::vector<Track> sortedTracks(const QString& albumId);
    std::optional<Genre> genre(const QString& name);
    QStringList genreNames(Entity entity, const QString& id); // of an artist, album or track
    std::optional<Playlist> playlist(const QString& id);
    std::vector<PlaylistItem> playlistItems(const QString& playlistId); // in playlist order
    std::optional<Collection> collection(const QString& id);
    std::vector<Album> collectionAlbums(const QString& collectionId);
    std::vector<PlaybackHistory> history(std::optional<qint64> limit = std::nullopt); // newest first

    // ---- Sync writes: one transaction per call, or one savepoint per call inside a batch. A row the
    // server sent unchanged since the last write of it (same values and same links) is only stamped.

    void upsertLibraries(const std::vector<LibraryUpsert>& libraries, const QDateTime& synced);
    /// Creates or refreshes one genre row per distinct key (see genreKey); new rows take the first spelling.
    void upsertGenres(const QStringList& names, const QDateTime& synced);
    /// One page of one library's artists; artists are kept per library. Throws StoreError when the
    /// library is not stored.
    void upsertArtists(const QString& libraryId, const std::vector<ArtistUpsert>& page, const QDateTime& synced);
    /// One page of albums, moved to `libraryId`. Each album links an artist row whose name equals one of
    /// the page's album-artist names exactly and matches its own ignoring case and accents: one of the
    /// album's own library first, then the oldest row. No album artist, or no match, clears the link.
    /// An album with a favourite change still queued for the server keeps its local flag.
    void upsertAlbums(const QString& libraryId, const std::vector<AlbumUpsert>& page, const QDateTime& synced);
    /// One page of tracks, moved to `libraryId`, linked to their album and, in order, to the artist rows
    /// named exactly by `artistNames` (the track's own library first, then the oldest row). Never
    /// touches isIgnored, markedForDownloadAt or the download; relinks a kept download of the same track.
    /// While remote events of a track are queued, it keeps its local favourite flag (after a favourite
    /// change) and its play count adds the queued plays the server has not counted yet.
    TrackUpsertResult upsertTracks(const QString& libraryId, const std::vector<TrackUpsert>& page, const QDateTime& synced);
    TrackUpsertResult upsertTracks(const QString& libraryId, const EncodedTrackPage& page, const QDateTime& synced);
    /// Writes the playlist and replaces its entries by those whose track is stored, numbered from 0.
    /// Returns the number of entries kept. A playlist stored exactly as given is only stamped: its rows
    /// stay and nothing is announced.
    qint64 replacePlaylist(const PlaylistUpsert& playlist, const std::vector<PlaylistEntryUpsert>& entries, const QDateTime& synced);
    struct StoredPlaylist {
        qint64 pk = 0;
        qint64 entries = 0;
    };
    /// The playlist's row and its number of entries when it and its entries are stored exactly as
    /// replacePlaylist would write them (and no move of them is queued); none otherwise. Reads only.
    std::optional<StoredPlaylist> unchangedPlaylist(const PlaylistUpsert& playlist, const std::vector<PlaylistEntryUpsert>& entries);
    /// Stamps the playlist rows `pks` as synced at `synced`, in one write that announces nothing.
    void stampPlaylists(const std::vector<qint64>& pks, const QDateTime& synced);
    /// Writes the collection and replaces its albums by the stored ones among `albumIds`.
    void replaceCollection(const CollectionUpsert& collection, const QStringList& albumIds, const QDateTime& synced);
    /// Several collections with their album ids, in one transaction.
    void replaceCollections(const std::vector<std::pair<CollectionUpsert, QStringList>>& collections, const QDateTime& synced);

    /// How many artists, albums or tracks of the library were synced at or after `since`.
    qint64 countSyncedSince(Entity entity, const QString& libraryId, const QDateTime& since);

    /// Deletes accepted remote events, then the artists, genres, albums, tracks, playlists, collections
    /// and libraries last synced strictly before `cutoff`; rows never synced stay. One transaction.
    void pruneExpiredRecords(const QDateTime& cutoff);
    /// The same for the listed entities only (plus accepted remote events), in the order above.
    void pruneExpiredRecords(const QDateTime& cutoff, const std::set<Entity>& entities);
    /// Moves the tracks and albums written since the last call into the name indexes (until then a
    /// search tests their names one by one). The track and album pages do it once enough rows wait;
    /// pruneExpiredRecords, at the end of a sync, does it always.
    void indexNames();
    /// Deletes the rows of a synced entity last synced strictly before `cutoff`; returns how many.
    qint64 pruneRecords(Entity entity, const QDateTime& cutoff);
    qint64 pruneRemoteEvents();
    /// Marks every track that has a download record for download at `at`; returns how many.
    qint64 markTracksWithDownloads(const QDateTime& at);

    // ---- Local changes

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
    /// Clears the track's mark and deletes its download record (when there is one), together.
    void unmarkAndRemoveDownload(const QString& trackId, std::optional<qint64> downloadRowId);
    /// One play past half the track: raises its play count, writes a history row with the play's source
    /// (the source's server id, or the genre's name) and queues a played event, together.
    /// `alreadyReported`: the server already counted the play from the live playback report.
    bool recordPlay(const QString& trackId, PlaybackHistory::Kind source, const OptText& sourceId, const QDateTime& timestamp,
                    bool alreadyReported = false);
    /// Drops a queued event that can never be sent. Returns false when there is no such row.
    bool deleteRemoteEvent(qint64 eventRowId);
    /// Queues moving a playlist entry to `position`.
    bool addMovePlaylistItemEvent(const QString& playlistId, const QString& entryId, qint64 position, const QDateTime& timestamp);

    /// Pending remote events, oldest first.
    std::vector<RemoteEvent> pendingRemoteEvents();
    void markRemoteEventSynced(qint64 eventRowId, const QDateTime& synced);

    // ---- Downloads (kept at sign-out)

    std::vector<TrackDownload> downloads();
    std::optional<TrackDownload> download(const QString& trackId);
    std::optional<TrackDownload> downloadByUrlHash(const QString& urlHash);
    /// Starts (or restarts) the track's download: its record, reused when it exists, becomes pending
    /// with the address, its hash and the format. Returns the record, or none when the track is not stored.
    std::optional<TrackDownload> startDownload(const QString& trackId, const QUrl& url, const QString& format);
    void finishDownload(qint64 downloadRowId, const QString& relativePath, qint64 bytesWritten);
    void failDownload(qint64 downloadRowId);
    void removeDownload(qint64 downloadRowId);
    /// For a file found in the downloads folder: a finished record for a track that has none, and the
    /// track marked for download at `at`. Returns false when the track is missing or has a record.
    bool addFoundDownload(const QString& trackId, const QString& format, const QString& relativePath, qint64 bytesWritten,
                          const QDateTime& at);
    /// The same for many files in one transaction; returns how many records were made.
    qint64 addFoundDownloads(const std::vector<FoundDownload>& files, const QDateTime& at);
    /// The track's finished file and its format, when the record is done and the file exists.
    std::optional<std::pair<QString, player::Format>> downloadedFile(const QString& trackId);

    // ---- Presets and alternate servers

    std::vector<EqualizerPreset> equalizerPresets();         // by name
    void saveEqualizerPreset(const EqualizerPreset& preset); // by id: insert or replace
    void deleteEqualizerPreset(const QUuid& id);
    std::vector<AlternateServer> alternateServers();
    /// Throws client::UserInfoInAddressError for an address with a user name or password.
    void addAlternateServer(const QUrl& url);
    void removeAlternateServer(qint64 rowId);

    // ---- Sign-out

    /// Removes everything of the signed-in account in one transaction: libraries, artists, albums,
    /// tracks, genres, playlists with their entries, collections with their albums, history, remote
    /// events and alternate servers. Keeps download records (relinked when their tracks return) and
    /// equaliser presets. Every live model resets.
    void deleteAll();

    // ---- Batches: the many writes of the sync in fewer transactions

    /// Starts a batch: the writes that follow share one transaction until commitBatch(), each still
    /// applied as a whole or not at all (a savepoint), and their changes are announced at the commit.
    /// Other connections wait for the commit to write: keep a batch short in time.
    /// `checkLinks` false leaves the links the writes make unchecked against their targets, for the
    /// sync's upserts of artists, albums and tracks: they link only rows read or written in the same
    /// transaction and delete nothing, and the checks would cost as much as the writes.
    void beginBatch(bool checkLinks = true);
    void commitBatch();
    /// Drops what the open batch wrote. Never throws.
    void rollbackBatch() noexcept;
    bool inBatch() const { return m_batch.has_value(); }
    /// For a load of tracks into a store that holds none: drops the secondary indexes of the tracks
    /// (trackLoadIndexes()) until buildTrackIndexes(), and returns whether it did. Outside a batch.
    bool deferTrackIndexesIfEmpty();
    /// Makes the indexes deferTrackIndexesIfEmpty() dropped, each from all rows at once.
    void buildTrackIndexes();

    /// After a sync: folds the write-ahead log into the store file and gives back the memory this
    /// connection can spare (page cache, freed heap). Logs nothing, throws nothing.
    void releaseMemory() noexcept;

    /// The raw connection, for benchmarks and tests that inspect the schema.
    SQLite::Database& database() { return *m_db; }
    /// How long a write waits for another connection's lock before it fails with "database is locked"
    /// (kBusyTimeoutMs unless set). A transaction of the search index's rebuild is waited for besides.
    void setBusyTimeout(int ms);
    static constexpr int kBusyTimeoutMs = 5000;

private:
    friend class StoreTransaction;
    SQLite::Statement& statement(const char* sql);
    void resetStatements() noexcept;
    void restoreLinkChecks() noexcept;
    template <class F>
    auto write(QSet<QString> tables, F&& body);
    qint64 libraryPk(const QString& id);
    QHash<QString, qint64> upsertGenreRows(const QStringList& names, const QDateTime& synced);
    void writeCollection(const CollectionUpsert& collection, const QStringList& albumIds, const QDateTime& synced);
    bool insertFoundDownload(const FoundDownload& file, const QDateTime& at);
    struct StoredRow {
        qint64 pk = 0;
        std::optional<qint64> hash; // of the values last written by the sync; none after a local change
    };
    /// The rows of `ids` already stored, by server id (the query binds the ids, then `library`, and
    /// selects id, pk, sync_hash).
    QHash<QString, StoredRow> existingRows(const char* sql, const QStringList& ids, std::optional<qint64> library = {});
    QHash<QString, StoredRow> existingRows(const char* sql, const std::string& idsJson, qsizetype count,
                                           std::optional<qint64> library = {});
    /// The row id of the item `id` just upserted (see existingRows).
    qint64 rowOf(QHash<QString, StoredRow>& existing, const QString& id, qint64 hash);
    /// Whether the row `id` holds exactly what the upsert with `hash` would write.
    static bool isUnchanged(const QHash<QString, StoredRow>& existing, const QString& id, qint64 hash);
    /// Stamps the rows `pks` of `table` as synced at `synced`, in one statement.
    void stampSynced(const char* sql, const std::vector<qint64>& pks, const QDateTime& synced);
    enum class LinkTable { ArtistGenres, AlbumGenres, TrackGenres, TrackArtists };
    /// Replaces every link of `owners` in `table` by `links` (owner, target, position), in two statements;
    /// only inserts them when `ownersHaveLinks` is false (rows just made).
    void replaceLinks(LinkTable table, const std::vector<qint64>& owners, const std::vector<std::array<qint64, 3>>& links,
                      bool ownersHaveLinks = true);

    std::unique_ptr<BusyHandler> m_busy; // before m_db: the connection uses it until it closes
    std::unique_ptr<SQLite::Database> m_db;
    std::unique_ptr<WalCheckpointer> m_checkpointer; // after m_db: it stops before the connection closes
    std::function<void(const StoreChange&)> m_announce;
    struct Batch {
        QSet<QString> tables;
        QHash<QString, qint64> genres; // genre rows already stamped in this batch, by key
        bool linksUnchecked = false;
    };
    std::optional<Batch> m_batch;
    std::unordered_map<const char*, std::unique_ptr<SQLite::Statement>> m_statements;
    // What track pages look up about their albums and artists, kept from page to page: pages sorted by
    // track name name a different album and artist on nearly every row. Any write but a track upsert,
    // on this connection or another (PRAGMA data_version), clears it; it is bounded in size.
    struct AlbumKeys {
        qint64 pk = 0;
        OptText sortName; // for the row hash
        // As bound: every track of the album binds them.
        std::optional<std::string> sortNameUtf8;
        std::optional<std::string> artistSortNameUtf8;
        std::optional<qint64> releaseYear;
        std::optional<qint64> premiereDate;
        std::optional<qint64> dateAdded;
    };
    struct TrackKeys {
        qint64 dataVersion = -1;
        QHash<QString, std::optional<AlbumKeys>> albums;              // by album id; none: no such album
        QHash<qint64, QHash<QString, std::optional<qint64>>> artists; // by library, then exact name
    };
    TrackKeys m_trackKeys;
    bool m_keepTrackKeys = false;    // set by the track upsert around its own write
    bool m_namesWaitForLoad = false; // a load into an empty store indexes its track names at its end
    void checkTrackKeys();
};

extern template std::vector<Library> Store::fetch<Library>(const FetchRequest&);
extern template std::vector<Artist> Store::fetch<Artist>(const FetchRequest&);
extern template std::vector<Album> Store::fetch<Album>(const FetchRequest&);
extern template std::vector<Track> Store::fetch<Track>(const FetchRequest&);
extern template std::vector<Genre> Store::fetch<Genre>(const FetchRequest&);
extern template std::vector<Playlist> Store::fetch<Playlist>(const FetchRequest&);
extern template std::vector<PlaylistItem> Store::fetch<PlaylistItem>(const FetchRequest&);
extern template std::vector<Collection> Store::fetch<Collection>(const FetchRequest&);
extern template std::vector<TrackDownload> Store::fetch<TrackDownload>(const FetchRequest&);
extern template std::vector<PlaybackHistory> Store::fetch<PlaybackHistory>(const FetchRequest&);
extern template std::vector<RemoteEvent> Store::fetch<RemoteEvent>(const FetchRequest&);
extern template std::vector<EqualizerPreset> Store::fetch<EqualizerPreset>(const FetchRequest&);
extern template std::vector<AlternateServer> Store::fetch<AlternateServer>(const FetchRequest&);

/// A batch that is rolled back unless committed. Sync thread of its store.
class StoreBatch {
public:
    explicit StoreBatch(Store& store, bool checkLinks = true) : m_store{store}, m_checkLinks{checkLinks}
    {
        store.beginBatch(checkLinks);
    }
    ~StoreBatch()
    {
        if (m_store.inBatch())
            m_store.rollbackBatch();
    }
    StoreBatch(const StoreBatch&) = delete;
    StoreBatch& operator=(const StoreBatch&) = delete;
    void commit() { m_store.commitBatch(); }
    /// Commits what was written so far and goes on in a new batch.
    void commitAndContinue()
    {
        m_store.commitBatch();
        m_store.beginBatch(m_checkLinks);
    }

private:
    Store& m_store;
    bool m_checkLinks;
};

/// A load of tracks: while the store holds no tracks when it begins, their secondary indexes are
/// made once at finish(), not row by row. Gone unfinished (a failed or cancelled load), it makes them
/// too, quietly; an index it could not make is made at the store's next opening.
class TrackLoad {
public:
    explicit TrackLoad(Store& store) : m_store{store}, m_deferred{store.deferTrackIndexesIfEmpty()} {}
    ~TrackLoad()
    {
        try {
            finish();
        } catch (...) {
        }
    }
    TrackLoad(const TrackLoad&) = delete;
    TrackLoad& operator=(const TrackLoad&) = delete;
    void finish()
    {
        if (std::exchange(m_deferred, false))
            m_store.buildTrackIndexes();
    }
    bool deferred() const { return m_deferred; }

private:
    Store& m_store;
    bool m_deferred;
};

/// Genre names as the store keys them: trimmed of white space, lower-cased.
QString genreKey(const QString& name);
/// Text compared ignoring letter case and accents.
QString foldedForMatch(const QString& text);
/// Adds the SQL function sorvel_fold(text) (foldedForMatch) to a connection; every Store has it.
void registerFoldFunction(sqlite3* db);

} // namespace sorvel::model

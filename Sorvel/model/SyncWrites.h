#pragma once
// The writes of the library sync (StoreSync.cpp): pages of server items upserted by key, playlists
// and collections replaced whole, pruning, and the loads of tracks into an empty store. One
// transaction per call, or one savepoint per call inside a batch. A row the server sent unchanged
// since the last write of it (same values and same links) is only stamped. Every method throws
// StoreError when the store fails.

#include "Sorvel/model/Entities.h"
#include "Sorvel/model/StoreSection.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sorvel::model {

// What the sync writes: the server's values, already worked out. Every field is written on every
// upsert; an absent value clears what was stored, except that a row with a change still queued for the
// server keeps that change (see upsertAlbums, upsertTracks). Genres are keyed by their name trimmed and
// lower-cased; a genre row keeps the spelling (trimmed) of the first item that named it.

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

class SyncWrites : private StoreSection {
public:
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

    /// For a load of tracks into a store that holds none: drops the secondary indexes of the tracks
    /// (trackLoadIndexes()) until buildTrackIndexes(), and returns whether it did. Outside a batch.
    bool deferTrackIndexesIfEmpty();
    /// Makes the indexes deferTrackIndexesIfEmpty() dropped, each from all rows at once.
    void buildTrackIndexes();

private:
    friend class Store;
    explicit SyncWrites(Store& store) : StoreSection{store} {}

    qint64 libraryPk(const QString& id);
    QHash<QString, qint64> upsertGenreRows(const QStringList& names, const QDateTime& synced);
    void writeCollection(const CollectionUpsert& collection, const QStringList& albumIds, const QDateTime& synced);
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
    /// Every write of the store begins with it: any but a track upsert's own forgets the track keys.
    void writeBegins()
    {
        if (!m_keepTrackKeys)
            m_trackKeys = {};
    }
};

} // namespace sorvel::model

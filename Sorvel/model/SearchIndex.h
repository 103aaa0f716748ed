#pragma once
// The desktop search index in the store: every album and artist (with a name), track of the enabled
// libraries and every playlist, with the texts the desktop search matches and shows. rebuild() replaces
// the whole index in one transaction, so readers see the old index or the new one, never an empty one
// in between. The search helper reads it over a read-only connection; nothing here writes elsewhere.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace SQLite { class Database; }

namespace sorvel::model::search_index {

/// One indexed item, as the search helper shows it.
struct Item {
    QString uid;          // "album:a1", "track:t1:a1", "track:t1:"
    QString kind;         // "album", "artist", "track", "playlist"
    QString itemId;
    QString title;
    std::optional<QString> description;   // "Album", "Artist", "Playlist"; none for tracks
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<qint64> rankingHint;
    std::optional<qint64> duration;
    std::optional<qint64> playCount;
    std::optional<qint64> trackNumber;
    std::optional<qint64> addedDate;      // ms since the epoch
    std::optional<QString> relatedUid;
    std::optional<QString> imageItemId;   // the item whose primary image shows it, with its tag
    std::optional<QString> imageTag;
    QStringList keywords;
};

/// What a rebuild did.
struct RebuildResult {
    qint64 items = 0;
    QStringList skippedIds;   // ids with ":" or not shaped like server ids
};

/// Whether `id` can stand in an identifier: 1 to 64 letters, digits and "-" (as server ids are).
bool isIndexableId(const QString& id);

/// Replaces the index by the store's current content: albums, artists with albums and tracks of the
/// libraries `enabledLibraryIds`, and every playlist. One transaction on `db` (a worker's own
/// connection); throws SQLite::Exception when the store fails, leaving the old index.
RebuildResult rebuild(SQLite::Database& db, const QStringList& enabledLibraryIds);
/// The same, unless the indexed rows and the enabled libraries are what the index was last built from
/// (then none, and nothing is written). What a local favourite or play changes counts too.
std::optional<RebuildResult> rebuildIfChanged(SQLite::Database& db, const QStringList& enabledLibraryIds);

/// Text at most this long is searched; longer text finds nothing.
inline constexpr int kMaxQueryLength = 200;
inline constexpr int kMaxResults = 50;

/// The uids of the items whose texts hold every term as a word prefix, favourites first, then by
/// relevance; at most `limit`. Terms shorter than two characters in all find nothing.
QStringList query(SQLite::Database& db, const QStringList& terms, int limit = kMaxResults);

/// The items of `uids` that are indexed, in the order asked.
std::vector<Item> items(SQLite::Database& db, const QStringList& uids);

} // namespace sorvel::model::search_index

#pragma once
// The desktop search index in the store: every album and artist (with a name), track of the enabled
// libraries and every playlist, with the texts the desktop search matches and shows. rebuild() brings
// the index to the store's content in short transactions, so the store's other writers wait for one
// of them at most, never for the whole rebuild: each item is replaced in place, so a reader finds every
// item once, with its old texts or its new ones, and never an empty index. The search helper reads it
// over a read-only connection; nothing here writes elsewhere.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include <memory>

namespace SQLite {
class Database;
}

namespace sorvel::model {
class Store;
class WriteTurns;
} // namespace sorvel::model

namespace sorvel::model::search_index {

/// One indexed item, as the search helper shows it.
struct Item {
    QString uid;  // "album:a1", "track:t1:a1", "track:t1:"
    QString kind; // "album", "artist", "track", "playlist"
    QString itemId;
    QString title;
    std::optional<QString> description; // "Album", "Artist", "Playlist"; none for tracks
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<qint64> rankingHint;
    std::optional<qint64> duration;
    std::optional<qint64> playCount;
    std::optional<qint64> trackNumber;
    std::optional<qint64> addedDate; // ms since the epoch
    std::optional<QString> relatedUid;
    std::optional<QString> imageItemId; // the item whose primary image shows it, with its tag
    std::optional<QString> imageTag;
    QStringList keywords;

    bool operator==(const Item&) const = default;
};

/// What a rebuild did.
struct RebuildResult {
    qint64 items = 0;   // what the index holds now
    qint64 written = 0; // of those, new or changed ones
    qint64 removed = 0; // items no longer in the store, taken out
    int transactions = 0;
    QStringList skippedIds; // ids with ":" or not shaped like server ids
};

/// Source rows read and written by one transaction of a rebuild: a few milliseconds of writing.
inline constexpr int kRowsPerTransaction = 1000;

struct RebuildOptions {
    int rowsPerTransaction = kRowsPerTransaction;
    /// Called on the rebuilding thread after each transaction but the last commits, when the rebuild
    /// holds nothing open. What it throws stops the rebuild, as a failing store would.
    std::function<void()> betweenTransactions;
    /// Called on the rebuilding thread inside each transaction (numbered from 0) once it holds the
    /// write lock, before it writes anything. What it throws stops the rebuild.
    std::function<void(int)> duringTransaction;
    /// The write turns of the store's connections (Store::writeTurns()), which the rebuild lets go
    /// before each of its transactions. The overloads taking a Store pass that store's; with none,
    /// the rebuild takes turns with no other writer.
    WriteTurns* turns = nullptr;
};

/// Whether `id` can stand in an identifier: 1 to 64 letters, digits and "-" (as server ids are).
bool isIndexableId(const QString& id);

/// Brings the index to the store's current content: albums, artists with albums and tracks of the
/// libraries `enabledLibraryIds`, and every playlist, on `db` (a worker's own connection). Items are
/// added and replaced as the store's rows are read, those no longer there taken out at the end; the
/// fingerprint of what the index was built from is written last, with the last transaction. Throws
/// SQLite::Exception when the store fails (std::runtime_error when the index was emptied or another
/// rebuild began meanwhile): the index stays consistent, part old and part new, without a fingerprint,
/// so the next rebuildIfChanged() builds it again.
RebuildResult rebuild(SQLite::Database& db, const QStringList& enabledLibraryIds, const RebuildOptions& options = {});
/// The same, unless the indexed rows and the enabled libraries are what the index was last built from
/// (then none, and nothing is written). What a local favourite or play changes counts too. The
/// fingerprint is taken before the rebuild reads anything: a store changed meanwhile is built again
/// by the next call.
std::optional<RebuildResult> rebuildIfChanged(SQLite::Database& db, const QStringList& enabledLibraryIds,
                                              const RebuildOptions& options = {});

/// The same through a store connection (a worker's own).
std::optional<RebuildResult> rebuildIfChanged(Store& store, const QStringList& enabledLibraryIds, const RebuildOptions& options = {});
/// How many items the index holds.
qint64 itemCount(Store& store);

/// Text at most this long is searched; longer text finds nothing.
inline constexpr int kMaxQueryLength = 200;
inline constexpr int kMaxResults = 50;

/// The uids of the items whose texts hold every term as a word prefix, favourites first, then by
/// relevance; at most `limit`. Terms shorter than two characters in all find nothing.
QStringList query(SQLite::Database& db, const QStringList& terms, int limit = kMaxResults);

/// The items of `uids` that are indexed, in the order asked.
std::vector<Item> items(SQLite::Database& db, const QStringList& uids);

/// The search helper's read-only view of the index in the store file at `path`, opened at its first
/// question and kept (the store may appear after the helper started). Each question throws when the
/// store cannot be read (an older schema has no index yet).
class Reader {
public:
    explicit Reader(QString path);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    /// Whether the store file could be opened; false while there is none. Prints why it cannot be
    /// read to the standard error once per attempt.
    bool open();
    QStringList query(const QStringList& terms, int limit = kMaxResults);
    std::vector<Item> items(const QStringList& uids);

private:
    QString m_path;
    std::unique_ptr<SQLite::Database> m_db;
};

} // namespace sorvel::model::search_index

#pragma once
// One connection to the store file, with every read and write the app makes. A Store is used by one
// thread at a time: the main thread uses PersistenceManager::store(), the sync engine and other workers
// open their own with PersistenceManager::openConnection() (the sync hands its connection to its writer
// thread while a listing is written). Each write runs in one short transaction; after it commits the
// store announces the tables it changed (see PersistenceManager::tablesChanged). The Store opens the
// connection and keeps its batches and the sign-out wipe (Store.cpp); its reads and writes are in
// sections that share the connection, each with a header and a file of its own: reads()
// (StoreRead.cpp), syncWrites() (StoreSync.cpp), localEdits() (StoreLocal.cpp) and downloadRecords()
// (StoreDownloads.cpp). Every method throws StoreError when the store fails.

#include "Sorvel/model/DownloadRecords.h"
#include "Sorvel/model/LocalEdits.h"
#include "Sorvel/model/StoreChange.h"
#include "Sorvel/model/StoreReads.h"
#include "Sorvel/model/SyncWrites.h"
#include "Sorvel/model/WriteTurns.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite
struct sqlite3;

namespace sorvel::model {

class WalCheckpointer;

class Store {
public:
    /// Opens a connection to an already migrated store file. `announce` receives the change of each
    /// committed write (PersistenceManager passes its own). `turns` are shared by every connection
    /// to the file (PersistenceManager passes its own); without them the connection has turns of its
    /// own. Throws StoreError.
    Store(const QString& path, std::function<void(const StoreChange&)> announce, std::shared_ptr<WriteTurns> turns = {});
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // ---- The sections

    StoreReads& reads() { return m_reads; }
    SyncWrites& syncWrites() { return m_syncWrites; }
    LocalEdits& localEdits() { return m_localEdits; }
    DownloadRecords& downloadRecords() { return m_downloadRecords; }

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

    /// After a sync: folds the write-ahead log into the store file and gives back the memory this
    /// connection can spare (page cache, freed heap). Logs nothing, throws nothing.
    void releaseMemory() noexcept;

    /// The raw connection, for benchmarks and tests that inspect the schema.
    SQLite::Database& database() { return *m_db; }
    /// How long a write waits for another connection's lock before it fails with "database is locked"
    /// (kBusyTimeoutMs unless set). A transaction of the search index's rebuild is waited for besides.
    void setBusyTimeout(int ms);
    static constexpr int kBusyTimeoutMs = 5000;
    /// Who writes next among the connections to this file and the search index's rebuild.
    WriteTurns& writeTurns() { return *m_turns; }

private:
    friend class StoreSection;
    friend class SyncWrites; // for the genre rows a batch has stamped
    SQLite::Statement& statement(const char* sql);
    void resetStatements() noexcept;
    void restoreLinkChecks() noexcept;
    template <class F>
    auto write(QSet<QString> tables, F&& body);

    std::shared_ptr<WriteTurns> m_turns;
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
    StoreReads m_reads{*this};
    SyncWrites m_syncWrites{*this};
    LocalEdits m_localEdits{*this};
    DownloadRecords m_downloadRecords{*this};
};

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
    explicit TrackLoad(Store& store) : m_store{store}, m_deferred{store.syncWrites().deferTrackIndexesIfEmpty()} {}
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
            m_store.syncWrites().buildTrackIndexes();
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

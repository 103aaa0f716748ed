#pragma once
// Owner of the store file: opens and migrates it once, hands out connections, and announces every
// committed write to the main thread so that live models re-run their queries.

#include "Sorvel/model/Store.h"
#include "Sorvel/model/StoreChange.h"

#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace sorvel::model {

class PersistenceManager : public QObject {
    Q_OBJECT
public:
    /// Opens the store at `path` (creating its folder and file when missing) and migrates it. Main
    /// thread. Throws StoreError with the reason when the store cannot be opened or is newer than this build.
    explicit PersistenceManager(const QString& path, QObject* parent = nullptr);
    ~PersistenceManager() override;

    /// Where the app keeps its store: <data>/Sorvel/Sorvel.sqlite.
    static QString defaultPath();
    const QString& path() const { return m_path; }

    /// The main thread's connection. Main thread only.
    Store& store() { return *m_main; }

    /// A new connection for another thread; the caller owns it and uses it on one thread only. Its
    /// writes are announced like the main connection's. Thread-safe.
    std::unique_ptr<Store> openConnection();

    /// Sign-out: everything of the account goes, in one transaction (see Store::deleteAll). Main thread.
    void deleteAll() { m_main->deleteAll(); }

    /// For a store that cannot be wiped: closes the main connection, deletes the file with its log,
    /// makes a new empty store at the same path and resets every live model. Main thread; connections
    /// from openConnection() must be closed first. Throws StoreError.
    void recreate();

    /// Collects `change` for tablesChanged(). Thread-safe. Changes that arrive close together (a sync
    /// committing page after page) are delivered together, at most every kAnnounceIntervalMs.
    void announce(const StoreChange& change);

    static constexpr int kAnnounceIntervalMs = 200;

    /// Delivers the collected changes now (shutdown, tests). Main thread.
    void flushChanges();

    /// Turns a library on or off for every screen, then emits activeLibrariesChanged(). Main thread.
    /// Throws StoreError and emits nothing when the flag cannot be stored.
    void setLibraryEnabled(const QString& libraryId, bool enabled);

signals:
    /// A write committed; always delivered queued, on the main thread.
    void tablesChanged(const sorvel::model::StoreChange& change);
    /// The set of enabled libraries changed: what is scoped to them reads it again. Main thread.
    void activeLibrariesChanged();

private:
    std::unique_ptr<Store> makeConnection();

    QString m_path;
    // One per store file: every connection and the index rebuild take their write turns here.
    std::shared_ptr<WriteTurns> m_turns = std::make_shared<WriteTurns>();
    std::unique_ptr<Store> m_main;
    std::mutex m_pendingMutex;
    std::optional<StoreChange> m_pending; // guarded by m_pendingMutex
    qint64 m_lastDelivery = 0;            // main thread only: ms since the epoch
};

} // namespace sorvel::model

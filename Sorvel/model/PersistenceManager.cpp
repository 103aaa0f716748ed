/*
 * Opens the store file, brings its schema and indexes up to date, and turns committed writes into
 * main-thread signals. Connections made here report their writes to announce(), which merges them
 * into one pending change under a mutex and queues a delivery; flushChanges() takes that change
 * and emits it. A pending change doubles as the sign that a delivery is already on its way.
 */
#include "Sorvel/model/PersistenceManager.h"

#include "Sorvel/model/Locations.h"
#include "Sorvel/model/Schema.h"
#include "Sorvel/model/StoreError.h"
#include "SorvelLog/Handoff.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QFileInfo>
#include <QDateTime>
#include <QFile>
#include <QTimer>

namespace sorvel::model {

PersistenceManager::PersistenceManager(const QString& path, QObject* parent) : QObject(parent), m_path(path)
{
    qRegisterMetaType<sorvel::model::StoreChange>();
    const QString folder = QFileInfo{path}.absolutePath();
    if (!QDir{}.mkpath(folder))
        throw StoreError("cannot create the folder " + folder.toStdString());
    m_main = makeConnection();
    // Migration comes first: it also registers the SQL functions and the collation on this
    // connection, which the two index steps below need for tracks_name_locale.
    migrate(m_main->database());
    restoreTrackLoadIndexes(m_main->database());
    reindexForLocale(m_main->database());
}

PersistenceManager::~PersistenceManager() = default;

QString PersistenceManager::defaultPath()
{
    return FileManager::storeFile().value_or(QDir::homePath() + QStringLiteral("/.local/share/Sorvel/Sorvel.sqlite"));
}

std::unique_ptr<Store> PersistenceManager::makeConnection()
{
    // Connections must not outlive the manager, which lives for the whole run.
    return std::make_unique<Store>(
        m_path, [this](const StoreChange& change) { announce(change); }, m_turns);
}

std::unique_ptr<Store> PersistenceManager::openConnection() { return makeConnection(); }

void PersistenceManager::recreate()
{
    // The connection closes before its database, write-ahead log and shared-memory files are
    // removed from under it.
    m_main.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QString file = m_path + QLatin1String(suffix);
        if (QFileInfo::exists(file) && !QFile::remove(file))
            throw StoreError("cannot remove " + file.toStdString());
    }
    m_main = makeConnection();
    migrate(m_main->database());
    restoreTrackLoadIndexes(m_main->database());
    reindexForLocale(m_main->database());
    announce(StoreChange{{}, true});
}

void PersistenceManager::announce(const StoreChange& change)
{
    std::lock_guard lock{m_pendingMutex};
    // The waiting change already has a delivery scheduled, so merging is enough; a reset from
    // either side stays set.
    if (m_pending) {
        m_pending->tables.unite(change.tables);
        m_pending->reset = m_pending->reset || change.reset;
        return;
    }
    m_pending = change;
    // Always queued, also from the main thread, so no model re-runs inside a writer's call.
    postTo(
        this,
        [this] {
            // With the last delivery 50 ms ago, the timer waits the remaining 150 ms.
            const qint64 since = QDateTime::currentMSecsSinceEpoch() - m_lastDelivery;
            if (since >= kAnnounceIntervalMs)
                flushChanges();
            else
                QTimer::singleShot(int(kAnnounceIntervalMs - since), this, &PersistenceManager::flushChanges);
        },
        Qt::QueuedConnection);
}

void PersistenceManager::setLibraryEnabled(const QString& libraryId, bool enabled)
{
    m_main->localEdits().setLibraryEnabled(libraryId, enabled);
    emit activeLibrariesChanged();
}

void PersistenceManager::flushChanges()
{
    StoreChange change;
    {
        std::lock_guard lock{m_pendingMutex};
        // An earlier flush may have taken the change before a queued delivery arrives.
        if (!m_pending)
            return;
        // Taken under the lock but emitted after its release: a slot that writes would enter
        // announce() and lock the same mutex again.
        change = std::move(*m_pending);
        m_pending.reset();
    }
    m_lastDelivery = QDateTime::currentMSecsSinceEpoch();
    emit tablesChanged(change);
}

} // namespace sorvel::model

/*
 * Starts and stops the reader thread and holds the one store connection, which the first read
 * opens on that thread and later reads reuse.
 */
#include "Sorvel/tracks/StoreReader.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"
#include "SorvelLog/Log.h"

namespace sorvel::tracks {

StoreReader::StoreReader(model::PersistenceManager& persistence, const QString& threadName) : m_persistence(persistence)
{
    m_thread.setObjectName(threadName);
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

StoreReader::~StoreReader()
{
    // Cancelling first turns pending results stale; deleting the context must follow wait(), as
    // its thread may still be using it until then.
    cancel();
    m_thread.quit();
    m_thread.wait();
    delete m_context;
    m_store.reset(); // the connection is closed here, after its thread ended
}

void StoreReader::logFailure(const std::exception& e)
{
    static const auto logger = sorvel::log::logger("StoreReader");
    logger->error("Failed to load data, error={}", e.what());
}

model::Store& StoreReader::store()
{
    if (!m_store)
        m_store = m_persistence.openConnection();
    return *m_store;
}

} // namespace sorvel::tracks

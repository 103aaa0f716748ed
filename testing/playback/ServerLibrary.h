#pragma once
// A signed-in account on the test server with its tracks copied into a fresh store: what the download
// manager, the caches and the playback coordinator need of a session, without the session itself.

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "testing/TestServerProcess.h"
#include "server-client/Client.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace sorvel::playback::testing {

class ServerLibrary {
public:
    /// Starts the server with `arguments`, signs in as demo/demo and stores every track of the server in
    /// a store below `folder`. Check ready() before use.
    ServerLibrary(const QString& folder, QStringList arguments);

    bool ready() const { return m_ready; }
    sorvel::testing::TestServerProcess& server() { return *m_server; }
    client::Client& client() { return *m_client; }
    model::PersistenceManager& persistence() { return *m_persistence; }
    model::Store& store() { return m_persistence->store(); }
    model::Settings& settings() { return *m_settings; }
    /// The server's track ids in its own order.
    const QStringList& trackIds() const { return m_trackIds; }
    /// The server's full JSON of an item.
    QJsonObject item(const QString& id);
    /// The requests received for `path` so far.
    int requestCount(const QString& path) const;

private:
    std::unique_ptr<sorvel::testing::TestServerProcess> m_server;
    std::unique_ptr<client::Client> m_client;
    std::unique_ptr<model::PersistenceManager> m_persistence;
    std::unique_ptr<model::Settings> m_settings;
    QStringList m_trackIds;
    bool m_ready = false;
};

} // namespace sorvel::playback::testing

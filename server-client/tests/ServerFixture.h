#pragma once
// A test server over loopback and a signed-in Client for it, with helpers that read the server's
// request log.

#include "testing/AwaitTask.h"
#include "server-client/Client.h"
#include "testing/TestServerProcess.h"

#include <gtest/gtest.h>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QJsonObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace sorvel::client::testing {

using sorvel::testing::awaitTask;

inline const QUuid kDeviceId{QStringLiteral("{6f1e2c3a-0b4d-4e5f-8a9b-0c1d2e3f4a5b}")};

/// The query of a logged request as "Name=Value" items, "Name" alone for a valueless item.
inline QStringList queryOf(const QJsonObject& request)
{
    QStringList out;
    for (const QJsonValue pair : request.value("query").toArray()) {
        const QJsonArray item = pair.toArray();
        out << (item.at(1).isNull() ? item.at(0).toString() : item.at(0).toString() + "=" + item.at(1).toString());
    }
    return out;
}

/// A header of a logged request, by name in any case; none when absent.
inline std::optional<QString> headerOf(const QJsonObject& request, const QString& name)
{
    const QJsonObject headers = request.value("headers").toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    return std::nullopt;
}

class ServerFixture {
public:
    explicit ServerFixture(QStringList arguments = {}) : m_server{std::make_unique<sorvel::testing::TestServerProcess>(arguments)}
    {
        if (!m_server->started())
            return;
        const QJsonObject token = m_server->control("/__control/token", QJsonObject{{"deviceId", kDeviceId.toString()}});
        m_client = std::make_unique<Client>(
            Credentials{token.value("AccessToken").toString(), m_server->url(), token.value("UserId").toString()}, kDeviceId);
    }

    bool started() const { return m_server->started() && m_client; }
    sorvel::testing::TestServerProcess& server() { return *m_server; }
    Client& client() { return *m_client; }
    QString userId() const { return m_client->credentials().userId; }

    /// The last request the server received for `path`; an empty object when there was none.
    QJsonObject last(const QString& path) const
    {
        const auto all = m_server->requests(path);
        return all.empty() ? QJsonObject{} : all.back();
    }
    std::size_t count(const QString& path) const { return m_server->requests(path).size(); }

    /// Identifiers of the server's items of `type` ("Audio", "MusicAlbum", "Playlist", "BoxSet", "library").
    QStringList ids(const QString& type)
    {
        QStringList out;
        for (const QJsonValue id : m_server->control("/__control/items/ids", QJsonObject{{"type", type}}).value("Ids").toArray())
            out << id.toString();
        return out;
    }

    /// The first music library's identifier.
    QString musicLibrary()
    {
        const auto views = awaitTask(m_client->userViews());
        return views.items.empty() ? QString{} : views.items.front().id;
    }

    void fault(const QJsonObject& rule) { m_server->control("/__control/fault", rule); }

private:
    std::unique_ptr<sorvel::testing::TestServerProcess> m_server;
    std::unique_ptr<Client> m_client;
};

} // namespace sorvel::client::testing

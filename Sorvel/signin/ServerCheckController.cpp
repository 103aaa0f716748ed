/*
 * Keeps the typed protocol and host in step with the URL they form, and runs the check of that URL
 * as a coroutine. Both setters go through rebuild(), which replaces the URL and the refusal
 * together. While m_checking is true the setters and a second check do nothing. The coroutine
 * holds a QPointer to its controller and tests it before touching members after a suspension.
 */
#include "Sorvel/signin/ServerCheckController.h"

#include "SorvelLog/UserMessage.h"
#include "SorvelLog/Log.h"
#include "server-client/Client.h"

#include <QPointer>

namespace sorvel::signin {

ServerCheckController::ServerCheckController(QUuid deviceId, QObject* parent)
    : QObject{parent}
    , m_deviceId{deviceId}
    , m_log{log::logger("ServerView")}
{
}

ServerCheckController::~ServerCheckController() = default;

void ServerCheckController::setProtocol(const QString& protocol)
{
    const auto parsed = urlProtocolFromRaw(protocol);
    if (!parsed || m_checking)
        return;
    m_protocol = *parsed;
    rebuild();
}

void ServerCheckController::setHost(const QString& host)
{
    if (m_checking)
        return;
    m_host = host;
    rebuild();
}

void ServerCheckController::rebuild()
{
    const ServerAddress address = buildServerUrl(m_protocol, m_host);
    if (address.typedProtocol) {
        // A pasted "https://host": the menu takes the scheme and the field keeps the rest.
        m_protocol = *address.typedProtocol;
        m_host = m_host.trimmed().mid(toRaw(m_protocol).size() + 3);
    }
    m_url = address.url;
    m_refusal = address.refusal;
    emit addressChanged();
    emit stateChanged();
}

void ServerCheckController::setChecking(bool checking)
{
    if (m_checking == checking)
        return;
    m_checking = checking;
    emit stateChanged();
}

void ServerCheckController::check()
{
    if (!m_url || m_checking)
        return;
    // The lambda captures nothing. Its parameters are copied into the coroutine frame and so
    // outlive this call.
    [](QPointer<ServerCheckController> self, QUrl url) -> QCoro::Task<> { co_await self->checkServer(std::move(url)); }(this, *m_url);
}

void ServerCheckController::clearError()
{
    if (m_errorText.isEmpty())
        return;
    m_errorText.clear();
    emit stateChanged();
}

QCoro::Task<> ServerCheckController::checkServer(QUrl url)
{
    if (m_checking)
        co_return;
    setChecking(true);
    QPointer<ServerCheckController> self{this};
    // Local copies, because the controller may be destroyed during an await and a failure is
    // logged before self is tested.
    const QUuid deviceId = m_deviceId;
    const auto log = m_log;
    client::SystemInfoPublicResponse info;
    try {
        info = co_await client::Client::systemInfo(url, deviceId);
    } catch (const std::exception& e) {
        log->error("Failed to check server, error={}", e.what());
        if (!self)
            co_return;
        m_errorText = userMessage(e);
        setChecking(false);
        emit stateChanged();
        co_return;
    }
    bool quickConnect = false;
    try {
        quickConnect = co_await client::Client::isQuickConnectEnabled(url);
    } catch (const std::exception&) {
        // A server without the probe signs in by password alone.
    }
    if (!self)
        co_return;
    m_foundInfo = info;
    // A slot may delete the controller, hence the new test of self afterwards.
    emit serverFound(url, quickConnect);
    if (self)
        setChecking(false);
}

} // namespace sorvel::signin

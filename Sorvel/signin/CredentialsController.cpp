/*
 * Lets a password request and a Quick Connect run compete for one sign-in. Both end in finish(),
 * where m_done lets the first through and turns the other away. The password path is a coroutine
 * that may resume after the page is gone, so it looks at its QPointer before it touches a member.
 */
#include "Sorvel/signin/CredentialsController.h"

#include "Sorvel/model/Settings.h"
#include "SorvelLog/UserMessage.h"
#include "SorvelLog/Log.h"
#include "server-client/Client.h"

#include <QCoreApplication>
#include <QPointer>

namespace sorvel::signin {

QString credentialsTitle(const QUrl& serverUrl)
{
    return QCoreApplication::translate("CredentialsView", "Sign in to %1").arg(serverUrl.host(QUrl::FullyEncoded).toLower());
}

// m_quickConnect is built from the member m_serverUrl because the parameter has been moved from by
// then; this relies on m_serverUrl being declared first.
CredentialsController::CredentialsController(model::Settings& settings, QUuid deviceId, QUrl serverUrl, bool quickConnectEnabled,
                                             QObject* parent)
    : QObject{parent}
    , m_settings{settings}
    , m_deviceId{deviceId}
    , m_serverUrl{std::move(serverUrl)}
    , m_quickConnect{std::make_unique<QuickConnectController>(m_serverUrl, deviceId, quickConnectEnabled)}
{
    connect(m_quickConnect.get(), &QuickConnectController::signedIn, this, &CredentialsController::finish);
}

CredentialsController::~CredentialsController() = default;

void CredentialsController::setUsername(const QString& username)
{
    // Edits are ignored during a check, so the fields keep what was sent.
    if (m_username == username || m_checking)
        return;
    m_username = username;
    emit changed();
}

void CredentialsController::setPassword(const QString& password)
{
    if (m_password == password || m_checking)
        return;
    m_password = password;
    emit changed();
}

void CredentialsController::clearError()
{
    if (m_errorText.isEmpty())
        return;
    m_errorText.clear();
    emit changed();
}

void CredentialsController::signIn()
{
    if (!canSignIn())
        return;
    signInWithPassword();
}

QCoro::Task<> CredentialsController::signInWithPassword()
{
    if (!canSignIn())
        co_return;
    // Set before the first suspension, so a second signIn() is turned away by canSignIn().
    m_checking = true;
    emit changed();
    QPointer<CredentialsController> self{this};
    const QString username = m_username;
    try {
        const auto response = co_await client::Client::authenticateByName(m_serverUrl, username, m_password, m_deviceId);
        if (!self)
            co_return;
        m_checking = false;
        // If Quick Connect won meanwhile, this reply is dropped and its user name is not stored.
        if (!m_done) {
            m_settings.setValue(model::keys::username, username);
            finish(response);
        }
        emit changed();
    } catch (const std::exception& e) {
        log::logger("CredentialsView")->info("password sign-in failed, error={}", e.what());
        if (!self)
            co_return;
        m_checking = false;
        m_errorText = userMessage(e);
        emit changed();
    }
}

void CredentialsController::finish(const client::AuthenticateByNameResponse& response)
{
    if (m_done)
        return;
    // Set before the signals, so their handlers already see canSignIn as false.
    m_done = true;
    m_quickConnect->stop();
    emit changed();
    emit signedIn(response);
}

} // namespace sorvel::signin

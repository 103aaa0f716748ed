/*
 * Makes the controllers for the sign-in pages and ends the flow at the first sign-in one of them
 * reports. Each credentials controller has its signedIn signal connected to complete(), which sets
 * m_finished, stops Quick Connect on the pages still alive and calls the callback. The demo takes
 * the same path with controllers the flow itself owns: tryDemo() starts a server check, a found
 * server leads to makeCredentials() and signIn(), and an error at either stage ends in
 * demoFailed().
 */
#include "Sorvel/signin/SignInFlow.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/session/AppState.h"
#include "SorvelLog/Log.h"

#include <QQmlEngine>

#ifndef SORVEL_JELLYFIN_SITE
#define SORVEL_JELLYFIN_SITE "https://jellyfin.org"
#endif

namespace sorvel::signin {

client::Credentials credentialsFrom(const client::AuthenticateByNameResponse& response, const QUrl& serverUrl)
{
    return client::Credentials{response.accessToken, serverUrl.toString(QUrl::FullyEncoded), response.user.id};
}

SignInFlow::SignInFlow(model::Settings& settings, SignedIn onSignedIn, std::optional<QUrl> demoServer, QObject* parent)
    : QObject{parent}
    , m_settings{settings}
    , m_onSignedIn{std::move(onSignedIn)}
    , m_demoServer{std::move(demoServer)}
{
}

SignInFlow::~SignInFlow() = default;

SignInFlow::SignedIn SignInFlow::signingInto(session::AppState& appState)
{
    return [app = QPointer<session::AppState>{&appState}](client::Credentials credentials) {
        // The coroutine takes copies as parameters: a lambda's captures end with its first suspension.
        [](QPointer<session::AppState> state, client::Credentials signedIn) -> QCoro::Task<> {
            try {
                // If the application state is already gone, the credentials are dropped without an
                // error.
                if (state)
                    co_await state->signIn(std::move(signedIn));
            } catch (const std::exception& e) {
                log::logger("LoginView")->error("sign-in failed, error={}", e.what());
            }
        }(app, std::move(credentials));
    };
}

std::optional<QUrl> SignInFlow::demoServerFromEnvironment()
{
    const QString text = qEnvironmentVariable("SORVEL_DEMO_SERVER");
    if (text.isEmpty())
        return std::nullopt;
    const ServerAddress address = buildServerUrl(UrlProtocol::Http, text);
    return address.url;
}

QUrl SignInFlow::jellyfinSite() const { return QUrl{QStringLiteral(SORVEL_JELLYFIN_SITE)}; }

void SignInFlow::reset()
{
    m_finished = false;
    m_pages.clear();
    emit finishedChanged();
}

ServerCheckController* SignInFlow::makeServerCheck()
{
    auto* page = new ServerCheckController{m_settings.value(model::keys::deviceId)};
    // The page has no parent. With JavaScript ownership the QML engine deletes it once nothing
    // refers to it.
    QQmlEngine::setObjectOwnership(page, QQmlEngine::JavaScriptOwnership);
    return page;
}

CredentialsController* SignInFlow::makeCredentials(const QUrl& serverUrl, bool quickConnectEnabled)
{
    auto* page = new CredentialsController{m_settings, m_settings.value(model::keys::deviceId), serverUrl, quickConnectEnabled};
    QQmlEngine::setObjectOwnership(page, QQmlEngine::JavaScriptOwnership);
    connect(page, &CredentialsController::signedIn, this,
            [this, serverUrl](const client::AuthenticateByNameResponse& response) { complete(response, serverUrl); });
    // The list holds QPointers, which turn null when the engine deletes a page; complete() skips
    // those.
    m_pages.append(page);
    return page;
}

void SignInFlow::complete(const client::AuthenticateByNameResponse& response, const QUrl& serverUrl)
{
    if (m_finished)
        return; // one sign-in, one session
    // Set before the signals and the callback, so that a second signedIn raised from inside them
    // returns at the test above.
    m_finished = true;
    for (const auto& page : std::as_const(m_pages))
        if (page)
            page->quickConnect()->stop();
    if (m_demoRunning) {
        m_demoRunning = false;
        emit demoChanged();
    }
    emit finishedChanged();
    if (m_onSignedIn)
        m_onSignedIn(credentialsFrom(response, serverUrl));
}

void SignInFlow::tryDemo()
{
    if (!m_demoServer || m_demoRunning || m_finished)
        return;
    m_demoRunning = true;
    m_demoError.clear();
    emit demoChanged();
    m_demoCheck = std::make_unique<ServerCheckController>(m_settings.value(model::keys::deviceId));
    m_demoCheck->setHost(m_demoServer->toString());
    if (!m_demoCheck->serverUrl()) {
        demoFailed(tr("The demo library's address is not usable."));
        return;
    }
    // stateChanged also fires when the check starts, so only an idle controller with an error text
    // counts as a failure.
    connect(m_demoCheck.get(), &ServerCheckController::stateChanged, this, [this] {
        if (m_demoCheck && !m_demoCheck->checking() && !m_demoCheck->errorText().isEmpty())
            demoFailed(m_demoCheck->errorText());
    });
    connect(m_demoCheck.get(), &ServerCheckController::serverFound, this, [this](const QUrl& url, bool) {
        // The demo account signs in by password; Quick Connect stays off.
        m_demoCredentials.reset(makeCredentials(url, false));
        // makeCredentials() gave the page to the JavaScript engine. The unique_ptr now owns it, so
        // the engine must not delete it too.
        QQmlEngine::setObjectOwnership(m_demoCredentials.get(), QQmlEngine::CppOwnership);
        m_demoCredentials->setUsername(QStringLiteral("demo"));
        m_demoCredentials->setPassword(QStringLiteral("demo"));
        connect(m_demoCredentials.get(), &CredentialsController::changed, this, [this] {
            if (m_demoCredentials && !m_demoCredentials->checking() && !m_demoCredentials->errorText().isEmpty())
                demoFailed(m_demoCredentials->errorText());
        });
        m_demoCredentials->signIn();
    });
    m_demoCheck->check();
}

void SignInFlow::demoFailed(const QString& text)
{
    // A failed check emits stateChanged twice, from setChecking(false) and right after it. The
    // first reports the error, the second stops here.
    if (!m_demoRunning)
        return;
    m_demoRunning = false;
    m_demoError = text;
    emit demoChanged();
}

void SignInFlow::clearDemoError()
{
    if (m_demoError.isEmpty())
        return;
    m_demoError.clear();
    emit demoChanged();
}

} // namespace sorvel::signin

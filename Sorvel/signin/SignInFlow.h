#pragma once
// The sign-in flow behind the welcome, server and credentials pages: it makes each page's controller
// with the device identifier of the moment, turns the first finished sign-in into the session's
// Credentials and hands them on once; later completions (a Quick Connect approval racing a password
// sign-in, say) are ignored and every page's polling is stopped. It also runs the demo sign-in: the
// same server check and password sign-in as the pages, against the demo server. Main thread.

#include "Sorvel/signin/CredentialsController.h"
#include "Sorvel/signin/ServerCheckController.h"
#include "server-client/Credentials.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace sorvel::model {
class Settings;
}
namespace sorvel::session {
class AppState;
}

namespace sorvel::signin {

/// The session's account from a sign-in reply: its token and user id, and the address the server page
/// checked (sub-path included), parsed anew from its text.
client::Credentials credentialsFrom(const client::AuthenticateByNameResponse& response, const QUrl& serverUrl);

class SignInFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool demoAvailable READ demoAvailable CONSTANT)
    Q_PROPERTY(bool demoRunning READ demoRunning NOTIFY demoChanged)
    Q_PROPERTY(QString demoError READ demoError NOTIFY demoChanged)
    Q_PROPERTY(QUrl jellyfinSite READ jellyfinSite CONSTANT)
    Q_PROPERTY(bool finished READ finished NOTIFY finishedChanged)
public:
    using SignedIn = std::function<void(client::Credentials)>;

    /// `demoServer`: the demo library's address, offered on the welcome page (account demo/demo).
    SignInFlow(model::Settings& settings, SignedIn onSignedIn, std::optional<QUrl> demoServer = std::nullopt,
               QObject* parent = nullptr);
    ~SignInFlow() override;

    /// Hands the credentials to the application state's sign-in.
    static SignedIn signingInto(session::AppState& appState);
    /// The demo server's address that scripts/run.sh puts in SORVEL_DEMO_SERVER; none when unset or
    /// not an http(s) address.
    static std::optional<QUrl> demoServerFromEnvironment();

    bool demoAvailable() const { return m_demoServer.has_value(); }
    bool demoRunning() const { return m_demoRunning; }
    QString demoError() const { return m_demoError; }
    QUrl jellyfinSite() const;
    bool finished() const { return m_finished; }

    /// A new showing of the flow (after a sign-out): the next sign-in counts again.
    Q_INVOKABLE void reset();
    /// The server page's controller, owned by the caller (QML: by the page).
    Q_INVOKABLE sorvel::signin::ServerCheckController* makeServerCheck();
    /// The credentials page's controller for a checked server, owned by the caller.
    Q_INVOKABLE sorvel::signin::CredentialsController* makeCredentials(const QUrl& serverUrl, bool quickConnectEnabled);
    /// "Try the demo library".
    Q_INVOKABLE void tryDemo();
    Q_INVOKABLE void clearDemoError();

signals:
    void demoChanged();
    void finishedChanged();

private:
    void complete(const client::AuthenticateByNameResponse& response, const QUrl& serverUrl);
    void demoFailed(const QString& text);

    model::Settings& m_settings;
    SignedIn m_onSignedIn;
    std::optional<QUrl> m_demoServer;
    bool m_finished = false;
    QList<QPointer<CredentialsController>> m_pages;
    bool m_demoRunning = false;
    QString m_demoError;
    std::unique_ptr<ServerCheckController> m_demoCheck;
    std::unique_ptr<CredentialsController> m_demoCredentials;
};

} // namespace sorvel::signin

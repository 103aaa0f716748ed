#pragma once
// The credentials page: user name and password sign-in, and the page's Quick Connect. Whichever way
// finishes first signs in; the other is stopped and its later completion ignored. Main thread.

#include "Sorvel/signin/QuickConnectController.h"
#include "server-client/Credentials.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace sorvel::model {
class Settings;
}

namespace sorvel::signin {

/// "Sign in to <host>": the host lower-cased as percent-encoded text; nothing after "to " without one.
QString credentialsTitle(const QUrl& serverUrl);

class CredentialsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the sign-in flow")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool canSignIn READ canSignIn NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(sorvel::signin::QuickConnectController* quickConnect READ quickConnect CONSTANT)
public:
    CredentialsController(model::Settings& settings, QUuid deviceId, QUrl serverUrl, bool quickConnectEnabled,
                          QObject* parent = nullptr);
    ~CredentialsController() override;

    QString title() const { return credentialsTitle(m_serverUrl); }
    const QUrl& serverUrl() const { return m_serverUrl; }
    QString username() const { return m_username; }
    void setUsername(const QString& username);
    QString password() const { return m_password; }
    void setPassword(const QString& password);
    bool checking() const { return m_checking; }
    bool canSignIn() const { return !m_checking && !m_done && !m_username.isEmpty(); }
    QString errorText() const { return m_errorText; }
    QuickConnectController* quickConnect() const { return m_quickConnect.get(); }

    /// "Continue": the password sign-in with the fields as typed. Nothing while one runs or without a
    /// user name; `checking` is true before this returns.
    Q_INVOKABLE void signIn();
    Q_INVOKABLE void clearError();

    /// The task behind signIn().
    QCoro::Task<> signInWithPassword();

signals:
    void changed();
    /// Once per page, from the first sign-in that finished.
    void signedIn(const sorvel::client::AuthenticateByNameResponse& response);

private:
    void finish(const client::AuthenticateByNameResponse& response);

    model::Settings& m_settings;
    const QUuid m_deviceId;
    const QUrl m_serverUrl;
    std::unique_ptr<QuickConnectController> m_quickConnect;
    QString m_username;
    QString m_password;
    bool m_checking = false;
    bool m_done = false;
    QString m_errorText;
};

} // namespace sorvel::signin

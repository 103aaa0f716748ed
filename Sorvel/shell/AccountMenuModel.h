#pragma once
// The "Account" menu: who is signed in and where, sign-out, and the refresh and full sync, which are
// disabled while a sync step runs (the setting "syncType" holds one). Main thread.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorvel::session {
class AppState;
}

namespace sorvel::shell {

class AccountMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app")
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(bool userNameVisible READ userNameVisible NOTIFY changed)
    Q_PROPERTY(QString serverAddress READ serverAddress NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(bool versionVisible READ versionVisible NOTIFY changed)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY changed)
    Q_PROPERTY(bool syncEnabled READ syncEnabled NOTIFY changed)
public:
    explicit AccountMenuModel(session::AppState& appState, QObject* parent = nullptr);

    /// As stored; shown only when it is not blank.
    QString userName() const { return m_userName; }
    bool userNameVisible() const { return !m_userName.trimmed().isEmpty(); }
    /// The session's current server address, without user info; empty without a session.
    QString serverAddress() const { return m_serverAddress; }
    /// "Jellyfin v10.9.11"; empty while no server version is stored.
    QString versionText() const { return m_versionText; }
    bool versionVisible() const { return !m_versionText.isEmpty(); }
    bool refreshEnabled() const { return m_syncIdle; }
    bool syncEnabled() const { return m_syncIdle; }

    Q_INVOKABLE void signOut();
    /// Each starts only its own operation, and nothing while a step runs.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void sync();

signals:
    void changed();

private:
    void update();

    session::AppState& m_appState;
    QString m_userName;
    QString m_serverAddress;
    QString m_versionText;
    bool m_syncIdle = true;
};

} // namespace sorvel::shell

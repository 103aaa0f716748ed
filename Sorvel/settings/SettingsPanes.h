#pragma once
// What the settings window's three panes show, for the signed-in session of the moment: the libraries,
// the sync section, the equaliser, the account (who, where, this device) and sign-out. The session's controllers are made anew for
// each session and dropped when it ends. Main thread.

#include "Sorvel/settings/EqualizerController.h"
#include "Sorvel/settings/GeneralPaneController.h"
#include "Sorvel/settings/LibrariesModel.h"
#include "Sorvel/session/AccountFacts.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace sorvel::session {
class AppState;
}

namespace sorvel::settings {

/// The Account pane's facts; they follow the session and the stored name and version.
class AccountPaneModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SettingsPanes")
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QString serverAddress READ serverAddress NOTIFY changed)
    /// The server's own name, shown above its address; empty while none is known.
    Q_PROPERTY(QString serverName READ serverName NOTIFY changed)
    /// "Jellyfin v10.9.11"; empty while no server version is stored.
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    /// The name the server lists this device under.
    Q_PROPERTY(QString deviceName READ deviceName CONSTANT)
public:
    explicit AccountPaneModel(session::AppState& appState, QObject* parent = nullptr);

    QString userName() const { return m_facts.userName; }
    QString serverAddress() const { return m_facts.serverAddress; }
    QString serverName() const { return m_facts.serverName; }
    QString versionText() const { return m_facts.versionText; }
    QString deviceName() const;

signals:
    void changed();

private:
    void update();

    session::AppState& m_appState;
    session::AccountFacts m_facts;
};

class SettingsPanes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(sorvel::settings::LibrariesModel* libraries READ libraries CONSTANT)
    Q_PROPERTY(sorvel::settings::GeneralPaneController* general READ general NOTIFY sessionChanged)
    Q_PROPERTY(sorvel::settings::EqualizerController* equalizer READ equalizer NOTIFY sessionChanged)
    /// The signed-in user, the server and this device's name, as the Account menu tells them.
    Q_PROPERTY(sorvel::settings::AccountPaneModel* account READ account CONSTANT)
public:
    explicit SettingsPanes(session::AppState& appState, QObject* parent = nullptr);
    ~SettingsPanes() override;

    LibrariesModel* libraries() const { return m_libraries.get(); }
    GeneralPaneController* general() const { return m_general.get(); }
    EqualizerController* equalizer() const { return m_equalizer.get(); }
    AccountPaneModel* account() const { return m_account.get(); }

    /// "Sign out" in the Account pane's alert.
    Q_INVOKABLE void signOut();

signals:
    void sessionChanged();

private:
    void followSession();

    session::AppState& m_appState;
    std::unique_ptr<LibrariesModel> m_libraries;
    std::unique_ptr<GeneralPaneController> m_general;
    std::unique_ptr<EqualizerController> m_equalizer;
    std::unique_ptr<AccountPaneModel> m_account;
};

} // namespace sorvel::settings

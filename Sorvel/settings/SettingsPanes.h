#pragma once
// What the settings window's three panes show, for the signed-in session of the moment: the libraries,
// the sync section, the equaliser, the account (who, where, this device) and sign-out. The session's controllers are made anew for
// each session and dropped when it ends. Main thread.

#include "Sorvel/settings/EqualizerController.h"
#include "Sorvel/settings/GeneralPaneController.h"
#include "Sorvel/settings/LibrariesModel.h"
#include "Sorvel/shell/AccountMenuModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace sorvel::session {
class AppState;
}

namespace sorvel::settings {

class SettingsPanes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(sorvel::settings::LibrariesModel* libraries READ libraries CONSTANT)
    Q_PROPERTY(sorvel::settings::GeneralPaneController* general READ general NOTIFY sessionChanged)
    Q_PROPERTY(sorvel::settings::EqualizerController* equalizer READ equalizer NOTIFY sessionChanged)
    /// The signed-in user, the server and this device's name, as the Account menu tells them.
    Q_PROPERTY(sorvel::shell::AccountMenuModel* account READ account CONSTANT)
public:
    explicit SettingsPanes(session::AppState& appState, QObject* parent = nullptr);
    ~SettingsPanes() override;

    LibrariesModel* libraries() const { return m_libraries.get(); }
    GeneralPaneController* general() const { return m_general.get(); }
    EqualizerController* equalizer() const { return m_equalizer.get(); }
    shell::AccountMenuModel* account() const { return m_account.get(); }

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
    std::unique_ptr<shell::AccountMenuModel> m_account;
};

} // namespace sorvel::settings

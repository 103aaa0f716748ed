#include "Sorvel/shell/AccountMenuModel.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/SessionState.h"
#include "server-client/Authorization.h"

namespace sorvel::shell {

AccountMenuModel::AccountMenuModel(session::AppState& appState, QObject* parent) : QObject{parent}, m_appState{appState}
{
    connect(&appState, &session::AppState::sessionStateChanged, this, &AccountMenuModel::update);
    const model::Settings& settings = appState.settings();
    connect(&settings, &model::Settings::usernameChanged, this, &AccountMenuModel::update);
    connect(&settings, &model::Settings::serverVersionChanged, this, &AccountMenuModel::update);
    connect(&settings, &model::Settings::syncTypeChanged, this, &AccountMenuModel::update);
    connect(&settings, &model::Settings::alternateServerUrlChanged, this, &AccountMenuModel::update);
    update();
}

void AccountMenuModel::update()
{
    const auto& settings = m_appState.settings();
    m_userName = settings.value(model::keys::username);
    const auto version = settings.value(model::keys::serverVersion);
    m_versionText = version ? tr("Jellyfin v%1").arg(version->description()) : QString{};
    m_syncIdle = !settings.value(model::keys::syncType).has_value();
    const auto* session = m_appState.sessionState();
    m_serverAddress = session ? session->client()->credentials().serverUrl.adjusted(QUrl::RemoveUserInfo).toString() : QString{};
    emit changed();
}

QString AccountMenuModel::deviceName() const { return client::deviceName(); }

void AccountMenuModel::signOut()
{
    [](QPointer<session::AppState> appState) -> QCoro::Task<> {
        if (appState)
            co_await appState->signOut();
    }(&m_appState);
}

void AccountMenuModel::refresh()
{
    if (!m_syncIdle || !m_appState.sessionState())
        return;
    [](QPointer<session::SyncManager> sync) -> QCoro::Task<> {
        if (sync)
            co_await sync->refresh();
    }(m_appState.sessionState()->syncManager());
}

void AccountMenuModel::sync()
{
    if (!m_syncIdle || !m_appState.sessionState())
        return;
    [](QPointer<session::SyncManager> sync) -> QCoro::Task<> {
        if (sync)
            co_await sync->sync();
    }(m_appState.sessionState()->syncManager());
}

} // namespace sorvel::shell

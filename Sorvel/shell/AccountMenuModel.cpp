/*
 * Mirrors account and sync settings into plain members that the menu reads. Session and setting
 * changes all lead to update(), which reloads everything and emits one shared signal. The actions
 * start coroutines and return at once, and refresh() and sync() first consult the idle flag that
 * update() left behind.
 */
#include "Sorvel/shell/AccountMenuModel.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/session/AccountFacts.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/SessionState.h"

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
    session::AccountFacts facts = session::currentAccountFacts(m_appState);
    m_userName = std::move(facts.userName);
    m_versionText = std::move(facts.versionText);
    m_serverAddress = std::move(facts.serverAddress);
    m_syncIdle = !settings.value(model::keys::syncType).has_value();
    emit changed();
}

void AccountMenuModel::signOut()
{
    // The pointer is a parameter, not a capture, because parameters live in the coroutine frame
    // while captures would die with this temporary lambda. The returned task is dropped, and the
    // work carries on without it.
    [](QPointer<session::AppState> appState) -> QCoro::Task<> {
        if (appState)
            co_await appState->signOut();
    }(&m_appState);
}

void AccountMenuModel::refresh()
{
    // Without a session there is no sync manager to fetch, so this test must precede the calls
    // below.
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

/*
 * Keeps the settings window's models in step with the session. followSession() runs once at
 * construction and again on each sessionStateChanged, swapping the general and equaliser
 * controllers, while the libraries and account models last as long as their owner. The account
 * model listens for itself and reads its facts afresh on any of five signals. Signing out runs as
 * a coroutine that is started here and not awaited.
 */
#include "Sorvel/settings/SettingsPanes.h"

#include "Sorvel/playback/Playback.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/session/AppState.h"
#include "server-client/Authorization.h"
#include "SorvelLog/Log.h"

#include <QPointer>

namespace sorvel::settings {

SettingsPanes::SettingsPanes(session::AppState& appState, QObject* parent)
    : QObject{parent}
    , m_appState{appState}
    , m_libraries{std::make_unique<LibrariesModel>(appState.persistence())}
    , m_account{std::make_unique<AccountPaneModel>(appState)}
{
    connect(&m_appState, &session::AppState::sessionStateChanged, this, &SettingsPanes::followSession);
    followSession();
}

SettingsPanes::~SettingsPanes() = default;

void SettingsPanes::followSession()
{
    // The old controllers go after the panes have let go of them.
    auto general = std::move(m_general);
    auto equalizer = std::move(m_equalizer);
    if (auto* session = m_appState.sessionState()) {
        m_general = std::make_unique<GeneralPaneController>(m_appState.settings(), session);
        m_equalizer = std::make_unique<EqualizerController>(m_appState.settings(), m_appState.playback());
    }
    // Emitted while the old controllers still exist: bindings read the new pointers, or null,
    // before the old objects are deleted from the event loop.
    emit sessionChanged();
    if (general)
        general.release()->deleteLater();
    if (equalizer)
        equalizer.release()->deleteLater();
}

void SettingsPanes::signOut()
{
    // The app state is a parameter, not a capture, because the closure dies at the end of this
    // statement while the suspended coroutine lives on. QPointer turns null if the app state is
    // destroyed.
    [](QPointer<session::AppState> app) -> QCoro::Task<> {
        if (app)
            co_await app->signOut();
    }(&m_appState);
}

AccountPaneModel::AccountPaneModel(session::AppState& appState, QObject* parent) : QObject{parent}, m_appState{appState}
{
    connect(&appState, &session::AppState::sessionStateChanged, this, &AccountPaneModel::update);
    const model::Settings& settings = appState.settings();
    connect(&settings, &model::Settings::usernameChanged, this, &AccountPaneModel::update);
    connect(&settings, &model::Settings::serverVersionChanged, this, &AccountPaneModel::update);
    connect(&settings, &model::Settings::serverNameChanged, this, &AccountPaneModel::update);
    connect(&settings, &model::Settings::alternateServerUrlChanged, this, &AccountPaneModel::update);
    update();
}

QString AccountPaneModel::deviceName() const { return client::deviceName(); }

void AccountPaneModel::update()
{
    m_facts = session::currentAccountFacts(m_appState);
    emit changed();
}

} // namespace sorvel::settings

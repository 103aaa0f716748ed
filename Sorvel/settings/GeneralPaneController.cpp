#include "Sorvel/settings/GeneralPaneController.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/session/SessionState.h"

namespace sorvel::settings {

namespace {

GeneralPaneController::Actions sessionActions(session::SessionState* session)
{
    const QPointer<session::SessionState> live{session};
    return {[live]() -> QCoro::Task<> {
                if (live)
                    co_await live->syncManager()->sync();
            },
            [live] {
                if (live)
                    live->resumeMarkedDownloads();
            }};
}

} // namespace

GeneralPaneController::GeneralPaneController(model::Settings& settings, session::SessionState* session, QObject* parent)
    : GeneralPaneController{settings, session, sessionActions(session), parent}
{
}

GeneralPaneController::GeneralPaneController(model::Settings& settings, QObject* session, Actions actions, QObject* parent)
    : QObject{parent}
    , m_settings{settings}
    , m_session{session}
    , m_actions{std::move(actions)}
{
    connect(&m_settings, &model::Settings::syncWhenAppStartsChanged, this, [this] { emit syncWhenAppStartsChanged(); });
    connect(&m_settings, &model::Settings::syncTypeChanged, this, [this] { emit syncingChanged(); });
}

GeneralPaneController::~GeneralPaneController() = default;

bool GeneralPaneController::syncWhenAppStarts() const { return m_settings.value(model::keys::syncWhenAppStarts); }

void GeneralPaneController::setSyncWhenAppStarts(bool on)
{
    if (on != syncWhenAppStarts())
        m_settings.setValue(model::keys::syncWhenAppStarts, on);
}

bool GeneralPaneController::syncing() const { return m_settings.value(model::keys::syncType).has_value(); }

void GeneralPaneController::syncNow() { runSyncNow(); }

QCoro::Task<> GeneralPaneController::runSyncNow()
{
    if (!m_session || syncing())
        co_return; // the session ended (or a sync runs): nothing is started for it
    QPointer<GeneralPaneController> self{this};
    const Actions actions = m_actions;
    co_await actions.sync();
    // The sync reports its own failures; the downloads are resumed either way.
    if (self && self->m_session)
        actions.resumeMarkedDownloads();
}

} // namespace sorvel::settings

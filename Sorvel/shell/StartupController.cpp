/*
 * Starts the launch work for one appearance of the main view and leaves the slow parts running as
 * coroutines. appear() drives it all: it needs a context first, runs the steps in a fixed order,
 * then connects the observers. startupSync() and refreshAtLaunch() read the same setting in
 * opposite ways, so together they choose between a full sync and a lighter refresh. The steps
 * share m_context, a guarded pointer that turns null when the context is destroyed, so the methods
 * that use it test it themselves.
 */
#include "Sorvel/shell/StartupController.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/shell/ShellContext.h"
#include "SorvelLog/Log.h"

namespace sorvel::shell {
namespace {

// The static is built on the first call, so the logger is not requested during static
// initialisation.
const auto& viewLog()
{
    static const auto log = log::logger("ContentView");
    return log;
}

QString reachabilityTag(client::Reachability::Status status)
{
    using Status = client::Reachability::Status;
    // There is no default branch, so a compiler that checks enum switches can point out a new
    // status. Until one gets its own case it is tagged "unknown", like Unknown itself.
    switch (status) {
    case Status::NotReachable: return QStringLiteral("notReachable");
    case Status::EthernetOrWiFi: return QStringLiteral("ethernetOrWifi");
    case Status::Cellular: return QStringLiteral("cellular");
    case Status::Unknown: break;
    }
    return QStringLiteral("unknown");
}

} // namespace

StartupController::StartupController(QObject* parent) : QObject{parent} {}

StartupController::~StartupController() = default;

void StartupController::setContext(ShellContext* context)
{
    // Setting the same context again emits nothing. Setting a new one does not start the work
    // either; that waits for appear().
    if (m_context == context)
        return;
    m_context = context;
    emit contextChanged();
}

void StartupController::appear()
{
    // The flag is set only once a context is there, so a call made too early does not use up the
    // one run. A second call after that stops here and cannot connect the observers twice.
    if (m_appeared || !m_context)
        return;
    m_appeared = true;
    emit m_context->mainViewAppeared();
    session::AppState& appState = *m_context->appState();

    // Not bound to the view: it runs to its end (and resumes the marked downloads) once started.
    [](QPointer<StartupController> self) -> QCoro::Task<> { co_await self->startupSync(); }(this);
    // QCoro tasks start eagerly, so the sync above has already run up to its first suspension.
    // This step must come before the cache step, which overwrites the previous version logged
    // here.
    logVersions();
    clearCacheAfterUpgrade();
    [](QPointer<StartupController> self) -> QCoro::Task<> { co_await self->refreshAtLaunch(); }(this);
    [](QPointer<StartupController> self) -> QCoro::Task<> { co_await self->migrateMarkedForDownloadAt(); }(this);

    // With this as the receiver, the connection ends with the controller. The context may go
    // sooner, hence the test inside.
    connect(&appState.persistence(), &model::PersistenceManager::activeLibrariesChanged, this, [this] {
        if (m_context)
            m_context->indexer().reindex();
    });
    if (auto* session = appState.sessionState())
        connect(session, &session::SessionState::connectivityStatusChanged, this, &StartupController::reportReachability);
    // The connection reports only later changes, so the status at appearance is reported once by
    // hand.
    reportReachability();
}

QCoro::Task<> StartupController::startupSync()
{
    if (!m_context)
        co_return;
    // Only the application state and the session are held from here on: the sync outlives the view.
    QPointer<session::AppState> appState = m_context->appState();
    // Stays empty if the read throws, which then counts as no library enabled: the sync goes ahead
    // even with the setting off.
    QStringList enabled;
    try {
        enabled = appState->persistence().store().reads().enabledLibraryIds();
    } catch (const std::exception& e) {
        viewLog()->error("reading the enabled libraries failed: {}", e.what());
    }
    // The setting counts only once a library is enabled. With two enabled and the setting off the
    // sync is skipped; with none enabled it runs whatever the setting says.
    if (!enabled.isEmpty() && !appState->settings().value(model::keys::syncWhenAppStarts))
        co_return;
    QPointer<session::SessionState> session = appState->sessionState();
    if (!session)
        co_return;
    co_await session->syncManager()->sync();
    // The session may have been destroyed while the sync was suspended. Downloads resume after the
    // sync has ended, not alongside it.
    if (session)
        session->resumeMarkedDownloads();
}

void StartupController::logVersions()
{
    if (!m_context)
        return;
    const auto& settings = m_context->appState()->settings();
    const auto server = settings.value(model::keys::serverVersion);
    viewLog()->info(server ? "Jellyfin v" + server->description().toStdString() : std::string{"Jellyfin unknown"});
    viewLog()->info("Sorvel v{}, previously {}", m_context->version().description().toStdString(),
                    settings.value(model::keys::lastUsedSorvelVersion).description().toStdString());
    viewLog()->info("Transcoding allowed={}", settings.value(model::keys::transcodingEnabled) ? "true" : "false");
}

void StartupController::clearCacheAfterUpgrade()
{
    if (!m_context)
        return;
    auto& appState = *m_context->appState();
    const model::Version current = m_context->version();
    // With 1.2 stored and 1.3 running, the cache is cleared and 1.3 stored, so the next start
    // stops here. A downgrade also stops here and keeps the higher version on record.
    if (appState.settings().value(model::keys::lastUsedSorvelVersion) >= current)
        return;
    // Clearing comes before storing, so a start cut short between the two clears again next time.
    appState.clearCache();
    appState.settings().setValue(model::keys::lastUsedSorvelVersion, current);
}

QCoro::Task<> StartupController::refreshAtLaunch()
{
    if (!m_context)
        co_return;
    auto& appState = *m_context->appState();
    // With the setting on, startupSync() already does a full sync, so no refresh is added.
    if (appState.settings().value(model::keys::syncWhenAppStarts))
        co_return;
    if (QPointer<session::SessionState> session = appState.sessionState())
        co_await session->syncManager()->refresh();
}

QCoro::Task<> StartupController::migrateMarkedForDownloadAt()
{
    if (!m_context)
        co_return;
    QPointer<session::AppState> appState = m_context->appState();
    if (appState->settings().value(model::keys::migratedTrackDownloadToMarkedForDownloadAt)) {
        viewLog()->info("Already migrated to Track.markedForDownloadAt, returning...");
        co_return;
    }
    QPointer<session::SessionState> session = appState->sessionState();
    // Without a session nothing is migrated, so the flag stays unset and the next signed-in start tries.
    if (!session)
        co_return;
    const bool migrated = co_await session->syncManager()->migrateTrackDownloadToMarkedForDownloadAt();
    // The flag is written only after a reported success, so a failed migration is tried again at a
    // later start. The application state is tested again because it may have gone during the wait.
    if (!migrated || !appState)
        co_return;
    viewLog()->info("Migrated Track.markedForDownloadAt, setting in UserDefaults");
    appState->settings().setValue(model::keys::migratedTrackDownloadToMarkedForDownloadAt, true);
}

void StartupController::reportReachability()
{
    if (!m_context)
        return;
    // Without a session the tag is left as it was, not reset to "unknown".
    if (const auto* session = m_context->appState()->sessionState())
        m_context->setTag(QStringLiteral("network.reachability"), reachabilityTag(session->connectivityStatus()));
}

} // namespace sorvel::shell

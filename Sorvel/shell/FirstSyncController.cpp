/*
 * Decides whether the signed-in window may leave its first-sync screen, and runs the sync attempts
 * that get it there. The stored settings are the source of truth: readSettings() copies them into
 * members and signals what changed, both when an app state is set and when either watched key
 * changes. appear() and retry() lead into the runSync() coroutine, which writes the completion key
 * on success and otherwise records a failure through setFailure().
 */
#include "Sorvel/shell/FirstSyncController.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/SessionKeys.h"
#include "Sorvel/session/SessionState.h"
#include "SorvelLog/Log.h"

#include <QJsonDocument>

namespace sorvel::shell {
namespace {

const auto& screenLog()
{
    static const auto log = log::logger("InitialSyncView");
    return log;
}

} // namespace

FirstSyncController::FirstSyncController(QObject* parent) : QObject{parent} {}

void FirstSyncController::setAppState(session::AppState* appState)
{
    if (m_appState == appState)
        return;
    // Drops the old state's connections before the new ones overwrite the handles; otherwise
    // changes in the previous settings would still call readSettings().
    disconnect(m_completedConnection);
    disconnect(m_syncTypeConnection);
    m_appState = appState;
    if (m_appState) {
        m_completedConnection = connect(&m_appState->settings(), &model::Settings::initialSyncCompletedAtChanged, this,
                                        &FirstSyncController::readSettings);
        m_syncTypeConnection =
            connect(&m_appState->settings(), &model::Settings::syncTypeChanged, this, &FirstSyncController::readSettings);
    }
    // Reads at once, since no change signal comes for values already stored. With a null state
    // this resets to not completed and an empty step.
    readSettings();
    emit appStateChanged();
}

void FirstSyncController::readSettings()
{
    const bool completed = m_appState && m_appState->settings().value(session::keys::initialSyncCompletedAt).has_value();
    QString json;
    if (m_appState) {
        if (const auto step = m_appState->settings().value(model::keys::syncType))
            json = QString::fromUtf8(QJsonDocument{step->toJson()}.toJson(QJsonDocument::Compact));
    }
    // Each member is stored before its signal, so a handler that reads the property sees the new
    // value, and an unchanged value signals nothing.
    if (json != m_syncTypeJson) {
        m_syncTypeJson = json;
        emit syncTypeChanged();
    }
    if (completed != m_completed) {
        m_completed = completed;
        emit completedChanged();
    }
}

QString FirstSyncController::errorTitle() const { return m_error.isEmpty() ? tr("Unknown error") : m_error; }

void FirstSyncController::setFailure(bool failed, const QString& error)
{
    if (failed == m_failed && error == m_error)
        return;
    m_failed = failed;
    m_error = error;
    emit statusChanged();
}

void FirstSyncController::appear()
{
    if (m_completed || m_running || !m_appState)
        return;
    // Clears the last failure first, so the alert's state is reset before a new attempt can set it
    // again.
    setFailure(false, {});
    runSync();
}

void FirstSyncController::retry()
{
    if (!m_failed)
        return;
    appear();
}

void FirstSyncController::signOut()
{
    // The pointer is passed as a parameter, not captured: parameters are copied into the coroutine
    // frame, while captures would die with the temporary lambda at the end of this statement.
    [](QPointer<session::AppState> appState) -> QCoro::Task<> {
        if (appState)
            co_await appState->signOut();
    }(m_appState);
}

QCoro::Task<> FirstSyncController::runSync()
{
    // The controller may be destroyed while the sync is awaited; this guard is checked before any
    // member is touched again.
    QPointer self{this};
    QPointer<session::SessionState> session = m_appState->sessionState();
    if (!session) {
        setFailure(true, {});
        emit attemptFinished();
        co_return;
    }
    m_running = true;
    auto& settings = m_appState->settings();
    const auto completedBefore = settings.value(model::keys::lastSyncCompletedAt);
    // Shared by the slot and this coroutine; it stays empty if no fullSyncFinished arrives during
    // the wait.
    auto outcome = std::make_shared<std::optional<std::pair<session::SyncOutcome, QString>>>();
    // The outcome of the sync this attempt waits for, also when it joined one that was running already.
    const auto connection = connect(session->syncManager(), &session::SyncManager::fullSyncFinished, this,
                                    [outcome](session::SyncOutcome result, const QString& text) {
                                        *outcome = std::pair{result, text};
                                    });
    co_await session->syncManager()->sync();
    if (!self)
        co_return;
    disconnect(connection);
    m_running = false;
    const auto completedAfter = settings.value(model::keys::lastSyncCompletedAt);
    const bool succeeded =
        *outcome ? (*outcome)->first == session::SyncOutcome::Succeeded : (completedAfter && completedAfter != completedBefore);
    // Even a Succeeded outcome counts only if the last-sync time moved during this attempt; with
    // the same time before and after, the attempt ends as a failure.
    if (succeeded && completedAfter && completedAfter != completedBefore) {
        // m_completed is not set here: the settings' change signal leads to readSettings(), which
        // opens the gate.
        settings.setValue(session::keys::initialSyncCompletedAt, std::optional{QDateTime::currentDateTimeUtc()});
    } else {
        const QString error = *outcome ? (*outcome)->second : QString{};
        screenLog()->error("runSync error={}", (error.isEmpty() ? QStringLiteral("Unknown error") : error).toStdString());
        setFailure(true, error);
    }
    emit attemptFinished();
}

} // namespace sorvel::shell

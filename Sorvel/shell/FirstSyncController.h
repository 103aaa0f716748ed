#pragma once
// The first-sync gate of the signed-in window: the main view is shown once "initialSyncCompletedAt" is
// set, which happens only when a full sync of this run completed (it set "lastSyncCompletedAt"). Until
// then the first-sync screen runs the full sync, joining one that already runs, and a failed one ends
// in the alert with "Retry" and "Sign out". Main thread.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "Sorvel/session/AppState.h"

namespace sorvel::shell {

class FirstSyncController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by WindowState.firstSyncGate()")
    /// "initialSyncCompletedAt" is set: the main view is shown.
    Q_PROPERTY(bool completed READ completed NOTIFY completedChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY statusChanged)
    /// The failure of the attempt; "Unknown error" without one.
    Q_PROPERTY(QString errorTitle READ errorTitle NOTIFY statusChanged)
    /// The step now running, as the JSON text of "syncType" (empty: none), for the status label.
    Q_PROPERTY(QString syncTypeJson READ syncTypeJson NOTIFY syncTypeChanged)
public:
    explicit FirstSyncController(QObject* parent = nullptr);

    session::AppState* appState() const { return m_appState; }
    void setAppState(session::AppState* appState);

    bool completed() const { return m_completed; }
    bool failed() const { return m_failed; }
    QString errorTitle() const;
    QString syncTypeJson() const { return m_syncTypeJson; }

    /// The screen appeared: an attempt starts unless one runs (then it is joined) or the gate is open.
    Q_INVOKABLE void appear();
    /// After a failure: one new attempt.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void signOut();

    bool running() const { return m_running; }

signals:
    void appStateChanged();
    void completedChanged();
    void statusChanged();
    void syncTypeChanged();
    /// An attempt ended, either way.
    void attemptFinished();

private:
    QCoro::Task<> runSync();
    void readSettings();
    void setFailure(bool failed, const QString& error);

    QPointer<session::AppState> m_appState;
    bool m_completed = false;
    bool m_failed = false;
    bool m_running = false;
    QString m_error;
    QString m_syncTypeJson;
    QMetaObject::Connection m_completedConnection;
    QMetaObject::Connection m_syncTypeConnection;
};

} // namespace sorvel::shell

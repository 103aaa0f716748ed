#pragma once
// The work that runs each time the main view appears: the start-up sync, the version lines of the log,
// the stream-cache reset after an upgrade, the refresh at launch and the one-time download-mark
// migration; and, while the view is shown, the search re-index when the enabled libraries change and the
// crash reporter's reachability tag. A QML item of the main view owns one; its end stops the work bound
// to the view (the start-up sync and the migration run on). Main thread.

#include "Sorvel/shell/ShellContext.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace sorvel::shell {

class StartupController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(sorvel::shell::ShellContext* context READ context WRITE setContext NOTIFY contextChanged REQUIRED)
public:
    explicit StartupController(QObject* parent = nullptr);
    ~StartupController() override;

    ShellContext* context() const { return m_context; }
    void setContext(ShellContext* context);

    /// The appearance: starts every step and attaches the observers. Called once the QML item is
    /// complete; tests call it themselves.
    void appear();

    /// The steps, each on its own (tests await them).
    QCoro::Task<> startupSync();
    void logVersions();
    void clearCacheAfterUpgrade();
    QCoro::Task<> refreshAtLaunch();
    QCoro::Task<> migrateMarkedForDownloadAt();
    void reportReachability();

    void classBegin() override {}
    void componentComplete() override { appear(); }

signals:
    void contextChanged();

private:
    QPointer<ShellContext> m_context;
    bool m_appeared = false;
    QMetaObject::Connection m_reachabilityConnection;
};

} // namespace sorvel::shell

#pragma once
// One running app per user: a lock file in the data folder says whether another instance runs, and that
// instance owns the bus name "dev.vanto.Sorvel", where a second start asks it to show its window before
// exiting. The object there also carries the adaptors given to it (the intents). Main thread.

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace sorvel::app {

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "dev.vanto.Sorvel")
public:
    /// "dev.vanto.Sorvel"; SORVEL_BUS_NAME names another one (tests that run apps side by side on one bus).
    static QString busName();
    static QString objectPath() { return QStringLiteral("/dev/vanto/Sorvel"); }

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Takes the lock at `lockPath` and then the bus name. False when another instance holds the lock.
    /// Failing to own the bus name is logged and does not stop this instance.
    bool acquire(const QString& lockPath);
    /// Asks the running instance to show its window. False when it did not answer.
    static bool raiseRunningInstance();

public slots:
    /// Called over the bus by a second start.
    Q_SCRIPTABLE void Raise();

signals:
    void raiseRequested();

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_ownsName = false;
};

} // namespace sorvel::app

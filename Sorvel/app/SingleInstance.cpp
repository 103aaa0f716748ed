/*
 * Tells a first start from a second by a lock file, and links the two over the session bus.
 * acquire() takes the lock before it touches the bus, so the lock alone decides its result. The
 * bus then carries raiseRunningInstance() in one process to Raise() in the other, which emits
 * raiseRequested().
 */
#include "SingleInstance.h"

#include "SorvelLog/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>

namespace sorvel::app {
namespace {

const auto& instanceLog()
{
    static const auto log = log::logger("SingleInstance");
    return log;
}

} // namespace

QString SingleInstance::busName()
{
    const QString overridden = qEnvironmentVariable("SORVEL_BUS_NAME");
    return overridden.isEmpty() ? QStringLiteral("dev.vanto.Sorvel") : overridden;
}

SingleInstance::SingleInstance(QObject* parent) : QObject{parent} {}

SingleInstance::~SingleInstance()
{
    if (m_ownsName) {
        QDBusConnection::sessionBus().unregisterObject(objectPath());
        QDBusConnection::sessionBus().unregisterService(busName());
    }
}

bool SingleInstance::acquire(const QString& lockPath)
{
    QDir{}.mkpath(QFileInfo{lockPath}.absolutePath());
    m_lock = std::make_unique<QLockFile>(lockPath);
    // A lock left by a process that is gone is taken over at once.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        // Only a lock held elsewhere stops this start; other errors, such as an unwritable folder,
        // do not.
        if (m_lock->error() == QLockFile::LockFailedError)
            return false;
        instanceLog()->warn("the instance lock {} could not be made; going on without it", lockPath.toStdString());
    }
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        instanceLog()->warn("no session bus: a second start cannot reach this one");
        return true;
    }
    // The object goes first, so that whoever finds the name also finds Raise() behind it.
    if (!bus.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAdaptors)
        || !bus.registerService(busName())) {
        instanceLog()->warn("the bus name {} is taken: a second start cannot reach this one", busName().toStdString());
        // m_ownsName stays false here, so the destructor will not do this.
        bus.unregisterObject(objectPath());
        return true;
    }
    m_ownsName = true;
    return true;
}

bool SingleInstance::raiseRunningInstance()
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // SORVEL_BUS_NAME changes the service only; the interface must match the class's Q_CLASSINFO.
    const auto call =
        QDBusMessage::createMethodCall(busName(), objectPath(), QStringLiteral("dev.vanto.Sorvel"), QStringLiteral("Raise"));
    // Waits at most 5000 ms; an error or a timeout gives false.
    const auto reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void SingleInstance::Raise()
{
    instanceLog()->info("a second start asked for the window");
    emit raiseRequested();
}

} // namespace sorvel::app

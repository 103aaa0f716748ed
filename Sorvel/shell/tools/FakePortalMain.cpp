// A stand-in for the XDG desktop portal's settings, for tests and the screenshot tool on a private session
// bus: it answers org.freedesktop.appearance color-scheme and changes it on request.
// Usage: sorvel-fake-portal [--scheme N] [--read-only] [--service NAME]
//   --scheme N    the colour scheme at start (0 no preference, 1 dark, 2 light; default 0)
//   --read-only   only the old Read method (the value in a variant in a variant), as Debian 12's portal
// It prints "ready" once it owns the name. Each line "N" read from standard input sets the scheme, emits
// SettingChanged and prints "scheme N"; standard input closing ends it.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Answers for the portal object by hand instead of through exported slots, so that the set of
// methods and the nesting of the reply can change with m_readOnly.
class Settings : public QDBusVirtualObject {
public:
    Settings(uint scheme, bool readOnly) : m_scheme{scheme}, m_readOnly{readOnly} {}

    void setScheme(uint scheme)
    {
        // Stored before the signal goes out, so a client that reads again on SettingChanged gets
        // the new value. The signal is sent even if the scheme is the same as before.
        m_scheme = scheme;
        auto signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        // The QDBusVariant wrapper makes the third argument a D-Bus variant (v); a bare uint would
        // be sent as u and not match the signature given in introspect().
        signal << kNamespace << kKey << QVariant::fromValue(QDBusVariant{m_scheme});
        QDBusConnection::sessionBus().send(signal);
    }

    QString introspect(const QString&) const override
    {
        QString methods = QStringLiteral(
            "<method name=\"Read\"><arg name=\"namespace\" type=\"s\" direction=\"in\"/>"
            "<arg name=\"key\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"out\"/></method>");
        // Leaves ReadOne out in read-only mode, in step with handleMessage(), which then answers
        // it as an unknown method.
        if (!m_readOnly)
            methods += QStringLiteral(
                "<method name=\"ReadOne\"><arg name=\"namespace\" type=\"s\" direction=\"in\"/>"
                "<arg name=\"key\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"out\"/></method>");
        return QStringLiteral("<interface name=\"%1\">%2<signal name=\"SettingChanged\"><arg name=\"namespace\" type=\"s\"/>"
                              "<arg name=\"key\" type=\"s\"/><arg name=\"value\" type=\"v\"/></signal>"
                              "<property name=\"version\" type=\"u\" access=\"read\"/></interface>")
            .arg(kInterface, methods);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false leaves the message to QtDBus, for example a call on the standard
        // introspection interface. Once a reply or an error has been sent, the result must be
        // true.
        if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != kInterface)
            return false;
        const QString member = message.member();
        const bool readOne = member == QLatin1String("ReadOne") && !m_readOnly;
        if (!readOne && member != QLatin1String("Read")) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                                     QStringLiteral("No such method %1").arg(member)));
            return true;
        }
        const auto arguments = message.arguments();
        // The size is tested first, so at(0) and at(1) are reached only with exactly two
        // arguments.
        if (arguments.size() != 2 || arguments.at(0).toString() != kNamespace || arguments.at(1).toString() != kKey) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("Requested setting not found")));
            return true;
        }
        // With scheme 1, ReadOne replies with a variant holding the uint 1, and Read with a
        // variant holding a variant holding 1. A client has to unwrap the old method's reply once
        // more.
        const QDBusVariant value{m_scheme};
        connection.send(
            message.createReply(readOne ? QVariant::fromValue(value) : QVariant::fromValue(QDBusVariant{QVariant::fromValue(value)})));
        return true;
    }

private:
    uint m_scheme;
    bool m_readOnly;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application{argc, argv};
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    uint scheme = 0;
    bool readOnly = false;
    QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // An option that needs a value is ignored when it comes last. Text that is not a number
        // makes toUInt() return 0, which is no preference; other numbers are taken without a range
        // check.
        if (arguments[i] == QLatin1String("--scheme") && i + 1 < arguments.size())
            scheme = arguments[++i].toUInt();
        else if (arguments[i] == QLatin1String("--read-only"))
            readOnly = true;
        else if (arguments[i] == QLatin1String("--service") && i + 1 < arguments.size())
            service = arguments[++i];
    }

    auto bus = QDBusConnection::sessionBus();
    Settings settings{scheme, readOnly};
    // The object is registered before the name, so a client that sees the name appear can call it
    // at once.
    if (!bus.registerVirtualObject(kPath, &settings)) {
        std::fprintf(stderr, "sorvel-fake-portal: the object could not be registered\n");
        return 1;
    }
    // Fails when another process already owns the name, so two portals on one bus need different
    // --service names.
    if (!bus.registerService(service)) {
        std::fprintf(stderr, "sorvel-fake-portal: %s is taken on this bus\n", qPrintable(service));
        return 1;
    }
    std::printf("ready\n");
    // Standard output is block buffered when it is a pipe. Without the flush, FakePortal would
    // wait without a time limit for a line still held here.
    std::fflush(stdout);

    // Watches standard input from the event loop, which also serves the D-Bus calls; a blocking
    // read loop would leave those unanswered.
    QSocketNotifier input{STDIN_FILENO, QSocketNotifier::Read};
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // 0 means that the other end closed the pipe, which is how FakePortal ends this process; a
        // read error ends it too.
        if (count <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, count);
        // One read may carry several lines or part of one. After "1\n2\n0" the loop handles 1 and
        // 2 and keeps "0" in pending until its newline arrives.
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            bool ok = false;
            const uint value = line.toUInt(&ok);
            // A line that is not an unsigned number is dropped without an answer, so whoever wrote
            // it must not wait for one.
            if (!ok)
                continue;
            // The signal is handed to the bus before the line is printed, because setScheme() in
            // FakePortal takes that line as proof that the change was announced.
            settings.setScheme(value);
            std::printf("scheme %u\n", value);
            std::fflush(stdout);
        }
    });
    return application.exec();
}

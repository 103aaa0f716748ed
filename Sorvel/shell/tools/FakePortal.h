#pragma once
// Runs sorvel-fake-portal on the current session bus (a private one: scripts/with-test-services.sh) and
// drives it: a colour scheme the way a desktop reports it, for tests and the screenshot tool.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace sorvel::shell::tools {

class FakePortal {
public:
    struct Options {
        /// Only the old Read method, as Debian 12's portal.
        bool readOnly = false;
        /// The bus name (tests running side by side on one bus each take their own).
        QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    };

    /// Starts the portal with `scheme` (0 no preference, 1 dark, 2 light); running() tells whether it owns
    /// its name.
    explicit FakePortal(uint scheme) : FakePortal(scheme, Options{}) {}
    FakePortal(uint scheme, const Options& options)
    {
        QStringList arguments{QStringLiteral("--scheme"), QString::number(scheme), QStringLiteral("--service"), options.service};
        if (options.readOnly)
            arguments << QStringLiteral("--read-only");
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(SORVEL_FAKE_PORTAL), arguments);
        m_running = m_process.waitForStarted() && waitForLine(QByteArrayLiteral("ready"));
    }
    ~FakePortal()
    {
        // Standard input closing ends it.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished())
            m_process.kill();
    }
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;

    bool running() const { return m_running; }

    /// Changes the scheme and emits SettingChanged; true once the portal has done so.
    bool setScheme(uint scheme)
    {
        m_process.write(QByteArray::number(scheme) + '\n');
        return waitForLine("scheme " + QByteArray::number(scheme));
    }

private:
    bool waitForLine(const QByteArray& expected)
    {
        for (;;) {
            while (m_process.canReadLine()) {
                if (m_process.readLine().trimmed() == expected)
                    return true;
            }
            // The portal answers at once; waiting ends when it writes or ends.
            if (!m_process.waitForReadyRead(-1))
                return false;
        }
    }

    QProcess m_process;
    bool m_running = false;
};

} // namespace sorvel::shell::tools

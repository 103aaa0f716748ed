#pragma once
// Starts sorvel-test-server for a benchmark and waits for the address it prints.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace sorvel::bench {

/// Starts `program` with `arguments` (which should include "--port 0") in `process`; the server's own
/// messages go to standard error. Empty when it printed no address within a minute.
inline QUrl startTestServer(QProcess& process, const QString& program, const QStringList& arguments)
{
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    static const QRegularExpression listening{QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)")};
    while (process.waitForReadyRead(60000)) {
        while (process.canReadLine()) {
            const auto match = listening.match(QString::fromUtf8(process.readLine()));
            if (match.hasMatch())
                return QUrl{match.captured(1)};
        }
    }
    return {};
}

} // namespace sorvel::bench

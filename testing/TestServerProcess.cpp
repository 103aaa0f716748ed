/*
 * Runs the server as a child process and learns its address from its standard output, so url() is
 * set only after the server has announced its port. The log path handed to the child is the file
 * that requests() parses afresh on each call, while control() posts to the announced address.
 * Stopping ends the process but keeps the log, which goes with the temporary folder, so requests
 * can still be read after stop().
 */
#include "testing/TestServerProcess.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

namespace sorvel::testing {

// A non-empty SORVEL_TEST_SERVER takes the place of the executable in the build tree.
QString TestServerProcess::executablePath()
{
    const QByteArray fromEnv = qgetenv("SORVEL_TEST_SERVER");
    if (!fromEnv.isEmpty())
        return QString::fromLocal8Bit(fromEnv);
    return QStringLiteral(SORVEL_BINARY_DIR "/test-server/sorvel-test-server");
}

TestServerProcess::TestServerProcess(QStringList arguments)
{
    m_logPath = m_dir.filePath(QStringLiteral("requests.jsonl"));
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setProgram(executablePath());
    arguments << QStringLiteral("--log") << m_logPath;
    // Port 0 lets the system pick a free port, so servers running side by side do not collide; a
    // caller's own --port is kept.
    if (!arguments.contains(QStringLiteral("--port")))
        arguments << QStringLiteral("--port") << QStringLiteral("0");
    m_process->setArguments(arguments);
    m_process->start();
    if (!m_process->waitForStarted(10000)) {
        ADD_FAILURE() << "test server did not start: " << m_process->errorString().toStdString();
        return;
    }
    static const QRegularExpression listening{QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)")};
    QByteArray seen;
    QDeadlineTimer deadline{60000}; // the first start may generate the audio files
    while (!deadline.hasExpired()) {
        // Lines already buffered are checked first, since waitForReadyRead() waits for new data. A
        // partial line stays buffered until its newline comes, so a port is never matched half
        // read. Each wait lasts at most a second, or what is left of the deadline.
        if (!m_process->canReadLine() && !m_process->waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)))) {
            if (m_process->state() != QProcess::Running)
                break;
            continue;
        }
        while (m_process->canReadLine()) {
            const QByteArray line = m_process->readLine();
            seen += line;
            const auto match = listening.match(QString::fromUtf8(line));
            if (match.hasMatch()) {
                m_url = QUrl{match.captured(1)};
                return;
            }
        }
    }
    ADD_FAILURE() << "test server did not report its port; output: " << seen.toStdString()
                  << m_process->readAllStandardError().toStdString();
}

TestServerProcess::~TestServerProcess() { stop(); }

void TestServerProcess::stop()
{
    // Covers a second call, the destructor after stop(), and a process that never started.
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

std::vector<QJsonObject> TestServerProcess::requests() const
{
    std::vector<QJsonObject> out;
    QFile file{m_logPath};
    if (!file.open(QIODevice::ReadOnly))
        return out;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const auto doc = QJsonDocument::fromJson(line);
        // A line that does not parse gives a null document and is skipped, as is JSON that is not
        // an object.
        if (doc.isObject())
            out.push_back(doc.object());
    }
    return out;
}

std::vector<QJsonObject> TestServerProcess::requests(const QString& path) const
{
    std::vector<QJsonObject> out;
    for (auto& r : requests())
        if (r.value(QStringLiteral("path")).toString() == path)
            out.push_back(r);
    return out;
}

QJsonObject TestServerProcess::control(const QString& path, const QJsonObject& body)
{
    QNetworkAccessManager network;
    QUrl target = m_url;
    target.setPath(path);
    QNetworkRequest request{target};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The manager is the reply's parent. Declared after it, the reply is destroyed first and so is
    // not deleted twice.
    std::unique_ptr<QNetworkReply> reply{network.post(request, QJsonDocument{body}.toJson(QJsonDocument::Compact))};
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    // A reply without a status, as when the connection fails, reads as 0 and so counts as a
    // failure below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray data = reply->readAll();
    if (status < 200 || status > 299)
        ADD_FAILURE() << "control " << path.toStdString() << " answered " << status << ": " << data.toStdString();
    return QJsonDocument::fromJson(data).object();
}

} // namespace sorvel::testing

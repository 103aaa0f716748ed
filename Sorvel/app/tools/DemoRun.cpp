/*
 * Gives the demo tools a throwaway home and a server process of their own. PrivateHome should be
 * made before anything that reads the XDG variables, child processes included, as these inherit
 * the environment. TestServer then starts the server and blocks until it has read the address that
 * control() later posts to.
 */
#include "DemoRun.h"

#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

#include <cstdio>

namespace sorvel::app::tools {

PrivateHome::PrivateHome()
{
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString folder = m_dir.filePath(QString::fromLatin1(name).toLower());
        QDir{}.mkpath(folder);
        qputenv(name, folder.toLocal8Bit());
    }
}

TestServer::TestServer(const QStringList& arguments)
{
    // Port 0 lets the system pick a free port, so the address is known only from the line the
    // server prints.
    m_process.setProgram(QStringLiteral(SORVEL_TEST_SERVER));
    m_process.setArguments(arguments + QStringList{QStringLiteral("--port"), QStringLiteral("0")});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    static const QRegularExpression listening{QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)")};
    // The first start of the demo may generate its audio set first.
    while (m_process.waitForReadyRead(120000)) {
        while (m_process.canReadLine()) {
            const auto match = listening.match(QString::fromUtf8(m_process.readLine()));
            if (match.hasMatch()) {
                m_url = QUrl{match.captured(1)};
                return;
            }
        }
    }
    // The address stays empty here, which is how a caller tells that the start failed.
    std::fprintf(stderr, "the test server did not start\n");
}

bool TestServer::control(const QString& path, const QByteArray& body)
{
    QNetworkAccessManager network;
    QNetworkRequest request{m_url.resolved(QUrl{path})};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network.post(request, body);
    // A loop of its own makes the post synchronous: it ends with the reply's finished signal.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const bool ok = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok;
}

TestServer::~TestServer()
{
    m_process.terminate();
    m_process.waitForFinished(5000);
}

} // namespace sorvel::app::tools

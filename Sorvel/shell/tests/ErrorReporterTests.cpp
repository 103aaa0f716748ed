// The crash and error reporter: its breadcrumb filter, failed-request events from the network layer,
// scrubbing of what leaves, and a crash report carried to a loopback endpoint by the next start.

#include "Sorvel/shell/ErrorReporter.h"
#include "testing/AwaitTask.h"
#include "testing/TestServerProcess.h"
#include "server-client/Client.h"
#include "server-client/ResponseObserver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <csignal>

using sorvel::shell::Breadcrumb;
using sorvel::shell::ErrorReporter;
using sorvel::shell::ErrorReporterOptions;

namespace {

constexpr int kGuardMs = 30'000; // only keeps a broken test from hanging

// A report endpoint on loopback: answers every POST with `status` and keeps the bodies.
class ReportEndpoint : public QObject {
public:
    explicit ReportEndpoint(int status) : m_status(status)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/api/reports").arg(m_server.serverPort()); }
    QList<QByteArray> bodies;
    QList<QByteArray> heads;

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        heads.append(head);
        bodies.append(buffer.mid(end + 4, length));
        buffer.remove(0, end + 4 + length);
        socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
    }
    QTcpServer m_server;
    int m_status;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

QJsonObject readReport(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

ErrorReporterOptions optionsFor(const QTemporaryDir& dir, const QString& endpoint = {})
{
    ErrorReporterOptions options;
    options.reportsFolder = dir.filePath(QStringLiteral("Reports"));
    options.endpoint = endpoint;
    options.release = QStringLiteral("0.1.0");
    return options;
}

} // namespace

TEST(ErrorReporter, BreadcrumbFilterHidesTheServerHostOfHttpBreadcrumbsOnly)
{
    struct Case {
        const char* what;
        QString category;
        std::optional<QJsonObject> data;
        std::optional<QJsonObject> expected;
    };
    const QJsonObject full{{"url", "https://music.example.org:8920/Users/u1/Items?Limit=5&SortBy=Name#top"}, {"method", "GET"}};
    const Case cases[] = {
        {"full address", "http", full,
         QJsonObject{{"url", "https://127.0.0.1:8920/Users/u1/Items?Limit=5&SortBy=Name#top"}, {"method", "GET"}}},
        {"user info goes too", "http", QJsonObject{{"url", "http://me:pw@server.lan:8096/System/Info"}},
         QJsonObject{{"url", "http://127.0.0.1:8096/System/Info"}}},
        {"upper-case category", "HTTP", full, full},
        {"another category", "navigation", full, full},
        {"url is a number", "http", QJsonObject{{"url", 42}}, QJsonObject{{"url", 42}}},
        {"no url", "http", QJsonObject{{"method", "GET"}}, QJsonObject{{"method", "GET"}}},
        {"empty data", "http", QJsonObject{}, QJsonObject{}},
        {"no data", "http", std::nullopt, std::nullopt},
        {"not an address", "http", QJsonObject{{"url", "http://exa mple.org/"}}, QJsonObject{{"url", "http://exa mple.org/"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Breadcrumb in{c.category, QStringLiteral("m"), QStringLiteral("info"), c.data};
        Breadcrumb out = ErrorReporter::filterBreadcrumb(in);
        EXPECT_EQ(out.data, c.expected);
        EXPECT_EQ(out.category, in.category);
        EXPECT_EQ(out.message, in.message);
    }
}

TEST(ErrorReporter, KeepsARingOfBreadcrumbsAndScrubsEverythingThatLeaves)
{
    QTemporaryDir dir;
    auto options = optionsFor(dir);
    options.maxBreadcrumbs = 3;
    ErrorReporter reporter(options);
    for (int i = 0; i < 5; ++i)
        reporter.addBreadcrumb({QStringLiteral("ui"), QString::number(i)});
    const auto crumbs = reporter.breadcrumbs();
    ASSERT_EQ(crumbs.size(), 3u);
    EXPECT_EQ(crumbs.front().message, QStringLiteral("2"));
    EXPECT_EQ(crumbs.back().message, QStringLiteral("4"));

    reporter.setTag(QStringLiteral("network.reachability"), QStringLiteral("cellular"));
    QStringList seen;
    const auto defaultHook = reporter.beforeSend;
    reporter.beforeSend = [&](QJsonObject event) {
        seen.append(event.value("message").toString());
        return defaultHook(std::move(event));
    };
    reporter.captureMessage(QStringLiteral("GET https://me:secret@music.example.org/Items?api_key=abc&Limit=1 failed"));
    reporter.captureError(std::runtime_error("lost http://10.0.0.5:8096/Audio/x/universal?ApiKey=t0k"));
    EXPECT_EQ(seen.size(), 2);

    const QStringList reports = reporter.pendingReports();
    ASSERT_EQ(reports.size(), 2);
    for (const QString& path : reports) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        for (const char* secret : {"music.example.org", "secret", "abc", "10.0.0.5", "t0k", "me:"})
            EXPECT_FALSE(text.contains(secret)) << secret << " in " << text.constData();
    }
    const QJsonObject message = readReport(reports[0]);
    EXPECT_EQ(message.value("message").toString(), QStringLiteral("GET https://127.0.0.1/Items?Limit=1 failed"));
    EXPECT_EQ(message.value("tags").toObject().value("network.reachability").toString(), QStringLiteral("cellular"));
    EXPECT_EQ(message.value("breadcrumbs").toArray().size(), 3);
    EXPECT_EQ(readReport(reports[1]).value("kind").toString(), QStringLiteral("error"));
}

TEST(ErrorReporter, ReportsKeptInTheSameMillisecondWaitInTheOrderTheyWereKept)
{
    QTemporaryDir dir;
    // With an endpoint (never asked here), so that all of them wait to be sent.
    ErrorReporter reporter(optionsFor(dir, QStringLiteral("https://reports.example.org/api")));
    reporter.beforeSend = [](QJsonObject event) { return event; };
    constexpr int kReports = 40; // many fall in one millisecond
    for (int i = 0; i < kReports; ++i)
        reporter.captureMessage(QString::number(i));
    const QStringList reports = reporter.pendingReports();
    ASSERT_EQ(reports.size(), kReports);
    for (int i = 0; i < kReports; ++i)
        EXPECT_EQ(readReport(reports[i]).value("message").toString(), QString::number(i));
}

// Reports that would never leave do not pile up: without an endpoint only the newest few stay, with one
// at most the limit, and an event repeated soon after is kept once.
TEST(ErrorReporter, KeptReportsAreBoundedAndRepeatsAreKeptOnce)
{
    struct Case {
        const char* what;
        QString endpoint;
        std::size_t limit;
    };
    const ErrorReporterOptions defaults;
    const Case cases[] = {
        {"no endpoint", {}, defaults.maxReportsWithoutEndpoint},
        {"an endpoint that is never allowed", QStringLiteral("http://reports.example.org/api"), defaults.maxReportsWithoutEndpoint},
        {"an endpoint", QStringLiteral("https://reports.example.org/api"), defaults.maxReports},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ErrorReporter reporter(optionsFor(dir, c.endpoint));
        reporter.beforeSend = [](QJsonObject event) { return event; };
        for (int i = 0; i < 2000; ++i)
            reporter.captureError(std::runtime_error("\u201cbogus\u201d names no album, artist, song or playlist"));
        EXPECT_EQ(reporter.pendingReports().size(), 1);
        const int distinct = int(c.limit) + 7;
        for (int i = 0; i < distinct; ++i)
            reporter.captureMessage(QStringLiteral("message %1").arg(i));
        const QStringList reports = reporter.pendingReports();
        ASSERT_EQ(std::size_t(reports.size()), c.limit);
        EXPECT_EQ(readReport(reports.back()).value("message").toString(), QStringLiteral("message %1").arg(distinct - 1));
        EXPECT_EQ(readReport(reports.front()).value("message").toString(), QStringLiteral("message %1").arg(distinct - int(c.limit)));
    }
}

TEST(ErrorReporter, FailedRequestEventsComeFromTheNetworkLayerFor406To499)
{
    sorvel::testing::TestServerProcess server;
    ASSERT_TRUE(server.started());
    const QJsonObject token = server.control(QStringLiteral("/__control/token"));
    sorvel::client::Client client(
        sorvel::client::Credentials(token.value("AccessToken").toString(), server.url(), token.value("UserId").toString()),
        QUuid::createUuid());

    QTemporaryDir dir;
    ErrorReporter reporter(optionsFor(dir));
    reporter.observeResponses();
    struct Case {
        int status;
        bool reported;
    };
    const Case cases[] = {{400, false}, {404, false}, {405, false}, {406, true}, {499, true}, {500, false}};
    int expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.control(QStringLiteral("/__control/fault"), {{"path", "^/System/Info/Public$"}, {"status", c.status}});
        try {
            sorvel::testing::awaitTask(client.systemInfo());
        } catch (const std::exception&) {
        }
        expected += c.reported ? 1 : 0;
        EXPECT_EQ(reporter.pendingReports().size(), expected);
    }
    sorvel::client::setResponseObserver({});

    const QJsonObject event = readReport(reporter.pendingReports().front());
    EXPECT_EQ(event.value("kind").toString(), QStringLiteral("failedRequest"));
    const QJsonObject request = event.value("request").toObject();
    EXPECT_EQ(request.keys(), (QStringList{"method", "status", "url"})); // never the headers
    EXPECT_EQ(request.value("status").toInt(), 406);
    EXPECT_EQ(QUrl(request.value("url").toString()).host(), QStringLiteral("127.0.0.1"));
    // Every response left an http breadcrumb without the server's host.
    EXPECT_EQ(reporter.breadcrumbs().size(), std::size(cases));
    EXPECT_EQ(reporter.breadcrumbs().back().category, QStringLiteral("http"));
}

TEST(ErrorReporter, ACrashLeavesAReportThatTheNextStartSendsAndDeletes)
{
    QTemporaryDir dir;
    const auto options = optionsFor(dir);
    struct Case {
        int signal;
    };
    for (const Case c : {Case{SIGSEGV}, Case{SIGABRT}}) {
        SCOPED_TRACE(c.signal);
        QProcess crasher;
        crasher.start(QStringLiteral(SORVEL_CRASHER), {options.reportsFolder, QString::number(c.signal)});
        ASSERT_TRUE(crasher.waitForFinished(kGuardMs));
        EXPECT_EQ(crasher.exitStatus(), QProcess::CrashExit);
    }
    const QStringList crashes = QDir(options.reportsFolder).entryList({QStringLiteral("crash-*.txt")}, QDir::Files);
    ASSERT_EQ(crashes.size(), 2);
    const auto report = ErrorReporter::crashReportFromFile(QDir(options.reportsFolder).filePath(crashes.front()));
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->value("backtrace").toArray().isEmpty());

    // A start without an endpoint keeps the reports and sends nothing.
    {
        ErrorReporter next(options);
        EXPECT_EQ(sorvel::testing::awaitTask(next.sendPending()), 0);
        EXPECT_EQ(next.pendingReports().size(), 2);
    }
    // An endpoint that fails keeps them too; one that is neither https nor loopback is never asked.
    {
        ReportEndpoint failing(500);
        ErrorReporter next(optionsFor(dir, failing.url()));
        EXPECT_EQ(sorvel::testing::awaitTask(next.sendPending()), 0);
        EXPECT_EQ(failing.bodies.size(), 2);
        EXPECT_EQ(next.pendingReports().size(), 2);
        EXPECT_FALSE(ErrorReporter::endpointAllowed(QUrl(QStringLiteral("http://reports.example.org/api"))));
        EXPECT_TRUE(ErrorReporter::endpointAllowed(QUrl(QStringLiteral("https://reports.example.org/api"))));
    }
    ReportEndpoint endpoint(200);
    ErrorReporter next(optionsFor(dir, endpoint.url()));
    EXPECT_EQ(sorvel::testing::awaitTask(next.sendPending()), 2);
    EXPECT_TRUE(next.pendingReports().isEmpty());
    ASSERT_EQ(endpoint.bodies.size(), 2);
    QList<int> crashSignals;
    for (const QByteArray& body : endpoint.bodies) {
        const QJsonObject sent = QJsonDocument::fromJson(body).object();
        EXPECT_EQ(sent.value("kind").toString(), QStringLiteral("crash"));
        crashSignals.append(sent.value("signal").toInt());
        const QJsonObject tags = sent.value("tags").toObject();
        EXPECT_EQ(tags.value("network.reachability").toString(), QStringLiteral("ethernetOrWiFi"));
        EXPECT_EQ(tags.value("server").toString(), QStringLiteral("https://127.0.0.1/x"));
        EXPECT_FALSE(body.contains("music.example.org"));
    }
    std::sort(crashSignals.begin(), crashSignals.end());
    EXPECT_EQ(crashSignals, (QList<int>{std::min(SIGSEGV, SIGABRT), std::max(SIGSEGV, SIGABRT)}));
    for (const QByteArray& head : endpoint.heads)
        EXPECT_FALSE(head.toLower().contains("authorization"));
}

// The log's info lines are not flushed line by line; a crash still leaves them in the file.
TEST(ErrorReporter, ACrashLeavesTheLastLogLinesInTheFile)
{
    QTemporaryDir dir;
    const auto options = optionsFor(dir);
    const QString logFile = dir.filePath(QStringLiteral("sorvel.log"));
    for (const int signal : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(signal);
        QFile::remove(logFile);
        QProcess crasher;
        crasher.start(QStringLiteral(SORVEL_CRASHER), {options.reportsFolder, QString::number(signal), logFile});
        ASSERT_TRUE(crasher.waitForFinished(kGuardMs));
        EXPECT_EQ(crasher.exitStatus(), QProcess::CrashExit);
        QFile file(logFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("the last line before the crash"));
    }
}

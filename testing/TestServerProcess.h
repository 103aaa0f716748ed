#pragma once
// Starts the sorvel-test-server from the build tree on a free loopback port for one test, and stops it
// when destroyed. Tests read what the server received from its request log and steer it through its
// loopback-only control interface (see test-server/README.md).

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <vector>

namespace sorvel::testing {

class TestServerProcess {
public:
    /// Starts the server with `arguments` (for example {"--tracks", "500"}); waits for its
    /// "listening on" line. Fails the calling test (ADD_FAILURE) and leaves url() empty when it does not start.
    explicit TestServerProcess(QStringList arguments = {});
    ~TestServerProcess();

    TestServerProcess(const TestServerProcess&) = delete;
    TestServerProcess& operator=(const TestServerProcess&) = delete;

    bool started() const { return !m_url.isEmpty(); }
    QUrl url() const { return m_url; } // http://127.0.0.1:PORT
    quint16 port() const { return quint16(m_url.port()); }
    QString logPath() const { return m_logPath; }

    /// Every request received so far, oldest first, as the JSON objects of the request log.
    std::vector<QJsonObject> requests() const;
    /// The requests whose path equals `path`.
    std::vector<QJsonObject> requests(const QString& path) const;

    /// POSTs `body` to the control path (for example "/__control/fault") and returns the reply's JSON
    /// object (empty when the reply is not an object). Blocks with a local event loop; fails the test on
    /// a non-2xx status.
    QJsonObject control(const QString& path, const QJsonObject& body = {});

    /// Stops the server (SIGTERM, then SIGKILL). Safe to call twice.
    void stop();

    /// The path of the server executable in the build tree.
    static QString executablePath();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QUrl m_url;
    QString m_logPath;
};

} // namespace sorvel::testing

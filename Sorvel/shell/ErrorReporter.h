#pragma once
// The crash and error reporter. It keeps breadcrumbs in a ring, tags, and captured messages and errors;
// it turns the network layer's 406-499 responses into failed-request events; and a handler for SIGSEGV,
// SIGBUS, SIGFPE, SIGILL and SIGABRT writes a crash report with async-signal-safe calls only. Reports are
// JSON files in its folder, sent to the endpoint at the next start and deleted once it answers 2xx.
// Without an endpoint nothing is sent; only https endpoints are used (plain http on loopback, for tests).
// Every address that leaves loses its user info and its host (127.0.0.1 in its place) and token query
// items; request headers are never recorded.
//
// Threads: every member may be called from any thread; sendPending() runs on the calling thread's loop.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QJsonObject>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace sorvel::shell {

struct Breadcrumb {
    QString category;
    QString message;
    QString level = QStringLiteral("info");
    std::optional<QJsonObject> data;
    QDateTime timestamp = QDateTime::currentDateTimeUtc();
    bool operator==(const Breadcrumb&) const = default;
};

struct ErrorReporterOptions {
    QString reportsFolder; // where reports wait to be sent
    QString endpoint;      // empty: nothing is sent
    std::size_t maxBreadcrumbs = 100;
    QString release; // the app's version, sent with each report
    // Report files kept waiting, the newest ones: with an endpoint they wait to be sent; without one they
    // would never leave, so only the last few are kept for a person to look at.
    std::size_t maxReports = 50;
    std::size_t maxReportsWithoutEndpoint = 5;
    // An event with the kind and message of one kept less than this long ago is not kept again
    // (crashes always are).
    qint64 repeatWindowMs = 10 * 60 * 1000;

    /// The app's folder, and the endpoint of the build (SORVEL_CRASH_REPORT_ENDPOINT) unless the settings
    /// key "crashReportEndpoint" names one. Needs the application's names set.
    static ErrorReporterOptions standard();
};

class ErrorReporter {
public:
    explicit ErrorReporter(ErrorReporterOptions options);
    ~ErrorReporter();

    ErrorReporter(const ErrorReporter&) = delete;
    ErrorReporter& operator=(const ErrorReporter&) = delete;

    /// Makes this the app's reporter: installs the crash handler and the network observer, and sends the
    /// waiting reports once the event loop runs. Once per process, before the loggers are set up; the
    /// reporter then lives until the process ends. Main thread.
    void start();

    /// Makes this reporter the one the signal handler writes for. Once per process.
    void installCrashHandler();
    /// Makes this reporter the network layer's observer of responses.
    void observeResponses();

    void addBreadcrumb(Breadcrumb breadcrumb);
    std::vector<Breadcrumb> breadcrumbs() const;
    /// An empty value removes the tag.
    void setTag(const QString& key, const QString& value);
    QMap<QString, QString> tags() const;

    /// Records an event (kept as a report file). The before-send hook logs its message at error level.
    void captureMessage(const QString& message);
    void captureError(const std::exception& error);
    /// A response from the network layer: a breadcrumb, and for 406 to 499 a failed-request event.
    void recordResponse(const QUrl& url, const QByteArray& method, int status);

    /// Turns crash files into reports, then sends each waiting report; deletes those answered 2xx.
    /// Returns how many were sent. Nothing is sent without an allowed endpoint.
    QCoro::Task<int> sendPending();
    /// The report files waiting, oldest first.
    QStringList pendingReports() const;

    /// Where the signal handler writes the crash of this process.
    QString crashFilePath() const { return m_crashPath; }

    // The rules, for tests.
    /// The breadcrumb filter: an "http" breadcrumb's "url" gets the host 127.0.0.1; nothing is dropped.
    static Breadcrumb filterBreadcrumb(Breadcrumb breadcrumb);
    static bool isFailedRequestStatus(int status) { return status >= 406 && status <= 499; }
    /// https, or http to a loopback address.
    static bool endpointAllowed(const QUrl& endpoint);
    /// An address as it may leave: no user info, host 127.0.0.1, no token, api key or password items.
    static QUrl scrubUrl(QUrl url);
    /// Every address inside `text` scrubbed.
    static QString scrubText(const QString& text);
    /// Every text inside `value` scrubbed.
    static QJsonValue scrubJson(const QJsonValue& value);
    /// The report of a crash file (see the handler); none for a file that is no crash report.
    static std::optional<QJsonObject> crashReportFromFile(const QString& path);

    /// Called with each event before it is kept; returns the event to keep (every event is kept, but for
    /// repeats and the oldest beyond the limit).
    std::function<QJsonObject(QJsonObject)> beforeSend;

private:
    QJsonObject baseEvent(const QString& kind, const QString& level) const;
    void keep(QJsonObject event);
    bool isRepeat(const QJsonObject& event);
    void dropOldestReports();
    void rebuildTagBlock();
    QString newReportPath() const;

    const ErrorReporterOptions m_options;
    QString m_crashPath;
    mutable QMutex m_mutex;
    std::deque<Breadcrumb> m_breadcrumbs;
    QMap<QString, QString> m_tags;
    QHash<QString, qint64> m_lastKept; // kind and message of kept events, and when
};

} // namespace sorvel::shell

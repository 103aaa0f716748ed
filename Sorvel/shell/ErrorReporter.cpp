/*
 * Keeps crashes, errors, messages and failed HTTP requests as JSON files in a folder and posts
 * them to an endpoint when one is set and allowed. Events pass through keep(), which scrubs them,
 * drops repeats, writes the file and limits how many stay. A crash takes a detour: the signal
 * handler writes plain text from buffers prepared earlier, and sendPending(), queued by start(),
 * turns that text into a report on a later run. Breadcrumbs, tags and the times of the last kept
 * events share m_mutex; the handler takes no lock of ours and sees the tags only through the
 * global double buffer.
 */
#include "Sorvel/shell/ErrorReporter.h"

#include "Sorvel/model/Settings.h"
#include "SorvelLog/Log.h"
#include "server-client/ReplyOwner.h"
#include "server-client/ResponseObserver.h"

#include <qcoro/qcoronetworkreply.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace sorvel::shell {

namespace {

// --- What the signal handler reads: fixed buffers filled ahead of time ---------------------------------
constexpr std::size_t kPathSize = 4096;
constexpr std::size_t kTagBlockSize = 8192;
char g_crashPath[kPathSize] = {};
char g_tagBlocks[2][kTagBlockSize] = {};
std::atomic<std::size_t> g_tagLengths[2] = {0, 0};
std::atomic<int> g_tagBlock{0}; // the block the handler writes; the other one is being rebuilt
std::atomic_flag g_handling = ATOMIC_FLAG_INIT;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Static memory, because after a stack overflow the ordinary stack has no room left for the
// handler. sigaltstack() registers it only for the thread that calls it.
alignas(16) char g_alternateStack[64 * 1024];

void writeAll(int fd, const char* data, std::size_t size)
{
    // write() may take only part of the data, so the rest is offered again. An error or a zero
    // result ends the attempt, as a handler has nobody to tell.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0)
            return;
        data += written;
        size -= std::size_t(written);
    }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

// Stands in for printf, which may not be called in a signal handler. The digits come out lowest
// first and are then reversed: 134 is collected as 4, 3, 1. The do loop makes 0 print one digit,
// and negative values print as 0.
void writeNumber(int fd, int value)
{
    char digits[16];
    int n = 0;
    unsigned v = value < 0 ? 0u : unsigned(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0 && n < 16);
    char text[17];
    for (int i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    writeAll(fd, text, std::size_t(n));
}

// Async-signal-safe: open, write, close and backtrace_symbols_fd (backtrace() was called once at install,
// so its library is loaded and it allocates nothing here). Then the default action runs.
void onCrash(int signal, siginfo_t*, void*)
{
    // Only the first crash writes the file. A second one, from another thread or from inside this
    // handler, goes straight to raise().
    if (!g_handling.test_and_set()) {
        const int fd = ::open(g_crashPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            writeText(fd, "signal=");
            writeNumber(fd, signal);
            writeText(fd, "\n");
            // The index is read once, so that the text and its length come from the same block.
            const int block = g_tagBlock.load();
            writeAll(fd, g_tagBlocks[block], g_tagLengths[block].load());
            writeText(fd, "---\n");
            void* frames[64];
            const int count = ::backtrace(frames, 64);
            ::backtrace_symbols_fd(frames, count, fd);
            ::close(fd);
        }
        // The log's last lines wait in its file's buffer. fflush is not async-signal-safe, but the crash
        // file is written by now, and a stream's lock is recursive for the crashing thread; only another
        // thread caught inside a write could hold it.
        std::fflush(nullptr);
    }
    // The handler was installed with SA_RESETHAND: raising again ends the process as the signal would.
    ::raise(signal);
}

// The reporter start() made, for the signal handler's tag block and the first send: a crash handler
// is one per process, so this stays a file-level pointer (never handed out).
ErrorReporter* g_instance = nullptr;

// Must stay in lower case: scrubUrl() lowers a query key before looking it up here.
const QStringList& secretQueryKeys()
{
    static const QStringList keys{QStringLiteral("api_key"),      QStringLiteral("apikey"),   QStringLiteral("token"),
                                  QStringLiteral("access_token"), QStringLiteral("password"), QStringLiteral("pw"),
                                  QStringLiteral("secret")};
    return keys;
}

QJsonObject breadcrumbJson(const Breadcrumb& b)
{
    QJsonObject object{
        {"timestamp", b.timestamp.toString(Qt::ISODateWithMs)}, {"category", b.category}, {"message", b.message}, {"level", b.level}};
    if (b.data)
        object.insert("data", *b.data);
    return object;
}

std::shared_ptr<spdlog::logger> delegateLog()
{
    static const auto log = log::logger("AppDelegate");
    return log;
}

} // namespace

ErrorReporterOptions ErrorReporterOptions::standard()
{
    ErrorReporterOptions options;
    options.reportsFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/Reports");
    options.endpoint = QStringLiteral(SORVEL_CRASH_REPORT_ENDPOINT);
    // A non-empty address in the settings file wins over the one compiled in; an empty or absent
    // entry leaves the built-in one.
    const QSettings settings(model::Settings::defaultPath(), QSettings::IniFormat);
    if (const QString stored = settings.value(QStringLiteral("crashReportEndpoint")).toString(); !stored.isEmpty())
        options.endpoint = stored;
    options.release = QCoreApplication::applicationVersion();
    return options;
}

ErrorReporter::ErrorReporter(ErrorReporterOptions options) : m_options(std::move(options))
{
    QDir().mkpath(m_options.reportsFolder);
    // Process id and time keep the files of different runs apart. Only the name is made here; the
    // file first appears when the handler opens it.
    m_crashPath =
        QDir(m_options.reportsFolder)
            .filePath(
                QStringLiteral("crash-%1-%2.txt").arg(QCoreApplication::applicationPid()).arg(QDateTime::currentMSecsSinceEpoch()));
    // The default hook logs the message and passes the event on. keep() calls it before scrubbing,
    // so whatever a replacement adds to the event is scrubbed too.
    beforeSend = [](QJsonObject event) {
        if (const QString message = event.value("message").toString(); !message.isEmpty())
            delegateLog()->error("{}", message.toStdString());
        return event;
    };
}

ErrorReporter::~ErrorReporter()
{
    if (g_instance == this) {
        g_instance = nullptr;
        // The observer captured this object, so it has to go before the object does.
        client::setResponseObserver({});
    }
}

void ErrorReporter::start()
{
    Q_ASSERT(!g_instance);
    g_instance = this;
    installCrashHandler();
    observeResponses();
    // Waits for the event loop, so that starting up is not held back by reading and posting files.
    // The pointer is looked up again because the reporter may be gone by then.
    QTimer::singleShot(0, [] {
        if (g_instance)
            g_instance->sendPending(); // top level: it catches everything itself
    });
}

void ErrorReporter::installCrashHandler()
{
    const QByteArray path = QFile::encodeName(m_crashPath);
    // Copying at most one byte less than the buffer leaves its last byte at the zero it was
    // initialised with, so the path stays terminated.
    std::strncpy(g_crashPath, path.constData(), kPathSize - 1);
    // Comes after the path is in place and before the handlers are installed, so tags set before
    // start() are already there for the first crash.
    rebuildTagBlock();
    void* warm[1];
    ::backtrace(warm, 1); // loads the unwinder now, not inside the handler

    stack_t stack{};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    ::sigaltstack(&stack, nullptr); // a stack overflow still gets its report
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    // SA_RESETHAND puts the default action back on entry, which the closing raise() of the handler
    // relies on; SA_ONSTACK selects the stack registered above.
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

void ErrorReporter::observeResponses()
{
    client::setResponseObserver(
        [this](const client::ResponseRecord& record) { recordResponse(record.url, record.method, record.status); });
}

void ErrorReporter::addBreadcrumb(Breadcrumb breadcrumb)
{
    // Filtered before it is stored, so breadcrumbs() returns the filtered form as well. The oldest
    // entries then make room once maxBreadcrumbs is exceeded.
    breadcrumb = filterBreadcrumb(std::move(breadcrumb));
    QMutexLocker lock(&m_mutex);
    m_breadcrumbs.push_back(std::move(breadcrumb));
    while (m_breadcrumbs.size() > m_options.maxBreadcrumbs)
        m_breadcrumbs.pop_front();
}

std::vector<Breadcrumb> ErrorReporter::breadcrumbs() const
{
    QMutexLocker lock(&m_mutex);
    return {m_breadcrumbs.begin(), m_breadcrumbs.end()};
}

void ErrorReporter::setTag(const QString& key, const QString& value)
{
    QMutexLocker lock(&m_mutex);
    // A tag without a value says nothing; it goes (the server's version after a sign-out).
    if (value.isEmpty())
        m_tags.remove(key);
    else
        m_tags.insert(key, value);
    // Released first, because rebuildTagBlock() takes the same mutex again through tags().
    lock.unlock();
    rebuildTagBlock();
}

QMap<QString, QString> ErrorReporter::tags() const
{
    QMutexLocker lock(&m_mutex);
    return m_tags;
}

// Renders the tags as lines such as "tag:server=10.9" for the crash handler, which can neither
// lock, allocate nor scrub. The text goes into the block that is not in use, and storing the index
// last publishes text and length together.
void ErrorReporter::rebuildTagBlock()
{
    // Before start() the global path is still empty and differs from ours, so setTag() only fills
    // the map.
    if (g_instance != this && std::strcmp(g_crashPath, QFile::encodeName(m_crashPath).constData()) != 0)
        return; // not the reporter the handler writes for
    QByteArray block;
    for (const auto& [key, value] : tags().asKeyValueRange()) {
        QString line = key + QLatin1Char('=') + scrubText(value);
        // crashReportFromFile() reads one tag per line, so a line break inside a value would split
        // it.
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        block += "tag:" + line.toUtf8() + '\n';
    }
    block.truncate(qsizetype(kTagBlockSize));
    // Shared by all callers, so two threads do not fill the same spare block at once.
    static QMutex writers;
    QMutexLocker lock(&writers);
    const int spare = 1 - g_tagBlock.load();
    std::memcpy(g_tagBlocks[spare], block.constData(), std::size_t(block.size()));
    g_tagLengths[spare].store(std::size_t(block.size()));
    g_tagBlock.store(spare);
}

QJsonObject ErrorReporter::baseEvent(const QString& kind, const QString& level) const
{
    QJsonObject tags;
    QJsonArray crumbs;
    {
        // Held only while copying, so the event is a snapshot that later tags and breadcrumbs do
        // not alter.
        QMutexLocker lock(&m_mutex);
        for (const auto& [key, value] : m_tags.asKeyValueRange())
            tags.insert(key, value);
        for (const Breadcrumb& b : m_breadcrumbs)
            crumbs.append(breadcrumbJson(b));
    }
    return {{"kind", kind},
            {"level", level},
            {"timestamp", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
            {"release", m_options.release},
            {"tags", tags},
            {"breadcrumbs", crumbs}};
}

void ErrorReporter::captureMessage(const QString& message)
{
    QJsonObject event = baseEvent(QStringLiteral("message"), QStringLiteral("info"));
    event.insert("message", message);
    keep(std::move(event));
}

void ErrorReporter::captureError(const std::exception& error)
{
    QJsonObject event = baseEvent(QStringLiteral("error"), QStringLiteral("error"));
    event.insert("message", QString::fromUtf8(error.what()));
    keep(std::move(event));
}

void ErrorReporter::recordResponse(const QUrl& url, const QByteArray& method, int status)
{
    // Added before the status is judged, so a failed request's report also holds its own
    // breadcrumb, after the earlier ones.
    addBreadcrumb({QStringLiteral("http"), QString(), QStringLiteral("info"),
                   QJsonObject{{"url", url.toString()}, {"method", QString::fromLatin1(method)}, {"status_code", status}}});
    if (!isFailedRequestStatus(status))
        return;
    QJsonObject event = baseEvent(QStringLiteral("failedRequest"), QStringLiteral("error"));
    // The text carries the status but not the address, so for isRepeat() two failures with the
    // same status are the same event.
    event.insert("message", QStringLiteral("HTTP Client Error with status code: %1").arg(status));
    event.insert("request",
                 QJsonObject{{"url", scrubUrl(url).toString()}, {"method", QString::fromLatin1(method)}, {"status", status}});
    keep(std::move(event));
}

QString ErrorReporter::newReportPath() const
{
    // Named so that the names sort as the reports were made, also within one millisecond.
    static std::atomic<quint64> sequence{0};
    // Zero padding makes the order of names the order of numbers: sequence 42 becomes 00000042.
    // The sequence starts anew in each process, and the UUID separates two processes that meet in
    // the same millisecond.
    return QDir(m_options.reportsFolder)
        .filePath(QStringLiteral("report-%1-%2-%3.json")
                      .arg(QDateTime::currentMSecsSinceEpoch(), 13, 10, QLatin1Char('0'))
                      .arg(sequence.fetch_add(1), 8, 10, QLatin1Char('0'))
                      .arg(QUuid::createUuid().toString(QUuid::Id128)));
}

void ErrorReporter::keep(QJsonObject event)
{
    if (beforeSend)
        event = beforeSend(std::move(event));
    // Precedes the repeat check, so messages that differ only in a scrubbed host or credential
    // count as equal.
    event = scrubJson(event).toObject();
    if (isRepeat(event))
        return;
    // QSaveFile gives the file its final name only on commit(), so pendingReports() does not pick
    // up a half-written report.
    QSaveFile file(newReportPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(event).toJson(QJsonDocument::Compact)) < 0 || !file.commit())
        delegateLog()->warn("a report could not be kept in {}", m_options.reportsFolder.toStdString());
    dropOldestReports();
}

bool ErrorReporter::isRepeat(const QJsonObject& event)
{
    // Each crash file is a crash of its own and is read once, so none is held back as a repeat.
    if (event.value("kind").toString() == QLatin1String("crash"))
        return false;
    const QString key = event.value("kind").toString() + QLatin1Char('\n') + event.value("message").toString();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QMutexLocker lock(&m_mutex);
    const auto last = m_lastKept.constFind(key);
    // With a window of 5000 ms and an event kept at 1000, the same event at 4000 is dropped and at
    // 6000 is kept. A dropped one does not store its time, so a steady stream still yields a
    // report once per window.
    if (last != m_lastKept.cend() && now - *last < m_options.repeatWindowMs)
        return true;
    m_lastKept.insert(key, now);
    return false;
}

void ErrorReporter::dropOldestReports()
{
    const bool sendable = !m_options.endpoint.isEmpty() && endpointAllowed(QUrl(m_options.endpoint));
    const auto limit = qsizetype(sendable ? m_options.maxReports : m_options.maxReportsWithoutEndpoint);
    const QStringList reports = pendingReports();
    // The list runs from oldest to newest. With a limit of 3 and 5 reports, indexes 0 and 1 are
    // removed.
    for (qsizetype i = 0; i + limit < reports.size(); ++i)
        QFile::remove(reports[i]);
}

QStringList ErrorReporter::pendingReports() const
{
    QDir dir(m_options.reportsFolder);
    QStringList paths;
    for (const QString& name : dir.entryList({QStringLiteral("report-*.json")}, QDir::Files, QDir::Name))
        paths.append(dir.filePath(name));
    return paths;
}

// Reads what onCrash() wrote: the signal line, the tag lines, "---", then one frame per line. The
// two formats must change together. Without the signal line there is no report; a file that ends
// before "---" still gives one, with an empty backtrace.
std::optional<QJsonObject> ErrorReporter::crashReportFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (lines.isEmpty() || !lines.front().startsWith(QStringLiteral("signal=")))
        return std::nullopt;
    QJsonObject tags;
    QJsonArray backtrace;
    bool inBacktrace = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (inBacktrace) {
            if (!line.isEmpty())
                backtrace.append(line);
        } else if (line == QStringLiteral("---")) {
            inBacktrace = true;
        } else if (line.startsWith(QStringLiteral("tag:"))) {
            // In "tag:server=10.9" the first equals sign is at 10, giving the key "server" from
            // position 4 and the value from 11. Later equals signs belong to the value, and a
            // position of 4 would mean an empty key.
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals > 4)
                tags.insert(line.mid(4, equals - 4), line.mid(equals + 1));
        }
    }
    const int signal = lines.front().mid(7).toInt();
    return QJsonObject{{"kind", "crash"},
                       {"level", "fatal"},
                       {"signal", signal},
                       {"message", QStringLiteral("Crash: signal %1").arg(signal)},
                       {"timestamp", QFileInfo(path).lastModified().toUTC().toString(Qt::ISODateWithMs)},
                       {"tags", tags},
                       {"backtrace", backtrace}};
}

QCoro::Task<int> ErrorReporter::sendPending()
{
    // Crash files of earlier runs become reports first (this run's own file does not exist yet).
    const QDir dir(m_options.reportsFolder);
    for (const QString& name : dir.entryList({QStringLiteral("crash-*.txt")}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        if (path == m_crashPath)
            continue;
        if (auto report = crashReportFromFile(path)) {
            report->insert("release", m_options.release);
            keep(std::move(*report));
        }
        // Removed whether or not it could be read, so an unusable file is not tried again at each
        // start.
        QFile::remove(path);
    }

    const QUrl endpoint(m_options.endpoint);
    // Without a usable endpoint the reports stay on disk, within the smaller limit that
    // dropOldestReports() applies.
    if (m_options.endpoint.isEmpty() || !endpointAllowed(endpoint))
        co_return 0;
    QNetworkAccessManager network;
    int sent = 0;
    // The list is taken once, so reports kept while a reply is awaited are left for a later call.
    for (const QString& path : pendingReports()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        file.close();
        if (!document.isObject()) {
            QFile::remove(path); // not ours, or cut short: it could never be sent
            continue;
        }
        QNetworkRequest request(endpoint);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setTransferTimeout(30'000);
        // Scrubbed again on the way out, so what is sent does not depend on how the file came to
        // be.
        const QByteArray body = QJsonDocument(scrubJson(document.object()).toObject()).toJson(QJsonDocument::Compact);
        const client::ReplyOwner reply{network.post(request, body)};
        co_await reply.get();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The file goes only after a 2xx answer. Without any answer the status reads 0, the file
        // stays for a later call and the loop moves on to the next report.
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299) {
            QFile::remove(path);
            ++sent;
        } else {
            delegateLog()->warn("a report could not be sent, status={}", status);
        }
    }
    co_return sent;
}

// Replaces the host and drops the user info in the URL of an "http" breadcrumb; path, port and
// query stay. Other categories, and data without a valid URL string, pass unchanged. The query is
// dealt with by scrubJson() when keep() writes an event.
Breadcrumb ErrorReporter::filterBreadcrumb(Breadcrumb breadcrumb)
{
    if (breadcrumb.category != QStringLiteral("http") || !breadcrumb.data || breadcrumb.data->isEmpty())
        return breadcrumb;
    const QJsonValue value = breadcrumb.data->value(QStringLiteral("url"));
    if (!value.isString())
        return breadcrumb;
    QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid())
        return breadcrumb;
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setUserInfo(QString());
    breadcrumb.data->insert(QStringLiteral("url"), url.isValid() ? url.toString() : QString());
    return breadcrumb;
}

bool ErrorReporter::endpointAllowed(const QUrl& endpoint)
{
    if (!endpoint.isValid() || endpoint.host().isEmpty())
        return false;
    if (endpoint.scheme() == QStringLiteral("https"))
        return true;
    // Plain http is accepted only for this machine. QHostAddress parses literal addresses and
    // resolves no names, hence the separate comparison with "localhost".
    const QHostAddress address(endpoint.host());
    return endpoint.scheme() == QStringLiteral("http") && (address.isLoopback() || endpoint.host() == QStringLiteral("localhost"));
}

QUrl ErrorReporter::scrubUrl(QUrl url)
{
    if (!url.isValid())
        return url;
    url.setUserInfo(QString());
    // A URL without a host, such as a file URL, is not given one.
    if (!url.host().isEmpty())
        url.setHost(QStringLiteral("127.0.0.1"));
    if (url.hasQuery()) {
        QUrlQuery query(url);
        bool changed = false;
        // queryItems() returns a copy, so removing from the query inside the loop is fine.
        // "Token=abc&limit=5" becomes "limit=5".
        for (const auto& [key, value] : query.queryItems()) {
            if (secretQueryKeys().contains(key.toLower())) {
                query.removeAllQueryItems(key);
                changed = true;
            }
        }
        // Written back only after a removal, so an untouched query keeps its exact spelling.
        if (changed)
            url.setQuery(query);
    }
    return url;
}

QString ErrorReporter::scrubText(const QString& text)
{
    static const QRegularExpression address(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://[^\s"'<>]+)"));
    QString out;
    qsizetype last = 0;
    auto it = address.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out += text.mid(last, match.capturedStart() - last);
        const QUrl url(match.captured(), QUrl::TolerantMode);
        out += url.isValid() && !url.host().isEmpty() ? scrubUrl(url).toString() : match.captured();
        last = match.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

// Walks arrays and objects recursively and rebuilds them with their strings scrubbed. Object keys,
// numbers, booleans and null come back as they were.
QJsonValue ErrorReporter::scrubJson(const QJsonValue& value)
{
    if (value.isString())
        return scrubText(value.toString());
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue element : value.toArray())
            array.append(scrubJson(element));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object;
        const QJsonObject source = value.toObject();
        for (auto it = source.begin(); it != source.end(); ++it)
            object.insert(it.key(), scrubJson(it.value()));
        return object;
    }
    return value;
}

} // namespace sorvel::shell

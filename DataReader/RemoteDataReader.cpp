#include "DataReader/RemoteDataReader.h"

#include "DataReader/DataReaderErrors.h"
#include "DataReader/ScrubbedUrl.h"
#include "DataReader/StreamServices.h"
#include "SorvelLog/Log.h"

#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <tuple>
#include <unistd.h>

namespace sorvel::audio {

namespace {

const std::shared_ptr<spdlog::logger>& remoteLog()
{
    static const auto log = sorvel::log::logger("DataReader.RemoteDataReader");
    return log;
}

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// No room on the disk, or no more for this file: freeing space may help.
bool isOutOfSpace(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Asked beyond the bytes at hand, so that the next writes do not run out again at once.
constexpr std::int64_t kReclaimSlack = 64 << 20;

std::string describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// A 5xx answer: the server may well answer the next attempt.
class ServerStatusError : public std::runtime_error {
public:
    explicit ServerStatusError(int status) : std::runtime_error("server answered " + std::to_string(status)) {}
};

// "bytes 1000-4999/5000" gives 1000; anything else gives none.
std::optional<std::int64_t> rangeStart(const QByteArray& value)
{
    const auto pieces = value.split(' ');
    QList<QByteArray> words;
    for (const auto& p : pieces) {
        if (!p.isEmpty())
            words.append(p);
    }
    if (words.size() != 2)
        return std::nullopt;
    const auto bounds = words[1].split('-');
    for (const auto& b : bounds) {
        if (b.isEmpty())
            continue;
        bool ok = false;
        const qlonglong start = b.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return std::int64_t(start);
    }
    return std::nullopt;
}

// "bytes 1000-4999/5000" gives 5000; an unknown length ("/*") or anything else gives none.
std::optional<std::int64_t> rangeTotal(const QByteArray& value)
{
    const qsizetype slash = value.lastIndexOf('/');
    if (slash < 0)
        return std::nullopt;
    bool ok = false;
    const qlonglong total = value.mid(slash + 1).trimmed().toLongLong(&ok);
    if (!ok || total < 0)
        return std::nullopt;
    return std::int64_t(total);
}

} // namespace

RemoteDataReaderError::RemoteDataReaderError(Kind kind, std::int64_t expected, std::optional<std::int64_t> received, int status)
    : std::runtime_error(errorDescription().toStdString())
    , m_kind(kind)
    , m_expected(expected)
    , m_received(received)
    , m_status(status)
{
}

RemoteDataReaderError RemoteDataReaderError::rangeMismatch(std::int64_t expected, std::optional<std::int64_t> received)
{
    return {Kind::RangeMismatch, expected, received, 0};
}
RemoteDataReaderError RemoteDataReaderError::rangeNotSupported() { return {Kind::RangeNotSupported, 0, std::nullopt, 0}; }
RemoteDataReaderError RemoteDataReaderError::maxRetryAttemptsExceeded()
{
    return {Kind::MaxRetryAttemptsExceeded, 0, std::nullopt, 0};
}
RemoteDataReaderError RemoteDataReaderError::badStatus(int status) { return {Kind::BadStatus, 0, std::nullopt, status}; }

RemoteDataReader::RemoteDataReader(const std::shared_ptr<StreamServices>& streams, QNetworkRequest urlRequest,
                                   const QString& pathExtension)
    : RemoteDataReader(streams, urlRequest, pathExtension, streams->folder.path())
{
}

RemoteDataReader::RemoteDataReader(std::shared_ptr<StreamServices> streams, QNetworkRequest urlRequest, const QString& pathExtension,
                                   const QString& directory)
    : m_streams(std::move(streams))
    , m_urlRequest(urlRequest)
{
    const QString address = m_urlRequest.url().isEmpty() ? QStringLiteral("nil") : scrubbedUrl(m_urlRequest.url());
    SLOG(remoteLog(), info, "did init urlRequest.url=" + address.toStdString(), {});

    m_path = directory + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!pathExtension.isEmpty())
        m_path += QLatin1Char('.') + pathExtension;
    const QByteArray native = QFile::encodeName(m_path);
    m_writeFd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_writeFd < 0)
        throw IoError(QStringLiteral("cannot create the stream file %1: %2").arg(m_path, errnoText(errno)));
    m_readFd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (m_readFd < 0) {
        const int error = errno;
        ::close(m_writeFd);
        ::unlink(native.constData());
        throw IoError(QStringLiteral("cannot open the stream file %1: %2").arg(m_path, errnoText(error)));
    }
    startDownload(0);
}

RemoteDataReader::~RemoteDataReader()
{
    setDelegate(nullptr);
    std::shared_ptr<NetworkReader> network;
    {
        std::lock_guard lock{m_mutex};
        network = std::move(m_networkReader);
        m_complete = true;
        m_closing = true;
    }
    if (network)
        network->cancel(); // after this no event of the transfer reaches this reader
    // A delivery of an earlier transfer may still be finishing (one that was replacing itself by a
    // restart just now); it runs on the network thread, so wait until that thread is past it.
    m_streams->network.waitForIdle();
    if (m_writeFd >= 0)
        ::close(m_writeFd);
    if (m_readFd >= 0)
        ::close(m_readFd);
    ::unlink(QFile::encodeName(m_path).constData()); // gone already when the stream cache moved it
}

QString RemoteDataReader::description() const { return QStringLiteral("RemoteDataReader(%1)").arg(scrubbedUrl(m_urlRequest.url())); }

std::optional<std::uint64_t> RemoteDataReader::knownSize() const
{
    std::lock_guard lock{m_mutex};
    if (m_completionAnnounced && !m_error)
        return std::uint64_t(m_written);
    return std::nullopt;
}

void RemoteDataReader::setDelegate(RemoteDataReaderDelegate* delegate)
{
    std::lock_guard lock{m_delegateMutex};
    m_delegate = delegate;
    // A download that ended before anyone listened is reported to the first listener.
    if (m_delegate && std::exchange(m_completionUnreported, false))
        m_delegate->didCompleteDownload(QUrl::fromLocalFile(m_path), m_urlRequest.url());
}

QString RemoteDataReader::filePath() const { return m_path; }

std::int64_t RemoteDataReader::totalBytesWritten() const
{
    std::lock_guard lock{m_mutex};
    return m_written;
}

bool RemoteDataReader::isHeldInMemory() const
{
    std::lock_guard lock{m_mutex};
    return m_diskEnd >= 0;
}

std::int64_t RemoteDataReader::peakBytesInMemory() const
{
    std::lock_guard lock{m_mutex};
    return m_peakMemory;
}

bool RemoteDataReader::isComplete() const
{
    std::lock_guard lock{m_mutex};
    return m_complete;
}

int RemoteDataReader::retryCount() const
{
    std::lock_guard lock{m_mutex};
    return m_retryCount;
}

void RemoteDataReader::startDownload(std::int64_t fromOffset, std::int64_t overlap)
{
    auto next = NetworkReader::make(m_streams->network, m_urlRequest);
    next->setDelegate(this);
    std::shared_ptr<NetworkReader> previous;
    {
        std::lock_guard lock{m_mutex};
        if (m_closing || m_error)
            return; // failed (or being destroyed) meanwhile: no new transfer
        previous = std::exchange(m_networkReader, next);
        m_fetchAt = fromOffset;
        m_overlap = overlap;
        m_fetching = true;
    }
    if (previous)
        previous->cancel();
    next->startRequest(fromOffset - overlap);
}

std::optional<QByteArray> RemoteDataReader::read(std::uint64_t from, std::int64_t size)
{
    if (from >= std::uint64_t(INT64_MAX))
        return std::nullopt;
    if (size < 0)
        size = 0;
    const std::int64_t start = std::int64_t(from);
    const std::int64_t end = size > INT64_MAX - start ? INT64_MAX : start + size;

    std::unique_lock lock{m_mutex};
    // A read that starts after the end was reached is served at once; one that was already waiting
    // passes only once the delegate has been told.
    if (m_diskEnd < 0 && m_written < end && !m_complete) {
        m_wake.wait(lock, [&] { return m_interrupted || m_completionAnnounced || m_written >= end || m_diskEnd >= 0; });
        if (m_diskEnd < 0 && m_written < end && !m_completionAnnounced)
            throw CancelledError{};
    }
    if (m_error)
        std::rethrow_exception(m_error);
    if (m_diskEnd >= 0 && end > m_diskEnd)
        return readHeld(lock, start, end);
    if (m_written <= start && !(size == 0 && m_written > start))
        return std::nullopt;
    const std::int64_t count = std::min(size, m_written - start);
    lock.unlock(); // bytes below m_written on disk never change again
    return readFile(start, count);
}

QByteArray RemoteDataReader::readFile(std::int64_t from, std::int64_t count)
{
    QByteArray bytes;
    bytes.resize(qsizetype(count));
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::pread(m_readFd, bytes.data() + filled, size_t(bytes.size() - filled), off_t(from + filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw IoError(QStringLiteral("cannot read the stream file %1: %2").arg(m_path, errnoText(errno)));
        if (n == 0)
            break;
        filled += n;
    }
    bytes.resize(filled);
    return bytes;
}

std::optional<std::int64_t> RemoteDataReader::knownLengthLocked() const
{
    if (m_completionAnnounced && !m_error)
        return m_written;
    return m_expectedLength;
}

bool RemoteDataReader::restartsFromStartLocked() const { return !m_acceptsRanges && !m_expectedLength; }

std::optional<QByteArray> RemoteDataReader::readHeld(std::unique_lock<std::mutex>& lock, std::int64_t start, std::int64_t end)
{
    const std::int64_t window = std::max<std::int64_t>(m_streams->memoryWindow, NetworkReader::kMaxDelivery);
    // Kept behind the reads, for the small steps back a decoder takes.
    const std::int64_t behind = window / 4;
    for (;;) {
        if (m_error)
            std::rethrow_exception(m_error);
        const auto length = knownLengthLocked();
        const std::int64_t stop = length ? std::min(end, *length) : end;
        if (stop <= start) {
            if (end == start && (!length || start < *length))
                return QByteArray{};
            return std::nullopt;
        }
        const std::int64_t need = std::max(start, m_diskEnd);
        const std::int64_t memoryEnd = m_memoryStart + m_memory.size();
        if (need >= m_memoryStart && stop <= memoryEnd) {
            QByteArray held = m_memory.mid(qsizetype(need - m_memoryStart), qsizetype(stop - need));
            // The bytes the reads have passed go, a quarter window at a time (each drop moves the rest).
            const std::int64_t passed = need - behind - m_memoryStart;
            if (passed >= window / 4) {
                m_memory.remove(0, qsizetype(passed));
                m_memoryStart += passed;
            }
            if (!m_fetching && m_memory.size() < window / 2 && (!length || memoryEnd < *length))
                resumeFetch(lock);
            lock.unlock();
            if (start >= m_diskEnd)
                return held;
            QByteArray bytes = readFile(start, m_diskEnd - start);
            if (bytes.size() == m_diskEnd - start)
                bytes += held;
            return bytes;
        }
        if (m_interrupted)
            throw CancelledError{};
        const bool farBeyond = need > memoryEnd + window / 4;
        if (farBeyond && m_fetching && restartsFromStartLocked()) {
            // Asking again would start over from byte 0: the transfer on its way there goes on, and
            // holds nothing before the read's bytes (less the part kept behind).
            m_memoryStart = memoryEnd;
            m_memory.clear();
            m_skipTo = std::max(m_skipTo, need - behind);
            m_wantedEnd = std::max(m_wantedEnd, stop);
        } else if (need < m_memoryStart || farBeyond) {
            refetchFrom(lock, need); // behind the window, or well beyond it
            continue;                // the lock was let go: the transfer may have come, and ended, meanwhile
        } else {
            // At most the whole window goes: the transfer goes on at its end.
            const std::int64_t passed = std::min<std::int64_t>(need - behind - m_memoryStart, m_memory.size());
            if (passed > 0) {
                m_memory.remove(0, qsizetype(passed));
                m_memoryStart += passed;
            }
            m_wantedEnd = std::max(m_wantedEnd, stop);
            if (!m_fetching) {
                resumeFetch(lock);
                continue; // as above
            }
        }
        if (!m_error && m_fetchAt < stop && !m_interrupted)
            m_wake.wait(lock);
    }
}

void RemoteDataReader::resumeFetch(std::unique_lock<std::mutex>& lock)
{
    const std::int64_t offset = m_memoryStart + m_memory.size();
    // A server that takes no ranges (a live transcode) is asked from byte 0 again, and the bytes before
    // the window are dropped as they come. Otherwise, without a known length the window may have paused
    // right at the end, where a range from there cannot be served: the request starts one byte earlier,
    // which always exists, and that byte is dropped. Its answer's Content-Range gives the length.
    std::int64_t overlap = 0;
    if (restartsFromStartLocked())
        overlap = offset;
    else if (!knownLengthLocked() && offset > 0)
        overlap = 1;
    m_fetching = true; // so that a concurrent read does not start one too
    lock.unlock();
    startDownload(offset, overlap);
    lock.lock();
}

void RemoteDataReader::refetchFrom(std::unique_lock<std::mutex>& lock, std::int64_t offset)
{
    // No delivery of an earlier transfer may land in the new window: each is cancelled before it is
    // reset (a cancelled transfer's restart, started in its last delivery, is taken next).
    for (;;) {
        std::shared_ptr<NetworkReader> network = std::exchange(m_networkReader, nullptr);
        if (!network)
            break;
        m_fetching = false;
        lock.unlock();
        network->cancel();
        lock.lock();
    }
    m_memory.clear();
    m_memoryStart = offset;
    m_fetchAt = offset;
    m_wantedEnd = 0;
    m_skipTo = 0;
    SLOG(remoteLog(), info, "reading the stream again from the server", {{"offset", std::to_string(offset)}});
    resumeFetch(lock);
}

void RemoteDataReader::interruptReads()
{
    {
        std::lock_guard lock{m_mutex};
        m_interrupted = true;
    }
    m_wake.notify_all();
}

void RemoteDataReader::resumeReads()
{
    std::lock_guard lock{m_mutex};
    m_interrupted = false;
}

void RemoteDataReader::fail(std::exception_ptr error)
{
    std::shared_ptr<NetworkReader> network;
    {
        std::lock_guard lock{m_mutex};
        if (m_closing || m_error)
            return;
        m_error = std::move(error);
        m_complete = true;
        m_completionAnnounced = true;
        network = m_networkReader;
    }
    if (network)
        network->cancel();
    m_wake.notify_all();
}

bool RemoteDataReader::isRecoverable(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ServerStatusError&) {
        return true;
    } catch (const NetworkError& e) {
        switch (e.code()) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TimeoutError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::ProtocolFailure: // a body cut off mid-chunk
            return true;
        case QNetworkReply::SslHandshakeFailedError:
        case QNetworkReply::TooManyRedirectsError:
        case QNetworkReply::InsecureRedirectError:
        case QNetworkReply::ProtocolUnknownError:
        case QNetworkReply::ProtocolInvalidOperationError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::AuthenticationRequiredError: return false;
        default: SLOG(remoteLog(), info, std::string("Cannot determine whether error is recoverable: ") + e.what(), {}); return false;
        }
    } catch (...) {
        return false;
    }
}

// A failed attempt: restart from the first missing byte while restarts remain, else end the stream.
void RemoteDataReader::handleFailure(const std::exception_ptr& error)
{
    const bool recoverable = isRecoverable(error);
    std::int64_t offset = 0;
    bool ended = false;
    {
        std::lock_guard lock{m_mutex};
        if (m_closing || m_error)
            return;
        if (recoverable && m_retryCount < kMaxRetryAttempts) {
            ++m_retryCount;
            offset = m_fetchAt;
            SLOG(remoteLog(), error,
                 "didComplete: recoverable error=" + describe(error) + ". Retrying (" + std::to_string(m_retryCount) + "/"
                     + std::to_string(kMaxRetryAttempts) + ")",
                 {});
        } else {
            m_error = recoverable ? std::make_exception_ptr(RemoteDataReaderError::maxRetryAttemptsExceeded()) : error;
            SLOG(remoteLog(), error, "markComplete: completed with error, " + describe(m_error), {});
            m_complete = true;
            m_completionAnnounced = true;
            m_fetching = false;
            ended = true;
        }
    }
    if (ended) {
        std::shared_ptr<NetworkReader> network;
        {
            std::lock_guard lock{m_mutex};
            network = m_networkReader;
        }
        if (network)
            network->cancel();
        m_wake.notify_all();
        return;
    }
    startDownload(offset); // waiting reads keep waiting
}

void RemoteDataReader::didReceive(const NetworkResponse& response, std::int64_t requestedOffset)
{
    const int status = response.statusCode;
    if (status >= 500 && status <= 599) {
        handleFailure(std::make_exception_ptr(ServerStatusError(status)));
        return;
    }
    if (requestedOffset <= 0) {
        // Only a 200, or a 206 from byte 0, is the audio; an error page is never stored as audio.
        if (status == 200) {
            if (const auto ranges = response.header("Accept-Ranges")) {
                std::lock_guard lock{m_mutex};
                m_acceptsRanges = ranges->trimmed().toLower() == "bytes";
            }
            if (const auto length = response.header("Content-Length")) {
                bool ok = false;
                const qlonglong value = length->trimmed().toLongLong(&ok);
                std::lock_guard lock{m_mutex};
                if (ok && value >= 0)
                    m_expectedLength = value;
            }
            return;
        }
        if (status == 206) {
            const auto contentRange = response.header("Content-Range");
            const auto start = contentRange ? rangeStart(*contentRange) : std::optional<std::int64_t>{0};
            if (start == 0)
                return;
            SLOG(remoteLog(), error, "Range mismatch. expected=0, received=" + (start ? std::to_string(*start) : std::string("nil")),
                 {});
            fail(std::make_exception_ptr(RemoteDataReaderError::rangeMismatch(0, start)));
            return;
        }
        if (status == 404) {
            const QUrl url = m_urlRequest.url();
            fail(std::make_exception_ptr(NetworkReaderError(url.isEmpty() ? QStringLiteral("-") : url.path(QUrl::FullyEncoded))));
            return;
        }
        SLOG(remoteLog(), error, "stream answered with status " + std::to_string(status), {});
        fail(std::make_exception_ptr(RemoteDataReaderError::badStatus(status)));
        return;
    }
    // A restart the server refuses for the sign-in (a restarted server, a revoked token) says so; it is
    // no range a server failed to serve.
    if (status == 401 || status == 403) {
        SLOG(remoteLog(), error, "range request answered with status " + std::to_string(status), {});
        fail(std::make_exception_ptr(RemoteDataReaderError::badStatus(status)));
        return;
    }
    if (status != 206) {
        SLOG(remoteLog(), error, "Range request not supported. status=" + std::to_string(status), {});
        fail(std::make_exception_ptr(RemoteDataReaderError::rangeNotSupported()));
        return;
    }
    const auto contentRange = response.header("Content-Range");
    if (!contentRange) {
        SLOG(remoteLog(), error, "Range response missing Content-Range header", {});
        fail(std::make_exception_ptr(RemoteDataReaderError::rangeMismatch(requestedOffset, std::nullopt)));
        return;
    }
    const auto start = rangeStart(*contentRange);
    if (const auto total = rangeTotal(*contentRange); total && start == requestedOffset) {
        // A stream first sent without a length learns it from its first range.
        std::lock_guard lock{m_mutex};
        if (!m_expectedLength)
            m_expectedLength = *total;
    }
    if (start != requestedOffset) {
        SLOG(remoteLog(), error,
             "Range mismatch. expected=" + std::to_string(requestedOffset)
                 + ", received=" + (start ? std::to_string(*start) : std::string("nil")),
             {});
        fail(std::make_exception_ptr(RemoteDataReaderError::rangeMismatch(requestedOffset, start)));
    }
}

void RemoteDataReader::didReceive(const QByteArray& delivered)
{
    QByteArray data = delivered;
    std::int64_t offset = 0;
    bool tooLong = false;
    {
        std::lock_guard lock{m_mutex};
        if (m_closing || m_error)
            return;
        if (m_overlap > 0) {
            // The byte before the resumed range, asked again only so that the range exists.
            const qsizetype dropped = qsizetype(std::min<std::int64_t>(m_overlap, data.size()));
            m_overlap -= dropped;
            data.remove(0, dropped);
            if (data.isEmpty())
                return;
        }
        offset = m_fetchAt; // only this thread moves it
        tooLong = m_expectedLength && offset + data.size() > *m_expectedLength;
    }
    if (tooLong) {
        // More than the server announced: these bytes do not continue the file. Ask again from the
        // first missing byte.
        handleFailure(
            std::make_exception_ptr(NetworkError(QNetworkReply::RemoteHostClosedError, QStringLiteral("more bytes than announced"))));
        return;
    }
    bool inMemory = false;
    {
        std::lock_guard lock{m_mutex};
        inMemory = m_diskEnd >= 0;
    }
    std::shared_ptr<NetworkReader> paused;
    // Write outside the lock; publish only what really reached the file.
    qsizetype done = 0;
    int writeError = 0;
    if (!inMemory) {
        std::tie(done, writeError) = writeToFile(data, 0, offset);
        if (writeError && isOutOfSpace(writeError)
            && m_streams->folder.reclaim(std::int64_t(data.size() - done) + kReclaimSlack) > 0) {
            const auto [more, error] = writeToFile(data, done, offset + done);
            done += more;
            writeError = error;
        }
    }
    {
        std::lock_guard lock{m_mutex};
        if (writeError && m_diskEnd < 0) {
            m_diskEnd = offset + done;
            m_memoryStart = m_diskEnd;
            SLOG(remoteLog(), warn,
                 "cannot write the stream file, reading the rest of the stream through memory: " + errnoText(writeError).toStdString(),
                 {{"offset", std::to_string(m_diskEnd)}});
        }
        m_fetchAt = offset + data.size();
        m_written = std::max(m_written, m_fetchAt);
        if (m_diskEnd >= 0) {
            m_memory.append(data.constData() + done, data.size() - done);
            if (m_skipTo > m_memoryStart) {
                // A read waits further on: what comes before its bytes is not kept.
                const auto dropped = qsizetype(std::min<std::int64_t>(m_skipTo - m_memoryStart, m_memory.size()));
                m_memory.remove(0, dropped);
                m_memoryStart += dropped;
            }
            m_peakMemory = std::max<std::int64_t>(m_peakMemory, m_memory.size());
            // A full window ahead of the reads pauses the transfer; the reads resume it, by range or
            // from the start. Never at a known end, which only the transfer's own end announces; a
            // stream sent without a length pauses anywhere (resumeFetch() finds the end then).
            const std::int64_t window = std::max<std::int64_t>(m_streams->memoryWindow, NetworkReader::kMaxDelivery);
            const auto length = knownLengthLocked();
            const bool resumable = !length || m_fetchAt < *length;
            if (m_memory.size() >= window && m_fetchAt >= m_wantedEnd && resumable) {
                paused = std::exchange(m_networkReader, nullptr);
                m_fetching = false;
            }
        }
    }
    if (paused)
        paused->cancel(); // from inside its own delivery: no more of its data comes
    m_wake.notify_all();
}

std::pair<qsizetype, int> RemoteDataReader::writeToFile(const QByteArray& data, qsizetype from, std::int64_t offset)
{
    qsizetype done = 0;
    while (from + done < data.size()) {
        const ssize_t n = ::pwrite(m_writeFd, data.constData() + from + done, size_t(data.size() - from - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {done, n < 0 ? errno : ENOSPC};
        done += n;
    }
    return {done, 0};
}

void RemoteDataReader::didComplete(std::exception_ptr error) { handleFailure(error); }

void RemoteDataReader::didComplete()
{
    bool short_ = false;
    {
        std::lock_guard lock{m_mutex};
        if (m_closing || m_error)
            return;
        if (m_complete) {
            // A transfer that read a part of the held stream again has reached the end.
            m_fetching = false;
            return;
        }
        short_ = m_expectedLength && m_fetchAt < *m_expectedLength;
    }
    if (short_) {
        // The transfer "ended" before the announced length: a connection lost without an error.
        handleFailure(
            std::make_exception_ptr(NetworkError(QNetworkReply::RemoteHostClosedError, QStringLiteral("the stream ended early"))));
        return;
    }
    {
        std::lock_guard lock{m_mutex};
        m_complete = true;
        m_fetching = false;
    }
    SLOG(remoteLog(), info, "didComplete", {});
    const bool closed = ::close(m_writeFd) == 0;
    const int closeError = errno;
    m_writeFd = -1;
    if (!closed) {
        SLOG(remoteLog(), error, "markComplete: closing file, " + errnoText(closeError).toStdString(), {});
    } else if (isHeldInMemory()) {
        SLOG(remoteLog(), info, "didComplete: the stream was partly kept in memory, its file is not reported", {});
    } else {
        std::lock_guard lock{m_delegateMutex};
        if (m_delegate)
            m_delegate->didCompleteDownload(QUrl::fromLocalFile(m_path), m_urlRequest.url());
        else
            m_completionUnreported = true;
    }
    {
        std::lock_guard lock{m_mutex};
        m_completionAnnounced = true;
    }
    m_wake.notify_all();
}

} // namespace sorvel::audio

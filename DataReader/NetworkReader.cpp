#include "DataReader/NetworkReader.h"

#include "DataReader/ScrubbedUrl.h"
#include "DataReader/StreamNetwork.h"
#include "SorvelLog/Handoff.h"
#include "SorvelLog/Log.h"

#include <QNetworkAccessManager>

namespace sorvel::audio {

namespace {

const std::shared_ptr<spdlog::logger>& netLog()
{
    static const auto log = sorvel::log::logger("NetworkReader");
    return log;
}

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// Qt reports an HTTP error status at the end of a transfer as an error code of its own; those are
// answers of the server, not transport failures.
bool isHttpStatusError(QNetworkReply::NetworkError code)
{
    return (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError)
           || (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError);
}

} // namespace

std::optional<QByteArray> NetworkResponse::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

NetworkReaderError::NetworkReaderError(QString path)
    : std::runtime_error("URL not found: " + path.toStdString())
    , m_path(std::move(path))
{
}

NetworkError::NetworkError(QNetworkReply::NetworkError code, const QString& text)
    : std::runtime_error(QStringLiteral("network error %1: %2").arg(int(code)).arg(text).toStdString())
    , m_code(code)
{
}

std::shared_ptr<NetworkReader> NetworkReader::make(StreamNetwork& network, QNetworkRequest request)
{
    return std::shared_ptr<NetworkReader>(new NetworkReader(network, request));
}

NetworkReader::NetworkReader(StreamNetwork& network, QNetworkRequest request)
    : m_network(network)
    , m_request(request)
    , m_sentRequest(m_request)
{
}

NetworkReader::~NetworkReader() = default;

void NetworkReader::setDelegate(NetworkReaderDelegate* delegate)
{
    std::lock_guard lock{m_deliveryMutex};
    m_delegate = delegate;
}

QNetworkRequest NetworkReader::request() const
{
    std::lock_guard lock{m_requestMutex};
    return m_sentRequest;
}

void NetworkReader::startRequest(std::int64_t fromOffset)
{
    QNetworkRequest request = m_request;
    m_requestedOffset = fromOffset;
    if (fromOffset > 0) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(qint64(fromOffset)) + "-");
        SLOG(netLog(), info, "Resuming from byte " + std::to_string(fromOffset), {});
    }
    // The longest wait for more data of a transfer; Qt restarts this timer on every bit of progress.
    request.setTransferTimeout(m_network.transferTimeoutMs());
    {
        std::lock_guard lock{m_requestMutex};
        m_sentRequest = request;
    }
    const QString address = request.url().isEmpty() ? QStringLiteral("unknown") : scrubbedUrl(request.url());
    SLOG(netLog(), info, "Starting request to URL: " + address.toStdString(), {});

    m_network.post([self = shared_from_this(), request] {
        if (self->m_cancelled)
            return;
        QNetworkReply* reply = self->m_network.manager().get(request);
        self->m_reply = reply;
        // The connections hold the reader: it lives at least as long as its transfer. Qt may free them
        // on its own network thread.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, slotFor([self] { self->onMetaData(); }));
        QObject::connect(reply, &QNetworkReply::readyRead, reply, slotFor([self] { self->onReadyRead(); }));
        QObject::connect(reply, &QNetworkReply::finished, reply, slotFor([self] { self->onFinished(); }));
    });
}

void NetworkReader::cancel()
{
    m_cancelled = true;
    {
        // Waits for a delivery running on the network thread; from inside a delivery it re-enters.
        std::lock_guard lock{m_deliveryMutex};
        m_delegate = nullptr;
    }
    m_network.post([self = shared_from_this()] {
        if (QNetworkReply* reply = self->m_reply) {
            self->m_reply = nullptr;
            reply->abort();
            reply->deleteLater();
        }
    });
}

void NetworkReader::deliver(const std::function<void(NetworkReaderDelegate&)>& call)
{
    std::lock_guard lock{m_deliveryMutex};
    if (m_cancelled || !m_delegate)
        return;
    call(*m_delegate);
}

void NetworkReader::onMetaData()
{
    if (!m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (m_bytesDelivered > 0) {
        // New headers after body bytes: Qt re-sent the request on a connection the server closed, and the
        // body starts over. Appending it would corrupt the stream; end this transfer as a lost connection.
        failTransfer(QNetworkReply::RemoteHostClosedError, QStringLiteral("the answer started over"));
        return;
    }
    if (status.isValid() && !isRedirect(status.toInt()))
        handleResponseOnce();
}

void NetworkReader::failTransfer(QNetworkReply::NetworkError code, const QString& text)
{
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    if (reply) {
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
    auto error = std::make_exception_ptr(NetworkError(code, text));
    deliver([&](NetworkReaderDelegate& d) { d.didComplete(error); });
}

void NetworkReader::handleResponseOnce()
{
    if (m_responseDelivered || !m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return; // not an HTTP answer (yet): no response event
    m_responseDelivered = true;
    NetworkResponse response;
    response.statusCode = status.toInt();
    for (const auto& pair : m_reply->rawHeaderPairs())
        response.headers.append({pair.first, pair.second});
    SLOG(netLog(), debug, "Received response with status code: " + std::to_string(response.statusCode), {});
    const std::int64_t offset = m_requestedOffset;
    deliver([&](NetworkReaderDelegate& d) { d.didReceive(response, offset); });
}

void NetworkReader::onReadyRead()
{
    if (!m_reply)
        return;
    handleResponseOnce();
    deliverData(m_reply);
}

void NetworkReader::deliverData(QNetworkReply* reply)
{
    while (!m_cancelled) {
        const QByteArray data = reply->read(kMaxDelivery);
        if (data.isEmpty())
            return;
        m_bytesDelivered += data.size();
        deliver([&](NetworkReaderDelegate& d) { d.didReceive(data); });
    }
}

void NetworkReader::onFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return; // cancelled: the abort's own end is not reported
    m_reply = nullptr;
    reply->deleteLater();
    if (m_cancelled)
        return;
    handleResponseOnce();
    deliverData(reply);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto code = reply->error();
    if (code != QNetworkReply::NoError && !(status > 0 && isHttpStatusError(code))) {
        // An abort we did not ask for is Qt's transfer time-out.
        const auto reported = code == QNetworkReply::OperationCanceledError ? QNetworkReply::TimeoutError : code;
        auto error = std::make_exception_ptr(NetworkError(reported, scrubUrlInText(reply->errorString(), reply->url())));
        deliver([&](NetworkReaderDelegate& d) { d.didComplete(error); });
        return;
    }
    if (status == 404) {
        const QUrl url = m_request.url();
        const QString path = url.isEmpty() ? QStringLiteral("-") : url.path(QUrl::FullyEncoded);
        auto error = std::make_exception_ptr(NetworkReaderError(path));
        deliver([&](NetworkReaderDelegate& d) { d.didComplete(error); });
        return;
    }
    deliver([](NetworkReaderDelegate& d) { d.didComplete(); });
}

} // namespace sorvel::audio

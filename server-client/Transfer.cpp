#include "server-client/Transfer.h"

#include "server-client/ReplyOwner.h"
#include "server-client/ResponseObserver.h"

#include "server-client/Client.h"
#include "server-client/ClientErrors.h"
#include "server-client/GzipBody.h"

#include <qcoro/qcoronetworkreply.h>

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QThread>

#include <memory>

namespace sorvel::client {
namespace {

// The errors Qt derives from an HTTP error status; any other error means the transfer itself failed,
// even when a status line had arrived (a connection closed mid-body, a timeout, a refused redirect).
bool isStatusError(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply;
    if (error == E::NoError)
        return true;
    const int code = int(error);
    return (code >= E::ContentAccessDenied && code <= E::UnknownContentError) || error == E::ProtocolInvalidOperationError
           || (code >= E::InternalServerError && code <= E::UnknownServerError);
}

QNetworkReply* start(QNetworkAccessManager& network, const QNetworkRequest& request, RequestMethod method,
                     const std::optional<QByteArray>& body)
{
    switch (method) {
    case RequestMethod::Get: return body ? network.sendCustomRequest(request, "GET", *body) : network.get(request);
    case RequestMethod::Post: return network.post(request, body.value_or(QByteArray{}));
    case RequestMethod::Delete: return body ? network.sendCustomRequest(request, "DELETE", *body) : network.deleteResource(request);
    }
    return nullptr;
}

// Qt's error text names the address; its query can hold a Quick Connect secret, so it is cut off.
QString scrubbedError(const QNetworkReply& reply)
{
    QString text = reply.errorString();
    const QUrl url = reply.url();
    const QString bare = url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    for (const QString& form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()})
        text.replace(form, bare);
    if (url.hasQuery()) {
        text.replace(url.query(QUrl::FullyEncoded), QStringLiteral("…"));
        text.replace(url.query(), QStringLiteral("…"));
    }
    return text;
}

constexpr char kOverLimitProperty[] = "sorvelBodyOverLimit";

bool declaresMoreThan(const QNetworkReply& reply, qint64 limit)
{
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() && length.toLongLong() > limit;
}

// The reply body as sent, checked against its Content-Length and inflated when gzip-encoded.
QByteArray completeBody(QNetworkReply& reply, qint64 limit)
{
    QByteArray raw = reply.readAll();
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && raw.size() != length.toLongLong())
        throw NetworkError{QNetworkReply::RemoteHostClosedError, QStringLiteral("the reply body ended early")};
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (encoding == "gzip")
        return inflateGzip(raw, qsizetype(limit));
    if (encoding.isEmpty() || encoding == "identity")
        return raw;
    throw NetworkError{QNetworkReply::ProtocolFailure,
                       QStringLiteral("unsupported content encoding \"%1\"").arg(QString::fromLatin1(encoding))};
}

} // namespace

std::optional<QString> utf8Text(const QByteArray& body)
{
    QStringDecoder decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QString text = decoder(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

qint64 maxBodyBytes(BodyKind kind)
{
    // Far above anything a server sends for these (a page of listing items is a few megabytes, a cover a few
    // hundred kilobytes) and far below what would strain memory.
    constexpr qint64 kMiB = 1024 * 1024;
    switch (kind) {
    case BodyKind::Listing: return 256 * kMiB;
    case BodyKind::Lyrics: return 4 * kMiB;
    case BodyKind::Image: return 48 * kMiB;
    }
    return 256 * kMiB;
}

void limitBody(QNetworkReply& reply, qint64 limit)
{
    // Qt keeps the whole body in memory until it is read: the limit is held while it arrives.
    const auto over = [&reply] {
        reply.setProperty(kOverLimitProperty, true);
        reply.abort();
    };
    QObject::connect(&reply, &QNetworkReply::metaDataChanged, &reply, [&reply, limit, over] {
        if (declaresMoreThan(reply, limit) && !reply.property(kOverLimitProperty).toBool())
            over();
    });
    QObject::connect(&reply, &QNetworkReply::downloadProgress, &reply, [&reply, limit, over](qint64 received, qint64) {
        if (received > limit && !reply.property(kOverLimitProperty).toBool())
            over();
    });
}

bool bodyOverLimit(const QNetworkReply& reply) { return reply.property(kOverLimitProperty).toBool(); }

void applyTransferPolicy(QNetworkRequest& request, int timeoutMs)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
}

QCoro::Task<Reply> transfer(QNetworkRequest request, RequestMethod method, std::optional<QByteArray> body, BodyKind kind)
{
    // We ask for gzip and inflate it ourselves: Qt's own inflater takes a body whose connection closed
    // mid-transfer for a complete one (see GzipBody.h).
    request.setRawHeader("Accept-Encoding", "gzip");
    const ReplyOwner reply{start(Client::networkManager(), request, method, body)};
    const qint64 limit = maxBodyBytes(kind);
    limitBody(*reply, limit);
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();
    if (bodyOverLimit(*reply) || declaresMoreThan(*reply, limit))
        throw ReplyTooLargeError{limit};
    const QNetworkReply::NetworkError error = reply->error();
    if (!isStatusError(error))
        throw NetworkError{error, scrubbedError(*reply)};
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        notifyResponse({request.url(), toText(method), status.toInt()});
    co_return Reply{completeBody(*reply, limit), status.isValid() ? status.toInt() : 0};
}

QByteArray compactJson(const QJsonObject& object) { return QJsonDocument{object}.toJson(QJsonDocument::Compact); }

QByteArray toText(RequestMethod method)
{
    switch (method) {
    case RequestMethod::Get: return "GET";
    case RequestMethod::Post: return "POST";
    case RequestMethod::Delete: return "DELETE";
    }
    return {};
}

QNetworkAccessManager& Client::networkManager()
{
    // One manager per thread, so connections are reused; a worker thread's manager goes with its thread,
    // the main thread's stays to the end of the process.
    thread_local QNetworkAccessManager* manager = nullptr;
    if (!manager) {
        manager = new QNetworkAccessManager;
        QThread* thread = QThread::currentThread();
        QObject::connect(
            thread, &QThread::finished, manager, [network = manager] { delete network; }, Qt::DirectConnection);
    }
    return *manager;
}

} // namespace sorvel::client

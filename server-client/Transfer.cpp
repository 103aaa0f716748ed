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
    return (code >= E::ContentAccessDenied && code <= E::UnknownContentError)
           || error == E::ProtocolInvalidOperationError
           || (code >= E::InternalServerError && code <= E::UnknownServerError);
}

QNetworkReply* start(QNetworkAccessManager& network, const QNetworkRequest& request, RequestMethod method,
                     const std::optional<QByteArray>& body)
{
    switch (method) {
    case RequestMethod::Get:
        return body ? network.sendCustomRequest(request, "GET", *body) : network.get(request);
    case RequestMethod::Post:
        return network.post(request, body.value_or(QByteArray{}));
    case RequestMethod::Delete:
        return body ? network.sendCustomRequest(request, "DELETE", *body) : network.deleteResource(request);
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

// The reply body as sent, checked against its Content-Length and inflated when gzip-encoded.
QByteArray completeBody(QNetworkReply& reply)
{
    QByteArray raw = reply.readAll();
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && raw.size() != length.toLongLong())
        throw NetworkError{QNetworkReply::RemoteHostClosedError, QStringLiteral("the reply body ended early")};
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (encoding == "gzip")
        return inflateGzip(raw);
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

void applyTransferPolicy(QNetworkRequest& request, int timeoutMs)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
}

QCoro::Task<Reply> transfer(QNetworkRequest request, RequestMethod method, std::optional<QByteArray> body)
{
    // We ask for gzip and inflate it ourselves: Qt's own inflater takes a body whose connection closed
    // mid-transfer for a complete one (see GzipBody.h).
    request.setRawHeader("Accept-Encoding", "gzip");
    const ReplyOwner reply{start(Client::networkManager(), request, method, body)};
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();
    const QNetworkReply::NetworkError error = reply->error();
    if (!isStatusError(error))
        throw NetworkError{error, scrubbedError(*reply)};
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        notifyResponse({request.url(), toText(method), status.toInt()});
    co_return Reply{completeBody(*reply), status.isValid() ? status.toInt() : 0};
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
        QObject::connect(thread, &QThread::finished, manager, [network = manager] { delete network; },
                         Qt::DirectConnection);
    }
    return *manager;
}

} // namespace sorvel::client

#pragma once
// The transfer underneath every request of the client: send through the calling thread's network
// manager, wait, and hand back the complete body and status, or throw NetworkError when the transfer
// itself failed. No status is mapped here.

#include "server-client/JsonReader.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkRequest>

class QNetworkReply;

#include <optional>

namespace sorvel::client {

enum class RequestMethod { Get, Post, Delete };
QByteArray toText(RequestMethod method);

/// A finished transfer: the body and the HTTP status (0 when the reply was not HTTP).
struct Reply {
    QByteArray body;
    int statusCode = 0;
};

/// What a reply body holds, for the most bytes it may have. Streams and downloads of audio have no limit.
enum class BodyKind { Listing, Lyrics, Image };
/// The largest body of `kind`, as sent and once inflated.
qint64 maxBodyBytes(BodyKind kind);

/// Ends `reply` as soon as its Content-Length or the bytes received pass `limit`; bodyOverLimit()
/// tells such an end from any other.
void limitBody(QNetworkReply& reply, qint64 limit);
bool bodyOverLimit(const QNetworkReply& reply);

/// The token never follows a redirect to another origin, and a transfer without data for `timeoutMs` ends.
void applyTransferPolicy(QNetworkRequest& request, int timeoutMs);

/// Sends `request` and waits for the whole reply. Throws NetworkError for a failed transfer (no
/// connection, timeout, refused redirect, a body cut short or corrupt), whatever the status, and
/// ReplyTooLargeError for a body over the limit of `kind`.
QCoro::Task<Reply> transfer(QNetworkRequest request, RequestMethod method, std::optional<QByteArray> body,
                            BodyKind kind = BodyKind::Listing);

/// The reply body as text for errors and logs; none when it is not valid UTF-8.
std::optional<QString> utf8Text(const QByteArray& body);

QByteArray compactJson(const QJsonObject& object);

template <class T>
T decodeBody(const QByteArray& body)
{
    return T::decode(JsonReader::parse(body));
}

} // namespace sorvel::client

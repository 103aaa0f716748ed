// The sign-in operations that need no Client: each builds its own request, accepts every status and
// decodes the body.
#include "server-client/Client.h"

#include "server-client/Addresses.h"
#include "server-client/Authorization.h"
#include "server-client/Transfer.h"

namespace sorvel::client {
namespace {

// A sign-in request: its own headers, no status mapping.
QNetworkRequest signInRequest(const QUrl& serverUrl, const QString& path, int timeoutMs, const std::optional<QUuid>& authorizeAs,
                              const std::optional<QueryItems>& query = {})
{
    QNetworkRequest request{makeAddress(serverUrl, path, query)};
    applyTransferPolicy(request, timeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (authorizeAs) {
        const QByteArray value = authorizationHeaderValue(*authorizeAs, std::nullopt).toUtf8();
        request.setRawHeader("X-Emby-Authorization", value);
        request.setRawHeader("Authorization", value);
    }
    return request;
}

// Whether the address answers its public information as a Jellyfin server does.
QCoro::Task<bool> answersAsJellyfin(QUrl serverUrl)
{
    try {
        const Reply reply = co_await transfer(
            signInRequest(serverUrl, QStringLiteral("/System/Info/Public"), Client::kSignInReadTimeoutMs, std::nullopt),
            RequestMethod::Get, std::nullopt);
        decodeBody<SystemInfoPublicResponse>(reply.body);
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

// The sign-in replies: a body that decodes succeeds whatever the status. A body that is not JSON at all,
// where a refusal would be read as a wrong password, comes from the wrong server when that server does
// not answer as Jellyfin (a web page on that port, a captive portal).
QCoro::Task<AuthenticateByNameResponse> decodeSignIn(Reply reply, QUrl serverUrl)
{
    bool notJson = false;
    try {
        co_return decodeBody<AuthenticateByNameResponse>(reply.body);
    } catch (const DecodingError& e) {
        notJson = e.kind() == DecodingError::Kind::DataCorrupted && e.codingPath().isEmpty();
    }
    const int status = reply.statusCode;
    if (status == 401 || status == 403 || (status >= 200 && status <= 299)) {
        if (notJson && !co_await answersAsJellyfin(serverUrl))
            throw NotJellyfinServerError{};
        throw InvalidCredentialsError{};
    }
    throw ClientError::serverError(status, utf8Text(reply.body).value_or(QStringLiteral("Empty response")));
}

QueryItems secretQuery(QString secret) { return QueryItems{QueryItem{QStringLiteral("secret"), std::move(secret)}}; }

} // namespace

QCoro::Task<SystemInfoPublicResponse> Client::systemInfo(QUrl serverUrl, QUuid deviceId)
{
    const Reply reply =
        co_await transfer(signInRequest(serverUrl, QStringLiteral("/System/Info/Public"), kSignInReadTimeoutMs, deviceId),
                          RequestMethod::Get, std::nullopt);
    co_return decodeBody<SystemInfoPublicResponse>(reply.body);
}

QCoro::Task<bool> Client::isQuickConnectEnabled(QUrl serverUrl)
{
    const Reply reply =
        co_await transfer(signInRequest(serverUrl, QStringLiteral("/QuickConnect/Enabled"), kSignInReadTimeoutMs, std::nullopt),
                          RequestMethod::Get, std::nullopt);
    co_return JsonReader::parseBoolean(reply.body);
}

QCoro::Task<QuickConnectStatus> Client::initiateQuickConnect(QUrl serverUrl, QUuid deviceId)
{
    const QNetworkRequest request = signInRequest(serverUrl, QStringLiteral("/QuickConnect/Initiate"), kSignInReadTimeoutMs, deviceId);
    Reply reply = co_await transfer(request, RequestMethod::Post, std::nullopt);
    if (reply.statusCode == 405)
        reply = co_await transfer(request, RequestMethod::Get, std::nullopt);
    co_return decodeBody<QuickConnectStatus>(reply.body);
}

QCoro::Task<QuickConnectStatus> Client::quickConnectStatus(QUrl serverUrl, QString secret)
{
    const Reply reply = co_await transfer(signInRequest(serverUrl, QStringLiteral("/QuickConnect/Connect"), kSignInReadTimeoutMs,
                                                        std::nullopt, secretQuery(std::move(secret))),
                                          RequestMethod::Get, std::nullopt);
    try {
        co_return decodeBody<QuickConnectStatus>(reply.body);
    } catch (const DecodingError& e) {
        // 404 (unknown or expired secret) and 401 (Quick Connect off) tell the caller to stop asking.
        if (reply.statusCode >= 400)
            throw ReplyDecodingError{e, reply.statusCode};
        throw;
    }
}

QCoro::Task<AuthenticateByNameResponse> Client::authenticateWithQuickConnect(QUrl serverUrl, QString secret)
{
    const QByteArray body = compactJson(QJsonObject{{QStringLiteral("Secret"), secret}});
    const Reply reply = co_await transfer(
        signInRequest(serverUrl, QStringLiteral("/Users/AuthenticateWithQuickConnect"), kRequestTimeoutMs, std::nullopt),
        RequestMethod::Post, body);
    co_return co_await decodeSignIn(reply, serverUrl);
}

QCoro::Task<AuthenticateByNameResponse> Client::authenticateByName(QUrl serverUrl, QString username, QString password, QUuid deviceId)
{
    const QByteArray body = compactJson(QJsonObject{{QStringLiteral("Username"), username}, {QStringLiteral("Pw"), password}});
    const Reply reply = co_await transfer(
        signInRequest(serverUrl, QStringLiteral("/Users/AuthenticateByName"), kRequestTimeoutMs, deviceId), RequestMethod::Post, body);
    co_return co_await decodeSignIn(reply, serverUrl);
}

} // namespace sorvel::client

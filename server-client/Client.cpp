/*
 * Turns typed calls into HTTP requests to the music server and replies into decoded records. Calls
 * typically build an encoded path and query, which getDecoded or sendDropping pass through prepare
 * (address and headers) and send (transfer and status check). Credentials are shared state behind
 * a mutex and are read as copies. The stream, download and image calls only return addresses or
 * requests and transfer nothing. Many calls are plain functions that return a task, so an
 * identifier refused by pathSegment throws from the call itself, not when the task is awaited.
 */
#include "server-client/Client.h"

#include "server-client/Addresses.h"
#include "server-client/Authorization.h"
#include "server-client/ServerDate.h"
#include "SorvelLog/Log.h"

namespace sorvel::client {
namespace {

// The logger is looked up on first use, and C++ makes the initialisation of a local static
// thread-safe.
const std::shared_ptr<spdlog::logger>& clientLog()
{
    static const auto log = sorvel::log::logger("Brelo.Client");
    return log;
}

// With no value, the query holds the bare name without "=", as encodeQuery writes it.
QueryItems single(const char* name, std::optional<QString> value)
{
    return QueryItems{QueryItem{QString::fromLatin1(name), std::move(value)}};
}

QueryItems singleItemQuery(const QStringList& itemTypes, const QStringList& fields)
{
    return QueryItems{{QStringLiteral("IncludeItemTypes"), itemTypes.join(QLatin1Char(','))},
                      {QStringLiteral("Fields"), fields.join(QLatin1Char(','))},
                      {QStringLiteral("Recursive"), QStringLiteral("true")}};
}

// The tag entry is always present; for an image without a tag the query begins with a bare "tag&".
QueryItems imageQuery(const std::optional<QString>& tag)
{
    return QueryItems{{QStringLiteral("tag"), tag},
                      {QStringLiteral("fillHeight"), QStringLiteral("828")},
                      {QStringLiteral("fillWidth"), QStringLiteral("829")},
                      {QStringLiteral("quality"), QStringLiteral("96")}};
}

} // namespace

// Inside Client, ImageType is the nested enum with two kinds, not the larger one of the namespace,
// so whatever is not Primary is Backdrop.
QString Client::toRaw(ImageType type) { return type == ImageType::Primary ? QStringLiteral("Primary") : QStringLiteral("Backdrop"); }

std::optional<Client::ImageType> Client::imageTypeFromRaw(const QString& raw)
{
    if (raw == QLatin1String("Primary"))
        return ImageType::Primary;
    if (raw == QLatin1String("Backdrop"))
        return ImageType::Backdrop;
    return std::nullopt;
}

Client::Client(Credentials credentials, QUuid deviceId, QObject* parent)
    : QObject{parent}
    , m_credentials{std::move(credentials)}
    , m_deviceId{deviceId}
{
}

// Returns a copy, so the lock is held only while copying and the caller's values stay consistent
// when another thread replaces the credentials.
Credentials Client::credentials() const
{
    std::lock_guard lock{m_mutex};
    return m_credentials;
}

// Requests that are already prepared keep the address and token they were built with.
void Client::setCredentials(Credentials credentials)
{
    std::lock_guard lock{m_mutex};
    m_credentials = std::move(credentials);
}

QString Client::authorizationHeader() const { return authorizationHeaderValue(m_deviceId, credentials().accessToken); }

std::vector<std::pair<QString, QString>> Client::authorizationHeaders() const
{
    return {{QStringLiteral("Authorization"), authorizationHeader()}};
}

QString Client::userPath(const QString& rest) const { return QStringLiteral("/Users/") + pathSegment(credentials().userId) + rest; }

// Builds everything a transfer needs without starting it. makeAddress throws when the server
// address carries user info, so no request comes into being in that case.
Client::Prepared Client::prepare(const QString& path, RequestMethod method, const std::optional<QueryItems>& queryItems,
                                 std::optional<QByteArray> payload, const Headers& headers) const
{
    // One copy serves both the address and the token. Two separate reads could straddle a
    // setCredentials call and send one server's token to another.
    const Credentials current = credentials();
    QNetworkRequest request{makeAddress(current.serverUrl, path, queryItems)};
    applyTransferPolicy(request, kRequestTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The same value goes out under two header names; a change to one belongs in the other and in
    // streamRequest too.
    request.setRawHeader("Authorization", authorizationHeaderValue(m_deviceId, current.accessToken).toUtf8());
    request.setRawHeader("X-Emby-Authorization", authorizationHeaderValue(m_deviceId, current.accessToken).toUtf8());
    // Applied last, and setRawHeader replaces a header of the same name, so a caller's header wins
    // over those set above.
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // The path is kept for the log line in send. It holds neither the server address nor the
    // query, so those stay out of that line.
    return Prepared{request, method, std::move(payload), path};
}

// Takes the request by value: the coroutine can suspend during the transfer, and a reference to a
// caller's temporary would dangle by then.
QCoro::Task<Reply> Client::send(Prepared prepared)
{
    Reply reply = co_await transfer(prepared.request, prepared.method, std::move(prepared.body), prepared.bodyKind);
    const int status = reply.statusCode;
    // Only 400 to 599 become a ClientError. Any other status that transfer returns reaches the
    // caller as a normal reply.
    if (status >= 400 && status <= 599) {
        // When there is no text, the log shows "N/A" and the error carries "Empty response".
        const std::optional<QString> text = utf8Text(reply.body);
        // 404 is logged as a warning and thrown as ClientError, 503 is logged as an error and
        // thrown as ServerError.
        const bool client = status <= 499;
        const std::string line = std::string{client ? "makeRequest: 4XX error, path=" : "makeRequest: 5XX error, path="}
                                 + prepared.path.toStdString() + ", " + text.value_or(QStringLiteral("N/A")).toStdString();
        if (client)
            SLOG(clientLog(), warn, line, {});
        else
            SLOG(clientLog(), error, line, {});
        throw ClientError{client ? ClientError::Kind::ClientError : ClientError::Kind::ServerError, status,
                          text.value_or(QStringLiteral("Empty response"))};
    }
    co_return reply;
}

// Not a coroutine itself: prepare has finished with the referenced query and headers before the
// task is returned, so they need not outlive the call.
QCoro::Task<Reply> Client::makeRequest(QString path, RequestMethod method, const std::optional<QueryItems>& queryItems,
                                       std::optional<QByteArray> payload, const Headers& headers)
{
    return send(prepare(path, method, queryItems, std::move(payload), headers));
}

// The common path of the reads. As a coroutine it takes path and query by value, which keeps them
// in its own frame, and an exception from prepare reaches the caller through the task.
template <class T>
QCoro::Task<T> Client::getDecoded(QString path, std::optional<QueryItems> query, BodyKind kind)
{
    auto request = prepare(path, RequestMethod::Get, query, {}, {});
    // The kind goes along to transfer; lyrics is the call that passes one explicitly.
    request.bodyKind = kind;
    const Reply reply = co_await send(std::move(request));
    co_return decodeBody<T>(reply.body);
}

// The common path of writes whose reply body is of no interest. Error statuses still throw,
// because send checks them before the reply is dropped.
QCoro::Task<> Client::sendDropping(QString path, RequestMethod method, std::optional<QueryItems> query,
                                   std::optional<QByteArray> payload)
{
    auto request = prepare(path, method, query, std::move(payload), {});
    co_await send(std::move(request));
}

// Reads

QCoro::Task<SystemInfoPublicResponse> Client::systemInfo()
{
    return getDecoded<SystemInfoPublicResponse>(QStringLiteral("/System/Info/Public"), std::nullopt);
}

QCoro::Task<Items<BoxsetItem>> Client::boxsets()
{
    ItemQueryItems<BoxsetItem> query;
    query.includeItemTypes = BoxsetItem::includeItemTypes();
    query.fields = QStringList{};
    query.recursive = true;
    return items(std::move(query));
}

// Neither a limit nor a sort is set here. The overloads differ only in what they hand to
// albumsPage.
QCoro::Task<Items<AlbumItem>> Client::albums(QString parentId)
{
    return albumsPage(std::move(parentId), std::nullopt, std::nullopt, std::nullopt);
}

QCoro::Task<Items<AlbumItem>> Client::albums(QString parentId, std::optional<qint64> limit, std::optional<SortBy> sortBy,
                                             SortOrder sortOrder)
{
    return albumsPage(std::move(parentId), limit, sortBy, sortOrder);
}

QCoro::Task<Items<AlbumItem>> Client::albums(QString parentId, std::optional<SortBy> sortBy, SortOrder sortOrder)
{
    return albumsPage(std::move(parentId), std::nullopt, sortBy, sortOrder);
}

// Limit, sort field and sort order stay unset in the query when the caller gave none.
QCoro::Task<Items<AlbumItem>> Client::albumsPage(QString parentId, std::optional<qint64> limit, std::optional<SortBy> sortBy,
                                                 std::optional<SortOrder> sortOrder)
{
    ItemQueryItems<AlbumItem> query;
    query.includeItemTypes = AlbumItem::includeItemTypes();
    query.fields = AlbumItem::fields();
    query.recursive = true;
    query.limit = limit;
    query.parentId = std::move(parentId);
    query.sortBy = sortBy;
    query.sortOrder = sortOrder;
    return items(std::move(query));
}

// Goes through prepare and send directly because getDecoded only issues GET. The name travels in
// the query, where "A & B" is encoded as "A%20%26%20B".
QCoro::Task<IdResponse> Client::createCollection(QString name)
{
    auto request = prepare(QStringLiteral("/Collections"), RequestMethod::Post, single("name", std::move(name)), {}, {});
    const Reply reply = co_await send(std::move(request));
    co_return decodeBody<IdResponse>(reply.body);
}

QCoro::Task<CollectionItems> Client::userViews()
{
    return getDecoded<CollectionItems>(userPath(QStringLiteral("/Views")), std::nullopt);
}

// The item type and the decoder both come from T, so they always match. The references are used up
// before the task is returned, since getDecoded takes its arguments by value.
template <class T>
QCoro::Task<T> Client::singleItem(const QString& id, const QStringList& fields)
{
    return getDecoded<T>(userPath(QStringLiteral("/Items/") + pathSegment(id)), singleItemQuery(T::includeItemTypes(), fields));
}

QCoro::Task<ArtistItem> Client::artist(QString id) { return singleItem<ArtistItem>(id, ArtistItem::fields()); }

QCoro::Task<AlbumItem> Client::album(QString id) { return singleItem<AlbumItem>(id, AlbumItem::fields()); }

QCoro::Task<Playlist> Client::playlist(QString id) { return singleItem<Playlist>(id, Playlist::fields()); }

// A collection is asked for with the playlist fields (SortName and DateCreated).
QCoro::Task<BoxsetItem> Client::boxset(QString id) { return singleItem<BoxsetItem>(id, Playlist::fields()); }

// Asks for one page and sets no sort, unlike the overload below, which sets no limit and sorts by
// IndexNumber.
QCoro::Task<Items<TrackItem>> Client::tracks(QString parentId, qint64 limit, qint64 startIndex)
{
    ItemQueryItems<TrackItem> query;
    query.includeItemTypes = TrackItem::includeItemTypes();
    query.fields = TrackItem::fields();
    query.recursive = true;
    query.limit = limit;
    query.startIndex = startIndex;
    query.parentId = std::move(parentId);
    return items(std::move(query));
}

QCoro::Task<Items<TrackItem>> Client::tracks(QString parentId)
{
    ItemQueryItems<TrackItem> query;
    query.includeItemTypes = TrackItem::includeItemTypes();
    query.fields = TrackItem::fields();
    query.recursive = true;
    query.parentId = std::move(parentId);
    query.sortBy = SortBy::IndexNumber;
    return items(std::move(query));
}

QCoro::Task<Items<Playlist>> Client::playlists()
{
    ItemQueryItems<Playlist> query;
    query.includeItemTypes = Playlist::includeItemTypes();
    query.fields = Playlist::fields();
    query.recursive = true;
    return items(std::move(query));
}

// The empty rest gives "/Users/<id>" with no trailing slash.
QCoro::Task<User> Client::currentUser() { return getDecoded<User>(userPath(QString{}), std::nullopt); }

// The query is turned into items before the task starts, so the referenced object may go away once
// the call returns.
QCoro::Task<Items<PlaylistItemItem>> Client::playlistItems(QString playlistId, const ItemQueryItems<PlaylistItemItem>& query)
{
    return getDecoded<Items<PlaylistItemItem>>(QStringLiteral("/Playlists/") + pathSegment(playlistId) + QStringLiteral("/Items"),
                                               query.queryItems());
}

QCoro::Task<Items<ArtistItem>> Client::artists(const ItemQueryItems<ArtistItem>& query)
{
    return getDecoded<Items<ArtistItem>>(QStringLiteral("/Artists"), query.queryItems());
}

// Writes

QCoro::Task<> Client::markPlayed(QString itemId, std::optional<QDateTime> datePlayed)
{
    // With no date, "DatePlayed" is sent as a bare name without a value.
    std::optional<QString> date;
    if (datePlayed)
        date = formatServerDate(*datePlayed);
    return sendDropping(userPath(QStringLiteral("/PlayedItems/") + pathSegment(itemId)), RequestMethod::Post,
                        single("DatePlayed", date));
}

QCoro::Task<> Client::markFavorite(QString itemId)
{
    return sendDropping(userPath(QStringLiteral("/FavoriteItems/") + pathSegment(itemId)), RequestMethod::Post, std::nullopt);
}

// Same path as markFavorite; only the method, DELETE instead of POST, tells the two apart.
QCoro::Task<> Client::unmarkFavorite(QString itemId)
{
    return sendDropping(userPath(QStringLiteral("/FavoriteItems/") + pathSegment(itemId)), RequestMethod::Delete, std::nullopt);
}

QCoro::Task<IdResponse> Client::createPlaylist(QString name, bool isPublic, MediaType mediaType)
{
    // Here the user id and the name go into the JSON body, not into the query as in
    // createCollection.
    const Playlist::CreatePayload payload{std::move(name), credentials().userId, std::move(mediaType), isPublic};
    auto request = prepare(QStringLiteral("/Playlists"), RequestMethod::Post, std::nullopt, compactJson(payload.toJson()), {});
    const Reply reply = co_await send(std::move(request));
    co_return decodeBody<IdResponse>(reply.body);
}

QCoro::Task<> Client::deleteItem(QString id)
{
    return sendDropping(QStringLiteral("/Items/") + pathSegment(id), RequestMethod::Delete, std::nullopt);
}

QCoro::Task<> Client::addToPlaylist(QString playlistId, QString itemId)
{
    return addToPlaylist(std::move(playlistId), QStringList{std::move(itemId)});
}

// The ids form one query value. The comma stays unescaped in encodeQuery, so "a" and "b" are sent
// as "Ids=a,b". Unlike the playlist id, they do not pass through pathSegment.
QCoro::Task<> Client::addToPlaylist(QString playlistId, QStringList itemIds)
{
    return sendDropping(
        QStringLiteral("/Playlists/") + pathSegment(playlistId) + QStringLiteral("/Items"), RequestMethod::Post,
        QueryItems{{QStringLiteral("Ids"), itemIds.join(QLatin1Char(','))}, {QStringLiteral("UserId"), credentials().userId}});
}

// Entry 7f moved to index 3 of playlist p is posted to "/Playlists/p/Items/7f/Move/3".
QCoro::Task<> Client::movePlaylistItem(QString playlistId, QString entryId, qint64 newIndex)
{
    return sendDropping(QStringLiteral("/Playlists/") + pathSegment(playlistId) + QStringLiteral("/Items/") + pathSegment(entryId)
                            + QStringLiteral("/Move/") + QString::number(newIndex),
                        RequestMethod::Post, std::nullopt);
}

// The entry is named in the query as "EntryIds", whereas movePlaylistItem puts it into the path.
QCoro::Task<> Client::removeFromPlaylist(QString playlistId, QString entryId)
{
    return sendDropping(
        QStringLiteral("/Playlists/") + pathSegment(playlistId) + QStringLiteral("/Items"), RequestMethod::Delete,
        QueryItems{{QStringLiteral("EntryIds"), std::move(entryId)}, {QStringLiteral("UserId"), credentials().userId}});
}

QCoro::Task<> Client::addToCollection(QString collectionId, QStringList itemIds)
{
    return sendDropping(
        QStringLiteral("/Collections/") + pathSegment(collectionId) + QStringLiteral("/Items"), RequestMethod::Post,
        QueryItems{{QStringLiteral("Ids"), itemIds.join(QLatin1Char(','))}, {QStringLiteral("UserId"), credentials().userId}});
}

QCoro::Task<> Client::addToCollection(QString collectionId, QString itemId)
{
    return addToCollection(std::move(collectionId), QStringList{std::move(itemId)});
}

QCoro::Task<TrackLyricsItem> Client::lyrics(QString trackId)
{
    return getDecoded<TrackLyricsItem>(QStringLiteral("/Audio/") + pathSegment(trackId) + QStringLiteral("/Lyrics"), std::nullopt,
                                       BodyKind::Lyrics);
}

QCoro::Task<> Client::authorizeQuickConnect(QString code)
{
    return sendDropping(QStringLiteral("/QuickConnect/Authorize"), RequestMethod::Post, single("code", std::move(code)));
}

// Playback reports

QCoro::Task<> Client::report(QString path, const PlayState& state)
{
    return sendDropping(std::move(path), RequestMethod::Post, std::nullopt, compactJson(state.toJson()));
}

QCoro::Task<> Client::reportPlaybackStart(const PlayState& state) { return report(QStringLiteral("/Sessions/Playing"), state); }

QCoro::Task<> Client::reportPlaybackProgress(const PlayState& state)
{
    return report(QStringLiteral("/Sessions/Playing/Progress"), state);
}

QCoro::Task<> Client::reportPlaybackStopped(const PlayState& state)
{
    return report(QStringLiteral("/Sessions/Playing/Stopped"), state);
}

// Addresses

StreamRequest Client::streamRequest(const QString& encodedPath, const std::optional<QueryItems>& query) const
{
    // As in prepare, address and token come from one copy of the credentials.
    const Credentials current = credentials();
    const QUrl url = makeAddress(current.serverUrl, encodedPath, query);
    QNetworkRequest request{url};
    applyTransferPolicy(request, kRequestTimeoutMs);
    const QByteArray value = authorizationHeaderValue(m_deviceId, current.accessToken).toUtf8();
    request.setRawHeader("Authorization", value);
    request.setRawHeader("X-Emby-Authorization", value);
    return StreamRequest{url, request};
}

StreamRequest Client::downloadRequest(const QString& itemId) const
{
    return streamRequest(QStringLiteral("/Items/") + pathSegment(itemId) + QStringLiteral("/File"), std::nullopt);
}

// The format is sent as both container and codec. A bitrate of 128000 becomes
// "audioBitRate=128000"; without one the bare name is sent and the log shows "nil".
StreamRequest Client::audioUniversalUrl(const QString& itemId, const QString& format, std::optional<quint64> bitrate) const
{
    const QString path = QStringLiteral("/Audio/") + pathSegment(itemId) + QStringLiteral("/universal");
    SLOG(clientLog(), info,
         "audioUniversalUrl bitrate=" + (bitrate ? std::to_string(*bitrate) : std::string{"nil"}) + " itemId=" + itemId.toStdString(),
         {});
    std::optional<QString> rate;
    if (bitrate)
        rate = QString::number(*bitrate);
    return streamRequest(path, QueryItems{{QStringLiteral("audioBitRate"), rate},
                                          {QStringLiteral("TranscodingContainer"), format},
                                          {QStringLiteral("AudioCodec"), format},
                                          {QStringLiteral("enableRedirection"), QStringLiteral("false")}});
}

std::optional<QUrl> Client::imageUrl(const std::optional<QString>& itemId, const std::optional<QString>& imageTag) const
{
    return imageUrl(itemId, ImageType::Primary, imageTag);
}

// Gives none for a missing or refused identifier, so callers can pass what they have. A server
// address with user info still throws, since only InvalidIdentifierError is caught. The result is
// a bare address without authorization headers.
std::optional<QUrl> Client::imageUrl(const std::optional<QString>& itemId, ImageType type,
                                     const std::optional<QString>& imageTag) const
{
    if (!itemId)
        return std::nullopt;
    try {
        const QString path = QStringLiteral("/Items/") + pathSegment(*itemId) + QStringLiteral("/Images/") + toRaw(type);
        return makeAddress(credentials().serverUrl, path, imageQuery(imageTag));
    } catch (const InvalidIdentifierError&) {
        return std::nullopt;
    }
}

// Unlike imageUrl, this lets InvalidIdentifierError through, for example when the user id is
// empty.
QUrl Client::userImageUrl() const
{
    const Credentials current = credentials();
    return makeAddress(current.serverUrl, QStringLiteral("/Users/") + pathSegment(current.userId) + QStringLiteral("/Images/Primary"),
                       std::nullopt);
}

// Paginators

Paginator<PlaylistItemItem> Client::playlistItemsPaginator(qint64 pageSize, QString playlistId)
{
    ItemQueryItems<PlaylistItemItem> query;
    query.includeItemTypes = PlaylistItemItem::includeItemTypes();
    query.fields = PlaylistItemItem::fields();
    query.recursive = true;
    // The user id is fixed when the paginator is made, while each page request reads the current
    // credentials for its address and token.
    query.userId = credentials().userId;
    // The page function holds a plain pointer to this client, so the client must outlive the
    // paginator. The playlist id is copied into it.
    return Paginator<PlaylistItemItem>{
        [this, playlistId](const ItemQueryItems<PlaylistItemItem>& page) { return playlistItems(playlistId, page); }, pageSize,
        std::move(query), PlaylistItemItem::includeItemTypes()};
}

Paginator<ArtistItem> Client::artistsPaginator(qint64 pageSize, ItemQueryItems<ArtistItem> query)
{
    // This page function captures the client by pointer too, with the same lifetime rule. The
    // caller's query is used as given, with no item types passed along.
    return Paginator<ArtistItem>{[this](const ItemQueryItems<ArtistItem>& page) { return artists(page); }, pageSize, std::move(query),
                                 std::nullopt};
}

Paginator<JellyfinItem> Client::jellyfinItemsPaginator(qint64 pageSize, QString parentId)
{
    ItemQueryItems<JellyfinItem> query;
    query.includeItemTypes = JellyfinItem::includeItemTypes();
    query.fields = JellyfinItem::fields();
    query.recursive = true;
    query.parentId = std::move(parentId);
    // Sorted by creation date in descending order, so the newest items are on the first page.
    query.sortBy = SortBy::DateCreated;
    query.sortOrder = SortOrder::Desc;
    return itemsPaginator(pageSize, std::move(query));
}

} // namespace sorvel::client

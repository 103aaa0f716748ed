#pragma once
// The client of the Jellyfin HTTP interface for one signed-in account. Every operation that talks to
// the server goes through one request routine (makeRequest) that forms the address, adds the standard
// headers and the authorization value, sends the request and turns an error status into ClientError.
//
// Threads: a Client has no thread of its own and may be used from any thread; each request is sent
// through the network manager of the calling thread. `credentials` is read afresh by every request,
// address and paginator page. An operation reads everything it needs from the Client before its first
// suspension, so a Client may be destroyed while its requests are still running.

#include "server-client/AlbumItem.h"
#include "server-client/ClientErrors.h"
#include "server-client/ClientVersion.h"
#include "server-client/Credentials.h"
#include "server-client/ItemQuery.h"
#include "server-client/JellyfinItem.h"
#include "server-client/LibraryRecords.h"
#include "server-client/QuickConnectStatus.h"
#include "server-client/ServerRecords.h"
#include "server-client/TrackItem.h"
#include "server-client/Transfer.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QDateTime>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>
#include <QUuid>

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace sorvel::client {

template <class T>
class Paginator;

/// An address and a ready GET request for it that carries the authorization headers, for loaders of
/// their own (the player's stream, the download manager).
struct StreamRequest {
    QUrl url;
    QNetworkRequest request;
};

using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

class Client : public QObject {
    Q_OBJECT
public:
    using Version = ClientVersion;
    using QuickConnectStatus = sorvel::client::QuickConnectStatus;

    /// The two artwork kinds an item image address asks for.
    enum class ImageType { Primary, Backdrop };
    static QString toRaw(ImageType type);
    static std::optional<ImageType> imageTypeFromRaw(const QString& raw); // exact: "Primary", "Backdrop"

    /// Timeouts of a transfer: the client's requests and the sign-in posts, and the sign-in reads.
    static constexpr int kRequestTimeoutMs = 60'000;
    static constexpr int kSignInReadTimeoutMs = 5'000;

    Client(Credentials credentials, QUuid deviceId, QObject* parent = nullptr);

    Credentials credentials() const;
    /// Takes effect for every later request and address.
    void setCredentials(Credentials credentials);
    QUuid deviceId() const { return m_deviceId; }

    /// The authorization value with the current token, and {"Authorization": that value}.
    QString authorizationHeader() const;
    std::vector<std::pair<QString, QString>> authorizationHeaders() const;

    /// The request routine. `path` begins with "/" and holds encoded segments. Throws ClientError for
    /// 400-599, NetworkError when the transfer fails; every other status is a success.
    QCoro::Task<Reply> makeRequest(QString path, RequestMethod method, const std::optional<QueryItems>& queryItems = {},
                                   std::optional<QByteArray> payload = {}, const Headers& headers = {});

    // Library reads. Each throws what makeRequest throws, and DecodingError for a reply that does not
    // decode as its result.
    QCoro::Task<SystemInfoPublicResponse> systemInfo();
    QCoro::Task<Items<BoxsetItem>> boxsets();
    QCoro::Task<Items<AlbumItem>> albums(QString parentId);
    QCoro::Task<IdResponse> createCollection(QString name);
    QCoro::Task<CollectionItems> userViews();
    QCoro::Task<ArtistItem> artist(QString id);
    QCoro::Task<Items<AlbumItem>> albums(QString parentId, std::optional<qint64> limit, std::optional<SortBy> sortBy,
                                         SortOrder sortOrder);
    QCoro::Task<Items<AlbumItem>> albums(QString parentId, std::optional<SortBy> sortBy, SortOrder sortOrder);
    QCoro::Task<AlbumItem> album(QString id);
    QCoro::Task<Items<TrackItem>> tracks(QString parentId, qint64 limit, qint64 startIndex);
    QCoro::Task<Items<TrackItem>> tracks(QString parentId);
    QCoro::Task<Items<Playlist>> playlists();
    QCoro::Task<Playlist> playlist(QString id);
    QCoro::Task<BoxsetItem> boxset(QString id);
    QCoro::Task<User> currentUser();
    QCoro::Task<Items<PlaylistItemItem>> playlistItems(QString playlistId, const ItemQueryItems<PlaylistItemItem>& query);
    QCoro::Task<Items<ArtistItem>> artists(const ItemQueryItems<ArtistItem>& query);

    /// A page of any item type from "/Users/{userId}/Items".
    template <Item T>
    QCoro::Task<Items<T>> items(ItemQueryItems<T> query)
    {
        auto request = prepare(userPath(QStringLiteral("/Items")), RequestMethod::Get, query.queryItems(), {}, {});
        const Reply reply = co_await send(std::move(request));
        co_return Items<T>::decode(JsonReader::parse(reply.body));
    }

    // Library writes. Results of nothing mean the reply body is dropped.
    QCoro::Task<> markPlayed(QString itemId, std::optional<QDateTime> datePlayed);
    QCoro::Task<> markFavorite(QString itemId);
    QCoro::Task<> unmarkFavorite(QString itemId);
    QCoro::Task<IdResponse> createPlaylist(QString name, bool isPublic, MediaType mediaType);
    QCoro::Task<> deleteItem(QString id);
    QCoro::Task<> addToPlaylist(QString playlistId, QString itemId);
    QCoro::Task<> addToPlaylist(QString playlistId, QStringList itemIds);
    QCoro::Task<> movePlaylistItem(QString playlistId, QString entryId, qint64 newIndex);
    QCoro::Task<> removeFromPlaylist(QString playlistId, QString entryId);
    QCoro::Task<> addToCollection(QString collectionId, QStringList itemIds);
    QCoro::Task<> addToCollection(QString collectionId, QString itemId);
    QCoro::Task<TrackLyricsItem> lyrics(QString trackId);
    QCoro::Task<> authorizeQuickConnect(QString code);

    // Playback reports: one POST of the PlayState as JSON each.
    QCoro::Task<> reportPlaybackStart(const PlayState& state);
    QCoro::Task<> reportPlaybackProgress(const PlayState& state);
    QCoro::Task<> reportPlaybackStopped(const PlayState& state);

    // Addresses for other loaders; nothing is sent. Identifiers that cannot be a path segment throw
    // InvalidIdentifierError (the image addresses give none instead).
    /// The server's file as stored: "/Items/{id}/File".
    StreamRequest downloadRequest(const QString& itemId) const;
    /// A stream transcoded to `format` (container and codec) at `bitrate` bits per second (none: no
    /// limit): "/Audio/{id}/universal?audioBitRate&TranscodingContainer&AudioCodec&enableRedirection=false".
    StreamRequest audioUniversalUrl(const QString& itemId, const QString& format, std::optional<quint64> bitrate) const;
    /// "/Items/{id}/Images/Primary?tag&fillHeight=828&fillWidth=829&quality=96"; none without an id.
    std::optional<QUrl> imageUrl(const std::optional<QString>& itemId, const std::optional<QString>& imageTag) const;
    std::optional<QUrl> imageUrl(const std::optional<QString>& itemId, ImageType type, const std::optional<QString>& imageTag) const;
    /// "/Users/{userId}/Images/Primary".
    QUrl userImageUrl() const;

    // Paginators (Paginator.h); nothing is sent until the first next(). They hold this Client, which
    // must outlive them.
    Paginator<PlaylistItemItem> playlistItemsPaginator(qint64 pageSize, QString playlistId);
    Paginator<ArtistItem> artistsPaginator(qint64 pageSize, ItemQueryItems<ArtistItem> query);
    template <Item T>
    Paginator<T> itemsPaginator(qint64 pageSize, ItemQueryItems<T> query);
    Paginator<JellyfinItem> jellyfinItemsPaginator(qint64 pageSize, QString parentId);

    // Sign-in operations that need no Client. They accept every HTTP status and decode the body;
    // transfer failures throw NetworkError. Reads time out after 5 s, the two sign-in posts after 60 s.
    static QCoro::Task<SystemInfoPublicResponse> systemInfo(QUrl serverUrl, QUuid deviceId);
    static QCoro::Task<bool> isQuickConnectEnabled(QUrl serverUrl);
    /// POST, as servers since 10.9 expect; a 405 reply (an older server) is retried as GET.
    static QCoro::Task<QuickConnectStatus> initiateQuickConnect(QUrl serverUrl, QUuid deviceId);
    static QCoro::Task<QuickConnectStatus> quickConnectStatus(QUrl serverUrl, QString secret);
    /// A reply that does not decode throws InvalidCredentialsError for 401, 403 and 2xx, and a server
    /// ClientError carrying the status for any other status (a proxy's error page is no wrong password).
    /// A body that is not JSON where a wrong password would be reported throws NotJellyfinServerError
    /// when the address's "/System/Info/Public" does not answer as Jellyfin. Every sign-in operation
    /// throws UserInfoInAddressError, before sending anything, for an address with user info.
    static QCoro::Task<AuthenticateByNameResponse> authenticateWithQuickConnect(QUrl serverUrl, QString secret);
    static QCoro::Task<AuthenticateByNameResponse> authenticateByName(QUrl serverUrl, QString username, QString password,
                                                                      QUuid deviceId);

    /// The network manager of the calling thread, made on first use and kept for the thread's life.
    static QNetworkAccessManager& networkManager();

private:
    struct Prepared {
        QNetworkRequest request;
        RequestMethod method = RequestMethod::Get;
        std::optional<QByteArray> body;
        QString path; // for the log
        BodyKind bodyKind = BodyKind::Listing;
    };

    Prepared prepare(const QString& path, RequestMethod method, const std::optional<QueryItems>& queryItems,
                     std::optional<QByteArray> payload, const Headers& headers) const;
    // Sends and maps error statuses; touches no Client.
    static QCoro::Task<Reply> send(Prepared prepared);
    QString userPath(const QString& rest) const;
    template <class T>
    QCoro::Task<T> getDecoded(QString path, std::optional<QueryItems> query, BodyKind kind = BodyKind::Listing);
    // "/Users/{userId}/Items/{id}" with IncludeItemTypes, Fields and Recursive=true.
    template <class T>
    QCoro::Task<T> singleItem(const QString& id, const QStringList& fields);
    QCoro::Task<> sendDropping(QString path, RequestMethod method, std::optional<QueryItems> query,
                               std::optional<QByteArray> payload = {});
    QCoro::Task<> report(QString path, const PlayState& state);
    QCoro::Task<Items<AlbumItem>> albumsPage(QString parentId, std::optional<qint64> limit, std::optional<SortBy> sortBy,
                                             std::optional<SortOrder> sortOrder);
    StreamRequest streamRequest(const QString& encodedPath, const std::optional<QueryItems>& query) const;

    mutable std::mutex m_mutex; // guards m_credentials
    Credentials m_credentials;
    const QUuid m_deviceId;
};

} // namespace sorvel::client

#include "server-client/Paginator.h"

namespace sorvel::client {

template <Item T>
Paginator<T> Client::itemsPaginator(qint64 pageSize, ItemQueryItems<T> query)
{
    return Paginator<T>{[this](ItemQueryItems<T> page) { return items<T>(std::move(page)); }, pageSize, std::move(query),
                        T::includeItemTypes()};
}

} // namespace sorvel::client

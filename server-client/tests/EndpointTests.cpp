// The request pipeline, the library reads and writes and the playback reports against the test server:
// what the server received (method, path, query in order, headers, body) and what the client decoded.
#include "ServerFixture.h"

#include "server-client/Reachability.h"
#include "server-client/ServerDate.h"
#include "testing/CapturedLog.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QThread>
#include <QTcpServer>
#include <QTcpSocket>

using namespace sorvel::client;
using namespace sorvel::client::testing;

namespace {

class Endpoints : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.started()); }
    ServerFixture s{{"--tracks", "450"}};
    QString usersPath(const QString& rest) { return "/Users/" + s.userId() + rest; }
};

// A loopback HTTP server that answers "/hop" with a redirect to `location` and anything else with a
// server-information record.
class Redirector {
public:
    explicit Redirector(QByteArray location) : m_location{std::move(location)}
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }

    QUrl url() const { return QUrl{QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())}; }
    QStringList paths() const { return m_paths; }

private:
    void answer(QTcpSocket* socket)
    {
        QByteArray& pending = m_pending[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n"))
            return;
        const QByteArray path = pending.split(' ').value(1);
        m_paths << QString::fromLatin1(path);
        const QByteArray body = R"({"Id":"r","LocalAddress":"x","ServerName":"redirector","Version":"10.9.11"})";
        // One request per connection, so the client never reads a reply from a connection it reused.
        if (path == "/hop")
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + m_location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        else
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        pending.clear();
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_location;
    QStringList m_paths;
    std::map<QTcpSocket*, QByteArray> m_pending;
};

} // namespace

TEST_F(Endpoints, TheTokenNeverFollowsARedirectToAnotherOrigin)
{
    Redirector away{s.server().url().toEncoded() + "/System/Info/Public"};
    Client client{Credentials{QStringLiteral("secret-token"), away.url(), s.userId()}, kDeviceId};
    EXPECT_THROW(awaitTask(client.makeRequest("/hop", RequestMethod::Get)), NetworkError);
    EXPECT_EQ(s.count("/System/Info/Public"), 0u);

    Redirector home{"/System/Info/Public"};
    Client local{Credentials{QStringLiteral("secret-token"), home.url(), s.userId()}, kDeviceId};
    const Reply reply = awaitTask(local.makeRequest("/hop", RequestMethod::Get));
    EXPECT_EQ(reply.statusCode, 200);
    EXPECT_EQ(home.paths(), (QStringList{"/hop", "/System/Info/Public"}));
}

TEST_F(Endpoints, EveryRequestCarriesTheStandardHeaders)
{
    const CollectionItems views = awaitTask(s.client().userViews());
    EXPECT_FALSE(views.items.empty());
    const QJsonObject request = s.last(usersPath("/Views"));
    EXPECT_EQ(request.value("method").toString(), "GET");
    EXPECT_TRUE(queryOf(request).isEmpty());
    EXPECT_EQ(headerOf(request, "Authorization"), s.client().authorizationHeader());
    EXPECT_EQ(headerOf(request, "X-Emby-Authorization"), s.client().authorizationHeader());
    EXPECT_TRUE(s.client().authorizationHeader().contains("Token=\"" + s.client().credentials().accessToken + "\""));
    EXPECT_EQ(headerOf(request, "Content-Type"), "application/json");
    EXPECT_EQ(headerOf(request, "Accept-Encoding"), "gzip");

    // Headers of the caller come after the standard ones and replace them.
    awaitTask(s.client().makeRequest(usersPath("/Views"), RequestMethod::Get, std::nullopt, std::nullopt,
                                     Headers{{"X-Extra", "1"}, {"Content-Type", "text/plain"}}));
    const QJsonObject custom = s.last(usersPath("/Views"));
    EXPECT_EQ(headerOf(custom, "X-Extra"), "1");
    EXPECT_EQ(headerOf(custom, "Content-Type"), "text/plain");
    EXPECT_EQ(headerOf(custom, "Authorization"), s.client().authorizationHeader());
}

TEST_F(Endpoints, ErrorStatusesBecomeClientAndServerErrors)
{
    struct Case {
        int status;
        const char* body;
        std::optional<ClientError::Kind> kind;
    };
    const Case cases[] = {
        {399, "", std::nullopt},
        {400, "bad", ClientError::Kind::ClientError},
        {404, "Not Found", ClientError::Kind::ClientError},
        {499, "", ClientError::Kind::ClientError},
        {500, "Error processing request.", ClientError::Kind::ServerError},
        {599, "", ClientError::Kind::ServerError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        s.fault({{"path", "/Items/x$"}, {"status", c.status}, {"body", c.body}});
        sorvel::testing::CapturedLog log;
        // Error statuses, and only they, leave one line on the client's logger.
        const auto logged = [&] {
            const auto lines = log.linesStartingWith("Brelo.Client", "makeRequest: ");
            if (!c.kind) {
                EXPECT_TRUE(lines.empty());
                return;
            }
            ASSERT_EQ(lines.size(), 1u);
            const bool server = *c.kind == ClientError::Kind::ServerError;
            EXPECT_EQ(lines[0].level, server ? spdlog::level::err : spdlog::level::warn);
            EXPECT_EQ(lines[0].text, (server ? "makeRequest: 5XX error, path=" : "makeRequest: 4XX error, path=")
                                         + usersPath("/Items/x").toStdString() + ", " + c.body);
        };
        try {
            const Reply reply = awaitTask(s.client().makeRequest(usersPath("/Items/x"), RequestMethod::Get));
            EXPECT_FALSE(c.kind) << "no error for " << c.status;
            EXPECT_EQ(reply.statusCode, c.status);
        } catch (const ClientError& e) {
            ASSERT_TRUE(c.kind);
            EXPECT_EQ(e.kind(), *c.kind);
            EXPECT_EQ(e.statusCode(), c.status);
            EXPECT_EQ(e.payload(), QString::fromUtf8(c.body));
        }
        logged();
    }
    // A request without query items has no "?" at all.
    EXPECT_TRUE(s.last(usersPath("/Items/x")).value("query").toArray().isEmpty());
}

TEST_F(Endpoints, TransferAndDecodingFailuresAreTheirOwnErrors)
{
    const QString library = s.musicLibrary();
    // A connection closed mid-body is a transfer failure, compressed or not, never a decoding error.
    s.fault({{"path", "/Items$"}, {"dropAfterBytes", 200}});
    EXPECT_THROW(awaitTask(s.client().tracks(library, 200, 0)), NetworkError);
    s.fault({{"path", "/Items$"}, {"dropAfterBytes", 200}, {"noCompression", true}});
    EXPECT_THROW(awaitTask(s.client().tracks(library, 200, 0)), NetworkError);

    s.fault({{"path", "/Items$"}, {"malformed", true}, {"malformedKey", "UserData"}, {"malformedIndex", 2}});
    try {
        awaitTask(s.client().tracks(library, 10, 0));
        ADD_FAILURE() << "a page with a broken record decoded";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::KeyNotFound);
        EXPECT_EQ(e.codingPath(), (QStringList{"Items", "2", "UserData"}));
    }

    s.fault({{"path", "/Views$"}, {"status", 200}, {"body", "<html>proxy</html>"}});
    try {
        awaitTask(s.client().userViews());
        ADD_FAILURE();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::DataCorrupted);
    }
}

// A body over the limit of its kind is refused from its Content-Length, or ended once its bytes (or their
// inflated form) pass the limit, so no server can make the client hold more than that in memory.
TEST_F(Endpoints, RepliesOverTheLimitOfTheirKindAreRefused)
{
    constexpr double kMiB = 1024 * 1024;
    QString track; // one with lyrics
    for (const QString& id : s.ids("Audio").mid(0, 20)) {
        try {
            awaitTask(s.client().lyrics(id));
            track = id;
            break;
        } catch (const ClientError&) {
        }
    }
    ASSERT_FALSE(track.isEmpty());
    struct Case {
        const char* what;
        bool lyrics; // else the user's views, a listing
        QJsonObject fault;
        bool refused;
    };
    const Case cases[] = {
        {"lyrics padded within their limit", true, {{"padBytes", 1 * kMiB}}, false},
        {"lyrics inflating past their limit", true, {{"padBytes", 5 * kMiB}}, true},
        {"lyrics without a length passing their limit",
         true,
         {{"padBytes", 5 * kMiB}, {"noCompression", true}, {"chunked", true}},
         true},
        {"lyrics claiming more than their limit", true, {{"declaredLength", 5 * kMiB}, {"noCompression", true}}, true},
        {"a listing larger than the lyrics limit", false, {{"padBytes", 5 * kMiB}, {"noCompression", true}}, false},
        {"a listing claiming more than its limit", false, {{"declaredLength", 300 * kMiB}, {"noCompression", true}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject fault = c.fault;
        fault["path"] = c.lyrics ? "/Lyrics$" : "/Views$";
        s.fault(fault);
        try {
            if (c.lyrics)
                EXPECT_FALSE(awaitTask(s.client().lyrics(track)).lyrics.empty());
            else
                EXPECT_FALSE(awaitTask(s.client().userViews()).items.empty());
            EXPECT_FALSE(c.refused) << "the reply was read";
        } catch (const ReplyTooLargeError& e) {
            EXPECT_TRUE(c.refused) << e.what();
            EXPECT_EQ(e.limitBytes(), maxBodyBytes(c.lyrics ? BodyKind::Lyrics : BodyKind::Listing));
            EXPECT_FALSE(e.userMessage().isEmpty());
        }
    }
}

TEST_F(Endpoints, IdentifiersNeverChangeTheEndpoint)
{
    const std::size_t before = s.server().requests().size();
    EXPECT_THROW(awaitTask(s.client().album("..")), InvalidIdentifierError);
    EXPECT_THROW(awaitTask(s.client().deleteItem("")), InvalidIdentifierError);
    EXPECT_EQ(s.server().requests().size(), before); // nothing was sent

    // Query and fragment characters stay inside the one path segment.
    EXPECT_THROW(awaitTask(s.client().album("x?Recursive=false#y")), ClientError);
    const QJsonObject request = s.server().requests().back();
    EXPECT_EQ(request.value("path").toString(), usersPath("/Items/x?Recursive=false#y"));
    EXPECT_EQ(queryOf(request), (QStringList{"IncludeItemTypes=MusicAlbum", "Fields=SortName,DateCreated,Genres", "Recursive=true"}));
}

TEST_F(Endpoints, ReplacedCredentialsTakeEffectAtTheNextRequest)
{
    ServerFixture other;
    ASSERT_TRUE(other.started());
    s.client().setCredentials(other.client().credentials());
    const User user = awaitTask(s.client().currentUser());
    EXPECT_EQ(user.id, other.userId());
    EXPECT_EQ(other.count("/Users/" + other.userId()), 1u);
    EXPECT_EQ(headerOf(other.last("/Users/" + other.userId()), "Authorization"), s.client().authorizationHeader());
}

TEST_F(Endpoints, SingleReads)
{
    const SystemInfoPublicResponse info = awaitTask(s.client().systemInfo());
    EXPECT_TRUE(info.version().has_value()) << info.versionText.toStdString();
    EXPECT_TRUE(queryOf(s.last("/System/Info/Public")).isEmpty());

    const User user = awaitTask(s.client().currentUser());
    EXPECT_EQ(user.id, s.userId());
    EXPECT_TRUE(queryOf(s.last(usersPath(""))).isEmpty());

    const QString albumId = s.ids("MusicAlbum").front();
    EXPECT_EQ(awaitTask(s.client().album(albumId)).id, albumId);
    EXPECT_EQ(queryOf(s.last(usersPath("/Items/" + albumId))),
              (QStringList{"IncludeItemTypes=MusicAlbum", "Fields=SortName,DateCreated,Genres", "Recursive=true"}));

    const QString artistId = s.ids("MusicArtist").front();
    EXPECT_EQ(awaitTask(s.client().artist(artistId)).id, artistId);
    EXPECT_EQ(queryOf(s.last(usersPath("/Items/" + artistId))),
              (QStringList{"IncludeItemTypes=Artist", "Fields=SortName,Genres,DateCreated", "Recursive=true"}));

    const QString playlistId = s.ids("Playlist").front();
    EXPECT_EQ(awaitTask(s.client().playlist(playlistId)).id, playlistId);
    EXPECT_EQ(queryOf(s.last(usersPath("/Items/" + playlistId))),
              (QStringList{"IncludeItemTypes=Playlist", "Fields=SortName,DateCreated", "Recursive=true"}));

    const QString boxsetId = s.ids("BoxSet").front();
    EXPECT_EQ(awaitTask(s.client().boxset(boxsetId)).id, boxsetId);
    EXPECT_EQ(queryOf(s.last(usersPath("/Items/" + boxsetId))),
              (QStringList{"IncludeItemTypes=Boxset", "Fields=SortName,DateCreated", "Recursive=true"}));

    try {
        awaitTask(s.client().album("00000000000000000000000000000001"));
        ADD_FAILURE();
    } catch (const ClientError& e) {
        EXPECT_EQ(e.statusCode(), 404);
    }
}

TEST_F(Endpoints, Lists)
{
    const QString library = s.musicLibrary();
    const QString items = usersPath("/Items");

    const auto albums = awaitTask(s.client().albums(library));
    EXPECT_EQ(albums.totalRecordCount, qint64(albums.items.size()));
    EXPECT_EQ(queryOf(s.last(items)), (QStringList{"IncludeItemTypes=MusicAlbum", "Fields=SortName,DateCreated,Genres",
                                                   "Recursive=true", "ParentId=" + library}));

    const auto newest = awaitTask(s.client().albums(library, 1, SortBy::DateCreated, SortOrder::Asc));
    EXPECT_EQ(newest.items.size(), 1u);
    EXPECT_EQ(queryOf(s.last(items)),
              (QStringList{"IncludeItemTypes=MusicAlbum", "Fields=SortName,DateCreated,Genres", "Recursive=true", "Limit=1",
                           "ParentId=" + library, "SortBy=DateCreated", "SortOrder=Ascending"}));
    awaitTask(s.client().albums(library, std::nullopt, std::nullopt, SortOrder::Desc));
    EXPECT_EQ(queryOf(s.last(items)).last(), "SortOrder=Descending");
    EXPECT_FALSE(queryOf(s.last(items)).join('&').contains("Limit"));
    awaitTask(s.client().albums(library, SortBy::ProductionYear, SortOrder::Asc));
    EXPECT_EQ(queryOf(s.last(items)).mid(4), (QStringList{"SortBy=ProductionYear", "SortOrder=Ascending"}));

    const auto tracks = awaitTask(s.client().tracks(library, 10, 5));
    EXPECT_EQ(tracks.items.size(), 10u);
    EXPECT_EQ(tracks.startIndex, 5);
    EXPECT_EQ(tracks.totalRecordCount, 450);
    EXPECT_EQ(queryOf(s.last(items)), (QStringList{"IncludeItemTypes=Audio", "Fields=DateCreated,SortName,Tags,MediaSources,Genres",
                                                   "Recursive=true", "Limit=10", "StartIndex=5", "ParentId=" + library}));
    for (const TrackItem& track : tracks.items) {
        EXPECT_FALSE(track.mediaSources.empty()) << track.id.toStdString();
        EXPECT_TRUE(track.codec().has_value()) << track.id.toStdString();
    }
    const auto byIndex = awaitTask(s.client().tracks(library));
    EXPECT_EQ(byIndex.items.size(), 450u);
    EXPECT_EQ(queryOf(s.last(items)).mid(3), (QStringList{"ParentId=" + library, "SortBy=IndexNumber"}));

    const auto boxsets = awaitTask(s.client().boxsets());
    EXPECT_FALSE(boxsets.items.empty());
    EXPECT_EQ(queryOf(s.last(items)), (QStringList{"IncludeItemTypes=Boxset", "Fields=", "Recursive=true"}));

    const auto playlists = awaitTask(s.client().playlists());
    EXPECT_FALSE(playlists.items.empty());
    EXPECT_EQ(queryOf(s.last(items)), (QStringList{"IncludeItemTypes=Playlist", "Fields=SortName,DateCreated", "Recursive=true"}));

    ItemQueryItems<ArtistItem> artistQuery;
    artistQuery.fields = ArtistItem::fields();
    artistQuery.userId = s.userId();
    const auto artists = awaitTask(s.client().artists(artistQuery));
    EXPECT_FALSE(artists.items.empty());
    EXPECT_EQ(queryOf(s.last("/Artists")),
              (QStringList{"Fields=SortName,Genres,DateCreated", "Recursive=false", "UserId=" + s.userId()}));

    const QString playlistId = playlists.items.front().id;
    ItemQueryItems<PlaylistItemItem> entryQuery;
    entryQuery.userId = s.userId();
    const auto entries = awaitTask(s.client().playlistItems(playlistId, entryQuery));
    EXPECT_EQ(entries.totalRecordCount, qint64(entries.items.size()));
    EXPECT_EQ(s.count("/Playlists/" + playlistId + "/Items"), 1u);
}

TEST_F(Endpoints, PlayedAndFavouriteWrites)
{
    const QString track = s.ids("Audio").front();
    awaitTask(s.client().markPlayed(track, std::nullopt));
    QJsonObject request = s.last(usersPath("/PlayedItems/" + track));
    EXPECT_EQ(request.value("method").toString(), "POST");
    EXPECT_EQ(queryOf(request), QStringList{"DatePlayed"});

    const QDateTime played = QDateTime(QDate{2024, 5, 1}, QTime{12, 30, 5, 250}, Qt::UTC);
    awaitTask(s.client().markPlayed(track, played));
    EXPECT_EQ(queryOf(s.last(usersPath("/PlayedItems/" + track))), QStringList{"DatePlayed=2024-05-01T12:30:05.250Z"});

    awaitTask(s.client().markFavorite(track));
    EXPECT_EQ(s.last(usersPath("/FavoriteItems/" + track)).value("method").toString(), "POST");
    const auto isFavourite = [&] {
        const auto item = s.server().control("/__control/items/get", QJsonObject{{"id", track}});
        return item.value("UserData").toObject().value("IsFavorite").toBool();
    };
    EXPECT_TRUE(isFavourite());
    awaitTask(s.client().unmarkFavorite(track));
    request = s.last(usersPath("/FavoriteItems/" + track));
    EXPECT_EQ(request.value("method").toString(), "DELETE");
    EXPECT_TRUE(queryOf(request).isEmpty());
    EXPECT_FALSE(isFavourite());
}

TEST_F(Endpoints, PlaylistWrites)
{
    const QStringList tracks = s.ids("Audio").mid(0, 3);
    const IdResponse created = awaitTask(s.client().createPlaylist("Road trip \"1\"", false, MediaType::audio()));
    QJsonObject request = s.last("/Playlists");
    EXPECT_EQ(request.value("method").toString(), "POST");
    EXPECT_EQ(request.value("body").toObject(),
              (QJsonObject{{"Name", "Road trip \"1\""}, {"UserId", s.userId()}, {"MediaType", "Audio"}, {"IsPublic", false}}));
    EXPECT_FALSE(created.id.isEmpty());

    const QString itemsPath = "/Playlists/" + created.id + "/Items";
    awaitTask(s.client().addToPlaylist(created.id, tracks));
    EXPECT_EQ(queryOf(s.last(itemsPath)), (QStringList{"Ids=" + tracks.join(','), "UserId=" + s.userId()}));
    awaitTask(s.client().addToPlaylist(created.id, QStringList{}));
    EXPECT_EQ(queryOf(s.last(itemsPath)), (QStringList{"Ids=", "UserId=" + s.userId()}));

    ItemQueryItems<PlaylistItemItem> query;
    query.userId = s.userId();
    auto entries = awaitTask(s.client().playlistItems(created.id, query)).items;
    ASSERT_EQ(entries.size(), 3u);

    awaitTask(s.client().movePlaylistItem(created.id, entries[2].playlistItemId, 0));
    const QString movePath = itemsPath + "/" + entries[2].playlistItemId + "/Move/0";
    EXPECT_EQ(s.last(movePath).value("method").toString(), "POST");
    entries = awaitTask(s.client().playlistItems(created.id, query)).items;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].trackId, tracks[2]);

    awaitTask(s.client().removeFromPlaylist(created.id, entries[0].playlistItemId));
    request = s.last(itemsPath);
    EXPECT_EQ(request.value("method").toString(), "DELETE");
    EXPECT_EQ(queryOf(request), (QStringList{"EntryIds=" + entries[0].playlistItemId, "UserId=" + s.userId()}));
    EXPECT_EQ(awaitTask(s.client().playlistItems(created.id, query)).items.size(), 2u);

    awaitTask(s.client().deleteItem(created.id));
    EXPECT_EQ(s.last("/Items/" + created.id).value("method").toString(), "DELETE");
    try {
        awaitTask(s.client().deleteItem(created.id));
        ADD_FAILURE();
    } catch (const ClientError& e) {
        EXPECT_EQ(e.statusCode(), 404);
    }
}

TEST_F(Endpoints, CollectionWritesKeepNamesIntact)
{
    const QString name = QStringLiteral("Rock+Roll & Blues = #1 100% Ärger");
    const IdResponse created = awaitTask(s.client().createCollection(name));
    EXPECT_EQ(queryOf(s.last("/Collections")), QStringList{"name=" + name});
    const BoxsetItem box = awaitTask(s.client().boxset(created.id));
    EXPECT_EQ(box.name, name);

    const QStringList albums = s.ids("MusicAlbum").mid(0, 2);
    awaitTask(s.client().addToCollection(created.id, albums));
    EXPECT_EQ(queryOf(s.last("/Collections/" + created.id + "/Items")),
              (QStringList{"Ids=" + albums.join(','), "UserId=" + s.userId()}));
    awaitTask(s.client().addToCollection(created.id, albums.front()));
    EXPECT_EQ(queryOf(s.last("/Collections/" + created.id + "/Items")).front(), "Ids=" + albums.front());
}

TEST_F(Endpoints, Lyrics)
{
    // Some generated tracks carry lyrics; the first that has them decodes, the server's metadata dropped.
    bool found = false;
    for (const QString& track : s.ids("Audio").mid(0, 20)) {
        try {
            const TrackLyricsItem lyrics = awaitTask(s.client().lyrics(track));
            EXPECT_FALSE(lyrics.lyrics.empty());
            EXPECT_FALSE(lyrics.toJson().contains("Metadata"));
            found = true;
            break;
        } catch (const ClientError& e) {
            EXPECT_EQ(e.statusCode(), 404); // no lyrics for this one
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(Endpoints, PlaybackReports)
{
    const QString track = s.ids("Audio").front();
    const QUuid session = QUuid::createUuid();
    const PlayState state = PlayState::make(track, session, false, false, 0, 30 * kTicksPerSecond, 1.0f);
    awaitTask(s.client().reportPlaybackStart(state));
    awaitTask(s.client().reportPlaybackProgress(state));
    awaitTask(s.client().reportPlaybackStopped(state));
    for (const char* path : {"/Sessions/Playing", "/Sessions/Playing/Progress", "/Sessions/Playing/Stopped"}) {
        SCOPED_TRACE(path);
        const QJsonObject request = s.last(path);
        EXPECT_EQ(request.value("method").toString(), "POST");
        EXPECT_TRUE(queryOf(request).isEmpty());
        EXPECT_EQ(headerOf(request, "Content-Type"), "application/json");
        const QJsonObject body = request.value("body").toObject();
        EXPECT_EQ(body.value("EventName").toString(), "timeupdate");
        EXPECT_EQ(body.value("PlaySessionId").toString(), session.toString(QUuid::WithoutBraces).toUpper());
        EXPECT_EQ(body.value("PositionTicks").toInteger(), 300000000);
        EXPECT_EQ(body.value("ItemId").toString(), track);
    }
}

TEST_F(Endpoints, StreamAndImageAddressesAreServed)
{
    const QString track = s.ids("Audio").front();
    QNetworkAccessManager& network = Client::networkManager();
    const auto fetch = [&](const QNetworkRequest& request) {
        std::unique_ptr<QNetworkReply> reply{network.get(request)};
        QCoro::waitFor(qCoro(reply.get()).waitForFinished());
        return std::pair{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    };
    const auto [fileStatus, file] = fetch(s.client().downloadRequest(track).request);
    EXPECT_EQ(fileStatus, 200);
    EXPECT_GT(file.size(), 1000);
    const auto [streamStatus, stream] = fetch(s.client().audioUniversalUrl(track, "mp3", 128000).request);
    EXPECT_EQ(streamStatus, 200);
    EXPECT_GT(stream.size(), 1000);
    EXPECT_EQ(queryOf(s.last("/Audio/" + track + "/universal")),
              (QStringList{"audioBitRate=128000", "TranscodingContainer=mp3", "AudioCodec=mp3", "enableRedirection=false"}));

    const auto album = awaitTask(s.client().album(s.ids("MusicAlbum").front()));
    const auto image = s.client().imageUrl(album.id, album.primaryImageTag());
    ASSERT_TRUE(image);
    const auto [imageStatus, bytes] = fetch(QNetworkRequest{*image});
    EXPECT_EQ(imageStatus, 200);
    EXPECT_FALSE(bytes.isEmpty());
}

TEST_F(Endpoints, WorksFromAWorkerThread)
{
    // The sync engine drives the client from its own thread, which gets a network manager of its own.
    std::optional<QString> name;
    std::string failure;
    QNetworkAccessManager* workerNetwork = nullptr;
    std::unique_ptr<QThread> worker{QThread::create([&] {
        try {
            workerNetwork = &Client::networkManager();
            name = awaitTask(s.client().currentUser()).name;
            awaitTask(s.client().markFavorite(s.ids("Audio").front()));
        } catch (const std::exception& e) {
            failure = e.what();
        }
    })};
    worker->start();
    worker->wait();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(name, QStringLiteral("demo"));
    EXPECT_NE(workerNetwork, &Client::networkManager());
    EXPECT_EQ(awaitTask(s.client().currentUser()).name, QStringLiteral("demo")); // and again on this thread
}

// The monitor follows the server's host: the test server answers, a port nobody listens on does not.
// Each probe is a report, also one whose status is the same as before.
TEST(Reachability, ProbesTheServersHost)
{
    using S = Reachability::Status;
    ServerFixture s;
    ASSERT_TRUE(s.started());
    QUrl closed{QStringLiteral("http://127.0.0.1")};
    {
        QTcpServer listener; // a port that was free a moment ago and that nobody listens on now
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
        closed.setPort(listener.serverPort());
    }
    const auto nextReport = [](SystemReachability& monitor) {
        QEventLoop loop;
        QObject::connect(&monitor, &SystemReachability::reported, &loop, &QEventLoop::quit);
        loop.exec();
        return monitor.status();
    };
    struct Case {
        const char* name;
        QUrl server;
        bool reachable;
    };
    for (const Case& c : {Case{"the server", s.server().url(), true}, Case{"a closed port", closed, false}}) {
        SCOPED_TRACE(c.name);
        SystemReachability monitor{c.server};
        EXPECT_EQ(monitor.status(), S::Unknown) << "before the first report";
        const S first = nextReport(monitor);
        if (c.reachable)
            EXPECT_NE(first, S::NotReachable);
        else
            EXPECT_EQ(first, S::NotReachable);
        monitor.probe();
        EXPECT_EQ(nextReport(monitor), first) << "probed again, the same status is reported again";
    }
}

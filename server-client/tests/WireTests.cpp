// Server dates, query items, address forming and the authorization value.
#include "server-client/Addresses.h"
#include "server-client/Authorization.h"
#include "server-client/Client.h"
#include "server-client/ClientErrors.h"
#include "server-client/ServerDate.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

using namespace sorvel::client;

namespace {

// Checks, without any server, the text forms the client exchanges with one: dates, query items,
// addresses and the authorization value. Most tests feed literal input to a function and compare
// the exact encoded output, so a change in escaping, order or letter case shows up here. Dates are
// reduced to optional milliseconds since the epoch, which lets one comparison cover both the
// parsed instant and a refusal. The later tests build a Client from fixed credentials and inspect
// the addresses and requests it forms, with nothing sent.
std::optional<qint64> toMsecs(const std::optional<QDateTime>& date)
{
    if (!date)
        return std::nullopt;
    return date->toMSecsSinceEpoch();
}

struct DateCase {
    const char* text;
    // None means that the parser must refuse the text.
    std::optional<qint64> msecsSinceEpoch;
};

constexpr qint64 k20240501T123005 = 1714566605000; // 2024-05-01T12:30:05Z

// The accepted form needs one to nine fraction digits and then "Z" or an offset with a colon.
// Digits count by position, so ".25" is 250 ms and ".1" is 100 ms. Offsets are removed: 14:30:05
// at +02:00 and 10:00:05 at -02:30 are both 12:30:05 UTC. Impossible dates, hour 24, lower-case
// letters and trailing spaces are refused rather than adjusted.
const DateCase kDateCases[] = {
    {"2024-05-01T12:30:05.25Z", k20240501T123005 + 250},
    {"2024-05-01T12:30:05.2500000Z", k20240501T123005 + 250}, // the server's 7 digits
    {"2024-05-01T12:30:05.0000000Z", k20240501T123005},
    {"2024-05-01T12:30:05.1Z", k20240501T123005 + 100},
    {"2024-05-01T12:30:05.123456789Z", k20240501T123005 + 123}, // nine digits, cut to milliseconds
    {"2024-05-01T14:30:05.250+02:00", k20240501T123005 + 250},
    {"2024-05-01T10:00:05.250-02:30", k20240501T123005 + 250},
    {"0001-01-01T00:00:00.0000000Z", QDateTime{QDate{1, 1, 1}, QTime{0, 0}, Qt::UTC}.toMSecsSinceEpoch()},
    {"2024-05-01T12:30:05Z", std::nullopt},            // no fraction
    {"2024-05-01T12:30:05.Z", std::nullopt},           // an empty fraction
    {"2024-05-01T12:30:05.1234567890Z", std::nullopt}, // ten digits
    {"2024-05-01T12:30:05.250", std::nullopt},         // no zone: not local time
    {"2024-05-01", std::nullopt},
    {"2024-05-01T12:30:05.250+0200", std::nullopt}, // offset without colon
    {"2024-02-30T12:30:05.250Z", std::nullopt},
    {"2024-05-01T24:00:00.000Z", std::nullopt},
    {"2024-05-01t12:30:05.250z", std::nullopt},
    {"2024-05-01T12:30:05.250Z ", std::nullopt},
    {"yesterday", std::nullopt},
    {"", std::nullopt},
};

} // namespace

TEST(ServerDate, ParsesOnlyTheServerForm)
{
    for (const auto& c : kDateCases) {
        SCOPED_TRACE(c.text);
        // Comparing instants leaves out how the parsed QDateTime represents its zone; only the
        // moment counts.
        EXPECT_EQ(toMsecs(parseServerDate(QString::fromLatin1(c.text))), c.msecsSinceEpoch);
    }
}

TEST(ServerDate, FormatsUtcWithThreeFractionDigits)
{
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(k20240501T123005 + 250, Qt::UTC);
    EXPECT_EQ(formatServerDate(date), QStringLiteral("2024-05-01T12:30:05.250Z"));
    // The same instant, held as 13:30:05.250 at +01:00. The formatter has to convert it to UTC,
    // not just append "Z" to the local digits.
    EXPECT_EQ(formatServerDate(date.toOffsetFromUtc(3600)), QStringLiteral("2024-05-01T12:30:05.250Z"));
    // The zero fraction must be written out, because the parser above refuses a date without one.
    EXPECT_EQ(formatServerDate(QDateTime::fromMSecsSinceEpoch(k20240501T123005, Qt::UTC)), QStringLiteral("2024-05-01T12:30:05.000Z"));
    EXPECT_EQ(toMsecs(parseServerDate(formatServerDate(date))), date.toMSecsSinceEpoch());
}

TEST(ItemQuery, BuildsItemsInOrderAndLeavesOutAbsentValues)
{
    ItemQueryItems<TrackItem> bare;
    // "Recursive" is sent even when nothing was set; the other fields appear only once they hold a
    // value.
    EXPECT_EQ(bare.queryItems(), (QueryItems{{"Recursive", QStringLiteral("false")}}));

    ItemQueryItems<TrackItem> full;
    // An empty list is still a present value, so it yields "IncludeItemTypes" with empty text
    // instead of being left out.
    full.includeItemTypes = QStringList{};
    full.fields = QStringList{"SortName", "Genres"};
    full.recursive = true;
    full.limit = 100;
    full.startIndex = 200;
    full.parentId = QStringLiteral("p1");
    full.sortBy = SortBy::IndexNumber;
    full.userId = QStringLiteral("u1");
    EXPECT_EQ(full.queryItems(), (QueryItems{{"IncludeItemTypes", QString{""}},
                                             {"Fields", QStringLiteral("SortName,Genres")},
                                             {"Recursive", QStringLiteral("true")},
                                             {"Limit", QStringLiteral("100")},
                                             {"StartIndex", QStringLiteral("200")},
                                             {"ParentId", QStringLiteral("p1")},
                                             {"SortBy", QStringLiteral("IndexNumber")},
                                             {"UserId", QStringLiteral("u1")}}));

    ItemQueryItems<TrackItem> limitZero;
    // Zero is a set limit, not a missing one; a plain truth test on the number would drop it.
    limitZero.limit = 0;
    limitZero.sortOrder = SortOrder::Desc;
    EXPECT_EQ(limitZero.queryItems(), (QueryItems{{"Recursive", QStringLiteral("false")},
                                                  {"Limit", QStringLiteral("0")},
                                                  {"SortOrder", QStringLiteral("Descending")}}));
}

TEST(ItemQuery, SortTextsMatchExactly)
{
    EXPECT_EQ(sortByFromText(QStringLiteral("DateCreated")), SortBy::DateCreated);
    // Matching is case-sensitive and takes whole words, so neither "sortname" nor the prefix
    // "Ascend" finds a value.
    EXPECT_EQ(sortByFromText(QStringLiteral("sortname")), std::nullopt);
    EXPECT_EQ(sortOrderFromText(QStringLiteral("Ascending")), SortOrder::Asc);
    EXPECT_EQ(sortOrderFromText(QStringLiteral("Ascend")), std::nullopt);
    EXPECT_EQ(toText(SortOrder::Desc), QStringLiteral("Descending"));
}

TEST(Addresses, BaseAddressDropsTheLastExtensionOnly)
{
    struct Case {
        const char* server;
        const char* expected;
    };
    // Only the last path segment loses its extension: "/x.y/music.app" becomes "/x.y/music", with
    // the dot in "x.y" kept. In "/.hidden" the dot starts the name, and cutting there would leave
    // an empty segment. A trailing slash must not produce a double one.
    const Case cases[] = {
        {"http://h:8096", "http://h:8096/System/Info/Public"},
        {"http://h:8096/jellyfin", "http://h:8096/jellyfin/System/Info/Public"},
        {"http://h:8096/media.app", "http://h:8096/media/System/Info/Public"},
        {"http://h:8096/jellyfin/", "http://h:8096/jellyfin/System/Info/Public"},
        {"https://a.example/x.y/music.app", "https://a.example/x.y/music/System/Info/Public"},
        {"http://h/.hidden", "http://h/.hidden/System/Info/Public"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        EXPECT_EQ(makeAddress(QUrl{QString::fromLatin1(c.server)}, QStringLiteral("/System/Info/Public"), std::nullopt)
                      .toString(QUrl::FullyEncoded),
                  QString::fromLatin1(c.expected));
    }
}

TEST(Addresses, QueryValuesSurviveDelimitersAndKeepCommasAndColonsReadable)
{
    // A missing value gives the bare name "DatePlayed", while an empty one gives "Ids=" with the
    // equals sign. "+" must become %2B because many servers read a raw plus in a query as a space.
    // "&", "=", "#" and "%" are escaped so they cannot be taken for syntax, and "Ä" becomes its
    // two UTF-8 bytes, %C3%84.
    const QueryItems items{{"name", QStringLiteral("Rock+Roll & Blues=#1 100% Ärger")},
                           {"DatePlayed", std::nullopt},
                           {"Fields", QStringLiteral("SortName,DateCreated")},
                           {"date", QStringLiteral("2024-05-01T12:30:05.250Z")},
                           {"Ids", QString{""}}};
    const QUrl url = makeAddress(QUrl{"http://h"}, QStringLiteral("/Collections"), items);
    EXPECT_EQ(url.query(QUrl::FullyEncoded), QStringLiteral("name=Rock%2BRoll%20%26%20Blues%3D%231%20100%25%20%C3%84rger&DatePlayed"
                                                            "&Fields=SortName,DateCreated&date=2024-05-01T12:30:05.250Z&Ids="));
    // Passing no item list at all leaves the address without even a "?".
    EXPECT_FALSE(makeAddress(QUrl{"http://h"}, QStringLiteral("/Users/u"), std::nullopt).hasQuery());
}

TEST(Addresses, IdentifiersStayOnePathSegment)
{
    EXPECT_EQ(pathSegment(QStringLiteral("4cf5a2f4c1d94e1c9a1c3e2b6f0d7a11")), QStringLiteral("4cf5a2f4c1d94e1c9a1c3e2b6f0d7a11"));
    // With "/" turned into %2F the dots are no longer a segment of their own, so they may stay.
    // "?" and "#" are escaped because they would end the path.
    EXPECT_EQ(pathSegment(QStringLiteral("a/../b?c#d")), QStringLiteral("a%2F..%2Fb%3Fc%23d"));
    // Escaping cannot help these: an empty segment vanishes between slashes, and "." and ".." are
    // resolved as path steps. They are refused instead.
    for (const char* bad : {"", ".", ".."}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(pathSegment(QString::fromLatin1(bad)), InvalidIdentifierError);
    }
    EXPECT_TRUE(looksLikeServerId(QStringLiteral("4cf5a2f4c1d94e1c9a1c3e2b6f0d7a11")));
    EXPECT_TRUE(looksLikeServerId(QStringLiteral("4CF5A2F4-C1D9-4E1C-9A1C-3E2B6F0D7A11")));
    EXPECT_FALSE(looksLikeServerId(QStringLiteral("../System/Info")));
    // One digit short, at 31 instead of 32.
    EXPECT_FALSE(looksLikeServerId(QStringLiteral("4cf5a2f4c1d94e1c9a1c3e2b6f0d7a1")));
}

TEST(Addresses, UserInfoIsRefusedEverywhereAnAddressIsFormed)
{
    struct Case {
        const char* address;
        bool userInfo;
    };
    const Case cases[] = {
        {"http://demo:pw@h:8096", true}, {"http://demo@h:8096", true},
        {"http://:pw@h", true},          {"https://us%40er:p%3Aw@h/jellyfin", true},
        {"http://h:8096", false},        {"https://h/jellyfin/@music", false}, // an "@" in the path is no user info
        {"http://h/?q=a@b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const QUrl address{QString::fromLatin1(c.address)};
        EXPECT_EQ(hasUserInfo(address), c.userInfo);
        // The constructor accepts every row, so the refusal has to come from each method that
        // forms an address. The random device identifier plays no part in the outcome.
        const Client client{Credentials{QStringLiteral("tok"), address, QStringLiteral("u1")}, QUuid::createUuid()};
        if (c.userInfo) {
            EXPECT_THROW(makeAddress(address, QStringLiteral("/System/Info/Public"), std::nullopt), UserInfoInAddressError);
            EXPECT_THROW(client.downloadRequest(QStringLiteral("t1")), UserInfoInAddressError);
            EXPECT_THROW(client.audioUniversalUrl(QStringLiteral("t1"), QStringLiteral("mp3"), std::nullopt), UserInfoInAddressError);
            // `imageUrl` returns none for an unusable identifier, but user info in the address
            // still throws.
            EXPECT_THROW(client.imageUrl(QStringLiteral("i1"), QStringLiteral("tag")), UserInfoInAddressError);
        } else {
            EXPECT_NO_THROW(makeAddress(address, QStringLiteral("/System/Info/Public"), std::nullopt));
            EXPECT_NO_THROW(client.downloadRequest(QStringLiteral("t1")));
        }
    }
}

TEST(Authorization, ValueWithAndWithoutToken)
{
    const QUuid device{QStringLiteral("{6f1e2c3a-0b4d-4e5f-8a9b-0c1d2e3f4a5b}")};
    // Stops inside the open quote of the version, so each expectation below first closes it and
    // then adds its token part. The device identifier is expected in upper case without braces,
    // although it is given in lower case with them.
    const QString prefix = QStringLiteral("MediaBrowser Client=\"Sorvel\", Device=\"Linux\", "
                                          "DeviceId=\"6F1E2C3A-0B4D-4E5F-8A9B-0C1D2E3F4A5B\", Version=\"")
                           + appVersion();
    EXPECT_EQ(authorizationHeaderValue(device, std::nullopt), prefix + QStringLiteral("\""));
    EXPECT_EQ(authorizationHeaderValue(device, QStringLiteral("abc123")), prefix + QStringLiteral("\", Token=\"abc123\""));
    // An empty token still writes Token="", unlike no token, which leaves the part out. In the
    // next check CR and LF become %0D and %0A, since raw ones would break the header line.
    EXPECT_EQ(authorizationHeaderValue(device, QString{}), prefix + QStringLiteral("\", Token=\"\""));
    // A quote would end the server's quoted value and a percent sign would be decoded by it.
    EXPECT_EQ(authorizationHeaderValue(device, QStringLiteral("a\"b%c\r\n")),
              prefix + QStringLiteral("\", Token=\"a%22b%25c%0D%0A\""));
    // Three dotted numbers, a space and a number in parentheses, such as "1.2.3 (45)".
    EXPECT_TRUE(appVersion().contains(QRegularExpression{QStringLiteral("^\\d+\\.\\d+\\.\\d+ \\(\\d+\\)$")}))
        << appVersion().toStdString();
}

namespace {

// The default server has a base path, so the address tests also show that "/jellyfin" is kept in
// front of each endpoint.
Client makeClient(const char* server = "http://h:8096/jellyfin")
{
    return Client{Credentials{QStringLiteral("tok"), QUrl{QString::fromLatin1(server)}, QStringLiteral("u1")},
                  QUuid{QStringLiteral("{6f1e2c3a-0b4d-4e5f-8a9b-0c1d2e3f4a5b}")}};
}

} // namespace

TEST(ClientAddresses, ImageAddresses)
{
    const Client client = makeClient();
    EXPECT_EQ(client.imageUrl(QStringLiteral("i1"), QStringLiteral("t1"))->toString(QUrl::FullyEncoded),
              QStringLiteral("http://h:8096/jellyfin/Items/i1/Images/Primary?tag=t1&fillHeight=828&fillWidth=829&quality=96"));
    // A missing tag does not prevent the address; it leaves the bare name "tag" in the query.
    EXPECT_EQ(client.imageUrl(QStringLiteral("i1"), std::nullopt)->query(QUrl::FullyEncoded),
              QStringLiteral("tag&fillHeight=828&fillWidth=829&quality=96"));
    // The overload without a type must give exactly the address of the Primary image.
    EXPECT_EQ(client.imageUrl(QStringLiteral("i1"), Client::ImageType::Primary, QStringLiteral("t")),
              client.imageUrl(QStringLiteral("i1"), QStringLiteral("t")));
    EXPECT_EQ(client.imageUrl(QStringLiteral("i1"), Client::ImageType::Backdrop, QStringLiteral("t"))->path(),
              QStringLiteral("/jellyfin/Items/i1/Images/Backdrop"));
    EXPECT_EQ(client.imageUrl(std::nullopt, QStringLiteral("t1")), std::nullopt);
    EXPECT_EQ(client.imageUrl(std::nullopt, Client::ImageType::Backdrop, QStringLiteral("t1")), std::nullopt);
    // An identifier that cannot be a path segment gives none here, while `downloadRequest` throws
    // for the same "..".
    EXPECT_EQ(client.imageUrl(QStringLiteral(".."), QStringLiteral("t1")), std::nullopt);
    EXPECT_EQ(client.userImageUrl().toString(), QStringLiteral("http://h:8096/jellyfin/Users/u1/Images/Primary"));
    EXPECT_EQ(Client::imageTypeFromRaw(QStringLiteral("Backdrop")), Client::ImageType::Backdrop);
    EXPECT_EQ(Client::imageTypeFromRaw(QStringLiteral("primary")), std::nullopt);
}

TEST(ClientAddresses, StreamAndDownloadRequestsCarryTheToken)
{
    const Client client = makeClient();
    // The space checks that the identifier is escaped once, as %20, and not again when the request
    // is built.
    const StreamRequest file = client.downloadRequest(QStringLiteral("t 1"));
    EXPECT_EQ(file.url.toString(QUrl::FullyEncoded), QStringLiteral("http://h:8096/jellyfin/Items/t%201/File"));
    EXPECT_EQ(file.request.url(), file.url);
    EXPECT_EQ(file.request.rawHeader("Authorization"), client.authorizationHeader().toUtf8());
    EXPECT_EQ(file.request.rawHeader("X-Emby-Authorization"), client.authorizationHeader().toUtf8());
    EXPECT_FALSE(file.request.hasRawHeader("Content-Type"));
    // Setting this header by hand would switch off Qt's own decompression of replies.
    EXPECT_FALSE(file.request.hasRawHeader("Accept-Encoding"));
    // The request carries the token in its headers, so redirects are followed only within the same
    // scheme, host and port.
    EXPECT_EQ(file.request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
              int(QNetworkRequest::SameOriginRedirectPolicy));

    // The container name also serves as the codec, so "mp3" appears twice. Without a bit rate, the
    // next check expects the bare name "audioBitRate".
    const StreamRequest mp3 = client.audioUniversalUrl(QStringLiteral("t1"), QStringLiteral("mp3"), 256000);
    EXPECT_EQ(mp3.url.toString(QUrl::FullyEncoded),
              QStringLiteral("http://h:8096/jellyfin/Audio/t1/universal?audioBitRate=256000&TranscodingContainer=mp3"
                             "&AudioCodec=mp3&enableRedirection=false"));
    EXPECT_EQ(client.audioUniversalUrl(QStringLiteral("t1"), QStringLiteral("mp3"), std::nullopt).url.query(),
              QStringLiteral("audioBitRate&TranscodingContainer=mp3&AudioCodec=mp3&enableRedirection=false"));
    EXPECT_THROW(client.downloadRequest(QStringLiteral("..")), InvalidIdentifierError);
}

TEST(ClientAddresses, FollowReplacedCredentials)
{
    Client client = makeClient();
    // Addresses and headers must follow the credentials now held, with nothing kept from the old
    // ones: the new server has no base path, so "/jellyfin" has to disappear as well.
    client.setCredentials(Credentials{QStringLiteral("tok2"), QUrl{"https://other.example:8920"}, QStringLiteral("u2")});
    EXPECT_EQ(client.userImageUrl().toString(), QStringLiteral("https://other.example:8920/Users/u2/Images/Primary"));
    EXPECT_TRUE(client.authorizationHeader().endsWith(QStringLiteral("Token=\"tok2\"")));
    const auto headers = client.authorizationHeaders();
    // This list holds the one standard header, while download requests set two. The check is fatal
    // because the next line indexes the first entry.
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].first, QStringLiteral("Authorization"));
}

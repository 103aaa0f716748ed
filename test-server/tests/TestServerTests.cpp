// The test server over loopback, as the client meets it: sign-in, paging, sorting, ranges, transcodes,
// Quick Connect, playlists, play state, faults, the request log and the control interface. A few pieces
// (dates, ids, the authorization parser) are checked directly.

#include "test-server/Call.h"
#include "test-server/Dates.h"
#include "test-server/Ids.h"

#include "testing/TestServerProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <httplib.h>

#include <future>

using sorvel::testing::TestServerProcess;
using namespace sorvel::testserver;

namespace {

// The client fields without a token. Sign-in and Quick Connect need them as they stand, and
// headers() appends the token for the other calls. The DeviceId decides which session a new
// sign-in replaces.
const std::string kDevice = "MediaBrowser Client=\"Sorvel\", Device=\"Linux\", DeviceId=\"DEV-1\", Version=\"0.1 (1)\"";

// Text that is no JSON object gives an empty object, so a wrong reply shows up as failed
// expectations on its members and not as a crash.
QJsonObject object(const std::string& body) { return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object(); }

// A signed-in client over httplib; every reply is checked to have arrived.
struct Api {
    explicit Api(const TestServerProcess& server) : http("127.0.0.1", server.port())
    {
        // Some replies come late on purpose, such as those held at a gate or stalled in mid-body,
        // so the client must wait longer than these tests hold them.
        http.set_read_timeout(30, 0);
        http.set_url_encode(false); // paths are sent exactly as the tests write them
    }

    // The argument is the value of a Range header and nothing else; left empty, no Range is sent.
    // Before sign-in the token is empty and the header names only the device.
    httplib::Headers headers(const std::string& extra = {}) const
    {
        std::string value = kDevice;
        if (!token.empty())
            value += ", Token=\"" + token + "\"";
        httplib::Headers h{{"Authorization", value}};
        if (!extra.empty())
            h.emplace("Range", extra);
        return h;
    }

    // Fills token and userId, which headers() and items() depend on. A refused sign-in returns
    // early and leaves both as they were. The names go into the JSON unescaped, so they must not
    // hold quotes or backslashes.
    bool signIn(const std::string& user = "demo", const std::string& password = "demo")
    {
        auto r = http.Post("/Users/AuthenticateByName", httplib::Headers{{"Authorization", kDevice}},
                           "{\"Username\":\"" + user + "\",\"Pw\":\"" + password + "\"}", "application/json");
        if (!r || r->status != 200)
            return false;
        const QJsonObject o = object(r->body);
        token = o.value("AccessToken").toString().toStdString();
        userId = o.value("User").toObject().value("Id").toString().toStdString();
        return !token.empty();
    }

    httplib::Result get(const std::string& path, const std::string& range = {}) { return http.Get(path, headers(range)); }
    httplib::Result post(const std::string& path, const std::string& body = {})
    {
        return http.Post(path, headers(), body, "application/json");
    }
    httplib::Result del(const std::string& path) { return http.Delete(path, headers()); }

    // For calls that must succeed. The expectations do not end the test: with no reply the result
    // is an empty object, and a reply with another status is reported along with its body and
    // still parsed. Tests that want a refusal use get() and look at the status.
    QJsonObject json(const std::string& path)
    {
        auto r = get(path);
        EXPECT_TRUE(r) << path;
        if (!r)
            return {};
        EXPECT_EQ(r->status, 200) << path << " " << r->body;
        return object(r->body);
    }

    // Needs userId, so signIn() has to come first. The path part ends in "/Items", which is what
    // the fault rules below match with "/Items$".
    std::string items(const std::string& query) const { return "/Users/" + userId + "/Items?" + query; }

    httplib::Client http;
    // Tests also set it directly: the Quick Connect test stores the token it was given, and the
    // gate test hands its token to a second client.
    std::string token;
    std::string userId;
};

// Keeps the page's order and its repeats, which the paging test needs to notice an item listed
// twice.
std::vector<QString> ids(const QJsonObject& page)
{
    std::vector<QString> out;
    for (const auto v : page.value("Items").toArray())
        out.push_back(v.toObject().value("Id").toString());
    return out;
}

// Asks the control interface, so it needs no sign-in and leaves no entry in the request log. The
// index counts from 0 within the items of the given type.
QString firstId(TestServerProcess& server, const char* type, int index = 0)
{
    const QJsonObject r = server.control("/__control/items/ids", {{"type", type}, {"start", index}, {"count", 1}});
    return r.value("Ids").toArray().first().toString();
}

std::string str(const QString& s) { return s.toStdString(); }

} // namespace

TEST(TestServerPieces, DatesHaveTheServersFractionForms)
{
    // A tick is 100 ns, so a second has 10,000,000 of them. 2'500'000 ticks are a quarter second
    // and print as ".25" with the trailing zeros dropped, while 4'567 ticks are less than a
    // millisecond and keep all seven digits.
    const int64_t base = ticksOfDate(2024, 5, 1) + (12 * 3600 + 30 * 60 + 5) * kTicksPerSecond;
    EXPECT_EQ(formatServerDate(base), "2024-05-01T12:30:05.0000000Z");
    EXPECT_EQ(formatServerDate(base + 2'500'000), "2024-05-01T12:30:05.25Z");
    EXPECT_EQ(formatServerDate(base + 1'234'567), "2024-05-01T12:30:05.1234567Z");
    EXPECT_EQ(formatServerDate(base + 4'567), "2024-05-01T12:30:05.0004567Z"); // milliseconds zero: 7 digits
    EXPECT_EQ(formatServerDate(ticksOfDate(1, 1, 1)), "0001-01-01T00:00:00.0000000Z");
    struct Case {
        const char* text;
        std::optional<int64_t> ticks;
    };
    // Every accepted text names the same moment as base, with or without the quarter second. The
    // one with an offset is moved to UTC: 14:30:05 at +02:00 is 12:30:05. Month 13 has the right
    // shape and must still give no value.
    const Case cases[] = {
        {"2024-05-01T12:30:05.25Z", base + 2'500'000},
        {"2024-05-01T12:30:05.250Z", base + 2'500'000},
        {"2024-05-01T14:30:05.25+02:00", base + 2'500'000},
        {"20240501123005", base},
        {"2024-05-01T12:30:05Z", base},
        {"not a date", std::nullopt},
        {"2024-13-01T00:00:00Z", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseServerDate(c.text), c.ticks);
    }
}

TEST(TestServerPieces, IdsRoundTripAndRejectForeignIds)
{
    // The number is the library's seed. Ids depend on it, which the check with codec 8 further
    // down relies on.
    const IdCodec codec{7};
    for (const ItemRef ref :
         {ItemRef{Kind::Track, 0}, ItemRef{Kind::Track, 99999}, ItemRef{Kind::Album, 5}, ItemRef{Kind::Playlist, 3}}) {
        const std::string id = codec.encode(ref);
        EXPECT_EQ(id.size(), 32u);
        // Ids are written in lower-case hex without dashes; decode accepts more forms than encode
        // produces.
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(codec.decode(id), ref);
        std::string upper = id;
        for (auto& c : upper)
            c = char(std::toupper(c));
        // One dash after the eighth digit is enough to show that dashes are skipped.
        EXPECT_EQ(codec.decode(upper.substr(0, 8) + "-" + upper.substr(8)), ref); // D form, any case
    }
    EXPECT_FALSE(IdCodec{8}.decode(codec.encode({Kind::Track, 1}))); // another seed's id
    // Well formed, 32 hex digits, but not made by this codec: decode has to verify the content and
    // not only the shape.
    EXPECT_FALSE(codec.decode("0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(codec.decode("not-a-guid"));
}

TEST(TestServerPieces, AuthorizationParsesLikeTheServer)
{
    // The raw string needs its own delimiter x, because the version's closing bracket and quote,
    // as in (42)", would end a plain R"( literal early.
    const auto fields = parseAuthorization(
        R"x(MediaBrowser Client="Sorvel", Device="Linux%20box, upstairs", DeviceId="A+B", Version="1.6 (42)", Token=abc)x", false);
    EXPECT_EQ(fields.at("Client"), "Sorvel");
    EXPECT_EQ(fields.at("Device"), "Linux box, upstairs"); // URL-decoded; the comma sits inside quotes
    EXPECT_EQ(fields.at("DeviceId"), "A B");               // "+" is a blank
    EXPECT_EQ(fields.at("Version"), "1.6 (42)");
    EXPECT_EQ(fields.at("Token"), "abc"); // unquoted values are accepted
    // The last argument decides whether the older "Emby" scheme counts. Without it the same header
    // yields no fields at all, with it the fields are read as usual. "Bearer" is refused even
    // then.
    EXPECT_TRUE(parseAuthorization(R"(Emby Client="x")", false).empty());
    EXPECT_EQ(parseAuthorization(R"(Emby Client="x")", true).at("Client"), "x");
    EXPECT_TRUE(parseAuthorization(R"(Bearer abc)", true).empty());
}

TEST(TestServerAuth, SignInTokensAndRefusals)
{
    TestServerProcess server;
    ASSERT_TRUE(server.started());
    Api api{server};

    // Sent through api.http directly, without headers, since this route must answer a client that
    // has not signed in and knows nothing about the server yet.
    auto info = api.http.Get("/System/Info/Public");
    ASSERT_TRUE(info);
    const QJsonObject o = object(info->body);
    EXPECT_EQ(o.value("Version").toString(), "10.11.11");
    EXPECT_EQ(o.value("LocalAddress").toString(), server.url().toString());
    EXPECT_EQ(o.value("Id").toString().size(), 32);

    // Without a token the library is closed; a wrong password and missing client fields are refused.
    EXPECT_EQ(api.http.Get("/Users/Me")->status, 401);
    // The failed attempt leaves the token empty, so the session count at the end of the test has
    // nothing to include from it.
    EXPECT_FALSE(api.signIn("demo", "wrong"));
    // Name and password are right here; what is missing is the Authorization header with the
    // client fields, and that is a 400, not the 401 of a missing token.
    EXPECT_EQ(api.http.Post("/Users/AuthenticateByName", R"({"Username":"demo","Pw":"demo"})", "application/json")->status, 400);
    ASSERT_TRUE(api.signIn("DEMO", "demo")); // user names ignore case
    EXPECT_EQ(api.json("/Users/Me").value("Policy").toObject().value("IsAdministrator").toBool(), true);
    EXPECT_EQ(api.get("/Users/" + api.userId + "/Views")->status, 200);
    // The token as a query parameter stands in for the header, for places where a client can hand
    // over only a URL.
    EXPECT_EQ(api.http.Get("/Users/Me?ApiKey=" + api.token)->status, 200);
    // A well-formed id that is not the signed-in user's gives 404, as an unknown user would.
    EXPECT_EQ(api.get("/Users/00000000000000000000000000000001/Views")->status, 404); // another user
    EXPECT_EQ(api.get("/Items/abc%2Fdef")->status, 400);                              // an escaped "/" stays inside its route value

    // The legacy header still counts on 10.11 when Authorization is absent.
    httplib::Headers legacy{{"X-Emby-Authorization", kDevice + ", Token=\"" + api.token + "\""}};
    EXPECT_EQ(api.http.Get("/Users/Me", legacy)->status, 200);

    // Signing in again on the same device ends the first session.
    const std::string first = api.token;
    // signIn() overwrites api.token, so the first token was saved above to try it again. Both
    // sign-ins send DeviceId DEV-1, which is why the state lists one session and not two.
    ASSERT_TRUE(api.signIn());
    EXPECT_NE(api.token, first);
    httplib::Headers old{{"Authorization", kDevice + ", Token=\"" + first + "\""}};
    EXPECT_EQ(api.http.Get("/Users/Me", old)->status, 401);
    const QJsonObject state = server.control("/__control/state");
    ASSERT_EQ(state.value("sessions").toArray().size(), 1);
    EXPECT_EQ(state.value("sessions").toArray().first().toObject().value("deviceId").toString(), "DEV-1");
}

TEST(TestServerAuth, NewerServersIgnoreTheLegacyHeaderAndGetInitiate)
{
    // Major version 12 turns off both older forms that the 10.11 tests use. The token itself is
    // valid, so the 401 comes from the header's name alone; GET on Initiate is a 405 while POST
    // works.
    TestServerProcess server{{"--server-version", "12.0.0"}};
    ASSERT_TRUE(server.started());
    Api api{server};
    ASSERT_TRUE(api.signIn());
    httplib::Headers legacy{{"X-Emby-Authorization", kDevice + ", Token=\"" + api.token + "\""}};
    EXPECT_EQ(api.http.Get("/Users/Me", legacy)->status, 401);
    EXPECT_EQ(api.http.Get("/QuickConnect/Initiate", httplib::Headers{{"Authorization", kDevice}})->status, 405);
    EXPECT_EQ(api.http.Post("/QuickConnect/Initiate", httplib::Headers{{"Authorization", kDevice}}, "", "application/json")->status,
              200);
}

TEST(TestServerQuickConnect, CodeApprovedThroughControlAndApi)
{
    TestServerProcess server;
    ASSERT_TRUE(server.started());
    Api api{server};
    EXPECT_EQ(api.http.Get("/QuickConnect/Enabled")->body, "true");

    // The obsolete GET form still answers on 10.11.
    auto initiated = api.http.Get("/QuickConnect/Initiate", httplib::Headers{{"Authorization", kDevice}});
    ASSERT_TRUE(initiated);
    ASSERT_EQ(initiated->status, 200);
    // The secret stays with the asking client, which polls and signs in with it; the code is what
    // a person types on a signed-in device. The sizes checked below, 64 and 6, follow from those
    // uses.
    QJsonObject request = object(initiated->body);
    for (const char* key : {"Authenticated", "Secret", "Code", "DeviceId", "DeviceName", "AppName", "AppVersion", "DateAdded"})
        EXPECT_TRUE(request.contains(key)) << key;
    EXPECT_EQ(request.value("Code").toString().size(), 6);
    EXPECT_EQ(request.value("Secret").toString().size(), 64);
    EXPECT_EQ(request.value("DeviceId").toString(), "DEV-1");
    const std::string secret = str(request.value("Secret").toString());

    // Before approval the secret is known but not authenticated, so polling gets an answer while
    // signing in with it gets 404. An unknown secret is a 404 for polling as well.
    EXPECT_EQ(object(api.http.Get("/QuickConnect/Connect?secret=" + secret)->body).value("Authenticated").toBool(), false);
    EXPECT_EQ(api.http.Post("/Users/AuthenticateWithQuickConnect", "{\"Secret\":\"" + secret + "\"}", "application/json")->status,
              404);
    EXPECT_EQ(api.http.Get("/QuickConnect/Connect?secret=FFFF")->status, 404);
    server.control("/__control/quickconnect/authorize", {{"code", request.value("Code")}});
    EXPECT_EQ(object(api.http.Get("/QuickConnect/Connect?secret=" + secret)->body).value("Authenticated").toBool(), true);
    // The member is spelled "secret" here and "Secret" in the attempt above: the names in a body
    // are matched without regard to case.
    auto signedIn = api.http.Post("/Users/AuthenticateWithQuickConnect", "{\"secret\":\"" + secret + "\"}", "application/json");
    ASSERT_EQ(signedIn->status, 200);
    // Quick Connect ends in an ordinary token. Storing it in api makes the calls below those of a
    // signed-in client, which approving another device's code requires.
    api.token = str(object(signedIn->body).value("AccessToken").toString());
    EXPECT_EQ(api.get("/Users/Me")->status, 200);
    EXPECT_EQ(api.http.Get("/QuickConnect/Connect?secret=" + secret)->status, 404); // used up

    // A signed-in client approves another device's code; a second approval is a server error.
    auto other = api.http.Post("/QuickConnect/Initiate", httplib::Headers{{"Authorization", kDevice}}, "", "application/json");
    const std::string code = str(object(other->body).value("Code").toString());
    EXPECT_EQ(api.post("/QuickConnect/Authorize?code=" + code)->body, "true");
    EXPECT_EQ(api.post("/QuickConnect/Authorize?code=" + code)->status, 500);
    EXPECT_EQ(api.post("/QuickConnect/Authorize?code=000000")->status, 404);

    // Without the client fields the request is refused; a forgotten request's secret is unknown.
    EXPECT_EQ(api.http.Post("/QuickConnect/Initiate", "", "application/json")->status, 400);
    // Checked once before and once after the expiry, so the 404 can only come from the request
    // having been forgotten.
    auto pending = api.http.Post("/QuickConnect/Initiate", httplib::Headers{{"Authorization", kDevice}}, "", "application/json");
    const std::string pendingSecret = str(object(pending->body).value("Secret").toString());
    EXPECT_EQ(api.http.Get("/QuickConnect/Connect?secret=" + pendingSecret)->status, 200);
    server.control("/__control/quickconnect/expire");
    EXPECT_EQ(api.http.Get("/QuickConnect/Connect?secret=" + pendingSecret)->status, 404);

    // Last in the test, because it switches the feature off for this server. Enabled still
    // answers, with "false", while a new request gets 401.
    server.control("/__control/quickconnect/enabled", {{"enabled", false}});
    EXPECT_EQ(api.http.Get("/QuickConnect/Enabled")->body, "false");
    EXPECT_EQ(api.http.Post("/QuickConnect/Initiate", httplib::Headers{{"Authorization", kDevice}}, "", "application/json")->status,
              401);
}

TEST(TestServerItems, PagesCoverTheListWithATrueTotal)
{
    // 450 tracks at 200 a page make pages of 200, 200 and 50. The number is no multiple of 200, so
    // the loop ends at the short third page without asking for an empty fourth.
    TestServerProcess server{{"--tracks", "450"}};
    ASSERT_TRUE(server.started());
    Api api{server};
    ASSERT_TRUE(api.signIn());
    std::vector<QString> all;
    QStringList sortNames;
    // Pages as a client does: it goes on until a page holds fewer items than the limit. The total
    // and the start index are checked on every page, as both must stay right beyond the first one.
    for (int start = 0;; start += 200) {
        const QJsonObject page =
            api.json(api.items("IncludeItemTypes=Audio&Fields=SortName&Recursive=true&Limit=200&StartIndex=" + std::to_string(start)));
        EXPECT_EQ(page.value("TotalRecordCount").toInt(), 450);
        EXPECT_EQ(page.value("StartIndex").toInt(), start);
        const auto pageIds = ids(page);
        all.insert(all.end(), pageIds.begin(), pageIds.end());
        for (const auto v : page.value("Items").toArray())
            sortNames << v.toObject().value("SortName").toString().toLower();
        if (pageIds.size() < 200)
            break;
    }
    EXPECT_EQ(all.size(), 450u);
    // 450 entries and 450 different ids together rule out both a repeated and a skipped track at
    // the page borders; either number alone would not.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 450);
    QStringList sorted = sortNames;
    // The query asks for no order, so this checks the default one: by sort name, ignoring case.
    // Names are lowered above before they are compared.
    std::stable_sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sortNames, sorted);

    // Limit=0 is a way to ask for the count alone: no items, but the full total. A start beyond
    // the end is no error either; the page is empty and repeats the start it was asked for.
    const QJsonObject empty = api.json(api.items("IncludeItemTypes=Audio&Recursive=true&Limit=0"));
    EXPECT_EQ(empty.value("Items").toArray().size(), 0);
    EXPECT_EQ(empty.value("TotalRecordCount").toInt(), 450);
    const QJsonObject beyond = api.json(api.items("IncludeItemTypes=Audio&Recursive=true&StartIndex=1000"));
    EXPECT_EQ(beyond.value("StartIndex").toInt(), 1000);
    EXPECT_EQ(beyond.value("Items").toArray().size(), 0);
}

TEST(TestServerItems, ALargeLibraryIsDatedInThePast)
{
    // Otherwise most of it would be newer than any sync, and every refresh would fetch it again.
    TestServerProcess server{{"--tracks", "200000", "--albums", "100000", "--artists", "1000"}};
    ASSERT_TRUE(server.started());
    Api api{server};
    ASSERT_TRUE(api.signIn());
    for (const char* kind : {"MusicAlbum", "Audio"}) {
        // Newest first with a limit of one, so a single item stands for the latest date of the
        // whole kind.
        const QJsonObject newest =
            api.json(api.items(std::string{"IncludeItemTypes="} + kind
                               + "&Recursive=true&SortBy=DateCreated&SortOrder=Descending&Limit=1&Fields=DateCreated"));
        const QString date = newest.value("Items").toArray().at(0).toObject().value("DateCreated").toString();
        // An empty text would also compare as less than the bound below, so the century is checked
        // first. Comparing as text is enough there, because the date part has a fixed width.
        EXPECT_TRUE(date.startsWith(QStringLiteral("20"))) << kind << ": " << date.toStdString();
        EXPECT_LT(date, QStringLiteral("2026-01-01")) << kind;
    }
}

TEST(TestServerItems, FieldsKindsAndSorting)
{
    TestServerProcess server;
    ASSERT_TRUE(server.started());
    Api api{server};
    ASSERT_TRUE(api.signIn());

    // Optional fields only when asked; always-written members always.
    const QJsonObject bare =
        api.json(api.items("IncludeItemTypes=Audio&Recursive=true&Limit=1")).value("Items").toArray().first().toObject();
    for (const char* key : {"SortName", "DateCreated", "MediaSources", "Genres", "Tags"})
        EXPECT_FALSE(bare.contains(key)) << key;
    for (const char* key : {"Id", "UserData", "ImageTags", "BackdropImageTags", "ImageBlurHashes", "ArtistItems", "RunTimeTicks"})
        EXPECT_TRUE(bare.contains(key)) << key;
    const QJsonObject full =
        api.json(api.items("IncludeItemTypes=Audio&Fields=DateCreated,SortName,Tags,MediaSources,Genres&Recursive=true&Limit=1"))
            .value("Items")
            .toArray()
            .first()
            .toObject();
    for (const char* key : {"SortName", "DateCreated", "MediaSources", "Genres", "Tags"})
        EXPECT_TRUE(full.contains(key)) << key;
    const QJsonObject source = full.value("MediaSources").toArray().first().toObject();
    EXPECT_FALSE(source.value("Container").toString().isEmpty());
    EXPECT_FALSE(source.value("MediaStreams").toArray().isEmpty());
    // Asking for one item by its id gives the optional members without a Fields parameter, unlike
    // a listing.
    const QJsonObject single = api.json("/Users/" + api.userId + "/Items/" + str(bare.value("Id").toString()));
    EXPECT_TRUE(single.contains("SortName") && single.contains("DateCreated") && single.contains("MediaSources"));

    // Kinds: case-insensitive; names that are no server kind are dropped, leaving no filter.
    EXPECT_EQ(api.json(api.items("IncludeItemTypes=Boxset&Recursive=true")).value("TotalRecordCount").toInt(), 3);
    // "Artist" names no kind the server knows, so the filter vanishes and the listing is mixed.
    // "Movie" below is a known kind of which the library has none, so that filter stays and gives
    // 0.
    const QJsonObject mixed = api.json(api.items("IncludeItemTypes=Artist&Recursive=true&Limit=1000"));
    QSet<QString> types;
    for (const auto v : mixed.value("Items").toArray())
        types.insert(v.toObject().value("Type").toString());
    EXPECT_TRUE(types.contains("Audio") && types.contains("MusicAlbum"));
    EXPECT_EQ(api.json(api.items("IncludeItemTypes=Movie&Recursive=true")).value("TotalRecordCount").toInt(), 0);

    // Dates in every form the server writes, newest first when asked.
    const QJsonObject byDate =
        api.json(api.items("IncludeItemTypes=MusicAlbum&Fields=DateCreated&Recursive=true&SortBy=DateCreated&SortOrder=Descending"));
    static const QRegularExpression kDate{R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{1,7}Z$)"};
    QStringList dates;
    bool sevenZeros = false, shorter = false;
    for (const auto v : byDate.value("Items").toArray()) {
        const QString d = v.toObject().value("DateCreated").toString();
        EXPECT_TRUE(kDate.match(d).hasMatch()) << str(d);
        // Both flags have to turn true somewhere in the list. If the library held only one of the
        // forms, clients tested against it would not meet the other.
        sevenZeros = sevenZeros || d.endsWith(".0000000Z");
        shorter = shorter || d.indexOf(QRegularExpression{R"(\.\d{1,6}Z$)"}) >= 0;
        dates << d;
    }
    EXPECT_TRUE(sevenZeros && shorter);
    for (int i = 1; i < dates.size(); ++i)
        EXPECT_GE(parseServerDate(str(dates[i - 1])).value(), parseServerDate(str(dates[i])).value());

    // Tracks of an album sorted by IndexNumber alone interleave the discs, as the real server does.
    const QString album = firstId(server, "MusicAlbum");
    const QJsonObject tracks = api.json(api.items("IncludeItemTypes=Audio&Recursive=true&SortBy=IndexNumber&ParentId=" + str(album)));
    int previous = 0;
    for (const auto v : tracks.value("Items").toArray()) {
        const int n = v.toObject().value("IndexNumber").toInt();
        // Equal numbers may follow each other: two discs give 1, 1, 2, 2 and so on. Only a step
        // back is wrong.
        EXPECT_GE(n, previous);
        previous = n;
        EXPECT_EQ(v.toObject().value("AlbumId").toString(), album);
    }
    // An empty listing would pass the loop above without a single check.
    EXPECT_GT(tracks.value("TotalRecordCount").toInt(), 0);
}

TEST(TestServerMedia, StoredFileRanges)
{
    TestServerProcess server;
    ASSERT_TRUE(server.started());
    Api api{server};
    ASSERT_TRUE(api.signIn());
    // Index 3 is tied to the end of the test, where entry 3 of the control interface's media list
    // must be the file behind this very track.
    const QString track = firstId(server, "Audio", 3);
    const std::string path = "/Items/" + str(track) + "/File";
    auto whole = api.get(path);
    ASSERT_EQ(whole->status, 200);
    EXPECT_EQ(whole->get_header_value("Accept-Ranges"), "bytes");
    const size_t size = whole->body.size();
    // The cases below use fixed offsets such as 100 and 10, which must lie inside the file for the
    // expected results to hold.
    ASSERT_GT(size, 1000u);

    struct Case {
        std::string range;
        int status;
        size_t first, last;
    };
    // With a size of 5000: "bytes=-50" means the last 50 bytes, 4950 to 4999; an end beyond the
    // file is cut to 4999; a start at 5000 has nothing to give and is a 416. Several ranges at
    // once are answered with the whole file and status 200.
    const Case cases[] = {
        {"bytes=0-99", 206, 0, 99},
        {"bytes=100-", 206, 100, size - 1},
        {"bytes=-50", 206, size - 50, size - 1},
        {"bytes=10-99999999", 206, 10, size - 1},
        {"bytes=" + std::to_string(size) + "-", 416, 0, 0},
        {"bytes=0-1,5-9", 200, 0, size - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        auto r = api.get(path, c.range);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        if (c.status == 206) {
            EXPECT_EQ(r->get_header_value("Content-Range"),
                      "bytes " + std::to_string(c.first) + "-" + std::to_string(c.last) + "/" + std::to_string(size));
            // Both ends of a range are inclusive, hence the + 1: 0 to 99 is 100 bytes.
            EXPECT_EQ(r->body, whole->body.substr(c.first, c.last - c.first + 1));
        } else if (c.status == 416) {
            // A refused range still tells the file's size, so a client can correct its request.
            EXPECT_EQ(r->get_header_value("Content-Range"), "bytes */" + std::to_string(size));
        } else {
            EXPECT_EQ(r->body.size(), size);
        }
    }
    // The stored bytes are the file the control interface names.
    const QJsonObject first = server.control("/__control/state").value("media").toArray().at(3).toObject();
    QFile file{first.value("path").toString()};
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), whole->body);
}

TEST(TestServerMedia, UniversalStreamTranscodesAtTheAskedRate)
{
    TestServerProcess server;
    ASSERT_TRUE(server.started());
    Api api{server};
    ASSERT_TRUE(api.signIn());
    const QString track = firstId(server, "Audio", 0); // the 2-second flac
    // The rate is passed as text, so that a number too large for an int can be sent too.
    auto at = [&](const std::string& rate) {
        return api.get("/Audio/" + str(track) + "/universal?audioBitRate=" + rate
                       + "&TranscodingContainer=mp3&AudioCodec=mp3&enableRedirection=false");
    };
    auto low = at("128000");
    auto high = at("320000");
    ASSERT_EQ(low->status, 200);
    EXPECT_EQ(low->get_header_value("Content-Type"), "audio/mpeg");
    EXPECT_FALSE(low->has_header("Content-Length")); // progressive: no length, no ranges
    EXPECT_NE(low->get_header_value("Accept-Ranges"), "bytes");
    // 320 to 128 is a ratio of 2.5. Asking for more than twice the size leaves room for parts that
    // do not grow with the rate, and still fails if the rate were ignored.
    EXPECT_GT(high->body.size(), low->body.size() * 2);
    // The largest int32 is 2147483647, so this rate does not fit and the request is refused rather
    // than served at some other rate.
    EXPECT_EQ(at("3000000000")->status, 400); // beyond int32
    // audioBitRate stands here without "=" and a value. It counts as not given, not as a malformed
    // number.
    auto unset = api.get("/Audio/" + str(track) + "/universal?audioBitRate&TranscodingContainer=aac&AudioCodec=aac");
    EXPECT_EQ(unset->status, 200);
    EXPECT_EQ(unset->get_header_value("Content-Type"), "audio/aac");
    // A direct-play profile naming the file's container gets the stored file.
    auto direct = api.get("/Audio/" + str(track) + "/universal?container=flac");
    EXPECT_EQ(direct->status, 200);
    EXPECT_EQ(direct->get_header_value("Content-Type"), "audio/flac");
}

TEST(TestServerMedia, ImagesHonourTheirTags)
{
    TestServerProcess server;
    ASSERT_TRUE(server.started());
    Api api{server};
    ASSERT_TRUE(api.signIn());
    const std::string album = str(firstId(server, "MusicAlbum"));
    const QJsonObject item = api.json("/Items/" + album);
    const std::string tag = str(item.value("ImageTags").toObject().value("Primary").toString());
    ASSERT_FALSE(tag.empty());
    const QString hash =
        item.value("ImageBlurHashes").toObject().value("Primary").toObject().value(QString::fromStdString(tag)).toString();
    // A BlurHash has 1 character for the component counts, 1 for the largest value, 4 for the
    // average colour and 2 for each further component: 1 + 1 + 4 + 2 * 11 = 28 for twelve
    // components.
    EXPECT_EQ(hash.size(), 28); // 4 x 3 components

    // A client without any Authorization header, as images are fetched without a token.
    httplib::Client anonymous{"127.0.0.1", server.port()};
    auto image = anonymous.Get("/Items/" + album + "/Images/Primary?tag=" + tag + "&fillHeight=828&fillWidth=829&quality=96");
    ASSERT_EQ(image->status, 200);
    // A PNG file starts with a byte that is no letter, followed by "PNG", hence the offset of 1.
    EXPECT_EQ(image->body.substr(1, 3), "PNG");
    // Caching for a year without asking again works only because a changed image gets another tag
    // and so another URL, which the end of this test checks.
    EXPECT_EQ(image->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
    // The tag doubles as the entity tag, which HTTP wants in quotes. A match saves the body.
    auto cached =
        anonymous.Get("/Items/" + album + "/Images/Primary?tag=" + tag, httplib::Headers{{"If-None-Match", "\"" + tag + "\""}});
    EXPECT_EQ(cached->status, 304);
    EXPECT_EQ(anonymous.Get("/Items/" + album + "/Images/Backdrop")->status, 404);

    // A new image version gets a new tag and new pixels.
    const QJsonObject bumped = server.control("/__control/items/image", {{"id", QString::fromStdString(album)}});
    const std::string newTag = str(bumped.value("Primary").toString());
    EXPECT_NE(newTag, tag);
    // Asks for the same size as before, so a mere change of scale cannot make the two bodies
    // differ.
    EXPECT_NE(anonymous.Get("/Items/" + album + "/Images/Primary?tag=" + newTag + "&fillHeight=828&fillWidth=829")->body, image->body);
}

TEST(TestServerFaults, StatusCapMalformedDropAndNoRanges)
{
    TestServerProcess server{{"--tracks", "300"}};
    ASSERT_TRUE(server.started());
    Api api{server};
    ASSERT_TRUE(api.signIn());
    // Most faults below are aimed at this one listing. Their "path" is a pattern for the path
    // without the query, and a rule without "count" is used up by one matching request, so every
    // step starts from a server that works again.
    const std::string list = api.items("IncludeItemTypes=Audio&Recursive=true&Limit=200&StartIndex=0");

    // A fault's text body arrives as sent, compressed once like every reply.
    server.control("/__control/fault", {{"path", "/System/Info/Public"}, {"status", 404}, {"body", "Not Found"}});
    // Asks for gzip so that the reply goes through compression. If the body were compressed twice,
    // the client would undo only one layer and the text would not match.
    auto notFound = api.http.Get("/System/Info/Public", httplib::Headers{{"Accept-Encoding", "gzip"}});
    EXPECT_EQ(notFound->status, 404);
    EXPECT_EQ(notFound->body, "Not Found");

    // With a count of 2 the third request has to succeed, which shows that the rule wears off by
    // itself.
    server.control("/__control/fault", {{"path", "/Items$"}, {"status", 503}, {"count", 2}});
    EXPECT_EQ(api.get(list)->status, 503);
    EXPECT_EQ(api.get(list)->status, 503);
    EXPECT_EQ(api.get(list)->status, 200);

    // The cap is lower than the 200 the list asks for, and the total stays true at 300. That is
    // how a client can tell a capped page from the end of the list.
    server.control("/__control/fault", {{"path", "/Items$"}, {"query", "StartIndex=0"}, {"pageSizeCap", 50}});
    QJsonObject capped = api.json(list);
    EXPECT_EQ(capped.value("Items").toArray().size(), 50);
    EXPECT_EQ(capped.value("TotalRecordCount").toInt(), 300);

    // The index counts from 0, so the third entry loses its Id. The one before it is checked too,
    // because only a single entry may be damaged.
    server.control("/__control/fault", {{"path", "/Items$"}, {"malformed", true}, {"malformedIndex", 2}});
    const QJsonArray broken = api.json(list).value("Items").toArray();
    EXPECT_TRUE(broken.at(1).toObject().contains("Id"));
    EXPECT_FALSE(broken.at(2).toObject().contains("Id"));

    server.control("/__control/fault", {{"path", "/Items$"}, {"dropAfterBytes", 1000}});
    auto dropped = api.get(list);
    // httplib may report the broken connection as no reply at all or hand over a short body; both
    // count as cut off.
    EXPECT_TRUE(!dropped || dropped->body.size() < 2000); // the connection closed mid-body

    const std::string file = "/Items/" + str(firstId(server, "Audio", 1)) + "/File";
    server.control("/__control/fault", {{"path", "/File$"}, {"noRanges", true}});
    // The first request uses up the fault and gets the whole file with 200; the second gets the
    // range with 206.
    EXPECT_EQ(api.get(file, "bytes=0-9")->status, 200);
    EXPECT_EQ(api.get(file, "bytes=0-9")->status, 206);

    // Paced and stalled bodies still arrive whole.
    const std::string whole = api.get(file)->body;
    server.control("/__control/fault", {{"path", "/File$"}, {"stallAfterBytes", 1000}, {"stallMs", 20}});
    EXPECT_EQ(api.get(file)->body, whole);
    server.control("/__control/fault", {{"path", "/File$"}, {"rateBytesPerSecond", 4'000'000}});
    EXPECT_EQ(api.get(file)->body, whole);
    server.control("/__control/fault", {{"path", "/File$"}, {"dropAfterBytes", 5000}});
    auto cut = api.get(file);
    EXPECT_TRUE(!cut || cut->body.size() < whole.size());

    // A count of -1 never runs out, so the rule lasts until the faults are cleared. Without the
    // clearing the last request would fail as well.
    server.control("/__control/fault", {{"path", "/Items$"}, {"status", 500}, {"count", -1}});
    EXPECT_EQ(api.get(list)->status, 500);
    EXPECT_EQ(api.get(list)->status, 500);
    server.control("/__control/clear-faults");
    EXPECT_EQ(api.get(list)->status, 200);
}

TEST(TestServerFaults, AHeldRequestIsAnsweredWhenItsGateOpensWithTheLibraryAsItIsThen)
{
    TestServerProcess server{{"--tracks", "30"}};
    ASSERT_TRUE(server.started());
    Api api{server};
    ASSERT_TRUE(api.signIn());
    const std::string list = api.items("IncludeItemTypes=Audio&Recursive=true&Limit=200&StartIndex=0");
    // Two matches are allowed: the first request is held at the gate named "page", the second one
    // further down shows what the rule does once that gate is open.
    server.control("/__control/fault", {{"path", "/Items$"}, {"query", "StartIndex=0"}, {"hold", "page"}, {"count", 2}});
    auto held = [&] {
        // Runs on its own thread with its own client, as the call blocks until the gate opens. The
        // token is copied instead of signing in again, because a new sign-in with the same
        // DeviceId would end the session that api uses.
        return std::async(std::launch::async, [&server, token = api.token, list] {
            Api other{server};
            other.token = token;
            auto reply = other.get(list);
            // -1 stands for no reply, so a failed connection cannot pass for an empty library.
            return reply ? object(reply->body).value("TotalRecordCount").toInt() : -1;
        });
    };

    auto first = held();
    // Returns once a request is waiting at the gate. Without this step the deletion below could
    // come before the request, and the test would prove nothing about when the page is made.
    const QJsonObject waiting = server.control("/__control/gate/wait", {{"name", "page"}});
    EXPECT_TRUE(waiting.value("held").toBool());
    EXPECT_EQ(waiting.value("path").toString(), QString::fromStdString("/Users/" + api.userId + "/Items"));
    EXPECT_TRUE(waiting.value("query").toString().contains("StartIndex=0"));
    // The page is made once the gate opens: a track deleted meanwhile is missing from it.
    server.control("/__control/items/delete", {{"id", firstId(server, "Audio")}});
    server.control("/__control/gate/open", {{"name", "page"}});
    // 30 tracks at the start less the one deleted while the request was held. A page made on
    // arrival would say 30.
    EXPECT_EQ(first.get(), 29);
    // An open gate lets the rule's later matches pass.
    EXPECT_EQ(api.json(list).value("TotalRecordCount").toInt(), 29);

    // Clearing the faults lets a held request go.
    server.control("/__control/fault", {{"path", "/Items$"}, {"hold", "again"}});
    auto second = held();
    EXPECT_TRUE(server.control("/__control/gate/wait", {{"name", "again"}}).value("held").toBool());
    server.control("/__control/clear-faults");
    EXPECT_EQ(second.get(), 29);

    // A body stalled at a gate: the first bytes are out, the rest follows once the gate opens.
    const std::string file = "/Items/" + str(firstId(server, "Audio", 1)) + "/File";
    const std::string whole = api.get(file)->body;
    // The stall is set after 4096 bytes, so the file has to be longer than that or the gate would
    // not be reached.
    ASSERT_GT(whole.size(), 5000u);
    server.control("/__control/fault", {{"path", "/File$"}, {"stallAfterBytes", 4096}, {"stallGate", "body"}});
    auto stalled = std::async(std::launch::async, [&server, token = api.token, file] {
        Api other{server};
        other.token = token;
        auto reply = other.get(file);
        // No reply becomes an empty text, which cannot equal the whole file, so a lost connection
        // fails the comparison below.
        return reply ? reply->body : std::string{};
    });
    const QJsonObject stall = server.control("/__control/gate/wait", {{"name", "body"}});
    EXPECT_TRUE(stall.value("held").toBool());
    EXPECT_TRUE(stall.value("path").toString().endsWith("/File"));
    // Only now may the rest of the body go out. The reply must equal the unstalled one, so the
    // pause neither loses nor repeats bytes.
    server.control("/__control/gate/open", {{"name", "body"}});
    EXPECT_EQ(stalled.get(), whole);
}

TEST(TestServerLog, RecordsQueryPairsInOrderAndBodies)
{
    QTemporaryDir logDir;
    // The server process inherits the variable when it starts. It is removed right after, so that
    // servers started by later tests do not write into a folder that is gone by then.
    qputenv("SORVEL_TEST_SERVER_LOG_DIR", logDir.path().toLocal8Bit());
    TestServerProcess server;
    qunsetenv("SORVEL_TEST_SERVER_LOG_DIR");
    ASSERT_TRUE(server.started());
    Api api{server};
    ASSERT_TRUE(api.signIn());
    // Four pairs, each written in another way and in no alphabetical order, so that a log that
    // sorts or merges its parameters would show.
    api.get("/Users/" + api.userId + "/Items?b=2&DatePlayed&c=&a=x%20y+z");
    server.control("/__control/state");

    const auto all = server.requests();
    // The sign-in and the listing. The state call just above is in the count's way if control
    // requests were ever logged.
    ASSERT_EQ(all.size(), 2u); // control requests are not logged
    EXPECT_EQ(all[0].value("method").toString(), "POST");
    EXPECT_EQ(all[0].value("body").toObject().value("Username").toString(), "demo");
    const QJsonArray query = all[1].value("query").toArray();
    ASSERT_EQ(query.size(), 4);
    EXPECT_EQ(query[0].toArray(), (QJsonArray{"b", "2"}));
    // A name without "=" is logged as null and a name with "=" but no value as an empty text;
    // clients send both forms and the difference must not get lost. In the last pair, "%20" and
    // "+" both become a blank.
    EXPECT_EQ(query[1].toArray(), (QJsonArray{"DatePlayed", QJsonValue::Null}));
    EXPECT_EQ(query[2].toArray(), (QJsonArray{"c", ""}));
    EXPECT_EQ(query[3].toArray(), (QJsonArray{"a", "x y z"}));
    EXPECT_TRUE(all[1].value("headers").toObject().value("Authorization").toString().contains("Token="));
    EXPECT_TRUE(all[1].value("body").isNull());

    const QStringList files = QDir{logDir.path()}.entryList({"*.jsonl"});
    // main.cpp puts the process id and the time into the file's name, so the test looks for the
    // ending and expects one file for its one server.
    ASSERT_EQ(files.size(), 1);
}

TEST(TestServerWrites, PlaylistsEntriesAndDuplicates)
{
    TestServerProcess server;
    ASSERT_TRUE(server.started());
    Api api{server};
    ASSERT_TRUE(api.signIn());
    // Three different tracks, so that each order checked below can be told from the others.
    const std::string a = str(firstId(server, "Audio", 0)), b = str(firstId(server, "Audio", 1)), c = str(firstId(server, "Audio", 2));
    auto created =
        api.post("/Playlists", R"({"Name":"Road trip","UserId":")" + api.userId + R"(","MediaType":"Audio","IsPublic":false})");
    ASSERT_EQ(created->status, 200);
    const std::string playlist = str(object(created->body).value("Id").toString());
    EXPECT_EQ(api.post("/Playlists")->status, 400); // no name

    EXPECT_EQ(api.post("/Playlists/" + playlist + "/Items?Ids=" + a + "," + b + "," + c + "&UserId=" + api.userId)->status, 204);
    EXPECT_EQ(api.post("/Playlists/" + playlist + "/Items?Ids=" + a)->status, 204); // already there: skipped on 10.11
    // Reads the playlist afresh on each call and returns pairs of track id and entry id, in the
    // playlist's order.
    auto entries = [&] {
        std::vector<std::pair<std::string, std::string>> out;
        const QJsonObject page =
            api.json("/Playlists/" + playlist + "/Items?Recursive=true&Limit=200&StartIndex=0&UserId=" + api.userId);
        for (const auto v : page.value("Items").toArray())
            out.emplace_back(str(v.toObject().value("Id").toString()), str(v.toObject().value("PlaylistItemId").toString()));
        return out;
    };
    auto e = entries();
    // Three and not four: the second adding of a was answered with 204 like the first, so the
    // status does not tell a client that the track was skipped.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].second, a); // current servers use the track's own id as the entry id
    // Turns a, b, c into c, a, b. The entry is named by the track's id, which works because this
    // version uses one as the other.
    EXPECT_EQ(api.post("/Playlists/" + playlist + "/Items/" + c + "/Move/0")->status, 204);
    // An entry that is not in the list is passed over with 204, while a playlist id that is no id
    // at all gives 500.
    EXPECT_EQ(api.post("/Playlists/" + playlist + "/Items/" + std::string(32, 'f') + "/Move/0")->status, 204);
    EXPECT_EQ(api.post("/Playlists/not-a-guid/Items/" + c + "/Move/0")->status, 500);
    e = entries();
    EXPECT_EQ(e[0].first, c);
    // Removes b from c, a, b, which leaves c, a; so a is looked for at position 1 below.
    EXPECT_EQ(api.del("/Playlists/" + playlist + "/Items?EntryIds=" + b + "&UserId=" + api.userId)->status, 204);
    e = entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[1].first, a);
    EXPECT_EQ(api.get("/Playlists/" + std::string(32, '1') + "/Items")->status, 404);
}

TEST(TestServerWrites, OlderServersGiveEntriesIdsOfTheirOwn)
{
    // This version keeps a track that is added twice. The entries then need ids of their own, or a
    // client could not say which of the two to move or remove.
    TestServerProcess server{{"--server-version", "10.9.11"}};
    ASSERT_TRUE(server.started());
    Api api{server};
    ASSERT_TRUE(api.signIn());
    const std::string a = str(firstId(server, "Audio", 0));
    const std::string playlist = str(object(api.post("/Playlists", R"({"Name":"Twice"})")->body).value("Id").toString());
    // Both copies come in one request, so even duplicates within a single list of ids have to be
    // kept.
    api.post("/Playlists/" + playlist + "/Items?Ids=" + a + "," + a);
    const QJsonArray items = api.json("/Playlists/" + playlist + "/Items").value("Items").toArray();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toObject().value("Id"), items[1].toObject().value("Id"));
    EXPECT_NE(items[0].toObject().value("PlaylistItemId"), items[1].toObject().value("PlaylistItemId"));
    EXPECT_NE(items[0].toObject().value("PlaylistItemId").toString(), QString::fromStdString(a));
}

TEST(TestServerWrites, PlayStateFavouritesAndReports)
{
    TestServerProcess server;
    ASSERT_TRUE(server.started());
    Api api{server};
    ASSERT_TRUE(api.signIn());
    const std::string track = str(firstId(server, "Audio", 7));
    // Generated tracks may come with plays already, so the count is set to a known 0; the numbers
    // below add up from there.
    server.control("/__control/items/userdata", {{"id", QString::fromStdString(track)}, {"playCount", 0}, {"played", false}});
    const std::string played = "/Users/" + api.userId + "/PlayedItems/" + track;
    // Without a date the count is raised to at least 1 and not further: 0 becomes 1, and the same
    // call again leaves it at 1. With a date each call adds a play: 2, then 3 from the call that
    // reads LastPlayedDate.
    auto r = api.post(played + "?DatePlayed"); // no date: at least one play
    ASSERT_EQ(r->status, 200);
    EXPECT_EQ(object(r->body).value("PlayCount").toInt(), 1);
    EXPECT_EQ(object(api.post(played + "?DatePlayed")->body).value("PlayCount").toInt(), 1);
    EXPECT_EQ(object(api.post(played + "?DatePlayed=2024-05-01T12:30:05.250Z")->body).value("PlayCount").toInt(), 2);
    EXPECT_EQ(object(api.post(played + "?DatePlayed=2024-05-01T12:30:05.250Z")->body).value("LastPlayedDate").toString(),
              "2024-05-01T12:30:05.25Z");
    // Refused and not counted, so the count stays at 3 until playback starts.
    EXPECT_EQ(api.post(played + "?DatePlayed=yesterday")->status, 400);

    // Starting playback counts a play on the server.
    const std::string report =
        R"({"ItemId":")" + track
        + R"(","EventName":"timeupdate","PlaySessionId":"A1B2","IsPaused":false,"IsMuted":false,"PlaybackRate":1,"PlaybackStartTimeTicks":0,"PositionTicks":0})";
    EXPECT_EQ(api.post("/Sessions/Playing", report)->status, 204);
    EXPECT_EQ(api.post("/Sessions/Playing/Progress", report)->status, 204);
    EXPECT_EQ(api.post("/Sessions/Playing/Stopped", report)->status, 204);
    EXPECT_EQ(api.post("/Sessions/Playing", R"({"ItemId":"nope"})")->status, 400);
    // 3 from the calls above and 1 from the start report. Progress and stop add nothing, and the
    // report for the unknown item was refused.
    EXPECT_EQ(api.json("/Users/" + api.userId + "/Items/" + track).value("UserData").toObject().value("PlayCount").toInt(), 4);
    const QJsonArray reports = server.control("/__control/state").value("reports").toArray();
    // Start, progress and stop in the order they were sent. The refused report is not kept.
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports[0].toObject().value("kind").toString(), "start");
    EXPECT_EQ(reports[2].toObject().value("body").toObject().value("PlaySessionId").toString(), "A1B2");

    const std::string favourite = "/Users/" + api.userId + "/FavoriteItems/" + track;
    // Setting and removing both answer with the item's new user data, so no second request is
    // needed to see the change.
    EXPECT_TRUE(object(api.post(favourite)->body).value("IsFavorite").toBool());
    EXPECT_FALSE(object(api.del(favourite)->body).value("IsFavorite").toBool());
    EXPECT_EQ(api.post("/Users/" + api.userId + "/FavoriteItems/" + std::string(32, '2'))->status, 404);
}

TEST(TestServerControl, LibraryEditsBetweenSyncs)
{
    TestServerProcess server{{"--tracks", "40", "--libraries", "2"}};
    ASSERT_TRUE(server.started());
    Api api{server};
    ASSERT_TRUE(api.signIn());
    const QJsonArray views = api.json("/Users/" + api.userId + "/Views").value("Items").toArray();
    int music = 0;
    // The user's views may hold more than the music libraries, so only those of the type "music"
    // are counted.
    for (const auto v : views)
        music += v.toObject().value("CollectionType").toString() == "music" ? 1 : 0;
    EXPECT_EQ(music, 2);

    // Newest first, so that added tracks have to appear at the top, as they would for a client
    // that syncs by date.
    const std::string all =
        api.items("IncludeItemTypes=Audio&Recursive=true&Fields=DateCreated&SortBy=DateCreated&SortOrder=Descending");
    EXPECT_EQ(api.json(all).value("TotalRecordCount").toInt(), 40);
    const QString album = firstId(server, "MusicAlbum", 1);
    // With a count of 3 the names are numbered. The last one made is the newest, so "Fresh 3"
    // leads the listing.
    const QJsonObject added = server.control(
        "/__control/items/add", {{"type", "Audio"}, {"name", "Fresh"}, {"albumId", album}, {"count", 3}, {"media", "mp3-6s"}});
    ASSERT_EQ(added.value("Ids").toArray().size(), 3);
    QJsonObject page = api.json(all);
    EXPECT_EQ(page.value("TotalRecordCount").toInt(), 43);
    const QJsonObject newest = page.value("Items").toArray().first().toObject();
    EXPECT_EQ(newest.value("Name").toString(), "Fresh 3");
    EXPECT_EQ(newest.value("AlbumId").toString(), album);
    // The container follows the media named in the call, which shows that a test can choose the
    // file behind a new track.
    EXPECT_EQ(newest.value("Container").toString(), "mp3");

    const QString track = firstId(server, "Audio", 5);
    server.control("/__control/items/rename", {{"id", track}, {"name", "Renamed"}});
    EXPECT_EQ(api.json("/Items/" + str(track)).value("Name").toString(), "Renamed");
    server.control("/__control/items/userdata", {{"id", track}, {"isFavorite", true}, {"playCount", 12}});
    const QJsonObject data = api.json("/Items/" + str(track)).value("UserData").toObject();
    EXPECT_TRUE(data.value("IsFavorite").toBool());
    EXPECT_EQ(data.value("PlayCount").toInt(), 12);
    server.control("/__control/items/delete", {{"id", track}});
    EXPECT_EQ(api.get("/Items/" + str(track))->status, 404);
    // 40 at the start, 3 added, 1 deleted.
    EXPECT_EQ(api.json(all).value("TotalRecordCount").toInt(), 42);

    // Deleting an album takes its tracks along; the API's own delete answers 204.
    const int before = api.json(all).value("TotalRecordCount").toInt();
    // Both numbers are read before the deletion, since the album can no longer be asked for its
    // tracks afterwards. They include the three tracks added above.
    const int inAlbum =
        api.json(api.items("IncludeItemTypes=Audio&Recursive=true&ParentId=" + str(album))).value("TotalRecordCount").toInt();
    EXPECT_EQ(api.del("/Items/" + str(album))->status, 204);
    EXPECT_EQ(api.json(all).value("TotalRecordCount").toInt(), before - inAlbum);
    // Takes away both rights, so the deletion through the API is refused with 401. The control
    // interface goes on working, as it does not act for this user.
    server.control("/__control/user", {{"isAdministrator", false}, {"enableContentDeletion", false}});
    EXPECT_EQ(api.del("/Items/" + str(firstId(server, "Audio", 0)))->status, 401);
}

TEST(TestServerControl, TrackListingsFollowEditsOfTheirAlbumAndArtists)
{
    // Listings keep what tracks repeat of their album and artists between pages; every edit must show.
    TestServerProcess server{{"--tracks", "40", "--albums", "4", "--artists", "3"}};
    ASSERT_TRUE(server.started());
    Api api{server};
    ASSERT_TRUE(api.signIn());
    QJsonObject album;
    // The rest of the test renames the album's artist and changes its image, so it needs an album
    // that has both.
    for (const auto v : api.json(api.items("IncludeItemTypes=MusicAlbum&Recursive=true")).value("Items").toArray())
        if (v.toObject().value("ImageTags").toObject().contains("Primary") && !v.toObject().value("AlbumArtists").toArray().isEmpty())
            album = v.toObject();
    ASSERT_FALSE(album.isEmpty());
    const QString albumId = album.value("Id").toString();
    const QString artistId = album.value("AlbumArtists").toArray().first().toObject().value("Id").toString();
    const std::string tracks = api.items("IncludeItemTypes=Audio&Recursive=true&Fields=Genres,SortName&ParentId=" + str(albumId));
    // Requests the listing again on every call, so that each check sees what the server answers
    // after the latest edit.
    const auto firstTrack = [&] { return api.json(tracks).value("Items").toArray().first().toObject(); };
    // Also needed for what it does to the server: only after a first listing is there something
    // kept that an edit could leave stale.
    const QJsonObject before = firstTrack();
    ASSERT_EQ(before.value("AlbumPrimaryImageTag").toString(), album.value("ImageTags").toObject().value("Primary").toString());

    // The quotes in the name check that it is escaped again when it is written into the tracks'
    // JSON.
    server.control("/__control/items/rename", {{"id", albumId}, {"name", "Renamed \"Album\""}});
    server.control("/__control/items/rename", {{"id", artistId}, {"name", "Renamed Artist"}});
    QJsonObject track = firstTrack();
    // One artist's new name has to arrive in several members of the track, each written
    // separately, and in the album itself.
    EXPECT_EQ(track.value("Album").toString(), "Renamed \"Album\"");
    EXPECT_EQ(track.value("AlbumArtist").toString(), "Renamed Artist");
    EXPECT_EQ(track.value("AlbumArtists").toArray().first().toObject().value("Name").toString(), "Renamed Artist");
    EXPECT_EQ(track.value("Artists").toArray().first().toString(), "Renamed Artist");
    EXPECT_EQ(api.json("/Items/" + str(albumId)).value("AlbumArtist").toString(), "Renamed Artist");

    // A new album image: the tag and the hash the track carries for it change together.
    const QString newTag = server.control("/__control/items/image", {{"id", albumId}}).value("Primary").toString();
    track = firstTrack();
    EXPECT_EQ(track.value("AlbumPrimaryImageTag").toString(), newTag);
    const QJsonObject hashes = track.value("ImageBlurHashes").toObject().value("Primary").toObject();
    EXPECT_TRUE(hashes.contains(newTag));
    // The old tag's hash has to go, or a client could show the placeholder of the former image.
    EXPECT_FALSE(hashes.contains(before.value("AlbumPrimaryImageTag").toString()));

    // User data is read at every page.
    const std::string trackId = str(track.value("Id").toString());
    // Changed twice by different ways, first through the control interface and then through the
    // API's own call; the listing has to follow both.
    server.control("/__control/items/userdata", {{"id", track.value("Id").toString()}, {"isFavorite", true}, {"playCount", 50}});
    track = firstTrack();
    EXPECT_TRUE(track.value("UserData").toObject().value("IsFavorite").toBool());
    EXPECT_EQ(track.value("UserData").toObject().value("PlayCount").toInt(), 50);
    EXPECT_EQ(api.del("/Users/" + api.userId + "/FavoriteItems/" + trackId)->status, 200);
    EXPECT_FALSE(firstTrack().value("UserData").toObject().value("IsFavorite").toBool());

    // A deleted artist leaves the tracks' artist items; the names they were tagged with stay.
    server.control("/__control/items/delete", {{"id", artistId}});
    track = firstTrack();
    // AlbumArtists and ArtistItems link to items by id, so they lose a deleted artist. AlbumArtist
    // is plain text and keeps the name.
    EXPECT_TRUE(track.value("AlbumArtists").toArray().isEmpty());
    for (const auto item : track.value("ArtistItems").toArray())
        EXPECT_NE(item.toObject().value("Id").toString(), artistId);
    EXPECT_EQ(track.value("AlbumArtist").toString(), "Renamed Artist");
}

TEST(TestServerDemo, SmallLibraryWithArtLyricsAndLongerMusic)
{
    TestServerProcess server{{"--demo"}};
    ASSERT_TRUE(server.started());
    Api api{server};
    ASSERT_TRUE(api.signIn("demo", "demo"));
    const QJsonObject counts = server.control("/__control/state").value("counts").toObject();
    // The sizes that main.cpp fixes for --demo.
    EXPECT_EQ(counts.value("artists").toInt(), 10);
    EXPECT_EQ(counts.value("albums").toInt(), 30);
    EXPECT_EQ(counts.value("tracks").toInt(), 300);
    for (const auto v : api.json(api.items("IncludeItemTypes=MusicAlbum&Recursive=true")).value("Items").toArray())
        EXPECT_TRUE(v.toObject().value("ImageTags").toObject().contains("Primary"));
    const QJsonObject track =
        api.json(api.items("IncludeItemTypes=Audio&Recursive=true&Limit=1")).value("Items").toArray().first().toObject();
    // 1e7 ticks are a second, so the first track lasts at least 20 seconds. Read as a double,
    // because an int would hold no more than about 214 seconds in ticks.
    EXPECT_GE(track.value("RunTimeTicks").toDouble(), 20 * 1e7);
    const QJsonObject lyrics = api.json("/Audio/" + str(track.value("Id").toString()) + "/Lyrics");
    ASSERT_FALSE(lyrics.value("Lyrics").toArray().isEmpty());
    // Each line needs a start time, or a client could show the text but not follow the music.
    for (const auto line : lyrics.value("Lyrics").toArray())
        EXPECT_TRUE(line.toObject().contains("Start"));
}

TEST(TestServerMedia, ParallelFirstStartsShareOneGeneration)
{
    QTemporaryDir media;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // All six processes get the same empty folder, so each of them finds the set missing and wants
    // to make it.
    environment.insert("SORVEL_TEST_SERVER_MEDIA_DIR", media.path());
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 6; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment);
        // start() does not wait, so the processes overlap. They are waited for in a separate loop,
        // since waiting here would run them one after another.
        p->start(TestServerProcess::executablePath(), {"--prepare-media"});
        starts.push_back(std::move(p));
    }
    for (auto& p : starts) {
        // Two minutes in milliseconds, more than Qt's default of 30 seconds, because the set is
        // really generated here and five processes may have to wait for the sixth.
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    // One finished set, no half-made folder left, and every file the manifest names is there.
    const QStringList folders = QDir{media.path()}.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1) << str(folders.join(","));
    QFile manifest{media.filePath(folders.first() + "/manifest.json")};
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    const QJsonArray files = QJsonDocument::fromJson(manifest.readAll()).object().value("files").toArray();
    EXPECT_EQ(files.size(), 18);
    // The manifest's names are relative to the set's folder, so each is joined to it before the
    // check.
    for (const auto f : files)
        EXPECT_TRUE(QFile::exists(media.filePath(folders.first() + "/" + f.toObject().value("file").toString())));
}

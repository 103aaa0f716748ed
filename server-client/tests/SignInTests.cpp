// The client-less sign-in operations against the test server: password and Quick Connect sign-in end to
// end, their headers and bodies, and how replies that do not decode are reported.
#include "ServerFixture.h"

#include "server-client/Addresses.h"
#include "server-client/Authorization.h"
#include "testing/CapturedLog.h"

using namespace sorvel::client;
using namespace sorvel::client::testing;

namespace {

// Runs sign-in calls against a live loopback server and checks both ends: what the caller gets
// back or catches, and what the server logged. GoogleTest builds a new object for each TEST_F, so
// each such test has its own server process, faults and request log. A typical test plants a fault
// or changes server state, awaits a static Client call, then reads the newest logged request for
// that path. Order matters, because a later call to the same path replaces what `last` returns.
class SignIn : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, which would otherwise dereference
    // a client the fixture never created.
    void SetUp() override { ASSERT_TRUE(s.started()); }
    ServerFixture s;
    QUrl url() { return s.server().url(); }
};

} // namespace

TEST_F(SignIn, PasswordSignInGivesWorkingCredentials)
{
    const AuthenticateByNameResponse reply = awaitTask(Client::authenticateByName(url(), "demo", "demo", kDeviceId));
    // The decoded reply and the address are all a new Client needs. The `currentUser` call that
    // follows proves that the server accepts the token, not merely that a token was decoded.
    const Credentials credentials{reply, url()};
    Client client{credentials, kDeviceId};
    EXPECT_EQ(awaitTask(client.currentUser()).name, "demo");

    const QJsonObject request = s.last("/Users/AuthenticateByName");
    EXPECT_EQ(request.value("method").toString(), "POST");
    // Whole objects are compared, so an extra member in the body fails the test as surely as a
    // missing one.
    EXPECT_EQ(request.value("body").toObject(), (QJsonObject{{"Username", "demo"}, {"Pw", "demo"}}));
    const QString tokenless = authorizationHeaderValue(kDeviceId, std::nullopt);
    // `headerOf` yields an optional, so an absent header fails the comparison too. Both header
    // names must carry the same value without a token.
    EXPECT_EQ(headerOf(request, "Authorization"), tokenless);
    EXPECT_EQ(headerOf(request, "X-Emby-Authorization"), tokenless);
    EXPECT_EQ(headerOf(request, "Content-Type"), "application/json");
}

TEST_F(SignIn, RepliesThatDoNotDecode)
{
    EXPECT_THROW(awaitTask(Client::authenticateByName(url(), "demo", "wrong", kDeviceId)), InvalidCredentialsError);

    // Quotes, backslashes, control characters and non-ASCII text reach the server intact.
    const QString odd = QStringLiteral("a\"b\\c\n\u00e4\u263a");
    EXPECT_THROW(awaitTask(Client::authenticateByName(url(), odd, odd, kDeviceId)), InvalidCredentialsError);
    // The server logs the request even though it refuses the sign-in, so the body can be compared
    // after the throw.
    EXPECT_EQ(s.last("/Users/AuthenticateByName").value("body").toObject(), (QJsonObject{{"Username", odd}, {"Pw", odd}}));

    struct Case {
        int status;
        const char* body;
        bool invalidCredentials;
    };
    // In these rows 401, 403 and a 200 without a usable record count as wrong credentials; other
    // failing statuses stay server errors that keep their status and body.
    const Case cases[] = {
        {401, "", true},   {403, "", true},
        {200, "{}", true}, {502, "<html>Bad Gateway</html>", false}, // a proxy's page is no wrong password
        {404, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        s.fault({{"path", "/Users/AuthenticateByName"}, {"status", c.status}, {"body", c.body}});
        try {
            awaitTask(Client::authenticateByName(url(), "demo", "demo", kDeviceId));
            // Reached only when the call returns normally, which no row allows.
            ADD_FAILURE();
        } catch (const InvalidCredentialsError& e) {
            EXPECT_TRUE(c.invalidCredentials);
            EXPECT_STREQ(e.what(), "No user found with matching credentials");
        } catch (const ClientError& e) {
            // Credential failures were taken by the handler above, so what arrives here must be a
            // row marked false. For the 502 row the payload is the proxy's HTML, unchanged.
            EXPECT_FALSE(c.invalidCredentials);
            EXPECT_EQ(e.kind(), ClientError::Kind::ServerError);
            EXPECT_EQ(e.statusCode(), c.status);
            EXPECT_EQ(e.payload(), QString::fromUtf8(c.body));
        }
    }
    // A record that decodes is a success whatever the status.
    s.fault({{"path", "/Users/AuthenticateByName"},
             {"status", 500},
             {"body", R"({"ServerId":"s","AccessToken":"t","User":{"Id":"u","Name":"n"}})"}});
    // The token "t" exists only in the planted body, so this result cannot have come from a real
    // sign-in.
    EXPECT_EQ(awaitTask(Client::authenticateByName(url(), "demo", "demo", kDeviceId)).accessToken, "t");
}

TEST_F(SignIn, AWebPageWhereTheServerShouldBeIsNoWrongPassword)
{
    const char* page = "<!DOCTYPE html><html><body>Welcome to nginx!</body></html>";
    struct Case {
        const char* name;
        int signInStatus;
        const char* signInBody;
        std::optional<int> infoStatus; // none: the server's real public information
        const char* infoBody;
        bool notJellyfin;
    };
    // The verdict needs two signs: a sign-in reply that is not JSON, and public information that
    // is not a Jellyfin record. The third row fails the second condition and the last row fails
    // the first, so both stay credential errors.
    const Case cases[] = {
        {"a web server answering everything", 200, page, 200, page, true},
        {"a refusal without a body from a web server", 401, "", 404, page, true},
        {"a web page in front of a real server", 200, page, std::nullopt, "", false},
        {"a wrong password on a real server", 401, "", std::nullopt, "", false},
        {"JSON without a token from a web server", 200, "{}", 200, page, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults from the previous row must go first. The third row relies on the server's real
        // public information and would otherwise still meet the 404 page planted by the second.
        s.server().control("/__control/clear-faults", {});
        s.fault({{"path", "^/Users/AuthenticateBy"}, {"status", c.signInStatus}, {"body", c.signInBody}});
        s.fault({{"path", "^/Users/AuthenticateWithQuickConnect"}, {"status", c.signInStatus}, {"body", c.signInBody}});
        // Both sign-in calls below consult the public information, so this rule has to outlast a
        // single request.
        if (c.infoStatus)
            s.fault({{"path", "^/System/Info/Public"}, {"status", *c.infoStatus}, {"body", c.infoBody}, {"count", -1}});
        // Turns each outcome into text so that both sign-in ways share one comparison. The
        // "unexpected: " prefix keeps another exception type from passing just because its message
        // happens to match.
        const auto failure = [](auto&& run) -> QString {
            try {
                run();
            } catch (const NotJellyfinServerError& e) {
                return QString::fromUtf8(e.what());
            } catch (const InvalidCredentialsError& e) {
                return QString::fromUtf8(e.what());
            } catch (const std::exception& e) {
                return QStringLiteral("unexpected: ") + QString::fromUtf8(e.what());
            }
            return QStringLiteral("no failure");
        };
        const QString expected = c.notJellyfin ? QStringLiteral("This is not a Jellyfin server")
                                               : QStringLiteral("No user found with matching credentials");
        EXPECT_EQ(failure([&] { awaitTask(Client::authenticateByName(url(), "demo", "demo", kDeviceId)); }), expected);
        EXPECT_EQ(failure([&] { awaitTask(Client::authenticateWithQuickConnect(url(), "secret")); }), expected);
    }
}

TEST_F(SignIn, AddressesWithUserInfoAreRefusedBeforeAnythingIsSent)
{
    // The addresses point at the running server, so a request that was not refused would really
    // arrive and raise the count checked at the end.
    const QString hostPort = QStringLiteral("%1:%2").arg(url().host()).arg(url().port());
    // The rows cover name with password, name alone, password alone, percent-encoded characters,
    // and base paths with and without an extension.
    const QStringList addresses{
        "http://demo:Pw-Secret-1@" + hostPort,
        "http://demo@" + hostPort,
        "http://:Pw-Secret-2@" + hostPort,
        "http://us%40er:Pw-Secret%213@" + hostPort + "/jellyfin",
        "http://demo:Pw-Secret-4@" + hostPort + "/music.app",
    };
    sorvel::testing::CapturedLog log;
    // Compared with a snapshot rather than zero, so requests made before this point do not matter.
    // `userId()` in the loop reads local credentials and adds none.
    const std::size_t before = s.server().requests().size();
    for (const QString& text : addresses) {
        SCOPED_TRACE(text.toStdString());
        const QUrl address{text};
        // Every password in the list begins with "Pw-Secret", a run without encoded characters, so
        // one search finds it in raw and in encoded addresses. Any other exception type escapes
        // and fails the test.
        const auto refused = [](auto&& run) {
            try {
                run();
                ADD_FAILURE() << "not refused";
            } catch (const UserInfoInAddressError& e) {
                EXPECT_EQ(std::string{e.what()}.find("Pw-Secret"), std::string::npos);
            }
        };
        refused([&] { awaitTask(Client::systemInfo(address, kDeviceId)); });
        refused([&] { awaitTask(Client::isQuickConnectEnabled(address)); });
        refused([&] { awaitTask(Client::initiateQuickConnect(address, kDeviceId)); });
        refused([&] { awaitTask(Client::quickConnectStatus(address, "secret")); });
        refused([&] { awaitTask(Client::authenticateWithQuickConnect(address, "secret")); });
        refused([&] { awaitTask(Client::authenticateByName(address, "demo", "demo", kDeviceId)); });
        // Constructing a Client with such an address does not throw; the refusal comes with each
        // call, for reads and writes alike.
        Client client{Credentials{QStringLiteral("token"), address, s.userId()}, kDeviceId};
        refused([&] { awaitTask(client.currentUser()); });
        refused([&] { awaitTask(client.markFavorite(QStringLiteral("4cf5a2f4c1d94e1c9a1c3e2b6f0d7a11"))); });
    }
    EXPECT_EQ(s.server().requests().size(), before);
    // Message text and metadata values are both searched, since an address could be logged in
    // either.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.text.find("Pw-Secret"), std::string::npos) << line.text;
        for (const auto& [key, value] : line.metadata)
            EXPECT_EQ(value.find("Pw-Secret"), std::string::npos) << key << "=" << value;
    }
}

TEST_F(SignIn, ServerCheck)
{
    const SystemInfoPublicResponse info = awaitTask(Client::systemInfo(url(), kDeviceId));
    EXPECT_FALSE(info.serverName.isEmpty());
    const QJsonObject request = s.last("/System/Info/Public");
    EXPECT_EQ(headerOf(request, "Authorization"), authorizationHeaderValue(kDeviceId, std::nullopt));
    EXPECT_EQ(headerOf(request, "X-Emby-Authorization"), headerOf(request, "Authorization"));

    EXPECT_TRUE(awaitTask(Client::isQuickConnectEnabled(url())));
    // This call takes no device identifier, and its request goes out without an authorization
    // header.
    EXPECT_EQ(headerOf(s.last("/QuickConnect/Enabled"), "Authorization"), std::nullopt);
    s.server().control("/__control/quickconnect/enabled", QJsonObject{{"enabled", false}});
    EXPECT_FALSE(awaitTask(Client::isQuickConnectEnabled(url())));
    // A 200 with an object or with nothing must throw; read as "disabled", it would hide a broken
    // server.
    s.fault({{"path", "/QuickConnect/Enabled"}, {"status", 200}, {"body", "{}"}});
    EXPECT_THROW(awaitTask(Client::isQuickConnectEnabled(url())), DecodingError);
    s.fault({{"path", "/QuickConnect/Enabled"}, {"status", 200}, {"body", ""}});
    EXPECT_THROW(awaitTask(Client::isQuickConnectEnabled(url())), DecodingError);
}

TEST_F(SignIn, QuickConnectEndToEnd)
{
    // The reply holds two values with different roles: the code goes to a client that is already
    // signed in, while the secret stays here for polling and for the final exchange.
    const QuickConnectStatus started = awaitTask(Client::initiateQuickConnect(url(), kDeviceId));
    EXPECT_FALSE(started.authenticated);
    EXPECT_FALSE(started.code.isEmpty());
    const QJsonObject initiate = s.last("/QuickConnect/Initiate");
    EXPECT_EQ(initiate.value("method").toString(), "POST");
    EXPECT_EQ(headerOf(initiate, "Authorization"), authorizationHeaderValue(kDeviceId, std::nullopt));

    // Polled once before and once after the authorisation with the same secret, so the change from
    // false to true can only come from the authorising client.
    EXPECT_FALSE(awaitTask(Client::quickConnectStatus(url(), started.secret)).authenticated);
    const QJsonObject poll = s.last("/QuickConnect/Connect");
    EXPECT_EQ(queryOf(poll), QStringList{"secret=" + started.secret});
    EXPECT_EQ(headerOf(poll, "Authorization"), std::nullopt);
    EXPECT_EQ(headerOf(poll, "X-Emby-Authorization"), std::nullopt);

    // Another signed-in client authorises the code.
    awaitTask(s.client().authorizeQuickConnect(started.code));
    EXPECT_EQ(queryOf(s.last("/QuickConnect/Authorize")), QStringList{"code=" + started.code});
    EXPECT_TRUE(awaitTask(Client::quickConnectStatus(url(), started.secret)).authenticated);

    const AuthenticateByNameResponse reply = awaitTask(Client::authenticateWithQuickConnect(url(), started.secret));
    const QJsonObject exchange = s.last("/Users/AuthenticateWithQuickConnect");
    EXPECT_EQ(exchange.value("body").toObject(), (QJsonObject{{"Secret", started.secret}}));
    EXPECT_EQ(headerOf(exchange, "Authorization"), std::nullopt);
    EXPECT_EQ(headerOf(exchange, "X-Emby-Authorization"), std::nullopt);
    Client client{Credentials{reply, url()}, kDeviceId};
    // Matching identifiers show that the exchanged token belongs to the user named in the reply.
    EXPECT_EQ(awaitTask(client.currentUser()).id, reply.user.id);
}

TEST_F(SignIn, QuickConnectOnOlderServersAndOddSecrets)
{
    // The fault is limited to POST, so the GET that the client falls back to after a 405 reaches
    // the real handler.
    s.fault({{"path", "/QuickConnect/Initiate"}, {"method", "POST"}, {"status", 405}});
    const QuickConnectStatus started = awaitTask(Client::initiateQuickConnect(url(), kDeviceId));
    EXPECT_FALSE(started.secret.isEmpty());
    const auto requests = s.server().requests("/QuickConnect/Initiate");
    // Fatal, because the lines below index both entries. The log runs from oldest to newest and
    // includes the request that the fault answered.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].value("method").toString(), "POST");
    EXPECT_EQ(requests[1].value("method").toString(), "GET");

    // An unknown secret answers 404 with text, which is no status record.
    const QString secret = QStringLiteral("a+b&c=d #%");
    EXPECT_THROW(awaitTask(Client::quickConnectStatus(url(), secret)), DecodingError);
    EXPECT_EQ(queryOf(s.last("/QuickConnect/Connect")), QStringList{"secret=" + secret});
    try {
        awaitTask(Client::quickConnectStatus(url(), secret));
    } catch (const ReplyDecodingError& e) {
        EXPECT_EQ(e.statusCode(), 404);
    }
}

TEST_F(SignIn, ReadsTimeOut)
{
    // The delay is derived from the client's own limit, so it stays 3000 ms beyond it if the limit
    // changes. The test therefore lasts about as long as that limit.
    s.fault({{"path", "/System/Info/Public"}, {"delayMs", Client::kSignInReadTimeoutMs + 3000}});
    try {
        awaitTask(Client::systemInfo(url(), kDeviceId));
        ADD_FAILURE() << "a stalled server check did not time out";
    } catch (const NetworkError& e) {
        EXPECT_TRUE(e.isTimeout()) << e.what();
    }
}

// A plain TEST, because the server has to be gone before the call, whereas a fixture member would
// live until the test ends.
TEST(SignInTransport, FailuresNameNoSecret)
{
    // Nothing listens on this port once the server has stopped.
    QUrl gone;
    {
        ServerFixture s;
        ASSERT_TRUE(s.started());
        // The address is copied out before the closing brace destroys the fixture and its server.
        gone = s.server().url();
    }
    try {
        awaitTask(Client::quickConnectStatus(gone, QStringLiteral("S3CR3T-VALUE")));
        ADD_FAILURE();
    } catch (const NetworkError& e) {
        // The secret travels in the query, so an error text quoting the full address would expose
        // it.
        EXPECT_EQ(std::string{e.what()}.find("S3CR3T-VALUE"), std::string::npos) << e.what();
    }
}

// The sign-in controllers against the test server over loopback, with a real settings file.

#include "Sorvel/model/Settings.h"
#include "Sorvel/signin/ServerAddress.h"
#include "Sorvel/signin/SignInFlow.h"
#include "testing/AwaitTask.h"
#include "testing/CapturedLog.h"
#include "testing/TestServerProcess.h"
#include "server-client/Authorization.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace sorvel;
using namespace sorvel::signin;
using sorvel::testing::awaitTask;
using sorvel::testing::TestServerProcess;

namespace {

// Drives the sign-in controllers end to end against a server process of their own, and checks
// address parsing and the small conversion helpers without one. Networked tests set up the server
// first through its control endpoints, then act on a controller, let the event loop run until a
// signal or task reports the outcome, and finally compare the controller's state with the requests
// the server recorded. The order matters, because a fault rule or switch set after the request has
// left would not shape its reply. Several tests also read the captured log, to show that codes and
// passwords stay out of it.
const QUuid kDevice{QStringLiteral("{0b9d1c8e-2f4a-4c6b-9e1d-7a3f5b2c8d40}")};

// Compares names without case, because HTTP header names are case-insensitive and the recorded
// spelling is up to the sender. The empty optional means absent, which stays distinct from a
// header that was sent with an empty value.
std::optional<QString> header(const QJsonObject& request, const QString& name)
{
    const QJsonObject headers = request.value("headers").toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    return std::nullopt;
}

/// Waits (with the event loop) until `done` holds; a state that never comes fails after a generous bound.
template <class F>
bool waitUntil(QObject* sender, const char* signal, F done)
{
    // The spy exists before the first check of the condition, and the condition is tested before
    // any waiting, so a state already reached returns at once without needing another signal.
    QSignalSpy spy{sender, signal};
    // The bound applies to each signal, not to the whole wait: up to 200 signals may arrive
    // without satisfying the condition, but one silent stretch of 15 seconds ends the loop.
    for (int i = 0; i < 200 && !done(); ++i)
        if (!spy.wait(15000))
            break;
    // Asked once more after the loop, so a condition that came true without this signal, or on the
    // last permitted one, still counts.
    return done();
}

// GoogleTest builds a new fixture for each test, so recorded requests, fault rules and stored
// settings do not carry over. Members are destroyed in reverse order of declaration: the settings
// object goes before the temporary directory that holds its file.
class SignInTest : public ::testing::Test {
protected:
    // Virtual so that a derived fixture can start the server differently. It is called from SetUp
    // and not from a constructor, where an override would not yet take effect.
    virtual QStringList serverArguments() const { return {QStringLiteral("--tracks"), QStringLiteral("20")}; }

    void SetUp() override
    {
        server = std::make_unique<TestServerProcess>(serverArguments());
        // A fatal failure here makes GoogleTest skip the test body, so tests can use the server
        // pointer without checking it.
        ASSERT_TRUE(server->started());
        settings = std::make_unique<model::Settings>(dir.filePath(QStringLiteral("settings.conf")));
    }

    QUrl url() const { return server->url(); }
    std::size_t count(const QString& path) const { return server->requests(path).size(); }
    // The rule's path is written as an anchored regular expression, so that a fault on one
    // endpoint does not reach others whose paths merely contain the same text.
    void fault(const QJsonObject& rule) { server->control(QStringLiteral("/__control/fault"), rule); }

    QTemporaryDir dir;
    std::unique_ptr<TestServerProcess> server;
    std::unique_ptr<model::Settings> settings;
    sorvel::testing::CapturedLog logs{spdlog::level::info};
};

} // namespace

TEST(ServerAddress, FormsTheAddressFromProtocolAndText)
{
    using P = UrlProtocol;
    struct Case {
        P protocol;
        const char* text;
        const char* url;
        std::optional<P> menu;
        bool refused;
    };
    const Case cases[] = {
        {P::Https, "  demo.example  ", "https://demo.example", {}, false},
        {P::Https, "\tdemo.example\n", "https://demo.example", {}, false},
        {P::Http, "host:8096/jf", "http://host:8096/jf", {}, false},
        {P::Http, "https://x", "https://x", P::Https, false},
        {P::Https, "HTTP://x:8096", "http://x:8096", P::Http, false},
        {P::Https, "Music.Example.org", "https://music.example.org", {}, false},
        {P::Https, "ftp://x", nullptr, {}, false},
        {P::Https, "", nullptr, {}, false},
        {P::Https, "   ", nullptr, {}, false},
        {P::Https, "demo .example", nullptr, {}, false},
        {P::Https, "https://", nullptr, P::Https, false},
        {P::Https, "user:secret@host", nullptr, {}, true},
        {P::Https, "user@host:8096", nullptr, {}, true},
        {P::Http, "https://user:pw@host", nullptr, P::Https, true},
        {P::Https, "host/with@sign", "https://host/with@sign", {}, false},
    };
    for (const Case& c : cases) {
        // Names the failing row in the output, since all rows share the same assertions.
        SCOPED_TRACE(c.text);
        const ServerAddress address = buildServerUrl(c.protocol, QString::fromUtf8(c.text));
        if (c.url) {
            ASSERT_TRUE(address.url.has_value());
            EXPECT_EQ(address.url->toString().toStdString(), c.url);
        } else {
            EXPECT_FALSE(address.url.has_value()) << (address.url ? address.url->toString().toStdString() : "");
        }
        EXPECT_EQ(address.typedProtocol, c.menu);
        EXPECT_EQ(!address.refusal.isEmpty(), c.refused);
        if (c.refused) {
            EXPECT_EQ(address.refusal, QStringLiteral("Remove the user name and password from the address"));
        }
    }
}

TEST(ServerAddress, ThePageFollowsAPastedScheme)
{
    ServerCheckController page{kDevice};
    EXPECT_EQ(page.protocol(), QStringLiteral("https"));
    EXPECT_FALSE(page.canContinue());
    page.setProtocol(QStringLiteral("http"));
    EXPECT_FALSE(page.canContinue()); // a protocol without a host is no address
    // The pasted text is taken apart: blanks are trimmed, the scheme moves to the protocol field
    // and replaces the http chosen above, and the rest stays in the host field. That field keeps
    // the typed capitals; only the formed URL has its host in lower case.
    page.setHost(QStringLiteral(" https://Music.example.org/jf "));
    EXPECT_EQ(page.protocol(), QStringLiteral("https"));
    EXPECT_EQ(page.host(), QStringLiteral("Music.example.org/jf"));
    ASSERT_TRUE(page.serverUrl());
    EXPECT_EQ(page.serverUrl()->toString(), QStringLiteral("https://music.example.org/jf"));
    // Changing the protocol afterwards rebuilds the URL from the host text that is still there,
    // path included.
    page.setProtocol(QStringLiteral("http"));
    EXPECT_EQ(page.serverUrl()->toString(), QStringLiteral("http://music.example.org/jf"));
    // An unknown protocol is ignored and the previous one stays, so the page does not end up with
    // a scheme it cannot use.
    page.setProtocol(QStringLiteral("gopher"));
    EXPECT_EQ(page.protocol(), QStringLiteral("http"));
    page.setHost(QStringLiteral("me:pw@music.example.org"));
    EXPECT_FALSE(page.canContinue());
    EXPECT_FALSE(page.addressProblem().isEmpty());
}

TEST(SignInFlowConversion, KeepsTokenUserAndTheCheckedAddress)
{
    const client::AuthenticateByNameResponse response{
        QStringLiteral("server-1"), QStringLiteral("token-1"), {QStringLiteral("user-1"), QStringLiteral("Demo")}};
    // The addresses cover no path, a port with a path, and an escaped blank. The result must equal
    // the input exactly, so a trailing slash added to the first would fail the test.
    for (const char* address : {"https://music.example.org", "http://host:8096/jellyfin", "https://h/a%20b"}) {
        SCOPED_TRACE(address);
        const auto credentials = credentialsFrom(response, QUrl{QString::fromUtf8(address)});
        EXPECT_EQ(credentials.accessToken, QStringLiteral("token-1"));
        EXPECT_EQ(credentials.userId, QStringLiteral("user-1"));
        // The fully encoded form is needed for the comparison: QUrl's default text form would show
        // "%20" as a blank and hide a change in the escaping.
        EXPECT_EQ(credentials.serverUrl.toString(QUrl::FullyEncoded).toStdString(), address);
    }
}

TEST(SignInFlowConversion, TitlesAndCodeGroups)
{
    EXPECT_EQ(credentialsTitle(QUrl{QStringLiteral("https://Music.EXAMPLE.org:8920/jf")}),
              QStringLiteral("Sign in to music.example.org"));
    // A file URL has no host, so the title ends after its blank instead of showing a path.
    EXPECT_EQ(credentialsTitle(QUrl{QStringLiteral("file:///x")}), QStringLiteral("Sign in to "));
    struct Case {
        const char* code;
        const char* start;
        const char* rest;
    };
    // The first group takes at most three characters and the second takes all the rest, so
    // "1234567" splits into "123" and "4567". Codes of three characters or fewer leave the second
    // group empty.
    for (const Case& c : {Case{"ABC123", "ABC", "123"}, Case{"ABC", "ABC", ""}, Case{"AB", "AB", ""}, Case{"", "", ""},
                          Case{"1234567", "123", "4567"}}) {
        const auto [start, rest] = splitQuickConnectCode(QString::fromUtf8(c.code));
        EXPECT_EQ(start.toStdString(), c.start);
        EXPECT_EQ(rest.toStdString(), c.rest);
    }
}

// ---- Server check

TEST_F(SignInTest, AFoundServerCarriesItsQuickConnectFlag)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        bool quickConnect;
    };
    // Quick Connect is optional for a found server: when its probe answers with status 500, the
    // server is still reported, with the flag off, and no error text appears.
    const Case cases[] = {
        {"enabled", [] {}, true},
        {"disabled",
         [&] {
             server->control("/__control/quickconnect/enabled", {{"enabled", false}});
         },
         false},
        {"failing probe",
         [&] {
             fault({{"path", "^/QuickConnect/Enabled$"}, {"status", 500}});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        ServerCheckController page{kDevice};
        QSignalSpy found{&page, &ServerCheckController::serverFound};
        page.setProtocol("http");
        // The authority is host and port without a scheme, so the protocol set on the line before
        // decides the scheme of the checked URL.
        page.setHost(url().authority());
        awaitTask(page.checkServer(*page.serverUrl()));
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found.at(0).at(0).toUrl(), url());
        EXPECT_EQ(found.at(0).at(1).toBool(), c.quickConnect);
        EXPECT_FALSE(page.checking());
        EXPECT_TRUE(page.errorText().isEmpty());
        ASSERT_TRUE(page.foundInfo());
        EXPECT_FALSE(page.foundInfo()->id.isEmpty());
        // The switch lives in the server, which all the cases share, so it is turned back on
        // before the next case runs.
        server->control("/__control/quickconnect/enabled", {{"enabled", true}});
    }
    EXPECT_FALSE(logs.contains("QuickConnect")); // the failing probe leaves no trace
    // The check happens before anyone has signed in: it identifies the client in both headers but
    // must not carry a token.
    const auto check = server->requests("/System/Info/Public").back();
    EXPECT_TRUE(header(check, "Authorization"));
    EXPECT_TRUE(header(check, "X-Emby-Authorization"));
    EXPECT_FALSE(header(check, "Authorization")->contains("Token="));
}

TEST_F(SignInTest, AFailedCheckShowsNetworkErrorAndKeepsTheAddress)
{
    // Holds the address of a server that has already ended. The inner block destroys the process
    // at its closing brace, which leaves an address that was valid a moment ago and now refuses
    // connections.
    QUrl stopped;
    {
        TestServerProcess gone;
        ASSERT_TRUE(gone.started());
        stopped = gone.url();
    }
    struct Case {
        const char* what;
        QUrl address;
        std::function<void()> prepare;
        const char* sentence;
    };
    // Three different failures must each map to their own sentence: no connection, a reply with
    // status 200 that is not the expected JSON, and a reply held back for 8 seconds. The last case
    // relies on the check giving up sooner than that.
    const Case cases[] = {
        {"refused", stopped, [] {}, "The server refused the connection. Check the address and that the server is running."},
        {"HTML", url(),
         [&] {
             fault({{"path", "^/System/Info/Public$"}, {"status", 200}, {"body", "<html><body>Router</body></html>"}});
         },
         "The server's reply could not be read. The server may run a Jellyfin version Sorvel does not support."},
        {"time-out", url(),
         [&] {
             fault({{"path", "^/System/Info/Public$"}, {"delayMs", 8000}});
         },
         "The server did not answer in time. Check your connection and try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        ServerCheckController page{kDevice};
        QSignalSpy found{&page, &ServerCheckController::serverFound};
        // The whole URL is set as host text, so the page moves its scheme to the protocol field.
        // The remaining text is therefore read back before the check, to compare the field with
        // itself afterwards.
        page.setHost(c.address.toString());
        const QString typed = page.host();
        awaitTask(page.checkServer(*page.serverUrl()));
        EXPECT_EQ(found.size(), 0);
        EXPECT_EQ(page.errorText().toStdString(), c.sentence);
        EXPECT_FALSE(page.checking());
        // The user must be able to retry without first editing the address.
        EXPECT_TRUE(page.canContinue());
        EXPECT_EQ(page.host(), typed);
        page.clearError();
        EXPECT_TRUE(page.errorText().isEmpty());
    }
    const std::string logged = logs.text();
    // One line for each of the three failed checks. An additional message captured from this code,
    // even a harmless one, changes the count and fails the test.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 3) << logged;
    EXPECT_TRUE(logs.contains("ServerView error Failed to check server, error="));
}

TEST_F(SignInTest, OneCheckPerClickAndNoneWithoutAnAddress)
{
    ServerCheckController page{kDevice};
    // With no host, and below with only blanks, there is no address to check, so the call returns
    // without entering the checking state or sending a request.
    page.check();
    EXPECT_FALSE(page.checking());
    page.setHost(QStringLiteral("   "));
    page.check();
    EXPECT_FALSE(page.checking());
    EXPECT_EQ(count("/System/Info/Public"), 0u);

    page.setHost(url().toString());
    QSignalSpy found{&page, &ServerCheckController::serverFound};
    page.check();
    // The state changes inside the call, before the event loop runs again. That is what lets the
    // second call see a check under way and do nothing.
    EXPECT_TRUE(page.checking());
    EXPECT_FALSE(page.canContinue());
    page.check(); // the double click's second half
    ASSERT_TRUE(found.wait(15000));
    EXPECT_EQ(count("/System/Info/Public"), 1u);
    // Checked again after a return to the page: each success is reported once.
    page.check();
    ASSERT_TRUE(found.wait(15000));
    EXPECT_EQ(found.size(), 2);
}

// ---- Password sign-in

TEST_F(SignInTest, PasswordSignInSendsWhatWasTypedAndStoresTheName)
{
    CredentialsController page{*settings, kDevice, url(), false};
    EXPECT_FALSE(page.canSignIn());
    page.setUsername(QStringLiteral("DEMO")); // the server compares names without case
    EXPECT_TRUE(page.canSignIn());            // an empty password does not disable it
    page.setPassword(QStringLiteral("demo"));
    std::optional<QString> storedBeforeHandler;
    std::vector<client::AuthenticateByNameResponse> responses;
    // Reads the settings from inside the handler, which shows that the name is already stored when
    // the signal is emitted. Reading it after the wait could not prove that order.
    QObject::connect(&page, &CredentialsController::signedIn, [&](const client::AuthenticateByNameResponse& r) {
        storedBeforeHandler = settings->value(model::keys::username);
        responses.push_back(r);
    });
    page.signIn();
    EXPECT_TRUE(page.checking());
    // A second call while the first is under way is ignored; the single response and single
    // recorded request below confirm it.
    page.signIn();
    ASSERT_TRUE(waitUntil(&page, SIGNAL(changed()), [&] { return !page.checking(); }));
    ASSERT_EQ(responses.size(), 1u);
    // What is stored is the name as typed, capitals included, and not the server's spelling of it.
    EXPECT_EQ(storedBeforeHandler, QStringLiteral("DEMO"));
    EXPECT_FALSE(responses[0].accessToken.isEmpty());
    EXPECT_EQ(responses[0].user.id, server->control("/__control/state").value("userId").toString());

    const auto requests = server->requests("/Users/AuthenticateByName");
    ASSERT_EQ(requests.size(), 1u);
    // Compares the whole body, so an added or renamed field fails as well as a wrong value.
    EXPECT_EQ(requests[0].value("body").toObject(), (QJsonObject{{"Username", "DEMO"}, {"Pw", "demo"}}));
    const auto authorization = header(requests[0], "Authorization");
    ASSERT_TRUE(authorization);
    EXPECT_EQ(header(requests[0], "X-Emby-Authorization"), authorization);
    EXPECT_EQ(*authorization, client::authorizationHeaderValue(kDevice, std::nullopt));
    EXPECT_FALSE(authorization->contains("Token="));
    EXPECT_FALSE(logs.contains("demo")); // no password in any log line
}

TEST_F(SignInTest, AFailedSignInShowsItsSentenceAndKeepsTheFields)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const char* sentence;
    };
    // The wrong password needs no fault rule, since the server itself rejects it. For the 503 the
    // sentence is built from the status, and the body text "Maintenance" does not appear in it.
    const Case cases[] = {
        {"wrong password", [] {}, "No user found with matching credentials"},
        {"server error",
         [&] {
             fault({{"path", "^/Users/AuthenticateByName$"}, {"status", 503}, {"body", "Maintenance"}});
         },
         "The server ran into a problem (HTTP status 503). Try again later."},
    };
    // A name from an earlier sign-in must survive both failures; it is overwritten only when a
    // sign-in succeeds.
    settings->setValue(model::keys::username, QStringLiteral("earlier"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        CredentialsController page{*settings, kDevice, url(), false};
        QSignalSpy signedIn{&page, &CredentialsController::signedIn};
        page.setUsername(QStringLiteral("demo"));
        page.setPassword(QStringLiteral("wrong"));
        awaitTask(page.signInWithPassword());
        EXPECT_EQ(signedIn.size(), 0);
        EXPECT_EQ(page.errorText().toStdString(), c.sentence);
        EXPECT_EQ(page.username(), QStringLiteral("demo"));
        EXPECT_EQ(page.password(), QStringLiteral("wrong"));
        EXPECT_FALSE(page.checking());
        EXPECT_TRUE(page.canSignIn());
    }
    EXPECT_EQ(settings->value(model::keys::username), QStringLiteral("earlier"));
}

// ---- Quick Connect

TEST_F(SignInTest, AnApprovedCodeSignsInOnce)
{
    QuickConnectController quick{url(), kDevice, true};
    QSignalSpy signedIn{&quick, &QuickConnectController::signedIn};
    quick.start();
    ASSERT_TRUE(waitUntil(&quick, SIGNAL(changed()), [&] { return !quick.code().isEmpty(); }));
    EXPECT_EQ(quick.code().size(), 6);
    EXPECT_EQ(quick.codeStart() + quick.codeRest(), quick.code());
    // Two unapproved polls: each arms the one-second timer only after its reply.
    ASSERT_TRUE(waitUntil(&quick, SIGNAL(polled()), [&] { return quick.statusRequests() >= 2; }));
    EXPECT_TRUE(quick.timerArmed());
    server->control("/__control/quickconnect/authorize", {{"code", quick.code()}});
    ASSERT_TRUE(signedIn.wait(15000));
    EXPECT_EQ(signedIn.size(), 1);
    EXPECT_FALSE(signedIn.at(0).at(0).value<client::AuthenticateByNameResponse>().accessToken.isEmpty());
    EXPECT_EQ(count("/Users/AuthenticateWithQuickConnect"), 1u);
    // Polls never overlapped: at no moment was more than one request outstanding.
    EXPECT_EQ(quick.maxInFlight(), 1);
    EXPECT_FALSE(quick.timerArmed());
    EXPECT_FALSE(quick.running());
    // The controller's own counter must agree with what the server received, because other tests
    // rely on that counter alone.
    EXPECT_EQ(count("/QuickConnect/Connect"), std::size_t(quick.statusRequests()));
    const auto sessions = server->control("/__control/state").value("sessions").toArray();
    EXPECT_TRUE(std::any_of(sessions.begin(), sessions.end(),
                            [](const QJsonValue& s) { return s.toObject().value("viaQuickConnect").toBool(); }));
    EXPECT_FALSE(logs.contains(quick.code().toStdString()));
}

TEST_F(SignInTest, QuickConnectStopsOnExpiryAndWhenThePageGoes)
{
    QuickConnectController quick{url(), kDevice, true};
    quick.start();
    ASSERT_TRUE(waitUntil(&quick, SIGNAL(polled()), [&] { return quick.statusRequests() >= 1; }));
    // Expiry happens on the server only. The controller learns of it from the reply to a later
    // poll, hence the wait.
    server->control("/__control/quickconnect/expire");
    ASSERT_TRUE(waitUntil(&quick, SIGNAL(changed()), [&] { return quick.expired(); }));
    EXPECT_FALSE(quick.timerArmed());
    EXPECT_FALSE(quick.running());

    // "Get a new code": a new initiation and a new code.
    const QString oldCode = quick.code();
    quick.start();
    EXPECT_FALSE(quick.expired());
    // Waiting for an armed timer as well as a new code places the stop between two polls, so there
    // is a pending timer for it to cancel.
    ASSERT_TRUE(waitUntil(&quick, SIGNAL(polled()), [&] { return quick.code() != oldCode && quick.timerArmed(); }));
    const int sent = quick.statusRequests();
    quick.stop(); // the page goes
    EXPECT_FALSE(quick.timerArmed());
    EXPECT_EQ(quick.statusRequests(), sent);

    // A poll in flight when the page goes arms nothing when its reply comes: the server holds the poll
    // until the page has gone.
    fault({{"path", "^/QuickConnect/Connect$"}, {"hold", "poll"}});
    quick.start();
    // Continues only once the server reports that it holds the poll. Without this, the stop could
    // come before the poll was sent and the late reply would not be tested.
    ASSERT_TRUE(server->control("/__control/gate/wait", {{"name", "poll"}}).value("held").toBool());
    // The counter runs on across restarts. If starting again reset it, the single held poll could
    // not exceed the earlier total.
    EXPECT_GT(quick.statusRequests(), sent);
    EXPECT_GT(quick.inFlight(), 0);
    quick.stop();
    // Created after the stop, so it sees only what the late reply causes.
    QSignalSpy polled{&quick, &QuickConnectController::polled};
    server->control("/__control/gate/open", {{"name", "poll"}});
    // The end of a request is signalled even after a stop, whereas the polled signal is not. That
    // makes it the one event here that tells when the late reply has been dealt with.
    ASSERT_TRUE(waitUntil(&quick, SIGNAL(requestEnded()), [&] { return quick.inFlight() == 0; }));
    EXPECT_EQ(polled.size(), 0);
    EXPECT_FALSE(quick.timerArmed());
}

TEST_F(SignInTest, TheCodeCopiesOnlyWhileItCanBeUsed)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is shared by the whole process, so a known text is placed in it first; finding
    // that text again proves that nothing was copied.
    clipboard->setText(QStringLiteral("before"));
    QuickConnectController quick{url(), kDevice, true};
    quick.copyCode(); // no code yet
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
    EXPECT_FALSE(quick.copied());
    quick.start();
    ASSERT_TRUE(waitUntil(&quick, SIGNAL(changed()), [&] { return !quick.code().isEmpty(); }));
    quick.copyCode();
    EXPECT_EQ(clipboard->text(), quick.code());
    EXPECT_TRUE(quick.copied());
    // An expired code is no use elsewhere: it is not copied.
    clipboard->setText(QStringLiteral("before"));
    server->control("/__control/quickconnect/expire");
    ASSERT_TRUE(waitUntil(&quick, SIGNAL(changed()), [&] { return quick.expired(); }));
    quick.copyCode();
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
    EXPECT_FALSE(logs.contains(quick.code().toStdString())) << "the code is not logged when copied";
}

TEST_F(SignInTest, ALateInitiationStartsNothing)
{
    // The delay keeps the initiation unanswered while start and stop follow each other directly,
    // so its reply reaches a controller that has already stopped. It must then set no code and
    // begin no polling.
    fault({{"path", "^/QuickConnect/Initiate$"}, {"delayMs", 300}});
    QuickConnectController quick{url(), kDevice, true};
    quick.start();
    quick.stop();
    ASSERT_TRUE(waitUntil(&quick, SIGNAL(requestEnded()), [&] { return quick.inFlight() == 0; }));
    EXPECT_TRUE(quick.code().isEmpty());
    EXPECT_EQ(quick.statusRequests(), 0);
    EXPECT_FALSE(quick.timerArmed());

    // With the last argument false, starting has no effect. The single initiation counted below
    // belongs to the first controller.
    QuickConnectController off{url(), kDevice, false};
    off.start();
    EXPECT_FALSE(off.running());
    EXPECT_EQ(count("/QuickConnect/Initiate"), 1u);
}

TEST_F(SignInTest, QuickConnectRacingAPasswordMakesOneSession)
{
    std::vector<client::Credentials> sessions;
    SignInFlow flow{*settings, [&](client::Credentials c) { sessions.push_back(std::move(c)); }};
    // The flow hands out a raw pointer, and the test takes ownership. The page is declared after
    // the flow and so is destroyed before it.
    auto page = std::unique_ptr<CredentialsController>(flow.makeCredentials(url(), true));
    page->quickConnect()->start();
    ASSERT_TRUE(waitUntil(page->quickConnect(), SIGNAL(changed()), [&] { return !page->quickConnect()->code().isEmpty(); }));
    // The code is approved just before the password is submitted, so both routes can succeed. The
    // test does not fix which one wins, only that the callback runs once.
    server->control("/__control/quickconnect/authorize", {{"code", page->quickConnect()->code()}});
    page->setUsername(QStringLiteral("demo"));
    page->setPassword(QStringLiteral("demo"));
    page->signIn();
    ASSERT_TRUE(waitUntil(&flow, SIGNAL(finishedChanged()), [&] { return flow.finished(); }));
    // The flow can finish through one route while the password request is still open, so the page
    // is awaited separately before its state is checked.
    ASSERT_TRUE(waitUntil(page.get(), SIGNAL(changed()), [&] { return !page->checking(); }));
    EXPECT_FALSE(page->quickConnect()->running());
    EXPECT_FALSE(page->quickConnect()->timerArmed());
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].serverUrl, url());
    // Both fields are still filled in, yet a finished flow must not allow another sign-in.
    EXPECT_FALSE(page->canSignIn());
}

TEST_F(SignInTest, TheDemoRunsTheSameCheckAndSignIn)
{
    std::vector<client::Credentials> sessions;
    // The third argument is the demo address; here it points to the test server, so the demo makes
    // its real requests locally.
    SignInFlow flow{*settings, [&](client::Credentials c) { sessions.push_back(std::move(c)); }, url()};
    EXPECT_TRUE(flow.demoAvailable());
    flow.tryDemo();
    EXPECT_TRUE(flow.demoRunning());
    ASSERT_TRUE(waitUntil(&flow, SIGNAL(finishedChanged()), [&] { return flow.finished(); }));
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].serverUrl, url());
    // The demo takes the ordinary path, one server check followed by one password sign-in, and
    // like a typed sign-in it stores the user name.
    EXPECT_EQ(count("/System/Info/Public"), 1u);
    EXPECT_EQ(count("/Users/AuthenticateByName"), 1u);
    EXPECT_EQ(settings->value(model::keys::username), QStringLiteral("demo"));
    EXPECT_FALSE(flow.demoRunning());

    // This flow appends to the same list as the first, so a size that stays at one shows that the
    // failed demo delivered no credentials.
    SignInFlow broken{*settings, [&](client::Credentials c) { sessions.push_back(std::move(c)); }, url()};
    // Only the sign-in step fails. The server check before it still succeeds, so the error shown
    // must come from the second step.
    fault({{"path", "^/Users/AuthenticateByName$"}, {"status", 503}});
    broken.tryDemo();
    ASSERT_TRUE(waitUntil(&broken, SIGNAL(demoChanged()), [&] { return !broken.demoRunning(); }));
    EXPECT_EQ(broken.demoError(), QStringLiteral("The server ran into a problem (HTTP status 503). Try again later."));
    EXPECT_EQ(sessions.size(), 1u);

    // Without a demo address the demo is not offered. The empty callback is enough because this
    // flow never signs in.
    SignInFlow none{*settings, {}};
    EXPECT_FALSE(none.demoAvailable());
    EXPECT_EQ(none.jellyfinSite(), QUrl{QStringLiteral("https://jellyfin.org")});
}

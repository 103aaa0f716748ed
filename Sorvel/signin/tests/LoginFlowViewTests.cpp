// The sign-in pages in a window, driven by clicks and typed keys against the test server.

#include "testing/QuickTestHelpers.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/signin/SignInFlow.h"
#include "testing/TestServerProcess.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QIcon>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Sorvel_SignInPlugin)
Q_IMPORT_QML_PLUGIN(Sorvel_ShellPlugin)

using namespace sorvel;
using namespace sorvel::signin;
using namespace sorvel::testing::quick;
using sorvel::testing::TestServerProcess;

namespace {

const char* kHost = R"(
import QtQuick
import QtQuick.Controls
import Sorvel.SignIn
ApplicationWindow {
    id: window
    required property QtObject flow
    property bool dark: false
    width: 800
    height: 600
    visible: true
    palette.window: dark ? "#1e1e1e" : "#f4f4f4"
    palette.windowText: dark ? "#eeeeee" : "#202020"
    palette.text: dark ? "#eeeeee" : "#202020"
    palette.base: dark ? "#2a2a2a" : "#ffffff"
    palette.button: dark ? "#2f2f2f" : "#ececec"
    palette.buttonText: dark ? "#eeeeee" : "#202020"
    palette.placeholderText: dark ? "#8a8a8a" : "#8a8a8a"
    palette.highlight: "#3d7eff"
    LoginFlow { objectName: "loginFlow"; anchors.fill: parent; flow: window.flow }
}
)";

class LoginFlowView : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        // Test mode hides the system's data folders, the icon themes among them.
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral("/usr/share/icons"));
        QIcon::setThemeName(QStringLiteral("breeze"));
    }

    void SetUp() override
    {
        server = std::make_unique<TestServerProcess>(QStringList{QStringLiteral("--tracks"), QStringLiteral("20")});
        ASSERT_TRUE(server->started());
        settings = std::make_unique<model::Settings>(dir.filePath(QStringLiteral("settings.conf")));
    }

    void open(const std::optional<QUrl>& demo = std::nullopt, bool dark = false)
    {
        flow = std::make_unique<SignInFlow>(
            *settings, [this](const client::Credentials& c) { sessions.push_back(c); }, demo);
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component{engine.get()};
        component.setData(kHost, QUrl{QStringLiteral("qrc:/tests/Host.qml")});
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        window.reset(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
            {{QStringLiteral("flow"), QVariant::fromValue<QObject*>(flow.get())}, {QStringLiteral("dark"), dark}})));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 60'000));
        stack = findIn(window->contentItem(), QStringLiteral("loginStack"));
        ASSERT_TRUE(stack);
    }

    void TearDown() override
    {
        window.reset();
        engine.reset();
        flow.reset();
    }

    QQuickItem* page() const { return stack->property("currentItem").value<QQuickItem*>(); }
    QString pageType() const { return QString::fromLatin1(page()->metaObject()->className()); }
    int depth() const { return stack->property("depth").toInt(); }
    bool settled() const { return !stack->property("busy").toBool(); }
    /// Waits until the stack shows `depth` pages and no transition runs.
    bool waitForDepth(int wanted)
    {
        return waitFor(stack, SIGNAL(busyChanged()), [&] { return depth() == wanted && settled(); });
    }
    QQuickItem* onPage(const char* name) const { return findIn(page(), QString::fromLatin1(name)); }

    void toServerPage()
    {
        click(onPage("continueButton"));
        ASSERT_TRUE(waitForDepth(2));
        ASSERT_TRUE(pageType().startsWith("ServerPage"));
    }
    void toCredentialsPage(const QString& typed)
    {
        toServerPage();
        typeInto(onPage("hostField"), typed);
        click(onPage("continueButton"));
        ASSERT_TRUE(waitForDepth(3));
        ASSERT_TRUE(pageType().startsWith("CredentialsPage"));
    }

    QTemporaryDir dir;
    std::unique_ptr<TestServerProcess> server;
    std::unique_ptr<model::Settings> settings;
    std::unique_ptr<SignInFlow> flow;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* stack = nullptr;
    std::vector<client::Credentials> sessions;
};

/// Takes the addresses the app hands to the desktop's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

TEST_F(LoginFlowView, WhatIsJellyfinOpensTheProjectsSite)
{
    WarningGuard warnings;
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    open();
    click(onPage("whatIsJellyfin"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl{QStringLiteral("https://jellyfin.org")}});
    EXPECT_EQ(depth(), 1);
}

TEST_F(LoginFlowView, TypingTheAddressAndTheAccountSignsIn)
{
    WarningGuard warnings;
    open();
    EXPECT_TRUE(pageType().startsWith("WelcomePage"));
    EXPECT_EQ(onPage("demoButton")->isVisible(), false);
    toServerPage();
    auto* next = onPage("continueButton");
    EXPECT_FALSE(next->isEnabled());
    EXPECT_DOUBLE_EQ(next->opacity(), 0.4) << "the style's disabled opacity";
    // A pasted address with its own scheme sets the menu and keeps the rest.
    typeInto(onPage("hostField"), server->url().toString());
    EXPECT_EQ(onPage("protocolMenu")->property("currentText").toString(), QStringLiteral("http://"));
    EXPECT_EQ(onPage("hostField")->property("text").toString(), server->url().authority());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_DOUBLE_EQ(next->opacity(), 1.0);
    QTest::keyClick(window.get(), Qt::Key_Return); // Return starts no check
    EXPECT_EQ(server->requests("/System/Info/Public").size(), 0u);
    click(next);
    ASSERT_TRUE(waitForDepth(3));
    EXPECT_EQ(onPage("credentialsTitle")->property("text").toString(), QStringLiteral("Sign in to 127.0.0.1"));
    EXPECT_TRUE(onPage("quickConnectSection")->isVisible());

    auto* signIn = onPage("signInButton");
    EXPECT_FALSE(signIn->isEnabled());
    typeInto(onPage("usernameField"), QStringLiteral("demo"));
    EXPECT_TRUE(signIn->isEnabled());
    typeInto(onPage("passwordField"), QStringLiteral("demo"));
    click(signIn);
    ASSERT_TRUE(waitForProperty(flow.get(), "finished", [&] { return flow->finished(); }));
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].serverUrl, server->url());
    EXPECT_EQ(settings->value(model::keys::username), QStringLiteral("demo"));
}

TEST_F(LoginFlowView, AWrongPasswordShowsTheAlertAndKeepsTheFields)
{
    WarningGuard warnings;
    open();
    toCredentialsPage(server->url().toString());
    typeInto(onPage("usernameField"), QStringLiteral("demo"));
    typeInto(onPage("passwordField"), QStringLiteral("nope"));
    click(onPage("signInButton"));
    auto* alert = find(page(), QStringLiteral("authenticationAlert"));
    ASSERT_TRUE(alert);
    ASSERT_TRUE(waitForProperty(alert, "opened", [&] { return alert->property("opened").toBool(); }));
    EXPECT_EQ(alert->property("title").toString(), QStringLiteral("Authentication error"));
    EXPECT_EQ(alert->property("message").toString(), QStringLiteral("No user found with matching credentials"));
    QTest::keyClick(window.get(), Qt::Key_Escape); // closes the alert, not the page
    ASSERT_TRUE(waitForProperty(alert, "visible", [&] { return !alert->property("visible").toBool(); }));
    EXPECT_EQ(depth(), 3);
    EXPECT_EQ(onPage("usernameField")->property("text").toString(), QStringLiteral("demo"));
    EXPECT_EQ(onPage("passwordField")->property("text").toString(), QStringLiteral("nope"));
    EXPECT_TRUE(sessions.empty());

    // Back by Escape and Alt+Left; the server page keeps its address.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitForDepth(2));
    EXPECT_EQ(onPage("hostField")->property("text").toString(), server->url().authority());
    EXPECT_TRUE(onPage("continueButton")->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(waitForDepth(1));
    EXPECT_TRUE(pageType().startsWith("WelcomePage"));
}

TEST_F(LoginFlowView, AnUnreachableServerShowsNetworkError)
{
    WarningGuard warnings;
    open();
    toServerPage();
    server->control("/__control/fault", {{"path", "^/System/Info/Public$"}, {"status", 200}, {"body", "<html></html>"}});
    typeInto(onPage("hostField"), server->url().authority());
    click(onPage("protocolMenu"));
    auto* menu = onPage("protocolMenu");
    QTest::keyClick(window.get(), Qt::Key_Escape); // the menu opens and closes without a change
    EXPECT_EQ(menu->property("currentText").toString(), QStringLiteral("https://"));
    // The test server speaks http: choose it from the menu.
    QMetaObject::invokeMethod(menu, "incrementCurrentIndex");
    EXPECT_EQ(menu->property("currentText").toString(), QStringLiteral("http://"));
    QMetaObject::invokeMethod(menu, "activated", Q_ARG(int, 1));
    click(onPage("continueButton"));
    auto* alert = find(page(), QStringLiteral("networkAlert"));
    ASSERT_TRUE(waitForProperty(alert, "opened", [&] { return alert->property("opened").toBool(); }));
    EXPECT_EQ(alert->property("title").toString(), QStringLiteral("Network error"));
    EXPECT_EQ(depth(), 2);
}

TEST_F(LoginFlowView, QuickConnectApprovedElsewhereSignsIn)
{
    WarningGuard warnings;
    open();
    toCredentialsPage(server->url().toString());
    auto* code = onPage("quickConnectCode");
    ASSERT_TRUE(waitForProperty(code, "visible", [&] { return code->isVisible(); }));
    const QString shown = page()->property("quickConnect").value<QObject*>()->property("code").toString();
    ASSERT_EQ(shown.size(), 6);
    server->control("/__control/quickconnect/authorize", {{"code", shown}});
    ASSERT_TRUE(waitForProperty(flow.get(), "finished", [&] { return flow->finished(); }));
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].serverUrl, server->url());
}

TEST_F(LoginFlowView, AnExpiredCodeOffersANewOne)
{
    WarningGuard warnings;
    open();
    toCredentialsPage(server->url().toString());
    auto* quick = page()->property("quickConnect").value<QuickConnectController*>();
    ASSERT_TRUE(waitFor(quick, SIGNAL(polled()), [&] { return quick->statusRequests() >= 1; }));
    const QString first = quick->code();
    server->control("/__control/quickconnect/expire");
    auto* again = onPage("newCodeButton");
    ASSERT_TRUE(waitFor(quick, SIGNAL(changed()), [&] { return quick->expired(); }));
    ASSERT_TRUE(waitForProperty(again, "visible", [&] { return again->isVisible(); }));
    EXPECT_FALSE(onPage("quickConnectCode")->isVisible());
    click(again);
    ASSERT_TRUE(waitFor(quick, SIGNAL(changed()), [&] { return !quick->expired() && quick->code() != first; }));
}

TEST_F(LoginFlowView, LeavingTheCredentialsPageStopsQuickConnect)
{
    WarningGuard warnings;
    open();
    toCredentialsPage(server->url().toString());
    auto* quick = page()->property("quickConnect").value<QuickConnectController*>();
    ASSERT_TRUE(quick);
    ASSERT_TRUE(waitFor(quick, SIGNAL(polled()), [&] { return quick->statusRequests() >= 1; }));
    click(findIn(window->contentItem(), QStringLiteral("backButton")));
    ASSERT_TRUE(waitForDepth(2));
    EXPECT_FALSE(quick->running());
    EXPECT_FALSE(quick->timerArmed());
}

TEST_F(LoginFlowView, TheDemoButtonSignsIn)
{
    WarningGuard warnings;
    open(server->url());
    auto* demo = onPage("demoButton");
    ASSERT_TRUE(demo->isVisible());
    click(demo);
    ASSERT_TRUE(waitForProperty(flow.get(), "finished", [&] { return flow->finished(); }));
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(depth(), 1);
}

TEST_F(LoginFlowView, TheButtonsAreTheStylesPrimaryAndSecondaryInBothSchemes)
{
    WarningGuard warnings;
    struct Case {
        const char* button;
        const char* fill; // roles of the button's own palette
        const char* ink;
    };
    const Case cases[] = {{"continueButton", "highlight", "highlightedText"}, {"demoButton", "button", "buttonText"}};
    for (const bool dark : {false, true}) {
        open(server->url(), dark);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.button << (dark ? " dark" : " light"));
            auto* button = onPage(c.button);
            ASSERT_TRUE(button);
            const auto* palette = button->property("palette").value<QObject*>();
            ASSERT_TRUE(palette);
            const auto* background = button->property("background").value<QQuickItem*>();
            EXPECT_EQ(background->property("color").value<QColor>(), palette->property(c.fill).value<QColor>());
            auto* label = button->property("contentItem").value<QQuickItem*>()->childItems().at(0);
            EXPECT_EQ(label->property("color").value<QColor>(), palette->property(c.ink).value<QColor>());
            EXPECT_DOUBLE_EQ(background->property("radius").toDouble(), 6.0) << "the style's button shape, not a pill";
        }
        // A click on Continue goes on to the server page.
        click(onPage("continueButton"));
        ASSERT_TRUE(waitForDepth(2));
        TearDown();
    }
}

TEST_F(LoginFlowView, TheWelcomeContentStaysWithinItsWidth)
{
    WarningGuard warnings;
    open(server->url());
    auto* button = onPage("continueButton");
    EXPECT_DOUBLE_EQ(button->width(), 600.0);
    EXPECT_DOUBLE_EQ(button->mapToScene({0, 0}).x(), 100.0);
    window->setWidth(500);
    ASSERT_TRUE(waitForProperty(button, "width", [&] { return button->width() < 600; }));
    EXPECT_DOUBLE_EQ(button->width(), 460.0);
    EXPECT_DOUBLE_EQ(onPage("demoButton")->width(), 460.0);
}

#include "LoginFlowViewTests.moc"

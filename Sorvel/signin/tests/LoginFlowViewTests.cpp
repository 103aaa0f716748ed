// The sign-in pages in a window, driven by clicks and typed keys against the test server.

#include "testing/QuickTestHelpers.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/signin/CredentialsController.h"
#include "Sorvel/signin/QuickConnectController.h"
#include "Sorvel/signin/SignInFlow.h"
#include "testing/TestServerProcess.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QIcon>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

// Refers to the static plugin's class, so that the linker keeps it and the QML import can be
// resolved.
Q_IMPORT_QML_PLUGIN(Sorvel_SignInPlugin)
Q_IMPORT_QML_PLUGIN(Sorvel_ShellPlugin)

using namespace sorvel;
using namespace sorvel::signin;
using namespace sorvel::testing::quick;
using sorvel::testing::TestServerProcess;

namespace {

// LoginFlow fills a window of 800 by 600, so the layout test can expect its centre at 400, 300.
// The palette is set here for both schemes, which keeps these colours independent of the desktop's
// theme.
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

// Runs the flow and its QML pages against a server process started anew for each test. SetUp()
// makes the server and the settings; the test then calls open() itself, because it chooses the
// demo address and the colour scheme. The callback given to the flow just records the credentials,
// so the size of sessions is the number of completed sign-ins.
class LoginFlowView : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt Quick Controls takes its style when the first control is loaded, so it has to be
        // chosen before any test opens a window.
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
        // The flow is made before the window, whose required property needs it, and takes the
        // place of the application's callback with one that only records.
        flow = std::make_unique<SignInFlow>(
            *settings, [this](const client::Credentials& c) { sessions.push_back(c); }, demo);
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component{engine.get()};
        component.setData(kHost, QUrl{QStringLiteral("qrc:/tests/Host.qml")});
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // A required property must have its value at creation. Setting flow afterwards would be
        // too late, as the object would not be created.
        window.reset(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
            {{QStringLiteral("flow"), QVariant::fromValue<QObject*>(flow.get())}, {QStringLiteral("dark"), dark}})));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        // Clicks and keys need a window that is on screen. The minute is an upper limit; the wait
        // ends as soon as the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 60'000));
        stack = findIn(window->contentItem(), QStringLiteral("loginStack"));
        ASSERT_TRUE(stack);
    }

    void TearDown() override
    {
        // The order matters: the window's items use the engine and bind to the flow, so the window
        // goes first and the flow last.
        window.reset();
        engine.reset();
        flow.reset();
    }

    // Read again at each call, since every push or pop changes currentItem. A pointer kept from an
    // earlier call still means the earlier page.
    QQuickItem* page() const { return stack->property("currentItem").value<QQuickItem*>(); }
    // The class name of a type written in QML has a generated suffix after the type's own name,
    // which is why the tests compare it with startsWith().
    QString pageType() const { return QString::fromLatin1(page()->metaObject()->className()); }
    int depth() const { return stack->property("depth").toInt(); }
    bool settled() const { return !stack->property("busy").toBool(); }
    /// Waits until the stack shows `depth` pages and no transition runs.
    bool waitForDepth(int wanted)
    {
        // The depth can be right while the transition is still moving the pages, and a click could
        // then miss its button. Both conditions have to hold together.
        return waitFor(stack, SIGNAL(busyChanged()), [&] { return depth() == wanted && settled(); });
    }
    // Searches the current page alone. The welcome and the server page both have a continueButton,
    // and both are in the stack at depth 2.
    QQuickItem* onPage(const char* name) const { return findIn(page(), QString::fromLatin1(name)); }

    // Starts from the welcome page. A failed ASSERT in a helper like this one ends the helper and
    // marks the test as failed, but the calling test goes on.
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

    // Declared before settings, so the folder is removed only after the settings object that uses
    // a file in it.
    QTemporaryDir dir;
    std::unique_ptr<TestServerProcess> server;
    std::unique_ptr<model::Settings> settings;
    std::unique_ptr<SignInFlow> flow;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    // Belongs to the window, so it is not valid between TearDown() and the next open().
    QQuickItem* stack = nullptr;
    std::vector<client::Credentials> sessions;
};

/// Takes the addresses the app hands to the desktop's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this slot by its name, "open", so a rename here must be repeated in
    // the setUrlHandler() call.
    void open(const QUrl& url) { opened << url; }
};

} // namespace

TEST_F(LoginFlowView, WhatIsJellyfinOpensTheProjectsSite)
{
    WarningGuard warnings;
    UrlCatcher catcher;
    // Takes the https addresses away from the real browser. The handler is removed again before
    // catcher goes out of scope, because QDesktopServices does not own it.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    open();
    click(onPage("whatIsJellyfin"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // This is the default of SORVEL_JELLYFIN_SITE; a build that defines another address needs
    // another value here.
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl{QStringLiteral("https://jellyfin.org")}});
    EXPECT_EQ(depth(), 1);
}

TEST_F(LoginFlowView, TypingTheAddressAndTheAccountSignsIn)
{
    WarningGuard warnings;
    open();
    EXPECT_TRUE(pageType().startsWith("WelcomePage"));
    // open() got no demo address, so demoAvailable is false and the button is not offered.
    EXPECT_EQ(onPage("demoButton")->isVisible(), false);
    toServerPage();
    auto* next = onPage("continueButton");
    // Without a host there is no URL, so canContinue is false.
    EXPECT_FALSE(next->isEnabled());
    EXPECT_DOUBLE_EQ(next->opacity(), 0.4) << "the style's disabled opacity";
    // A pasted address with its own scheme sets the menu and keeps the rest.
    typeInto(onPage("hostField"), server->url().toString());
    EXPECT_EQ(onPage("protocolMenu")->property("currentText").toString(), QStringLiteral("http://"));
    EXPECT_EQ(onPage("hostField")->property("text").toString(), server->url().authority());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_DOUBLE_EQ(next->opacity(), 1.0);
    QTest::keyClick(window.get(), Qt::Key_Return); // Return starts no check
    // Has to be asked before the click below, which sends the first proper request to this path.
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
    // complete() emits finishedChanged before it calls the callback. It runs to its end before
    // control comes back to the test, so the session is already recorded here.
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
    // A Qt Quick Controls popup is opened only after its enter transition, and stays visible until
    // its exit transition is over. Waiting for these two states means that the next key meets a
    // popup at rest.
    ASSERT_TRUE(waitForProperty(alert, "opened", [&] { return alert->property("opened").toBool(); }));
    EXPECT_EQ(alert->property("title").toString(), QStringLiteral("Authentication error"));
    EXPECT_EQ(alert->property("message").toString(), QStringLiteral("No user found with matching credentials"));
    QTest::keyClick(window.get(), Qt::Key_Escape); // closes the alert, not the page
    ASSERT_TRUE(waitForProperty(alert, "visible", [&] { return !alert->property("visible").toBool(); }));
    EXPECT_EQ(depth(), 3);
    // A failed sign-in must not cost the user what was typed, so both fields are compared with the
    // input.
    EXPECT_EQ(onPage("usernameField")->property("text").toString(), QStringLiteral("demo"));
    EXPECT_EQ(onPage("passwordField")->property("text").toString(), QStringLiteral("nope"));
    EXPECT_TRUE(sessions.empty());

    // Back by Escape and Alt+Left; the server page keeps its address.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // With the alert gone, the same key now reaches the page and goes back one step.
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
    // The server does answer here, with status 200 but an HTML page in place of its public
    // information. The check therefore fails on the content of the reply, not on the connection.
    // The fault must be in place before Continue is clicked.
    server->control("/__control/fault", {{"path", "^/System/Info/Public$"}, {"status", 200}, {"body", "<html></html>"}});
    // Host and port without a scheme, so the menu keeps its https and the test has to change it by
    // hand.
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
    // "OK" is the style's default button: Return dismisses the alert and keeps the page and its address.
    auto* ok = findIn(alert, QStringLiteral("acceptButton"));
    ASSERT_TRUE(ok && ok->isVisible());
    EXPECT_EQ(ok->property("text").toString(), QStringLiteral("OK"));
    EXPECT_FALSE(findIn(alert, QStringLiteral("rejectButton"))->isVisible()) << "one button only";
    QTest::keyClick(window.get(), Qt::Key_Return);
    // Return reached the alert's button. Had it gone to the page, the alert would still be open
    // and this wait would fail.
    ASSERT_TRUE(waitForProperty(alert, "visible", [&] { return !alert->property("visible").toBool(); }));
    EXPECT_EQ(depth(), 2);
    EXPECT_EQ(onPage("hostField")->property("text").toString(), server->url().authority());
}

TEST_F(LoginFlowView, QuickConnectApprovedElsewhereSignsIn)
{
    WarningGuard warnings;
    open();
    toCredentialsPage(server->url().toString());
    auto* code = onPage("quickConnectCode");
    // The page is there before its code, which has to be fetched from the server first.
    ASSERT_TRUE(waitForProperty(code, "visible", [&] { return code->isVisible(); }));
    const QString shown = page()->property("quickConnect").value<QObject*>()->property("code").toString();
    ASSERT_EQ(shown.size(), 6);
    // Plays the part of the other device. The page is not told directly; it learns of the approval
    // when it next asks the server for the status.
    server->control("/__control/quickconnect/authorize", {{"code", shown}});
    ASSERT_TRUE(waitForProperty(flow.get(), "finished", [&] { return flow->finished(); }));
    // No name or password was typed, so this session can only come from Quick Connect.
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].serverUrl, server->url());
}

TEST_F(LoginFlowView, AnExpiredCodeOffersANewOne)
{
    WarningGuard warnings;
    open();
    toCredentialsPage(server->url().toString());
    auto* quick = page()->property("quickConnect").value<QuickConnectController*>();
    // Waits for one status request, so that the code is known to be in use and polled before the
    // server lets it expire.
    ASSERT_TRUE(waitFor(quick, SIGNAL(polled()), [&] { return quick->statusRequests() >= 1; }));
    const QString first = quick->code();
    server->control("/__control/quickconnect/expire");
    auto* again = onPage("newCodeButton");
    ASSERT_TRUE(waitFor(quick, SIGNAL(changed()), [&] { return quick->expired(); }));
    ASSERT_TRUE(waitForProperty(again, "visible", [&] { return again->isVisible(); }));
    EXPECT_FALSE(onPage("quickConnectCode")->isVisible());
    click(again);
    // A cleared expired flag alone could be seen before the new code has arrived, so the code must
    // also differ from the first one.
    ASSERT_TRUE(waitFor(quick, SIGNAL(changed()), [&] { return !quick->expired() && quick->code() != first; }));
}

TEST_F(LoginFlowView, LeavingTheCredentialsPageStopsQuickConnect)
{
    WarningGuard warnings;
    open();
    toCredentialsPage(server->url().toString());
    auto* quick = page()->property("quickConnect").value<QuickConnectController*>();
    ASSERT_TRUE(quick);
    // Polling has to be under way first; otherwise the checks below would also pass for a
    // controller that never started.
    ASSERT_TRUE(waitFor(quick, SIGNAL(polled()), [&] { return quick->statusRequests() >= 1; }));
    click(onPage("backButton"));
    ASSERT_TRUE(waitForDepth(2));
    EXPECT_FALSE(quick->running());
    EXPECT_FALSE(quick->timerArmed());
}

TEST_F(LoginFlowView, TheDemoButtonSignsIn)
{
    WarningGuard warnings;
    // Giving the flow a demo address is what makes the button visible. tryDemo() fills in the
    // account itself, so one click covers both the server check and the sign-in.
    open(server->url());
    auto* demo = onPage("demoButton");
    ASSERT_TRUE(demo->isVisible());
    click(demo);
    ASSERT_TRUE(waitForProperty(flow.get(), "finished", [&] { return flow->finished(); }));
    ASSERT_EQ(sessions.size(), 1u);
    // The demo uses the flow's own controllers and pushes no page, so the welcome page is still
    // the only one.
    EXPECT_EQ(depth(), 1);
}

TEST_F(LoginFlowView, TheButtonsAreTheStylesPrimaryAndSecondaryInBothSchemes)
{
    WarningGuard warnings;
    // Holds the names of palette roles and not colours. The expected values are read from each
    // button's own palette, so one table serves the light and the dark scheme.
    struct Case {
        const char* button;
        const char* fill; // roles of the button's own palette
        const char* ink;
    };
    const Case cases[] = {{"continueButton", "highlight", "highlightedText"}, {"demoButton", "button", "buttonText"}};
    for (const bool dark : {false, true}) {
        // The demo address is needed in both rounds, because demoButton is one of the cases and is
        // hidden without it.
        open(server->url(), dark);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.button << (dark ? " dark" : " light"));
            auto* button = onPage(c.button);
            ASSERT_TRUE(button);
            const auto* palette = button->property("palette").value<QObject*>();
            ASSERT_TRUE(palette);
            const auto* background = button->property("background").value<QQuickItem*>();
            EXPECT_EQ(background->property("color").value<QColor>(), palette->property(c.fill).value<QColor>());
            // The label is the first child of the button's content item, so a change in the order
            // of those children breaks this lookup.
            auto* label = button->property("contentItem").value<QQuickItem*>()->childItems().at(0);
            EXPECT_EQ(label->property("color").value<QColor>(), palette->property(c.ink).value<QColor>());
            EXPECT_DOUBLE_EQ(background->property("radius").toDouble(), 6.0) << "the style's button shape, not a pill";
        }
        // A click on Continue goes on to the server page.
        click(onPage("continueButton"));
        ASSERT_TRUE(waitForDepth(2));
        // Makes room for the next open(). The framework calls TearDown() once more after the test,
        // which then only resets empty pointers.
        TearDown();
    }
}

namespace {

/// `item`'s box in the window's coordinates.
QRectF sceneBox(const QQuickItem* item) { return item->mapRectToScene(QRectF{0, 0, item->width(), item->height()}); }

/// The visible items of a column layout, top to bottom.
QList<QQuickItem*> shownChildren(QQuickItem* column)
{
    // Items without height are left out because they would split a gap: a hole of 40 with an empty
    // item in its middle would pass as 20 and 20. The order is that of childItems(), which the
    // caller takes as top to bottom.
    QList<QQuickItem*> shown;
    for (QQuickItem* child : column->childItems())
        if (child->isVisible() && child->height() > 0)
            shown << child;
    return shown;
}

} // namespace

TEST_F(LoginFlowView, EveryStepIsOneCentredColumnWithTheStylesButtons)
{
    WarningGuard warnings;
    open(server->url());
    // The welcome's buttons at the steps' button width; a form's Continue as wide as its fields.
    struct Step {
        // The start of the page's type name. The loop also uses it to decide how to get to the
        // page.
        const char* page;
        std::vector<const char*> buttons;
        bool back;
        double buttonWidth;
    };
    // The order of the rows is the order of the pages: each round walks on from the page where the
    // previous one ended.
    const Step steps[] = {{"WelcomePage", {"continueButton", "demoButton"}, false, 260},
                          {"ServerPage", {"continueButton"}, true, 380},
                          {"CredentialsPage", {"signInButton"}, true, 380}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.page);
        if (QLatin1String(step.page) == QLatin1String("ServerPage")) {
            toServerPage();
            typeInto(onPage("hostField"), server->url().toString());
        } else if (QLatin1String(step.page) == QLatin1String("CredentialsPage")) {
            click(onPage("continueButton"));
            ASSERT_TRUE(waitForDepth(3));
            auto* code = onPage("quickConnectCode");
            // The code's arrival can change the column's height and so its position, so nothing is
            // measured until it is shown.
            ASSERT_TRUE(waitForProperty(code, "visible", [&] { return code->isVisible(); }));
        }
        ASSERT_TRUE(pageType().startsWith(step.page));
        auto* column = onPage("onboardingColumn");
        ASSERT_TRUE(column);
        const QRectF box = sceneBox(column);
        // One width for every step, centred both ways in the 800 × 600 flow.
        EXPECT_DOUBLE_EQ(box.width(), 380.0);
        EXPECT_NEAR(box.center().x(), 400.0, 0.5);
        EXPECT_NEAR(box.center().y(), 300.0, 0.5);
        // No hole inside it: its items follow each other by at most the style's margin.
        const auto shown = shownChildren(column);
        // Starts at 1, as each item is compared with the one above it. A bottom edge at 100 and
        // the next top edge at 124 give 24, which is just allowed.
        for (qsizetype i = 1; i < shown.size(); ++i)
            EXPECT_LE(sceneBox(shown[i]).top() - sceneBox(shown[i - 1]).bottom(), 24.0) << i;
        // One icon size, without a tile.
        QQuickItem* icon = nullptr;
        // The icon is recognised by its shape: the first shown child whose width equals its
        // height. A square item placed above it would be taken instead.
        for (QQuickItem* child : shown)
            if (child->width() == child->height() && child->width() > 0 && !icon)
                icon = child;
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->size(), QSizeF(48, 48));
        EXPECT_NEAR(sceneBox(icon).center().x(), 400.0, 0.5);
        for (const char* name : step.buttons) {
            SCOPED_TRACE(name);
            auto* button = onPage(name);
            ASSERT_TRUE(button && button->isVisible());
            // The width comes from the step's row, 260 on the welcome page and 380 on the forms,
            // while the height is 32 on every page.
            EXPECT_EQ(button->size(), QSizeF(step.buttonWidth, 32)) << "the style's button height";
            EXPECT_NEAR(sceneBox(button).center().x(), 400.0, 0.5);
        }
        // Back stands just over the column's top left, its arrow at the column's edge.
        auto* back = onPage("backButton");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->isVisible(), step.back);
        if (step.back) {
            const QRectF backBox = sceneBox(back);
            // The arrow is inset by the button's left padding. The column starts at (800 - 380) /
            // 2 = 210, so a padding of 8 would put the button's own edge at 202.
            EXPECT_NEAR(backBox.left() + back->property("leftPadding").toDouble(), box.left(), 0.5);
            EXPECT_NEAR(box.top() - backBox.bottom(), 24.0, 0.5);
        }
    }
    // A narrow window narrows the column, with the margins kept.
    window->setWidth(400);
    auto* column = onPage("onboardingColumn");
    // The layout follows the resize with a delay, so the test waits until the column has left its
    // full width of 380.
    ASSERT_TRUE(waitForProperty(column, "width", [&] { return column->width() < 380; }));
    // 400 less a margin of 24 on each side gives 352.
    EXPECT_DOUBLE_EQ(column->width(), 352.0);
}

TEST_F(LoginFlowView, TheFieldsAreTheStylesLabelledAtTheirLeftEdge)
{
    WarningGuard warnings;
    open();
    toServerPage();
    // The field's own look: 32 high, the button radius, an edge while it has no keyboard.
    auto fieldLook = [](QQuickItem* field) {
        SCOPED_TRACE(field->objectName().toStdString());
        EXPECT_DOUBLE_EQ(field->height(), 32.0);
        auto* background = field->property("background").value<QQuickItem*>();
        // Leaves the lambda when there is no background, before the pointer is used below. This
        // form of ASSERT needs a function that returns void.
        ASSERT_TRUE(background);
        EXPECT_DOUBLE_EQ(background->property("radius").toDouble(), 6.0);
        EXPECT_EQ(background->property("border").value<QObject*>()->property("width").toInt(), 1);
    };
    auto* host = onPage("hostField");
    fieldLook(host);
    // The protocol menu sits inside the field, parted from the host's text by a rule.
    auto* menu = onPage("protocolMenu");
    auto* rule = onPage("protocolRule");
    ASSERT_TRUE(menu && rule);
    EXPECT_TRUE(rule->isVisible());
    const QRectF fieldBox = sceneBox(host);
    // Both boxes are in window coordinates, so they can be compared although the items may have
    // different parents.
    EXPECT_TRUE(fieldBox.contains(sceneBox(menu))) << "the menu is part of the field";
    EXPECT_GE(sceneBox(rule).left(), sceneBox(menu).right() - 0.5);
    // The field's left padding has to cover the menu and the rule, so that the host's text begins
    // to the right of both.
    EXPECT_LT(sceneBox(rule).right(), fieldBox.left() + host->property("leftPadding").toDouble());
    auto* label = onPage("serverUrlLabel");
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("Server URL"));
    EXPECT_DOUBLE_EQ(sceneBox(label).left(), fieldBox.left());
    // The label stands above the field: its bottom edge may be at most 8 away from the field's top
    // edge.
    EXPECT_LE(fieldBox.top() - sceneBox(label).bottom(), 8.0);

    typeInto(host, server->url().toString());
    click(onPage("continueButton"));
    ASSERT_TRUE(waitForDepth(3));
    struct Labelled {
        const char* field;
        const char* label;
        const char* text;
    };
    // Each row ties a field to its label and the label's text, so both fields go through the same
    // checks as the host field.
    const Labelled fields[] = {{"usernameField", "usernameLabel", "Username"}, {"passwordField", "passwordLabel", "Password"}};
    for (const Labelled& f : fields) {
        SCOPED_TRACE(f.field);
        auto* field = onPage(f.field);
        auto* fieldLabel = onPage(f.label);
        ASSERT_TRUE(field && fieldLabel);
        fieldLook(field);
        EXPECT_EQ(fieldLabel->property("text").toString(), QString::fromLatin1(f.text));
        EXPECT_DOUBLE_EQ(sceneBox(fieldLabel).left(), sceneBox(field).left());
        EXPECT_LE(sceneBox(field).top() - sceneBox(fieldLabel).bottom(), 8.0);
        EXPECT_DOUBLE_EQ(sceneBox(field).width(), 380.0);
    }
    // Return in a field runs nothing: only the button signs in.
    typeInto(onPage("usernameField"), QStringLiteral("demo"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(server->requests("/Users/AuthenticateByName").size(), 0u);
    // A sign-in that has just begun might not be in the server's record yet, so the controller is
    // asked as well.
    EXPECT_FALSE(page()->property("controller").value<CredentialsController*>()->checking());
}

TEST_F(LoginFlowView, TheQuickConnectCodeComesWithItsInstructionAndCopies)
{
    WarningGuard warnings;
    open();
    toCredentialsPage(server->url().toString());
    auto* quick = page()->property("quickConnect").value<QuickConnectController*>();
    auto* code = onPage("quickConnectCode");
    ASSERT_TRUE(waitForProperty(code, "visible", [&] { return code->isVisible(); }));
    auto* hint = onPage("quickConnectHint");
    ASSERT_TRUE(hint && hint->isVisible());
    EXPECT_EQ(hint->property("text").toString(), QStringLiteral("Enter this code in Quick Connect in a signed-in Jellyfin app."));
    auto* copy = onPage("copyCodeButton");
    ASSERT_TRUE(copy && copy->isVisible());
    EXPECT_EQ(copy->property("text").toString(), QStringLiteral("Copy code"));
    // Emptied first, so that a code left on the clipboard earlier cannot make the comparison below
    // pass.
    QGuiApplication::clipboard()->clear();
    click(copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), quick->code());
    // The controller's flag and the button's text are both checked, since the text is what tells
    // the user that the copy was made.
    EXPECT_TRUE(quick->copied());
    EXPECT_EQ(copy->property("text").toString(), QStringLiteral("Copied"));
    // A new code is not the copied one: the button offers to copy again.
    const QString first = quick->code();
    server->control("/__control/quickconnect/expire");
    ASSERT_TRUE(waitFor(quick, SIGNAL(changed()), [&] { return quick->expired(); }));
    // The page is still the same one, so hint and copy remain valid and show the state after the
    // expiry.
    EXPECT_FALSE(hint->isVisible()) << "no instruction for an expired code";
    click(onPage("newCodeButton"));
    ASSERT_TRUE(waitFor(quick, SIGNAL(changed()), [&] { return !quick->expired() && quick->code() != first; }));
    // The clipboard still holds the first code here, so "Copied" would be wrong for the code now
    // on show.
    EXPECT_FALSE(quick->copied());
    EXPECT_EQ(copy->property("text").toString(), QStringLiteral("Copy code"));
}

#include "LoginFlowViewTests.moc"

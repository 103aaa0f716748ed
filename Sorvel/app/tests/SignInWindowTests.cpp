// The sign-in pages and the settings panes in the real window, driven by typed keys and clicks against
// the test server.

#include "testing/window/WindowFixture.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/session/SessionKeys.h"

using namespace sorvel;
using namespace sorvel::app::testing;

namespace {

// The tests start with openSignedOut(), which fills `stack`. After that, helpers look controls up
// on whichever page is on top at the moment of the call, so the same object name can be used on
// page after page as long as waitForDepth() has passed in between.
class SignInWindowTest : public WindowFixture {
protected:
    // Brings the window up with no account and keeps the login stack for the other helpers. The
    // stack is looked up after the sign-in content has appeared, since page(), onPage() and
    // waitForDepth() read it without a null check.
    void openSignedOut()
    {
        open();
        start();
        ASSERT_TRUE(waitForContent("signInHost"));
        stack = find("loginStack");
        ASSERT_TRUE(stack);
    }
    // Read afresh on each call: a pointer kept across a push would still name the page underneath.
    QQuickItem* page() const { return stack->property("currentItem").value<QQuickItem*>(); }
    QQuickItem* onPage(const char* name) const { return findItem(page(), QLatin1String(name)); }
    // Both conditions are needed: the depth can already count a new page while its transition
    // runs, and a click sent then could miss a control that is still moving. The check runs again
    // on busyChanged, so the end of the transition is what lets it pass.
    bool waitForDepth(int depth)
    {
        return waitUntil(stack, SIGNAL(busyChanged()),
                         [&] { return stack->property("depth").toInt() == depth && !stack->property("busy").toBool(); });
    }
    // Sends one key click per character to the window, which hands it to the item with the active
    // focus. The text has to be Latin-1, because toLatin1() turns any other character into 0.
    void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }
    // The focus is checked before typing because the keys go to the window, not to a named field;
    // without it the text could land in another control and fail much later.
    void typeInto(const char* field, const QString& text)
    {
        click(onPage(field));
        ASSERT_TRUE(onPage(field)->hasActiveFocus()) << field;
        type(text);
    }
    // Goes from the first page (depth 1) through the server page (depth 2) to the credentials page
    // (depth 3). Both clicks name "continueButton", but each finds the button of the page then on
    // top, so the wait for depth 2 must come before the host is typed.
    void toCredentials()
    {
        click(onPage("continueButton"));
        ASSERT_TRUE(waitForDepth(2));
        typeInto("hostField", server->url().toString());
        click(onPage("continueButton"));
        ASSERT_TRUE(waitForDepth(3));
    }

    /// The signed-in content with its first-sync gate, which shows the first-sync screen until the
    /// first full sync completes.
    bool reachesTheFirstSync() { return waitForContent("contentView") && find("gateLoader") && root->appState().sessionState(); }

    // Null until openSignedOut() has found it.
    QQuickItem* stack = nullptr;
};

} // namespace

TEST_F(SignInWindowTest, TypingTheAccountReachesTheFirstSync)
{
    openSignedOut();
    toCredentials();
    // The title holds the host alone, although the whole URL with its scheme was typed.
    EXPECT_EQ(onPage("credentialsTitle")->property("text").toString(), QStringLiteral("Sign in to 127.0.0.1"));
    typeInto("usernameField", QStringLiteral("demo"));
    typeInto("passwordField", QStringLiteral("demo"));
    click(onPage("signInButton"));
    ASSERT_TRUE(reachesTheFirstSync());
    // The session keeps the full server URL, and the typed username has also reached the settings.
    EXPECT_EQ(root->appState().sessionState()->client()->credentials().serverUrl, server->url());
    EXPECT_EQ(settings->value(model::keys::username), QStringLiteral("demo"));
}

// A form is one column: Continue as wide as its fields and flush with them, each field saying what it
// asks for while empty, the protocol picker as narrow as its entries.
TEST_F(SignInWindowTest, ContinueIsAsWideAsTheFieldsOnTheServerAndCredentialsPages)
{
    // Scene coordinates make edges comparable between items that have different parents.
    const auto box = [](QQuickItem* item) { return item->mapRectToScene(QRectF{0, 0, item->width(), item->height()}); };
    openSignedOut();
    // The steps of toCredentials() are taken one by one here, because the server page has to be
    // measured before it is left.
    click(onPage("continueButton"));
    ASSERT_TRUE(waitForDepth(2));
    QQuickItem* host = onPage("hostField");
    QQuickItem* next = onPage("continueButton");
    ASSERT_TRUE(host && next);
    EXPECT_EQ(box(next).left(), box(host).left());
    EXPECT_EQ(box(next).width(), box(host).width());
    QQuickItem* protocol = onPage("protocolMenu");
    ASSERT_TRUE(protocol);
    EXPECT_LE(protocol->width(), 96) << "not the style's 120 for eight characters";
    // The lower bound keeps the upper one honest: a picker narrow enough to cut off its entries
    // would pass the first check.
    EXPECT_GE(protocol->width(), protocol->property("implicitContentWidth").toDouble()) << "its entries whole";

    typeInto("hostField", server->url().toString());
    click(onPage("continueButton"));
    ASSERT_TRUE(waitForDepth(3));
    QQuickItem* signIn = onPage("signInButton");
    ASSERT_TRUE(signIn);
    const std::pair<const char*, QString> fields[] = {{"usernameField", QStringLiteral("Username")},
                                                      {"passwordField", QStringLiteral("Password")}};
    for (const auto& [name, placeholder] : fields) {
        QQuickItem* field = onPage(name);
        ASSERT_TRUE(field) << name;
        EXPECT_EQ(box(signIn).left(), box(field).left()) << name;
        EXPECT_EQ(box(signIn).width(), box(field).width()) << name;
        EXPECT_EQ(field->property("placeholderText").toString(), placeholder) << name;
    }
}

TEST_F(SignInWindowTest, AWrongPasswordShowsTheErrorAndKeepsTheFields)
{
    openSignedOut();
    toCredentials();
    typeInto("usernameField", QStringLiteral("demo"));
    typeInto("passwordField", QStringLiteral("wrong"));
    click(onPage("signInButton"));
    // findChild() follows QObject ownership rather than the tree of visual items, so it can find a
    // dialog that is not an item itself.
    QObject* dialog = page()->findChild<QObject*>(QStringLiteral("authenticationAlert"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil(dialog, SIGNAL(openedChanged()), [&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(dialog->property("message").toString(), QStringLiteral("No user found with matching credentials"));
    EXPECT_EQ(onPage("usernameField")->property("text").toString(), QStringLiteral("demo"));
    EXPECT_EQ(onPage("passwordField")->property("text").toString(), QStringLiteral("wrong"));
    // A refused sign-in must leave no session behind.
    EXPECT_EQ(root->appState().sessionState(), nullptr);
}

TEST_F(SignInWindowTest, AnApprovedQuickConnectCodeReachesTheFirstSync)
{
    openSignedOut();
    toCredentials();
    QObject* quick = page()->property("quickConnect").value<QObject*>();
    ASSERT_TRUE(quick);
    // The code arrives some time after the page shows, so the test waits for it to be non-empty
    // before approving that same code at the server. Nothing is clicked or typed afterwards: the
    // page has to notice the approval by itself.
    ASSERT_TRUE(waitUntil(quick, SIGNAL(changed()), [&] { return !quick->property("code").toString().isEmpty(); }));
    server->control(QStringLiteral("/__control/quickconnect/authorize"), {{"code", quick->property("code").toString()}});
    ASSERT_TRUE(reachesTheFirstSync());
}

TEST_F(SignInWindowTest, TheDemoButtonReachesTheFirstSync)
{
    // Set before the window opens and removed before the click, so the button has to work with the
    // address picked up by then, and later tests in this process do not inherit it.
    qputenv("SORVEL_DEMO_SERVER", server->url().toString().toUtf8());
    openSignedOut();
    qunsetenv("SORVEL_DEMO_SERVER");
    click(onPage("demoButton"));
    ASSERT_TRUE(reachesTheFirstSync());
}

// A server that hands out 20 tracks a page: the sync publishes its count every fifth page, 100 tracks
// apart, and a page held at the server keeps a count on screen while the test looks at it.
class FirstSyncCountsWindowTest : public WindowFixture {
protected:
    QStringList serverArguments() const override
    {
        // 300 tracks at 20 a page make 15 pages, starting at 0, 20 and so on up to 280.
        return {QStringLiteral("--tracks"),      QStringLiteral("300"), QStringLiteral("--albums"),        QStringLiteral("30"),
                QStringLiteral("--artists"),     QStringLiteral("10"),  QStringLiteral("--playlists"),     QStringLiteral("1"),
                QStringLiteral("--collections"), QStringLiteral("1"),   QStringLiteral("--page-size-cap"), QStringLiteral("20")};
    }
    /// Holds the track page that starts at `start` until the gate `name` opens.
    void holdTracksAt(int start, const char* name)
    {
        // The two alternatives accept the query parameters in either order. The `&` or end of
        // string after the number keeps a start of 120 from also matching 1200.
        server->control(
            QStringLiteral("/__control/fault"),
            {{"path", "Items"},
             {"query", QStringLiteral("IncludeItemTypes=Audio.*StartIndex=%1(&|$)|StartIndex=%1&.*IncludeItemTypes=Audio").arg(start)},
             {"hold", name}});
    }
};

TEST_F(FirstSyncCountsWindowTest, TheFirstSyncShowsTheTrackCountAsItAdvances)
{
    const QLocale before;
    // The expected texts are English, so the default locale is fixed before the window is created;
    // `before` holds the one to put back.
    QLocale::setDefault(QLocale{QLocale::English, QLocale::UnitedStates});
    // Both holds are in place before signing in, so the sync cannot run past them. Starts 0 to 80
    // give the first 100 tracks and 120 is the seventh page; starts up to 180 give 200 and 220 is
    // the twelfth. Each hold therefore falls after one published count and before the next.
    holdTracksAt(120, "first");
    holdTracksAt(220, "second");
    auto* gate = openSignedIn();
    ASSERT_TRUE(gate);
    QQuickItem* screen = find("firstSyncScreen");
    ASSERT_TRUE(screen);
    QQuickItem* bar = findItem(screen, QLatin1String("firstSyncProgress"));
    QQuickItem* step = findItem(screen, QLatin1String("firstSyncStep"));
    QQuickItem* count = findItem(screen, QLatin1String("firstSyncCount"));
    ASSERT_TRUE(bar && step && count);
    // What the screen shows whenever the stored step changes, until `wanted` shows.
    auto countReads = [&](const QString& wanted) {
        return waitUntil(gate, SIGNAL(syncTypeChanged()), [&] { return count->property("text").toString() == wanted; });
    };

    // Five pages in, the page after the next one is held: the count stands at 100 of 300.
    ASSERT_TRUE(countReads(QStringLiteral("100 of 300 tracks")));
    EXPECT_EQ(step->property("text").toString(), QStringLiteral("Syncing tracks"));
    EXPECT_FALSE(bar->property("indeterminate").toBool());
    EXPECT_NEAR(bar->property("value").toDouble(), 1.0 / 3, 1e-9);
    QQuickItem* fill = findItem(bar, QLatin1String("progressFill"));
    ASSERT_TRUE(fill && fill->isVisible());
    // The drawn bar is measured as well as its value; half a pixel is allowed for rounding.
    EXPECT_NEAR(fill->width(), bar->width() / 3, 0.5);
    EXPECT_FALSE(gate->completed());

    // While the library is set up every menu of the session is there and acts, the main view's too.
    const auto actingMenus = [&] {
        // Collects the titles of the menus enabled at the time of the call, so the same lambda
        // serves during and after the sync. The `&` that marks a mnemonic is dropped to compare
        // plain titles.
        QStringList titles;
        QObject* menus = menuBar();
        for (int i = 0; menus && i < menus->property("count").toInt(); ++i)
            if (QQuickItem* title = itemAt(menus, i); title->isEnabled())
                titles << title->property("text").toString().remove(u'&');
        return titles;
    };
    EXPECT_EQ(actingMenus(), menuTitles());
    // Checked by name too, since the comparison above would still hold if a menu were missing from
    // both lists.
    for (const char* name : {"View", "Controls", "Account"})
        EXPECT_TRUE(actingMenus().contains(QLatin1String(name))) << name;

    // Let the pages go: five pages on, the count and the bar have moved on together.
    server->control(QStringLiteral("/__control/gate/open"), {{"name", "first"}});
    // The second hold is still closed, so the count rests at 200 while the bar is measured.
    ASSERT_TRUE(countReads(QStringLiteral("200 of 300 tracks")));
    EXPECT_NEAR(bar->property("value").toDouble(), 2.0 / 3, 1e-9);
    EXPECT_NEAR(fill->width(), bar->width() * 2 / 3, 0.5);

    server->control(QStringLiteral("/__control/gate/open"), {{"name", "second"}});
    ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));
    EXPECT_EQ(actingMenus(), menuTitles()) << "and still once the library is set up";
    QLocale::setDefault(before);
}

TEST_F(SignInWindowTest, TheSettingsPanesComeInOrderAndCancelKeepsTheSession)
{
    // A completion time stored before the window opens stands for a first full sync already done.
    settings->setValue(session::keys::initialSyncCompletedAt, std::optional{QDateTime::currentDateTimeUtc()});
    open();
    signIn();
    start();
    ASSERT_TRUE(waitForContent("contentView"));
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    // The settings are a window of their own, so lookups and clicks below are given this window
    // instead of the main one.
    auto* settingsWindow = find<QQuickWindow>("settingsWindow");
    ASSERT_TRUE(settingsWindow);
    auto* panes = findIn(settingsWindow, "settingsPanes");
    QStringList order;
    for (QQuickItem* child : panes->childItems())
        order << child->objectName();
    EXPECT_EQ(order, (QStringList{"generalPane", "equalizerPane", "accountPane"}));

    // Maps the item's centre into the settings window's scene: an 80 by 30 item at (10, 20) is
    // clicked at (50, 35).
    auto clickIn = [&](QQuickItem* item) {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF{item->width() / 2, item->height() / 2});
        QTest::mouseClick(settingsWindow, Qt::LeftButton, {}, centre.toPoint());
    };
    clickIn(findIn(settingsWindow, "pane-account"));
    // Counted from zero, index 2 is "accountPane" in the order checked above.
    EXPECT_EQ(panes->property("currentIndex").toInt(), 2);
    clickIn(findIn(settingsWindow, "signOut"));
    auto* alert = settingsWindow->findChild<QObject*>(QStringLiteral("signOutAlert"));
    ASSERT_TRUE(alert);
    ASSERT_TRUE(waitUntil(alert, SIGNAL(openedChanged()), [&] { return alert->property("opened").toBool(); }));
    clickIn(findIn(settingsWindow, "cancelSignOut"));
    // Waiting until the alert is gone lets the cancel take effect before the session is looked at.
    ASSERT_TRUE(waitUntil(alert, SIGNAL(visibleChanged()), [&] { return !alert->property("visible").toBool(); }));
    EXPECT_NE(root->appState().sessionState(), nullptr);
    // The stored credentials must survive as well as the session in memory; waitFor() blocks until
    // the asynchronous load has finished.
    EXPECT_TRUE(QCoro::waitFor(client::CredentialStore{service}.load()).has_value());
}

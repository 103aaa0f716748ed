// The real window in the desktop's light or dark: a stand-in desktop portal on the test services' bus
// switches it live, a qt6ct configuration with a dark colour scheme makes it dark (that case runs under
// tests/with-qt6ct-dark.sh), and in each every visible text reads at 4.5:1 on what is drawn behind it.

#include "testing/window/ContrastWalk.h"
#include "testing/window/WindowFixture.h"

#include "Sorvel/nowplaying/LyricsTimeline.h"
#include "Sorvel/shell/tools/FakePortal.h"
#include "Sorvel/shell/ColorScheme.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/model/LibraryRequests.h"
#include "Sorvel/model/Store.h"

#include <QGuiApplication>
#include <QJSValue>
#include <QQmlListReference>
#include <QQuickItem>
#include <QUuid>

#include <algorithm>

using namespace sorvel;
using app::testing::ContrastWalk;
using app::testing::describe;
using nowplaying::LyricsTimeline;
using shell::ColorScheme;
using shell::tools::FakePortal;

namespace {

class ColorSchemeWindowTest : public app::testing::WindowFixture {
protected:
    QStringList serverArguments() const override { return {QStringLiteral("--demo")}; }

    void SetUp() override
    {
        WindowFixture::SetUp();
        // A portal name of this test's own: tests run side by side on one bus.
        portalService = QStringLiteral("dev.vanto.Sorvel.tests.Portal") + QUuid::createUuid().toString(QUuid::Id128);
        rootOptions.colorSchemePortal = {QDBusConnection::sessionBus(), portalService};
        rootOptions.lyricsLanguage = QStringLiteral("en");
    }

    ColorScheme& scheme() const { return *root->colorScheme(); }

    bool waitForScheme(bool dark, ColorScheme::Source source)
    {
        return waitUntil(&scheme(), SIGNAL(changed()), [&] { return scheme().dark() == dark && scheme().source() == source; });
    }

    /// Every role of `in`'s palette is the scheme's: no desktop colour beside one of ours.
    void expectSchemePalette(QQuickWindow* in) const
    {
        ASSERT_TRUE(in);
        auto* palette = in->property("palette").value<QObject*>();
        ASSERT_TRUE(palette);
        const QPalette expected = scheme().palette();
        for (const auto& [group, name] : {std::pair{QPalette::Active, "active"}, std::pair{QPalette::Disabled, "disabled"}}) {
            auto* colours = palette->property(name).value<QObject*>();
            ASSERT_TRUE(colours);
            for (const auto& [property, role] :
                 {std::pair{"window", QPalette::Window}, std::pair{"windowText", QPalette::WindowText},
                  std::pair{"base", QPalette::Base}, std::pair{"text", QPalette::Text}, std::pair{"button", QPalette::Button},
                  std::pair{"buttonText", QPalette::ButtonText}, std::pair{"highlight", QPalette::Highlight},
                  std::pair{"mid", QPalette::Mid}, std::pair{"placeholderText", QPalette::PlaceholderText}})
                EXPECT_EQ(colours->property(property).value<QColor>(), expected.color(group, role))
                    << in->objectName().toStdString() << " " << name << " " << property;
        }
        EXPECT_EQ(in->color(), expected.color(QPalette::Window)) << "the window's own colour";
    }

    /// Every visible text of `in` reads on its background; `least` texts at least were seen.
    void expectReadable(QQuickWindow* in, const char* screen, int least = 1)
    {
        ASSERT_TRUE(in);
        // The bindings that read the palette have run once the scene is drawn again.
        if (in->isVisible()) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(in));
        }
        ContrastWalk walk{in};
        const auto found = walk.run();
        EXPECT_TRUE(found.isEmpty()) << screen << (scheme().dark() ? " (dark)" : " (light)") << ":\n" << describe(found);
        EXPECT_GE(walk.texts(), least) << screen << ": the texts were seen";
    }

    /// Over white or black artwork under the window's material, the lyrics' lines sung and to come and
    /// the translations keep 4.5:1.
    void expectReadableLyricsLines(QQuickWindow* lyrics)
    {
        QQuickItem* list = findIn<QQuickItem>(lyrics, "lyricsContent");
        QQuickItem* material = findIn<QQuickItem>(lyrics, "lyricsMaterial");
        ASSERT_TRUE(list && material);
        const double cover = material->property("color").value<QColor>().alphaF();
        const auto drawnAt = [&](double lineOpacity) {
            QVariant shown;
            EXPECT_TRUE(QMetaObject::invokeMethod(list, "emphasis", Q_RETURN_ARG(QVariant, shown), Q_ARG(QVariant, lineOpacity)));
            return shown.toDouble();
        };
        const double coming = drawnAt(LyricsTimeline::kComingOpacity), sung = drawnAt(LyricsTimeline::kSungOpacity);
        const double translation = list->property("translationOpacity").toDouble();
        ASSERT_LT(coming, sung) << "the lines to come step back furthest";
        ASSERT_LT(sung, 1.0);
        ASSERT_GT(translation, 0.0);
        const QPalette p = scheme().palette();
        for (const QColor artwork : {QColor{Qt::white}, QColor{Qt::black}}) {
            SCOPED_TRACE("over " + artwork.name().toStdString());
            const QColor background = ColorScheme::blend(p.color(QPalette::Window), cover, artwork);
            const auto contrastAt = [&](double opacity) {
                return ColorScheme::contrast(ColorScheme::blend(p.color(QPalette::WindowText), opacity, background), background);
            };
            EXPECT_GE(contrastAt(coming), 4.5) << "to come";
            EXPECT_GE(contrastAt(translation), 4.5) << "a translation";
            EXPECT_GE(contrastAt(sung), 4.5) << "sung";
        }
    }

    /// With nothing playing the bar's times ("0:00") are disabled, and still read on the bar.
    void expectIdleTimesRead()
    {
        for (const char* name : {"elapsedLabel", "totalLabel"}) {
            QQuickItem* label = find(name);
            ASSERT_TRUE(label) << name;
            double opacity = 1.0;
            for (QQuickItem* each = label; each; each = each->parentItem())
                opacity *= each->opacity();
            const QColor surface = window->color();
            const QColor shown = ColorScheme::blend(label->property("color").value<QColor>(), opacity, surface);
            EXPECT_GE(ColorScheme::contrast(shown, surface), 4.5) << name << " " << shown.name().toStdString();
        }
    }

    /// A switch reads in both states: its track on the window and its knob on the track keep 3:1 (what a
    /// control needs beside text's 4.5:1).
    void expectSwitchReadsOnAndOff(QQuickWindow* in, const char* name)
    {
        QQuickItem* control = findIn<QQuickItem>(in, name);
        ASSERT_TRUE(control) << name;
        QQuickItem* track = findItem(control, QLatin1String("track"));
        QQuickItem* knob = findItem(control, QLatin1String("knob"));
        ASSERT_TRUE(track && knob);
        const QColor surface = in->color();
        for (int turn = 0; turn < 2; ++turn) {
            SCOPED_TRACE(control->property("checked").toBool() ? "on" : "off");
            const QColor under = ColorScheme::blend(track->property("color").value<QColor>(), 1.0, surface);
            EXPECT_GE(ColorScheme::contrast(under, surface), 3.0) << "the track on the window: " << under.name().toStdString();
            const QColor top = ColorScheme::blend(knob->property("color").value<QColor>(), 1.0, under);
            EXPECT_GE(ColorScheme::contrast(top, under), 3.0) << "the knob on the track: " << top.name().toStdString();
            QMetaObject::invokeMethod(control, "toggle");
        }
    }

    /// A check box reads in both states: unchecked, its edge on the window (3:1, as a control needs);
    /// checked, its fill on the window and its mark on the fill.
    void expectCheckBoxReadsOnAndOff(QQuickWindow* in, const char* name)
    {
        QQuickItem* control = findIn<QQuickItem>(in, name);
        ASSERT_TRUE(control) << name;
        QQuickItem* box = control->property("indicator").value<QQuickItem*>();
        QQuickItem* mark = findItem(control, QLatin1String("checkBoxMark"));
        ASSERT_TRUE(box && mark);
        const QColor surface = in->color();
        for (int turn = 0; turn < 2; ++turn) {
            const bool checked = control->property("checked").toBool();
            SCOPED_TRACE(checked ? "checked" : "unchecked");
            if (checked) {
                const QColor fill = ColorScheme::blend(box->property("color").value<QColor>(), 1.0, surface);
                EXPECT_GE(ColorScheme::contrast(fill, surface), 3.0) << "the fill on the window: " << fill.name().toStdString();
                const QColor ink = ColorScheme::blend(mark->property("ink").value<QColor>(), 1.0, fill);
                EXPECT_GE(ColorScheme::contrast(ink, fill), 3.0) << "the mark on the fill: " << ink.name().toStdString();
            } else {
                const QColor edge =
                    ColorScheme::blend(box->property("border").value<QObject*>()->property("color").value<QColor>(), 1.0, surface);
                EXPECT_GE(ColorScheme::contrast(edge, surface), 3.0) << "the edge on the window: " << edge.name().toStdString();
            }
            QMetaObject::invokeMethod(control, "toggle");
        }
    }

    /// Signs in, waits for the library's first sync and opens the lyrics and settings windows.
    void signInAndOpenEveryWindow()
    {
        signIn();
        ASSERT_TRUE(waitForContent("contentView"));
        auto* gate = window->findChild<shell::FirstSyncController*>();
        ASSERT_TRUE(gate);
        ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));
        QMetaObject::invokeMethod(window, "showLyricsWindow");
        QMetaObject::invokeMethod(window, "showSettingsWindow");
        lyricsWindow = find<QQuickWindow>("lyricsWindow");
        settingsWindow = find<QQuickWindow>("settingsWindow");
    }

    /// The main, lyrics and settings windows have the scheme's palette and every text of theirs reads.
    void expectEveryWindowReadable()
    {
        for (QQuickWindow* each : {window.data(), lyricsWindow, settingsWindow})
            expectSchemePalette(each);
        expectReadable(window, "home", 10);
        expectReadable(lyricsWindow, "lyrics");
        expectReadable(settingsWindow, "settings", 3);
        expectSwitchReadsOnAndOff(settingsWindow, "syncAtStart");
        expectCheckBoxReadsOnAndOff(settingsWindow, "library-0");
        expectReadableLyricsLines(lyricsWindow);
        expectIdleTimesRead();
    }

    /// An album's page with the keyboard on a track: the row's texts read on its fill, and its ring
    /// stands out from the fill it is drawn on (3:1, as a control needs); then back.
    void expectKeyboardRowReadable()
    {
        const auto albums =
            root->appState().persistence().store().reads().fetch<model::Album>(model::requests::newestAlbumWithArtist());
        ASSERT_FALSE(albums.empty());
        root->routeManager().navigate(shell::ActiveView::album(albums.front().artistId, *albums.front().id, std::nullopt));
        QQuickItem* list = nullptr;
        for (int turns = 0; turns < 100000 && !(list && list->property("count").toInt() > 1); ++turns) {
            list = visibleNamed(window->contentItem(), QStringLiteral("albumWideLayout"));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        ASSERT_TRUE(list && list->property("count").toInt() > 1) << "the album's wide page";
        // The keyboard in the main window (the lyrics and settings windows are open too).
        window->requestActivate();
        ASSERT_TRUE(waitUntil(qApp, SIGNAL(focusWindowChanged(QWindow*)), [&] { return QGuiApplication::focusWindow() == window; }));
        list->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Down);
        auto* row = list->property("currentItem").value<QQuickItem*>();
        ASSERT_TRUE(row);
        ASSERT_TRUE(row->property("highlighted").toBool()) << "the keyboard's row";
        expectReadable(window, "an album with the keyboard on a track", 5);
        QQuickItem* ring = findItem(row, QLatin1String("rowRing"));
        ASSERT_TRUE(ring);
        EXPECT_TRUE(ring->isVisible());
        auto* fill = row->property("background").value<QQuickItem*>();
        ASSERT_TRUE(fill);
        const QColor under =
            ColorScheme::blend(fill->property("color").value<QColor>(), 1.0, scheme().palette().color(QPalette::Base));
        const QColor edge = ring->property("border").value<QObject*>()->property("color").value<QColor>();
        EXPECT_GE(ColorScheme::contrast(edge, under), 3.0)
            << "the ring " << edge.name().toStdString() << " on " << under.name().toStdString();
        QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    }

    /// The search field's suggestions with the keyboard on one: every text of the popup reads, the
    /// row the keyboard is on included; then the search is put away.
    void expectSuggestionsReadable()
    {
        QQuickItem* field = visibleNamed(window->contentItem(), QStringLiteral("searchField"));
        ASSERT_TRUE(field);
        field->forceActiveFocus(Qt::ShortcutFocusReason);
        for (const char c : {'l', 'a'})
            QTest::keyClick(window.data(), c);
        QQuickItem* list = nullptr;
        for (int turns = 0; turns < 100000 && !(list && list->property("count").toInt() > 0 && list->isVisible()); ++turns) {
            list = visibleNamed(window->contentItem(), QStringLiteral("suggestionsList"));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        ASSERT_TRUE(list && list->property("count").toInt() > 0) << "the suggestions";
        QTest::keyClick(window, Qt::Key_Down);
        window->grabWindow();
        expectReadable(window, "search suggestions with the keyboard on one", 5);
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::keyClick(window, Qt::Key_Escape);
    }

    /// Signed out, from the welcome page to the credentials page as a person goes, every page read.
    void walkSignInPages()
    {
        start();
        ASSERT_TRUE(waitForContent("signInHost"));
        QQuickItem* stack = find("loginStack");
        ASSERT_TRUE(stack);
        const auto onPage = [&](const char* name) {
            return findItem(stack->property("currentItem").value<QQuickItem*>(), QLatin1String(name));
        };
        const auto waitForDepth = [&](int depth) {
            return waitUntil(stack, SIGNAL(busyChanged()),
                             [&] { return stack->property("depth").toInt() == depth && !stack->property("busy").toBool(); });
        };
        expectSchemePalette(window);
        expectReadable(window, "welcome");
        click(onPage("continueButton"));
        ASSERT_TRUE(waitForDepth(2));
        expectReadable(window, "server page");
        click(onPage("hostField"));
        for (const QChar c : server->url().toString())
            QTest::keyClick(window, c.toLatin1());
        click(onPage("continueButton"));
        ASSERT_TRUE(waitForDepth(3));
        expectReadable(window, "credentials page");
    }

    QString portalService;
    QQuickWindow* lyricsWindow = nullptr;
    QQuickWindow* settingsWindow = nullptr;
};

} // namespace

TEST_F(ColorSchemeWindowTest, ThePortalsDarkThenLightChangesEveryWindowLiveAndEveryTextReads)
{
    FakePortal portal{1, FakePortal::Options{false, portalService}};
    ASSERT_TRUE(portal.running());

    // Signed out: the sign-in pages, then the credentials page turned light and dark again.
    open();
    ASSERT_TRUE(waitForScheme(true, ColorScheme::Source::Portal));
    ASSERT_NO_FATAL_FAILURE(walkSignInPages());
    ASSERT_TRUE(portal.setScheme(2));
    ASSERT_TRUE(waitForScheme(false, ColorScheme::Source::Portal));
    expectSchemePalette(window);
    expectReadable(window, "credentials page");
    ASSERT_TRUE(portal.setScheme(1));
    ASSERT_TRUE(waitForScheme(true, ColorScheme::Source::Portal));

    // Signed in over the demo library, with the lyrics and settings windows open.
    ASSERT_NO_FATAL_FAILURE(signInAndOpenEveryWindow());
    expectEveryWindowReadable();
    expectKeyboardRowReadable();
    expectSuggestionsReadable();
    ASSERT_TRUE(portal.setScheme(2));
    ASSERT_TRUE(waitForScheme(false, ColorScheme::Source::Portal)) << "light, live";
    expectEveryWindowReadable();
    expectKeyboardRowReadable();
    expectSuggestionsReadable();
}

// Runs under tests/with-qt6ct-dark.sh, which makes qt6ct the platform theme with its "darker" scheme.
TEST_F(ColorSchemeWindowTest, AQt6ctDarkSchemeMakesTheWindowDarkWithoutAPortal)
{
    if (qgetenv("QT_QPA_PLATFORMTHEME") != "qt6ct")
        GTEST_SKIP() << "needs qt6ct as the platform theme (tests/with-qt6ct-dark.sh)";
    ASSERT_TRUE(ColorScheme::isDark(ColorScheme::desktopPalette())) << "qt6ct's dark palette reaches the app";

    open();
    EXPECT_TRUE(scheme().dark());
    EXPECT_EQ(scheme().source(), ColorScheme::Source::Palette);
    // The accent is the desktop's highlight, made readable: the same hue.
    EXPECT_NEAR(scheme().accent().hslHueF(), ColorScheme::desktopPalette().color(QPalette::Highlight).hslHueF(), 0.02);
    walkSignInPages();
    ASSERT_NO_FATAL_FAILURE(signInAndOpenEveryWindow());
    expectEveryWindowReadable();
}

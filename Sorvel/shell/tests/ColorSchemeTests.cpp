// Light or dark from the desktop portal (a stand-in on the test services' bus) or the platform palette,
// and the two palettes: every text colour reads on every background it is drawn on.

#include "Sorvel/shell/ColorScheme.h"
#include "Sorvel/shell/tools/FakePortal.h"
#include "Sorvel/style/Theme.h"

#include <gtest/gtest.h>

#include <memory>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QUuid>

using namespace sorvel::shell;
using sorvel::shell::tools::FakePortal;

namespace {

/// A bus name of this test's own: tests run side by side on one bus.
QString ownService() { return QStringLiteral("dev.vanto.Sorvel.tests.Portal") + QUuid::createUuid().toString(QUuid::Id128); }

/// Waits on the scheme's changes until `done` holds.
template <class Done>
bool waitUntil(ColorScheme& scheme, Done done)
{
    while (!done()) {
        QSignalSpy spy{&scheme, &ColorScheme::changed};
        if (!spy.wait(60000))
            return done();
    }
    return true;
}

bool darkFromPortal(const ColorScheme& s) { return s.dark() && s.source() == ColorScheme::Source::Portal; }
bool lightFromPortal(const ColorScheme& s) { return !s.dark() && s.source() == ColorScheme::Source::Portal; }
bool fromPalette(const ColorScheme& s) { return s.source() == ColorScheme::Source::Palette; }

} // namespace

TEST(ColorScheme, FollowsThePortalLiveThroughEitherReadMethod)
{
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "only Read (variant in a variant)" : "ReadOne");
        const QString service = ownService();
        auto portal = std::make_unique<FakePortal>(1, FakePortal::Options{readOnly, service});
        ASSERT_TRUE(portal->running());
        ColorScheme scheme{ColorScheme::Portal{QDBusConnection::sessionBus(), service}};
        // A window of a QML engine, followed: the engine's style draws with the same decision.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component{&engine};
        component.setData("import QtQuick\nimport Sorvel.Style\nWindow { color: Style.window }",
                          QUrl{QStringLiteral("qrc:/ColorSchemeTest.qml")});
        std::unique_ptr<QQuickWindow> window{qobject_cast<QQuickWindow*>(component.create())};
        ASSERT_TRUE(window) << component.errorString().toStdString();
        scheme.follow(window.get());
        const auto* theme = sorvel::style::Theme::of(&engine);
        ASSERT_TRUE(theme);
        ASSERT_TRUE(waitUntil(scheme, [&] { return darkFromPortal(scheme); })) << "dark at start";
        EXPECT_EQ(scheme.palette().color(QPalette::Window), ColorScheme::paletteFor(true, scheme.accent()).color(QPalette::Window));

        ASSERT_TRUE(portal->setScheme(2));
        ASSERT_TRUE(waitUntil(scheme, [&] { return lightFromPortal(scheme); })) << "light after SettingChanged";
        EXPECT_FALSE(ColorScheme::isDark(scheme.palette()));
        // The style's components draw with the same decision.
        EXPECT_FALSE(theme->dark());
        EXPECT_EQ(theme->palette(), scheme.palette());

        ASSERT_TRUE(portal->setScheme(1));
        ASSERT_TRUE(waitUntil(scheme, [&] { return darkFromPortal(scheme); })) << "dark again";
        EXPECT_TRUE(ColorScheme::isDark(scheme.palette()));
        EXPECT_TRUE(theme->dark());
        EXPECT_EQ(theme->accent(), scheme.accent());
        EXPECT_EQ(theme->negative(), scheme.negative());

        // "No preference": the platform palette decides (Qt's light one here).
        ASSERT_TRUE(portal->setScheme(0));
        ASSERT_TRUE(waitUntil(scheme, [&] { return fromPalette(scheme); }));
        EXPECT_EQ(scheme.dark(), ColorScheme::isDark(ColorScheme::desktopPalette()));

        // The portal going and coming back.
        ASSERT_TRUE(portal->setScheme(1));
        ASSERT_TRUE(waitUntil(scheme, [&] { return darkFromPortal(scheme); }));
        portal.reset();
        ASSERT_TRUE(waitUntil(scheme, [&] { return fromPalette(scheme); })) << "the portal went";
        portal = std::make_unique<FakePortal>(1, FakePortal::Options{readOnly, service});
        ASSERT_TRUE(portal->running());
        ASSERT_TRUE(waitUntil(scheme, [&] { return darkFromPortal(scheme); })) << "a portal that comes later is read";
    }
}

TEST(ColorScheme, WithoutAPortalThePaletteDecides)
{
    ColorScheme scheme{ColorScheme::Portal{QDBusConnection::sessionBus(), ownService()}};
    EXPECT_TRUE(fromPalette(scheme));
    EXPECT_EQ(scheme.dark(), ColorScheme::isDark(ColorScheme::desktopPalette()));
    // The desktop's highlight is the accent, where it reads.
    EXPECT_EQ(
        scheme.palette().color(QPalette::Highlight),
        ColorScheme::paletteFor(scheme.dark(), ColorScheme::desktopPalette().color(QPalette::Highlight)).color(QPalette::Highlight));

    QPalette darkDesktop;
    darkDesktop.setColor(QPalette::Window, QColor{0x30, 0x2f, 0x2e});
    EXPECT_TRUE(ColorScheme::isDark(darkDesktop));
    QPalette lightDesktop;
    lightDesktop.setColor(QPalette::Window, QColor{0xef, 0xf0, 0xf1});
    EXPECT_FALSE(ColorScheme::isDark(lightDesktop));
}

TEST(ColorScheme, EveryTextReadsOnItsBackgroundInBothPalettes)
{
    // Desktop highlights: Qt's, qt6ct "darker", Breeze, a pale yellow, a near-black, none.
    const QColor highlights[] = {QColor{0x30, 0x8c, 0xc6}, QColor{0x12, 0x60, 0x8a}, QColor{0x3d, 0xae, 0xe9},
                                 QColor{0xf5, 0xe2, 0x6b}, QColor{0x20, 0x20, 0x20}, QColor{}};
    struct Pair {
        const char* what;
        QPalette::ColorRole text;
        double opacity;
        QPalette::ColorRole background;
    };
    const double secondary = ColorScheme::kSecondaryOpacity;
    const Pair pairs[] = {
        {"window text", QPalette::WindowText, 1, QPalette::Window},
        {"secondary window text", QPalette::WindowText, secondary, QPalette::Window},
        {"text", QPalette::Text, 1, QPalette::Base},
        {"secondary text", QPalette::Text, secondary, QPalette::Base},
        {"secondary text on alternate rows", QPalette::Text, secondary, QPalette::AlternateBase},
        {"button text", QPalette::ButtonText, 1, QPalette::Button},
        {"secondary button text", QPalette::ButtonText, secondary, QPalette::Button},
        {"placeholder", QPalette::PlaceholderText, 1, QPalette::Base},
        {"selected text", QPalette::HighlightedText, 1, QPalette::Highlight},
        {"accent text", QPalette::Highlight, 1, QPalette::Base},
        {"accent text on the window", QPalette::Highlight, 1, QPalette::Window},
        {"link", QPalette::Link, 1, QPalette::Base},
        {"tool tip", QPalette::ToolTipText, 1, QPalette::ToolTipBase},
    };
    for (const bool dark : {false, true}) {
        for (const QColor& highlight : highlights) {
            SCOPED_TRACE(::testing::Message() << (dark ? "dark" : "light") << " with highlight " << highlight.name().toStdString());
            const QPalette p = ColorScheme::paletteFor(dark, highlight);
            EXPECT_EQ(ColorScheme::isDark(p), dark);
            for (const auto& pair : pairs) {
                for (const auto group : {QPalette::Active, QPalette::Inactive}) {
                    const QColor under = p.color(group, pair.background);
                    const QColor text = ColorScheme::blend(p.color(group, pair.text), pair.opacity, under);
                    EXPECT_GE(ColorScheme::contrast(text, under), 4.5) << pair.what;
                }
            }
            // Accent text on the accent's own hover or button tint.
            const QColor accent = p.color(QPalette::Highlight);
            for (const auto role : {QPalette::Base, QPalette::Window})
                EXPECT_GE(ColorScheme::contrast(accent, ColorScheme::blend(accent, 0.12, p.color(role))), 4.5)
                    << "accent on its tint over role " << role;
        }
        // The colour of errors and destructive actions.
        const QPalette p = ColorScheme::paletteFor(dark, {});
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
            EXPECT_GE(ColorScheme::contrast(ColorScheme::negativeFor(dark), p.color(role)), 4.5) << "negative on role " << role;
    }
    // The measure itself: black on white is 21:1, a colour on itself 1:1.
    EXPECT_NEAR(ColorScheme::contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(ColorScheme::contrast(QColor{0x77, 0x77, 0x77}, QColor{0x77, 0x77, 0x77}), 1.0, 1e-9);
    EXPECT_EQ(ColorScheme::blend(Qt::black, 0.5, Qt::white).red(), 128);
}

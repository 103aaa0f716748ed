// The Sorvel.Style singleton and its components, each driven in a real window with keys, clicks and the
// wheel.

#include "Sorvel/style/Theme.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using sorvel::style::Theme;

namespace {

// Each test starts with no engine and no window; load() makes both, and the other helpers work on
// them. A test therefore asserts load() before it calls find(), style(), key() or type(), which
// use the pointers unchecked.
class StyleTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The controls style has to be chosen before
    // any QML that imports QtQuick.Controls is loaded; a later call has no effect on what is
    // already resolved.
    static void SetUpTestSuite()
    {
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        // An icon image keeps a name only while the theme has it.
        QIcon::setFallbackThemeName(QStringLiteral("breeze"));
        // Appended, so the paths Qt already searches keep their precedence.
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral("/usr/share/icons"));
    }

    /// Loads `body` inside a shown 640 × 480 window importing Sorvel.Style; the window is the root.
    /// `pragmas` go before the imports.
    QQuickWindow* load(const QByteArray& body, const QByteArray& pragmas = {})
    {
        // Call load() once in a test: the engine is replaced before the window, and a window must
        // not outlive the engine its bindings run in.
        engine = std::make_unique<QQmlEngine>();
        // Modules compiled into the resources are looked up here as well as in the engine's usual
        // import paths.
        engine->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(engine.get());
        // The body is pasted inside the Window's braces, so it may hold child items and also an
        // id, properties, handlers or an objectName for the window itself. The URL gives the text
        // a place in the resources against which relative names resolve.
        component.setData(pragmas
                              + "import QtQuick\nimport QtQuick.Controls\nimport Sorvel.Style\n"
                                "Window { width: 640; height: 480; visible: true\n"
                              + body + "\n}",
                          QUrl(QStringLiteral("qrc:/StyleTest.qml")));
        // The caller owns what create() returns, so the window goes into `root`. The cast gives
        // null when the QML did not compile, and errorString() then says why.
        root.reset(qobject_cast<QQuickWindow*>(component.create()));
        // EXPECT and a null return, because the ASSERT macros return without a value and cannot be
        // used in a function that has a result. Callers stop on the null with
        // ASSERT_TRUE(load(...)).
        EXPECT_TRUE(root) << component.errorString().toStdString();
        if (!root)
            return nullptr;
        // Items have active focus only while their window is active, so the tests that press Tab
        // and check hasActiveFocus() depend on this request having been met before load() returns.
        root->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        EXPECT_TRUE(QTest::qWaitForWindowActive(root.get()));
        return root.get();
    }

    // Searches the whole tree of QObject children below the window by objectName. A missing name
    // fails the test but still returns null, so callers assert the pointers before they use them.
    // Items made by a Repeater are not reached this way; the tab test walks childItems() for them.
    template <typename T = QQuickItem>
    T* find(const char* name) const
    {
        auto* found = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // For menus and dialogs: a popup in Qt Quick Controls is a QObject but no QQuickItem, and
    // find() with its default type would miss it.
    QObject* object(const char* name) const { return find<QObject>(name); }

    // Reads one property of the Style singleton by making a small object whose binding names it.
    // The probe runs in the window's engine and so sees the same singleton. It is gone on return:
    // the result is the value at that moment, and a test that changes the theme has to ask again.
    QVariant style(const char* property) const
    {
        QQmlComponent component(engine.get());
        component.setData(
            QByteArrayLiteral("import QtQuick\nimport Sorvel.Style\nQtObject { property var v: Style.") + property + "\n}", QUrl());
        std::unique_ptr<QObject> probe{component.create()};
        EXPECT_TRUE(probe) << component.errorString().toStdString();
        return probe ? probe->property("v") : QVariant{};
    }

    // A property the item does not have gives an invalid QColor, which equals no valid colour, so
    // a misspelt name fails a comparison with a real colour. The item itself must not be null.
    static QColor colourOf(const QObject* item, const char* property = "color") { return item->property(property).value<QColor>(); }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(root.get(), Qt::Key(k), mods); }
    // Sends a press and a release for each character, so a field sees real typing with one edit
    // for each: "lan" counts as three, which the clearing test relies on.
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(root.get(), *c);
    }

    // The order matters: members are destroyed in reverse, so the window and its bindings go
    // before the engine they run in.
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> root;
};

// Checks the singleton's fixed measures and its fonts against the application font, then hands the
// theme a dark palette and reads the colours back through QML. The measures are spelt out again
// here on purpose of comparison, so a change to one in the style has to be made in the table too.
TEST_F(StyleTest, SingletonHoldsTheMeasuresTypeSizesAndColours)
{
    ASSERT_TRUE(load(""));
    struct Case {
        const char* name;
        double value;
    };
    // Each name is pasted into a QML expression by style(), so it must be a property of Style.
    // Everything is compared as double, which lets whole numbers and the one fraction share a
    // table.
    const Case measures[] = {
        {"unit", 4},
        {"margin", 24},
        {"sidebarWidth", 220},
        {"sidebarRowHeight", 30},
        {"toolbarHeight", 44},
        {"songRowHeight", 32},
        {"trackRowHeight", 44},
        {"coverRadius", 6},
        {"barHeight", 80},
        {"barCoverSize", 56},
        {"volumeWidth", 120},
        {"dialogMargin", 24},
        {"buttonHeight", 32},
        {"toolButtonSize", 28},
        {"sliderHandle", 14},
        {"contentMaxWidth", 1100},
        {"secondaryOpacity", 0.65},
    };
    for (const auto& c : measures) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(style(c.name).toDouble(), c.value);
    }

    // The type sizes are factors of the application's font and not fixed numbers, so the test
    // holds for any default font that is sized in points.
    const QFont body = QGuiApplication::font();
    struct Type {
        const char* name;
        double factor;
        bool semiBold;
    };
    for (const Type& t : {Type{"titleFont", 1.6, true}, Type{"headlineFont", 1.25, true}, Type{"bodyFont", 1.0, false},
                          Type{"captionFont", 0.85, false}}) {
        SCOPED_TRACE(t.name);
        const QFont font = style(t.name).value<QFont>();
        // The tolerance is tight enough to catch rounding to whole points. With a 10 point body
        // the headline must be 12.5; a size rounded to 13 would be off by 0.5 and fail.
        EXPECT_NEAR(font.pointSizeF(), body.pointSizeF() * t.factor, 0.01);
        EXPECT_EQ(font.weight() == QFont::DemiBold, t.semiBold);
    }

    // The colours follow what the colour scheme hands in, live.
    QPalette dark;
    // setColor() without a group sets the role in all colour groups, including Active, the one
    // Theme::role() reads. Roles not set here keep the default palette's colours and are not
    // checked.
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x22));
    dark.setColor(QPalette::Highlight, QColor(0x6c, 0xb4, 0xff));
    // of() returns the engine's own singleton, the instance QML uses, and that is why present() on
    // it shows in the probes below. It is null if the engine does not know the module, hence the
    // assertion.
    Theme* theme = Theme::of(engine.get());
    ASSERT_TRUE(theme);
    theme->present(true, dark, QColor(0xff, 0x80, 0x80));
    EXPECT_TRUE(style("dark").toBool());
    EXPECT_EQ(style("accent").value<QColor>(), QColor(0x6c, 0xb4, 0xff));
    EXPECT_EQ(style("window").value<QColor>(), QColor(0x20, 0x20, 0x22));
    EXPECT_EQ(style("negative").value<QColor>(), QColor(0xff, 0x80, 0x80));
    // Theme::scrim() has an alpha of 153 out of 255 when dark, which is 0.6, and 102, or 0.4, when
    // light. The bound asks only for a layer that visibly dims.
    EXPECT_GT(style("scrim").value<QColor>().alphaF(), 0.3);
}

// shortcutText() is static, so this needs neither the fixture's engine nor a window. The expected
// words are those of a platform that writes modifiers out; macOS shows symbols instead.
TEST(Theme, WritesShortcutsAsThePlatformDoes)
{
    struct Case {
        QVariant shortcut;
        const char* text;
    };
    // The rows cover each way through shortcutText(): portable text, a StandardKey passed as its
    // number, a ready key sequence, and an invalid variant that matches no branch and leaves the
    // sequence empty.
    const Case cases[] = {
        {QStringLiteral("Ctrl+Q"), "Ctrl+Q"},
        {QStringLiteral("Space"), "Space"},
        {int(QKeySequence::Copy), "Ctrl+C"},
        {QVariant::fromValue(QKeySequence(Qt::CTRL | Qt::Key_Comma)), "Ctrl+,"},
        {QVariant{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Theme::shortcutText(c.shortcut).toStdString(), c.text);
    }
}

/// The focus ring drawn for `control`'s background (a child of it that has `shown`).
static QQuickItem* ringOf(QQuickItem* control)
{
    auto* background = control->property("background").value<QQuickItem*>();
    // A control without a background has no ring to look for.
    if (!background)
        return nullptr;
    // The ring is recognised by its `shown` property and not by a name; the first child that has
    // one is taken. Another child with a property of that name would be mistaken for it.
    for (auto* child : background->childItems())
        if (child->property("shown").isValid())
            return child;
    // Null also means that the ring has not been made yet, which the button test checks before the
    // first Tab.
    return nullptr;
}

// Three kinds of button in a row are checked for fill, size and shortcut label, then walked with
// Tab. The row's order is the order of the Tab presses, so moving a button means changing the key
// sequence below.
TEST_F(StyleTest, ButtonsAreFilledInTheirRolesColoursCompactAndRingedOnFocus)
{
    ASSERT_TRUE(load("Row { spacing: 8\n"
                     "  PrimaryButton { objectName: 'primary'; text: 'Play'; icon.name: 'media-playback-start' }\n"
                     "  SecondaryButton { objectName: 'secondary'; text: 'Shuffle' }\n"
                     "  ToolbarButton { objectName: 'tool'; text: 'Queue'; icon.name: 'view-media-playlist'; shortcut: 'Ctrl+U' }\n"
                     "}"));
    auto* primary = find("primary");
    auto* secondary = find("secondary");
    auto* tool = find("tool");
    ASSERT_TRUE(primary && secondary && tool);
    // Colours are taken from the control's own palette, so the test states which role fills which
    // button and not a particular shade.
    const QPalette palette = primary->property("palette").value<QPalette>();
    auto* primaryFill = primary->property("background").value<QQuickItem*>();
    auto* secondaryFill = secondary->property("background").value<QQuickItem*>();
    EXPECT_EQ(colourOf(primaryFill), palette.color(QPalette::Highlight));
    EXPECT_EQ(colourOf(secondaryFill), palette.color(QPalette::Button));
    // The toolbar button is left out: it is a 28 pixel square and has its own checks below.
    for (auto* button : {primary, secondary}) {
        EXPECT_EQ(button->height(), 32);
        EXPECT_GE(button->width(), 120);
        EXPECT_LE(button->width(), 180);
        EXPECT_EQ(button->property("background").value<QQuickItem*>()->property("radius").toDouble(), 6);
    }
    EXPECT_EQ(tool->width(), 28);
    EXPECT_EQ(tool->height(), 28);
    EXPECT_EQ(tool->property("shortcutLabel").toString(), QStringLiteral("Ctrl+U"));

    // Tab reaches each in turn; the one focused shows its ring, Space clicks it. A ring is made only
    // once it is to show.
    for (auto* button : {primary, secondary, tool})
        EXPECT_FALSE(ringOf(button)) << qPrintable(button->objectName()) << " has a ring before the keyboard came";
    // The pointer is a plain QQuickItem, which declares no clicked(), so the signal is named as
    // text and looked up at run time. The other spies on signals of QML components do the same.
    QSignalSpy clicked(secondary, SIGNAL(clicked()));
    key(Qt::Key_Tab);
    EXPECT_TRUE(primary->hasActiveFocus());
    key(Qt::Key_Tab);
    ASSERT_TRUE(secondary->hasActiveFocus());
    // Looked up only now, after the focus has moved: before that there was no ring to find.
    // Keeping a pointer from before the Tab would keep a null.
    QQuickItem* ring = ringOf(secondary);
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    // key() sends the press and the release, and the pair must make exactly one click.
    key(Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1);
}

// Opens a menu with four different entries and compares their columns: icons at the left, labels
// from one common edge, shortcuts at the right. The menu opens itself from Component.onCompleted,
// so the test first waits until the entries are laid out.
TEST_F(StyleTest, MenuLinesUpLabelsIconsAndShortcuts)
{
    // Both ways to fill a menu are mixed: plain Actions, for which the menu makes the items, and a
    // StyleMenuItem written out. The third entry's long name sets the menu's width, and its
    // shortcut is a StandardKey, a number in QML, that has to come out as "Ctrl+C".
    ASSERT_TRUE(load("StyleMenu { id: menu; objectName: 'menu'\n"
                     "  Action { text: 'Play Next'; icon.name: 'media-playlist-append'; shortcut: 'Ctrl+Return' }\n"
                     "  Action { text: 'Shuffle'; checkable: true; checked: true }\n"
                     "  StyleMenuItem { text: 'Show in a Very Long Named Place'; shortcut: StandardKey.Copy }\n"
                     "  Action { text: 'Plain' }\n"
                     "}\n"
                     "Component.onCompleted: menu.popup(10, 10)"));
    auto* menu = object("menu");
    ASSERT_TRUE(menu);
    QVariant count = menu->property("count");
    // Fatal, because the loops below index four entries.
    ASSERT_EQ(count.toInt(), 4);
    QList<QQuickItem*> entries;
    for (int i = 0; i < 4; ++i) {
        QQuickItem* entry = nullptr;
        // itemAt() is called by name since the menu is held as a plain QObject. An index without
        // an item leaves the pointer null.
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        ASSERT_TRUE(entry);
        entries << entry;
    }
    // Positions mean nothing before the first layout, when widths are still zero.
    ASSERT_TRUE(QTest::qWaitFor([&] { return entries[0]->isVisible() && entries[0]->width() > 0; }));
    // A raised surface with an edge (in dark lighter than the window it opens over).
    auto* surface = menu->property("background").value<QQuickItem*>();
    ASSERT_TRUE(surface);
    EXPECT_EQ(colourOf(surface), style("menuFill").value<QColor>());
    // `border` is a grouped property: an object of its own with a colour and a width, so it is
    // fetched as a QObject and read like an item.
    EXPECT_EQ(colourOf(surface->property("border").value<QObject*>()), style("menuEdge").value<QColor>());
    EXPECT_EQ(surface->property("border").value<QObject*>()->property("width").toInt(), 1);
    // And a soft shadow that reaches past the surface's edges, further below than above.
    auto* shadow = surface->findChild<QQuickItem*>(QStringLiteral("menuShadow"));
    ASSERT_TRUE(shadow);
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_LT(shadow->z(), 0) << "under the surface";
    // Unites the shadow's pieces in the surface's coordinates. The null rectangle it starts from
    // adds nothing, so the result is exactly what the pieces cover. If there were none, the checks
    // on the edges would fail.
    QRectF shade;
    for (QQuickItem* ring : shadow->childItems())
        shade |= ring->mapRectToItem(surface, QRectF{0, 0, ring->width(), ring->height()});
    EXPECT_LT(shade.left(), 0);
    EXPECT_GT(shade.right(), surface->width());
    // The top of the shade is negative when it reaches above the surface, so its negative is that
    // reach in pixels. For a surface 100 high and a shade from -6 to 110, the 10 below must exceed
    // the 6 above.
    EXPECT_GT(shade.bottom() - surface->height(), -shade.top());

    struct Row {
        const char* shortcut;
        const char* iconName;
    };
    // One row for each entry, in the menu's order. The checked Action names no icon and must get
    // the checkmark in the icon column; the last two have neither icon nor mark, yet their labels
    // have to start at the same edge.
    const Row rows[] = {{"Ctrl+Return", "media-playlist-append"}, {"", "checkmark"}, {"Ctrl+C", ""}, {"", ""}};
    double labelX = -1;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto* entry = entries[i];
        auto* label = entry->findChild<QQuickItem*>(QStringLiteral("menuLabel"));
        auto* shortcut = entry->findChild<QQuickItem*>(QStringLiteral("menuShortcut"));
        auto* icon = entry->findChild<QQuickItem*>(QStringLiteral("menuIcon"));
        ASSERT_TRUE(label && shortcut && icon);
        const double x = label->mapToItem(entry, QPointF()).x();
        // The first entry sets the reference and later ones are compared with it. -1 stands for
        // "not measured yet", which works because labels start to the right of the entry's left
        // edge.
        if (labelX < 0)
            labelX = x;
        EXPECT_EQ(x, labelX); // every label starts at one edge, after the icon column
        EXPECT_EQ(icon->width(), 16);
        EXPECT_LT(icon->mapToItem(entry, QPointF()).x() + icon->width(), x);
        EXPECT_EQ(entry->property("iconName").toString().toStdString(), rows[i].iconName);
        EXPECT_EQ(shortcut->property("text").toString().toStdString(), rows[i].shortcut);
        // An empty text has its terminating zero as first character, so entries without a shortcut
        // skip the checks of its position.
        if (*rows[i].shortcut) {
            // Right-aligned at the entry's padding, clear of the label, in secondary text.
            const double right = shortcut->mapToItem(entry, QPointF(shortcut->width(), 0)).x();
            EXPECT_NEAR(right, entry->width() - entry->property("rightPadding").toDouble(), 0.5);
            // The label's implicit width is that of its text. Its actual width may be stretched
            // over free space and would say nothing about whether the words run into the shortcut.
            EXPECT_LT(label->mapToItem(entry, QPointF(label->implicitWidth(), 0)).x(), shortcut->mapToItem(entry, QPointF()).x());
            EXPECT_DOUBLE_EQ(shortcut->opacity(), 0.65);
        }
    }
    // As wide as the widest entry needs, so no label elides.
    for (auto* entry : entries) {
        auto* label = entry->findChild<QQuickItem*>(QStringLiteral("menuLabel"));
        EXPECT_FALSE(label->property("truncated").toBool()) << label->property("text").toString().toStdString();
    }
}

// A menu that has not shown holds its entries (their texts, for a screen reader and the menu's width
// once it opens) but not their icons and labels, nor its shadow's rings: the menus a window declares are
// mostly never opened. Opening makes them.
TEST_F(StyleTest, AMenuMakesItsEntriesPartsAndShadowWhenItFirstShows)
{
    ASSERT_TRUE(load("StyleMenu { id: menu; objectName: 'menu'\n"
                     "  Action { text: 'Play Next'; icon.name: 'media-playlist-append' }\n"
                     "  StyleMenuItem { text: 'Shuffle' }\n"
                     "}\n"));
    auto* menu = object("menu");
    ASSERT_TRUE(menu);
    // Asks the menu anew at each call, so the same helper serves before and after opening.
    const auto entry = [&](int i) {
        QQuickItem* found = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, found), Q_ARG(int, i));
        return found;
    };
    auto* surface = menu->property("background").value<QQuickItem*>();
    auto* shadow = surface ? surface->findChild<QQuickItem*>(QStringLiteral("menuShadow")) : nullptr;
    ASSERT_TRUE(shadow);
    // Counts only rectangles, because the shadow can also have helper items as children that draw
    // nothing, such as the Repeater that makes them. inherits() goes by class name and so also
    // matches rectangles extended in QML.
    const auto rings = [&] {
        int count = 0;
        for (QQuickItem* child : shadow->childItems())
            count += child->inherits("QQuickRectangle") ? 1 : 0;
        return count;
    };
    const QStringList texts{QStringLiteral("Play Next"), QStringLiteral("Shuffle")};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(entry(i));
        // The text is held by the entry itself and must be there even while the label that would
        // draw it is not.
        EXPECT_EQ(entry(i)->property("text").toString(), texts[i]);
        EXPECT_FALSE(entry(i)->findChild<QQuickItem*>(QStringLiteral("menuLabel"))) << "entry " << i << " made before its menu showed";
    }
    EXPECT_EQ(rings(), 0);

    // There is no wait between opening and the search for the labels: the parts have to exist as
    // soon as open() returns, or the menu would be sized without them.
    QMetaObject::invokeMethod(menu, "open");
    ASSERT_TRUE(menu->property("visible").toBool());
    for (int i = 0; i < 2; ++i) {
        auto* label = entry(i)->findChild<QQuickItem*>(QStringLiteral("menuLabel"));
        ASSERT_TRUE(label) << "entry " << i;
        EXPECT_EQ(label->property("text").toString(), texts[i]);
    }
    EXPECT_TRUE(entry(0)->findChild<QQuickItem*>(QStringLiteral("menuIcon"))) << "its icon column";
    // One ring for each pixel of `shadowSpread`, so the expected number follows the style's own
    // measure.
    EXPECT_EQ(rings(), style("shadowSpread").toInt());
    EXPECT_GE(menu->property("width").toDouble(), entry(0)->property("implicitWidth").toDouble()) << "as wide as its entries";
}

// The button does not flip its own state: the handler in the QML below does it on each click, as
// an owner would. The test clicks once with the mouse and once with Space and follows which of the
// two hearts is visible.
TEST_F(StyleTest, FavouriteIsAnOutlineOffAndFilledInTheAccentOn)
{
    ASSERT_TRUE(load("FavouriteButton { objectName: 'favourite'; onClicked: favourite = !favourite }"));
    auto* favourite = find("favourite");
    ASSERT_TRUE(favourite);
    auto* outline = favourite->findChild<QQuickItem*>(QStringLiteral("favouriteOutline"));
    auto* filled = favourite->findChild<QQuickItem*>(QStringLiteral("favouriteFilled"));
    ASSERT_TRUE(outline && filled);
    const QPalette palette = favourite->property("palette").value<QPalette>();
    EXPECT_TRUE(outline->isVisible());
    EXPECT_FALSE(filled->isVisible());
    // The outline is dimmed through the alpha of its colour, not the item's opacity. The tolerance
    // absorbs the rounding in how a QColor stores alpha.
    EXPECT_NEAR(colourOf(outline).alphaF(), 0.65, 0.01);
    // mouseClick() takes whole pixels in window coordinates, so the point inside the button is
    // mapped to the scene and rounded. The other clicks in these tests are aimed in the same way.
    QTest::mouseClick(root.get(), Qt::LeftButton, {}, favourite->mapToScene(QPointF(14, 14)).toPoint());
    EXPECT_TRUE(favourite->property("favourite").toBool());
    EXPECT_FALSE(outline->isVisible());
    EXPECT_TRUE(filled->isVisible());
    EXPECT_EQ(colourOf(filled), palette.color(QPalette::Highlight));
    // The text names what the next click would do, so it changes along with the state.
    EXPECT_EQ(favourite->property("text").toString(), QStringLiteral("Unfavorite"));
    // The keyboard toggles it back.
    key(Qt::Key_Tab);
    ASSERT_TRUE(favourite->hasActiveFocus());
    key(Qt::Key_Space);
    EXPECT_FALSE(favourite->property("favourite").toBool());
    EXPECT_TRUE(outline->isVisible());
}

// The mark on covers and rows is the button's "on" heart: the same picture, in the accent.
TEST_F(StyleTest, TheFavouriteMarkIsTheFilledHeartInTheAccent)
{
    ASSERT_TRUE(
        load("Row { FavouriteButton { objectName: 'favourite'; favourite: true } FavouriteMark { objectName: 'mark'; size: 18 } }"));
    auto* mark = find("mark");
    auto* favourite = find("favourite");
    ASSERT_TRUE(mark && favourite);
    auto* filled = favourite->findChild<QQuickItem*>(QStringLiteral("favouriteFilled"));
    ASSERT_TRUE(filled);
    // Comparing the sources with each other keeps the test free of the picture's file name: it may
    // change as long as both use the same one.
    EXPECT_EQ(mark->property("source"), filled->property("source"));
    EXPECT_EQ(colourOf(mark), colourOf(filled));
    // The accent comes straight from the C++ theme here, which ties the mark to what present()
    // hands in and not just to the other heart.
    EXPECT_EQ(colourOf(mark), Theme::of(engine.get())->accent());
    EXPECT_EQ(mark->width(), 18);
    // The picture is rendered at the size it is drawn at, so it is not scaled afterwards.
    EXPECT_EQ(mark->property("sourceSize").toSize(), QSize(18, 18));
}

// Follows one slider through keys, the wheel and a drag, counting committed() all the way. The
// parts build on each other: each starts from the value and the count the one before left behind.
TEST_F(StyleTest, SliderStepsOncePerKeyAndWheelNotchAndCommitsADragOnRelease)
{
    ASSERT_TRUE(load("StyleSlider { objectName: 'slider'; x: 20; y: 20; width: 400; from: 0; to: 100; value: 50\n"
                     "  stepSize: 1; pageStep: 10; accessibleName: 'Volume'; valueText: Math.round(value) + ' percent' }"));
    auto* slider = find("slider");
    ASSERT_TRUE(slider);
    QSignalSpy committed(slider, SIGNAL(committed(double)));
    key(Qt::Key_Tab);
    ASSERT_TRUE(slider->hasActiveFocus());

    struct Case {
        Qt::Key key;
        double value;
    };
    // The rows are one walk and not independent cases: from 50 up to 52, back to 50, a page up and
    // down, then 100 and 0. Every row changes the value, which is why each must add exactly one
    // commit. A row moved or added changes the values expected after it.
    const Case cases[] = {
        {Qt::Key_Right, 51},  {Qt::Key_Up, 52},       {Qt::Key_Left, 51}, {Qt::Key_Down, 50},
        {Qt::Key_PageUp, 60}, {Qt::Key_PageDown, 50}, {Qt::Key_End, 100}, {Qt::Key_Home, 0},
    };
    // The running total expected of the spy. It is raised inside the comparison, so a key that
    // commits twice or not at all fails at its own row.
    int commits = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        key(c.key);
        EXPECT_DOUBLE_EQ(slider->property("value").toDouble(), c.value);
        EXPECT_EQ(committed.count(), ++commits);
    }
    // At the end nothing moves and nothing is told.
    key(Qt::Key_Left);
    EXPECT_EQ(committed.count(), commits);
    // Read out with its value.
    QAccessibleInterface* readOut = QAccessible::queryAccessibleInterface(slider);
    ASSERT_TRUE(readOut);
    EXPECT_EQ(readOut->role(), QAccessible::Slider);
    // The name joins `accessibleName` with `valueText`, whose binding follows the value, now 0.
    EXPECT_EQ(readOut->text(QAccessible::Name).toStdString(), "Volume 0 percent");

    // One wheel notch is one step.
    const QPoint centre = slider->mapToScene(QPointF(slider->width() / 2, slider->height() / 2)).toPoint();
    // Angles are counted in eighths of a degree, and a usual notch is 15 degrees, hence 120. The
    // slider stands at 0, so one step of 1 takes it to 1.
    QWheelEvent wheel(centre, root->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QGuiApplication::sendEvent(root.get(), &wheel);
    EXPECT_DOUBLE_EQ(slider->property("value").toDouble(), 1);
    EXPECT_EQ(committed.count(), ++commits);

    // A drag is one change, told on release.
    QTest::mousePress(root.get(), Qt::LeftButton, {}, centre);
    QTest::mouseMove(root.get(), centre + QPoint(60, 0));
    EXPECT_EQ(committed.count(), commits);
    QTest::mouseRelease(root.get(), Qt::LeftButton, {}, centre + QPoint(60, 0));
    EXPECT_EQ(committed.count(), commits + 1);
    // The drag ends 60 pixels right of the centre of a 400 pixel slider, near 65 of 100. A handle
    // that had moved only by the distance dragged, starting from 1, would be near 16, so the bound
    // also proves that the value follows the pointer's place.
    EXPECT_GT(slider->property("value").toDouble(), 50);

    // The handle is round.
    auto* handle = slider->property("handle").value<QQuickItem*>();
    ASSERT_TRUE(handle);
    // A radius of half the width makes a circle only while the handle is as high as it is wide.
    EXPECT_DOUBLE_EQ(handle->property("radius").toDouble(), handle->width() / 2);
    EXPECT_GE(handle->width(), 14);
}

// Toggles the switch with Space only and checks each side of the change: the property, what a
// screen reader is told, and the track's colour. To a screen reader it counts as a check box, with
// its text as the name.
TEST_F(StyleTest, SwitchTogglesWithSpaceAndFillsInTheAccent)
{
    ASSERT_TRUE(load("StyleSwitch { objectName: 'toggle'; text: 'Normalise volume' }"));
    auto* toggle = find("toggle");
    ASSERT_TRUE(toggle);
    auto* track = toggle->findChild<QQuickItem*>(QStringLiteral("track"));
    ASSERT_TRUE(track);
    key(Qt::Key_Tab);
    ASSERT_TRUE(toggle->hasActiveFocus());
    key(Qt::Key_Space);
    EXPECT_TRUE(toggle->property("checked").toBool());
    QAccessibleInterface* readOut = QAccessible::queryAccessibleInterface(toggle);
    ASSERT_TRUE(readOut);
    EXPECT_EQ(readOut->role(), QAccessible::CheckBox);
    EXPECT_TRUE(readOut->state().checked);
    EXPECT_EQ(readOut->text(QAccessible::Name).toStdString(), "Normalise volume");
    const QPalette palette = toggle->property("palette").value<QPalette>();
    EXPECT_EQ(colourOf(track), palette.color(QPalette::Highlight));
    EXPECT_EQ(track->width(), 36);
    // Pressed again from the checked state, so that a switch which only ever turns on would fail.
    key(Qt::Key_Space);
    EXPECT_FALSE(toggle->property("checked").toBool());
}

// Takes one box through unchecked, checked and back, by key and by click, comparing all that shows
// the state each time. A second, disabled box comes after it in the Tab order.
TEST_F(StyleTest, CheckBoxIsASixteenPixelBoxMarkedInTheAccent)
{
    // The narrow width makes the long name elide, and the tags in it show whether it is drawn as
    // plain text.
    ASSERT_TRUE(load("Column {\n"
                     "  StyleCheckBox { objectName: 'box'; width: 160; text: '<b>Jazz</b> and a name too long to show whole' }\n"
                     "  StyleCheckBox { objectName: 'off'; text: 'Unavailable'; enabled: false }\n"
                     "}"));
    auto* box = find("box");
    ASSERT_TRUE(box);
    auto* square = box->property("indicator").value<QQuickItem*>();
    auto* mark = box->findChild<QQuickItem*>(QStringLiteral("checkBoxMark"));
    auto* label = box->findChild<QQuickItem*>(QStringLiteral("checkBoxLabel"));
    ASSERT_TRUE(square && mark && label);
    const QPalette palette = box->property("palette").value<QPalette>();
    EXPECT_EQ(square->width(), 16);
    EXPECT_EQ(square->height(), 16);
    EXPECT_EQ(square->property("radius").toDouble(), 4);
    // A name is text, never markup, and a long one elides.
    EXPECT_EQ(label->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_TRUE(label->property("truncated").toBool());
    // The label spans the control and keeps clear of the box by its padding alone, so the padding
    // must be at least the box's 16 pixels.
    EXPECT_GE(label->property("leftPadding").toDouble(), square->width());

    struct State {
        const char* name;
        QColor fill;
        int edge;
        bool marked;
    };
    // A checked box has no edge, only its accent fill; an unchecked one has the field colour with
    // a one pixel edge. The colours are copied once, as the palette does not change during the
    // test.
    const State unchecked{"unchecked", palette.color(QPalette::Base), 1, false};
    const State checked{"checked", palette.color(QPalette::Highlight), 0, true};
    // Compares everything that tells the state at one moment. The fatal assertion inside leaves
    // only this lambda, not the test, so the steps after it still run.
    const auto expectState = [&](const State& state) {
        SCOPED_TRACE(state.name);
        EXPECT_EQ(box->property("checked").toBool(), state.marked);
        EXPECT_EQ(colourOf(square), state.fill);
        EXPECT_EQ(square->property("border").value<QObject*>()->property("width").toInt(), state.edge);
        EXPECT_EQ(mark->isVisible(), state.marked);
        QAccessibleInterface* readOut = QAccessible::queryAccessibleInterface(box);
        ASSERT_TRUE(readOut);
        EXPECT_EQ(readOut->role(), QAccessible::CheckBox);
        EXPECT_EQ(bool(readOut->state().checked), state.marked);
    };
    expectState(unchecked);
    // Read while the mark is hidden: its ink does not depend on the state, and a hidden item keeps
    // its properties.
    EXPECT_EQ(colourOf(mark, "ink"), palette.color(QPalette::HighlightedText));
    // Tab rings it; Space and a click toggle it.
    key(Qt::Key_Tab);
    ASSERT_TRUE(box->hasActiveFocus());
    QQuickItem* ring = nullptr;
    // ringOf() looks in a control's background, but this ring sits in the indicator, around the
    // box and not the label. So the same search by `shown` is made there.
    for (QQuickItem* child : square->childItems())
        if (child->property("shown").isValid())
            ring = child;
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    key(Qt::Key_Space);
    expectState(checked);
    // The middle of the 16 pixel box, mapped to the window.
    QTest::mouseClick(root.get(), Qt::LeftButton, {}, square->mapToScene(QPointF{8, 8}).toPoint());
    expectState(unchecked);
    // A disabled one is faded and takes no keyboard.
    auto* off = find("off");
    ASSERT_TRUE(off);
    EXPECT_DOUBLE_EQ(off->opacity(), 0.4);
    // The box above had the focus and the disabled one is next in order, so this Tab would land on
    // it if it could take the keyboard.
    key(Qt::Key_Tab);
    EXPECT_FALSE(off->hasActiveFocus());
}

// Checks the two ways the bar draws: a fill in proportion to the value, and a run that travels
// along the groove when there is no count. Exactly one of the two is visible at a time.
TEST_F(StyleTest, ProgressBarFillsAsFarAsItsValueAndMovesWithoutOne)
{
    ASSERT_TRUE(load("StyleProgressBar { objectName: 'bar'; width: 320; from: 0; to: 200 }"));
    auto* bar = find("bar");
    ASSERT_TRUE(bar);
    auto* groove = bar->property("background").value<QQuickItem*>();
    auto* fill = bar->findChild<QQuickItem*>(QStringLiteral("progressFill"));
    auto* run = bar->findChild<QQuickItem*>(QStringLiteral("progressRun"));
    ASSERT_TRUE(groove && fill && run);
    EXPECT_EQ(bar->height(), 6);
    EXPECT_DOUBLE_EQ(groove->property("radius").toDouble(), 3);
    EXPECT_EQ(colourOf(fill), bar->property("palette").value<QPalette>().color(QPalette::Highlight));
    struct Case {
        double value;
        double width;
    };
    // The width is the value's share of 200, times 320: 50 gives a quarter, 80 pixels. 300 lies
    // beyond the end and is held at 200, so the fill stops at the full 320. At 0 the fill is still
    // visible but has no width.
    for (const Case& c : {Case{0, 0}, Case{50, 80}, Case{200, 320}, Case{300, 320}}) {
        SCOPED_TRACE(c.value);
        bar->setProperty("value", c.value);
        EXPECT_TRUE(fill->isVisible());
        EXPECT_FALSE(run->isVisible());
        EXPECT_DOUBLE_EQ(fill->width(), c.width);
    }
    // Without a count: no fill, a run shorter than the groove that moves along it, inside it.
    bar->setProperty("indeterminate", true);
    EXPECT_FALSE(fill->isVisible());
    ASSERT_TRUE(run->isVisible());
    EXPECT_LT(run->width(), bar->width());
    // Starts with the present position, then notes each new one as it happens. Positions between
    // two looks at the bar are therefore checked too.
    QList<qreal> seen{run->x()};
    QObject::connect(run, &QQuickItem::xChanged, [&] { seen << run->x(); });
    QSignalSpy moved(run, &QQuickItem::xChanged);
    // Waits for changes of place and not for a fixed time, so the speed of the animation does not
    // matter. If the run stands still, wait() gives up after its default five seconds and the test
    // fails instead of hanging.
    while (seen.size() < 3)
        ASSERT_TRUE(moved.wait());
    for (qreal x : seen) {
        EXPECT_GE(x, 0);
        EXPECT_LE(x + run->width(), bar->width());
    }
    QAccessibleInterface* readOut = QAccessible::queryAccessibleInterface(bar);
    ASSERT_TRUE(readOut);
    EXPECT_EQ(readOut->role(), QAccessible::ProgressBar);
}

// Hidden while nothing moves; shown by the wheel and under the pointer, wider there; never over a
// list that fits; at the outer edge of its scroller.
TEST_F(StyleTest, TheScrollBarShowsWhileTheViewScrollsAndWidensUnderThePointer)
{
    // 200 rows of 30 pixels make 6000, far more than the 480 shown, so the first list scrolls.
    // Three rows make 90 and fit, so the second has nothing to scroll.
    ASSERT_TRUE(load("ListView { objectName: 'long'; x: 0; width: 300; height: 480; model: 200\n"
                     "  delegate: Text { required property int index; text: index; height: 30 }\n"
                     "  ScrollBar.vertical: StyleScrollBar { objectName: 'longBar' } }\n"
                     "ListView { objectName: 'short'; x: 320; width: 300; height: 480; model: 3\n"
                     "  delegate: Text { required property int index; text: index; height: 30 }\n"
                     "  ScrollBar.vertical: StyleScrollBar { objectName: 'shortBar' } }"));
    auto* list = find("long");
    auto* bar = find("longBar");
    auto* shortBar = find("shortBar");
    ASSERT_TRUE(list && bar && shortBar);
    auto* handle = bar->findChild<QQuickItem*>(QStringLiteral("scrollHandle"));
    ASSERT_TRUE(handle);
    // `shown` is the bar's intent and the content's opacity is what is seen; both are checked,
    // since either could be wrong alone.
    EXPECT_FALSE(bar->property("shown").toBool());
    EXPECT_EQ(bar->property("contentItem").value<QQuickItem*>()->opacity(), 0);
    EXPECT_NEAR(bar->mapToItem(list, QPointF{bar->width(), 0}).x(), list->width(), 0.5) << "at the scroller's right edge";
    EXPECT_EQ(bar->width(), 12);

    // The wheel: the bar shows at once, thin, and goes once the list stands.
    QSignalSpy shown{bar, SIGNAL(shownChanged())};
    const QPointF at{150, 240};
    // Three notches downwards at a point in the middle of the first list. The window position also
    // serves as the global one.
    QWheelEvent wheel{at, at, QPoint{}, QPoint{0, -360}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false};
    QCoreApplication::sendEvent(root.get(), &wheel);
    // wait() answers only to a signal that comes after it is called, so a change already recorded
    // is accepted first. Without that check the test would wait in vain for a bar that showed at
    // once.
    ASSERT_TRUE(!shown.isEmpty() || shown.wait());
    EXPECT_EQ(bar->property("contentItem").value<QQuickItem*>()->opacity(), 1);
    EXPECT_EQ(handle->width(), 4);
    QSignalSpy scrolled{list, SIGNAL(contentYChanged())};
    // The view may move some time after the event, so the test waits for the first movement before
    // it waits for the bar to go.
    while (list->property("contentY").toReal() <= 0)
        ASSERT_TRUE(scrolled.wait());
    // Each round ends at the next change of `shown`, so the loop leaves as soon as the bar is
    // hidden, however long it lingers within the limit of one wait().
    while (bar->property("shown").toBool())
        ASSERT_TRUE(shown.wait());

    // Under the pointer it shows and widens (its width eases there).
    QTest::mouseMove(root.get(), bar->mapToScene(QPointF{bar->width() / 2, bar->height() / 2}).toPoint());
    ASSERT_TRUE(bar->property("shown").toBool() || shown.wait());
    EXPECT_TRUE(bar->property("shown").toBool());
    QSignalSpy widened{handle, &QQuickItem::widthChanged};
    // The handle grows from 4 to 8 in steps, and each step wakes the loop. The comparison after it
    // makes sure that it stops at 8.
    while (handle->width() < 8)
        ASSERT_TRUE(widened.wait());
    EXPECT_EQ(handle->width(), 8);

    // A list that fits shows none, wheel or pointer.
    QTest::mouseMove(root.get(), shortBar->mapToScene(QPointF{shortBar->width() / 2, 100}).toPoint());
    // 470 is the middle of the second list, which starts at 320 and is 300 wide. The pointer has
    // just been put on its bar, so both reasons to show are given at once.
    QWheelEvent still{QPointF{470, 240}, QPointF{470, 240}, QPoint{},          QPoint{0, -360},
                      Qt::NoButton,      Qt::NoModifier,    Qt::NoScrollPhase, false};
    QCoreApplication::sendEvent(root.get(), &still);
    EXPECT_FALSE(shortBar->property("shown").toBool());
}

// Follows one field through clearing by button and by Escape. The edits it reports and the Escapes
// that reach its owner are both counted, so the test sees not only that the text goes but also who
// was told.
TEST_F(StyleTest, AClearableFieldClearsByItsButtonAndEscape)
{
    // The fields sit in an owner that counts the Escapes they hand on.
    ASSERT_TRUE(load("Column { objectName: 'owner'; property int escapes: 0; Keys.onEscapePressed: escapes++\n"
                     "  StyleTextField { objectName: 'field'; width: 240; iconName: 'edit-find'; clearable: true; escapeClears: true\n"
                     "    property int edits: 0; onTextEdited: edits++ }\n"
                     "  StyleTextField { objectName: 'plain'; width: 240; text: 'kept' }\n"
                     "}"));
    auto* field = find("field");
    auto* plain = find("plain");
    ASSERT_TRUE(field && plain);
    auto* button = field->findChild<QQuickItem*>(QStringLiteral("clearButton"));
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isVisible()) << "nothing to clear";
    // A field that is not clearable still has the button, only hidden, so the search finds it.
    EXPECT_FALSE(plain->findChild<QQuickItem*>(QStringLiteral("clearButton"))->isVisible()) << "not clearable";
    // The text keeps clear of the button's place at the right.
    EXPECT_GE(field->property("rightPadding").toDouble(), button->width());

    key(Qt::Key_Tab);
    ASSERT_TRUE(field->hasActiveFocus());
    type("lan");
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("lan"));
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Clear"));
    const QRectF inside = button->mapRectToItem(field, QRectF{0, 0, button->width(), button->height()});
    EXPECT_GE(inside.left(), field->width() / 2);
    EXPECT_LE(inside.right(), field->width());
    EXPECT_GE(inside.top(), 0);
    EXPECT_LE(inside.bottom(), field->height());

    // A click on it empties the field as typing would and leaves the keyboard there.
    const int typed = field->property("edits").toInt();
    QTest::mouseClick(root.get(), Qt::LeftButton, {},
                      button->mapToScene(QPointF{button->width() / 2, button->height() / 2}).toPoint());
    EXPECT_EQ(field->property("text").toString(), QString());
    // Clearing counts as one edit whatever the length of the text. A search that listens to
    // textEdited is thus told of it too.
    EXPECT_EQ(field->property("edits").toInt(), typed + 1);
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_FALSE(button->isVisible());

    // Escape empties it too and goes no further; an empty field hands Escape on.
    auto* owner = find("owner");
    ASSERT_TRUE(owner);
    type("la");
    key(Qt::Key_Escape);
    EXPECT_EQ(field->property("text").toString(), QString());
    // Four more than `typed`: one for the button, two for "l" and "a", one for Escape.
    EXPECT_EQ(field->property("edits").toInt(), typed + 4);
    EXPECT_TRUE(field->hasActiveFocus());
    // An Escape that did something is used up. Were it passed on as well, it would also reach
    // whatever encloses the field, such as a dialog that closes on it.
    EXPECT_EQ(owner->property("escapes").toInt(), 0);
    key(Qt::Key_Escape);
    EXPECT_EQ(owner->property("escapes").toInt(), 1);
    // A field that does not clear leaves its text, and Escape to its owner.
    key(Qt::Key_Tab);
    ASSERT_TRUE(plain->hasActiveFocus());
    key(Qt::Key_Escape);
    EXPECT_EQ(plain->property("text").toString(), QStringLiteral("kept"));
    EXPECT_EQ(owner->property("escapes").toInt(), 2);
}

// Tabs through a search field into a tab bar, checking colours and rings on the way, then opens
// tabs by arrow and by click. Which tab is open is kept in the bar's `open` property; each button
// only reads it through `current` and sets it from its click handler.
TEST_F(StyleTest, TextFieldAndTabsWearTheKitAndRingWhereTheKeyboardIs)
{
    ASSERT_TRUE(load("Column { spacing: 8\n"
                     "  StyleTextField { objectName: 'field'; width: 240; iconName: 'edit-find'; placeholderText: 'Search' }\n"
                     "  StyleTabBar { id: tabs; objectName: 'tabs'; name: 'Panes'; property int open: 0\n"
                     "    Repeater { model: ['One', 'Two', 'Three']\n"
                     "      StyleTabButton { required property int index; required property string modelData\n"
                     "        objectName: 'tab' + index; text: modelData; icon.name: 'configure'\n"
                     "        current: tabs.open === index; onClicked: tabs.open = index }\n"
                     "    }\n"
                     "  }\n"
                     "}"));
    auto* field = find("field");
    auto* tabs = find("tabs");
    ASSERT_TRUE(field && tabs);
    const QColor accent = style("accent").value<QColor>();
    const QColor text = style("text").value<QColor>();
    auto* fieldBackground = field->property("background").value<QQuickItem*>();
    ASSERT_TRUE(fieldBackground);
    EXPECT_EQ(field->height(), 32);
    EXPECT_EQ(fieldBackground->property("radius").toDouble(), 6);
    EXPECT_EQ(colourOf(fieldBackground), style("base").value<QColor>());
    EXPECT_EQ(colourOf(field), text);
    const QColor placeholder = colourOf(field, "placeholderTextColor");
    // rgb() leaves the alpha out, so the hue is compared here and the dimming on the next line.
    EXPECT_EQ(placeholder.rgb(), text.rgb());
    EXPECT_NEAR(placeholder.alphaF(), 0.65 * text.alphaF(), 0.01) << "placeholder in secondary text";
    EXPECT_GT(field->property("leftPadding").toDouble(), 16 + 8) << "the text starts after the symbol";

    // Tab: the field, then each tab in turn. What has the keyboard shows its ring; the field's edge
    // turns to the accent.
    key(Qt::Key_Tab);
    ASSERT_TRUE(field->hasActiveFocus());
    ASSERT_TRUE(ringOf(field));
    EXPECT_TRUE(ringOf(field)->isVisible());
    EXPECT_EQ(colourOf(fieldBackground->property("border").value<QObject*>()), accent);
    // A Repeater's tabs are items of the bar, not its children.
    const QList<QQuickItem*> items = tabs->childItems();
    // Gives null for a name no item has; the assertion after the three lookups catches that.
    const auto tabNamed = [&](const char* name) -> QQuickItem* {
        for (QQuickItem* item : items)
            if (item->objectName() == QLatin1String(name))
                return item;
        return nullptr;
    };
    QQuickItem* tab[3] = {tabNamed("tab0"), tabNamed("tab1"), tabNamed("tab2")};
    ASSERT_TRUE(tab[0] && tab[1] && tab[2]);
    key(Qt::Key_Tab);
    ASSERT_TRUE(tab[0]->hasActiveFocus());
    // Once made, the ring stays and is only hidden when the focus leaves, so it can still be
    // looked up here.
    EXPECT_FALSE(ringOf(field)->isVisible());
    EXPECT_EQ(colourOf(fieldBackground->property("border").value<QObject*>()), style("fieldEdge").value<QColor>());

    // The open tab: its icon in the accent on its tint, its label in the text colour; the others plain. Left and Right open the
    // neighbour (none past either end), a click opens a tab and never closes the open one.
    const auto expectOpen = [&](int open, const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(tabs->property("open").toInt(), open);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(tab[i]->property("checked").toBool(), i == open) << i;
            EXPECT_EQ(colourOf(tab[i], "ink"), i == open ? accent : style("windowText").value<QColor>()) << i;
            EXPECT_EQ(colourOf(tab[i], "labelInk"), style("windowText").value<QColor>()) << "the label reads on the tint: " << i;
            EXPECT_EQ(colourOf(tab[i]->property("background").value<QQuickItem*>()),
                      i == open ? style("tintFill").value<QColor>() : QColor(Qt::transparent))
                << i;
            QAccessibleInterface* readOut = QAccessible::queryAccessibleInterface(tab[i]);
            ASSERT_TRUE(readOut);
            EXPECT_EQ(readOut->role(), QAccessible::PageTab);
            EXPECT_TRUE(readOut->state().checkable);
            EXPECT_EQ(bool(readOut->state().checked), i == open) << i;
        }
    };
    expectOpen(0, "at first");
    EXPECT_TRUE(ringOf(tab[0])->isVisible());
    key(Qt::Key_Left);
    expectOpen(0, "Left on the first");
    key(Qt::Key_Right);
    ASSERT_TRUE(tab[1]->hasActiveFocus());
    EXPECT_TRUE(ringOf(tab[1])->isVisible());
    expectOpen(1, "Right");
    // From the second tab the first press reaches the last, the other has no neighbour to go to:
    // 1, 2, 2. Wrapping round would give 0.
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    expectOpen(2, "Right past the last");
    // A checkable button normally unchecks when it is clicked again. Here `checked` has to stay
    // on, since `open` is set to the index it already has.
    QTest::mouseClick(root.get(), Qt::LeftButton, {},
                      tab[2]->mapToScene(QPointF{tab[2]->width() / 2, tab[2]->height() / 2}).toPoint());
    expectOpen(2, "a click on the open tab");
    QTest::mouseClick(root.get(), Qt::LeftButton, {},
                      tab[0]->mapToScene(QPointF{tab[0]->width() / 2, tab[0]->height() / 2}).toPoint());
    expectOpen(0, "a click on another");
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabs);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->role(), QAccessible::PageTabList);
    EXPECT_EQ(bar->text(QAccessible::Name).toStdString(), "Panes");
}

// Uses a single row without a list and sets `highlighted` by hand, as a view does for its current
// row. Tint and ring are expected at once, with no wait in between.
TEST_F(StyleTest, AListRowTintsAndRingsTheKeyboardsRowAndKeepsItsTexts)
{
    ASSERT_TRUE(load("ListRow { objectName: 'row'; width: 300; text: 'Walking the Comets' }"));
    auto* row = find("row");
    ASSERT_TRUE(row);
    auto* background = row->property("background").value<QQuickItem*>();
    ASSERT_TRUE(background);
    // The ring is made the first time it shows.
    const auto ringOf = [&] { return background->findChild<QQuickItem*>(QStringLiteral("rowRing")); };
    QQuickItem* ring = ringOf();
    // Every list's geometry: the track rows' height and the same padding at either side.
    EXPECT_EQ(row->height(), style("trackRowHeight").toReal());
    EXPECT_EQ(row->property("leftPadding").toReal(), style("gapLarge").toReal());
    EXPECT_EQ(row->property("rightPadding").toReal(), style("gapLarge").toReal());
    EXPECT_EQ(colourOf(background), QColor(Qt::transparent));
    // Before the row is highlighted the ring may be absent or merely hidden; either is right.
    EXPECT_TRUE(!ring || !ring->isVisible());
    row->setProperty("highlighted", true);
    // Never the full highlight under the row's own texts: the accent's tint, and the ring inside it.
    EXPECT_EQ(colourOf(background), style("tintFill").value<QColor>());
    // Searched again because the first search may have come back null.
    ring = ringOf();
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(colourOf(ring->property("border").value<QObject*>()), style("accent").value<QColor>());
    // Mapped to the row to prove that the ring stays within its height. A ring that reached
    // outside could be covered by the neighbouring rows or cut off by the list.
    const QRectF inside = ring->mapRectToItem(row, QRectF{0, 0, ring->width(), ring->height()});
    EXPECT_GE(inside.top(), 0);
    EXPECT_LE(inside.bottom(), row->height());
}

// Opens the same dialog once for each key, then once more to measure it. The keys are pressed
// while a text field inside has the focus, because that is where Return and Escape have to be told
// apart from the field's own use of them.
TEST_F(StyleTest, DialogAcceptsOnReturnRejectsOnEscapeAndKeepsItsMargins)
{
    ASSERT_TRUE(load("StyleDialog { id: dialog; objectName: 'dialog'; title: 'Rename'; acceptText: 'Rename'\n"
                     "  TextField { objectName: 'field'; focus: true; width: 300 }\n"
                     "}\n"));
    auto* dialog = object("dialog");
    ASSERT_TRUE(dialog);
    QSignalSpy accepted(dialog, SIGNAL(accepted()));
    QSignalSpy rejected(dialog, SIGNAL(rejected()));
    // `opened` turns true only when the opening transition has finished, so keys sent after this
    // returns meet a dialog that is ready. The result is false when that takes too long.
    auto open = [&] {
        QMetaObject::invokeMethod(dialog, "open");
        return QTest::qWaitFor([&] { return dialog->property("opened").toBool(); });
    };

    // `accepts` and `rejects` are the counts expected for that one key. With `returnAccepts` off,
    // Return gives neither, while Escape still rejects.
    struct Case {
        const char* name;
        bool returnAccepts;
        Qt::Key key;
        int accepts;
        int rejects;
    };
    const Case cases[] = {
        {"Return accepts", true, Qt::Key_Return, 1, 0},        {"Enter accepts", true, Qt::Key_Enter, 1, 0},
        {"Escape rejects", true, Qt::Key_Escape, 0, 1},        {"a field's Return runs nothing", false, Qt::Key_Return, 0, 0},
        {"Escape still rejects", false, Qt::Key_Escape, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The spies live through all rows, so they are emptied to count each key by itself.
        accepted.clear();
        rejected.clear();
        dialog->setProperty("returnAccepts", c.returnAccepts);
        ASSERT_TRUE(open());
        auto* field = find("field");
        // A key sent earlier would go to whatever had the focus before.
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }));
        key(c.key);
        EXPECT_EQ(accepted.count(), c.accepts);
        EXPECT_EQ(rejected.count(), c.rejects);
        // Where the key ran nothing the dialog is still open. It is closed by hand and waited for
        // until invisible, so that the next row starts from a closed dialog.
        if (dialog->property("opened").toBool()) {
            QMetaObject::invokeMethod(dialog, "close");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->property("visible").toBool(); }));
        }
    }

    // Open again for the measurements: positions and widths are settled only while the dialog
    // shows.
    ASSERT_TRUE(open());
    auto* title = find("dialogTitle");
    auto* acceptButton = find("acceptButton");
    auto* rejectButton = find("rejectButton");
    auto* field = find("field");
    ASSERT_TRUE(title && acceptButton && rejectButton && field);
    EXPECT_TRUE(acceptButton->isVisible());
    EXPECT_TRUE(rejectButton->isVisible());
    EXPECT_EQ(title->property("font").value<QFont>().pointSizeF(), QGuiApplication::font().pointSizeF() * 1.25);
    EXPECT_EQ(title->property("leftPadding").toDouble(), 24);
    EXPECT_EQ(dialog->property("leftPadding").toDouble(), 24);
    EXPECT_GE(dialog->property("width").toDouble(), 480);
    EXPECT_LE(dialog->property("width").toDouble(), 560);
    // Buttons right-aligned, the default one last and in the accent.
    auto* popupItem = dialog->property("background").value<QQuickItem*>();
    ASSERT_TRUE(popupItem);
    // Mapped to the dialog's background, so the distance to its right edge can be compared with
    // the 24 pixel margin.
    const QRectF acceptRect = acceptButton->mapRectToItem(popupItem, QRectF(0, 0, acceptButton->width(), acceptButton->height()));
    EXPECT_NEAR(acceptRect.right(), popupItem->width() - 24, 0.5);
    // The reject button begins to the left of the accept button, which makes the default one the
    // last in the row.
    EXPECT_LT(rejectButton->mapToItem(popupItem, QPointF()).x(), acceptRect.left());
    const QPalette palette = acceptButton->property("palette").value<QPalette>();
    EXPECT_EQ(colourOf(acceptButton->property("background").value<QQuickItem*>()), palette.color(QPalette::Highlight));
}

// Sets `status` to each of its four values and checks that content, busy sign and message are
// never visible together.
TEST_F(StyleTest, ScaffoldShowsOneStateAtATime)
{
    ASSERT_TRUE(load("PageScaffold { id: page; objectName: 'page'; anchors.fill: parent\n"
                     "  emptyTitle: 'No Albums'; emptyText: 'Albums you add show here.'\n"
                     "  errorText: 'The library could not be read.'; actionText: 'Try Again'\n"
                     "  Rectangle { objectName: 'content'; anchors.fill: parent; color: 'transparent' }\n"
                     "}"));
    auto* page = find("page");
    auto* content = find("content");
    auto* busy = find("scaffoldBusy");
    auto* message = find("scaffoldMessage");
    auto* title = find("scaffoldTitle");
    ASSERT_TRUE(page && content && busy && message && title);
    // As the rows show, 0 is the content, 1 the busy sign, and 2 and 3 share one message item.
    // These two differ in the title: `emptyTitle` for 2, `errorText` for 3.
    struct Case {
        int status;
        bool content, busy, message;
        const char* title;
    };
    const Case cases[] = {
        {0, true, false, false, ""},
        {1, false, true, false, ""},
        {2, false, false, true, "No Albums"},
        {3, false, false, true, "The library could not be read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        page->setProperty("status", c.status);
        EXPECT_EQ(content->isVisible(), c.content);
        EXPECT_EQ(busy->isVisible(), c.busy);
        EXPECT_EQ(message->isVisible(), c.message);
        // While the message is hidden its title is not seen, so its text is left unchecked.
        if (c.message) {
            EXPECT_EQ(title->property("text").toString().toStdString(), c.title);
        }
    }
    // The loop ended at status 3, so the message with its button is still showing and can be
    // clicked.
    QSignalSpy action(page, SIGNAL(action()));
    auto* button = find("scaffoldAction");
    QTest::mouseClick(root.get(), Qt::LeftButton, {}, button->mapToScene(QPointF(10, 10)).toPoint());
    EXPECT_EQ(action.count(), 1);
}

// Four hosts show the rules in turn: one without a size, one with a size, one that is inactive and
// makes a window, and one that passes properties. The window's `shade` and `wide` are changed from
// outside to see that bindings inside the made objects stay live.
TEST_F(StyleTest, AHostMakesABoundComponentSizedAsALoaderAndSwapsOrDropsIt)
{
    // Components of a bound file, which Qt 6.4's Loader refuses to make; their bindings read the file's ids.
    ASSERT_TRUE(
        load("id: window; property int shade: 1; property bool wide: false\n"
             "Component { id: small; Rectangle { objectName: 'small'; implicitWidth: 40; implicitHeight: 20 + window.shade } }\n"
             "Component { id: big; Rectangle { objectName: 'big'; implicitWidth: 120; implicitHeight: 60 } }\n"
             "Component { id: side; Window { objectName: 'side'; property int shade: window.shade } }\n"
             "ComponentHost { objectName: 'free'; component: window.wide ? big : small }\n"
             "ComponentHost { objectName: 'filled'; y: 100; width: 300; height: 200; component: small }\n"
             "ComponentHost { objectName: 'windowHost'; active: false; component: side }\n"
             "Component { id: given; Item { property QtObject input: null; property string atStart: ''\n"
             "  Component.onCompleted: atStart = input ? input.objectName : 'none' } }\n"
             "ComponentHost { objectName: 'givenHost'; component: given; properties: ({ input: window }) }\n"
             "objectName: 'window'",
             "pragma ComponentBehavior: Bound\n"));
    auto* free = find("free");
    auto* filled = find("filled");
    auto* windowHost = find("windowHost");
    auto* givenHost = find("givenHost");
    ASSERT_TRUE(free && filled && windowHost && givenHost);
    // The object a host has made at this moment, or null if there is none. It changes when the
    // host swaps, so it is asked for each time.
    const auto made = [](QObject* host) { return host->property("item").value<QObject*>(); };
    // A made object that is no item, such as a window, or none at all gives -1 by -1, which no
    // expected size equals.
    const auto size = [](QObject* item) {
        auto* visual = qobject_cast<QQuickItem*>(item);
        return visual ? visual->size() : QSizeF(-1, -1);
    };

    // Without a size of its own the host takes the object's; given one, the object takes the host's.
    QPointer<QObject> first = made(free);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectName(), QStringLiteral("small"));
    // The height is 20 plus a shade of 1. Raising the shade to 5 makes it 25, and the host has to
    // follow without being told.
    EXPECT_EQ(size(first), QSizeF(40, 21));
    EXPECT_EQ(free->size(), QSizeF(40, 21));
    root->setProperty("shade", 5);
    EXPECT_EQ(free->size(), QSizeF(40, 25));
    EXPECT_EQ(size(made(filled)), QSizeF(300, 200));

    // The properties given are set before the object completes.
    ASSERT_TRUE(made(givenHost));
    // The component notes the name of its input as it completes. Had the property been set
    // afterwards, `atStart` would read "none".
    EXPECT_EQ(made(givenHost)->property("atStart").toString(), QStringLiteral("window"));

    // A new component replaces the object; the old one goes.
    root->setProperty("wide", true);
    ASSERT_TRUE(made(free));
    EXPECT_EQ(made(free)->objectName(), QStringLiteral("big"));
    EXPECT_EQ(free->size(), QSizeF(120, 60));
    // An object released with deleteLater() is deleted only when its event is handled. No event
    // loop runs here, so the pending deletions are delivered by hand before the pointer is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);

    // A window is made only while active, and dropped with it.
    EXPECT_EQ(made(windowHost), nullptr);
    windowHost->setProperty("active", true);
    QPointer<QQuickWindow> side = qobject_cast<QQuickWindow*>(made(windowHost));
    ASSERT_TRUE(side);
    // Still the 5 set on the outer window above: the inner window reads it through its binding,
    // though it was made later.
    EXPECT_EQ(side->property("shade").toInt(), 5);
    windowHost->setProperty("active", false);
    EXPECT_EQ(made(windowHost), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(side);
}

// Reaches the header's three buttons by keyboard alone and checks that each one sends its own
// signal.
TEST_F(StyleTest, HeaderIsAHeadingWithPlayShuffleAndMore)
{
    ASSERT_TRUE(load("PageHeader { id: header; objectName: 'header'; width: 800; title: 'Kind of Blue'\n"
                     "  subtitle: 'Miles Davis'; detail: '1959 · 5 songs'\n"
                     "  Rectangle { anchors.fill: parent; color: 'gray' }\n"
                     "}"));
    auto* header = find("header");
    auto* title = find("headerTitle");
    auto* cover = find("headerCover");
    ASSERT_TRUE(header && title && cover);
    EXPECT_EQ(cover->width(), 240);
    QSignalSpy play(header, SIGNAL(play()));
    QSignalSpy shuffle(header, SIGNAL(shuffle()));
    QSignalSpy overflow(header, SIGNAL(overflow(QQuickItem*)));
    // Each round moves one stop on and presses it. Three rounds with one signal of each kind prove
    // that no button is skipped or met twice, whatever their order.
    for (int i = 0; i < 3; ++i) {
        key(Qt::Key_Tab);
        key(Qt::Key_Space);
    }
    EXPECT_EQ(play.count(), 1);
    EXPECT_EQ(shuffle.count(), 1);
    EXPECT_EQ(overflow.count(), 1);
}

} // namespace

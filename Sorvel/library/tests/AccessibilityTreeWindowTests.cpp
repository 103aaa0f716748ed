// What a screen reader finds in the real window, screen by screen, over the demo library: every item
// the keyboard can reach has a role and a name, and so have rows, cells and sliders; each screen has a
// heading. The tree is read through Qt's accessibility interfaces, the ones the AT-SPI bridge serves.

#include "testing/window/WindowFixture.h"

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/shell/RouteManager.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlContext>
#include <QTest>

using namespace sorvel;

namespace {

// The desktop's bridge switches accessibility off when no screen reader listens on the bus; here it
// stays on, as it is for a person who uses one.
[[maybe_unused]] const bool kAlwaysOn = qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");

/// What is wrong with the accessible items shown under `item`, one line each ("Button
/// 'playButton' (QQuickButton): no name"); nothing when all read well.
class AccessibilityAudit {
public:
    explicit AccessibilityAudit(QQuickWindow* window) : m_window(window) {}

    /// Every fault in the window.
    QStringList faults()
    {
        // As when a screen reader starts listening: the controls shown make their accessible parts.
        QAccessible::setActive(true);
        m_faults.clear();
        m_pageFaults.clear();
        m_pageHeadings = 0;
        m_roles.clear();
        m_headings = 0;
        m_read = 0;
        walkItems(m_window->contentItem());
        if (QAccessibleInterface* top = QAccessible::queryAccessibleInterface(m_window))
            walkTree(top, 0);
        else
            m_faults << QStringLiteral("the window has no accessible interface");
        return m_faults;
    }
    /// Headings seen by the last faults().
    int headings() const { return m_headings; }
    /// The faults and headings of the last faults() inside the section's pages (not in the sidebar,
    /// the toolbar, the menu bar or the now-playing bar).
    QStringList pageFaults() const { return m_pageFaults; }
    int pageHeadings() const { return m_pageHeadings; }
    /// Accessible items the last faults() read.
    int readCount() const { return m_read; }

private:
    static bool inPages(QObject* object)
    {
        for (auto* item = qobject_cast<QQuickItem*>(object); item; item = item->parentItem())
            if (item->objectName().startsWith(QLatin1String("navigationHost")))
                return true;
        return false;
    }
    void fault(QAccessibleInterface* readable, QObject* object, const char* what)
    {
        const QString line = describe(readable, object) + QLatin1String(what);
        m_faults << line;
        if (inPages(object))
            m_pageFaults << line;
    }
    static bool shown(QQuickItem* item)
    {
        for (QQuickItem* i = item; i; i = i->parentItem())
            if (!i->isVisible() || qFuzzyIsNull(i->opacity()))
                return false;
        return true;
    }
    static QString describe(QAccessibleInterface* readable, QObject* object)
    {
        const QString role = readable ? QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(readable->role()))
                                      : QStringLiteral("no interface");
        QString where;
        for (QObject* o = object; o && where.count(u'/') < 3; o = o->parent())
            if (!o->objectName().isEmpty())
                where = o->objectName() + (where.isEmpty() ? QString{} : QStringLiteral("/") + where);
        return QStringLiteral("%1 '%2' (%3)").arg(role, where, QString::fromLatin1(object ? object->metaObject()->className() : "?"));
    }

    /// Every item the keyboard can reach (Tab or a click's focus) is readable.
    void walkItems(QQuickItem* item)
    {
        if (!item || !item->isVisible() || qFuzzyIsNull(item->opacity()))
            return;
        if (item->activeFocusOnTab() && shown(item)) {
            QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(item);
            if (!readable || readable->role() == QAccessible::NoRole || readable->role() == QAccessible::Client)
                fault(readable, item, ": focusable without a role");
            else if (readable->text(QAccessible::Name).trimmed().isEmpty())
                fault(readable, item, ": focusable without a name");
        }
        for (QQuickItem* child : item->childItems())
            walkItems(child);
    }

    /// Rows, cells, sliders and headings in the tree the bridge serves.
    void walkTree(QAccessibleInterface* node, int depth)
    {
        if (!node || !node->isValid() || depth > 64)
            return;
        const QAccessible::State state = node->state();
        if (state.invisible)
            return;
        ++m_read;
        m_roles[node->role()] += 1;
        const QString name = node->text(QAccessible::Name).trimmed();
        switch (node->role()) {
        case QAccessible::ListItem:
        case QAccessible::Row:
        case QAccessible::Cell:
        case QAccessible::TreeItem:
            if (name.isEmpty())
                fault(node, node->object(), ": a row or cell without a name");
            break;
        case QAccessible::Slider:
            if (name.isEmpty())
                fault(node, node->object(), ": a slider without a name");
            if (!node->valueInterface() || !node->valueInterface()->currentValue().isValid())
                fault(node, node->object(), ": a slider without a value");
            break;
        case QAccessible::Heading:
            if (name.isEmpty())
                fault(node, node->object(), ": a heading without a name");
            else if (++m_headings; inPages(node->object()))
                ++m_pageHeadings;
            break;
        default: break;
        }
        for (int i = 0; i < node->childCount(); ++i)
            walkTree(node->child(i), depth + 1);
    }

    QQuickWindow* m_window;
    QStringList m_faults;
    QStringList m_pageFaults;
    int m_headings = 0;
    int m_pageHeadings = 0;
    int m_read = 0;
    QMap<int, int> m_roles;

public:
    /// The roles the last faults() read, with their counts ("Button 12, ListItem 30").
    QString roles() const
    {
        QStringList out;
        for (auto it = m_roles.cbegin(); it != m_roles.cend(); ++it)
            out << QStringLiteral("%1 %2")
                       .arg(QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(it.key())))
                       .arg(it.value());
        return out.join(QStringLiteral(", "));
    }
};

class AccessibilityTreeWindowTest : public app::testing::WindowFixture {
protected:
    QStringList serverArguments() const override { return {QStringLiteral("--demo")}; }
    void SetUp() override
    {
        WindowFixture::SetUp();
        // As when a screen reader listens: the controls then make their accessible parts.
        QAccessible::setActive(true);
    }

    /// Waits until the shown section's pages have ended their transition and an item named as one of
    /// `name`'s alternatives ("list|empty") shows in the window.
    void showing(const char* name)
    {
        settle();
        const QStringList names = QString::fromLatin1(name).split(u'|');
        const auto shows = [&] {
            return std::any_of(names.begin(), names.end(), [&](const QString& n) { return visibleNamed(window->contentItem(), n); });
        };
        while (!shows())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The frame that lays the rows out.
        QSignalSpy swapped{window, &QQuickWindow::frameSwapped};
        window->update();
        ASSERT_TRUE(swapped.wait(60'000));
    }
    /// The screen's pages read well; what the rest of the window lacks is recorded in the test's
    /// output ("elsewhere").
    void expectReadable(const char* screen, bool ownHeading)
    {
        SCOPED_TRACE(screen);
        AccessibilityAudit audit{window};
        const QStringList all = audit.faults();
        EXPECT_EQ(audit.pageFaults().join(QLatin1Char('\n')).toStdString(), "");
        if (ownHeading) {
            EXPECT_GT(audit.pageHeadings(), 0)
                << "the page has a heading; " << audit.readCount() << " items read: " << audit.roles().toStdString();
        }
        QStringList elsewhere;
        for (const QString& f : all)
            if (!audit.pageFaults().contains(f) && !m_elsewhere.contains(f))
                elsewhere << f;
        m_elsewhere << elsewhere;
    }
    void TearDown() override
    {
        if (!m_elsewhere.isEmpty())
            RecordProperty("elsewhere", m_elsewhere.join(QLatin1Char('\n')).toStdString());
        for (const QString& f : m_elsewhere)
            std::printf("outside the pages: %s\n", qPrintable(f));
        WindowFixture::TearDown();
    }
    QStringList m_elsewhere;
};

} // namespace

// The audit itself: an item the keyboard reaches but a screen reader cannot name is found.
TEST_F(AccessibilityTreeWindowTest, TheAuditFindsAFocusableItemWithoutARoleOrAName)
{
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 60'000));
    struct Case {
        const char* qml;
        const char* item;
        const char* fault;
    };
    const Case cases[] = {
        {"import QtQuick\nItem { objectName: 'bare'; width: 20; height: 20; activeFocusOnTab: true }", "'bare' (",
         "): focusable without a role"},
        {"import QtQuick\nimport QtQuick.Controls\nButton { objectName: 'iconOnly'; icon.name: 'edit-find' }", "Button 'iconOnly' (",
         "): focusable without a name"},
        {"import QtQuick\nRectangle { objectName: 'unnamedRow'; width: 20; height: 20; Accessible.role: Accessible.ListItem }",
         "ListItem 'unnamedRow' (", "): a row or cell without a name"},
        {"import QtQuick\nimport QtQuick.Controls\nSlider { objectName: 'unnamedSlider' }", "Slider 'unnamedSlider' (",
         "): focusable without a name"},
    };
    const auto reports = [](const QStringList& faults, const Case& c) {
        return std::any_of(faults.begin(), faults.end(),
                           [&](const QString& f) { return f.contains(QLatin1String(c.item)) && f.endsWith(QLatin1String(c.fault)); });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qml);
        QQmlComponent component{engine.get()};
        component.setData(c.qml, QUrl{QStringLiteral("qrc:/AuditProbe.qml")});
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        std::unique_ptr<QObject> probe{component.create()};
        auto* item = qobject_cast<QQuickItem*>(probe.get());
        ASSERT_TRUE(item);
        item->setParentItem(window->contentItem());
        const QStringList faults = AccessibilityAudit{window}.faults();
        EXPECT_TRUE(reports(faults, c)) << faults.join(QLatin1Char('\n')).toStdString();
        item->setParentItem(nullptr);
        EXPECT_FALSE(reports(AccessibilityAudit{window}.faults(), c)) << "gone with the item";
    }
}

TEST_F(AccessibilityTreeWindowTest, EveryScreenOfTheLibraryReadsWell)
{
    open();
    start();
    ASSERT_TRUE(waitForContent("signInHost"));
    expectReadable("sign-in", false);
    engine.reset();
    root.reset();
    openSynced();
    auto& routes = root->routeManager();
    auto& store = root->appState().persistence().store();

    // The section roots carry their title in the toolbar; Home and the item pages have their own.
    struct Screen {
        const char* name;
        shell::Section::Kind section;
        const char* shows;
        bool ownHeading;
    };
    const Screen screens[] = {
        {"Home", shell::Section::Home, "recentlyAddedStrip", true},
        {"Albums", shell::Section::Albums, "albumsGrid", false},
        {"Artists", shell::Section::Artists, "artistsList", false},
        {"Songs", shell::Section::Songs, "songsTable", false},
        {"Genres", shell::Section::Genres, "genresList", false},
        {"Library", shell::Section::Library, "libraryFlick", false},
        {"favourite songs", shell::Section::Playlists, "songsTable", false},
        {"favourite albums", shell::Section::Collections, "albumSetGrid|albumSetEmptyState", false},
        {"Downloads", shell::Section::Downloads, "downloadsList|downloadsEmptyState", false},
    };
    for (const Screen& screen : screens) {
        routes.select(screen.section);
        showing(screen.shows);
        expectReadable(screen.name, screen.ownHeading);
    }

    const auto albums = store.fetch<model::Album>(model::FetchRequest::of(model::Entity::Album));
    const auto artists = store.fetch<model::Artist>(model::FetchRequest::of(model::Entity::Artist));
    const auto playlists = store.fetch<model::Playlist>(model::FetchRequest::of(model::Entity::Playlist));
    ASSERT_FALSE(albums.empty());
    ASSERT_FALSE(artists.empty());
    ASSERT_FALSE(playlists.empty());
    struct Page {
        const char* name;
        shell::Section::Kind section;
        shell::Destination::Kind kind;
        QString id;
        const char* shows;
    };
    const Page pages[] = {
        {"the playlists", shell::Section::Library, shell::Destination::Playlists, {}, "playlistsList|playlistsEmptyState"},
        {"the collections", shell::Section::Library, shell::Destination::Collections, {}, "collectionsList|collectionsEmptyState"},
        {"an album", shell::Section::Albums, shell::Destination::Album, *albums.front().id, "albumWideLayout|albumTrackListLayout"},
        {"an artist", shell::Section::Artists, shell::Destination::Artist, *artists.front().id, "artistHeader"},
        {"a playlist", shell::Section::Playlists, shell::Destination::Playlist, *playlists.front().id, "songsTable"},
    };
    for (const Page& page : pages) {
        routes.select(page.section);
        routes.navigate(routes.destination(page.kind, page.id));
        showing(page.shows);
        expectReadable(page.name, page.kind == shell::Destination::Album || page.kind == shell::Destination::Artist);
    }
}

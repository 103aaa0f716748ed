// Small shared pieces of the shell: the icon table and the secondary button style, driven in a window.

#include "Sorvel/shell/IconTable.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Sorvel_ShellPlugin)

using sorvel::shell::IconTable;

TEST(IconTable, MapsSymbolsToThemeIconsThatResolve)
{
    struct Case {
        const char* symbol;
        const char* icon;
        bool accent;
    };
    const Case cases[] = {
        {"house", "go-home", false},
        {"heart", "love", false},
        {"heart.fill", "love", true},
        {"repeat.1", "media-playlist-repeat-song", false},
        {"speaker.wave.2.fill", "audio-volume-medium", false},
        {"text.line.last.and.arrowtriangle.forward", "go-bottom", false},
        {"no.such.symbol", "", false},
    };
    IconTable table;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(table.name(QString::fromLatin1(c.symbol)).toStdString(), c.icon);
        EXPECT_EQ(table.accent(QString::fromLatin1(c.symbol)), c.accent);
    }

    // Every icon of the table exists in the fallback theme, so no control is ever drawn without one.
    IconTable::installIconTheme();
    QSet<QString> symbols;
    for (const auto& entry : IconTable::entries()) {
        SCOPED_TRACE(entry.symbol);
        EXPECT_FALSE(symbols.contains(QString::fromLatin1(entry.symbol))); // one row per symbol
        symbols.insert(QString::fromLatin1(entry.symbol));
        EXPECT_TRUE(QIcon::hasThemeIcon(QString::fromLatin1(entry.iconName))) << entry.iconName;
    }
}

// The rows of the sidebar, its rail and the Library list draw their categories at 16 px: each an outline
// glyph there, neither a bare frame (nothing inside its outline) nor a solid block among the outlines.
TEST(IconTable, CategoryIconsAreOutlineGlyphsAtSixteenPixels)
{
    IconTable::installIconTheme();
    const char* categories[] = {"house", "music.note",      "music.mic",      "square.stack", "guitars", "arrow.down.circle",
                                "heart", "music.note.list", "square.grid.2x2"};
    QSet<QString> names;
    for (const char* symbol : categories) {
        SCOPED_TRACE(symbol);
        const QString name = IconTable::categoryIconName(QString::fromLatin1(symbol));
        ASSERT_FALSE(name.isEmpty());
        EXPECT_FALSE(names.contains(name)) << "one icon per category: " << name.toStdString();
        names.insert(name);
        const QImage image = QIcon::fromTheme(name).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        QRect ink;
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 128) {
                    ink |= QRect{x, y, 1, 1};
                    ++inked;
                }
            }
        }
        ASSERT_FALSE(ink.isEmpty()) << name.toStdString();
        EXPECT_LE(double(inked) / (ink.width() * ink.height()), 0.45) << name.toStdString() << ": a solid block";
        int inside = 0;
        for (int y = ink.top() + 2; y <= ink.bottom() - 2; ++y)
            for (int x = ink.left() + 2; x <= ink.right() - 2; ++x)
                inside += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GT(inside, 0) << name.toStdString() << ": a bare frame";
    }
}

TEST(SecondaryButton, FillsTheWidthIs48HighAndFadesWhilePressed)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\nimport QtQuick.Layouts\nimport Sorvel.Shell\n"
                                        "ColumnLayout { width: 300\n"
                                        "  SecondaryButton { objectName: 'play'; text: 'Play' }\n"
                                        "  SecondaryButton { objectName: 'off'; text: 'Shuffle'; enabled: false } }"),
                      QUrl(QStringLiteral("qrc:/SecondaryButtonTest.qml")));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(300, 120);
    root->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60'000));

    auto* button = root->findChild<QQuickItem*>(QStringLiteral("play"));
    ASSERT_TRUE(button);
    EXPECT_DOUBLE_EQ(button->width(), 300);
    EXPECT_DOUBLE_EQ(button->height(), 48);
    EXPECT_DOUBLE_EQ(button->opacity(), 1.0);

    QSignalSpy clicked(button, SIGNAL(clicked()));
    const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mousePress(&window, Qt::LeftButton, {}, centre);
    EXPECT_DOUBLE_EQ(button->opacity(), 0.4);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, centre);
    EXPECT_DOUBLE_EQ(button->opacity(), 1.0);
    EXPECT_EQ(clicked.count(), 1);

    // A disabled one takes no clicks and keeps its size.
    auto* off = root->findChild<QQuickItem*>(QStringLiteral("off"));
    ASSERT_TRUE(off);
    EXPECT_DOUBLE_EQ(off->height(), 48);
    QSignalSpy offClicked(off, SIGNAL(clicked()));
    QTest::mouseClick(&window, Qt::LeftButton, {}, off->mapToScene(QPointF(150, 24)).toPoint());
    EXPECT_EQ(offClicked.count(), 0);
}

// Small shared pieces of the shell: the icon table and the secondary button style, driven in a window.

#include "Sorvel/shell/IconTable.h"

#include <gtest/gtest.h>

#include <QIcon>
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

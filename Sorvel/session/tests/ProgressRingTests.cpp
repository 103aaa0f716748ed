// The progress ring as drawn: the faint track everywhere, the arc from the top clockwise.

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Draws a 60 x 60 ring of line width 8 in red over white at `progress`, after its easing has settled.
QImage drawRing(double progress)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\nimport Sorvel.Session\n"
                                        "ProgressRing { width: 60; height: 60; lineWidth: 8; color: 'red' }"),
                      QUrl(QStringLiteral("qrc:/ProgressRingTest.qml")));
    std::unique_ptr<QQuickItem> ring(qobject_cast<QQuickItem*>(component.create()));
    EXPECT_TRUE(ring) << component.errorString().toStdString();
    if (!ring)
        return {};
    QQuickWindow window;
    window.setColor(Qt::white);
    window.resize(60, 60);
    ring->setParentItem(window.contentItem());
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, 60'000));
    ring->setProperty("progress", progress);
    QSignalSpy shown(ring.get(), SIGNAL(shownProgressChanged()));
    while (ring->property("shownProgress").toDouble() != progress)
        if (!shown.wait(10'000))
            break;
    EXPECT_DOUBLE_EQ(ring->property("shownProgress").toDouble(), progress);
    return window.grabWindow().scaled(60, 60);
}

enum class Look { Arc, Track, Empty };

Look lookAt(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    if (c.red() > 200 && c.green() < 80)
        return Look::Arc;
    if (c.red() > 200 && c.green() > 150 && c.green() < 245)
        return Look::Track; // red at 0.2 over white
    return Look::Empty;
}

} // namespace

TEST(ProgressRing, DrawsTheArcFromTheTopClockwise)
{
    // Points on the ring's centre line (radius 26): top, right, bottom, left; and the centre.
    struct Point {
        int x, y;
    };
    const Point top{30, 4}, right{56, 30}, bottom{30, 56}, left{4, 30}, centre{30, 30};
    struct Case {
        double progress;
        Look top, right, bottom, left;
    };
    const Case cases[] = {
        {0.0, Look::Track, Look::Track, Look::Track, Look::Track}, // only the faint track
        {0.3, Look::Arc, Look::Arc, Look::Track, Look::Track},     // past 3 o'clock
        {0.6, Look::Arc, Look::Arc, Look::Arc, Look::Track},       // past 6 o'clock
        {1.0, Look::Arc, Look::Arc, Look::Arc, Look::Arc},         // closed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        const QImage image = drawRing(c.progress);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(lookAt(image, top.x, top.y), c.top);
        EXPECT_EQ(lookAt(image, right.x, right.y), c.right);
        EXPECT_EQ(lookAt(image, bottom.x, bottom.y), c.bottom);
        EXPECT_EQ(lookAt(image, left.x, left.y), c.left);
        EXPECT_EQ(lookAt(image, centre.x, centre.y), Look::Empty);
    }
}

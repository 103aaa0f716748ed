#pragma once
// What a person sees of a window's texts: walks the item tree in paint order and measures every visible
// text's contrast on what is drawn behind it. Header alone: the window tests include it.

#include "Sorvel/shell/ColorScheme.h"

#include <QJSValue>
#include <QList>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <string>

namespace sorvel::app::testing {

/// A text that does not read on its background.
struct Unreadable {
    QString what;
    double ratio;
    QQuickItem* item = nullptr;
};

/// Walks the item tree in paint order, as the scene graph draws it: the fills drawn so far (opaque or
/// not) make the background of a later text where they cover its centre. A text over an image (a cover,
/// the artwork) is left out: it reads through the scrim drawn for it, whatever the palette; unless the
/// walk is told to take every image as one colour (the extremes, white and black), to measure what is
/// drawn over artwork.
class ContrastWalk {
public:
    explicit ContrastWalk(QQuickWindow* window, QColor imagesAs = {}) : m_window{window}, m_imagesAs{imagesAs} {}

    QList<Unreadable> run()
    {
        m_fills.clear();
        m_found.clear();
        m_texts = 0;
        visit(m_window->contentItem(), 1.0, true);
        return m_found;
    }
    int texts() const { return m_texts; }

private:
    struct Fill {
        QRectF area;
        QColor colour; // alpha: the fill's own, times its items' opacity; invalid: an image
    };

    static bool isA(const QObject* item, const char* className) { return item->inherits(className); }

    void visit(QQuickItem* item, double opacity, bool enabled)
    {
        if (!item->isVisible() || item->opacity() <= 0.0)
            return;
        opacity *= item->opacity();
        enabled = enabled && item->isEnabled();
        auto children = item->childItems();
        std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
        for (QQuickItem* child : children)
            if (child->z() < 0)
                visit(child, opacity, enabled);
        paint(item, opacity, enabled);
        for (QQuickItem* child : children)
            if (child->z() >= 0)
                visit(child, opacity, enabled);
    }

    void paint(QQuickItem* item, double opacity, bool enabled)
    {
        const QRectF area = item->mapRectToScene(QRectF{0, 0, item->width(), item->height()});
        if (area.isEmpty() || !area.intersects(QRectF{0, 0, double(m_window->width()), double(m_window->height())}))
            return;
        if (isA(item, "QQuickRectangle")) {
            QColor colour = item->property("color").value<QColor>();
            // A gradient counts as the mean of its stops (a tool bar's, a fade's).
            const QJSValue gradient = item->property("gradient").value<QJSValue>();
            if (auto* object = gradient.toQObject()) {
                QQmlListReference stops{object, "stops"};
                double r = 0, g = 0, b = 0, a = 0;
                for (qsizetype i = 0; i < stops.count(); ++i) {
                    const QColor stop = stops.at(i)->property("color").value<QColor>();
                    r += stop.redF(), g += stop.greenF(), b += stop.blueF(), a += stop.alphaF();
                }
                if (stops.count() == 0)
                    return;
                const double n = double(stops.count());
                colour = QColor::fromRgbF(float(r / n), float(g / n), float(b / n), float(a / n));
            }
            if (!colour.isValid() || colour.alpha() == 0)
                return;
            colour.setAlphaF(float(colour.alphaF() * opacity));
            m_fills.append({area, colour});
            return;
        }
        if (isA(item, "QQuickImageBase")) {
            if (item->property("status").toInt() == 1 /* Ready */ && !isA(item, "QQuickIconImage"))
                m_fills.append({area, m_imagesAs});
            return;
        }
        const bool text = isA(item, "QQuickText") || isA(item, "QQuickTextInput") || isA(item, "QQuickTextEdit");
        if (!text || !enabled || item->property("text").toString().trimmed().isEmpty())
            return;
        ++m_texts;
        const QPointF centre = area.center();
        QColor background = m_window->color();
        for (const Fill& fill : std::as_const(m_fills)) {
            if (!fill.area.contains(centre))
                continue;
            if (!fill.colour.isValid())
                return; // over an image
            background = shell::ColorScheme::blend(fill.colour, 1.0, background);
        }
        const QColor shown = shell::ColorScheme::blend(item->property("color").value<QColor>(), opacity, background);
        const double ratio = shell::ColorScheme::contrast(shown, background);
        if (ratio < 4.5) {
            m_found.append({QStringLiteral("\"%1\" (%2 %3, %4 on %5)")
                                .arg(item->property("text").toString().left(40), QString::fromLatin1(item->metaObject()->className()),
                                     item->objectName(), shown.name(), background.name()),
                            ratio, item});
        }
    }

    QQuickWindow* m_window;
    QColor m_imagesAs;
    QList<Fill> m_fills;
    QList<Unreadable> m_found;
    int m_texts = 0;
};

inline std::string describe(const QList<Unreadable>& found)
{
    std::string text;
    for (const auto& each : found)
        text += each.what.toStdString() + " at " + std::to_string(each.ratio) + ":1\n";
    return text;
}

} // namespace sorvel::app::testing

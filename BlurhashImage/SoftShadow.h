#pragma once
// A soft shadow of a rounded rectangle, painted in C++ (no shader effect, so it shows on every
// renderer and needs no shader compiler at run time). The rounded rectangle is the item's own rect
// inset by `blur` on every side; the blur spreads into that margin. A caller lays it under the shape it
// shadows, grown by `blur` (and moved by the shadow's offset).

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace blurhashimage {

class SoftShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shapeChanged)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY shapeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
public:
    explicit SoftShadow(QQuickItem* parent = nullptr);

    /// Corner radius of the shadowed shape.
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    /// How far the shadow spreads beyond the shape: the blur's radius, as a Gaussian of deviation
    /// (blur + 1) / 3.33.
    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

    /// The shadow of a `size` item at `scale` device pixels per unit. Any thread.
    static QImage render(QSizeF size, qreal radius, qreal blur, const QColor& color, qreal scale);

signals:
    void shapeChanged();

private:
    qreal m_radius = 0;
    qreal m_blur = 8;
    QColor m_color{0, 0, 0, 64};
    QImage m_image; // the last one painted, kept while its size and shape stay
    QSizeF m_imageSize;
    qreal m_imageScale = 0;
};

} // namespace blurhashimage

/*
 * Draws a rounded rectangle as an alpha mask, blurs the mask with repeated box blurs and tints it
 * with the shadow colour. paint() keeps the finished image and renders again only when the item's
 * size or the window's pixel ratio differs, or when a setter has dropped the image. render() uses
 * nothing but its arguments, so it needs no item or window.
 */
#include "BlurhashImage/SoftShadow.h"

#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace blurhashimage {

namespace {

// One box blur of `radius` along rows (or columns) of an 8-bit alpha image, in place.
void boxBlur(QImage& alpha, int radius, bool alongRows)
{
    const int lines = alongRows ? alpha.height() : alpha.width();
    const int length = alongRows ? alpha.width() : alpha.height();
    const qsizetype stride = alpha.bytesPerLine();
    // A copy of the line, because the results overwrite pixels that later windows still have to
    // read.
    std::vector<uchar> line(static_cast<size_t>(length));
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        // A pixel is one byte, so column l starts l bytes into the first row and moves on by a
        // whole stride.
        uchar* start = alongRows ? alpha.scanLine(l) : alpha.bits() + l;
        const qsizetype step = alongRows ? 1 : stride;
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = start[i * step];
        // Outside the image is transparent.
        int sum = 0;
        // The window of pixel 0 reaches only to the right; from there the sum slides, gaining one
        // pixel and losing one, so the cost does not grow with the radius.
        for (int i = 0; i <= radius && i < length; ++i)
            sum += line[size_t(i)];
        for (int i = 0; i < length; ++i) {
            // Adding half the window rounds to nearest: a sum of 254 over 3 pixels gives 255 / 3 =
            // 85, where plain division gives 84.
            start[i * step] = uchar((sum + window / 2) / window);
            const int enter = i + radius + 1;
            const int leave = i - radius;
            if (enter < length)
                sum += line[size_t(enter)];
            if (leave >= 0)
                sum -= line[size_t(leave)];
        }
    }
}

} // namespace

SoftShadow::SoftShadow(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void SoftShadow::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    // paint() compares only size and scale, so a change of shape or colour has to drop the image
    // itself.
    m_image = {};
    emit shapeChanged();
    update();
}

void SoftShadow::setBlur(qreal blur)
{
    blur = std::max<qreal>(0, blur);
    if (qFuzzyCompare(blur, m_blur))
        return;
    m_blur = blur;
    m_image = {};
    emit shapeChanged();
    update();
}

void SoftShadow::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    m_image = {};
    emit shapeChanged();
    update();
}

QImage SoftShadow::render(QSizeF size, qreal radius, qreal blur, const QColor& color, qreal scale)
{
    // Rounded up so that a fractional size keeps its last, partly covered pixel.
    const QSize pixels(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)));
    if (pixels.isEmpty())
        return {};
    QImage alpha(pixels, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const QRectF shape = QRectF(QPointF(0, 0), size).adjusted(blur, blur, -blur, -blur);
        if (shape.isEmpty())
            return {};
        painter.scale(scale, scale);
        const qreal r = std::min({radius, shape.width() / 2, shape.height() / 2});
        painter.drawRoundedRect(shape, r, r);
    }
    // Three box blurs make a close match of the Gaussian.
    const double deviation = (blur + 1) / 3.3333 * scale;
    // Three boxes of radius b have a joint variance of b * (b + 1); this solves for b. With blur 8
    // at scale 1 the deviation is 2.7, the result 2.25, and the box radius 2.
    const int box = std::max(0, int(std::lround((std::sqrt(4 * deviation * deviation + 1) - 1) / 2)));
    if (box > 0) {
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(alpha, box, true);
            boxBlur(alpha, box, false);
        }
    }
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    // With the colour premultiplied first, scaling all four channels by the mask keeps each pixel
    // validly premultiplied.
    const QRgb premultiplied = qPremultiply(color.rgba());
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* in = alpha.constScanLine(y);
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const uint a = in[x];
            row[x] = qRgba(qRed(premultiplied) * a / 255, qGreen(premultiplied) * a / 255, qBlue(premultiplied) * a / 255,
                           qAlpha(premultiplied) * a / 255);
        }
    }
    // Lets paint() draw at the item's origin in item units, although the image holds device
    // pixels.
    out.setDevicePixelRatio(scale);
    return out;
}

void SoftShadow::paint(QPainter* painter)
{
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSizeF size(width(), height());
    if (m_image.isNull() || m_imageSize != size || !qFuzzyCompare(m_imageScale, scale)) {
        m_image = render(size, m_radius, m_blur, m_color, scale);
        m_imageSize = size;
        m_imageScale = scale;
    }
    if (!m_image.isNull())
        painter->drawImage(QPointF(0, 0), m_image);
}

} // namespace blurhashimage

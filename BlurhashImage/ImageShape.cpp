/*
 * Carries a corner shape through an image address and applies it to the pixels. shapeSuffix()
 * writes the shape as a query and splitShape() reads it back from the id a provider receives.
 * shaped() then works at the image's own resolution, converting the radius from requested pixels
 * to image pixels.
 */
#include "BlurhashImage/ImageShape.h"

#include <QBrush>
#include <QPainter>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace blurhashimage {

QString shapeSuffix(const ImageShape& shape)
{
    if (!shape.rounded())
        return {};
    return QStringLiteral("?corner=%1").arg(shape.cornerRadius) + (shape.fit ? QStringLiteral("&fit=1") : QString());
}

std::pair<QString, ImageShape> splitShape(const QString& id)
{
    const qsizetype mark = id.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return {id, {}};
    const QUrlQuery query(id.mid(mark + 1));
    ImageShape shape;
    // A missing or unreadable number gives 0, which means square corners; the clamp bounds what an
    // address can ask for.
    shape.cornerRadius = std::clamp(query.queryItemValue(QStringLiteral("corner")).toInt(), 0, 4096);
    shape.fit = query.queryItemValue(QStringLiteral("fit")) == QLatin1String("1");
    return {id.left(mark), shape};
}

QImage shaped(const QImage& image, QSize requested, const ImageShape& shape)
{
    if (!shape.rounded() || image.isNull())
        return image;
    const bool bounded = requested.width() > 0 && requested.height() > 0;
    QImage source = image;
    // How many pixels of the image one pixel of the requested size shows.
    double scale = 1.0;
    if (bounded && !shape.fit) {
        // Fill: the view would crop to its own aspect ratio; cropped here, so the rounded corners show.
        const double want = double(requested.width()) / requested.height();
        // For example, a 400 x 200 image for a 100 x 100 space has 2.0 against 1.0, so its width
        // is cut to 200; the scale is then 2 and a corner of 10 becomes 20 image pixels.
        const double have = double(image.width()) / image.height();
        QRect keep = image.rect();
        if (have > want)
            keep.setWidth(std::max(1, int(std::lround(image.height() * want))));
        else if (have < want)
            keep.setHeight(std::max(1, int(std::lround(image.width() / want))));
        keep.moveCenter(image.rect().center());
        if (keep != image.rect())
            source = image.copy(keep);
        scale = double(source.width()) / requested.width();
    } else if (bounded) {
        // The tighter side decides how far a fitted image shrinks: 400 x 200 in 100 x 100 gives 4,
        // not 2.
        scale = std::max(double(image.width()) / requested.width(), double(image.height()) / requested.height());
    }
    const double radius = std::min(shape.cornerRadius * scale, std::min(source.width(), source.height()) / 2.0);

    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    // The image is the brush, so the antialiased edge of the rectangle fades the picture itself.
    painter.setBrush(QBrush(source));
    painter.drawRoundedRect(QRectF(out.rect()), radius, radius);
    painter.end();
    return out;
}

} // namespace blurhashimage

#include "BlurhashImage/ThemeIconProvider.h"

#include <QIcon>

namespace blurhashimage {

ThemeIconProvider::ThemeIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage ThemeIconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const QSize wanted(requestedSize.width() > 0 ? requestedSize.width() : 64,
                       requestedSize.height() > 0 ? requestedSize.height() : 64);
    QImage image = QIcon::fromTheme(id).pixmap(wanted).toImage();
    if (image.isNull()) {
        // An empty image would be reported as a failed load; a missing icon simply shows nothing.
        image = QImage(wanted, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (size)
        *size = image.size();
    return image;
}

} // namespace blurhashimage

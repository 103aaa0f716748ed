#pragma once
// The "themeicon" image provider: image://themeicon/<freedesktop icon name> gives the icon of the desktop's
// theme (with its fallback theme) at the requested size; a transparent image when no theme has it.

#include <QQuickImageProvider>

namespace blurhashimage {

class ThemeIconProvider : public QQuickImageProvider {
public:
    ThemeIconProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace blurhashimage

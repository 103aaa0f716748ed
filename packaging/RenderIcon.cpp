// Draws an SVG into a square PNG: sorvel-render-icon SVG SIZE PNG.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    // QImage and QPainter are used off screen here, but the application object has to exist before
    // any painting starts.
    QGuiApplication app{argc, argv};
    if (argc != 4) {
        std::fprintf(stderr, "Usage: sorvel-render-icon SVG SIZE PNG\n");
        return 2;
    }
    QSvgRenderer renderer{QString::fromLocal8Bit(argv[1])};
    // toInt gives 0 for text that is no number, so "abc" fails the size check just as "0" or "-5"
    // does.
    const int size = QString::fromLocal8Bit(argv[2]).toInt();
    if (!renderer.isValid() || size <= 0) {
        std::fprintf(stderr, "sorvel-render-icon: cannot draw %s at %s px\n", argv[1], argv[2]);
        return 1;
    }
    QImage image{size, size, QImage::Format_ARGB32_Premultiplied};
    // A new QImage holds uninitialised pixels, which would show through wherever the drawing is
    // transparent.
    image.fill(Qt::transparent);
    QPainter painter{&image};
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF{0, 0, double(size), double(size)});
    // The painter must let go of the image before it is saved.
    painter.end();
    const QString out = QString::fromLocal8Bit(argv[3]);
    QDir{}.mkpath(QFileInfo{out}.path());
    return image.save(out, "PNG") ? 0 : 1;
}

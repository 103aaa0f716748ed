#pragma once
// Rounded artwork without shader effects: the image providers hand out images whose corners are already
// transparent, so the scene graph draws them as they are, on every renderer. A view asks for the shape by
// a suffix on the provider's address, "?corner=<pixels>" with "&fit=1" when it fits the image into its
// space rather than filling the space with it.

#include <QImage>
#include <QSize>
#include <QString>

#include <utility>

namespace blurhashimage {

struct ImageShape {
    int cornerRadius = 0; // in pixels of the requested size; 0: square corners
    bool fit = false;     // the view fits the image into its space (else it fills the space, cropping)

    bool rounded() const { return cornerRadius > 0; }
    bool operator==(const ImageShape&) const = default;
};

/// The suffix naming `shape` ("" for square corners).
QString shapeSuffix(const ImageShape& shape);
/// A provider id without its shape suffix, and the shape the suffix named (square without one).
std::pair<QString, ImageShape> splitShape(const QString& id);

/// `image` as a view of `requested` size (a zero side is free) shows it with `shape`: when it fills the
/// space, cropped about its centre to the space's aspect ratio; with its corners rounded so that they
/// show at `shape.cornerRadius` pixels of the requested size. Square shapes and null images come back
/// unchanged. Any thread.
QImage shaped(const QImage& image, QSize requested, const ImageShape& shape);

} // namespace blurhashimage

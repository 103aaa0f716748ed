#pragma once
// BlurHash: a short text that stands for a blurred picture. decode() turns it into a small RGB888 image
// (the artwork placeholder decodes 8 x 8 with punch 1); encode() computes one from an image. Everything here
// is reentrant and keeps no state, so any thread may call it.

#include <QColor>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

namespace unifiedblurhash {

/// True when `hash` has at least 6 characters and the length its size flag asks for, as decode() requires.
bool isDecodable(QStringView hash) noexcept;

/// Decodes `hash` into an image of `size` truncated to whole pixels (Format_RGB888). Returns nullopt for a
/// text shorter than 6 characters, one whose length does not match its size flag, or a size that gives no
/// pixels or too many. `punch` scales the detail: 1 leaves it as encoded, 2 doubles it.
std::optional<QImage> decode(QStringView hash, QSizeF size, float punch = 1.0f);

/// The average colour that `hash` carries (its DC digits, without linearisation); nullopt for a text shorter
/// than 6 characters.
std::optional<QColor> averageColor(QStringView hash);

/// Encodes `image` with `componentsX` x `componentsY` components (each 1 to 9). Transparent parts count
/// as black, as they do over a premultiplied bitmap. Returns nullopt for a null image or counts out of range.
std::optional<QString> encode(const QImage& image, int componentsX, int componentsY);

/// `image` scaled to `size` with smooth (high-quality) interpolation, ignoring its aspect ratio.
QImage resized(const QImage& image, QSize size);

/// The hash the artwork uses for an image: its 32 x 32 thumbnail encoded with 4 x 3 components.
std::optional<QString> thumbnailHash(const QImage& image);

} // namespace unifiedblurhash

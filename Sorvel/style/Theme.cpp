/*
 * Keeps the colours of one QML engine and turns shortcuts and fonts into the forms the components
 * show. C++ finds an engine's instance with of() and hands it colours with present(); changed()
 * then makes the bindings on them read again. The shortcut and font helpers are static and use
 * none of that state.
 */
#include "Theme.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>

namespace sorvel::style {

Theme::Theme()
    : m_palette{QGuiApplication::palette()} // Until the colour scheme decides: a red that reads on Qt's light palette.
    , m_negative{0xb3, 0x26, 0x1e}
{
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) { return new Theme; }

Theme* Theme::of(QQmlEngine* engine)
{
    if (!engine)
        return nullptr;
    // Known once an engine has imported the module.
    const int type = qmlTypeId("Sorvel.Style", 1, 0, "Theme");
    return type < 0 ? nullptr : engine->singletonInstance<Theme*>(type);
}

void Theme::present(bool dark, const QPalette& palette, const QColor& negative)
{
    // Colours that match in full stop here, so handing them in twice wakes no binding.
    if (dark == m_dark && palette == m_palette && negative == m_negative)
        return;
    m_dark = dark;
    m_palette = palette;
    m_negative = negative;
    emit changed();
}

QString Theme::shortcutText(const QVariant& shortcut)
{
    QKeySequence sequence;
    // The exact types come first: a string also converts to int and would be taken for a
    // StandardKey.
    if (shortcut.metaType() == QMetaType::fromType<QKeySequence>())
        sequence = shortcut.value<QKeySequence>();
    else if (shortcut.metaType() == QMetaType::fromType<QString>())
        sequence = QKeySequence::fromString(shortcut.toString(), QKeySequence::PortableText);
    else if (shortcut.canConvert<int>())
        sequence = QKeySequence(static_cast<QKeySequence::StandardKey>(shortcut.toInt()));
    return sequence.toString(QKeySequence::NativeText);
}

QFont Theme::scaledFont(const QFont& font, double factor, int weight)
{
    QFont scaled = font;
    // A font sized in pixels has a point size of -1, so its pixels are scaled: 15 at 1.25 gives
    // 19.
    if (font.pointSizeF() > 0)
        scaled.setPointSizeF(font.pointSizeF() * factor);
    else
        scaled.setPixelSize(qRound(font.pixelSize() * factor));
    scaled.setWeight(QFont::Weight(weight));
    return scaled;
}

QFont Theme::codeFont(const QFont& body)
{
    QFont code = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    code.setStyleHint(QFont::Monospace);
    if (body.pointSizeF() > 0)
        code.setPointSizeF(body.pointSizeF());
    else
        code.setPixelSize(body.pixelSize());
    return code;
}

} // namespace sorvel::style

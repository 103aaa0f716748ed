#pragma once
// The one table from the symbol names the screens are described with to freedesktop icon names, resolved
// through the desktop's icon theme with Breeze as the fallback (installIconTheme()). QML asks the
// instance it is handed: `icon.name: icons.name("heart.fill")`.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <span>

namespace sorvel::shell {

struct IconEntry {
    const char* symbol;
    const char* iconName;
    bool accent; // drawn in the accent colour (a filled heart)
};

class IconTable : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
public:
    using QObject::QObject;

    /// Every symbol the screens use, with its icon.
    static std::span<const IconEntry> entries();
    /// The icon name of `symbol`; empty (and a warning in the log) for a symbol the table lacks.
    static QString iconName(const QString& symbol);

    /// The icon of a library category's row (the sidebar, its rail, the Library list), drawn there at
    /// 16 px: the symbol's own icon, except where the theme draws that one at this size as a bare frame
    /// or a solid block among outline glyphs; then an outline glyph of the same thing.
    static QString categoryIconName(const QString& symbol);

    /// The freedesktop icon name for a symbol name.
    Q_INVOKABLE QString name(const QString& symbol) const { return iconName(symbol); }
    Q_INVOKABLE QString categoryName(const QString& symbol) const { return categoryIconName(symbol); }
    /// Whether the symbol is drawn in the accent colour rather than the text colour.
    Q_INVOKABLE bool accent(const QString& symbol) const;

    /// Sets Breeze as the fallback icon theme (and the theme where the platform names none). Main thread,
    /// at start, before any icon is looked up.
    static void installIconTheme();
};

} // namespace sorvel::shell

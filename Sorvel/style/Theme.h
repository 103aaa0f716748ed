#pragma once
// The colours the QML style draws with, and the little C++ the style's components need. Each QML engine
// has its own; the palette is decided higher up (the shell's ColorScheme follows the desktop's light or
// dark choice) and handed to the theme of each window's engine with present(); until then it is the
// application's palette. QML reads it through the `Style` singleton of Sorvel.Style, which also holds the
// measures and type sizes. Main thread.

#include <QColor>
#include <QFont>
#include <QKeySequence>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace sorvel::style {

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The dark palette is in use.
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    /// The palette every window gets.
    Q_PROPERTY(QPalette palette READ palette NOTIFY changed)
    /// The accent: readable as text on the base colour in both palettes.
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    /// The text colour on the accent.
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY changed)
    /// Text of an error or a destructive action.
    Q_PROPERTY(QColor negative READ negative NOTIFY changed)
    Q_PROPERTY(QColor window READ window NOTIFY changed)
    Q_PROPERTY(QColor windowText READ windowText NOTIFY changed)
    Q_PROPERTY(QColor base READ base NOTIFY changed)
    Q_PROPERTY(QColor alternateBase READ alternateBase NOTIFY changed)
    Q_PROPERTY(QColor text READ text NOTIFY changed)
    Q_PROPERTY(QColor button READ button NOTIFY changed)
    Q_PROPERTY(QColor buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(QColor mid READ mid NOTIFY changed)
    /// A dimming layer over the window behind a sheet: black, stronger on the dark palette.
    Q_PROPERTY(QColor scrim READ scrim NOTIFY changed)
public:
    /// QML's singleton: one for each engine, which owns it.
    static Theme* create(QQmlEngine*, QJSEngine*);
    /// The theme of `engine`, made now if its QML has not used it yet; none for an engine without
    /// Sorvel.Style (or none at all).
    static Theme* of(QQmlEngine* engine);

    /// The palette to draw with (from the colour scheme's decision), and its error colour.
    void present(bool dark, const QPalette& palette, const QColor& negative);

    bool dark() const { return m_dark; }
    QPalette palette() const { return m_palette; }
    QColor accent() const { return role(QPalette::Highlight); }
    QColor onAccent() const { return role(QPalette::HighlightedText); }
    QColor negative() const { return m_negative; }
    QColor window() const { return role(QPalette::Window); }
    QColor windowText() const { return role(QPalette::WindowText); }
    QColor base() const { return role(QPalette::Base); }
    QColor alternateBase() const { return role(QPalette::AlternateBase); }
    QColor text() const { return role(QPalette::Text); }
    QColor button() const { return role(QPalette::Button); }
    QColor buttonText() const { return role(QPalette::ButtonText); }
    QColor mid() const { return role(QPalette::Mid); }
    QColor scrim() const { return QColor(0, 0, 0, m_dark ? 153 : 102); }

    /// A shortcut as a menu shows it (the platform's own words: "Ctrl+Q"); a key sequence, its text or a
    /// QKeySequence::StandardKey; empty for anything else.
    Q_INVOKABLE static QString shortcutText(const QVariant& shortcut);
    /// `font` at `factor` times its size, in `weight` (QML's font literals round sizes to whole points).
    Q_INVOKABLE static QFont scaledFont(const QFont& font, double factor, int weight);
    /// The desktop's fixed-pitch font at `body`'s size: ids and codes, which are read character by character.
    Q_INVOKABLE static QFont codeFont(const QFont& body);

signals:
    void changed();

private:
    Theme();
    QColor role(QPalette::ColorRole r) const { return m_palette.color(QPalette::Active, r); }

    bool m_dark = false;
    QPalette m_palette;
    QColor m_negative;
};

} // namespace sorvel::style

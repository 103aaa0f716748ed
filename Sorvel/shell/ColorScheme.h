#pragma once
// Light or dark, as the desktop chooses, and the one palette the app draws with. The choice comes from the
// XDG desktop portal's appearance setting when a portal answers (1 dark, 2 light), else from the platform
// theme's palette (a dark window colour: qt6ct, KDE), else light; it is followed live (the portal's
// SettingChanged, a portal coming or going, the platform palette changing). Whatever the source, every
// window gets one full palette of ours, light or dark, with the desktop's highlight as the accent (made
// darker or lighter until it reads as text on the base colour): no desktop colour beside one of ours.
// QML reads it as the singleton `ColorScheme` of Sorvel.Shell. Main thread.

#include <QColor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <utility>

class QDBusServiceWatcher;
class QJSEngine;
class QQmlEngine;

namespace sorvel::shell {

class ColorScheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The dark palette is in use.
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    /// Where the choice came from: the portal, or the platform's palette (Qt's light one without a theme).
    Q_PROPERTY(Source source READ source NOTIFY changed)
    /// The palette every window gets.
    Q_PROPERTY(QPalette palette READ palette NOTIFY changed)
    /// The accent: the desktop's highlight, readable as text on the base colour.
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    /// Text of an error or a destructive action, readable on the window, base and button colours.
    Q_PROPERTY(QColor negative READ negative NOTIFY changed)
    /// The opacity of secondary text over the text colour (it keeps 4.5:1 on both palettes' backgrounds).
    Q_PROPERTY(double secondaryOpacity READ secondaryOpacity CONSTANT)
public:
    enum class Source { Palette, Portal };
    Q_ENUM(Source)

    /// Where the portal is looked for (tests pass another service name on their own bus).
    struct Portal {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    };

    /// Decides from the platform palette now and asks the portal (its answer arrives later). Not default
    /// constructible, so that QML's singleton is made by create().
    explicit ColorScheme(Portal portal, QObject* parent = nullptr);
    ~ColorScheme() override;

    bool dark() const { return m_dark; }
    Source source() const { return m_source; }
    QPalette palette() const { return m_palette; }
    QColor accent() const { return m_palette.color(QPalette::Active, QPalette::Highlight); }
    QColor negative() const { return negativeFor(m_dark); }
    static QColor negativeFor(bool dark);
    static constexpr double kSecondaryOpacity = 0.65;
    double secondaryOpacity() const { return kSecondaryOpacity; }

    /// Gives `window`, and the style of its QML engine, the palette now and after every change, until the
    /// window goes.
    Q_INVOKABLE void follow(QQuickWindow* window);

    /// The app's palette for a scheme, with `desktopHighlight` as the accent.
    static QPalette paletteFor(bool dark, const QColor& desktopHighlight);
    /// Whether a palette is a dark one: its window colour is darker than mid-grey.
    static bool isDark(const QPalette& palette);
    /// The WCAG contrast ratio of two opaque colours (1 to 21).
    static double contrast(const QColor& a, const QColor& b);
    /// `over` drawn at `opacity` (times its own alpha) on the opaque `under`.
    static QColor blend(const QColor& over, double opacity, const QColor& under);
    /// Every role of `palette`, in each colour group, set on `window`'s palette.
    static void apply(QQuickWindow* window, const QPalette& palette);

    /// Makes this the QML singleton of `engine` (before its QML first uses it), as the composition root
    /// does with the app's engine.
    void serve(QQmlEngine& engine);
    /// The QML singleton: the instance `engine` was handed by serve(), or (a view tested without the
    /// app) one of the engine's own.
    static ColorScheme* create(QQmlEngine* engine, QJSEngine*);

    /// The desktop's palette: the platform theme's, Qt's light one without a theme. Nothing in the app sets
    /// the application palette, so that it keeps telling what the desktop chose.
    static QPalette desktopPalette();

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readPortal();
    void readPortalWith(const QString& method);
    void portalAnswered(std::optional<uint> value);
    Q_SLOT void settingChanged(const QDBusMessage& message);
    void decide();
    /// The palette set on `window` and handed to its engine's style.
    void show(QQuickWindow* window) const;

    Portal m_portal;
    QDBusServiceWatcher* m_watcher = nullptr;
    /// The portal's colour-scheme (0 no preference, 1 dark, 2 light); none while no portal has answered.
    std::optional<uint> m_portalValue;
    bool m_decided = false;
    bool m_dark = false;
    Source m_source = Source::Palette;
    QPalette m_palette;
    QList<QPointer<QQuickWindow>> m_windows;
    /// Answers of reads made before the portal was lost or a newer read began are dropped.
    quint64 m_readGeneration = 0;
};

} // namespace sorvel::shell

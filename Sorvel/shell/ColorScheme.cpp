/*
 * Decides between a light and a dark scheme and paints the followed windows accordingly. Two
 * inputs feed the decision: the desktop portal's answer, which arrives asynchronously over D-Bus,
 * and the application palette, which counts when the portal states no choice. Both routes end in
 * decide(), which builds a full palette, stores it and pushes it to the windows before it emits
 * changed(). A generation counter discards portal replies that newer events have overtaken. QML
 * engines get the shared instance through serve(), which has to run before the engine first asks
 * create() for the singleton.
 */
#include "ColorScheme.h"

#include "Sorvel/style/Theme.h"
#include "SorvelLog/Log.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlEngine>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace sorvel::shell {
namespace {

const auto& schemeLog()
{
    // Created on first use and then shared by later calls.
    static const auto log = log::logger("ColorScheme");
    return log;
}

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");

// The engine's property that holds the instance serve() handed it, for QML's singleton factory.
constexpr char kEngineInstance[] = "sorvelColorScheme";

/// The value inside a variant, through any number of variants around it (Read wraps it twice).
QVariant unwrapped(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

std::optional<uint> schemeValue(const QVariant& value)
{
    const QVariant inner = unwrapped(value);
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    // A value that does not convert to a number counts as no answer, so the palette decides.
    if (!ok)
        return std::nullopt;
    return scheme;
}

// Turns an sRGB component from 0 to 1 into linear light, with a straight segment near black and a
// power curve above it. Luminance has to be summed from linear values.
double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(const QColor& colour)
{
    const QColor c = colour.toRgb();
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The two tables below fill these fields by position, so a field that is added or moved must
// change in both at the same place. There is no highlight here because paletteFor() derives it
// from the desktop's.
struct Colours {
    QColor window, base, alternateBase, text, button, light, midlight, mid, dark, placeholder, toolTipBase, highlightedText, negative;
};

const Colours kLight{QColor{0xf3, 0xf3, 0xf5}, QColor{0xff, 0xff, 0xff}, QColor{0xf5, 0xf5, 0xf7}, QColor{0x1d, 0x1d, 0x1f},
                     QColor{0xe9, 0xe9, 0xec}, QColor{0xff, 0xff, 0xff}, QColor{0xdc, 0xdc, 0xe0}, QColor{0xc4, 0xc4, 0xc9},
                     QColor{0x8d, 0x8d, 0x93}, QColor{0x62, 0x62, 0x67}, QColor{0xff, 0xff, 0xff}, QColor{0xff, 0xff, 0xff},
                     QColor{0xb3, 0x26, 0x1e}};
const Colours kDark{QColor{0x23, 0x23, 0x26}, QColor{0x1a, 0x1a, 0x1c}, QColor{0x22, 0x22, 0x24}, QColor{0xed, 0xed, 0xf0},
                    QColor{0x33, 0x33, 0x36}, QColor{0x48, 0x48, 0x4c}, QColor{0x3c, 0x3c, 0x40}, QColor{0x4f, 0x4f, 0x54},
                    QColor{0x8e, 0x8e, 0x94}, QColor{0xa2, 0xa2, 0xa8}, QColor{0x2c, 0x2c, 0x2f}, QColor{0x11, 0x11, 0x13},
                    QColor{0xff, 0x7b, 0x72}};

/// The desktop's highlight, made darker (light scheme) or lighter (dark scheme) until it reads as text on
/// every background the palette has, also under the accent's own hover and button tint; its hue stays.
QColor readableAccent(QColor accent, const Colours& colours, bool dark)
{
    constexpr double tint = 0.12;
    const auto readable = [&](const QColor& c) {
        // 21 is the highest contrast possible, that of black on white, so the first measurement
        // can only keep or lower it.
        double least = 21;
        for (const QColor& under : {colours.base, colours.window, colours.alternateBase})
            least = std::min({least, ColorScheme::contrast(c, under), ColorScheme::contrast(c, ColorScheme::blend(c, tint, under))});
        // 4.5 to 1 is the WCAG AA minimum for normal text. The worst background decides.
        return least >= 4.5;
    };
    // An invalid colour has no usable hue to adjust, so a fixed blue takes its place.
    if (!accent.isValid())
        accent = QColor{0x30, 0x8c, 0xc6};
    accent = accent.toHsl();
    // A hundred steps of 0.01 span the whole lightness range, so the loop ends even if no step
    // passes the test. An accent that is readable from the start keeps its lightness.
    for (int step = 0; step < 100 && !readable(accent); ++step) {
        const double lightness = std::clamp(accent.lightnessF() + (dark ? 0.01 : -0.01), 0.0, 1.0);
        accent.setHslF(accent.hslHueF(), accent.hslSaturationF(), lightness);
    }
    return accent.toRgb();
}

// Pairs the property names of a QML colour group with the palette roles that apply() copies. The
// names must match exactly, since setProperty() with an unknown name merely creates a dynamic
// property and the colour never shows. A role that is set in paletteFor() but not listed here does
// not reach the windows.
constexpr std::pair<const char*, QPalette::ColorRole> kRoles[] = {
    {"window", QPalette::Window},
    {"windowText", QPalette::WindowText},
    {"base", QPalette::Base},
    {"alternateBase", QPalette::AlternateBase},
    {"text", QPalette::Text},
    {"button", QPalette::Button},
    {"buttonText", QPalette::ButtonText},
    {"brightText", QPalette::BrightText},
    {"highlight", QPalette::Highlight},
    {"highlightedText", QPalette::HighlightedText},
    {"toolTipBase", QPalette::ToolTipBase},
    {"toolTipText", QPalette::ToolTipText},
    {"placeholderText", QPalette::PlaceholderText},
    {"mid", QPalette::Mid},
    {"dark", QPalette::Dark},
    {"light", QPalette::Light},
    {"midlight", QPalette::Midlight},
    {"shadow", QPalette::Shadow},
    {"link", QPalette::Link},
    {"linkVisited", QPalette::LinkVisited},
};

} // namespace

ColorScheme::ColorScheme(Portal portal, QObject* parent) : QObject{parent}, m_portal{std::move(portal)}
{
    // The platform palette changes when the desktop's theme does (qt6ct, KDE); it matters while no portal
    // has a choice.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    // Follows the portal's owner on the bus, so that a portal that starts late or restarts is
    // asked again.
    m_watcher = new QDBusServiceWatcher{m_portal.service, m_portal.bus, QDBusServiceWatcher::WatchForOwnerChange, this};
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { readPortal(); });
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        // Raising the generation first makes a reply that is still pending count as stale; it
        // could otherwise bring back the choice of a portal that has gone.
        ++m_readGeneration;
        portalAnswered(std::nullopt);
    });
    // Subscribing before the first read leaves no gap in which a change could go unnoticed. The
    // slot is looked up by its text signature, so renaming settingChanged() or changing its
    // parameter would break this at run time, not at compile time.
    if (!m_portal.bus.connect(m_portal.service, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                              SLOT(settingChanged(QDBusMessage))))
        schemeLog()->warn("the desktop portal's setting changes cannot be followed: {}",
                          m_portal.bus.lastError().message().toStdString());
    // Gives a usable palette at once from the desktop's colours; the portal's answer can only
    // arrive later, from the event loop, and may then revise it.
    decide();
    readPortal();
}

ColorScheme::~ColorScheme() = default;

void ColorScheme::serve(QQmlEngine& engine)
{
    engine.setProperty(kEngineInstance, QVariant::fromValue<QObject*>(this));
    // An engine that outlives this one makes its own from then on.
    connect(this, &QObject::destroyed, &engine, [&engine] { engine.setProperty(kEngineInstance, QVariant{}); });
}

ColorScheme* ColorScheme::create(QQmlEngine* engine, QJSEngine*)
{
    if (auto* served = qobject_cast<ColorScheme*>(engine ? engine->property(kEngineInstance).value<QObject*>() : nullptr)) {
        // QML takes ownership of what a singleton factory returns unless told otherwise, and would
        // then delete the shared instance along with the engine.
        QJSEngine::setObjectOwnership(served, QJSEngine::CppOwnership);
        return served;
    }
    // The engine owns this one.
    return new ColorScheme{Portal{}};
}

// The application's palette is only an input: decide() hands its result to the windows, so its own
// colours are not read back as the desktop's.
QPalette ColorScheme::desktopPalette() { return QGuiApplication::palette(); }

QColor ColorScheme::negativeFor(bool dark) { return (dark ? kDark : kLight).negative; }

void ColorScheme::readPortal()
{
    // Newer portals have ReadOne (the value in one variant); older ones (Debian 12's) only Read (a variant
    // in a variant).
    ++m_readGeneration;
    readPortalWith(QStringLiteral("ReadOne"));
}

void ColorScheme::readPortalWith(const QString& method)
{
    auto call = QDBusMessage::createMethodCall(m_portal.service, kPortalPath, kSettingsInterface, method);
    call << kAppearance << kColorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher{m_portal.bus.asyncCall(call), this};
    // The generation is copied when the call is sent. If that was 3 and a change signal has since
    // raised the counter to 4, the reply is dropped. The watcher is released in either case.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method, generation = m_readGeneration] {
        watcher->deleteLater();
        if (generation != m_readGeneration)
            return;
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            // Only a missing ReadOne leads to a second try. It keeps the current generation
            // because it continues the same read, and since the method is then Read, it cannot
            // repeat itself.
            if (method == QLatin1String("ReadOne") && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
                readPortalWith(QStringLiteral("Read"));
                return;
            }
            schemeLog()->info("no colour scheme from the desktop portal ({}); the palette decides", reply.errorName().toStdString());
            portalAnswered(std::nullopt);
            return;
        }
        // A reply without arguments is treated like a portal without a preference.
        portalAnswered(reply.arguments().isEmpty() ? std::nullopt : schemeValue(reply.arguments().front()));
    });
}

void ColorScheme::settingChanged(const QDBusMessage& message)
{
    const auto arguments = message.arguments();
    // The signal reports changes to any of the portal's settings, as namespace, key and value, so
    // the others are filtered out here.
    if (arguments.size() != 3 || arguments.at(0).toString() != kAppearance || arguments.at(1).toString() != kColorSchemeKey)
        return;
    // A read still under way would only tell an older value.
    ++m_readGeneration;
    portalAnswered(schemeValue(arguments.at(2)));
}

void ColorScheme::portalAnswered(std::optional<uint> value)
{
    // Passing nullopt erases an earlier choice, which hands the decision back to the palette.
    m_portalValue = value;
    decide();
}

bool ColorScheme::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        decide();
    // The event is only observed, never consumed, so the application still handles it.
    return QObject::eventFilter(watched, event);
}

void ColorScheme::decide()
{
    const QPalette desktop = desktopPalette();
    // 0 is "no preference": the palette decides then.
    const bool portalChose = m_portalValue && (*m_portalValue == 1 || *m_portalValue == 2);
    // 1 means dark and 2 means light. With 2 the result is light even on a dark desktop palette;
    // with 0, or any other number, the window colour decides.
    const bool dark = portalChose ? *m_portalValue == 1 : isDark(desktop);
    const Source source = portalChose ? Source::Portal : Source::Palette;
    const QPalette palette = paletteFor(dark, desktop.color(QPalette::Active, QPalette::Highlight));
    // The palette is compared too, so a new desktop highlight gets through even when dark and
    // source stay the same. The first run must not stop here, since the members hold no decision
    // yet.
    if (m_decided && dark == m_dark && source == m_source && palette == m_palette)
        return;
    m_decided = true;
    m_dark = dark;
    m_source = source;
    m_palette = palette;
    schemeLog()->info("{} colour scheme, from the {}", dark ? "dark" : "light", portalChose ? "desktop portal" : "palette");
    // Null entries have to go before the loop, because show() uses each window without a check.
    m_windows.removeAll(nullptr);
    for (const auto& window : std::as_const(m_windows))
        show(window);
    // Comes last, so that listeners find the new state stored and the windows already repainted.
    emit changed();
}

void ColorScheme::follow(QQuickWindow* window)
{
    if (!window)
        return;
    m_windows.removeAll(nullptr);
    // Following a window twice adds no second entry but does paint it again.
    if (!m_windows.contains(window))
        m_windows.append(window);
    // Applies the current decision at once; otherwise the window would keep its old colours until
    // the next change.
    show(window);
}

void ColorScheme::show(QQuickWindow* window) const
{
    apply(window, m_palette);
    // The style's components in the window draw with the same decision.
    if (auto* theme = style::Theme::of(qmlEngine(window)))
        theme->present(m_dark, m_palette, negative());
}

QPalette ColorScheme::paletteFor(bool dark, const QColor& desktopHighlight)
{
    const Colours& c = dark ? kDark : kLight;
    // The highlight is the only colour taken from the desktop; the rest comes from the fixed
    // tables.
    const QColor accent = readableAccent(desktopHighlight, c, dark);
    QPalette p;
    // All three groups get the same colours first. The disabled exceptions below must follow this
    // loop, which would overwrite them.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, c.window);
        p.setColor(group, QPalette::WindowText, c.text);
        p.setColor(group, QPalette::Base, c.base);
        p.setColor(group, QPalette::AlternateBase, c.alternateBase);
        p.setColor(group, QPalette::Text, c.text);
        p.setColor(group, QPalette::Button, c.button);
        p.setColor(group, QPalette::ButtonText, c.text);
        p.setColor(group, QPalette::BrightText, QColor{0xff, 0xff, 0xff});
        p.setColor(group, QPalette::Highlight, accent);
        p.setColor(group, QPalette::HighlightedText, c.highlightedText);
        p.setColor(group, QPalette::ToolTipBase, c.toolTipBase);
        p.setColor(group, QPalette::ToolTipText, c.text);
        p.setColor(group, QPalette::PlaceholderText, c.placeholder);
        p.setColor(group, QPalette::Light, c.light);
        p.setColor(group, QPalette::Midlight, c.midlight);
        p.setColor(group, QPalette::Mid, c.mid);
        p.setColor(group, QPalette::Dark, c.dark);
        p.setColor(group, QPalette::Shadow, QColor{0, 0, 0});
        p.setColor(group, QPalette::Link, accent);
        p.setColor(group, QPalette::LinkVisited, dark ? accent.lighter(115) : accent.darker(115));
    }
    // Disabled text recedes towards the window colour.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, blend(c.text, 0.45, c.window));
    // An even mix with the window colour, so a disabled selection looks fainter.
    p.setColor(QPalette::Disabled, QPalette::Highlight, blend(accent, 0.5, c.window));
    return p;
}

// Lightness is the mean of the largest and smallest component. The dark table's window, 0x232326,
// gives (38 + 35) / 510, about 0.14, and the light one about 0.96.
bool ColorScheme::isDark(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5; }

double ColorScheme::contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    // The order of the arguments does not matter. White and black give 1.05 / 0.05 = 21 and equal
    // colours give 1; the added 0.05 also prevents a division by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ColorScheme::blend(const QColor& over, double opacity, const QColor& under)
{
    const QColor o = over.toRgb(), u = under.toRgb();
    // The upper colour's own alpha scales the opacity, and the result is opaque. For disabled text
    // in the light scheme, red is 29 * 0.45 + 243 * 0.55, about 147.
    const double a = std::clamp(opacity * o.alphaF(), 0.0, 1.0);
    return QColor::fromRgbF(float(o.redF() * a + u.redF() * (1 - a)), float(o.greenF() * a + u.greenF() * (1 - a)),
                            float(o.blueF() * a + u.blueF() * (1 - a)));
}

void ColorScheme::apply(QQuickWindow* window, const QPalette& palette)
{
    // The window's palette is the one its controls, popups and custom items inherit.
    auto* target = window->property("palette").value<QObject*>();
    // A window that exposes no palette object is left as it is.
    if (!target)
        return;
    for (const auto& [group, name] : {std::pair{QPalette::Active, "active"}, std::pair{QPalette::Inactive, "inactive"},
                                      std::pair{QPalette::Disabled, "disabled"}}) {
        auto* colours = target->property(name).value<QObject*>();
        // A missing group is skipped so that the others still get their colours.
        if (!colours)
            continue;
        for (const auto& [property, role] : kRoles)
            colours->setProperty(property, palette.color(group, role));
    }
}

} // namespace sorvel::shell

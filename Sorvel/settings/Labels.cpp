/*
 * Formats an equaliser band's frequency and gain as short text.
 */
#include "Sorvel/settings/Labels.h"

#include <QLocale>

namespace sorvel::settings {

QString formatFrequency(float frequency, bool showUnit)
{
    const bool kilo = frequency >= 1000.0f;
    // 15000 becomes 15, which reads "15 kHz" with the unit and "15K" without.
    const double shown = kilo ? double(frequency) / 1000.0 : double(frequency);
    if (showUnit)
        return QLocale{}.toString(shown, 'f', 0) + (kilo ? QStringLiteral(" kHz") : QStringLiteral(" Hz"));
    return QString::asprintf(kilo ? "%.0fK" : "%.0f", shown);
}

QString formatGain(float gain) { return QString::asprintf("%.1f", double(gain)); }

} // namespace sorvel::settings

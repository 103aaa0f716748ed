#include "Sorvel/model/DurationFormatStyle.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>

namespace sorvel::model {

QString DurationFormatStyle::format(std::chrono::duration<double> duration) const
{
    const double seconds = std::trunc(duration.count());
    if (!std::isfinite(seconds) || seconds < 0)
        return {};
    const auto whole = static_cast<long long>(seconds);
    // Under a minute there is no minute to name: "34 seconds", not "0 minutes". Nothing at all (an
    // empty list) stays "0 minutes".
    if (whole > 0 && whole < 60)
        return whole == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(whole);
    const long long hours = whole / 3600;
    const long long minutes = (whole % 3600) / 60;
    QStringList parts;
    if (hours > 0)
        parts << QCoreApplication::translate("Duration", "%n hour(s)", nullptr, int(hours));
    if (minutes > 0)
        parts << QCoreApplication::translate("Duration", "%n minute(s)", nullptr, int(minutes));
    if (parts.isEmpty())
        return QCoreApplication::translate("Duration", "%n minute(s)", nullptr, 0);
    return parts.join(QStringLiteral(", "));
}

} // namespace sorvel::model

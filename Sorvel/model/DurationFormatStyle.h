#pragma once
// Long playing times in words, hours and minutes: "1 hour, 5 minutes", "25 hours"; under a minute in
// seconds: "34 seconds"; nothing: "0 minutes".

#include <QString>

#include <chrono>

namespace sorvel::model {

struct DurationFormatStyle {
    /// Whole seconds count (the fraction is dropped); from a minute up seconds are not shown and zero
    /// units are left out.
    QString format(std::chrono::duration<double> duration) const;
    /// The text follows the app's language in any case.
    DurationFormatStyle locale(const QString&) const { return *this; }

    friend bool operator==(const DurationFormatStyle&, const DurationFormatStyle&) = default;
};

} // namespace sorvel::model

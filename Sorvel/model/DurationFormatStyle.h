#pragma once
// Long playing times in words, hours and minutes only: "1 hour, 5 minutes", "25 hours".

#include <QString>

#include <chrono>

namespace sorvel::model {

struct DurationFormatStyle {
    /// Whole seconds count (the fraction is dropped); seconds are never shown; zero units are left out.
    QString format(std::chrono::duration<double> duration) const;
    /// The text follows the app's language in any case.
    DurationFormatStyle locale(const QString&) const { return *this; }

    friend bool operator==(const DurationFormatStyle&, const DurationFormatStyle&) = default;
};

} // namespace sorvel::model

#pragma once
// The labels of an equaliser band: its centre frequency and its gain.

#include <QString>

namespace sorvel::settings {

/// With the unit: "60 Hz", "1 kHz" (numbers in the current locale); without: "60", "1K". From 1000 Hz
/// on the number is in kilohertz; anything else (a frequency that does not compare) takes hertz.
QString formatFrequency(float frequency, bool showUnit);
/// One decimal, no locale: "-12.0", "0.0", "11.9".
QString formatGain(float gain);

} // namespace sorvel::settings

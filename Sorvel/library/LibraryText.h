#pragma once
// Texts the library screens share.

#include <QString>

namespace sorvel::library {

/// Genre names as headings: the first letter of each word upper case, the rest lower; a word starts
/// after any character that is not a letter, a digit or an apostrophe ("hip-hop" -> "Hip-Hop",
/// "rock'n'roll" -> "Rock'n'roll").
QString capitalizeWords(const QString& text);

/// A list's length as headers and rows show it: "48 minutes", "1 hour, 5 minutes".
QString durationText(qint64 seconds);

} // namespace sorvel::library

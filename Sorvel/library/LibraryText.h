#pragma once
// Texts the library screens share.

#include <QString>

namespace sorvel::library {

/// Genre names as headings: the first letter of each word upper case, the rest lower; a word starts
/// after any character that is not a letter, a digit or an apostrophe ("hip-hop" -> "Hip-Hop",
/// "rock'n'roll" -> "Rock'n'roll").
QString capitalizeWords(const QString& text);

} // namespace sorvel::library

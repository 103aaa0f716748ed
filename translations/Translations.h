#pragma once
// The app's translation catalogues, built into its resources under :/i18n.

#include <QLocale>

namespace sorvel::translations {

/// Installs the English catalogue (the plural forms of counted texts) and, above it, the catalogue of
/// `locale`'s language when there is one. Texts a catalogue lacks fall through to the one below, then to the
/// source text. Returns the languages installed, English first.
QStringList install(const QLocale& locale = QLocale{});

} // namespace sorvel::translations

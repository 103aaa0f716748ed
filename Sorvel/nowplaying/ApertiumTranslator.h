#pragma once
// Translation by Apertium, on this machine: a pair is supported when the `apertium` executable is there
// and one of its installed modes goes from the one language to the other (the Debian packages
// apertium-<pair> install them). A translation runs `apertium` once for all lines, in plain-text mode
// with unknown-word marks off, off the GUI thread, within a time limit. Any thread.

#include "Sorvel/nowplaying/Translator.h"

#include <optional>

namespace sorvel::nowplaying {

class ApertiumTranslator : public Translator {
public:
    struct Options {
        /// A name looked up on PATH, or a path.
        QString executable = QStringLiteral("apertium");
        /// Where the installed modes ("spa-eng.mode", …) are; none: share/apertium/modes beside the
        /// executable's prefix.
        std::optional<QString> modesDirectory;
        int timeLimitMs = 30'000;
    };

    ApertiumTranslator() : ApertiumTranslator(Options{}) {}
    explicit ApertiumTranslator(Options options);

    /// Apertium's code of an ISO 639-1 language ("es" → "spa"); none for a language it has no name for.
    static std::optional<QString> apertiumCode(const QString& iso639_1);

    Status status(const QString& from, const QString& to) const override;
    QCoro::Task<std::vector<QString>> translate(QString from, QString to, std::vector<QString> lines) override;

private:
    /// The executable's path; none when it is not there.
    std::optional<QString> executablePath() const;
    /// The installed mode from `from` to `to`; none when there is none.
    std::optional<QString> mode(const QString& from, const QString& to) const;

    Options m_options;
};

} // namespace sorvel::nowplaying

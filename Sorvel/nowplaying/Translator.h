#pragma once
// Translation of lyrics on this machine: whether a language pair can be translated, and one batch
// translation of all lines. Lyrics never leave the machine.

#include <qcoro/qcorotask.h>

#include <QString>

#include <stdexcept>
#include <vector>

namespace sorvel::nowplaying {

/// A translation that did not come: the translator is missing, failed or ran over its time limit.
class TranslationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Translator {
public:
    enum class Status { Supported, Unsupported };

    virtual ~Translator() = default;

    /// Whether text in `from` can be translated into `to` here (ISO 639-1 codes such as "es", "en").
    virtual Status status(const QString& from, const QString& to) const = 0;

    /// The translations of `lines`, in one batch: one answer per line in line order (answers may be
    /// fewer than lines). Throws TranslationError.
    virtual QCoro::Task<std::vector<QString>> translate(QString from, QString to, std::vector<QString> lines) = 0;
};

} // namespace sorvel::nowplaying

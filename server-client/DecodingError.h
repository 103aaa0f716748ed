#pragma once
// The error of every strict record decoder: which of the four failures happened, where (the coding
// path from the reply's top object down to the failing key or element), and a description.

#include "SorvelLog/UserMessage.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace sorvel::client {

class DecodingError : public std::runtime_error, public UserFacingError {
public:
    QString userMessage() const override;
    enum class Kind {
        KeyNotFound,   // a required key is absent
        ValueNotFound, // a required key holds null
        TypeMismatch,  // a value of the wrong JSON type, also under an optional key
        DataCorrupted, // the value has the right type but no meaning (a bad date, not JSON at all)
    };

    DecodingError(Kind kind, QStringList codingPath, QString description);

    Kind kind() const noexcept { return m_kind; }
    /// Keys and array indexes from the top object down, for example {"Items", "2", "DateCreated"}.
    const QStringList& codingPath() const noexcept { return m_codingPath; }
    /// "Items[2].DateCreated"
    QString codingPathText() const;
    const QString& description() const noexcept { return m_description; }

    static QString kindName(Kind kind);

private:
    Kind m_kind;
    QStringList m_codingPath;
    QString m_description;
};

/// A reply that did not decode and came with an error status (an error page such as "Unknown secret"):
/// still a decoding failure, with the status for callers that act on it.
class ReplyDecodingError : public DecodingError {
public:
    ReplyDecodingError(const DecodingError& cause, int statusCode) : DecodingError{cause}, m_statusCode{statusCode} {}
    int statusCode() const noexcept { return m_statusCode; }

private:
    int m_statusCode;
};

} // namespace sorvel::client

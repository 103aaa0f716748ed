/*
 * Builds the texts of a decoding failure: a technical one for what(), with kind, path and
 * description, and a translated one for the user that is the same for every kind.
 */
#include "server-client/DecodingError.h"

#include <QCoreApplication>

namespace sorvel::client {
namespace {

// Indexes and keys share one list of strings, so an object key made of digits is also shown in
// brackets.
bool isIndex(const QString& component)
{
    bool ok = false;
    component.toInt(&ok);
    return ok;
}

QString pathText(const QStringList& path)
{
    QString out;
    for (const QString& component : path) {
        // {"Items", "2", "DateCreated"} grows as "Items", "Items[2]", "Items[2].DateCreated"; the
        // first component gets no dot.
        if (isIndex(component))
            out += QLatin1Char('[') + component + QLatin1Char(']');
        else
            out += (out.isEmpty() ? QString() : QStringLiteral(".")) + component;
    }
    return out;
}

std::string whatText(DecodingError::Kind kind, const QStringList& path, const QString& description)
{
    return QStringLiteral("%1 at \"%2\": %3").arg(DecodingError::kindName(kind), pathText(path), description).toStdString();
}

} // namespace

// The base is initialised first, so whatText() sees the path and description before they are moved
// into the members.
DecodingError::DecodingError(Kind kind, QStringList codingPath, QString description)
    : std::runtime_error{whatText(kind, codingPath, description)}
    , m_kind{kind}
    , m_codingPath{std::move(codingPath)}
    , m_description{std::move(description)}
{
}

QString DecodingError::codingPathText() const { return pathText(m_codingPath); }

QString DecodingError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::KeyNotFound: return QStringLiteral("keyNotFound");
    case Kind::ValueNotFound: return QStringLiteral("valueNotFound");
    case Kind::TypeMismatch: return QStringLiteral("typeMismatch");
    case Kind::DataCorrupted: return QStringLiteral("dataCorrupted");
    }
    return {};
}

QString DecodingError::userMessage() const
{
    return QCoreApplication::translate(
        "Client", "The server's reply could not be read. The server may run a Jellyfin version Sorvel does not support.");
}

} // namespace sorvel::client

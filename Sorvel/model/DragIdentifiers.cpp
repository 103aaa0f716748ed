/*
 * Turns the server id of a dragged album or track into compact JSON bytes and back. Both types
 * share one encode and decode pair, so only the content type tells their bytes apart.
 */
#include "Sorvel/model/DragIdentifiers.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace sorvel::model {
namespace {

QByteArray encode(const QString& id) { return QJsonDocument(QJsonObject{{QStringLiteral("id"), id}}).toJson(QJsonDocument::Compact); }

std::optional<QString> decode(const QByteArray& data)
{
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    // Bytes that do not parse give a null document, which is no object either, so one test covers
    // both.
    if (!doc.isObject())
        return std::nullopt;
    const QJsonValue id = doc.object().value(QLatin1String("id"));
    if (!id.isString())
        return std::nullopt;
    return id.toString();
}

} // namespace

QByteArray AlbumId::toJson() const { return encode(id); }
std::optional<AlbumId> AlbumId::fromJson(const QByteArray& data)
{
    if (auto id = decode(data))
        return AlbumId{*id};
    return std::nullopt;
}

QByteArray TrackId::toJson() const { return encode(id); }
std::optional<TrackId> TrackId::fromJson(const QByteArray& data)
{
    if (auto id = decode(data))
        return TrackId{*id};
    return std::nullopt;
}

} // namespace sorvel::model

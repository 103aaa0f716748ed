/*
 * Turns version text and JSON into three-integer versions and back. Text is read leniently, piece
 * by piece, while both JSON routes need all three members: fromJson() answers none when one is
 * unusable, and decode() leaves the failure to the reader. toJson() writes the same three names
 * that both JSON routes read, so a stored version can be read back.
 */
#include "server-client/ClientVersion.h"

#include "server-client/JsonReader.h"

#include <QJsonValue>
#include <QStringList>

#include <cmath>
#include <vector>

namespace sorvel::client {
namespace {

// A JSON number that is an integer exactly representable as a 64-bit value.
std::optional<std::int64_t> integerMember(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The bound is 2^53: beyond it doubles skip integers, so the value might not be the number
    // that was written. It also keeps the cast below within range.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.007199254740992e15)
        return std::nullopt;
    return static_cast<std::int64_t>(d);
}

// toLongLong() ignores surrounding spaces, so this check is what refuses a piece such as " 9". A
// lone sign is refused too.
bool isSignedDigits(const QString& piece)
{
    int start = 0;
    if (piece.startsWith(QLatin1Char('+')) || piece.startsWith(QLatin1Char('-')))
        start = 1;
    if (piece.size() == start)
        return false;
    for (int i = start; i < piece.size(); ++i)
        if (piece[i] < QLatin1Char('0') || piece[i] > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

std::optional<ClientVersion> ClientVersion::fromText(const QString& text)
{
    std::vector<std::int64_t> parts;
    for (const QString& piece : text.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        if (!isSignedDigits(piece))
            continue;
        bool ok = false;
        const qlonglong value = piece.toLongLong(&ok, 10); // fails on overflow
        if (ok)
            parts.push_back(value);
    }
    // "10..9.11" still gives 10, 9, 11, but "10.9.11-rc1" leaves only two integers and gives none.
    if (parts.size() != 3)
        return std::nullopt;
    return ClientVersion{parts[0], parts[1], parts[2]};
}

std::optional<ClientVersion> ClientVersion::fromJson(const QJsonObject& object)
{
    const auto major = integerMember(object, "major");
    const auto minor = integerMember(object, "minor");
    const auto patch = integerMember(object, "patch");
    if (!major || !minor || !patch)
        return std::nullopt;
    return ClientVersion{*major, *minor, *patch};
}

ClientVersion ClientVersion::decode(const JsonReader& reader)
{
    return ClientVersion{reader.int64("major"), reader.int64("minor"), reader.int64("patch")};
}

QJsonObject ClientVersion::toJson() const
{
    return QJsonObject{
        {QStringLiteral("major"), qint64(major)}, {QStringLiteral("minor"), qint64(minor)}, {QStringLiteral("patch"), qint64(patch)}};
}

QString ClientVersion::description() const { return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch); }

} // namespace sorvel::client

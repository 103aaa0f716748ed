/*
 * Reads typed members out of JSON objects and writes single values as text. The required readers
 * fetch through member(), which rejects absent and null values, then check the type before
 * converting, so a wrong type throws instead of becoming Qt's default value. The fragment
 * functions are a pair: one strips the array brackets, the other puts them back.
 */
#include "Sorvel/model/JsonForm.h"

#include "Sorvel/model/StoreError.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace sorvel::model::json {
namespace {

QJsonValue member(const QJsonObject& o, const char* key)
{
    const auto it = o.constFind(QLatin1String(key));
    if (it == o.constEnd())
        throw DecodingError(std::string{"No value associated with key \""} + key + "\".");
    if (it->isNull())
        throw DecodingError(std::string{"Expected a value for key \""} + key + "\" but found null instead.");
    return *it;
}

[[noreturn]] void mismatch(const char* key, const char* type)
{
    throw DecodingError(std::string{"Expected to decode "} + type + " for key \"" + key + "\" but found another type.");
}

} // namespace

bool requiredBool(const QJsonObject& o, const char* key)
{
    const QJsonValue v = member(o, key);
    if (!v.isBool())
        mismatch(key, "Bool");
    return v.toBool();
}

double requiredNumber(const QJsonObject& o, const char* key)
{
    const QJsonValue v = member(o, key);
    if (!v.isDouble())
        mismatch(key, "Float");
    return v.toDouble();
}

std::int64_t requiredInteger(const QJsonObject& o, const char* key)
{
    const QJsonValue v = member(o, key);
    if (!v.isDouble())
        mismatch(key, "Int");
    const double d = v.toDouble();
    // JSON numbers arrive as doubles, so 3.5 is refused here and 3.0 is read as 3. Beyond 2^53
    // (9007199254740992) doubles skip whole numbers, and the value might not be the one written.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.007199254740992e15)
        mismatch(key, "Int");
    return static_cast<std::int64_t>(d);
}

QJsonObject requiredObject(const QJsonObject& o, const char* key)
{
    const QJsonValue v = member(o, key);
    if (!v.isObject())
        mismatch(key, "Dictionary");
    return v.toObject();
}

double shortestNumber(float f)
{
    char buffer[32];
    // Without a precision, to_chars writes the fewest digits that read back as the same float;
    // strtod then needs the terminator set below.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
    *result.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

QString encodeFragment(const QJsonValue& value)
{
    // The array lets a bare string, number or bool form a document: "a/b" becomes ["a/b"], then
    // loses its first and last character.
    QString text = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    text = text.mid(1, text.size() - 2);
    // "/" only occurs inside strings, where "\/" means the same.
    text.replace(QLatin1Char('/'), QLatin1String("\\/"));
    return text;
}

std::optional<QJsonValue> decodeFragment(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson((QLatin1Char('[') + text + QLatin1Char(']')).toUtf8(), &error);
    // Empty text parses well as "[]", so the array must also be tested for an element.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().isEmpty())
        return std::nullopt;
    return doc.array().first();
}

} // namespace sorvel::model::json

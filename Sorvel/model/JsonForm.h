#pragma once
// Strict readers of JSON members for the stored value types, and the "JSON text" stored form of the
// settings: the compact JSON of one value, written as its one-element array without the brackets.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>

namespace sorvel::model::json {

bool requiredBool(const QJsonObject& o, const char* key);            // throws DecodingError
double requiredNumber(const QJsonObject& o, const char* key);        // throws DecodingError
std::int64_t requiredInteger(const QJsonObject& o, const char* key); // throws DecodingError
QJsonObject requiredObject(const QJsonObject& o, const char* key);   // throws DecodingError
/// The double nearest to the shortest decimal text of `f`, so 0.1f is written as 0.1.
double shortestNumber(float f);

/// The stored text of `value`: compact JSON with "/" written as "\/".
QString encodeFragment(const QJsonValue& value);
/// Reads a stored text back: wraps it in "[" and "]" and takes the one element. None when it does not parse.
std::optional<QJsonValue> decodeFragment(const QString& text);

} // namespace sorvel::model::json

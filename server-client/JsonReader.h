#pragma once
// Strict reading of the server's JSON records. A JsonReader views one JSON object and knows its coding
// path; every accessor either returns a value of the asked type or throws DecodingError naming the key:
// a missing required key is KeyNotFound, a null required value ValueNotFound, a value of the wrong JSON
// type TypeMismatch (also under an optional key, where only absence and null count as absent). The path
// is assembled only when an error is thrown, so reading a page of records costs no string building.

#include "server-client/DecodingError.h"
#include "server-client/JsonDocument.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace sorvel::client {

using StringMap = QMap<QString, QString>;

class JsonReader {
public:
    /// Reads a JSON object built in memory (stored forms, tests); replies go through parse().
    explicit JsonReader(const QJsonObject& object);

    /// Parses a reply body that must hold one JSON object. Not JSON: DataCorrupted; JSON that is not an
    /// object: TypeMismatch.
    static JsonReader parse(QByteArray body);
    /// Parses a reply body whose top-level value must be the JSON literal true or false.
    static bool parseBoolean(QByteArray body);

    /// True when `key` is present and not null.
    bool has(const char* key) const;

    QString string(const char* key) const;
    std::optional<QString> optionalString(const char* key) const;
    /// The server date (see parseServerDate()) in the string under `key`; none when the text is no such
    /// date. Absence, null and other types throw as for string().
    std::optional<QDateTime> serverDate(const char* key) const;
    /// As serverDate(); absence and null give an empty outer optional.
    std::optional<std::optional<QDateTime>> optionalServerDate(const char* key) const;
    qint64 int64(const char* key) const;
    std::optional<qint64> optionalInt64(const char* key) const;
    std::optional<qint32> optionalInt32(const char* key) const;
    double number(const char* key) const;
    bool boolean(const char* key) const;
    std::optional<bool> optionalBoolean(const char* key) const;
    std::optional<float> optionalFloat(const char* key) const;
    QStringList stringArray(const char* key) const;
    std::optional<QStringList> optionalStringArray(const char* key) const;
    StringMap stringMap(const char* key) const;
    std::optional<StringMap> optionalStringMap(const char* key) const;

    /// Decodes the object under `key` with `decode(const JsonReader&)`.
    template <class Decode>
    auto object(const char* key, Decode&& decode) const
    {
        const JsonReader child{m_doc, required(key, json::Type::Object, "a dictionary"), this, key};
        return decode(child);
    }

    template <class Decode>
    auto optionalObject(const char* key, Decode&& decode) const -> std::optional<std::invoke_result_t<Decode, const JsonReader&>>
    {
        const auto node = optional(key, json::Type::Object, "a dictionary");
        if (!node)
            return std::nullopt;
        const JsonReader child{m_doc, *node, this, key};
        return decode(child);
    }

    /// Decodes the array of objects under `key`, each element with `decode(const JsonReader&)`. The
    /// first element that fails fails the whole array.
    template <class Decode>
    auto array(const char* key, Decode&& decode) const
    {
        return decodeArray(key, required(key, json::Type::Array, "an array"), decode);
    }

    template <class Decode>
    auto optionalArray(const char* key, Decode&& decode) const
        -> std::optional<std::vector<std::invoke_result_t<Decode, const JsonReader&>>>
    {
        const auto node = optional(key, json::Type::Array, "an array");
        if (!node)
            return std::nullopt;
        return decodeArray(key, *node, decode);
    }

    /// Calls `visit(const JsonReader&)` for each element of the (required) array under `key` that is an
    /// object, stepping over the others; for replies that drop elements instead of failing.
    template <class Visit>
    void forEachObject(const char* key, Visit&& visit) const
    {
        std::uint32_t index = required(key, json::Type::Array, "an array");
        const std::uint32_t count = m_doc->node(index).count();
        ++index;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (m_doc->node(index).type == json::Type::Object)
                visit(JsonReader{m_doc, index, this, key, qsizetype(i)});
            index = m_doc->node(index).next;
        }
    }

    /// The coding path down to `key` (or to this object when `key` is null).
    QStringList codingPath(const char* key = nullptr, qsizetype index = -1) const;

    [[noreturn]] void fail(DecodingError::Kind kind, const char* key, const QString& description, qsizetype index = -1) const;

private:
    JsonReader(std::shared_ptr<const json::Document> owner, std::uint32_t node);
    JsonReader(const json::Document* doc, std::uint32_t node, const JsonReader* parent, const char* key, qsizetype index = -1)
        : m_doc{doc}
        , m_node{node}
        , m_parent{parent}
        , m_key{key}
        , m_index{index}
    {
    }

    std::optional<std::uint32_t> lookup(const char* key) const { return m_doc->member(m_node, key, &m_hint); }

    // The node under `key` of JSON type `type`; throws for absence, null or another type.
    std::uint32_t required(const char* key, json::Type type, const char* typeName) const;
    // As required(), but absence and null give none.
    std::optional<std::uint32_t> optional(const char* key, json::Type type, const char* typeName) const;
    [[noreturn]] void failType(const char* key, const char* typeName, std::optional<std::uint32_t> found, qsizetype index = -1) const;
    // The whole number of `node`, the value under `key`; DataCorrupted when it is none within 64 bits.
    qint64 wholeNumber(const char* key, std::uint32_t node) const;
    QStringList strings(const char* key, std::uint32_t array) const;
    std::optional<QDateTime> dateOf(std::uint32_t stringNode) const;
    StringMap stringsByKey(const char* key, std::uint32_t object) const;

    template <class Decode>
    auto decodeArray(const char* key, std::uint32_t array, Decode& decode) const
    {
        using Element = std::invoke_result_t<Decode, const JsonReader&>;
        std::vector<Element> out;
        const std::uint32_t count = m_doc->node(array).count();
        out.reserve(count);
        std::uint32_t index = array + 1;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (m_doc->node(index).type != json::Type::Object)
                failType(key, "a dictionary", index, qsizetype(i));
            out.push_back(decode(JsonReader{m_doc, index, this, key, qsizetype(i)}));
            index = m_doc->node(index).next;
        }
        return out;
    }

    std::shared_ptr<const json::Document> m_owner; // set on the top-level reader only
    const json::Document* m_doc = nullptr;
    std::uint32_t m_node = 0;                  // the object node this reader views
    const JsonReader* m_parent = nullptr;      // the reader of the enclosing object, for the coding path
    const char* m_key = nullptr;               // this object's key in the parent
    qsizetype m_index = -1;                    // this object's index in the parent's array under m_key
    mutable json::Document::MemberHint m_hint; // speeds up the next lookup; no observable state
};

} // namespace sorvel::client

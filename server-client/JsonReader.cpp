/*
 * Answers typed requests for a key by finding the member's node, checking its JSON type and only
 * then converting its text. required() and optional() do the first two steps for the typed
 * accessors and differ only in how they treat absence and null. Failures climb the chain of parent
 * readers to build the coding path. The top-level reader keeps the document alive, while child
 * readers hold plain pointers to it and to their parent, so a child must not outlive either.
 * Lookups pass a mutable hint even from const methods, so one reader must not be used by two
 * threads at once.
 */
#include "server-client/JsonReader.h"

#include "server-client/ServerDate.h"

#include <QJsonDocument>

#include <limits>

namespace sorvel::client {
namespace {

using Kind = DecodingError::Kind;

QString typeName(std::optional<json::Type> type)
{
    if (!type)
        return QStringLiteral("nothing");
    switch (*type) {
    case json::Type::Null: return QStringLiteral("null");
    case json::Type::Bool: return QStringLiteral("a boolean");
    case json::Type::Number: return QStringLiteral("a number");
    case json::Type::String: return QStringLiteral("a string");
    case json::Type::Array: return QStringLiteral("an array");
    case json::Type::Object: return QStringLiteral("a dictionary");
    }
    return {};
}

QString mismatch(const char* expected, std::optional<json::Type> found)
{
    // The two-argument arg() fills both places in one pass. For "a string" and a Number node this
    // reads "Expected to decode a string but found a number instead."
    return QStringLiteral("Expected to decode %1 but found %2 instead.").arg(QLatin1String(expected), typeName(found));
}

} // namespace

// Writes the object out as text and parses it again, so stored forms and replies share the same
// node-based accessors. The root is an object by construction and needs no type check.
JsonReader::JsonReader(const QJsonObject& object)
    : JsonReader{std::make_shared<const json::Document>(QJsonDocument{object}.toJson(QJsonDocument::Compact)), 0}
{
}

// m_doc is taken from m_owner because `owner` is already moved from; this relies on m_owner being
// declared before m_doc.
JsonReader::JsonReader(std::shared_ptr<const json::Document> owner, std::uint32_t node)
    : m_owner{std::move(owner)}
    , m_doc{m_owner.get()}
    , m_node{node}
{
}

JsonReader JsonReader::parse(QByteArray body)
{
    auto document = std::make_shared<const json::Document>(std::move(body));
    const json::Type type = document->node(document->root()).type;
    if (type != json::Type::Object)
        throw DecodingError{Kind::TypeMismatch, {}, mismatch("a dictionary", type)};
    return JsonReader{std::move(document), 0};
}

bool JsonReader::parseBoolean(QByteArray body)
{
    const json::Document document{std::move(body)};
    const json::Node& root = document.node(document.root());
    // The type must be checked before `flag` is read: on strings and numbers the same field
    // carries another meaning.
    if (root.type != json::Type::Bool)
        throw DecodingError{Kind::TypeMismatch, {}, mismatch("a boolean", root.type)};
    return root.flag;
}

// A value of the wrong type still gives true, so a typed read after this can throw.
bool JsonReader::has(const char* key) const
{
    const auto node = lookup(key);
    return node && m_doc->node(*node).type != json::Type::Null;
}

QStringList JsonReader::codingPath(const char* key, qsizetype index) const
{
    // The parent's path comes first, so the outermost key leads. For "title" in element 3 of
    // "tracks", the parent adds "tracks" and "3", then this reader adds "title".
    QStringList path = m_parent ? m_parent->codingPath(m_key, m_index) : QStringList{};
    if (key) {
        path << QString::fromLatin1(key);
        if (index >= 0)
            path << QString::number(index);
    }
    return path;
}

void JsonReader::fail(Kind kind, const char* key, const QString& description, qsizetype index) const
{
    throw DecodingError{kind, codingPath(key, index), description};
}

void JsonReader::failType(const char* key, const char* expected, std::optional<std::uint32_t> found, qsizetype index) const
{
    // Absence is handled first because the lines below dereference `found`. Each fail() throws, so
    // the three cases exclude one another.
    if (!found)
        fail(Kind::KeyNotFound, key, QStringLiteral("No value associated with key \"%1\".").arg(QLatin1String(key)));
    const json::Type type = m_doc->node(*found).type;
    if (type == json::Type::Null)
        fail(Kind::ValueNotFound, key, QStringLiteral("Expected %1 value but found null instead.").arg(QLatin1String(expected)),
             index);
    fail(Kind::TypeMismatch, key, mismatch(expected, type), index);
}

std::uint32_t JsonReader::required(const char* key, json::Type type, const char* name) const
{
    const auto node = lookup(key);
    // One test catches absence, null and wrong types alike; failType() then sorts out which error
    // it is.
    if (!node || m_doc->node(*node).type != type)
        failType(key, name, node);
    return *node;
}

std::optional<std::uint32_t> JsonReader::optional(const char* key, json::Type type, const char* name) const
{
    const auto node = lookup(key);
    // Null has to be ruled out before the type comparison, which would otherwise report it as an
    // error.
    if (!node || m_doc->node(*node).type == json::Type::Null)
        return std::nullopt;
    if (m_doc->node(*node).type != type)
        failType(key, name, node);
    return node;
}

QString JsonReader::string(const char* key) const { return m_doc->string(required(key, json::Type::String, "a string")); }

std::optional<QString> JsonReader::optionalString(const char* key) const
{
    const auto node = optional(key, json::Type::String, "a string");
    if (!node)
        return std::nullopt;
    return m_doc->string(*node);
}

std::optional<QDateTime> JsonReader::dateOf(std::uint32_t node) const
{
    // A date is ASCII: read it off the reply's bytes, without making a string first.
    if (const auto bytes = m_doc->plainBytes(node))
        return parseServerDate(QLatin1StringView{bytes->data(), bytes->size()});
    // Reached when the text holds escapes, which must be resolved before the date can be read.
    return parseServerDate(m_doc->string(node));
}

std::optional<QDateTime> JsonReader::serverDate(const char* key) const
{
    return dateOf(required(key, json::Type::String, "a string"));
}

std::optional<std::optional<QDateTime>> JsonReader::optionalServerDate(const char* key) const
{
    const auto node = optional(key, json::Type::String, "a string");
    if (!node)
        return std::nullopt;
    // Fills the outer optional even when the text is no date, so callers can tell an unreadable
    // date (inner empty) from a missing one (outer empty).
    return dateOf(*node);
}

qint64 JsonReader::wholeNumber(const char* key, std::uint32_t node) const
{
    const auto whole = m_doc->wholeNumber(node);
    // The node is a Number already, so 1.5 or a value beyond 64 bits counts as corrupt data, not
    // as a type mismatch.
    if (!whole)
        fail(Kind::DataCorrupted, key, QStringLiteral("Parsed JSON number <%1> does not fit in Int64.").arg(m_doc->text(node)));
    return *whole;
}

qint64 JsonReader::int64(const char* key) const { return wholeNumber(key, required(key, json::Type::Number, "a number")); }

std::optional<qint64> JsonReader::optionalInt64(const char* key) const
{
    const auto node = optional(key, json::Type::Number, "a number");
    if (!node)
        return std::nullopt;
    return wholeNumber(key, *node);
}

std::optional<qint32> JsonReader::optionalInt32(const char* key) const
{
    const auto value = optionalInt64(key);
    if (!value)
        return std::nullopt;
    // Checked on the 64-bit value, before narrowing: 2147483648 is one above the maximum and
    // throws instead of wrapping.
    if (*value < std::numeric_limits<qint32>::min() || *value > std::numeric_limits<qint32>::max())
        fail(Kind::DataCorrupted, key, QStringLiteral("Parsed JSON number <%1> does not fit in Int32.").arg(*value));
    return qint32(*value);
}

double JsonReader::number(const char* key) const { return m_doc->number(required(key, json::Type::Number, "a number")); }

bool JsonReader::boolean(const char* key) const { return m_doc->node(required(key, json::Type::Bool, "a boolean")).flag; }

std::optional<bool> JsonReader::optionalBoolean(const char* key) const
{
    const auto node = optional(key, json::Type::Bool, "a boolean");
    if (!node)
        return std::nullopt;
    return m_doc->node(*node).flag;
}

std::optional<float> JsonReader::optionalFloat(const char* key) const
{
    const auto node = optional(key, json::Type::Number, "a number");
    if (!node)
        return std::nullopt;
    return float(m_doc->number(*node));
}

QStringList JsonReader::strings(const char* key, std::uint32_t array) const
{
    QStringList out;
    const std::uint32_t count = m_doc->node(array).count();
    out.reserve(count);
    // The first element directly follows its array node, and `next` leads to each later one. For
    // an empty array this index may lie outside the array, but the loop never reads it.
    std::uint32_t index = array + 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (m_doc->node(index).type != json::Type::String)
            failType(key, "a string", index, qsizetype(i));
        out.push_back(m_doc->string(index));
        index = m_doc->node(index).next;
    }
    return out;
}

QStringList JsonReader::stringArray(const char* key) const { return strings(key, required(key, json::Type::Array, "an array")); }

std::optional<QStringList> JsonReader::optionalStringArray(const char* key) const
{
    const auto node = optional(key, json::Type::Array, "an array");
    if (!node)
        return std::nullopt;
    return strings(key, *node);
}

StringMap JsonReader::stringsByKey(const char* key, std::uint32_t object) const
{
    StringMap out;
    const std::uint32_t count = m_doc->node(object).count();
    std::uint32_t index = object + 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t value = index + 1;
        const QString name = m_doc->string(index);
        if (m_doc->node(value).type != json::Type::String) {
            // Built by hand because the failing name lies one level below `key`, where failType()
            // cannot point. A null value is reported as TypeMismatch here too.
            QStringList path = codingPath(key);
            path << name;
            throw DecodingError{Kind::TypeMismatch, path, mismatch("a string", m_doc->node(value).type)};
        }
        // insert() replaces, so the later of two equal names wins; the map is ordered by name, not
        // by position in the text.
        out.insert(name, m_doc->string(value));
        // Steps from the value, since the key's own `next` is that value. With the object at node
        // 4, key 5 and string value 6 lead to the next key at 7.
        index = m_doc->node(value).next;
    }
    return out;
}

StringMap JsonReader::stringMap(const char* key) const { return stringsByKey(key, required(key, json::Type::Object, "a dictionary")); }

std::optional<StringMap> JsonReader::optionalStringMap(const char* key) const
{
    const auto node = optional(key, json::Type::Object, "a dictionary");
    if (!node)
        return std::nullopt;
    return stringsByKey(key, *node);
}

} // namespace sorvel::client

#include "server-client/JsonDocument.h"

#include "server-client/DecodingError.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string>
#include <cmath>
#include <cstring>

namespace sorvel::client::json {
namespace {

[[noreturn]] void invalid(const char* what, qsizetype at)
{
    throw DecodingError{DecodingError::Kind::DataCorrupted, {},
                        QStringLiteral("The given data was not valid JSON: %1 at byte %2.").arg(QLatin1String(what)).arg(at)};
}

// Bytes that end the fast scan of a string: the closing quote, an escape, a control character.
constexpr auto kStringStop = [] {
    std::array<bool, 256> stop{};
    for (int c = 0; c < 0x20; ++c)
        stop[std::size_t(c)] = true;
    stop['"'] = true;
    stop['\\'] = true;
    return stop;
}();

class Parser {
public:
    Parser(const QByteArray& bytes, std::vector<Node>& nodes)
        : m_data{bytes.constData()}, m_size{bytes.size()}, m_nodes{nodes}
    {
    }

    void run()
    {
        if (m_size > qsizetype(UINT32_MAX / 2))
            invalid("document too large", 0);
        skipSpace();
        value(0);
        skipSpace();
        if (m_pos != m_size)
            invalid("unexpected text after the value", m_pos);
    }

private:
    void skipSpace()
    {
        while (m_pos < m_size) {
            const char c = m_data[m_pos];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                break;
            ++m_pos;
        }
    }

    char peek() const { return m_pos < m_size ? m_data[m_pos] : '\0'; }

    std::uint32_t push(Node node)
    {
        m_nodes.push_back(node);
        return std::uint32_t(m_nodes.size() - 1);
    }

    void value(int depth)
    {
        if (depth > Document::kMaxDepth)
            invalid("nesting too deep", m_pos);
        switch (peek()) {
        case '{': return container(depth, Type::Object);
        case '[': return container(depth, Type::Array);
        case '"': return string();
        case 't': return literal("true", Type::Bool, true);
        case 'f': return literal("false", Type::Bool, false);
        case 'n': return literal("null", Type::Null, false);
        default: return number();
        }
    }

    void literal(const char* text, Type type, bool flag)
    {
        const auto length = qsizetype(std::strlen(text));
        if (m_size - m_pos < length || std::memcmp(m_data + m_pos, text, std::size_t(length)) != 0)
            invalid("unexpected character", m_pos);
        m_pos += length;
        const std::uint32_t index = push(Node{type, flag, 0, 0, 0, 0});
        m_nodes[index].next = index + 1;
    }

    void number()
    {
        const qsizetype start = m_pos;
        bool fraction = false;
        if (peek() == '-')
            ++m_pos;
        if (peek() == '0') {
            ++m_pos;
        } else if (peek() >= '1' && peek() <= '9') {
            while (peek() >= '0' && peek() <= '9')
                ++m_pos;
        } else {
            invalid("unexpected character", m_pos);
        }
        if (peek() == '.') {
            fraction = true;
            ++m_pos;
            if (!(peek() >= '0' && peek() <= '9'))
                invalid("digit expected", m_pos);
            while (peek() >= '0' && peek() <= '9')
                ++m_pos;
        }
        if (peek() == 'e' || peek() == 'E') {
            fraction = true;
            ++m_pos;
            if (peek() == '+' || peek() == '-')
                ++m_pos;
            if (!(peek() >= '0' && peek() <= '9'))
                invalid("digit expected", m_pos);
            while (peek() >= '0' && peek() <= '9')
                ++m_pos;
        }
        const std::uint32_t index =
            push(Node{Type::Number, fraction, std::uint32_t(start), std::uint32_t(m_pos - start), 0, 0});
        m_nodes[index].next = index + 1;
    }

    void string()
    {
        const char* const data = m_data;
        const char* const end = data + m_size;
        const char* p = data + m_pos + 1;   // after the opening quote
        const qsizetype start = p - data;
        bool escapes = false;
        for (;;) {
            while (p < end && !kStringStop[static_cast<unsigned char>(*p)])
                ++p;
            if (p >= end)
                invalid("unterminated string", start);
            if (*p == '"')
                break;
            if (static_cast<unsigned char>(*p) < 0x20)
                invalid("control character in string", p - data);
            // An escape.
            escapes = true;
            if (end - p < 2)
                invalid("unterminated string", start);
            const char e = p[1];
            if (e == 'u') {
                if (end - p < 6)
                    invalid("bad unicode escape", p - data);
                for (int i = 2; i < 6; ++i)
                    if (!std::isxdigit(static_cast<unsigned char>(p[i])))
                        invalid("bad unicode escape", p - data);
                p += 6;
            } else if (e != '\0' && std::strchr("\"\\/bfnrt", e)) {
                p += 2;
            } else {
                invalid("bad escape", p - data);
            }
        }
        const auto index = std::uint32_t(m_nodes.size());
        m_nodes.push_back(Node{Type::String, escapes, std::uint32_t(start), std::uint32_t((p - data) - start), index + 1, 0});
        m_pos = (p - data) + 1;   // after the closing quote
    }

    // An array or an object; an object's members are a key node followed by the value's nodes.
    void container(int depth, Type type)
    {
        const bool isObject = type == Type::Object;
        const char close = isObject ? '}' : ']';
        ++m_pos;
        const std::uint32_t index = push(Node{type, false, 0, 0, 0, 0});
        std::uint32_t count = 0;
        skipSpace();
        if (peek() == close) {
            ++m_pos;
        } else {
            for (;;) {
                skipSpace();
                if (isObject) {
                    if (peek() != '"')
                        invalid("member name expected", m_pos);
                    string();
                    skipSpace();
                    if (peek() != ':')
                        invalid("':' expected", m_pos);
                    ++m_pos;
                    skipSpace();
                }
                value(depth + 1);
                ++count;
                skipSpace();
                if (peek() == ',') {
                    ++m_pos;
                    continue;
                }
                if (peek() == close) {
                    ++m_pos;
                    break;
                }
                invalid(isObject ? "',' or '}' expected" : "',' or ']' expected", m_pos);
            }
        }
        m_nodes[index].count = count;
        m_nodes[index].next = std::uint32_t(m_nodes.size());
    }

    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    std::vector<Node>& m_nodes;
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// The text of a string node with its escapes resolved; surrogate pairs joined, lone ones kept as they are.
QString unescape(const char* text, std::uint32_t length)
{
    QString out;
    out.reserve(qsizetype(length));
    QByteArray run;
    auto flush = [&] {
        if (!run.isEmpty()) {
            out += QString::fromUtf8(run);
            run.clear();
        }
    };
    for (std::uint32_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c != '\\') {
            run += c;
            continue;
        }
        const char e = text[++i];
        switch (e) {
        case 'b': run += '\b'; break;
        case 'f': run += '\f'; break;
        case 'n': run += '\n'; break;
        case 'r': run += '\r'; break;
        case 't': run += '\t'; break;
        case 'u': {
            flush();
            char16_t unit = 0;
            for (int k = 1; k <= 4; ++k)
                unit = char16_t(unit * 16 + hexValue(text[i + std::uint32_t(k)]));
            i += 4;
            out += QChar(unit);
            break;
        }
        default: run += e; break;   // '"', '\\', '/'
        }
    }
    flush();
    return out;
}

} // namespace

Document::Document(QByteArray bytes) : m_bytes{std::move(bytes)}
{
    m_nodes.reserve(std::size_t(m_bytes.size() / 8 + 4));
    Parser{m_bytes, m_nodes}.run();
}

std::optional<std::uint32_t> Document::member(std::uint32_t object, const char* key, MemberHint* hint) const
{
    const Node& container = m_nodes[object];
    const std::size_t keyLength = std::strlen(key);
    // Decoders read keys in roughly the order the server writes them, so the scan starts after the member
    // found last and wraps around.
    std::uint32_t index = object + 1;
    std::uint32_t position = 0;
    if (hint && hint->index != 0 && hint->position < container.count) {
        index = hint->index;
        position = hint->position;
    }
    for (std::uint32_t n = 0; n < container.count; ++n, ++position) {
        if (position == container.count) {
            position = 0;
            index = object + 1;
        }
        const Node& name = m_nodes[index];
        const std::uint32_t value = index + 1;
        if (!name.flag) {
            const char* text = m_bytes.constData() + name.start;
            if (name.length == keyLength && (keyLength == 0 || text[0] == key[0]) && std::memcmp(text, key, keyLength) == 0) {
                if (hint)
                    *hint = MemberHint{m_nodes[value].next, position + 1};
                return value;
            }
        } else if (unescape(m_bytes.constData() + name.start, name.length) == QLatin1String(key)) {
            return value;
        }
        index = m_nodes[value].next;
    }
    return std::nullopt;
}

QString Document::string(std::uint32_t stringNode) const
{
    const Node& node = m_nodes[stringNode];
    if (node.flag)
        return unescape(m_bytes.constData() + node.start, node.length);
    return QString::fromUtf8(m_bytes.constData() + node.start, qsizetype(node.length));
}

std::optional<std::int64_t> Document::wholeNumber(std::uint32_t numberNode) const
{
    const Node& node = m_nodes[numberNode];
    const char* first = m_bytes.constData() + node.start;
    const char* last = first + node.length;
    if (!node.flag) {
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc{} || end != last)
            return std::nullopt;
        return value;
    }
    const double d = number(numberNode);
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
        return std::nullopt;
    return std::int64_t(d);
}

double Document::number(std::uint32_t numberNode) const
{
    const Node& node = m_nodes[numberNode];
    double value = 0;
    const char* first = m_bytes.constData() + node.start;
    if (std::from_chars(first, first + node.length, value).ec == std::errc{})
        return value;
    // Out of range: strtod's answer (±HUGE_VAL or 0) keeps such a number from passing as a whole number.
    return std::strtod(std::string{first, node.length}.c_str(), nullptr);
}

QString Document::text(std::uint32_t index) const
{
    const Node& node = m_nodes[index];
    return QString::fromUtf8(m_bytes.constData() + node.start, qsizetype(node.length));
}

} // namespace sorvel::client::json

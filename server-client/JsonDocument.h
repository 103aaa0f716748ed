#pragma once
// A small read-only JSON document for reply bodies: one pass over the bytes builds a flat array of nodes
// that point back into the text, and strings and numbers are converted only when a decoder asks for
// them. Qt's QJsonDocument builds a full tree of converted values first, which costs several times more
// than the decoding itself for a page of 200 tracks.
//
// The parser follows RFC 8259 (any value at the top, no trailing text, no comments), limits nesting to
// kMaxDepth and throws DecodingError (DataCorrupted) for anything else.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace sorvel::client::json {

enum class Type : std::uint8_t { Null, Bool, Number, String, Array, Object };

struct Node {
    Type type = Type::Null;
    bool flag = false;          // String: holds escapes; Number: has a fraction or exponent; Bool: the value
    std::uint32_t start = 0;    // String and Number: first byte of the text (after the opening quote)
    std::uint32_t length = 0;   // String and Number: byte length of the text
    std::uint32_t next = 0;     // index of the node after this one's subtree
    std::uint32_t count = 0;    // Array: elements; Object: members (each a String key node, then its value)
};

class Document {
public:
    static constexpr int kMaxDepth = 128;

    /// Throws DecodingError (DataCorrupted, empty coding path) when `bytes` are not one JSON value.
    explicit Document(QByteArray bytes);

    const Node& node(std::uint32_t index) const { return m_nodes[index]; }
    std::uint32_t root() const { return 0; }

    /// Where the next member lookup in one object starts: the member after the one found last.
    struct MemberHint {
        std::uint32_t index = 0;      // node of that member's key
        std::uint32_t position = 0;   // its position among the members
    };

    /// The value of member `key` of object node `object`; none when absent. `hint`, when given, must have
    /// been filled by earlier lookups in the same object (or be default).
    std::optional<std::uint32_t> member(std::uint32_t object, const char* key, MemberHint* hint = nullptr) const;
    QString string(std::uint32_t stringNode) const;
    /// A whole number within 64 bits, also written with a fraction or exponent (2.0, 1e3); none otherwise.
    std::optional<std::int64_t> wholeNumber(std::uint32_t numberNode) const;
    double number(std::uint32_t numberNode) const;
    /// The number's text as written, for error descriptions.
    QString text(std::uint32_t node) const;

private:
    QByteArray m_bytes;
    std::vector<Node> m_nodes;
};

} // namespace sorvel::client::json

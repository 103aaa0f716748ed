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
    bool flag = false;        // String: holds escapes; Number: has a fraction or exponent; Bool: the value
    std::uint32_t start = 0;  // String and Number: first byte of the text (after the opening quote);
                              // Object: its first entry in the document's key table
    std::uint32_t length = 0; // String and Number: byte length of the text; Array: elements; Object:
                              // members (each a String key node, then its value)
    std::uint32_t next = 0;   // index of the node after this one's subtree

    /// The elements of an array, the members of an object.
    std::uint32_t count() const { return length; }
};
static_assert(sizeof(Node) == 16, "a page holds tens of thousands of nodes");

/// One member of an object in the document's key table: every object's members lie side by side there,
/// so a lookup reads a short run of memory instead of hopping from member to member through the nodes.
struct KeyEntry {
    std::uint32_t fingerprint = 0; // keyFingerprint() of the key's text (escapes resolved)
    std::uint32_t node = 0;        // the key's String node; its value is the node after it
};

/// A cheap summary of a key's bytes (length and three of them), compared before the bytes themselves.
inline std::uint32_t keyFingerprint(const char* text, std::uint32_t length)
{
    if (length == 0)
        return 0;
    return (length << 24) ^ (std::uint32_t(static_cast<unsigned char>(text[0])) << 16)
           ^ (std::uint32_t(static_cast<unsigned char>(text[length / 2])) << 8)
           ^ std::uint32_t(static_cast<unsigned char>(text[length - 1]));
}

class Document {
public:
    static constexpr int kMaxDepth = 128;

    /// Throws DecodingError (DataCorrupted, empty coding path) when `bytes` are not one JSON value.
    explicit Document(QByteArray bytes);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const Node& node(std::uint32_t index) const { return m_nodes[index]; }
    std::uint32_t root() const { return 0; }

    /// Where the next member lookup in one object starts: the member after the one found last.
    struct MemberHint {
        std::uint32_t index = 0;    // node of that member's key
        std::uint32_t position = 0; // its position among the members
    };

    /// The value of member `key` of object node `object`; none when absent. `hint`, when given, must have
    /// been filled by earlier lookups in the same object (or be default).
    std::optional<std::uint32_t> member(std::uint32_t object, const char* key, MemberHint* hint = nullptr) const;
    QString string(std::uint32_t stringNode) const;
    /// The string's bytes as the document holds them, when it has no escapes (none otherwise).
    std::optional<QByteArrayView> plainBytes(std::uint32_t stringNode) const;
    /// A whole number within 64 bits, also written with a fraction or exponent (2.0, 1e3); none otherwise.
    std::optional<std::int64_t> wholeNumber(std::uint32_t numberNode) const;
    double number(std::uint32_t numberNode) const;
    /// The number's text as written, for error descriptions.
    QString text(std::uint32_t node) const;

private:
    QByteArray m_bytes;
    std::vector<Node> m_nodes;
    std::vector<KeyEntry> m_keys;
    std::uint64_t m_serial = 0; // unique to this document in the process
};

} // namespace sorvel::client::json

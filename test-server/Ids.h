#pragma once
// Item identities. Every item is a (kind, index) pair; its id is 32 lower-case hex digits, like the real
// server's GUIDs, from which the pair can be read back without a lookup table. That keeps a generated
// library of 100k tracks free of per-item memory until something about an item changes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::testserver {

/// The value of one hexadecimal digit, either case; -1 for any other character.
int hexDigit(char c);

enum class Kind : uint8_t {
    Artist = 1,
    Album,
    Track,
    Playlist,
    Collection,
    View, // user views: music libraries, the playlists and collections folders, a films library
    User,
    Server,
    Entry, // a playlist entry with an id of its own (older servers)
    Root,  // the user's root folder
};

struct ItemRef {
    Kind kind{};
    uint32_t index = 0;

    uint64_t key() const { return (uint64_t(kind) << 32) | index; }
    static ItemRef fromKey(uint64_t key) { return {Kind(key >> 32), uint32_t(key)}; }
    friend bool operator==(ItemRef a, ItemRef b) { return a.kind == b.kind && a.index == b.index; }
    friend bool operator!=(ItemRef a, ItemRef b) { return !(a == b); }
};

/// 64-bit mixing (splitmix64 finaliser); the basis of every deterministic choice of the generator.
inline uint64_t mix64(uint64_t x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

/// A stable pseudo-random number for (seed, ref, salt).
inline uint64_t itemHash(uint64_t seed, ItemRef ref, uint64_t salt = 0)
{
    return mix64(seed ^ mix64(ref.key() ^ mix64(salt + 0x51ed2701)));
}

class IdCodec {
public:
    explicit IdCodec(uint64_t seed) : m_seed(seed) {}

    std::string encode(ItemRef ref) const;
    /// The ref of a 32-hex id (any letter case, dashes allowed); none for ids this server never made.
    std::optional<ItemRef> decode(std::string_view id) const;

    /// Normalises a GUID text to 32 lower-case hex digits; none when it is not a GUID.
    static std::optional<std::string> normaliseGuid(std::string_view text);
    static std::string hex(uint64_t value);
    /// Appends the 16 hex digits of `value`.
    static void appendHex(std::string& out, uint64_t value);

private:
    uint64_t m_seed;
};

} // namespace sorvel::testserver

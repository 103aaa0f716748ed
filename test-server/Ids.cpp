/*
 * Turns a (kind, index) pair into 32 hex digits and back, with the seed as the only state. The
 * first 16 digits are a hash of seed and pair; the last 16 hold the pair and a check value, XORed
 * with a mask derived from the first half. Decoding rebuilds that mask, unpacks the pair and
 * hashes it again to confirm that the id belongs to this seed.
 */
#include "test-server/Ids.h"

namespace sorvel::testserver {

namespace {

constexpr uint64_t kCheckMask = 0xffffff;

uint64_t head(uint64_t seed, ItemRef ref) { return mix64(seed ^ mix64(ref.key() + 0x1d0c)); }

} // namespace

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void IdCodec::appendHex(std::string& out, uint64_t value)
{
    static const char* const kHex = "0123456789abcdef";
    char digits[16];
    for (int i = 15; i >= 0; --i) {
        digits[i] = kHex[value & 15];
        value >>= 4;
    }
    out.append(digits, 16);
}

std::string IdCodec::hex(uint64_t value)
{
    std::string out;
    appendHex(out, value);
    return out;
}

std::string IdCodec::encode(ItemRef ref) const
{
    const uint64_t hi = head(m_seed, ref);
    // Kind takes bits 56 to 63, index 24 to 55 and the check 0 to 23, so nothing overlaps: track 5
    // gives 03, 00000005 and six check digits before masking.
    const uint64_t body = (uint64_t(ref.kind) << 56) | (uint64_t(ref.index) << 24) | (mix64(hi) & kCheckMask);
    std::string out;
    out.reserve(32);
    appendHex(out, hi);
    appendHex(out, body ^ mix64(hi ^ 0x7a3f));
    return out;
}

std::optional<std::string> IdCodec::normaliseGuid(std::string_view text)
{
    std::string out;
    out.reserve(32);
    for (const char c : text) {
        if (c == '-')
            continue;
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        out += "0123456789abcdef"[d];
    }
    if (out.size() != 32)
        return std::nullopt;
    // Braces and dash positions are not checked: the server accepts the N and D forms.
    return out;
}

std::optional<ItemRef> IdCodec::decode(std::string_view id) const
{
    const auto guid = normaliseGuid(id);
    if (!guid)
        return std::nullopt;
    uint64_t hi = 0, lo = 0;
    for (int i = 0; i < 16; ++i)
        hi = (hi << 4) | uint64_t(hexDigit((*guid)[size_t(i)]));
    for (int i = 16; i < 32; ++i)
        lo = (lo << 4) | uint64_t(hexDigit((*guid)[size_t(i)]));
    const uint64_t body = lo ^ mix64(hi ^ 0x7a3f);
    const ItemRef ref{Kind(body >> 56), uint32_t(body >> 24)};
    // The 24-bit check does not involve m_seed directly; recomputing the whole head ties the pair
    // to it.
    if ((body & kCheckMask) != (mix64(hi) & kCheckMask) || head(m_seed, ref) != hi)
        return std::nullopt;
    return ref;
}

} // namespace sorvel::testserver

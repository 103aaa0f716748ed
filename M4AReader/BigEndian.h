/*
 * Reads and writes 32-bit and 64-bit integers most significant byte first, a byte at a time, so
 * neither the host's byte order nor the field's alignment matters. The caller must have checked
 * that 4 or 8 bytes are there.
 */
#pragma once
// Big-endian integers inside byte buffers (atom headers and tables).

#include <QByteArray>

#include <cstdint>

namespace sorvel::audio::be {

inline std::uint32_t u32(const char* p)
{
    // Unsigned bytes keep values from 0x80 up from being sign-extended into the higher bits. The
    // bytes 00 00 13 88 give 5000.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

inline std::uint64_t u64(const char* p) { return (std::uint64_t(u32(p)) << 32) | u32(p + 4); }

inline void putU32(char* p, std::uint32_t v)
{
    p[0] = char(v >> 24);
    p[1] = char(v >> 16);
    p[2] = char(v >> 8);
    p[3] = char(v);
}

inline void putU64(char* p, std::uint64_t v)
{
    putU32(p, std::uint32_t(v >> 32));
    putU32(p + 4, std::uint32_t(v));
}

} // namespace sorvel::audio::be

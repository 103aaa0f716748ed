/*
 * Parses the atom header at a given position into a window onto a shared reader, and repeats that
 * from atom to atom to list a source's top level. make() admits only sizes that cover their own
 * header and end within 64 bits; the position arithmetic in scanAtoms() and read() depends on
 * that.
 */
#include "M4AReader/AtomSlice.h"

#include "M4AReader/BigEndian.h"
#include "SorvelLog/Log.h"

#include <algorithm>

namespace sorvel::audio {

namespace {
const std::shared_ptr<spdlog::logger>& sliceLog()
{
    static const auto log = sorvel::log::logger("M4AReader.AtomSlice");
    return log;
}
} // namespace

AtomSlice::AtomSlice(AtomType type, std::uint64_t size, std::uint64_t offset, int headerSize, std::shared_ptr<DataReader> reader)
    : m_type(std::move(type))
    , m_size(size)
    , m_offset(offset)
    , m_headerSize(headerSize)
    , m_reader(std::move(reader))
{
}

std::optional<AtomSlice> AtomSlice::make(std::shared_ptr<DataReader> reader, std::uint64_t offset)
{
    const auto header = reader->read(offset, 8);
    // A short read counts as no header, so a few stray bytes at the end of a source end the scan
    // instead of being parsed.
    if (!header || header->size() < 8)
        return std::nullopt;
    auto type = AtomType::fromText(header->mid(4, 4));
    if (!type)
        return std::nullopt;
    std::uint64_t size = be::u32(header->constData());
    int headerSize = 8;
    if (size == 1) {
        // A 64-bit size follows the type.
        const auto large = reader->read(offset + 8, 8);
        if (!large || large->size() < 8)
            return std::nullopt;
        size = be::u64(large->constData());
        headerSize = 16;
        if (size < 16)
            return std::nullopt;
    } else if (size == 0) {
        // The marker is larger than any position, so later code must test for it before adding it
        // to an offset.
        size = kAtomRunsToEnd;
    } else if (size < 8) {
        return std::nullopt; // malformed: it would not even hold its own header
    }
    if (size != kAtomRunsToEnd && size > kAtomRunsToEnd - offset)
        return std::nullopt; // would end beyond any 64-bit position
    return AtomSlice{std::move(*type), size, offset, headerSize, std::move(reader)};
}

std::vector<AtomSlice> AtomSlice::scanAtoms(const std::shared_ptr<DataReader>& reader)
{
    std::vector<AtomSlice> atoms;
    std::uint64_t position = 0;
    while (auto slice = make(reader, position)) {
        const std::uint64_t size = slice->size();
        atoms.push_back(std::move(*slice));
        if (size == kAtomRunsToEnd)
            break;
        position += size; // size >= 8 and no overflow, checked by make(): the scan always advances
    }
    return atoms;
}

std::optional<QByteArray> AtomSlice::read(std::uint64_t from, std::int64_t size)
{
    if (from > m_size) {
        SLOG(sliceLog(), warn, "try to read out of bounds, " + std::to_string(from) + " > " + std::to_string(m_size), {});
        return std::nullopt;
    }
    // An atom that runs to the end has no known length, so the request is not clipped here and the
    // underlying reader decides where the bytes stop. For a 24-byte atom, a read of 100 from
    // position 20 is cut to 4.
    const std::uint64_t left = m_size == kAtomRunsToEnd ? std::uint64_t(INT64_MAX) : m_size - from;
    // A negative size becomes 0. The result fits 64 signed bits because it is never larger than
    // the requested size.
    const std::int64_t count = std::int64_t(std::min<std::uint64_t>(left, std::uint64_t(std::max<std::int64_t>(size, 0))));
    return m_reader->read(m_offset + from, count);
}

QString AtomSlice::description() const
{
    return QStringLiteral("AtomSlice(%1 at %2, size %3)")
        .arg(QString::fromLatin1(m_type.text()))
        .arg(m_offset)
        .arg(m_size == kAtomRunsToEnd ? QStringLiteral("to end") : QString::number(m_size));
}

} // namespace sorvel::audio

#include "M4AReader/AdjustedMoovAtom.h"

#include "M4AReader/BigEndian.h"
#include "SorvelLog/Log.h"

#include <algorithm>
#include <array>

namespace sorvel::audio {

namespace {

const std::shared_ptr<spdlog::logger>& moovLog()
{
    static const auto log = sorvel::log::logger("M4AReader.AdjustedMoovAtom");
    return log;
}

// The containers on the way from the movie atom to its sample tables; no other atom is entered, so a
// table inside, say, a 'meta' atom keeps its entries.
constexpr std::array<const char*, 7> kContainerAtomTypes = {"moov", "trak", "mdia", "minf", "stbl", "udta", "edts"};

// Nesting deeper than any real movie atom; it keeps a crafted file from exhausting the stack.
constexpr int kMaxDepth = 32;

bool isContainer(const char* type)
{
    return std::any_of(kContainerAtomTypes.begin(), kContainerAtomTypes.end(),
                       [&](const char* c) { return std::equal(c, c + 4, type); });
}

} // namespace

AdjustedMoovAtom::AdjustedMoovAtom(QByteArray data, std::int64_t delta, std::uint64_t shiftFrom, std::uint64_t shiftTo)
    : m_data(std::move(data))
    , m_type(*AtomType::fromText("moov"))
    , m_delta(delta)
    , m_shiftFrom(shiftFrom)
    , m_shiftTo(shiftTo)
{
    const auto length = std::uint64_t(m_data.size());
    if (length < 8)
        return;
    char* d = m_data.data();
    std::uint64_t header = 8;
    const std::uint32_t sizeField = be::u32(d);
    if (sizeField == 1 && length >= 16) {
        header = 16;
    } else if (sizeField == 0) {
        // It ran to the end of its file; in its new place it no longer does.
        if (length > UINT32_MAX) {
            m_overflowed = true;
            return;
        }
        be::putU32(d, std::uint32_t(length));
    }
    adjust(header, length, 0);
}

void AdjustedMoovAtom::adjust(std::uint64_t start, std::uint64_t end, int depth)
{
    if (depth > kMaxDepth)
        return;
    const char* d = m_data.constData();
    std::uint64_t position = start;
    while (position + 8 <= end) {
        std::uint64_t size = be::u32(d + position);
        std::uint64_t header = 8;
        if (size == 1) {
            if (position + 16 > end)
                return;
            size = be::u64(d + position + 8);
            header = 16;
        } else if (size == 0) {
            size = end - position;
        }
        if (size < header || size > end - position)
            return; // malformed or overrunning: the rest of this range is not trusted
        const char* type = d + position + 4;
        const std::uint64_t childEnd = position + size;
        if (std::equal(type, type + 4, "stco"))
            adjustTable(position + header, childEnd, 4);
        else if (std::equal(type, type + 4, "co64"))
            adjustTable(position + header, childEnd, 8);
        else if (isContainer(type))
            adjust(position + header, childEnd, depth + 1);
        position = childEnd;
    }
}

// `start` is the first byte after the table's header (version and flags), `end` the table atom's end.
void AdjustedMoovAtom::adjustTable(std::uint64_t start, std::uint64_t end, int entrySize)
{
    if (start + 8 > end)
        return;
    char* d = m_data.data();
    const std::uint32_t count = be::u32(d + start + 4);
    std::uint64_t position = start + 8;
    for (std::uint32_t i = 0; i < count && position + entrySize <= end; ++i, position += entrySize) {
        const std::uint64_t value = entrySize == 4 ? be::u32(d + position) : be::u64(d + position);
        if (value < m_shiftFrom || value >= m_shiftTo)
            continue; // points at bytes that do not move
        const std::int64_t shifted = std::int64_t(value) + m_delta;
        if (entrySize == 4) {
            if (shifted < 0 || shifted > std::int64_t(UINT32_MAX)) {
                m_overflowed = true;
                return;
            }
            be::putU32(d + position, std::uint32_t(shifted));
        } else {
            if (value > std::uint64_t(INT64_MAX) || shifted < 0 || (m_delta > 0 && shifted < std::int64_t(value))) {
                m_overflowed = true;
                return;
            }
            be::putU64(d + position, std::uint64_t(shifted));
        }
        ++m_shiftedEntries;
    }
}

std::optional<QByteArray> AdjustedMoovAtom::read(std::uint64_t from, std::int64_t size)
{
    const auto length = std::uint64_t(m_data.size());
    if (from >= length) {
        SLOG(moovLog(), warn, "try to read out of bounds, " + std::to_string(from) + " >= " + std::to_string(length), {});
        return std::nullopt;
    }
    const auto count = std::min<std::uint64_t>(length - from, std::uint64_t(std::max<std::int64_t>(size, 0)));
    return m_data.mid(qsizetype(from), qsizetype(count));
}

QString AdjustedMoovAtom::description() const
{
    return QStringLiteral("AdjustedMoovAtom(size %1, shift %2)").arg(m_data.size()).arg(m_delta);
}

} // namespace sorvel::audio

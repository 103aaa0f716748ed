#pragma once
// An in-memory copy of a movie atom whose chunk offset tables ('stco', 'co64') have been shifted once,
// at creation, because the media data they point into moves when the movie atom is moved ahead of it.

#include "M4AReader/Atom.h"

#include <cstdint>

namespace sorvel::audio {

class AdjustedMoovAtom final : public Atom {
public:
    /// The media bytes from `shiftFrom` (inclusive) to `shiftTo` (exclusive) of the original file move by
    /// `delta`; every table entry pointing into that range is shifted, entries elsewhere keep their value.
    /// The walk descends only into moov, trak, mdia, minf, stbl, udta and edts, and stays inside each
    /// atom and each table. A header size of 0 (runs to the end) is rewritten to the copy's length.
    AdjustedMoovAtom(QByteArray data, std::int64_t delta, std::uint64_t shiftFrom = 0, std::uint64_t shiftTo = UINT64_MAX);

    /// True when a shifted 'stco' entry would not fit 32 bits (or a 'co64' one 63 bits); the copy is
    /// then unusable and the re-layout must be abandoned.
    bool overflowed() const noexcept { return m_overflowed; }
    /// Table entries that were shifted.
    int shiftedEntries() const noexcept { return m_shiftedEntries; }

    const AtomType& type() const override { return m_type; }
    std::uint64_t size() const override { return std::uint64_t(m_data.size()); }
    /// Never blocks, never throws; any thread. At or beyond the copy's length: warning and none.
    std::optional<QByteArray> read(std::uint64_t from, std::int64_t size) override;
    QString description() const override;

    const QByteArray& data() const noexcept { return m_data; }

private:
    void adjust(std::uint64_t start, std::uint64_t end, int depth);
    void adjustTable(std::uint64_t start, std::uint64_t end, int entrySize);

    QByteArray m_data;
    AtomType m_type;
    std::int64_t m_delta;
    std::uint64_t m_shiftFrom;
    std::uint64_t m_shiftTo;
    bool m_overflowed = false;
    int m_shiftedEntries = 0;
};

} // namespace sorvel::audio

#pragma once
// One top-level atom of another byte source, as a window onto it, and the scan of a source's top level.

#include "M4AReader/Atom.h"

#include <memory>
#include <vector>

namespace sorvel::audio {

class AtomSlice final : public Atom {
public:
    /// The atom whose header starts at `offset` of `reader`, or none when no header can be read there
    /// (no bytes, a short read, a type that is not four ASCII characters, or a malformed size: below 8
    /// but neither 0, running to the end, nor 1, a 64-bit size after the type). Throws what the
    /// reader throws.
    static std::optional<AtomSlice> make(std::shared_ptr<DataReader> reader, std::uint64_t offset);

    /// The top-level atoms of `reader` from position 0, in order. Ends at the first position without a
    /// header and after an atom that runs to the end; always ends. Throws what the reader throws.
    static std::vector<AtomSlice> scanAtoms(const std::shared_ptr<DataReader>& reader);

    const AtomType& type() const override { return m_type; }
    std::uint64_t size() const override { return m_size; }
    std::uint64_t offset() const noexcept { return m_offset; }
    /// 8, or 16 for an atom with a 64-bit size.
    int headerSize() const noexcept { return m_headerSize; }

    /// `from` relative to the atom's first byte. Beyond the atom's size: warning and none.
    std::optional<QByteArray> read(std::uint64_t from, std::int64_t size) override;
    void interruptReads() override { m_reader->interruptReads(); }
    void resumeReads() override { m_reader->resumeReads(); }
    QString description() const override;

private:
    AtomSlice(AtomType type, std::uint64_t size, std::uint64_t offset, int headerSize, std::shared_ptr<DataReader> reader);

    AtomType m_type;
    std::uint64_t m_size;
    std::uint64_t m_offset;
    int m_headerSize;
    std::shared_ptr<DataReader> m_reader;
};

} // namespace sorvel::audio

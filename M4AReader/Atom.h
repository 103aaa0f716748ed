#pragma once
// MPEG-4 (ISO/IEC 14496-12) top-level boxes, called atoms here: their type, and the Atom interface of
// a byte source that presents exactly one atom, header included, read relative to its first byte.

#include "DataReader/DataReader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <limits>
#include <optional>

namespace sorvel::audio {

class AtomType {
public:
    enum class Kind { Ftyp, Moov, Mdat, Free, Other };

    /// From four characters of text; anything that is not exactly four ASCII characters gives none.
    static std::optional<AtomType> fromText(const QByteArray& text);

    Kind kind() const noexcept { return m_kind; }
    const QByteArray& text() const noexcept { return m_text; }
    bool is(Kind kind) const noexcept { return m_kind == kind; }

    friend bool operator==(const AtomType& a, const AtomType& b) { return a.m_text == b.m_text; }

private:
    AtomType(Kind kind, QByteArray text) : m_kind(kind), m_text(std::move(text)) {}
    Kind m_kind;
    QByteArray m_text;
};

/// An atom's size when it runs to the end of its source (a size field of 0).
inline constexpr std::uint64_t kAtomRunsToEnd = std::numeric_limits<std::uint64_t>::max();

class Atom : public DataReader {
public:
    virtual const AtomType& type() const = 0;
    /// The atom's whole length, header included; kAtomRunsToEnd when it runs to the end of the source.
    virtual std::uint64_t size() const = 0;
};

} // namespace sorvel::audio

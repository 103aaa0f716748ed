#pragma once
// A DataReader over another that presents an MPEG-4 file in faststart order: a movie atom that follows
// the media data is moved just ahead of the first media atom, its chunk offsets shifted so they still
// point at the same media bytes. A file whose movie atom already comes first passes through unchanged.

#include "M4AReader/Atom.h"
#include "M4AReader/AtomSlice.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace sorvel::audio {

class M4AReader final : public DataReader {
public:
    enum class FaststartStatus { Available, Unavailable };

    explicit M4AReader(std::shared_ptr<DataReader> reader);

    /// The presented file. Any thread; blocks as the underlying reader does (over a stream whose movie
    /// atom is at the end, the first read waits until the end has arrived). Throws what it throws.
    std::optional<QByteArray> read(std::uint64_t from, std::int64_t size) override;
    void interruptReads() override { m_reader->interruptReads(); }
    void resumeReads() override { m_reader->resumeReads(); }
    QString description() const override;
    /// The presented file is as long as the underlying one.
    std::optional<std::uint64_t> knownSize() const override { return m_reader->knownSize(); }

    /// `Available` when the top level meets 'moov' before any 'mdat'. Computed once; a failing scan
    /// stores `Unavailable` and throws.
    FaststartStatus faststartStatus();

    /// The presented atom list (built once, on the first read after an `Unavailable` verdict).
    std::vector<std::shared_ptr<Atom>> atoms();

    /// Where a read of the presented file lands: for each atom touched, its index, the position inside
    /// it and the byte count. Pure; `sizes` are the presented atoms' sizes in order.
    struct Piece {
        std::size_t atom;
        std::uint64_t offset;
        std::uint64_t length;
        friend bool operator==(const Piece&, const Piece&) = default;
    };
    static std::vector<Piece> mapRead(const std::vector<std::uint64_t>& sizes, std::uint64_t from, std::uint64_t size);

    /// The largest movie atom that is moved in memory; a larger one leaves the file as it is.
    static constexpr std::uint64_t kMaxMovieAtomSize = 64ull << 20;

private:
    std::vector<std::shared_ptr<Atom>> buildAtoms();

    std::shared_ptr<DataReader> m_reader;
    std::mutex m_mutex; // guards the two cached results; held while computing them
    std::optional<FaststartStatus> m_status;
    std::optional<std::vector<std::shared_ptr<Atom>>> m_atoms;
};

} // namespace sorvel::audio

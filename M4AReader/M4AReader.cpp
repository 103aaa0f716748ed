/*
 * Serves reads either straight from the wrapped reader or through a list of atoms in which the
 * movie atom may have been replaced by a rewritten copy. A read first asks for the cached verdict;
 * only when that is Unavailable does it fetch the atom list, map the request to pieces and join
 * what the atoms return. The verdict and the list are each computed under the same mutex, while
 * the requested bytes are read with it released.
 */
#include "M4AReader/M4AReader.h"

#include "DataReader/DataReaderErrors.h"
#include "M4AReader/AdjustedMoovAtom.h"
#include "SorvelLog/Log.h"

#include <algorithm>

namespace sorvel::audio {

namespace {

const std::shared_ptr<spdlog::logger>& m4aLog()
{
    static const auto log = sorvel::log::logger("M4AReader");
    return log;
}

// The end of an atom that runs to the end of its source: 40 plus kAtomRunsToEnd would wrap round
// to 39 and hide the atom from mapRead().
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// The movie atom's bytes; for one that runs to the end of the file, everything up to that end.
std::optional<QByteArray> readMovieAtom(const AtomSlice& moov, DataReader& reader)
{
    // The caller has already held a known size to kMaxMovieAtomSize, so the cast cannot overflow.
    // The loop below has to apply that limit itself, as it learns the length only by reading.
    if (moov.size() != kAtomRunsToEnd)
        return reader.read(moov.offset(), std::int64_t(moov.size()));
    QByteArray bytes;
    constexpr std::int64_t kChunk = 1 << 16;
    while (auto chunk = reader.read(moov.offset() + std::uint64_t(bytes.size()), kChunk)) {
        if (chunk->isEmpty())
            break;
        bytes += *chunk;
        if (std::uint64_t(bytes.size()) > M4AReader::kMaxMovieAtomSize)
            return std::nullopt;
    }
    return bytes;
}

} // namespace

M4AReader::M4AReader(std::shared_ptr<DataReader> reader) : m_reader(std::move(reader)) {}

QString M4AReader::description() const { return QStringLiteral("M4AReader(%1)").arg(m_reader->description()); }

M4AReader::FaststartStatus M4AReader::faststartStatus()
{
    // Held across blocking reads, so concurrent callers wait for one scan instead of starting
    // their own. interruptReads() does not take this mutex and can therefore still reach the
    // reader during a scan.
    std::lock_guard lock{m_mutex};
    if (m_status)
        return *m_status;
    FaststartStatus status = FaststartStatus::Unavailable;
    try {
        std::uint64_t position = 0;
        while (auto slice = AtomSlice::make(m_reader, position)) {
            if (slice->type().is(AtomType::Kind::Moov)) {
                status = FaststartStatus::Available;
                break;
            }
            // Media data met first settles the verdict, and nothing can follow an atom that runs
            // to the end. Its size must not reach the addition below.
            if (slice->type().is(AtomType::Kind::Mdat) || slice->size() == kAtomRunsToEnd)
                break;
            position += slice->size();
        }
    } catch (const CancelledError&) {
        throw; // an interrupted scan says nothing about the file; the next read scans again
    } catch (...) {
        // Storing the verdict before rethrowing sends later reads down the atom list path without
        // repeating this scan.
        m_status = FaststartStatus::Unavailable;
        throw;
    }
    SLOG(m4aLog(), debug, std::string("faststartStatus=") + (status == FaststartStatus::Available ? "available" : "unavailable"), {});
    m_status = status;
    return status;
}

std::vector<std::shared_ptr<Atom>> M4AReader::atoms()
{
    std::lock_guard lock{m_mutex};
    if (!m_atoms)
        m_atoms = buildAtoms();
    return *m_atoms;
}

// Runs with m_mutex held by atoms(). It must not call atoms() or faststartStatus(), which would
// lock the same non-recursive mutex again.
std::vector<std::shared_ptr<Atom>> M4AReader::buildAtoms()
{
    const auto scanned = AtomSlice::scanAtoms(m_reader);
    std::vector<std::shared_ptr<Atom>> unchanged;
    for (const auto& slice : scanned)
        unchanged.push_back(std::make_shared<AtomSlice>(slice));

    const auto firstOf = [&](AtomType::Kind kind) {
        return std::find_if(scanned.begin(), scanned.end(), [&](const AtomSlice& a) { return a.type().is(kind); });
    };
    const auto moov = firstOf(AtomType::Kind::Moov);
    const auto mdat = firstOf(AtomType::Kind::Mdat);
    // Iterators into one vector compare by position, so this also covers a movie atom that already
    // precedes the first media atom.
    if (moov == scanned.end() || mdat == scanned.end() || mdat > moov)
        return unchanged;
    if (moov->size() != kAtomRunsToEnd && moov->size() > kMaxMovieAtomSize) {
        SLOG(m4aLog(), warn, "movie atom too large to move, reading the file as it is", {{"size", std::to_string(moov->size())}});
        return unchanged;
    }

    std::optional<QByteArray> bytes;
    try {
        bytes = readMovieAtom(*moov, *m_reader);
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
        // The list is stored even though this call throws: later calls present the file in its own
        // order and do not try the movie atom again. After a cancellation nothing is stored, so
        // the next call starts afresh.
        m_atoms = unchanged;
        throw;
    }
    if (!bytes || bytes->isEmpty() || (moov->size() != kAtomRunsToEnd && std::uint64_t(bytes->size()) < moov->size()))
        return unchanged; // a movie atom cut short cannot be moved; the demuxer reports the file as broken

    // Everything from the first media atom up to the movie atom's old place moves by the movie atom's size.
    const auto delta = std::int64_t(bytes->size());
    // With media data at 40 and a movie atom of 5000 bytes behind it, a chunk at 48 ends up at
    // 5048. Bytes after the movie atom's old place stay put, since what is inserted ahead of them
    // equals what is removed.
    auto adjusted = std::make_shared<AdjustedMoovAtom>(std::move(*bytes), delta, mdat->offset(), moov->offset());
    if (adjusted->overflowed()) {
        SLOG(m4aLog(), warn, "shifted chunk offsets would overflow, reading the file as it is", {});
        return unchanged;
    }
    const auto mdatIndex = std::size_t(mdat - scanned.begin());
    const auto moovIndex = std::size_t(moov - scanned.begin());
    std::vector<std::shared_ptr<Atom>> presented;
    // The layout ftyp, free, mdat, moov becomes ftyp, free, adjusted moov, mdat. The other atoms
    // keep their relative order.
    for (std::size_t i = 0; i < unchanged.size(); ++i) {
        if (i == mdatIndex)
            presented.push_back(adjusted);
        if (i != moovIndex)
            presented.push_back(unchanged[i]);
    }
    return presented;
}

// Walks the atoms while tracking where each one starts. For sizes 32, 8, 5000 and a read of 4096
// from 4096, the third atom spans 40 to 5040, so the piece begins 4056 bytes into it and is 944
// long; the other 3152 bytes come from the atom after it.
std::vector<M4AReader::Piece> M4AReader::mapRead(const std::vector<std::uint64_t>& sizes, std::uint64_t from, std::uint64_t size)
{
    std::vector<Piece> pieces;
    std::uint64_t start = 0;
    std::uint64_t remaining = size;
    for (std::size_t i = 0; i < sizes.size() && remaining > 0; ++i) {
        const std::uint64_t end = saturatingAdd(start, sizes[i]);
        if (from < end) {
            // After the first atom touched, `from` lies before every later start, so those pieces
            // begin at 0.
            const std::uint64_t inside = from > start ? from - start : 0;
            const std::uint64_t length = std::min(remaining, sizes[i] - inside);
            if (length > 0)
                pieces.push_back({i, inside, length});
            remaining -= length;
        }
        start = end;
    }
    return pieces;
}

std::optional<QByteArray> M4AReader::read(std::uint64_t from, std::int64_t size)
{
    if (faststartStatus() == FaststartStatus::Available)
        return m_reader->read(from, size);

    const auto list = atoms();
    std::vector<std::uint64_t> sizes;
    sizes.reserve(list.size());
    for (const auto& atom : list)
        sizes.push_back(atom->size());
    const auto pieces = mapRead(sizes, from, std::uint64_t(std::max<std::int64_t>(size, 0)));
    // Reached for a position at or past the presented end and for a size of 0 or less; below this
    // point size is positive.
    if (pieces.empty())
        return std::nullopt;

    QByteArray result;
    result.reserve(qsizetype(size));
    for (const auto& piece : pieces) {
        const auto bytes = list[piece.atom]->read(piece.offset, std::int64_t(piece.length));
        if (!bytes) {
            SLOG(m4aLog(), debug, "read: could not read data, beraking…", {});
            // Bytes gathered from earlier pieces are still returned, as a short read.
            break;
        }
        result += *bytes;
        if (std::uint64_t(bytes->size()) < piece.length)
            break; // that atom ends early (a file cut short): later atoms would not follow on
    }
    // An empty result becomes none, so a caller that reads until none comes to an end.
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

} // namespace sorvel::audio

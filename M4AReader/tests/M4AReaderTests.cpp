// The re-layout reader over synthetic atom layouts: the verdict, the presented list, the read mapping,
// malformed sizes, failing sources; and the chunk-offset rewrite of a movie atom.

#include "testing/audio/MemoryDataReader.h"
#include "M4AReader/AdjustedMoovAtom.h"
#include "M4AReader/BigEndian.h"
#include "M4AReader/M4AReader.h"

#include <gtest/gtest.h>

using namespace sorvel::audio;
using sorvel::audio::testing::MemoryDataReader;

namespace {

QByteArray u32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    be::putU32(b.data(), v);
    return b;
}

QByteArray u64(std::uint64_t v)
{
    QByteArray b(8, '\0');
    be::putU64(b.data(), v);
    return b;
}

// An atom of `size` bytes whose payload is a repeated fill byte.
QByteArray atom(const char* type, std::uint32_t size, char fill = 'x')
{
    // The size includes the 8 header bytes, so it must be at least 8; at exactly 8 the payload is
    // empty.
    return u32(size) + QByteArray(type, 4) + QByteArray(qsizetype(size) - 8, fill);
}

// The size field is computed from the payload, so nested boxes always agree with their contents.
// Tests that need a wrong size write the header by hand.
QByteArray box(const char* type, const QByteArray& payload)
{
    return u32(std::uint32_t(payload.size() + 8)) + QByteArray(type, 4) + payload;
}

QByteArray stco(const std::vector<std::uint32_t>& entries)
{
    // Four bytes of version and flags, then the entry count. Counted from the type text, the first
    // entry is at 12 (4 of type, 4 of version and flags, 4 of count), which is the `table + 12`
    // used in the tests.
    QByteArray payload = u32(0) + u32(std::uint32_t(entries.size()));
    for (auto e : entries)
        payload += u32(e);
    return box("stco", payload);
}

QByteArray co64(const std::vector<std::uint64_t>& entries)
{
    // The count stays 32 bits wide here; only the entries take 8 bytes.
    QByteArray payload = u32(0) + u32(std::uint32_t(entries.size()));
    for (auto e : entries)
        payload += u64(e);
    return box("co64", payload);
}

// Wraps the table in the four containers the walk has to descend through, adding 32 bytes of
// headers.
QByteArray track(const QByteArray& table) { return box("trak", box("mdia", box("minf", box("stbl", table)))); }

std::shared_ptr<M4AReader> over(const QByteArray& bytes)
{
    return std::make_shared<M4AReader>(std::make_shared<MemoryDataReader>(bytes));
}

QByteArray readAll(M4AReader& reader)
{
    QByteArray all;
    // Stops only on none: an empty chunk would leave the position where it is and repeat the same
    // read.
    while (auto chunk = reader.read(std::uint64_t(all.size()), 4096))
        all += *chunk;
    return all;
}

TEST(M4AReader, MovieAtomFirstPassesThrough)
{
    const QByteArray file = atom("ftyp", 32) + atom("moov", 5000, 'm') + atom("mdat", 1000000, 'd');
    auto reader = over(file);
    EXPECT_EQ(reader->faststartStatus(), M4AReader::FaststartStatus::Available);
    // Lies wholly inside the movie atom, which spans 32 to 5032.
    EXPECT_EQ(reader->read(4090, 20), file.mid(4090, 20));
    EXPECT_EQ(readAll(*reader), file);
}

TEST(M4AReader, MovieAtomLastIsMovedAheadOfTheMediaData)
{
    const QByteArray ftyp = atom("ftyp", 32);
    const QByteArray free = atom("free", 8);
    const QByteArray mdat = atom("mdat", 1000000, 'd');
    // The table atom takes 24 bytes and its four containers 32, hence the 56; the other 8 are the
    // movie atom's own header. The filler reads as an atom size far beyond the end, which stops
    // the walk after the track. Media data starts at 40, so entry 48 is its first payload byte.
    const QByteArray moov = box("moov", track(stco({48, 1048})) + QByteArray(5000 - 8 - 56, 'm'));
    ASSERT_EQ(moov.size(), 5000);
    const QByteArray file = ftyp + free + mdat + moov;
    auto reader = over(file);
    EXPECT_EQ(reader->faststartStatus(), M4AReader::FaststartStatus::Unavailable);

    const QByteArray presented = readAll(*reader);
    ASSERT_EQ(presented.size(), file.size());
    EXPECT_EQ(presented.left(40), ftyp + free);
    // The media atom now starts at 5040 instead of 40, which is the 5000 added to each table entry
    // below.
    EXPECT_EQ(presented.mid(40 + 5000), mdat);
    const QByteArray moved = presented.mid(40, 5000);
    const qsizetype table = moved.indexOf("stco");
    EXPECT_EQ(be::u32(moved.constData() + table + 12), 48u + 5000u);
    EXPECT_EQ(be::u32(moved.constData() + table + 16), 1048u + 5000u);

    // A read across the seam: the movie atom's last 944 bytes, then the media atom's first 3,152.
    EXPECT_EQ(reader->read(4096, 4096), moved.right(944) + mdat.left(3152));
    EXPECT_EQ(reader->read(5040, 8), mdat.left(8)); // starts exactly at an atom's end
    EXPECT_EQ(reader->read(std::uint64_t(file.size()), 10), std::nullopt);
    // Ten bytes are asked for but only three remain, so the read is clipped rather than refused.
    EXPECT_EQ(reader->read(std::uint64_t(file.size()) - 3, 10), mdat.right(3));
}

TEST(M4AReader, LayoutsWithoutAMovableMovieAtomAreUnchanged)
{
    struct Case {
        const char* name;
        QByteArray file;
        int atoms;
    };
    // The number is the count of atoms listed. In the cut case the movie atom is still listed,
    // because its header is whole, but 300 of its declared 400 bytes arrive and it is left in
    // place. With size 7 the scan stops at 532, so only the first two atoms are presented.
    const Case cases[] = {
        {"no moov", atom("ftyp", 32) + atom("mdat", 500), 2},
        {"no mdat", atom("ftyp", 32) + atom("free", 100), 2},
        {"cut inside the movie atom", atom("ftyp", 32) + atom("mdat", 500) + atom("moov", 400).left(300), 3},
        {"malformed size 7 ends the scan", atom("ftyp", 32) + atom("mdat", 500) + u32(7) + "moov" + QByteArray(100, 'm'), 2},
        {"non-ASCII type ends the scan", atom("ftyp", 32) + u32(100) + "\xff\xfe\xfd\xfc" + QByteArray(92, 'z'), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reader = over(c.file);
        EXPECT_EQ(reader->atoms().size(), std::size_t(c.atoms));
        const QByteArray presented = readAll(*reader);
        // Compared with a prefix because bytes behind the point where the scan ended are not
        // presented.
        EXPECT_EQ(presented, c.file.left(presented.size()));
    }
    // Bytes 4 to 7 of the file are not ASCII: nothing at all is presented.
    auto junk = over(u32(100) + "\x80\x81\x82\x83" + QByteArray(92, 'z'));
    EXPECT_TRUE(junk->atoms().empty());
    // With no atoms there are no sizes to map, so the read finds no piece.
    EXPECT_EQ(junk->read(0, 10), std::nullopt);
}

TEST(M4AReader, SpecialSizesAreHonoured)
{
    // A 64-bit media atom size and a movie atom that runs to the end of the file (size 0).
    const QByteArray mdat = u32(1) + "mdat" + u64(16 + 200) + QByteArray(200, 'd');
    // The media atom starts at 24 with a 16-byte header, so its payload starts at 40, the first
    // entry; the second is 100 bytes further on.
    const QByteArray moovBody = track(stco({40, 140}));
    const QByteArray moov = u32(0) + "moov" + moovBody;
    const QByteArray file = atom("ftyp", 24) + mdat + moov;
    auto reader = over(file);
    const QByteArray presented = readAll(*reader);
    ASSERT_EQ(presented.size(), file.size());
    const QByteArray moved = presented.mid(24, moov.size());
    EXPECT_EQ(be::u32(moved.constData()), std::uint32_t(moov.size())); // it no longer runs to the end
    const qsizetype table = moved.indexOf("stco");
    // The movie atom is 64 bytes long, so entry 40 becomes 104. That is again the first media
    // payload byte: 24 of ftyp, 64 of movie atom and 16 of media header.
    EXPECT_EQ(be::u32(moved.constData() + table + 12), 40u + std::uint32_t(moov.size()));
    EXPECT_EQ(presented.mid(24 + moov.size()), mdat);
}

TEST(M4AReader, FailingSourceFailsTheFirstReadThenStaysOnTheReLaidPath)
{
    const QByteArray file = atom("ftyp", 32) + atom("mdat", 500) + atom("moov", 100);
    auto source = std::make_shared<MemoryDataReader>(file);
    source->failFrom(0);
    M4AReader reader{source};
    // The throw comes from the verdict scan, before any atom list is built.
    EXPECT_THROW(reader.read(0, 10), std::runtime_error);
    source->failFrom(UINT64_MAX);
    EXPECT_EQ(reader.faststartStatus(), M4AReader::FaststartStatus::Unavailable);
    // The stored verdict leads straight to atoms(), which scans the source now that it works
    // again.
    EXPECT_EQ(reader.read(0, 32), file.left(32));
}

TEST(M4AReader, ReadMappingIsAPureFunctionOfTheSizes)
{
    using P = M4AReader::Piece;
    // The atoms start at 0, 32, 40 and 5040, and the presented end is 1005040.
    const std::vector<std::uint64_t> sizes{32, 8, 5000, 1000000};
    struct Case {
        std::uint64_t from, size;
        std::vector<P> pieces;
    };
    // A read of 15 from 30 takes the last 2 bytes of the first atom, all 8 of the second and 5 of
    // the third. At 1005030 only 10 of the 100 bytes asked for exist. A read at the end and a read
    // of size 0 both give no pieces.
    const Case cases[] = {
        {0, 10, {{0, 0, 10}}},
        {30, 15, {{0, 30, 2}, {1, 0, 8}, {2, 0, 5}}},
        {4096, 4096, {{2, 4056, 944}, {3, 0, 3152}}},
        {40, 5000, {{2, 0, 5000}}},
        {1005030, 100, {{3, 999990, 10}}},
        {1005040, 10, {}},
        {12, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(M4AReader::mapRead(sizes, c.from, c.size), c.pieces);
    }
}

TEST(AtomSlice, ReadsInsideItsWindowOnly)
{
    const QByteArray file = atom("ftyp", 16, 'f') + atom("mdat", 24, 'd') + atom("free", 8);
    auto source = std::make_shared<MemoryDataReader>(file);
    const auto slices = AtomSlice::scanAtoms(source);
    ASSERT_EQ(slices.size(), 3u);
    // A copy, because the list is const and read() is not; it shares the same source.
    auto mdat = slices[1];
    EXPECT_EQ(mdat.offset(), 16u);
    // The atom covers 16 to 40, so 100 is clipped to 24 and the free atom behind it is not
    // reached.
    EXPECT_EQ(mdat.read(0, 100), file.mid(16, 24));
    EXPECT_EQ(mdat.read(24, 10), QByteArray{}); // at its size: asks for 0 bytes
    EXPECT_EQ(mdat.read(25, 10), std::nullopt); // beyond it
}

TEST(AdjustedMoovAtom, ShiftsEveryTableReachedThroughTheContainers)
{
    // 'udta' is entered but 'meta' is not, so this 7 must come out unchanged.
    const QByteArray meta = box("meta", stco({7}));
    QByteArray stbl2 = stco({100, 200});
    const QByteArray moov =
        box("moov", track(stco({48, 1048, 2048})) + track(co64({5000000000ull})) + box("udta", meta)
                        + box("trak", box("mdia", box("minf", box("stbl", u32(7) + "junk" + stco({9}))))) + track(stbl2));
    // No range is given, so the default one covers every entry used here and each table that is
    // reached shifts in full.
    AdjustedMoovAtom adjusted{moov, 5000};
    EXPECT_FALSE(adjusted.overflowed());
    const QByteArray& out = adjusted.data();
    // Entries are overwritten in place, so the length cannot change.
    ASSERT_EQ(out.size(), moov.size());

    const qsizetype first = out.indexOf("stco");
    EXPECT_EQ(be::u32(out.constData() + first + 12), 5048u);
    EXPECT_EQ(be::u32(out.constData() + first + 16), 6048u);
    EXPECT_EQ(be::u32(out.constData() + first + 20), 7048u);
    const qsizetype wide = out.indexOf("co64");
    // 5000000000 does not fit in 32 bits, so it needs the 8-byte table.
    EXPECT_EQ(be::u64(out.constData() + wide + 12), 5000005000ull);
    // Searching from 4 past the previous match skips that table's own type text. The tables turn
    // up in the order in which they were built.
    const qsizetype inMeta = out.indexOf("stco", first + 4);
    EXPECT_EQ(be::u32(out.constData() + inMeta + 12), 7u); // 'meta' is not entered
    const qsizetype afterJunk = out.indexOf("stco", inMeta + 4);
    EXPECT_EQ(be::u32(out.constData() + afterJunk + 12), 9u); // a size-7 child ends that stbl's walk
    const qsizetype last = out.indexOf("stco", afterJunk + 4);
    EXPECT_EQ(be::u32(out.constData() + last + 12), 5100u); // the next track is still rewritten
    EXPECT_EQ(be::u32(out.constData() + last + 16), 5200u);
    // Three from the first track, one from the 'co64' table and two from the last track; the 7 and
    // the 9 are not counted.
    EXPECT_EQ(adjusted.shiftedEntries(), 6);
}

TEST(AdjustedMoovAtom, OnlyEntriesIntoTheMovedRangeShift)
{
    // Media data after the movie atom's old place does not move, so its chunks keep their offsets.
    AdjustedMoovAtom adjusted{box("moov", track(stco({100, 900, 2500}))), 300, 50, 2000};
    const qsizetype table = adjusted.data().indexOf("stco");
    EXPECT_EQ(be::u32(adjusted.data().constData() + table + 12), 400u);
    // 900 lies between 50 and 2000 and moves by 300.
    EXPECT_EQ(be::u32(adjusted.data().constData() + table + 16), 1200u);
    // 2500 is past the exclusive end of 2000, so it stays.
    EXPECT_EQ(be::u32(adjusted.data().constData() + table + 20), 2500u);
}

TEST(AdjustedMoovAtom, TablesStayInsideThemselvesAndOverflowIsReported)
{
    // An entry count far beyond the table: only the entries inside the table atom change, and the
    // bytes after it (a sibling atom) are untouched.
    QByteArray lying = box("stco", u32(0) + u32(1000) + u32(10) + u32(20));
    const QByteArray sibling = box("free", u32(30) + u32(40));
    AdjustedMoovAtom bounded{box("moov", track(lying + sibling)), 1};
    const qsizetype table = bounded.data().indexOf("stco");
    EXPECT_EQ(be::u32(bounded.data().constData() + table + 12), 11u);
    EXPECT_EQ(be::u32(bounded.data().constData() + table + 16), 21u);
    // The sibling comes last in every enclosing box, so its payload is the final 8 bytes. A walk
    // that trusted the count would have added 1 to these values.
    EXPECT_EQ(bounded.data().right(8), u32(30) + u32(40));

    // 0xFFFFFF00 plus 0x1000 is 0x100000F00, which needs 33 bits.
    AdjustedMoovAtom overflowing{box("moov", track(stco({0xFFFFFF00u}))), 0x1000};
    EXPECT_TRUE(overflowing.overflowed());
}

TEST(AdjustedMoovAtom, ReadsWithinTheCopy)
{
    // The payload reads as an atom size far larger than the 20 bytes present, so the walk ends at
    // once and the copy equals its input.
    const QByteArray moov = box("moov", QByteArray(20, 'm'));
    AdjustedMoovAtom adjusted{moov, 0};
    EXPECT_EQ(adjusted.size(), 28u);
    EXPECT_EQ(adjusted.read(27, 10), moov.right(1));
    // At exactly its length this atom gives none, whereas an AtomSlice read at its size is passed
    // on as a request for 0 bytes.
    EXPECT_EQ(adjusted.read(28, 1), std::nullopt);
    // Clipped to the 8 bytes from 20 to 28.
    EXPECT_EQ(adjusted.read(20, 100), moov.mid(20));
}

} // namespace

/*
 * Opens a demuxing parser on first use and hands out its packets in order, adding an entry to a
 * list for each packet read past the last known one. ensureOpen() runs ahead of the accessors and
 * keeps lasting failures in m_error. nextPacket() and packetEntry() both read through demuxNext(),
 * which advances their shared position, m_nextIndex. positionAt() moves that position by reading
 * on, by seeking through reposition(), or by opening a new parser and reading from the start.
 * After a cancelled read, m_dirty forces such a move before another packet is given out.
 */
#include "AudioReader/CoreAudioPacketReader.h"

#include "AudioReader/AudioFormat.h"
#include "AudioReader/AudioReaderErrors.h"
#include "DataReader/DataReaderErrors.h"
#include "M4AReader/M4AReader.h"
#include "SorvelLog/Log.h"

namespace sorvel::audio {

namespace {

// Packets read and dropped to reach a nearby packet instead of seeking the demuxer.
constexpr std::int64_t kReadAheadInsteadOfSeek = 64;

// Plain AAC announced also lets its two HE variants through, but not the other way round: HE-AAC
// announced and plain AAC found is a mismatch.
bool accepts(std::uint32_t expected, std::uint32_t got)
{
    if (expected == kAudioFormatMPEG4AAC)
        return got == kAudioFormatMPEG4AAC || got == kAudioFormatMPEG4AAC_HE || got == kAudioFormatMPEG4AAC_HE_V2;
    return got == expected;
}

} // namespace

// Two layouts worth a line: FLAC behind an ID3v2 tag, and MPEG-4 audio in several media atoms. The demuxer
// deals with both; the lines say what it met. A stream's atoms are only counted once its bytes are all
// there (a late movie atom), so that counting never waits for a download.
void CoreAudioPacketReader::logLayout()
{
    const auto log = sorvel::log::logger("CoreAudioPacketReader");
    if (m_fileType == kAudioFileFLACType) {
        // A length of 0 logs nothing. A read that throws here fails ensureOpen() just as a failed
        // open does.
        if (const std::uint64_t tag = id3v2Length(m_dataReader->read(0, 10)))
            SLOG(log, info, "detected leading ID3v2 tag of " + std::to_string(tag) + " bytes; shifting packet reads", {});
        return;
    }
    if (!AudioFormat::coreAudio(m_fileType, m_format).isMpeg4())
        return;
    std::size_t mdats = 0;
    auto* m4a = dynamic_cast<M4AReader*>(m_dataReader.get());
    if (m4a && m4a->faststartStatus() == M4AReader::FaststartStatus::Unavailable) {
        for (const auto& atom : m4a->atoms())
            mdats += atom->type().is(AtomType::Kind::Mdat) ? 1 : 0;
    } else if (m_dataReader->knownSize()) {
        for (const auto& atom : AtomSlice::scanAtoms(m_dataReader))
            mdats += atom.type().is(AtomType::Kind::Mdat) ? 1 : 0;
    }
    if (mdats >= 2)
        SLOG(log, info, "detected fragmented MP4 with " + std::to_string(mdats) + " mdat atoms", {});
}

// Allocating the two packets goes through ffmpeg::api(), so constructing a reader can load FFmpeg,
// and throws its DecoderUnavailable error when that fails.
CoreAudioPacketReader::CoreAudioPacketReader(std::shared_ptr<DataReader> dataReader, std::uint32_t fileType, std::uint32_t format,
                                             QString itemId)
    : m_dataReader(std::move(dataReader))
    , m_fileType(fileType)
    , m_format(format)
    , m_itemId(std::move(itemId))
    , m_pending(ffmpeg::makePacket())
    , m_scratch(ffmpeg::makePacket())
{
}

CoreAudioPacketReader::~CoreAudioPacketReader() = default;

// The parser is handed over only once open() has succeeded, so a throw leaves the caller's
// m_parser as it was.
std::unique_ptr<CoreAudioPacketParser> CoreAudioPacketReader::openParser()
{
    auto parser = std::make_unique<CoreAudioPacketParser>(m_dataReader, m_fileType, m_itemId);
    parser->open();
    return parser;
}

void CoreAudioPacketReader::ensureOpen()
{
    // Tested before m_parser, because demuxNext() and reposition() can record a failure while a
    // parser is open.
    if (m_error)
        std::rethrow_exception(m_error);
    if (m_parser)
        return;
    const auto log = sorvel::log::logger("CoreAudioPacketReader");
    try {
        logLayout();
        // Held locally until its format is accepted, so a throw on the way leaves m_parser null
        // and a cancelled open starts over on the next call.
        auto parser = openParser();
        const std::uint32_t got = parser->formatId();
        if (!accepts(m_format, got)) {
            SLOG(log, error, "got unexpected format, expected " + std::to_string(m_format) + " and got " + std::to_string(got),
                 {{"itemId", m_itemId.toStdString()}});
            throw CoreAudioPacketReaderError(m_format, got);
        }
        m_parser = std::move(parser);
        m_nextIndex = 0;
    } catch (const CancelledError&) {
        throw; // nothing learnt about the data; the next call opens again
    } catch (const CoreAudioPacketReaderError&) {
        // Already logged above with both codes, so it is stored without a second log line.
        m_error = std::current_exception();
        throw;
    } catch (const std::exception& e) {
        SLOG(log, error, std::string("Failed to read data: ") + e.what(), {{"itemId", m_itemId.toStdString()}});
        m_error = std::current_exception();
        throw;
    }
}

const AVCodecParameters& CoreAudioPacketReader::sourceFormat()
{
    ensureOpen();
    // The reference comes from the current parser, which positionAt() may replace; do not keep it
    // across a reposition.
    return m_parser->codecParameters();
}

AVRational CoreAudioPacketReader::timeBase()
{
    ensureOpen();
    return m_parser->timeBase();
}

bool CoreAudioPacketReader::packetDurationsEndTheSignal()
{
    const AVCodecParameters& parameters = sourceFormat();
    // Takes both the announced container and the codec actually found: ALAC in MPEG-4 gives false.
    return AudioFormat::coreAudio(m_fileType, m_format).isMpeg4() && parameters.codec_id == AV_CODEC_ID_AAC;
}

std::optional<std::int64_t> CoreAudioPacketReader::statedSignalLength()
{
    ensureOpen();
    return m_parser->statedSignalLength();
}

QByteArray CoreAudioPacketReader::magicCookie()
{
    ensureOpen();
    return m_parser->magicCookie();
}

// Gives the packet at m_nextIndex and steps past it. With 10 entries known, a read at index 4 adds
// nothing while a read at index 10 appends entry 10, so going over known packets again makes no
// duplicates.
bool CoreAudioPacketReader::demuxNext(AVPacket* packet)
{
    if (m_hasPending) {
        // av_packet_move_ref() overwrites its destination without releasing it, hence the unref
        // first. reposition() matched this packet to a known entry, so none is added.
        ffmpeg::api().av_packet_unref(packet);
        ffmpeg::api().av_packet_move_ref(packet, m_pending.get());
        m_hasPending = false;
        ++m_nextIndex;
        return true;
    }
    CoreAudioPacketEntry entry;
    bool got = false;
    try {
        got = m_parser->readPacket(packet, entry);
    } catch (const CancelledError&) {
        // m_nextIndex still names the undelivered packet, so nextPacket() can reposition to it.
        m_dirty = true;
        throw;
    } catch (...) {
        m_error = std::current_exception(); // a failed source stays failed: every later call says so
        throw;
    }
    if (!got) {
        // Only an end met at or past the last known packet proves the list whole; one met earlier,
        // while rereading, does not.
        if (m_nextIndex >= std::int64_t(m_packets.size()))
            m_complete = true;
        return false;
    }
    if (m_nextIndex == std::int64_t(m_packets.size())) {
        entry.index = m_nextIndex;
        // Start times are running sums of durations, not the packet's own timestamp: after an
        // entry with start 1.0 and duration 0.5, the next starts at 1.5.
        entry.start = m_packets.empty() ? 0.0 : m_packets.back().start + m_packets.back().duration;
        m_packets.push_back(entry);
    }
    ++m_nextIndex;
    return true;
}

bool CoreAudioPacketReader::nextPacket(AVPacket* packet)
{
    ensureOpen();
    if (m_dirty)
        positionAt(m_nextIndex);
    // Tested after the reposition, which may itself find the end and set m_atEnd.
    if (m_atEnd)
        return false;
    return demuxNext(packet);
}

std::optional<CoreAudioPacketEntry> CoreAudioPacketReader::packetEntry(std::int64_t index)
{
    ensureOpen();
    // Each successful round appends one entry, so asking for index 12 with 10 known takes three
    // rounds. That needs the demuxer to stand at the first unknown packet.
    while (index >= std::int64_t(m_packets.size()) && !m_complete) {
        const auto known = std::int64_t(m_packets.size());
        if (m_dirty || m_atEnd || m_hasPending || m_nextIndex != known)
            positionAt(known); // extend the index from its last packet on
        if (m_atEnd || !demuxNext(m_scratch.get()))
            break;
    }
    if (index < std::int64_t(m_packets.size()))
        return m_packets[std::size_t(index)];
    return std::nullopt;
}

void CoreAudioPacketReader::positionAt(std::int64_t index)
{
    ensureOpen();
    if (index < 0)
        index = 0;
    if (!m_dirty && !m_atEnd && index == m_nextIndex)
        return;
    m_hasPending = false;
    m_atEnd = false;
    const auto known = std::int64_t(m_packets.size());
    if (index >= known) {
        if (m_complete) {
            m_atEnd = true; // at or beyond the last packet: nothing more to decode
            m_nextIndex = index;
            // The demuxer itself is not moved. That is enough, because a later move to a known
            // packet goes below m_nextIndex and so has to pass through reposition().
            m_dirty = false;
            return;
        }
        // Not demuxed yet: go on right after the last known packet, then read up to it.
        if (known == 0) {
            // Without an entry there is nothing to seek to, so a fresh parser starts at packet 0.
            m_parser = openParser();
            m_nextIndex = 0;
            m_dirty = false;
        } else {
            // Packet `known` has no entry to seek by, so go to the one before it and read past
            // that. With 10 known and index 12, this positions at 9 and reads it; the loop below
            // then reads 10 and 11. The nested call asks for a known index, so it does not recurse
            // again.
            positionAt(known - 1);
            demuxNext(m_scratch.get());
        }
        while (m_nextIndex < index && demuxNext(m_scratch.get())) {
        }
        if (m_nextIndex < index) {
            m_atEnd = true; // the data ended first
            m_nextIndex = index;
        }
        return;
    }
    if (!m_dirty && index > m_nextIndex && index - m_nextIndex <= kReadAheadInsteadOfSeek) {
        while (m_nextIndex < index && demuxNext(m_scratch.get())) {
        }
        if (m_nextIndex == index)
            return;
    }
    if (reposition(index))
        return;

    // The demuxer did not land where the index says: read the item again from its start.
    SLOG(sorvel::log::logger("CoreAudioPacketReader"), debug, "repositioning by reading from the start",
         {{"itemId", m_itemId.toStdString()}, {"packet", std::to_string(index)}});
    m_parser = openParser();
    m_nextIndex = 0;
    m_dirty = false;
    while (m_nextIndex < index && demuxNext(m_scratch.get())) {
    }
}

// Seeks the demuxer near packet `index` and reads on to exactly that packet.
bool CoreAudioPacketReader::reposition(std::int64_t index)
{
    // `index` must be a known packet. The reference stays valid because this method calls
    // readPacket() directly and never appends to m_packets.
    const CoreAudioPacketEntry& target = m_packets[std::size_t(index)];
    try {
        if (!m_parser->seekNear(target))
            return false;
        m_dirty = false;
        // Offsets serve only if the parser identifies packets by them and this entry has one;
        // otherwise timestamps are compared.
        const bool byOffset = m_parser->identifiesPacketsByOffset() && target.offset >= 0;
        CoreAudioPacketEntry entry;
        for (int skipped = 0; skipped < 100000; ++skipped) {
            if (!m_parser->readPacket(m_pending.get(), entry))
                return false;
            const std::int64_t have = byOffset ? entry.offset : entry.pts;
            const std::int64_t want = byOffset ? target.offset : target.pts;
            if (have == want) {
                // The match has already left the demuxer, so it waits in m_pending for the next
                // demuxNext().
                m_hasPending = true;
                m_nextIndex = index;
                return true;
            }
            // The wanted packet was passed or is not there: looking for 5000, a 4000 is skipped
            // but a 6000 gives up, and positionAt() rereads from the start.
            if (have > want)
                return false;
        }
    } catch (const CancelledError&) {
        m_dirty = true;
        throw;
    } catch (...) {
        m_error = std::current_exception();
        throw;
    }
    return false;
}

} // namespace sorvel::audio

/*
 * Tells the audio format from a file's first bytes, looking behind an ID3v2 tag if there is one. A
 * tag also settles the doubtful cases as MP3, while an MPEG-4 file needs a second step that
 * searches its moov atom for the codec.
 */
#include "AudioReader/ContentFormat.h"

#include "AudioReader/CoreAudioPacketParser.h"
#include "M4AReader/AtomSlice.h"

namespace sorvel::audio {

namespace {

std::optional<Format> mpeg4Codec(const std::shared_ptr<DataReader>& reader)
{
    for (const auto& atom : AtomSlice::scanAtoms(reader)) {
        if (!atom.type().is(AtomType::Kind::Moov) || atom.size() > (64u << 20))
            continue;
        const auto moov = reader->read(atom.offset(), std::int64_t(atom.size()));
        if (!moov)
            return std::nullopt;
        // The sample description names the codec by its entry's type.
        const qsizetype stsd = moov->indexOf("stsd");
        if (stsd < 0)
            return std::nullopt;
        // From "stsd" on, the type, version and flags, entry count and entry size take 16 bytes,
        // so the first entry's type falls well inside these 64.
        const QByteArray description = moov->mid(stsd, 64);
        if (description.contains("alac"))
            return Format::Alac;
        if (description.contains("mp4a"))
            return Format::Aac;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<Format> formatOfContent(const std::shared_ptr<DataReader>& reader)
{
    const std::uint64_t tag = id3v2Length(reader->read(0, 10));
    const auto head = reader->read(tag, 12);
    if (!head || head->size() < 4)
        return tag > 0 ? std::optional(Format::Mp3) : std::nullopt;
    if (head->startsWith("fLaC"))
        return Format::Flac;
    if (tag == 0 && head->size() >= 8 && head->mid(4, 4) == "ftyp")
        return mpeg4Codec(reader);
    const auto* b = reinterpret_cast<const unsigned char*>(head->constData());
    // FF FB passes, as 0xfb & 0x06 is 2; FF F1, an AAC ADTS header, has the sync but layer bits of
    // 0.
    const bool frameHeader = b[0] == 0xff && (b[1] & 0xe0) == 0xe0 && (b[1] & 0x06) != 0; // sync and a layer
    if (frameHeader || tag > 0)
        return Format::Mp3;
    return std::nullopt;
}

} // namespace sorvel::audio

#include "AudioReader/CoreAudioPacketParser.h"

#include "AudioReader/AudioFormat.h"
#include "AudioReader/AudioReaderErrors.h"
#include "SorvelLog/Log.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include <QList>

#include <cstdarg>
#include <cstring>
#include <mutex>

namespace sorvel::audio {

namespace {

constexpr int kIoBufferSize = 16384;
constexpr std::int64_t kMp3ProbeSize = 32768;

const char* demuxerName(std::uint32_t fileType)
{
    switch (fileType) {
    case kAudioFileMP3Type: return "mp3";
    case kAudioFileFLACType: return "flac";
    case kAudioFileM4AType:
    case kAudioFileM4BType:
    case kAudioFileMPEG4Type: return "mov";
    default: return nullptr;
    }
}

// FFmpeg's own messages go to the log, not to stderr; its complaints about odd files are ours to judge.
void routeFfmpegLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ffmpeg::api().av_log_set_callback([](void* object, int level, const char* format, va_list args) {
            if (level > AV_LOG_WARNING)
                return;
            char line[1024];
            int prefix = 1;
            ffmpeg::api().av_log_format_line2(object, level, format, args, line, sizeof line, &prefix);
            static const auto log = sorvel::log::logger("FFmpeg");
            std::string text{line};
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            log->debug("{}", text);
        });
    });
}

std::uint32_t be32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint64_t be64(const QByteArray& b, qsizetype at) { return (std::uint64_t(be32(b, at)) << 32) | be32(b, at + 4); }

// The body of each child atom of `type` in bytes [from, to) of `b`, as (offset, size) pairs.
QList<std::pair<qsizetype, qsizetype>> childAtoms(const QByteArray& b, qsizetype from, qsizetype to, const char* type)
{
    QList<std::pair<qsizetype, qsizetype>> found;
    while (from + 8 <= to) {
        std::uint64_t size = be32(b, from);
        qsizetype header = 8;
        if (size == 1 && from + 16 <= to) {
            size = be64(b, from + 8);
            header = 16;
        } else if (size == 0) {
            size = std::uint64_t(to - from);
        }
        if (size < std::uint64_t(header) || size > std::uint64_t(to - from))
            break;
        if (std::memcmp(b.constData() + from + 4, type, 4) == 0)
            found.append({from + header, qsizetype(size) - header});
        from += qsizetype(size);
    }
    return found;
}

std::optional<std::pair<qsizetype, qsizetype>> childAtom(const QByteArray& b, std::pair<qsizetype, qsizetype> in, const char* type)
{
    const auto found = childAtoms(b, in.first, in.first + in.second, type);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

} // namespace

std::uint64_t id3v2Length(const std::optional<QByteArray>& head)
{
    if (!head || head->size() < 10 || !head->startsWith("ID3"))
        return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(head->constData());
    if ((b[6] | b[7] | b[8] | b[9]) & 0x80)
        return 0;
    const std::uint64_t size = (std::uint64_t(b[6]) << 21) | (std::uint64_t(b[7]) << 14) | (std::uint64_t(b[8]) << 7) | b[9];
    return size + 10 + ((b[5] & 0x10) ? 10 : 0);
}

CoreAudioPacketParser::CoreAudioPacketParser(std::shared_ptr<DataReader> reader, std::uint32_t fileType, QString itemId)
    : m_reader(std::move(reader))
    , m_fileType(fileType)
    , m_itemId(std::move(itemId))
{
}

CoreAudioPacketParser::~CoreAudioPacketParser()
{
    m_format.reset(); // before the I/O context it reads through
    m_io.reset();
}

void CoreAudioPacketParser::open()
{
    routeFfmpegLog();
    const char* name = demuxerName(m_fileType);
    if (m_fileType == kAudioFileMP3Type) {
        // The MP3 demuxer accepts anything (it resynchronises on whatever looks like a frame header),
        // so random bytes would "play" as noise. FFmpeg's own probe tells MP3 data from garbage.
        const std::uint64_t skip = id3v2Length(m_reader->read(0, 10));
        const auto probe = m_reader->read(skip, kMp3ProbeSize);
        bool isMp3 = false;
        if (probe && !probe->isEmpty()) {
            QByteArray padded = *probe;
            padded.append(QByteArray(AVPROBE_PADDING_SIZE, '\0'));
            AVProbeData data{};
            data.filename = "";
            data.buf = reinterpret_cast<unsigned char*>(padded.data());
            data.buf_size = int(probe->size());
            int score = 0;
            const AVInputFormat* guess = ffmpeg::api().av_probe_input_format3(&data, 1, &score);
            isMp3 = guess && QByteArray(guess->name).split(',').contains("mp3");
        }
        if (!isMp3)
            throw CoreAudioPacketParserError(CoreAudioPacketParserError::Kind::FailedToParseBytes, AVERROR_INVALIDDATA,
                                             QStringLiteral("no MPEG audio frames found"));
        findMp3StatedLength(skip);
    }

    if (m_fileType == kAudioFileFLACType) {
        // FFmpeg takes FLAC data without its "fLaC" header as headerless frames, so garbage would open
        // and simply never yield audio.
        const std::uint64_t skip = id3v2Length(m_reader->read(0, 10));
        const auto marker = m_reader->read(skip, 4);
        if (!marker || *marker != "fLaC")
            throw CoreAudioPacketParserError(CoreAudioPacketParserError::Kind::FailedToParseBytes, AVERROR_INVALIDDATA,
                                             QStringLiteral("no FLAC stream header"));
    }

    m_io = std::make_unique<DataReaderIo>(m_reader, kIoBufferSize);
    AVFormatContext* context = ffmpeg::api().avformat_alloc_context();
    if (!context)
        throw CoreAudioPacketParserError(CoreAudioPacketParserError::Kind::CouldNotOpenStream, AVERROR(ENOMEM), {});
    context->pb = m_io->context();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->probesize = kMp3ProbeSize; // only used when the container is not known
    const AVInputFormat* input = name ? ffmpeg::api().av_find_input_format(name) : nullptr;
    const int opened = ffmpeg::api().avformat_open_input(&context, nullptr, input, nullptr); // frees `context` on failure
    // A demuxer may open although a read failed (an interrupted look past the header): owned before
    // the failure is raised, so that the context goes with the parser.
    if (opened >= 0)
        m_format.reset(context);
    m_io->rethrowIfFailed();
    if (opened < 0)
        throw CoreAudioPacketParserError(CoreAudioPacketParserError::Kind::FailedToParseBytes, opened, ffmpeg::errorText(opened));

    // The first audio stream (the default one, if marked). av_find_best_stream() would skip streams
    // whose rate and channels only decoding reveals, as an MP3's are before its first frame.
    m_stream = -1;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (m_stream < 0
            || (stream->disposition & AV_DISPOSITION_DEFAULT && !(context->streams[m_stream]->disposition & AV_DISPOSITION_DEFAULT)))
            m_stream = int(i);
    }
    if (m_stream < 0)
        throw CoreAudioPacketParserError(CoreAudioPacketParserError::Kind::FailedToParseBytes, AVERROR_STREAM_NOT_FOUND,
                                         QStringLiteral("no audio stream"));
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (int(i) != m_stream)
            context->streams[i]->discard = AVDISCARD_ALL; // cover art and the like
    }
    m_byOffset = !(context->iformat->flags & AVFMT_NO_BYTE_SEEK);

    AVCodecParameters* parameters = context->streams[m_stream]->codecpar;
    if (m_fileType == kAudioFileMP3Type && (parameters->sample_rate <= 0 || parameters->ch_layout.nb_channels <= 0)) {
        // An MP3 tells its rate only in its frames. FFmpeg needs it to trim the encoder's delay and
        // padding (so the item plays exactly its own samples); a look at the first frames is enough.
        // The packets read for that are kept and handed out first.
        context->max_analyze_duration = AV_TIME_BASE / 2;
        const int found = ffmpeg::api().avformat_find_stream_info(context, nullptr);
        m_io->rethrowIfFailed();
        if (found < 0)
            throw CoreAudioPacketParserError(CoreAudioPacketParserError::Kind::FailedToParseBytes, found, ffmpeg::errorText(found));
    }
    m_timeBase = av_q2d(context->streams[m_stream]->time_base);
    if (std::strcmp(context->iformat->name, "mov,mp4,m4a,3gp,3g2,mj2") == 0 && parameters->codec_id == AV_CODEC_ID_AAC)
        findStatedEnd();
}

// An MP3's first frame may be an info frame ("Xing" or "Info") that counts the frames, followed by the
// encoder's delay and padding (LAME's tag). FFmpeg trims the padding only where it knows each packet's
// timestamp, which a stream resumed by a range request or a seek does not give it; the buffer reader
// trims to this length instead, however the bytes arrived.
void CoreAudioPacketParser::findMp3StatedLength(std::uint64_t from)
{
    const auto head = m_reader->read(from, 4096);
    if (!head || head->size() < 4)
        return;
    const auto* b = reinterpret_cast<const unsigned char*>(head->constData());
    qsizetype at = 0;
    while (at + 4 <= head->size() && !(b[at] == 0xff && (b[at + 1] & 0xe0) == 0xe0))
        ++at;
    if (at + 4 > head->size())
        return;
    const int version = (b[at + 1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (b[at + 1] >> 1) & 3;   // 1: layer III
    const bool mono = ((b[at + 3] >> 6) & 3) == 3;
    if (layer != 1 || version == 1)
        return;
    const bool mpeg1 = version == 3;
    qsizetype p = at + 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    if (p + 8 > head->size())
        return;
    const QByteArray tag = head->mid(p, 4);
    if (tag != "Xing" && tag != "Info")
        return;
    const std::uint32_t flags = be32(*head, p + 4);
    p += 8;
    if (!(flags & 1) || p + 4 > head->size())
        return;
    const std::int64_t frames = be32(*head, p);
    p += 4;
    if (flags & 2)
        p += 4;
    if (flags & 4)
        p += 100;
    if (flags & 8)
        p += 4;
    if (p + 24 > head->size())
        return;
    const unsigned char* lame = b + p + 21; // after the encoder's name and its settings
    const std::int64_t delay = (std::int64_t(lame[0]) << 4) | (lame[1] >> 4);
    const std::int64_t padding = (std::int64_t(lame[1] & 0x0f) << 8) | lame[2];
    const std::int64_t length = frames * (mpeg1 ? 1152 : 576) - delay - padding;
    if (frames > 0 && length > 0)
        m_statedSignalLength = length;
}

// FFmpeg ends an MPEG-4 track where its edit list does, which states the length in the movie's time scale
// (often milliseconds), and decodes the last AAC frame in full. The sample table counts the samples
// themselves: when the edit plays the media to its end, that is where the signal ends.
void CoreAudioPacketParser::findStatedEnd()
{
    // The movie atom, from the top-level atoms.
    QByteArray moov;
    std::uint64_t at = 0;
    for (int atoms = 0; atoms < 64 && moov.isEmpty(); ++atoms) {
        const auto header = m_reader->read(at, 16);
        if (!header || header->size() < 8)
            return;
        std::uint64_t size = be32(*header, 0);
        if (size == 1 && header->size() >= 16)
            size = be64(*header, 8);
        if (size < 8)
            return;
        if (header->mid(4, 4) == "moov") {
            if (size > 64u * 1024 * 1024)
                return;
            const auto body = m_reader->read(at, std::int64_t(size));
            if (!body || std::uint64_t(body->size()) != size)
                return;
            moov = *body;
        }
        at += size;
    }
    if (moov.isEmpty())
        return;
    const AVStream* stream = m_format->streams[m_stream];
    const auto top = childAtom(moov, {0, moov.size()}, "moov");
    if (!top)
        return;
    std::uint32_t movieScale = 0;
    if (const auto mvhd = childAtom(moov, *top, "mvhd"); mvhd && mvhd->second >= 24)
        movieScale = be32(moov, mvhd->first + (moov[mvhd->first] == 1 ? 20 : 12));
    for (const auto& trak : childAtoms(moov, top->first, top->first + top->second, "trak")) {
        const auto tkhd = childAtom(moov, trak, "tkhd");
        if (!tkhd || tkhd->second < 24)
            continue;
        const bool v1 = moov[tkhd->first] == 1;
        if (int(be32(moov, tkhd->first + (v1 ? 20 : 12))) != stream->id)
            continue;
        const auto mdia = childAtom(moov, trak, "mdia");
        const auto mdhd = mdia ? childAtom(moov, *mdia, "mdhd") : std::nullopt;
        if (!mdhd || mdhd->second < 24)
            return;
        const bool mdhdV1 = moov[mdhd->first] == 1;
        if (mdhdV1 && mdhd->second < 32)
            return;
        const std::uint32_t mediaScale = be32(moov, mdhd->first + (mdhdV1 ? 20 : 12));
        const std::uint64_t mediaDuration = mdhdV1 ? be64(moov, mdhd->first + 24) : be32(moov, mdhd->first + 16);
        if (mediaScale == 0 || av_cmp_q(AVRational{1, int(mediaScale)}, stream->time_base) != 0)
            return;

        // One edit (the priming skip) or none: the signal runs from the edit's media time to the media's end.
        std::int64_t mediaTime = 0;
        std::int64_t editEnd = AV_NOPTS_VALUE; // in media units, from the edit's start
        std::int64_t slack = 0;
        if (const auto edts = childAtom(moov, trak, "edts")) {
            const auto elst = childAtom(moov, *edts, "elst");
            if (!elst || elst->second < 8 || movieScale == 0)
                return;
            const bool elstV1 = moov[elst->first] == 1;
            const qsizetype entrySize = elstV1 ? 20 : 12;
            if (be32(moov, elst->first + 4) != 1 || elst->second < 8 + entrySize)
                return;
            const qsizetype entry = elst->first + 8;
            const std::uint64_t segment = elstV1 ? be64(moov, entry) : be32(moov, entry);
            mediaTime = elstV1 ? std::int64_t(be64(moov, entry + 8)) : std::int32_t(be32(moov, entry + 4));
            if (mediaTime < 0)
                return;
            editEnd = ffmpeg::api().av_rescale(std::int64_t(segment), mediaScale, movieScale);
            slack = ffmpeg::api().av_rescale_rnd(1, mediaScale, movieScale, AV_ROUND_UP);
        }
        const std::int64_t mediaEnd = std::int64_t(mediaDuration) - mediaTime;
        if (mediaEnd <= 0)
            return;
        if (editEnd != AV_NOPTS_VALUE && std::llabs(editEnd - mediaEnd) > slack)
            return; // the edit ends the track early (or late) on purpose: FFmpeg's end is the one
        m_statedEnd = mediaEnd;
        m_statedEndSlack = slack + 1;
        return;
    }
}

const AVCodecParameters& CoreAudioPacketParser::codecParameters() const { return *m_format->streams[m_stream]->codecpar; }

AVRational CoreAudioPacketParser::timeBase() const { return m_format->streams[m_stream]->time_base; }

std::uint32_t CoreAudioPacketParser::formatId() const
{
    const AVCodecParameters& p = codecParameters();
    switch (p.codec_id) {
    case AV_CODEC_ID_MP3: return kAudioFormatMPEGLayer3;
    case AV_CODEC_ID_MP2: return fourCharCode(".mp2");
    case AV_CODEC_ID_MP1: return fourCharCode(".mp1");
    case AV_CODEC_ID_FLAC: return kAudioFormatFLAC;
    case AV_CODEC_ID_ALAC: return kAudioFormatAppleLossless;
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_AAC_LATM:
        if (p.profile == FF_PROFILE_AAC_HE)
            return kAudioFormatMPEG4AAC_HE;
        if (p.profile == FF_PROFILE_AAC_HE_V2)
            return kAudioFormatMPEG4AAC_HE_V2;
        return kAudioFormatMPEG4AAC;
    case AV_CODEC_ID_OPUS: return fourCharCode("opus");
    case AV_CODEC_ID_AC3: return fourCharCode("ac-3");
    case AV_CODEC_ID_EAC3: return fourCharCode("ec-3");
    default: {
        // The container's own tag, most significant character first.
        const std::uint32_t tag = p.codec_tag;
        return ((tag & 0xff) << 24) | ((tag & 0xff00) << 8) | ((tag >> 8) & 0xff00) | (tag >> 24);
    }
    }
}

QByteArray CoreAudioPacketParser::magicCookie() const
{
    const AVCodecParameters& p = codecParameters();
    if (!p.extradata || p.extradata_size <= 0)
        return {};
    return QByteArray(reinterpret_cast<const char*>(p.extradata), p.extradata_size);
}

bool CoreAudioPacketParser::readPacket(AVPacket* packet, CoreAudioPacketEntry& entry)
{
    for (;;) {
        ffmpeg::api().av_packet_unref(packet);
        const int result = ffmpeg::api().av_read_frame(m_format.get(), packet);
        m_io->rethrowIfFailed(); // a stream failure is reported as itself, not as broken data
        if (result == AVERROR(EAGAIN))
            continue;
        if (result < 0) {
            if (result != AVERROR_EOF)
                SLOG(sorvel::log::logger("CoreAudioPacketParser"), warn, "data ends with an unreadable packet",
                     {{"itemId", m_itemId.toStdString()}, {"error", ffmpeg::errorText(result).toStdString()}});
            return false;
        }
        if (packet->stream_index != m_stream)
            continue;
        const AVCodecParameters& p = codecParameters();
        std::int64_t duration = packet->duration > 0 ? packet->duration : m_lastDuration;
        m_lastDuration = duration;
        const std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (m_statedEnd != AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE && pts < m_statedEnd
            && m_statedEnd <= pts + duration + m_statedEndSlack) {
            duration = m_statedEnd - pts; // the packet the signal ends in: the rest of its frame is padding
            packet->duration = duration;
        }
        // The priming the decoder would skip by itself is skipped by the buffer reader instead, which
        // then drops exactly the same samples whether the item is read from its start or after a seek.
        entry.skipStart = 0;
        std::size_t sideSize = 0;
        if (std::uint8_t* side = ffmpeg::api().av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &sideSize);
            side && sideSize >= 4) {
            entry.skipStart = AV_RL32(side);
            AV_WL32(side, 0);
            if (m_statedSignalLength && sideSize >= 8)
                AV_WL32(side + 4, 0); // the end is trimmed to the stated length
            m_primingSeen = m_primingSeen || entry.skipStart > 0;
        }
        // Packets that lie wholly in the priming are marked to be discarded, which the decoder counts
        // against the priming it skips: they now come out, and the priming dropped covers them.
        if (m_primingSeen)
            packet->flags &= ~AV_PKT_FLAG_DISCARD;
        entry.offset = packet->pos;
        entry.size = packet->size;
        entry.pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        entry.duration = duration * m_timeBase;
        if (entry.duration <= 0.0 && p.frame_size > 0 && p.sample_rate > 0)
            entry.duration = double(p.frame_size) / p.sample_rate;
        return true;
    }
}

bool CoreAudioPacketParser::seekNear(const CoreAudioPacketEntry& entry)
{
    int result = -1;
    if (m_byOffset && entry.offset >= 0) {
        // A raw stream restarts cleanly at any packet's first byte. av_seek_frame() would clamp the
        // position to the source's size, which a byte source does not know.
        ffmpeg::api().avformat_flush(m_format.get());
        const std::int64_t moved = ffmpeg::api().avio_seek(m_format->pb, entry.offset, SEEK_SET);
        result = moved < 0 ? int(moved) : 0;
    } else if (entry.pts != AV_NOPTS_VALUE)
        result = ffmpeg::api().av_seek_frame(m_format.get(), m_stream, entry.pts, AVSEEK_FLAG_BACKWARD);
    m_io->rethrowIfFailed();
    return result >= 0;
}

} // namespace sorvel::audio

// Decodes one page of 200 track records, shaped and sized like the server's replies (media sources with
// several streams, genres, tags, user data, image tags and BlurHashes), over and over for a few seconds
// on one thread. Prints:
//   track_pages_per_s <value> pages/s           reply bytes to TrackItems
//   track_page_to_rows_per_s <value> pages/s    gzip-encoded reply to the sync's upsert rows, all the work
//                                               the sync does on its own thread for a page
#include "Sorvel/session/SyncRecords.h"
#include "server-client/GzipBody.h"
#include "server-client/ItemQuery.h"
#include "server-client/TrackItem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <zlib.h>

#include <cstdio>

using namespace sorvel::client;

namespace {

// Joins four 32-bit words, each padded to eight hex digits, into a 32-digit id that is the same on
// every run. The products wrap as unsigned arithmetic. The third word differs for each seed and
// the fourth for each salt, so no two pairs share an id: hex32(0, 1) gives 00000001 00000007
// 5bd1e995 00010dce, without the spaces.
QString hex32(int seed, int salt)
{
    return QStringLiteral("%1%2%3%4")
        .arg(quint32(seed * 2654435761u + salt), 8, 16, QLatin1Char('0'))
        .arg(quint32(seed * 40503u + salt * 7u), 8, 16, QLatin1Char('0'))
        .arg(quint32(seed ^ 0x5bd1e995u), 8, 16, QLatin1Char('0'))
        .arg(quint32(salt * 69069u + 1u), 8, 16, QLatin1Char('0'));
}

// Derives all variation from the index, so a page is reproducible and its records share albums and
// artists through integer division. For i = 45 that is album 3, artist 1 and IndexNumber 10 (45 %
// 12 + 1), a favourite with PlayCount 0 and so not Played. Over 200 records it makes 17 albums,
// the last with 8 tracks, and 5 artists.
QJsonObject track(int i)
{
    // A salt of its own for each kind of id keeps track 0, album 0 and artist 0 apart although
    // their seeds are equal.
    const QString id = hex32(i, 1);
    const QString albumId = hex32(i / 12, 2);
    const QString artistId = hex32(i / 40, 3);
    const QString tag = hex32(i, 4);
    const QString albumTag = hex32(i / 12, 5);
    // The two streams carry different sets of keys, so the decoder meets absent fields as well as
    // present ones.
    const QJsonArray streams{
        QJsonObject{{"Codec", "flac"},
                    {"Type", "Audio"},
                    {"Index", 0},
                    {"BitRate", 912000},
                    {"BitDepth", 16},
                    {"Channels", 2},
                    {"SampleRate", 44100},
                    {"IsExternal", false},
                    {"Language", "eng"},
                    {"DisplayTitle", "FLAC - Stereo"},
                    {"ChannelLayout", "stereo"}},
        QJsonObject{
            {"Codec", "mjpeg"}, {"Type", "EmbeddedImage"}, {"Index", 1}, {"IsExternal", false}, {"Width", 600}, {"Height", 600}},
    };
    // Reuses the track's id. The LL suffix on the run time matters: the value is above the 32-bit
    // signed maximum of 2,147,483,647, and the suffix selects QJsonValue's 64-bit integer
    // constructor.
    const QJsonObject source{
        {"Protocol", "File"},
        {"Id", id},
        {"Path", "/music/Artist " + QString::number(i / 40) + "/Album/" + QString::number(i) + ".flac"},
        {"Type", "Default"},
        {"Container", "flac"},
        {"Size", 31457280 + i},
        {"Name", "Track " + QString::number(i)},
        {"IsRemote", false},
        {"RunTimeTicks", 2'400'000'000LL + i},
        {"SupportsTranscoding", true},
        {"SupportsDirectStream", true},
        {"SupportsDirectPlay", true},
        {"MediaStreams", streams},
        {"Bitrate", 912000 + i},
        {"DefaultAudioStreamIndex", 0},
    };
    // The BlurHash keys must be the same tags as in ImageTags and AlbumPrimaryImageTag, or the
    // hashes would belong to no image of the record. The fraction in DateCreated stays at seven
    // digits for the indexes used here: i = 75 gives 12:30:15.1234642Z.
    return QJsonObject{
        {"Name", "Track number " + QString::number(i) + " of the page"},
        {"ServerId", hex32(7, 7)},
        {"Id", id},
        {"SortName", "track number " + QString::number(i)},
        {"DateCreated", QStringLiteral("2024-05-01T12:30:%1.%2Z").arg(i % 60, 2, 10, QLatin1Char('0')).arg(1234567 + i)},
        {"Container", "flac"},
        {"Genres", QJsonArray{"Rock", "Indie"}},
        {"Tags", QJsonArray{"favourite-of-the-week"}},
        {"RunTimeTicks", 2'400'000'000LL + i},
        {"IndexNumber", i % 12 + 1},
        {"ParentIndexNumber", 1},
        {"IsFolder", false},
        {"Type", "Audio"},
        {"UserData", QJsonObject{{"PlaybackPositionTicks", 0},
                                 {"PlayCount", i % 9},
                                 {"IsFavorite", i % 5 == 0},
                                 {"Played", i % 9 != 0},
                                 {"Key", id},
                                 {"ItemId", id}}},
        {"Artists", QJsonArray{"Artist " + QString::number(i / 40), "Guest " + QString::number(i % 7)}},
        {"ArtistItems", QJsonArray{QJsonObject{{"Name", "Artist " + QString::number(i / 40)}, {"Id", artistId}}}},
        {"Album", "Album " + QString::number(i / 12)},
        {"AlbumId", albumId},
        {"AlbumPrimaryImageTag", albumTag},
        {"AlbumArtist", "Artist " + QString::number(i / 40)},
        {"AlbumArtists", QJsonArray{QJsonObject{{"Name", "Artist " + QString::number(i / 40)}, {"Id", artistId}}}},
        {"MediaSources", QJsonArray{source}},
        {"NormalizationGain", -7.25 + (i % 10) * 0.1},
        {"ImageTags", QJsonObject{{"Primary", tag}}},
        {"BackdropImageTags", QJsonArray{}},
        {"ImageBlurHashes",
         QJsonObject{{"Primary", QJsonObject{{tag, "WFF6O3~q%M%MxuWBt7xuWBRjj[of"}, {albumTag, "W9GbT[-;00Rj%Mt7~qxu9FRjRjof"}}}}},
        {"LocationType", "FileSystem"},
        {"MediaType", "Audio"},
    };
}

// Compressed as the test server does (fastest level, gzip wrapper).
QByteArray gzip(const QByteArray& data)
{
    // Zeroed fields make zlib use its own allocator.
    z_stream stream{};
    // Adding 16 to the window bits asks for a gzip header and trailer instead of the zlib ones. A
    // failure here leaves nothing to release.
    if (deflateInit2(&stream, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // The bound is asked for after the init because it depends on the level and wrapper set there.
    // A buffer of that size lets a single deflate call finish.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    // Any result short of the stream's end becomes an empty array, so a truncated body is never
    // returned.
    out.resize(done ? qsizetype(stream.total_out) : 0);
    deflateEnd(&stream);
    return out;
}

// Runs `page()` (which returns how many records it made) for about three seconds; pages per second.
template <class Page>
double pagesPerSecond(Page&& page, std::size_t& checksum)
{
    // The clock is read only between pages, so the last page may end after the three seconds.
    // Dividing by the time really taken corrects for that: 1505 pages in 3.01 s give 500 pages/s.
    QElapsedTimer timer;
    timer.start();
    qint64 pages = 0;
    while (timer.elapsed() < 3000) {
        // Feeding the count into a sum that later decides the exit status keeps the decoding from
        // being optimised away.
        checksum += page();
        ++pages;
    }
    return double(pages) / (double(timer.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app{argc, argv};
    QJsonArray items;
    for (int i = 0; i < 200; ++i)
        items.append(track(i));
    const QByteArray body =
        QJsonDocument{QJsonObject{{"Items", items}, {"TotalRecordCount", 100000}, {"StartIndex", 0}}}.toJson(QJsonDocument::Compact);

    // Compressed once, outside the timed loops, so that only inflating counts towards the second
    // figure.
    const QByteArray packed = gzip(body);

    // Warm up, and check that the page decodes at all.
    if (Items<TrackItem>::decode(JsonReader::parse(body)).items.size() != 200 || inflateGzip(packed) != body)
        return 1;

    // Shared by both measurements; each correct page adds 200.
    std::size_t checksum = 0;
    const double decoded = pagesPerSecond([&] { return Items<TrackItem>::decode(JsonReader::parse(body)).items.size(); }, checksum);
    const double rows = pagesPerSecond(
        [&] {
            // Inflated and decoded anew on each pass, because the loop below moves the records out
            // and leaves the page unfit for reuse. That is also why the page is not const.
            auto page = Items<TrackItem>::decode(JsonReader::parse(inflateGzip(packed)));
            std::vector<sorvel::model::TrackUpsert> upserts;
            // One allocation for the whole page, so the figure does not include regrowing the
            // vector.
            upserts.reserve(page.items.size());
            for (TrackItem& track : page.items)
                upserts.push_back(sorvel::session::toUpsert(std::move(track)));
            return upserts.size();
        },
        checksum);
    std::printf("track_pages_per_s %.1f pages/s\n", decoded);
    std::printf("track_page_to_rows_per_s %.1f pages/s\n", rows);
    std::printf("track_page_bytes %lld bytes\n", static_cast<long long>(body.size()));
    std::printf("track_page_gzip_bytes %lld bytes\n", static_cast<long long>(packed.size()));
    // Pages of 200 keep the sum a multiple of 200. A single page of 199 would leave a remainder of
    // 199, and the run would exit with 1.
    return checksum % 200 == 0 ? 0 : 1;
}

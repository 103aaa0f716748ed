/*
 * Builds a small SQLite store in a temporary directory, with contents chosen so that wrong filters
 * and wrong orders show in the results. The free functions turn short literals into upsert
 * records, and the constructor of LibraryStore writes these library by library: libraries and
 * genres first, then artists, albums and tracks. Tests then read and change the data through
 * store(). Dates count from a fixed moment, so results don't depend on the clock.
 */
#pragma once
// A store with two libraries, the second ("off") disabled, holding a few artists, albums, tracks and
// genres that the library screens' tests read. Ids are readable names.

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace sorvel::library::artists_testing {

// Adds n days of 86,400,000 ms to a fixed start, so day(2) is exactly one day after day(1).
inline QDateTime day(int n) { return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + n * 86'400'000LL, Qt::UTC); }

// Ids are read as Latin-1 and names as UTF-8, so accents belong in names only.
inline model::ArtistUpsert artist(const char* id, const char* name, const char* letter)
{
    model::ArtistUpsert a;
    a.id = QString::fromLatin1(id);
    a.name = QString::fromUtf8(name);
    a.sortName = a.name->toLower();
    a.sectionSortLetter = QString::fromLatin1(letter);
    return a;
}

// A year of 0 is written as 0 and not left out; "court" uses this.
inline model::AlbumUpsert album(const char* id, const char* name, const char* albumArtist, qint64 year,
                                QStringList genres = {}, int added = 0)
{
    model::AlbumUpsert a;
    a.id = QString::fromLatin1(id);
    a.name = QString::fromUtf8(name);
    a.sortName = a.name->toLower();
    // A null pointer leaves the field untouched instead of setting it to a null string.
    if (albumArtist)
        a.albumArtist = QString::fromUtf8(albumArtist);
    a.releaseYear = year;
    a.genres = std::move(genres);
    a.dateAdded = day(added);
    return a;
}

// Name and sort name are the id in upper case, "T1" for "t1".
inline model::TrackUpsert track(const char* id, const char* albumId, QStringList artists, qint64 plays, qint64 index = 1)
{
    model::TrackUpsert t;
    t.id = QString::fromLatin1(id);
    t.name = QString::fromLatin1(id).toUpper();
    t.sortName = t.name;
    // "t6" passes null and so belongs to no album.
    if (albumId)
        t.albumId = QString::fromLatin1(albumId);
    t.artistNames = std::move(artists);
    t.playCount = plays;
    t.indexNumber = index;
    t.durationInSeconds = 60;
    return t;
}

/// Joni's own albums "blue" (1971) and "hejira" (1976), and "offjoni" (1980) in the disabled library;
/// Joni appears on Anna's "court" (no year) and on "loose", whose album artist has no artist row, and
/// on "offother" in the disabled library. "Nobody" has no album.
struct LibraryStore {
    LibraryStore()
    {
        persistence = std::make_unique<model::PersistenceManager>(dir.filePath(QStringLiteral("store.sqlite")));
        model::Store& s = persistence->store();
        s.upsertLibraries({{QStringLiteral("lib"), QStringLiteral("Music"), QStringLiteral("music")},
                           {QStringLiteral("off"), QStringLiteral("Other"), QStringLiteral("other")}}, day(0));
        // Only the flag changes; the library's rows are still written below, so queries have
        // something to leave out.
        s.setLibraryEnabled(QStringLiteral("off"), false);
        s.upsertGenres({QStringLiteral("hip hop"), QStringLiteral("R&B"), QString::fromUtf8("Électro")}, day(0));
        auto joni = artist("ar-joni", "Joni", "J");
        joni.backdropImageTag = QStringLiteral("bd1");
        joni.backdropImageBlurhash = QStringLiteral("LEHV6nWB2yk8pyo0adR*.7kCMdnj");
        joni.genres = {QStringLiteral("hip hop")};
        s.upsertArtists(QStringLiteral("lib"), {joni, artist("ar-anna", "Anna", "A"), artist("ar-nobody", "Nobody", "N")}, day(0));
        // The id "ar-joni" is used in both libraries, and this second row has no backdrop or
        // genres.
        s.upsertArtists(QStringLiteral("off"), {artist("ar-joni", "Joni", "J"), artist("ar-other", "Other", "O")}, day(0));
        // "court" spells its genre "Hip Hop" while the stored genre is "hip hop", which tests
        // matching without regard to case.
        s.upsertAlbums(QStringLiteral("lib"),
                       {album("blue", "Blue", "Joni", 1971, {QStringLiteral("hip hop")}, 1),
                        album("hejira", "Hejira", "Joni", 1976, {QStringLiteral("R&B")}, 2),
                        album("court", "Court", "Anna", 0, {QStringLiteral("Hip Hop")}, 3),
                        album("loose", "Loose", "Various", 1990, {QString::fromUtf8("Électro")}, 4)},
                       day(0));
        s.upsertAlbums(QStringLiteral("off"),
                       {album("offjoni", "Off Joni", "Joni", 1980, {QStringLiteral("hip hop")}, 5),
                        album("offother", "Off Other", "Other", 1985, {}, 6)},
                       day(0));
        const QStringList joniOnly{QStringLiteral("Joni")};
        // The play counts include a tie, t1 and t3 at 5 on albums of different years, and a track
        // never played, t2.
        s.upsertTracks(QStringLiteral("lib"),
                       {track("t1", "blue", joniOnly, 5, 1), track("t2", "blue", joniOnly, 0, 2),
                        track("t3", "hejira", joniOnly, 5, 1), track("t4", "court", joniOnly, 9, 1),
                        track("t5", "loose", joniOnly, 1, 1), track("t6", nullptr, joniOnly, 2, 1),
                        track("t7", "court", {QStringLiteral("Anna")}, 7, 2)},
                       day(0));
        // With 100 and 50 plays these outrank every track of the enabled library, so a query that
        // lets them in shows it in its first rows.
        s.upsertTracks(QStringLiteral("off"),
                       {track("o1", "offjoni", joniOnly, 100, 1), track("o2", "offother", joniOnly, 50, 1)}, day(0));
    }
    model::Store& store() { return persistence->store(); }

    // Declared before persistence and so destroyed after it: the store is closed before its
    // directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<model::PersistenceManager> persistence;
};

} // namespace sorvel::library::artists_testing

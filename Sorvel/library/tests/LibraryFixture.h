#pragma once
// A store file with two libraries ("lib" enabled, "off" disabled) holding a few artists, albums and
// tracks, for the library screens' models. Writes go through the calls the sync uses.

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace sorvel::library::testing {

inline QDateTime day(int n) { return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + n * 86'400'000LL, Qt::UTC); }
inline QDateTime date(int y, int m, int d) { return QDateTime{QDate{y, m, d}, QTime{0, 0}, Qt::UTC}; }

inline model::AlbumUpsert album(const char* id, const char* name, const char* artist, qint64 year,
                                std::optional<QDateTime> premiere, QDateTime added)
{
    model::AlbumUpsert a;
    a.id = QString::fromLatin1(id);
    if (name) {
        a.name = QString::fromUtf8(name);
        a.sortName = a.name->toLower();
    } else {
        a.sortName = QString{};
    }
    if (artist)
        a.albumArtist = QString::fromUtf8(artist);
    a.releaseYear = year;
    a.premiereDate = premiere;
    a.dateAdded = added;
    return a;
}

inline model::TrackUpsert track(const QString& id, const char* albumId, qint64 index, qint64 seconds,
                                const QString& name, const QString& artist = QStringLiteral("Björk"), qint64 disc = 1)
{
    model::TrackUpsert t;
    t.id = id;
    t.name = name;
    t.sortName = name.toLower();
    t.albumId = QString::fromLatin1(albumId);
    t.indexNumber = index;
    t.discNumber = disc;
    t.durationInSeconds = seconds;
    t.trackArtist = artist;
    t.artistNames = QStringList{artist};
    t.dateAdded = day(0);
    return t;
}

/// lib: artists Björk ("ar-b") and ABBA ("ar-a"); albums Debut (Björk, 1993, favourite, genre Pop),
/// Arrival (ABBA, 1976), Post (Björk, 1995, premiered in June, 12 tracks of 325 s), Homogenic (Björk,
/// 1995, premiered in September, two movements of "Suite"), and one album without a name, artist or
/// year, added last. off: Hidden (2000). Added in the order Homogenic, Debut, Post, Arrival, untitled.
struct LibraryStore {
    LibraryStore()
    {
        persistence = std::make_unique<model::PersistenceManager>(dir.filePath(QStringLiteral("store.sqlite")));
        model::Store& s = persistence->store();
        s.upsertLibraries({{QStringLiteral("lib"), QStringLiteral("Music"), QStringLiteral("music")},
                           {QStringLiteral("off"), QStringLiteral("Other"), QStringLiteral("other")}}, day(0));
        s.setLibraryEnabled(QStringLiteral("off"), false);
        model::ArtistUpsert bjork{QStringLiteral("ar-b"), QStringLiteral("Björk"), QStringLiteral("bjork")};
        model::ArtistUpsert abba{QStringLiteral("ar-a"), QStringLiteral("ABBA"), QStringLiteral("abba")};
        s.upsertArtists(QStringLiteral("lib"), {bjork, abba}, day(0));
        auto debut = album("al-debut", "Debut", "Björk", 1993, date(1993, 7, 5), day(1));
        debut.isFavorite = true;
        debut.genres = {QStringLiteral("Pop")};
        s.upsertAlbums(QStringLiteral("lib"),
                       {debut, album("al-arrival", "Arrival", "ABBA", 1976, date(1976, 10, 11), day(3)),
                        album("al-post", "Post", "Björk", 1995, date(1995, 6, 13), day(2)),
                        album("al-homogenic", "Homogenic", "Björk", 1995, date(1995, 9, 22), day(0)),
                        album("al-untitled", nullptr, nullptr, 0, std::nullopt, day(4))},
                       day(0));
        s.upsertAlbums(QStringLiteral("off"), {album("al-hidden", "Hidden", "Björk", 2000, std::nullopt, day(5))}, day(0));
        std::vector<model::TrackUpsert> tracks;
        for (int i = 1; i <= 12; ++i)
            tracks.push_back(track(QStringLiteral("t-post-%1").arg(i), "al-post", i, 325, QStringLiteral("Song %1").arg(i)));
        tracks.push_back(track(QStringLiteral("t-hom-2"), "al-homogenic", 2, 200, QStringLiteral("Suite: II. Night")));
        tracks.push_back(track(QStringLiteral("t-hom-1"), "al-homogenic", 1, 100, QStringLiteral("Suite: I. Day"), QStringLiteral("Björk, Guest")));
        tracks.push_back(track(QStringLiteral("t-debut-1"), "al-debut", 0, 60, QStringLiteral("Human Behaviour")));
        s.upsertTracks(QStringLiteral("lib"), tracks, day(0));
    }
    model::Store& store() { return persistence->store(); }

    QTemporaryDir dir;
    std::unique_ptr<model::PersistenceManager> persistence;
};

} // namespace sorvel::library::testing

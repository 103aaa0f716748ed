#pragma once
// A store file with two libraries ("lib" enabled, "off" disabled) holding a few artists, albums and
// tracks, for the library screens' models. Writes go through the calls the sync uses.

#include "Sorvel/model/LiveQueryModel.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace sorvel::library::testing {

inline QDateTime day(int n) { return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + n * 86'400'000LL, Qt::UTC); }
inline QDateTime date(int y, int m, int d) { return QDateTime{QDate{y, m, d}, QTime{0, 0}, Qt::UTC}; }

inline model::AlbumUpsert album(const char* id, const char* name, const char* artist, qint64 year, std::optional<QDateTime> premiere,
                                QDateTime added)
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
    a.premiereDate = std::move(premiere);
    a.dateAdded = added;
    return a;
}

inline model::TrackUpsert track(const QString& id, const char* albumId, qint64 index, qint64 seconds, const QString& name,
                                const QString& artist = QStringLiteral("Björk"), qint64 disc = 1)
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
        s.syncWrites().upsertLibraries({{QStringLiteral("lib"), QStringLiteral("Music"), QStringLiteral("music")},
                                        {QStringLiteral("off"), QStringLiteral("Other"), QStringLiteral("other")}},
                                       day(0));
        s.localEdits().setLibraryEnabled(QStringLiteral("off"), false);
        model::ArtistUpsert bjork{QStringLiteral("ar-b"), QStringLiteral("Björk"), QStringLiteral("bjork")};
        model::ArtistUpsert abba{QStringLiteral("ar-a"), QStringLiteral("ABBA"), QStringLiteral("abba")};
        s.syncWrites().upsertArtists(QStringLiteral("lib"), {bjork, abba}, day(0));
        auto debut = album("al-debut", "Debut", "Björk", 1993, date(1993, 7, 5), day(1));
        debut.isFavorite = true;
        debut.genres = {QStringLiteral("Pop")};
        s.syncWrites().upsertAlbums(QStringLiteral("lib"),
                                    {debut, album("al-arrival", "Arrival", "ABBA", 1976, date(1976, 10, 11), day(3)),
                                     album("al-post", "Post", "Björk", 1995, date(1995, 6, 13), day(2)),
                                     album("al-homogenic", "Homogenic", "Björk", 1995, date(1995, 9, 22), day(0)),
                                     album("al-untitled", nullptr, nullptr, 0, std::nullopt, day(4))},
                                    day(0));
        s.syncWrites().upsertAlbums(QStringLiteral("off"), {album("al-hidden", "Hidden", "Björk", 2000, std::nullopt, day(5))},
                                    day(0));
        std::vector<model::TrackUpsert> tracks;
        for (int i = 1; i <= 12; ++i)
            tracks.push_back(track(QStringLiteral("t-post-%1").arg(i), "al-post", i, 325, QStringLiteral("Song %1").arg(i)));
        tracks.push_back(track(QStringLiteral("t-hom-2"), "al-homogenic", 2, 200, QStringLiteral("Suite: II. Night")));
        tracks.push_back(
            track(QStringLiteral("t-hom-1"), "al-homogenic", 1, 100, QStringLiteral("Suite: I. Day"), QStringLiteral("Björk, Guest")));
        tracks.push_back(track(QStringLiteral("t-debut-1"), "al-debut", 0, 60, QStringLiteral("Human Behaviour")));
        s.syncWrites().upsertTracks(QStringLiteral("lib"), tracks, day(0));
    }
    model::Store& store() { return persistence->store(); }

    QTemporaryDir dir;
    std::unique_ptr<model::PersistenceManager> persistence;
};

// ---- Artists, genres and credits

inline model::ArtistUpsert artistItem(const char* id, const char* name, const char* letter)
{
    model::ArtistUpsert a;
    a.id = QString::fromLatin1(id);
    a.name = QString::fromUtf8(name);
    a.sortName = a.name->toLower();
    a.sectionSortLetter = QString::fromLatin1(letter);
    return a;
}

inline model::AlbumUpsert creditedAlbum(const char* id, const char* name, const char* albumArtist, qint64 year,
                                        QStringList genres = {}, int added = 0)
{
    model::AlbumUpsert a;
    a.id = QString::fromLatin1(id);
    a.name = QString::fromUtf8(name);
    a.sortName = a.name->toLower();
    if (albumArtist)
        a.albumArtist = QString::fromUtf8(albumArtist);
    a.releaseYear = year;
    a.genres = std::move(genres);
    a.dateAdded = day(added);
    return a;
}

inline model::TrackUpsert creditedTrack(const char* id, const char* albumId, QStringList artists, qint64 plays, qint64 index = 1)
{
    model::TrackUpsert t;
    t.id = QString::fromLatin1(id);
    t.name = QString::fromLatin1(id).toUpper();
    t.sortName = t.name;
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
struct ArtistsStore {
    ArtistsStore()
    {
        persistence = std::make_unique<model::PersistenceManager>(dir.filePath(QStringLiteral("store.sqlite")));
        model::Store& s = persistence->store();
        s.syncWrites().upsertLibraries({{QStringLiteral("lib"), QStringLiteral("Music"), QStringLiteral("music")},
                                        {QStringLiteral("off"), QStringLiteral("Other"), QStringLiteral("other")}},
                                       day(0));
        s.localEdits().setLibraryEnabled(QStringLiteral("off"), false);
        s.syncWrites().upsertGenres({QStringLiteral("hip hop"), QStringLiteral("R&B"), QString::fromUtf8("Électro")}, day(0));
        auto joni = artistItem("ar-joni", "Joni", "J");
        joni.backdropImageTag = QStringLiteral("bd1");
        joni.backdropImageBlurhash = QStringLiteral("LEHV6nWB2yk8pyo0adR*.7kCMdnj");
        joni.genres = {QStringLiteral("hip hop")};
        s.syncWrites().upsertArtists(QStringLiteral("lib"),
                                     {joni, artistItem("ar-anna", "Anna", "A"), artistItem("ar-nobody", "Nobody", "N")}, day(0));
        s.syncWrites().upsertArtists(QStringLiteral("off"), {artistItem("ar-joni", "Joni", "J"), artistItem("ar-other", "Other", "O")},
                                     day(0));
        s.syncWrites().upsertAlbums(QStringLiteral("lib"),
                                    {creditedAlbum("blue", "Blue", "Joni", 1971, {QStringLiteral("hip hop")}, 1),
                                     creditedAlbum("hejira", "Hejira", "Joni", 1976, {QStringLiteral("R&B")}, 2),
                                     creditedAlbum("court", "Court", "Anna", 0, {QStringLiteral("Hip Hop")}, 3),
                                     creditedAlbum("loose", "Loose", "Various", 1990, {QString::fromUtf8("Électro")}, 4)},
                                    day(0));
        s.syncWrites().upsertAlbums(QStringLiteral("off"),
                                    {creditedAlbum("offjoni", "Off Joni", "Joni", 1980, {QStringLiteral("hip hop")}, 5),
                                     creditedAlbum("offother", "Off Other", "Other", 1985, {}, 6)},
                                    day(0));
        const QStringList joniOnly{QStringLiteral("Joni")};
        s.syncWrites().upsertTracks(QStringLiteral("lib"),
                                    {creditedTrack("t1", "blue", joniOnly, 5, 1), creditedTrack("t2", "blue", joniOnly, 0, 2),
                                     creditedTrack("t3", "hejira", joniOnly, 5, 1), creditedTrack("t4", "court", joniOnly, 9, 1),
                                     creditedTrack("t5", "loose", joniOnly, 1, 1), creditedTrack("t6", nullptr, joniOnly, 2, 1),
                                     creditedTrack("t7", "court", {QStringLiteral("Anna")}, 7, 2)},
                                    day(0));
        s.syncWrites().upsertTracks(
            QStringLiteral("off"),
            {creditedTrack("o1", "offjoni", joniOnly, 100, 1), creditedTrack("o2", "offother", joniOnly, 50, 1)}, day(0));
    }
    model::Store& store() { return persistence->store(); }

    QTemporaryDir dir;
    std::unique_ptr<model::PersistenceManager> persistence;
};

// ---- A fixture that each test fills through small builders (ids are readable texts: "al1", "t1")

class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        persistence = std::make_unique<model::PersistenceManager>(dir.filePath(QStringLiteral("store.sqlite")));
        settings = std::make_unique<model::Settings>(dir.filePath(QStringLiteral("settings.conf")));
        store().syncWrites().upsertLibraries({{QStringLiteral("lib"), QStringLiteral("Music"), QStringLiteral("music")},
                                              {QStringLiteral("off"), QStringLiteral("Other"), QStringLiteral("other")}},
                                             day(0));
        store().localEdits().setLibraryEnabled(QStringLiteral("off"), false);
    }

    model::Store& store() { return persistence->store(); }

    void artist(const QString& id, const std::optional<QString>& name, const QString& library = QStringLiteral("lib"))
    {
        model::ArtistUpsert a;
        a.id = id;
        a.name = name;
        a.sortName = name;
        store().syncWrites().upsertArtists(library, {a}, day(0));
    }
    /// An album; `albumArtist` also links the artist row of that name, when there is one.
    void album(const QString& id, const std::optional<QString>& name, int added, std::optional<QString> albumArtist = {},
               bool favorite = false, const QString& library = QStringLiteral("lib"))
    {
        model::AlbumUpsert a;
        a.id = id;
        a.name = name;
        a.sortName = name.value_or(id);
        a.albumArtist = std::move(albumArtist);
        a.dateAdded = day(added);
        a.isFavorite = favorite;
        store().syncWrites().upsertAlbums(library, {a}, day(0));
    }
    void track(const QString& id, const QString& name, const QString& albumId, int added, bool favorite = false,
               const QString& library = QStringLiteral("lib"), const QStringList& artists = {})
    {
        model::TrackUpsert t;
        t.id = id;
        t.name = name;
        t.sortName = name.toLower();
        t.albumId = albumId;
        t.dateAdded = day(added);
        t.isFavorite = favorite;
        t.durationInSeconds = 185;
        t.artistNames = artists;
        store().syncWrites().upsertTracks(library, {t}, day(0));
    }
    void playlist(const QString& id, const QString& name, int added, const QStringList& trackIds)
    {
        std::vector<model::PlaylistEntryUpsert> entries;
        for (int i = 0; i < trackIds.size(); ++i)
            entries.push_back({id + QString::number(i), trackIds[i]});
        store().syncWrites().replacePlaylist({id, name, name.toLower(), {}, {}, day(added)}, entries, day(0));
    }

    /// Delivers the store's announcement of the last writes and waits until `model` read them.
    static void waitForRefresh(model::PersistenceManager& persistence, model::LiveQueryModel& model)
    {
        QSignalSpy refreshed{&model, &model::LiveQueryModel::refreshed};
        persistence.flushChanges();
        ASSERT_TRUE(refreshed.wait(30'000));
        while (model.refreshing())
            ASSERT_TRUE(refreshed.wait(30'000));
    }
    void waitForRefresh(model::LiveQueryModel& model) { waitForRefresh(*persistence, model); }

    /// Waits until the first background read of `model` is applied.
    static void waitForLoad(model::LiveQueryModel& model)
    {
        QSignalSpy refreshed{&model, &model::LiveQueryModel::refreshed};
        while (model.refreshing())
            ASSERT_TRUE(refreshed.wait(30'000));
    }

    QTemporaryDir dir;
    std::unique_ptr<model::PersistenceManager> persistence;
    std::unique_ptr<model::Settings> settings;
};

} // namespace sorvel::library::testing

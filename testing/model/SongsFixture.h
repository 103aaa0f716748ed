/*
 * Builds a fresh store on disk with fixed rows, so that tests can expect exact ids, dates and
 * orders. The helpers turn small numbers into ids, dates and track rows; the SongsStore
 * constructor writes libraries, albums and tracks in that order, then flushes the pending
 * announcements. Among the rows are a missing name, artist, album and date, and a duration of
 * zero.
 */
#pragma once
// A store with two libraries (the second disabled): five songs in "lib", one in "off".

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <memory>

namespace sorvel::tracks::testing {

// Pads to 32 lowercase hex digits: 0xa1 gives thirty zeros and then "a1".
inline QString hexId(int n) { return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')); }
// Whole days after a fixed instant, so at(1) is 1,700,086,400,000 ms. The LL factor keeps the
// product in 64 bits; an int would overflow from day 25.
inline QDateTime at(int day = 0) { return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + day * 86'400'000LL, Qt::UTC); }

inline model::TrackUpsert song(int n, const char* name, const char* artist, const char* albumId, qint64 seconds,
                               std::optional<QDateTime> added, bool favorite = false)
{
    model::TrackUpsert t;
    t.id = hexId(n);
    // A null name leaves the sort name unset too; "River" sorts as "river".
    if (name) {
        t.name = QString::fromUtf8(name);
        t.sortName = t.name->toLower();
    }
    if (artist)
        t.trackArtist = QString::fromUtf8(artist);
    if (albumId)
        t.albumId = QString::fromUtf8(albumId);
    t.durationInSeconds = seconds;
    t.dateAdded = std::move(added);
    t.isFavorite = favorite;
    return t;
}

struct SongsStore {
    SongsStore()
    {
        persistence = std::make_unique<model::PersistenceManager>(dir.filePath(QStringLiteral("store.sqlite")));
        model::Store& s = persistence->store();
        s.syncWrites().upsertLibraries({{QStringLiteral("lib"), QStringLiteral("Music"), QStringLiteral("music")},
                                        {QStringLiteral("off"), QStringLiteral("Other"), QStringLiteral("other")}},
                                       at());
        s.localEdits().setLibraryEnabled(QStringLiteral("off"), false);
        model::AlbumUpsert blue;
        blue.id = hexId(0xa1);
        blue.name = QStringLiteral("Blue");
        blue.sortName = QStringLiteral("blue");
        blue.albumArtist = QStringLiteral("Joni");
        model::AlbumUpsert court;
        court.id = hexId(0xa2);
        court.name = QStringLiteral("Court");
        court.sortName = QStringLiteral("court");
        court.albumArtist = QStringLiteral("Anna");
        s.syncWrites().upsertAlbums(QStringLiteral("lib"), {blue, court}, at());
        // song() takes C strings, which here point into these arrays; they must outlive the calls
        // below, where song() copies the text.
        const QByteArray a1 = hexId(0xa1).toUtf8(), a2 = hexId(0xa2).toUtf8();
        // Insertion order differs from date order: newest first the songs are 5, 1, 4, 2, with 3
        // undated. The durations 65, 3900 and 185 seconds are 1:05, 1:05:00 and 3:05.
        s.syncWrites().upsertTracks(QStringLiteral("lib"),
                                    {song(1, "River", "Joni", a1, 65, at(3), true), song(2, "Carey", "Joni", a1, 3900, at(1)),
                                     song(3, "Amelia", nullptr, a2, 0, std::nullopt),
                                     song(4, "Down to You", "Joni, Tom", a2, 185, at(2)),
                                     song(5, nullptr, "Nobody", nullptr, 30, at(4))},
                                    at());
        s.syncWrites().upsertTracks(QStringLiteral("off"), {song(9, "Elsewhere", "Other", nullptr, 10, at())}, at());
        // Announced now, before a model listens: else the announcement would start a second read when the
        // model's first is under way, still running when a test writes, whose older rows may come first.
        persistence->flushChanges();
    }
    model::Store& store() { return persistence->store(); }

    // Declared before persistence, so the folder is removed only after the manager using the store
    // file is destroyed.
    QTemporaryDir dir;
    std::unique_ptr<model::PersistenceManager> persistence;
};

} // namespace sorvel::tracks::testing

#pragma once
// A real store file in a temporary folder, with helpers that write small libraries through the same
// calls the sync uses.

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <memory>

namespace sorvel::model::testing {

inline QDateTime at(int minutes) { return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + minutes * 60'000LL, Qt::UTC); }

inline TrackUpsert trackItem(const QString& id, const QString& albumId, qint64 disc = 1, qint64 index = 1)
{
    TrackUpsert t;
    t.id = id;
    t.name = QStringLiteral("Track ") + id;
    t.sortName = id;
    t.albumId = albumId;
    t.discNumber = disc;
    t.indexNumber = index;
    t.dateAdded = at(0);
    return t;
}

inline AlbumUpsert albumItem(const QString& id, const QString& name, const std::optional<QString>& artist = {})
{
    AlbumUpsert a;
    a.id = id;
    a.name = name;
    a.sortName = name.toLower();
    a.albumArtist = artist;
    a.dateAdded = at(0);
    return a;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        persistence = std::make_unique<PersistenceManager>(path());
    }

    QString path() const { return dir.filePath(QStringLiteral("Sorvel.sqlite")); }
    Store& store() { return persistence->store(); }

    qint64 rows(const char* table) { return store().database().execAndGet(std::string{"SELECT COUNT(*) FROM "} + table).getInt64(); }

    /// Tracks whose copies of their album's sort values differ from what a join of the album and its
    /// artist gives: none, whatever was written.
    qint64 staleAlbumCopies()
    {
        return store()
            .database()
            .execAndGet("SELECT count(*) FROM tracks AS t LEFT JOIN albums AS al ON al.pk = t.album_id "
                        "LEFT JOIN artists AS ar ON ar.pk = al.artist_id "
                        "WHERE t.album_artist_sort_name IS NOT ar.sort_name OR t.album_release_year IS NOT al.release_year "
                        "OR t.album_premiere_date IS NOT al.premiere_date OR t.album_date_added IS NOT al.date_added")
            .getInt64();
    }

    /// Library "lib" (enabled) with album "al" and tracks t1, t2.
    void seedSmallLibrary(const QString& library = QStringLiteral("lib"))
    {
        store().syncWrites().upsertLibraries({{library, QStringLiteral("Music"), QStringLiteral("music")}}, at(1));
        store().syncWrites().upsertArtists(library, {ArtistUpsert{QStringLiteral("ar"), QStringLiteral("Nova")}}, at(1));
        store().syncWrites().upsertAlbums(library, {albumItem(QStringLiteral("al"), QStringLiteral("Album"), QStringLiteral("Nova"))},
                                          at(1));
        store().syncWrites().upsertTracks(
            library,
            {trackItem(QStringLiteral("t1"), QStringLiteral("al"), 1, 1), trackItem(QStringLiteral("t2"), QStringLiteral("al"), 1, 2)},
            at(1));
    }

    QTemporaryDir dir;
    std::unique_ptr<PersistenceManager> persistence;
};

} // namespace sorvel::model::testing

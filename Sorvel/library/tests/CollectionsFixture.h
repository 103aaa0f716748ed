#pragma once
// The songs store (libraries "lib" and "off", the second disabled) with collections, favourite albums
// and playlists for the collections and playlists screens.

#include "Sorvel/model/Settings.h"
#include "testing/model/SongsFixture.h"

#include <SQLiteCpp/Database.h>

#include <QSignalSpy>

namespace sorvel::library::testing {

using tracks::testing::at;
using tracks::testing::hexId;

inline model::AlbumUpsert album(int n, const char* name, const char* sortName, int addedDay, bool favorite)
{
    model::AlbumUpsert a;
    a.id = hexId(n);
    a.name = QString::fromUtf8(name);
    a.sortName = QString::fromUtf8(sortName);
    a.albumArtist = QStringLiteral("Joni");
    a.dateAdded = at(addedDay);
    a.isFavorite = favorite;
    return a;
}

struct CollectionsStore : tracks::testing::SongsStore {
    CollectionsStore() { settings = std::make_unique<model::Settings>(dir.filePath(QStringLiteral("settings.conf"))); }

    /// Albums: in "lib" Blue (favourite, day 1), Court, Hejira and Ladies (both sorted "same"), Mingus
    /// (favourite, day 5); in "off" Far (favourite, day 9). Collections: "Zeta" (sorted "alpha") with
    /// Court and Blue, one without a name (sorted "m") and no album, "Alpha" (sorted "zulu") with Mingus.
    void addCollections()
    {
        model::Store& s = store();
        s.syncWrites().upsertAlbums(QStringLiteral("lib"),
                                    {album(0xa1, "Blue", "blue", 1, true), album(0xa2, "Court", "court", 2, false),
                                     album(0xa4, "Ladies", "same", 3, false), album(0xa3, "Hejira", "same", 4, false),
                                     album(0xa5, "Mingus", "mingus", 5, true)},
                                    at());
        s.syncWrites().upsertAlbums(QStringLiteral("off"), {album(0xb1, "Far", "far", 9, true)}, at());
        s.syncWrites().replaceCollection({QStringLiteral("c-zeta"), QStringLiteral("Zeta"), QStringLiteral("alpha")},
                                         {hexId(0xa2), hexId(0xa1), hexId(0xa4), hexId(0xa3)}, at());
        s.syncWrites().replaceCollection({QStringLiteral("c-none"), std::nullopt, QStringLiteral("m")}, {}, at());
        s.syncWrites().replaceCollection({QStringLiteral("c-alpha"), QStringLiteral("Alpha"), QStringLiteral("zulu")}, {hexId(0xa5)},
                                         at());
    }

    /// Playlists: "Road" (sorted "b") with songs 1, 2 and 9 (9 in the disabled library), "Empty" (sorted
    /// "a") without entries, and one without a name (sorted "c") with song 3.
    void addPlaylists()
    {
        model::Store& s = store();
        s.syncWrites().replacePlaylist(
            {QStringLiteral("p-road"), QStringLiteral("Road"), QStringLiteral("b"), {}, {}, at()},
            {{QStringLiteral("e1"), hexId(1)}, {QStringLiteral("e2"), hexId(2)}, {QStringLiteral("e3"), hexId(9)}}, at());
        s.syncWrites().replacePlaylist({QStringLiteral("p-empty"), QStringLiteral("Empty"), QStringLiteral("a"), {}, {}, at()}, {},
                                       at());
        s.syncWrites().replacePlaylist({QStringLiteral("p-none"), std::nullopt, QStringLiteral("c"), {}, {}, at()},
                                       {{QStringLiteral("e1"), hexId(3)}}, at());
    }

    /// Runs raw SQL on the store and announces `table` as changed, as a write of the store would.
    void exec(const char* sql, const QString& table)
    {
        store().database().exec(sql);
        persistence->announce(model::StoreChange{{table}, false});
    }

    std::unique_ptr<model::Settings> settings;
};

/// Waits until `model` has applied a re-read.
inline bool waitForRefresh(model::LiveQueryModel* model)
{
    QSignalSpy spy{model, &model::LiveQueryModel::refreshed};
    return spy.wait(10000);
}

/// Waits, re-read after re-read of `model`, until `done` holds (a change announced earlier may come
/// first).
template <class Done>
bool refreshUntil(model::LiveQueryModel* model, Done done)
{
    while (!done())
        if (!waitForRefresh(model))
            return done();
    return true;
}

} // namespace sorvel::library::testing

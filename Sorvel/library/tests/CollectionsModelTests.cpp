// The collections and playlists screens and their pages over a fixture store, without a window.

#include "Sorvel/library/collections/AlbumSetPageModel.h"
#include "Sorvel/library/collections/CreateFormController.h"
#include "Sorvel/library/collections/CollectionsScreenModel.h"
#include "Sorvel/library/playlists/PlaylistPageModel.h"
#include "Sorvel/library/playlists/PlaylistsScreenModel.h"
#include "Sorvel/library/tests/CollectionsFixture.h"
#include "Sorvel/model/MosaicQueries.h"
#include "testing/Printing.h"
#include "Sorvel/tracks/TrackListModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

namespace sorvel::library {
namespace {

using testing::CollectionsStore;
using testing::hexId;
using testing::refreshUntil;
using testing::waitForRefresh;

QStringList column(QAbstractItemModel* model, const char* role)
{
    QStringList values;
    if (!model)
        return values;
    const int r = model->roleNames().key(role, -1);
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->index(row, 0).data(r).toString();
    return values;
}

class CollectionsModels : public ::testing::Test {
protected:
    CollectionsStore fixture;
};

TEST_F(CollectionsModels, TheScreenListsCollectionsBySortNameAndCountsEveryFavouriteAlbum)
{
    fixture.addCollections();
    CollectionsScreenModel screen;
    screen.setSources(fixture.persistence.get(), fixture.settings.get());
    QAbstractItemModelTester tester{screen.collections(), QAbstractItemModelTester::FailureReportingMode::Fatal};

    // Blue and Mingus in the enabled library, Far in the disabled one.
    EXPECT_EQ(screen.favoriteAlbumCount(), 3);
    EXPECT_EQ(screen.favoriteSubtitle(), QStringLiteral("3 albums"));
    EXPECT_FALSE(screen.isEmpty());

    struct Case {
        bool showEmpty;
        QStringList names;
        QStringList subtitles;
        QString menu;
    };
    const Case cases[] = {
        {false, {"Zeta", "Alpha"}, {"4 albums", "1 album"}, "Show empty collections"},
        {true, {"Zeta", "Untitled collection", "Alpha"}, {"4 albums", "0 albums", "1 album"}, "Hide empty collections"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showEmpty);
        if (screen.showEmpty() != c.showEmpty)
            screen.toggleShowEmpty();
        EXPECT_EQ(fixture.settings->value(model::keys::showEmptyCollections), c.showEmpty);
        EXPECT_EQ(screen.toggleText(), c.menu);
        EXPECT_EQ(column(screen.collections(), "name"), c.names);
        EXPECT_EQ(column(screen.collections(), "subtitle"), c.subtitles);
    }
    EXPECT_EQ(column(screen.collections(), "collectionId"), (QStringList{"c-zeta", "c-none", "c-alpha"}));
}

TEST_F(CollectionsModels, TheScreenFollowsTheStore)
{
    CollectionsScreenModel screen;
    screen.setSources(fixture.persistence.get(), fixture.settings.get());
    QAbstractItemModelTester tester{screen.collections(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    EXPECT_TRUE(screen.isEmpty()) << "no collection and no favourite album";
    EXPECT_EQ(screen.favoriteSubtitle(), QStringLiteral("0 albums"));

    // Favourites alone: the favourites entry, no collection.
    QSignalSpy counts{&screen, &CollectionsScreenModel::countsChanged};
    fixture.store().localEdits().setFavorite(model::Entity::Album, hexId(0xa1), true, testing::at());
    ASSERT_TRUE(counts.wait(10000));
    EXPECT_EQ(screen.favoriteAlbumCount(), 1);
    EXPECT_EQ(screen.favoriteSubtitle(), QStringLiteral("1 album"));
    EXPECT_FALSE(screen.isEmpty());
    EXPECT_EQ(screen.collections()->rowCount(), 0);

    // A collection that gains an album is listed, its count follows its links.
    fixture.store().syncWrites().replaceCollection({QStringLiteral("c1"), QStringLiteral("Later"), QStringLiteral("later")},
                                                   {hexId(0xa1)}, testing::at());
    auto* live = static_cast<model::LiveQueryModel*>(screen.collections());
    EXPECT_TRUE(refreshUntil(live, [&] { return live->count() == 1; }));
    EXPECT_EQ(column(screen.collections(), "subtitle"), QStringList{"1 album"});
    fixture.store().syncWrites().replaceCollection({QStringLiteral("c1"), QStringLiteral("Later"), QStringLiteral("later")},
                                                   {hexId(0xa1), hexId(0xa2)}, testing::at());
    EXPECT_TRUE(refreshUntil(live, [&] { return column(screen.collections(), "subtitle") == QStringList{"2 albums"}; }));
}

TEST_F(CollectionsModels, ACollectionPageShowsItsAlbumsBySortNameThenIdEachOnce)
{
    fixture.addCollections();
    struct Case {
        const char* id;
        AlbumSetPageModel::State state;
        QString title;
        QStringList albums;
    };
    const Case cases[] = {
        // "same" twice: Hejira (…a3) before Ladies (…a4) by id.
        {"c-zeta", AlbumSetPageModel::State::Albums, "Zeta", {"Blue", "Court", "Hejira", "Ladies"}},
        {"c-alpha", AlbumSetPageModel::State::Albums, "Alpha", {"Mingus"}},
        {"c-none", AlbumSetPageModel::State::Empty, "", {}},
        {"nowhere", AlbumSetPageModel::State::NotFound, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CollectionPageModel page;
        page.setSources(fixture.persistence.get(), fixture.settings.get());
        page.setCollectionId(QString::fromLatin1(c.id));
        if (page.albums()) {
            QAbstractItemModelTester tester{page.albums(), QAbstractItemModelTester::FailureReportingMode::Fatal};
        }
        EXPECT_EQ(page.state(), c.state);
        EXPECT_EQ(page.title(), c.title);
        EXPECT_EQ(column(page.albums(), "title"), c.albums);
        QStringList played;
        for (const auto& album : page.currentAlbums())
            played << *album.name;
        EXPECT_EQ(played, c.albums) << "Play takes the albums in the grid's order";
    }

    // A nameless collection with albums; then one deleted under the page.
    fixture.store().syncWrites().replaceCollection({QStringLiteral("c-none"), std::nullopt, QStringLiteral("m")}, {hexId(0xa2)},
                                                   testing::at());
    CollectionPageModel page;
    page.setSources(fixture.persistence.get(), fixture.settings.get());
    page.setCollectionId(QStringLiteral("c-none"));
    EXPECT_EQ(page.title(), QStringLiteral("Untitled collection"));
    EXPECT_EQ(column(page.albums(), "artistLine"), QStringList{"Joni"});
    QSignalSpy state{&page, &AlbumSetPageModel::stateChanged};
    fixture.exec("DELETE FROM collections WHERE id = 'c-none'", QStringLiteral("collections"));
    ASSERT_TRUE(state.wait(10000));
    while (page.state() != AlbumSetPageModel::State::NotFound && state.wait(10000)) {
    }
    EXPECT_EQ(page.state(), AlbumSetPageModel::State::NotFound);
}

TEST_F(CollectionsModels, TheFavouriteAlbumsPageListsTheEnabledLibrariesNewestFirst)
{
    FavoriteAlbumsPageModel empty;
    empty.setSources(fixture.persistence.get(), fixture.settings.get());
    EXPECT_EQ(empty.state(), AlbumSetPageModel::State::Empty);

    fixture.addCollections();
    FavoriteAlbumsPageModel page;
    page.setSources(fixture.persistence.get(), fixture.settings.get());
    QAbstractItemModelTester tester{page.albums(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    EXPECT_EQ(page.state(), AlbumSetPageModel::State::Albums);
    EXPECT_EQ(page.title(), QStringLiteral("Favorite albums"));
    // Far is a favourite of the disabled library: counted on the screen, not listed here.
    EXPECT_EQ(column(page.albums(), "title"), (QStringList{"Mingus", "Blue"}));

    // Favourites only in a disabled library: nothing here.
    fixture.store().localEdits().setFavorite(model::Entity::Album, hexId(0xa1), false, testing::at());
    fixture.store().localEdits().setFavorite(model::Entity::Album, hexId(0xa5), false, testing::at());
    FavoriteAlbumsPageModel none;
    none.setSources(fixture.persistence.get(), fixture.settings.get());
    EXPECT_EQ(none.state(), AlbumSetPageModel::State::Empty);
}

TEST_F(CollectionsModels, ThePlaylistsScreenListsBySortNameWithTheirEntryCounts)
{
    fixture.addPlaylists();
    PlaylistsScreenModel screen;
    screen.setSources(fixture.persistence.get(), fixture.settings.get());
    QAbstractItemModelTester tester{screen.playlists(), QAbstractItemModelTester::FailureReportingMode::Fatal};

    struct Case {
        bool showEmpty;
        QStringList names;
        QStringList subtitles;
        QString menu;
    };
    const Case cases[] = {
        // The entry of the disabled library's song counts.
        {true, {"Empty", "Road", "Untitled playlist"}, {"0 tracks", "3 tracks", "1 track"}, "Hide empty playlists"},
        {false, {"Road", "Untitled playlist"}, {"3 tracks", "1 track"}, "Show empty playlists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showEmpty);
        if (screen.showEmpty() != c.showEmpty)
            screen.toggleShowEmpty();
        EXPECT_EQ(screen.toggleText(), c.menu);
        EXPECT_EQ(column(screen.playlists(), "name"), c.names);
        EXPECT_EQ(column(screen.playlists(), "subtitle"), c.subtitles);
        EXPECT_FALSE(screen.isEmpty());
    }

    // Every playlist empty and empty ones hidden: the empty state.
    fixture.exec("DELETE FROM playlist_items", QStringLiteral("playlist_items"));
    auto* live = static_cast<model::LiveQueryModel*>(screen.playlists());
    EXPECT_TRUE(refreshUntil(live, [&] { return live->count() == 0; }));
    EXPECT_TRUE(screen.isEmpty());
}

TEST_F(CollectionsModels, ThePlaylistPageListsEntriesInPlaylistOrderAndPlaysFromTheActivatedOne)
{
    fixture.addPlaylists();
    // Stored out of order: the rows of songs 1, 2 and 9 hold the positions 2, 0 and 1.
    fixture.exec("UPDATE playlist_items SET position = CASE id WHEN 'e1' THEN 2 WHEN 'e2' THEN 0 ELSE 1 END "
                 "WHERE playlist_id = (SELECT pk FROM playlists WHERE id = 'p-road')",
                 QStringLiteral("playlist_items"));
    PlaylistPageModel page;
    page.setSources(fixture.persistence.get(), fixture.settings.get());
    std::vector<model::Track> handed;
    int start = -1;
    int plays = 0;
    page.setPlayer([&](const std::vector<model::Track>& tracks, int from) {
        handed = tracks;
        start = from;
        ++plays;
    });
    page.setPlaylistId(QStringLiteral("p-road"));
    EXPECT_EQ(page.title(), QStringLiteral("Road"));

    // The page's track list, as the page sets it up.
    tracks::TrackListModel list;
    QAbstractItemModelTester tester{&list, QAbstractItemModelTester::FailureReportingMode::Fatal};
    list.setPersistence(fixture.persistence.get());
    list.setPlaylistStyle(true);
    list.setSource(tracks::TrackListModel::Playlist);
    list.setSourceId(page.playlistId());
    QSignalSpy loaded{&list, &tracks::TrackListModel::loadedChanged};
    ASSERT_TRUE(list.isLoaded() || loaded.wait(10000));
    QStringList names;
    QList<int> positions;
    for (const auto& row : list.rows()) {
        names << row.entry.name;
        positions << row.entry.position;
    }
    // Song 9 lies in the disabled library and stays listed.
    EXPECT_EQ(names, (QStringList{"Carey", "Elsewhere", "River"}));
    EXPECT_EQ(positions, (QList<int>{0, 1, 2}));

    // The third row: the playlist's tracks from the third, with no source (the player's play of a list).
    QSignalSpy activated{&list, &tracks::TrackListModel::activated};
    list.activate(2);
    ASSERT_EQ(activated.count(), 1);
    page.play(activated.at(0).at(1).toInt(), activated.at(0).at(0).toString());
    ASSERT_EQ(plays, 1);
    EXPECT_EQ(start, 2);
    QStringList ids;
    for (const auto& t : handed)
        ids << *t.id;
    EXPECT_EQ(ids, (QStringList{hexId(2), hexId(9), hexId(1)}));

    // An entry whose track is gone is left out; a start that went stale follows its track.
    fixture.exec("UPDATE playlist_items SET track_id = NULL WHERE id = 'e2'", QStringLiteral("playlist_items"));
    EXPECT_EQ(page.tracks().size(), 2u);
    page.play(2, hexId(1));
    ASSERT_EQ(plays, 2);
    EXPECT_EQ(start, 1);
    page.play(0, hexId(2));
    EXPECT_EQ(plays, 2) << "a track no longer in the playlist plays nothing";

    // A playlist that is not stored: no title, nothing to play.
    PlaylistPageModel missing;
    missing.setSources(fixture.persistence.get(), fixture.settings.get());
    missing.setPlaylistId(QStringLiteral("nowhere"));
    EXPECT_EQ(missing.title(), QString{});
    EXPECT_TRUE(missing.tracks().empty());
}

/// The item ids of the covers a view model hands its mosaic, read back from their artwork sources.
QStringList coverItems(const QVariant& covers)
{
    QStringList items;
    for (const QVariant& cover : covers.toList())
        items << cover.toMap().value(QStringLiteral("source")).toUrl().path().section(u'/', 1, 1);
    return items;
}

class Mosaics : public CollectionsModels {
protected:
    void SetUp() override
    {
        fixture.addCollections();
        model::Store& s = fixture.store();
        // Songs on Mingus (6), Ladies (7) and Hejira (8); song 5 has no album but a picture of its own,
        // song 9 has neither.
        const QByteArray mingus = hexId(0xa5).toUtf8(), ladies = hexId(0xa4).toUtf8(), hejira = hexId(0xa3).toUtf8();
        s.syncWrites().upsertTracks(QStringLiteral("lib"),
                                    {tracks::testing::song(6, "Fables", "Charles", mingus.constData(), 300, testing::at()),
                                     tracks::testing::song(7, "Ladies", "Joni", ladies.constData(), 200, testing::at()),
                                     tracks::testing::song(8, "Amelia", "Joni", hejira.constData(), 400, testing::at())},
                                    testing::at());
        fixture.exec("UPDATE albums SET primary_image_tag = 'tag-' || name, primary_image_blurhash = 'hash-' || name",
                     QStringLiteral("albums"));
        fixture.exec("UPDATE tracks SET primary_image_tag = 'own' WHERE name IS NULL", QStringLiteral("tracks"));
    }

    /// Stores a playlist `id` holding the songs `songs` in that order; its row.
    qint64 playlist(const QString& id, const QList<int>& songs)
    {
        std::vector<model::PlaylistEntryUpsert> entries;
        for (int n : songs)
            entries.push_back({QStringLiteral("e%1").arg(entries.size()), hexId(n)});
        fixture.store().syncWrites().replacePlaylist({id, id, id, {}, {}, testing::at()}, entries, testing::at());
        return fixture.store().reads().playlist(id)->rowId;
    }
};

TEST_F(Mosaics, APlaylistsMosaicTakesItsFirstFourDistinctCoversInItsOrder)
{
    const QString blue = hexId(0xa1), court = hexId(0xa2), hejira = hexId(0xa3), ladies = hexId(0xa4), mingus = hexId(0xa5);
    struct Case {
        const char* name;
        QList<int> songs;
        QStringList covers;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"one song", {2}, {blue}},
        // Five songs of three albums: each album once, where it first comes.
        {"five songs", {3, 1, 4, 6, 2}, {court, blue, mingus}},
        {"more than four albums", {8, 7, 6, 3, 1, 2}, {hejira, ladies, mingus, court}},
        // Song 9 has no picture and is passed over; song 5, without an album, shows its own.
        {"songs without albums", {9, 5, 1}, {hexId(5), blue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 row = playlist(QString::fromLatin1(c.name), c.songs);
        QStringList items;
        for (const model::MosaicCover& cover : model::MosaicCoversQuery::ofPlaylist(fixture.store(), row))
            items << cover.itemId;
        EXPECT_EQ(items, c.covers);
    }
    const auto five =
        model::MosaicCoversQuery::ofPlaylist(fixture.store(), fixture.store().reads().playlist(QStringLiteral("five songs"))->rowId);
    ASSERT_EQ(five.size(), 3u);
    EXPECT_EQ(five.front(), (model::MosaicCover{court, QStringLiteral("tag-Court"), QStringLiteral("hash-Court")}));
}

TEST_F(Mosaics, TheScreensAndThePlaylistPageHandTheirCoversAndLengthToTheirViews)
{
    playlist(QStringLiteral("Five"), {3, 1, 4, 6, 2});
    playlist(QStringLiteral("With picture"), {1});
    fixture.exec("UPDATE playlists SET primary_image_tag = 'own' WHERE id = 'With picture'", QStringLiteral("playlists"));

    // The Playlists screen: the mosaic's covers and the length of the entries; a playlist with a
    // picture of its own shows that and no mosaic.
    PlaylistsScreenModel screen;
    screen.setSources(fixture.persistence.get(), fixture.settings.get());
    auto* playlists = static_cast<model::LiveQueryModel*>(screen.playlists());
    ASSERT_TRUE(refreshUntil(playlists, [&] { return column(playlists, "name").contains(QStringLiteral("With picture")); }));
    const int five = int(column(playlists, "name").indexOf(QStringLiteral("Five")));
    const int own = int(column(playlists, "name").indexOf(QStringLiteral("With picture")));
    const auto role = [&](const char* name) { return playlists->roleNames().key(name); };
    EXPECT_EQ(coverItems(playlists->index(five, 0).data(role("covers"))), (QStringList{hexId(0xa2), hexId(0xa1), hexId(0xa5)}));
    // 3900 + 65 + 0 + 185 + 300 seconds.
    EXPECT_EQ(playlists->index(five, 0).data(role("duration")).toString(), QStringLiteral("1 hour, 14 minutes"));
    EXPECT_TRUE(playlists->index(five, 0).data(role("artworkSource")).toUrl().isEmpty());
    EXPECT_TRUE(playlists->index(own, 0).data(role("covers")).toList().isEmpty());
    EXPECT_FALSE(playlists->index(own, 0).data(role("artworkSource")).toUrl().isEmpty());

    // The playlist page: the same covers for its header, the count and the length beside it.
    PlaylistPageModel page;
    page.setSources(fixture.persistence.get(), fixture.settings.get());
    page.setPlaylistId(QStringLiteral("Five"));
    EXPECT_EQ(coverItems(page.covers()), (QStringList{hexId(0xa2), hexId(0xa1), hexId(0xa5)}));
    EXPECT_EQ(page.summary(5), QStringLiteral("5 tracks · 1 hour, 14 minutes"));
    EXPECT_FALSE(page.markedForDownload());

    // The Collections screen: a collection's covers are its albums' in its page's order (Zeta: Blue,
    // Court, then Hejira and Ladies, both sorted "same", by id).
    CollectionsScreenModel collections;
    collections.setSources(fixture.persistence.get(), fixture.settings.get());
    QAbstractItemModel* rows = collections.collections();
    ASSERT_TRUE(rows);
    const int zeta = int(column(rows, "name").indexOf(QStringLiteral("Zeta")));
    ASSERT_GE(zeta, 0);
    EXPECT_EQ(coverItems(rows->index(zeta, 0).data(rows->roleNames().key("covers"))),
              (QStringList{hexId(0xa1), hexId(0xa2), hexId(0xa3), hexId(0xa4)}));
    // Blue's songs 1 and 2, Court's 3 and 4, Ladies' 7 and Hejira's 8: 4,750 seconds.
    EXPECT_EQ(rows->index(zeta, 0).data(rows->roleNames().key("duration")).toString(), QStringLiteral("1 hour, 19 minutes"));
}

TEST_F(CollectionsModels, TheCreationSheetsSayWhenAStoredItemHasTheTypedName)
{
    fixture.addCollections();
    fixture.addPlaylists();
    CreateFormController form;
    form.setKind(CreateFormController::Kind::Playlist);
    form.setPersistence(fixture.persistence.get());
    EXPECT_EQ(form.nameTakenText(), QStringLiteral("A playlist with this name already exists."));
    struct Case {
        CreateFormController::Kind kind;
        const char* name;
        bool taken;
    };
    // Each case turns the answer over, so each is waited for.
    const Case cases[] = {
        {CreateFormController::Kind::Playlist, "road", true},
        {CreateFormController::Kind::Playlist, "Roads", false},
        // Letter case, accents and the spaces around the name do not make it another.
        {CreateFormController::Kind::Playlist, " R\u00f3AD ", true},
        // A collection's name is no playlist's.
        {CreateFormController::Kind::Playlist, "Zeta", false},
        {CreateFormController::Kind::Collection, "zeta", true},
        {CreateFormController::Kind::Collection, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.setKind(c.kind);
        QSignalSpy changed{&form, &CreateFormController::nameTakenChanged};
        form.setName(QString::fromUtf8(c.name));
        while (form.nameTaken() != c.taken)
            ASSERT_TRUE(changed.wait(10000));
        EXPECT_TRUE(form.canCreate() || QString::fromUtf8(c.name).isEmpty()) << "a taken name can still be sent";
    }
    EXPECT_EQ(form.nameTakenText(), QStringLiteral("A collection with this name already exists."));
}

} // namespace
} // namespace sorvel::library

// Paginators against the test server: page queries, the short-page end, retries, servers that cap their
// pages and truncated listings.
#include "ServerFixture.h"

using namespace sorvel::client;
using namespace sorvel::client::testing;

namespace {

ItemQueryItems<TrackItem> allTracks(const QString& library)
{
    ItemQueryItems<TrackItem> query;
    query.recursive = true;
    query.parentId = library;
    query.sortBy = SortBy::SortName;
    return query;
}

// Walks the whole list and returns the page sizes.
template <class T>
std::vector<std::size_t> walk(Paginator<T>& paginator)
{
    std::vector<std::size_t> sizes;
    auto it = paginator.makeAsyncIterator();
    while (auto page = awaitTask(it.next()))
        sizes.push_back(page->size());
    return sizes;
}

QStringList startIndexes(ServerFixture& s, const QString& path)
{
    QStringList out;
    for (const QJsonObject& request : s.server().requests(path))
        for (const QString& item : queryOf(request))
            if (item.startsWith("StartIndex="))
                out << item.mid(11);
    return out;
}

} // namespace

// With look-ahead too: the same pages are asked for, two at once.
TEST(Paging, EndsAfterTheFirstShortPage)
{
    for (const int total : {450, 400})
        for (const bool lookAhead : {false, true}) {
            SCOPED_TRACE(::testing::Message() << total << (lookAhead ? " with look-ahead" : ""));
            ServerFixture s{{"--tracks", QString::number(total)}};
            ASSERT_TRUE(s.started());
            auto paginator = s.client().itemsPaginator(200, allTracks(s.musicLibrary()));
            auto it = lookAhead ? paginator.makeLookAheadIterator() : paginator.makeAsyncIterator();
            std::vector<std::size_t> sizes;
            while (auto page = awaitTask(it.next()))
                sizes.push_back(page->size());
            const std::vector<std::size_t> expected =
                total == 450 ? std::vector<std::size_t>{200, 200, 50} : std::vector<std::size_t>{200, 200, 0};
            EXPECT_EQ(sizes, expected);
            EXPECT_EQ(it.totalRecordCount(), total);
            const QString path = "/Users/" + s.userId() + "/Items";
            QStringList starts = startIndexes(s, path);
            if (lookAhead)
                starts.sort(); // the two under way at once may arrive in either order
            EXPECT_EQ(starts, (QStringList{"0", "200", "400"}));
            // The ended iterator sends nothing more.
            const std::size_t sent = s.count(path);
            EXPECT_EQ(awaitTask(it.next()), std::nullopt);
            EXPECT_EQ(s.count(path), sent);
            // Item types and fields come from the element type.
            EXPECT_EQ(queryOf(s.server().requests(path).front()),
                      (QStringList{"IncludeItemTypes=Audio", "Fields=DateCreated,SortName,Tags,MediaSources,Genres", "Recursive=true",
                                   "Limit=200", "StartIndex=0", "ParentId=" + s.musicLibrary(), "SortBy=SortName"}));
        }
}

// With look-ahead too, where the page after the failed one is under way already and is kept.
TEST(Paging, FailedPageIsAskedForAgain)
{
    for (const bool lookAhead : {false, true}) {
        SCOPED_TRACE(lookAhead);
        ServerFixture s{{"--tracks", "450"}};
        ASSERT_TRUE(s.started());
        auto paginator = s.client().itemsPaginator(200, allTracks(s.musicLibrary()));
        auto it = lookAhead ? paginator.makeLookAheadIterator() : paginator.makeAsyncIterator();
        EXPECT_EQ(awaitTask(it.next())->size(), 200u);
        s.fault({{"path", "/Items$"}, {"query", "StartIndex=200"}, {"status", 503}, {"count", 1}});
        EXPECT_THROW(awaitTask(it.next()), ClientError);
        EXPECT_EQ(it.currentPage(), 1);
        EXPECT_EQ(awaitTask(it.next())->size(), 200u);
        EXPECT_EQ(awaitTask(it.next())->size(), 50u);
        EXPECT_EQ(awaitTask(it.next()), std::nullopt);
        QStringList starts = startIndexes(s, "/Users/" + s.userId() + "/Items");
        starts.sort(); // with look-ahead, two are under way at once
        EXPECT_EQ(starts, (QStringList{"0", "200", "200", "400"}));
    }
}

// A server that caps its pages below the size asked for: the listing goes on from where each page ended,
// at the server's size, and holds every item once; with look-ahead too. A cap on one page only (a fault)
// is followed the same way.
TEST(Paging, AServerCappingItsPagesIsFollowed)
{
    struct Case {
        const char* name;
        QStringList serverArguments;
        QJsonObject fault; // empty: none
        bool lookAhead;
        QStringList starts;
    };
    const std::vector<Case> cases{
        {"a cap of 150 on every page", {"--tracks", "450", "--page-size-cap", "150"}, {}, false, {"0", "150", "300", "450"}},
        {"the same with look-ahead", {"--tracks", "450", "--page-size-cap", "150"}, {}, true, {"0", "150", "300", "450"}},
        {"a cap of 100 on the first page only",
         {"--tracks", "450"},
         {{"path", "/Items$"}, {"pageSizeCap", 100}, {"count", 1}},
         false,
         {"0", "100", "200", "300", "400"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerFixture s{c.serverArguments};
        ASSERT_TRUE(s.started());
        if (!c.fault.isEmpty())
            s.fault(c.fault);
        auto paginator = s.client().itemsPaginator(200, allTracks(s.musicLibrary()));
        auto it = c.lookAhead ? paginator.makeLookAheadIterator() : paginator.makeAsyncIterator();
        QSet<QString> ids;
        qint64 delivered = 0;
        while (auto page = awaitTask(it.next())) {
            delivered += qint64(page->size());
            for (const auto& track : *page)
                ids.insert(track.id);
        }
        EXPECT_EQ(delivered, 450);
        EXPECT_EQ(ids.size(), 450) << "each item once";
        QStringList starts = startIndexes(s, "/Users/" + s.userId() + "/Items");
        starts.removeDuplicates(); // a page asked for ahead with the size before the cap was known
        starts.sort(Qt::CaseInsensitive);
        QStringList expected = c.starts;
        expected.sort(Qt::CaseInsensitive);
        EXPECT_EQ(starts, expected);
    }
}

// An empty page below the server's total is a listing cut short: an error, and the same page is asked
// for again.
TEST(Paging, AnEmptyPageBelowTheTotalIsAnError)
{
    ServerFixture s{{"--tracks", "450"}};
    ASSERT_TRUE(s.started());
    auto paginator = s.client().itemsPaginator(200, allTracks(s.musicLibrary()));
    auto it = paginator.makeAsyncIterator();
    s.fault({{"path", "/Items$"}, {"pageSizeCap", 0}, {"count", 1}});
    try {
        awaitTask(it.next());
        ADD_FAILURE() << "an empty page below the total ended the listing";
    } catch (const IncompleteListingError& e) {
        EXPECT_EQ(e.received(), 0);
        EXPECT_EQ(e.totalRecordCount(), 450);
    }
    EXPECT_FALSE(it.isDone());
    EXPECT_EQ(awaitTask(it.next())->size(), 200u); // the same page, whole this time
}

TEST(Paging, ArtistsMixedItemsAndPlaylistEntries)
{
    ServerFixture s{{"--tracks", "450"}};
    ASSERT_TRUE(s.started());
    const QString library = s.musicLibrary();

    ItemQueryItems<ArtistItem> artistQuery;
    artistQuery.includeItemTypes = QStringList{"Ignored"};
    artistQuery.fields = QStringList{"Ignored"};
    artistQuery.parentId = library;
    artistQuery.userId = s.userId();
    auto artists = s.client().artistsPaginator(5, artistQuery);
    const auto sizes = walk(artists);
    ASSERT_FALSE(sizes.empty());
    EXPECT_LT(sizes.back(), 5u);
    EXPECT_EQ(queryOf(s.server().requests("/Artists").front()),
              (QStringList{"Fields=SortName,Genres,DateCreated", "Recursive=false", "Limit=5", "StartIndex=0", "ParentId=" + library,
                           "UserId=" + s.userId()}));

    auto mixed = s.client().jellyfinItemsPaginator(200, library);
    auto it = mixed.makeAsyncIterator();
    const auto page = awaitTask(it.next());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->size(), 200u);
    bool sawAlbum = false, sawTrack = false;
    for (const JellyfinItem& item : *page) {
        sawAlbum |= item.album() != nullptr;
        sawTrack |= item.track() != nullptr;
    }
    EXPECT_TRUE(sawAlbum && sawTrack);
    for (std::size_t i = 1; i < page->size(); ++i)
        EXPECT_GE((*page)[i - 1].dateAdded(), (*page)[i].dateAdded());
    EXPECT_EQ(
        queryOf(s.last("/Users/" + s.userId() + "/Items")),
        (QStringList{"IncludeItemTypes=Audio,MusicAlbum", "Fields=DateCreated,SortName,Tags,MediaSources,Genres", "Recursive=true",
                     "Limit=200", "StartIndex=0", "ParentId=" + library, "SortBy=DateCreated", "SortOrder=Descending"}));

    const QString playlist = s.ids("Playlist").front();
    auto entries = s.client().playlistItemsPaginator(2, playlist);
    const auto entrySizes = walk(entries);
    ASSERT_FALSE(entrySizes.empty());
    EXPECT_EQ(queryOf(s.server().requests("/Playlists/" + playlist + "/Items").front()),
              (QStringList{"IncludeItemTypes=PlaylistItem", "Fields=", "Recursive=true", "Limit=2", "StartIndex=0",
                           "UserId=" + s.userId()}));
}

// The page after the next one is asked for with the next one, once the first page has told the
// total, and never past the total. A page asked for ahead and dropped by settle() is asked for again.
TEST(Paging, LookAheadAsksForOnePageEarly)
{
    for (const int total : {450, 400}) {
        SCOPED_TRACE(total);
        ServerFixture s{{"--tracks", QString::number(total)}};
        ASSERT_TRUE(s.started());
        const QString path = "/Users/" + s.userId() + "/Items";
        auto paginator = s.client().itemsPaginator(200, allTracks(s.musicLibrary()));
        auto it = paginator.makeLookAheadIterator();
        awaitTask(it.next());
        EXPECT_EQ(s.count(path), 1u);
        awaitTask(it.next());
        awaitTask(it.settle());
        EXPECT_EQ(s.count(path), total == 450 ? 3u : 2u);
        EXPECT_EQ(awaitTask(it.next())->size(), total == 450 ? 50u : 0u);
        EXPECT_EQ(s.count(path), total == 450 ? 4u : 3u);
        EXPECT_TRUE(it.isDone());
    }
}

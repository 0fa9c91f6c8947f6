// The row data source against a loopback fake Jellyfin server: the fallback rules of the item
// queries (a 500 retried with the reduced field list, refused folders remembered), the
// continue-watching time limits on a virtual clock, row building with blocked ratings, the
// library-wide sorted rows, the row-id grammar and paging.
#include <gtest/gtest.h>

#include "app/data/services/row_data_source.h"
#include "app/data/utils/blocked_ratings.h"
#include "app/data/tests/signed_in_client.h"

#include <clock/virtual_clock.h>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

using namespace testing;

std::string items(std::initializer_list<std::string> ids, std::optional<int> total = std::nullopt,
                  const std::string& extra = "")
{
    Json list = Json::array();
    for (const auto& id : ids) {
        Json item = {{"Id", id}, {"Name", "Item " + id}, {"Type", "Movie"}};
        if (!extra.empty())
            item.update(Json::parse(extra));
        list.push_back(item);
    }
    Json out = {{"Items", list}};
    if (total)
        out["TotalRecordCount"] = *total;
    return out.dump();
}

class RowDataSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.setDefaultResponse(Response::json(R"({"Items":[],"TotalRecordCount":0})"));
        client = signedInJellyfin(server);
        RowDataSourceContext context;
        context.clock = &clock;
        source = std::make_unique<RowDataSource>(client, context);
    }
    void TearDown() override { setBlockedRatingsSource({}); }

    std::vector<RecordedRequest> itemRequests() const
    {
        std::vector<RecordedRequest> out;
        for (auto& r : server.requests())
            if (r.path == "/Users/u1/Items")
                out.push_back(r);
        return out;
    }

    FakeHttpServer server;
    VirtualClock clock;
    std::shared_ptr<JellyfinMediaServerClient> client;
    std::unique_ptr<RowDataSource> source;
};

TEST(RowDataSourceFields, ShapeTokenFollowsTheFieldLists)
{
    EXPECT_EQ(RowDataSource::fieldShapeToken(), QStringLiteral("6addbe74"));
    EXPECT_EQ(RowDataSource::kCardFields.split(QLatin1Char(',')).size(), 26);
    EXPECT_EQ(RowDataSource::kLeanCardFields.split(QLatin1Char(',')).size(), 19);
}

TEST_F(RowDataSourceTest, ServerErrorIsRetriedOnceWithTheReducedFieldList)
{
    server.on("GET", "/Users/u1/Items").respond(Response::status(500)).respond(Response::json(items({"a", "b"}, 2)));
    RowItemsQuery q;
    q.parentId = QStringLiteral("lib");
    q.sortBy = QStringLiteral("IsFolder,SortName");
    q.includeItemTypes = QStringList{QStringLiteral("MusicAlbum")};
    const Json answer = runTask(source->getItemsWithFallback(q));
    EXPECT_EQ(answer["Items"].size(), 2u);

    const auto log = itemRequests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].queryValue("Fields"), RowDataSource::kMusicCardFields.toStdString());
    EXPECT_EQ(log[0].queryValue("SortBy"), "IsFolder,SortName");
    EXPECT_EQ(log[0].queryValue("EnableImageTypes"), "Primary,Backdrop,Thumb,Banner,Logo");
    EXPECT_EQ(log[0].queryValue("ImageTypeLimit"), "1");
    EXPECT_EQ(log[1].queryValue("Fields"), RowDataSource::kLeanMusicCardFields.toStdString());
    EXPECT_EQ(log[1].queryValue("SortBy"), "SortName");
    EXPECT_EQ(log[1].queryValue("EnableTotalRecordCount"), "false");
    EXPECT_EQ(log[1].queryValue("ParentId"), "lib");

    // A second 500 fails the query; a 404 is passed on at once without a retry.
    server.clearRequests();
    server.on("GET", "/Users/u1/Items").respond(Response::status(503));
    EXPECT_EQ(statusOf(failureOf(source->getItemsWithFallback(q))), 503);
    EXPECT_EQ(itemRequests().size(), 2u);
    server.clearRequests();
    server.on("GET", "/Users/u1/Items").respond(Response::status(404));
    EXPECT_EQ(statusOf(failureOf(source->getItemsWithFallback(q))), 404);
    EXPECT_EQ(itemRequests().size(), 1u);
}

TEST_F(RowDataSourceTest, RefusedFolderIsRememberedAndAnswersEmptyWithoutARequest)
{
    server.onMatch([](const RecordedRequest& r) { return r.queryValue("ParentId") == "secret"; })
        .respond(Response::status(403));
    server.onMatch([](const RecordedRequest& r) { return r.queryValue("ParentId") == "gone"; })
        .respond(Response::status(401));
    RowItemsQuery q;
    q.parentId = QStringLiteral("secret");
    EXPECT_EQ(statusOf(failureOf(source->getItemsWithFallback(q))), 403);
    q.parentId = QStringLiteral("gone");
    EXPECT_EQ(statusOf(failureOf(source->getItemsWithFallback(q))), 401);
    EXPECT_EQ(source->accessDeniedParents(), (QSet<QString>{QStringLiteral("secret"), QStringLiteral("gone")}));

    server.clearRequests();
    q.parentId = QStringLiteral("secret");
    const Json answer = runTask(source->getItemsWithFallback(q));
    EXPECT_EQ(answer.dump(), R"({"Items":[],"TotalRecordCount":0})");
    EXPECT_TRUE(itemRequests().empty());
    q.parentId = QStringLiteral("open");
    runTask(source->getItemsWithFallback(q));
    EXPECT_EQ(itemRequests().size(), 1u);

    // A refused folder pages empty: the row stops growing and keeps its total.
    server.clearRequests();
    HomeRow row = HomeRow::empty(QStringLiteral("favorites_secret"), QStringLiteral("Fav"), HomeRowType::latestMedia);
    row.totalCount = 40;
    row.items.push_back(AggregatedItem::fromServer(Json{{"Id", "x"}}, QStringLiteral("s")));
    const auto page = runTask(source->loadMore(1, row, QStringLiteral("s")));
    EXPECT_EQ(page.items.size(), 1u);
    EXPECT_EQ(page.totalCount, 0);
    EXPECT_TRUE(itemRequests().empty());
}

TEST_F(RowDataSourceTest, ContinueWatchingTimeLimitsOnTheVirtualClock)
{
    server.on("GET", "/UserItems/Resume").respond(Response::stall()).respond(Response::json(items({"r1"}, 1)));
    bool done = false;
    std::optional<HomeRow> row;
    // A named lambda: the coroutine reaches the captures through it after each wait.
    auto load = [&]() -> QCoro::Task<void> {
        row = co_await source->loadResume(QStringLiteral("srv"));
        done = true;
    };
    auto task = load();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }, std::chrono::seconds(5)));
    clock.advance(std::chrono::milliseconds(7999));
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests().size(), 1u);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return done; }, std::chrono::seconds(5)));
    server.releaseStalls();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->id, QStringLiteral("resume"));
    EXPECT_EQ(row->title, QStringLiteral("Continue Watching"));
    EXPECT_EQ(row->items.size(), 1u);
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].queryValue("Fields"), RowDataSource::kCardFields.toStdString());
    EXPECT_EQ(log[1].queryValue("Fields"), RowDataSource::kLeanCardFields.toStdString());
    EXPECT_EQ(log[1].queryValue("MediaTypes"), "Video");
    EXPECT_EQ(log[1].queryValue("Limit"), "15");
}

TEST_F(RowDataSourceTest, RowsDropBlockedItemsAndTakeTheServerTotal)
{
    server.on("GET", "/Users/u1/Items").respond(Response::json(
        R"({"Items":[{"Id":"a","OfficialRating":"PG"},{"Id":"b","OfficialRating":"TV-MA"},{"Id":"c"}],"TotalRecordCount":30})"));
    setBlockedRatingsSource([] { return QStringLiteral("R"); });
    const HomeRow row = runTask(source->loadPlaylists(QStringLiteral("srv"), QString(), QString()));
    EXPECT_TRUE(row.items.empty()); // none of them is a playlist
    const HomeRow built = RowDataSource::buildRow(
        QStringLiteral("id"), Json::parse(R"({"Items":[{"Id":"a","OfficialRating":"PG"},{"Id":"b","OfficialRating":"TV-MA"},{"Id":3}]})"),
        HomeRowType::favorites, QStringLiteral("srv"), QStringLiteral("T"));
    ASSERT_EQ(built.items.size(), 2u);
    EXPECT_EQ(built.items[1].id(), QStringLiteral("3"));
    EXPECT_EQ(built.items[1].serverId(), QStringLiteral("srv"));
    EXPECT_EQ(built.totalCount, 2);
    EXPECT_THROW(RowDataSource::buildRow(QStringLiteral("id"), Json::parse(R"({"Items":{}})"), HomeRowType::favorites,
                                         QString(), QString()),
                 ResponseTypeError);
    EXPECT_THROW(RowDataSource::buildRow(QStringLiteral("id"), Json::parse(R"({"Items":[], "TotalRecordCount":"3"})"),
                                         HomeRowType::favorites, QString(), QString()),
                 ResponseTypeError);
}

TEST_F(RowDataSourceTest, LatestRowOfATvLibraryCollapsesEpisodesIntoSeries)
{
    Json list = Json::array();
    for (int i = 0; i < 60; ++i)
        list.push_back({{"Id", "e" + std::to_string(i)}, {"Type", "Episode"}, {"SeriesId", "s" + std::to_string(i % 3)},
                        {"SeriesName", "Show " + std::to_string(i % 3)}, {"IndexNumber", i}});
    server.on("GET", "/Users/u1/Items/Latest").respond(Response::json(list.dump()));
    const HomeRow row = runTask(source->loadLatestMedia(QStringLiteral("tv"), QStringLiteral("Shows"), QStringLiteral("srv"),
                                                        QStringLiteral("tvshows")));
    EXPECT_EQ(row.id, QStringLiteral("latest_tv"));
    EXPECT_EQ(row.title, QStringLiteral("Recently Added Shows"));
    ASSERT_EQ(row.items.size(), 3u);
    EXPECT_EQ(row.items[0].id(), QStringLiteral("s0"));
    EXPECT_EQ(row.items[0].type(), QStringLiteral("Series"));
    EXPECT_EQ(row.items[0].rawData().count("IndexNumber"), 0u);
    EXPECT_EQ(row.totalCount, 3);
    EXPECT_EQ(server.lastRequest()->queryValue("Limit"), "60");
}

TEST_F(RowDataSourceTest, RecentlyReleasedRowPagesOnlyWhenFull)
{
    auto answer = [](int n) {
        Json list = Json::array();
        for (int i = 0; i < n; ++i)
            list.push_back({{"Id", "m" + std::to_string(i)}, {"Type", "Movie"}});
        return Json{{"Items", list}, {"TotalRecordCount", 500}}.dump();
    };
    server.on("GET", "/Users/u1/Items").respond(Response::json(answer(15))).respond(Response::json(answer(14)));
    HomeRow row = runTask(source->loadRecentlyReleased(QStringLiteral("lib"), QStringLiteral("Films"),
                                                       QStringLiteral("srv"), QStringLiteral("movies")));
    EXPECT_EQ(row.id, QStringLiteral("recently_released_lib"));
    EXPECT_EQ(row.title, QStringLiteral("Recently Released Films"));
    EXPECT_EQ(row.totalCount, 100);
    const auto first = *server.lastRequest();
    EXPECT_EQ(first.queryValue("IncludeItemTypes"), "Movie");
    EXPECT_EQ(first.queryValue("Limit"), "15");
    EXPECT_EQ(first.queryValue("ParentId"), "lib");
    row = runTask(source->loadRecentlyReleased(QStringLiteral("lib"), QStringLiteral("Films"), QStringLiteral("srv"),
                                               QStringLiteral("movies")));
    EXPECT_EQ(row.totalCount, 14);
    EXPECT_FALSE(row.isAudio);
}

TEST_F(RowDataSourceTest, SortedRowAcrossVisibleLibrariesDropsDuplicatesAndMerges)
{
    server.onMatch([](const RecordedRequest& r) { return r.queryValue("ParentId") == "lib1"; })
        .respond(Response::json(R"({"Items":[{"Id":"c1","Name":"Beta"},{"Id":"c2","Name":"delta"}],"TotalRecordCount":5})"));
    server.onMatch([](const RecordedRequest& r) { return r.queryValue("ParentId") == "lib2"; })
        .respond(Response::json(R"({"Items":[{"Id":"c2","Name":"delta"},{"Id":"c3","Name":"alpha"}],"TotalRecordCount":4})"));
    server.onMatch([](const RecordedRequest& r) { return r.queryValue("ParentId") == "lib3"; })
        .respond(Response::status(500));
    auto responses = runTask(source->searchLibraries(
        QStringList{QStringLiteral("lib1"), QStringLiteral("lib2"), QStringLiteral("lib3")},
        [this](std::optional<QString> parent) {
            RowItemsQuery q;
            q.parentId = parent;
            return source->getItemsWithFallback(q);
        }));
    EXPECT_EQ(responses.size(), 2u);

    auto merge = RowDataSource::mergeComparatorFor(QStringLiteral("SortName,ProductionYear"), QStringLiteral("Ascending"));
    ASSERT_TRUE(merge);
    EXPECT_FALSE(RowDataSource::mergeComparatorFor(QStringLiteral("Random"), QStringLiteral("Ascending")));
    auto byRating = RowDataSource::mergeComparatorFor(QStringLiteral("CommunityRating"), QStringLiteral("descending"));
    const AggregatedItem rated = AggregatedItem::fromServer(Json{{"Id", "r"}, {"CommunityRating", 6.5}}, QString());
    const AggregatedItem unrated = AggregatedItem::fromServer(Json{{"Id", "u"}}, QString());
    EXPECT_TRUE(byRating(rated, unrated));
    EXPECT_FALSE(byRating(unrated, rated));

    // Without library scope the collections row is one query and keeps the server's order.
    server.on("GET", "/Users/u1/Items").respond(Response::json(R"({"Items":[{"Id":"z","Name":"Zed"},{"Id":"a","Name":"Ann"}]})"));
    const HomeRow row = runTask(source->loadCollections(QStringLiteral("srv"), QStringLiteral("SortName"),
                                                        QStringLiteral("Ascending")));
    EXPECT_EQ(row.id, QStringLiteral("collections"));
    ASSERT_EQ(row.items.size(), 2u);
    EXPECT_EQ(row.items[0].id(), QStringLiteral("z"));
    EXPECT_EQ(row.totalCount, 2);
    EXPECT_EQ(server.lastRequest()->queryValue("IncludeItemTypes"), "BoxSet");
}

TEST_F(RowDataSourceTest, LibraryRowsBookFallbackAndSeriesInCollections)
{
    // A book library whose favourites query finds nothing: the query again without types,
    // keeping the requested kinds.
    server.onMatch([](const RecordedRequest& r) { return r.queryValue("IsFavorite") == "true" && r.queryValue("IncludeItemTypes"); })
        .respond(Response::json(R"({"Items":[],"TotalRecordCount":0})"));
    server.onMatch([](const RecordedRequest& r) { return r.queryValue("IsFavorite") == "true" && !r.queryValue("IncludeItemTypes"); })
        .respond(Response::json(R"({"Items":[{"Id":"b1","Type":"Book"},{"Id":"f","Type":"Folder"},{"Id":"b2","Type":"AudioBook"}]})"));
    HomeRow row = runTask(source->loadLibraryFavorites(QStringLiteral("books"), QStringLiteral("srv"),
                                                        QStringList{QStringLiteral("Book"), QStringLiteral("AudioBook")}));
    EXPECT_EQ(row.id, QStringLiteral("favorites_books"));
    ASSERT_EQ(row.items.size(), 2u);
    EXPECT_EQ(row.totalCount, 2);
    EXPECT_EQ(server.lastRequest()->queryValue("ExcludeItemTypes"), "Folder,CollectionFolder,UserView");

    // Two episodes of one series and the series itself collapse into one series card.
    const auto collapsed = RowDataSource::collapseEpisodesToSeries(
        {AggregatedItem::fromServer(Json::parse(R"({"Id":"e1","Type":"Episode","SeriesId":"s","SeriesName":"Show","SeriesPrimaryImageTag":"sp"})"), QStringLiteral("x")),
         AggregatedItem::fromServer(Json::parse(R"({"Id":"e2","Type":"Episode","SeriesId":"s"})"), QStringLiteral("x")),
         AggregatedItem::fromServer(Json::parse(R"({"Id":"s","Type":"Series"})"), QStringLiteral("x")),
         AggregatedItem::fromServer(Json::parse(R"({"Id":"m","Type":"Movie"})"), QStringLiteral("x"))},
        QStringLiteral("srv"));
    ASSERT_EQ(collapsed.size(), 2u);
    EXPECT_EQ(collapsed[0].rawData().dump(),
              R"({"Id":"s","Name":"Show","Type":"Series","ImageTags":{"Primary":"sp"},"BackdropImageTags":[]})");
    EXPECT_EQ(collapsed[0].serverId(), QStringLiteral("srv"));

    // A collection shown as episodes: a series of 250 episodes gives its first 100 by season and
    // episode, specials last; a series whose episodes are all blocked gives nothing.
    Json episodes = Json::array();
    for (int i = 249; i >= 0; --i)
        episodes.push_back({{"Id", "ep" + std::to_string(i)}, {"Type", "Episode"}, {"ParentIndexNumber", i < 5 ? 0 : 1 + i / 100},
                            {"IndexNumber", i}});
    server.on("GET", "/Shows/big/Episodes").respond(Response::json(Json{{"Items", episodes}}.dump()));
    server.on("GET", "/Shows/adult/Episodes").respond(Response::json(R"({"Items":[{"Id":"a1","Type":"Episode"}]})"));
    server.on("GET", "/Users/u1/Items").respond(Response::json(
        R"({"Items":[{"Id":"big","Type":"Series"},{"Id":"adult","Type":"Series","OfficialRating":"R"},{"Id":"film","Type":"Movie"}]})"));
    setBlockedRatingsSource([] { return QStringLiteral("R"); });
    row = runTask(source->loadCollectionRow(QStringLiteral("srv"), QStringLiteral("col"), QStringLiteral("collections_x"),
                                            true, QStringLiteral("SortName"), QStringLiteral("Ascending"),
                                            QStringLiteral("Box"), false));
    ASSERT_EQ(row.items.size(), 101u);
    EXPECT_EQ(row.items[0].id(), QStringLiteral("ep5"));
    EXPECT_EQ(row.items[99].id(), QStringLiteral("ep104"));
    EXPECT_EQ(row.items[100].id(), QStringLiteral("film"));
    EXPECT_EQ(row.totalCount, 101);

    // Plug-in sections never fail: an empty id or a custom list gives the empty row of its kind.
    row = runTask(source->loadDynamicSection(QStringLiteral("  "), false, HomeSectionPluginSource::playlists,
                                             QStringLiteral("pluginDynamic:playlists::Mix:"), QStringLiteral("Mix"),
                                             QStringLiteral("srv"), QStringLiteral("Mix")));
    EXPECT_EQ(row.rowType, HomeRowType::playlists);
    EXPECT_TRUE(row.items.empty());
    row = runTask(source->loadDynamicSection(std::nullopt, false, HomeSectionPluginSource::custom,
                                             QStringLiteral("pluginDynamic:custom:custom:Lists:"), std::nullopt,
                                             QStringLiteral("srv"), QStringLiteral("Lists")));
    EXPECT_EQ(row.rowType, HomeRowType::pluginDynamic);
    EXPECT_EQ(row.totalCount, 0);
}

TEST_F(RowDataSourceTest, GenresRowRetriesWithoutFieldsAndDressesEachGenre)
{
    server.on("GET", "/Genres")
        .respond(Response::status(400))
        .respond(Response::json(R"({"Items":[{"Id":"g1","Name":"Drama","MovieCount":3},
            {"Id":"g2","Name":"Empty","MovieCount":0,"SeriesCount":0},{"Id":"g3","Name":"Broken"},{"Name":"No id"}]})"));
    server.onMatch([](const RecordedRequest& r) { return r.queryValue("GenreIds") == "g1"; })
        .respond(Response::json(R"({"Items":[{"Id":"m1","ImageTags":{"Primary":"p1"}}],"TotalRecordCount":7})"));
    server.onMatch([](const RecordedRequest& r) { return r.queryValue("GenreIds") == "g3"; })
        .respond(Response::status(500));
    const HomeRow row = runTask(source->loadGenres(QStringLiteral("srv"), QStringList{QStringLiteral("Movie"), QStringLiteral("Series")},
                                                   QStringLiteral("SortName"), QStringLiteral("Ascending")));
    EXPECT_EQ(row.id, QStringLiteral("genres"));
    EXPECT_EQ(row.title, QStringLiteral("Genres"));
    ASSERT_EQ(row.items.size(), 1u);
    const Json& genre = row.items[0].rawData();
    EXPECT_EQ(genre["ChildCount"], 7);
    EXPECT_EQ(genre["PrimaryImageItemId"], "m1");
    EXPECT_EQ(genre["PrimaryImageTag"], "p1");
    EXPECT_EQ(row.totalCount, 1);
    std::vector<RecordedRequest> genreCalls;
    for (const auto& r : server.requests())
        if (r.path == "/Genres")
            genreCalls.push_back(r);
    ASSERT_EQ(genreCalls.size(), 2u);
    EXPECT_EQ(genreCalls[0].queryValue("Fields"), "ItemCounts,PrimaryImageAspectRatio");
    EXPECT_FALSE(genreCalls[1].queryValue("Fields"));
}

TEST_F(RowDataSourceTest, StudiosRowPicksTheSelectedStudiosPageByPage)
{
    // Like the server: pages by StartIndex and Limit, in its own order (it has no sorting).
    Json all = Json::array();
    for (int i = 0; i < 400; ++i)
        all.push_back({{"Id", "st" + std::to_string(i)}, {"Name", "Studio " + std::to_string(i)}});
    all.push_back({{"Id", "late"}, {"Name", "Late"}});
    server.on("GET", "/Studios").handle([all](const RecordedRequest& r) {
        const std::size_t start = std::stoul(r.queryValue("StartIndex").value_or("0"));
        const std::size_t limit = std::stoul(r.queryValue("Limit").value_or("100000"));
        Json page = Json::array();
        for (std::size_t i = start; i < all.size() && i < start + limit; ++i)
            page.push_back(all[i]);
        return Response::json(Json{{"Items", page}, {"TotalRecordCount", all.size()}}.dump());
    });
    const HomeRow unsorted = runTask(source->loadStudios(QStringLiteral("srv"), QStringLiteral(" late , st7,,nowhere"),
                                                         QString(), QString(), QStringLiteral("My studios")));
    ASSERT_EQ(unsorted.items.size(), 2u);
    EXPECT_EQ(unsorted.items[0].id(), QStringLiteral("st7"));
    EXPECT_EQ(unsorted.items[1].id(), QStringLiteral("late"));
    EXPECT_EQ(unsorted.totalCount, 2);
    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.requests()[0].queryValue("Limit"), "200");
    EXPECT_EQ(server.requests()[2].queryValue("StartIndex"), "400");

    // An asked order is applied here: "Late" sorts first and is found on the first page.
    server.clearRequests();
    const HomeRow row = runTask(source->loadStudios(QStringLiteral("srv"), QStringLiteral(" late , st7,,nowhere"),
                                                    QStringLiteral("SortName"), QStringLiteral("Ascending"),
                                                    QStringLiteral("My studios")));
    ASSERT_EQ(row.items.size(), 2u);
    EXPECT_EQ(row.items[0].id(), QStringLiteral("late"));
    EXPECT_EQ(row.items[1].id(), QStringLiteral("st7"));
    EXPECT_FALSE(server.requests()[0].queryValue("SortBy"));
}

TEST(RowIdentifiers, StableIdsFavouriteFiltersAndAudioSorts)
{
    auto parsed = RowDataSource::parseStableId(QStringLiteral("pluginDynamic:genres:srv1:Top Genres:a:b"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->source, HomeSectionPluginSource::genres);
    EXPECT_EQ(parsed->serverPart, QStringLiteral("srv1:Top Genres"));
    EXPECT_EQ(parsed->value, QStringLiteral("b"));
    parsed = RowDataSource::parseStableId(QStringLiteral("pluginDynamic:playlists::Mix:pl9"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->source, HomeSectionPluginSource::playlists);
    EXPECT_EQ(parsed->serverPart, QString());
    EXPECT_EQ(parsed->value, QStringLiteral("pl9"));
    parsed = RowDataSource::parseStableId(QStringLiteral("pluginDynamic:weird:s:sec:v"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->source, HomeSectionPluginSource::collections);
    for (const char* bad : {"collections", "pluginDynamic:", "pluginDynamic:a", "pluginDynamic::x",
                            "pluginDynamic:nocolon:x"})
        EXPECT_FALSE(RowDataSource::parseStableId(QString::fromLatin1(bad))) << bad;

    struct Fav {
        const char* id;
        FavoriteTypeFilter filter;
        const char* type;
    };
    for (const Fav& f : {Fav{"favorites_movies", FavoriteTypeFilter::movie, "Movie"},
                         Fav{"favorites_artists", FavoriteTypeFilter::musicArtist, "MusicArtist"},
                         Fav{"favorites_songs", FavoriteTypeFilter::audio, "Audio"},
                         Fav{"favorites_collections", FavoriteTypeFilter::collection, "BoxSet"},
                         Fav{"favorites_other", FavoriteTypeFilter::all, nullptr}}) {
        EXPECT_EQ(favoriteTypeFilterFromRowId(QString::fromLatin1(f.id)), f.filter) << f.id;
        const auto types = favoriteTypeFilterItemTypes(f.filter);
        EXPECT_EQ(types.has_value(), f.type != nullptr);
        if (types) {
            EXPECT_EQ(*types, QStringList{QString::fromLatin1(f.type)});
        }
    }
    EXPECT_EQ(favoriteTypeFilterText(FavoriteTypeFilter::musicVideo), QStringLiteral("FavoriteTypeFilter.musicVideo"));
    EXPECT_EQ(homeRowTypeText(HomeRowType::liveTvFavorites), QStringLiteral("HomeRowType.liveTvFavorites"));

    using P = std::pair<QString, QString>;
    EXPECT_EQ(RowDataSource::resolveAudioSort(QStringLiteral("release_year"), QStringLiteral("MusicAlbum")),
              (P{QStringLiteral("ProductionYear,SortName"), QStringLiteral("Descending")}));
    EXPECT_EQ(RowDataSource::resolveAudioSort(QStringLiteral("release_year"), QStringLiteral("Playlist")),
              (P{QStringLiteral("SortName"), QStringLiteral("Ascending")}));
    EXPECT_EQ(RowDataSource::resolveAudioSort(QStringLiteral("date_added"), QStringLiteral("Playlist")),
              (P{QStringLiteral("DateCreated"), QStringLiteral("Descending")}));
    EXPECT_TRUE(isMergedTypeRowId(QStringLiteral("mergedtype_latest_movies")));
}

TEST_F(RowDataSourceTest, PagingByRowTypeAndIdentifier)
{
    auto held = [](int n, std::int64_t total, QString id, HomeRowType type) {
        HomeRow row = HomeRow::empty(id, QStringLiteral("t"), type);
        for (int i = 0; i < n; ++i)
            row.items.push_back(AggregatedItem::fromServer(Json{{"Id", "h" + std::to_string(i)}}, QStringLiteral("s")));
        row.totalCount = total;
        return row;
    };
    // Rows stop at 100 items, or once they hold their total: no request.
    auto page = runTask(source->loadMore(100, held(100, 500, QStringLiteral("favorites_movies"), HomeRowType::favorites),
                                         QStringLiteral("s")));
    EXPECT_EQ(page.items.size(), 100u);
    page = runTask(source->loadMore(15, held(15, 15, QStringLiteral("favorites_movies"), HomeRowType::favorites),
                                    QStringLiteral("s")));
    EXPECT_TRUE(server.requests().empty());

    // A page is appended; without "TotalRecordCount" the total becomes what is held.
    server.on("GET", "/Users/u1/Items").respond(Response::json(items({"n1", "n2"})));
    page = runTask(source->loadMore(15, held(15, 60, QStringLiteral("favorites_movies"), HomeRowType::favorites),
                                    QStringLiteral("s")));
    EXPECT_EQ(page.items.size(), 17u);
    EXPECT_EQ(page.items[15].id(), QStringLiteral("n1"));
    EXPECT_EQ(page.totalCount, 17);
    auto last = *server.lastRequest();
    EXPECT_EQ(last.queryValue("IsFavorite"), "true");
    EXPECT_EQ(last.queryValue("IncludeItemTypes"), "Movie");
    EXPECT_EQ(last.queryValue("StartIndex"), "15");
    EXPECT_EQ(last.queryValue("Limit"), "15");
    EXPECT_EQ(last.queryValue("SortBy"), "SortName");

    // Type words of library rows: musicartist pages MusicArtist, audiobook is sent as Audiobook.
    server.on("GET", "/Users/u1/Items").respond(Response::json(items({"n3"}, 90)));
    page = runTask(source->loadMore(1, held(1, 90, QStringLiteral("musicartist_lib7"), HomeRowType::latestMedia),
                                    QStringLiteral("s")));
    EXPECT_EQ(page.totalCount, 90);
    last = *server.lastRequest();
    EXPECT_EQ(last.queryValue("IncludeItemTypes"), "MusicArtist");
    EXPECT_EQ(last.queryValue("ParentId"), "lib7");
    runTask(source->loadMore(1, held(1, 90, QStringLiteral("audiobook_lib8"), HomeRowType::latestMedia), QStringLiteral("s")));
    EXPECT_EQ(server.lastRequest()->queryValue("IncludeItemTypes"), "Audiobook");
    runTask(source->loadMore(1, held(1, 90, QStringLiteral("lastPlayed_lib9"), HomeRowType::latestMedia), QStringLiteral("s")));
    last = *server.lastRequest();
    EXPECT_EQ(last.queryValue("Filters"), "IsPlayed");
    EXPECT_EQ(last.queryValue("SortBy"), "DatePlayed");

    // Audio playlist rows raise the start index to the next multiple of 15.
    server.clearRequests();
    runTask(source->loadMore(14, held(14, 90, QStringLiteral("audioPlaylists"), HomeRowType::audioPlaylists),
                             QStringLiteral("s")));
    EXPECT_EQ(server.lastRequest()->queryValue("StartIndex"), "15");
    runTask(source->loadMore(30, held(30, 90, QStringLiteral("audioPlaylists"), HomeRowType::audioPlaylists),
                             QStringLiteral("s")));
    EXPECT_EQ(server.requests().back().queryValue("StartIndex"), "30");

    // A latest row is fetched again, larger; when nothing newer came the total drops to its length.
    server.clearRequests();
    server.on("GET", "/Users/u1/Items/Latest").respond(Response::json(Json::array({{{"Id", "l1"}}, {{"Id", "l2"}}}).dump()));
    page = runTask(source->loadMore(2, held(2, 100, QStringLiteral("latest_libA"), HomeRowType::latestMedia),
                                    QStringLiteral("s")));
    EXPECT_EQ(page.items.size(), 2u);
    EXPECT_EQ(page.items[0].id(), QStringLiteral("l1"));
    EXPECT_EQ(page.totalCount, 2);
    EXPECT_EQ(server.lastRequest()->queryValue("Limit"), "17");
    EXPECT_EQ(server.lastRequest()->queryValue("ParentId"), "libA");

    // Recommendation rows page from the shared cache; rows of other types do not page.
    std::vector<AggregatedItem> scored;
    for (int i = 0; i < 40; ++i)
        scored.push_back(AggregatedItem::fromServer(Json{{"Id", "r" + std::to_string(i)}}, QStringLiteral("s")));
    RowDataSource::setScoredRecommendations(QStringLiteral("sinceYouWatched_x"), scored);
    server.clearRequests();
    page = runTask(source->loadMore(15, held(15, 40, QStringLiteral("sinceYouWatched_x"), HomeRowType::latestMedia),
                                    QStringLiteral("s")));
    EXPECT_EQ(page.items.size(), 30u);
    EXPECT_EQ(page.totalCount, 40);
    RowDataSource::clearRecommendationCache();
    page = runTask(source->loadMore(15, held(15, 40, QStringLiteral("sinceYouWatched_x"), HomeRowType::latestMedia),
                                    QStringLiteral("s")));
    EXPECT_EQ(page.items.size(), 15u);
    page = runTask(source->loadMore(1, held(1, 40, QStringLiteral("mergedtype_latest_movies"), HomeRowType::latestMedia),
                                    QStringLiteral("s")));
    page = runTask(source->loadMore(1, held(1, 40, QStringLiteral("onNow"), HomeRowType::liveTvOnNow), QStringLiteral("s")));
    EXPECT_EQ(page.items.size(), 1u);
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST(RowTitlesCatalogue, TitlesComeFromTheCatalogueWithEnglishForMissingKeys)
{
    const RowTitles titles;
    EXPECT_EQ(titles.text(QStringLiteral("lastPlayed"), QStringLiteral("Last Played")), QStringLiteral("Last played"));
    EXPECT_EQ(titles.text(QStringLiteral("latestLibraryName"), QStringLiteral("Recently Added %1"), QStringLiteral("Films")),
              QStringLiteral("Recently Added Films"));
    EXPECT_EQ(titles.text(QStringLiteral("genres"), QStringLiteral("Genres")), QStringLiteral("Genres"));
    const RowTitles fixed([](const QString& key, const QString&, const QString&) { return key; });
    EXPECT_EQ(fixed.text(QStringLiteral("nextUp"), QStringLiteral("Next Up")), QStringLiteral("nextUp"));
}

} // namespace
} // namespace orvane

// Row shaping, parental filtering, user views and library scope: the pure rules over hand-made
// items, and the views, scope and gate against a loopback fake Jellyfin server.
#include <gtest/gtest.h>

#include "app/data/repositories/user_views_repository.h"
#include "app/data/services/blocked_content_gate.h"
#include "app/data/services/library_scope_service.h"
#include "app/data/utils/blocked_ratings.h"
#include "app/data/utils/bounded_concurrency.h"
#include "app/data/utils/genre_browse_utils.h"
#include "app/data/utils/latest_media_row_normalizer.h"
#include "app/data/utils/library_utils.h"
#include "app/data/utils/next_up_enrichment.h"
#include "app/data/utils/playlist_utils.h"
#include "server_core/api/image_api.h"
#include "app/data/tests/signed_in_client.h"

#include <QCoroTimer>
#include <QTimer>

#include <numeric>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

using namespace testing;

AggregatedItem rec(const char* json, const char* server = "srv")
{
    return AggregatedItem::fromServer(Json::parse(json), QString::fromLatin1(server));
}

QStringList ids(const std::vector<AggregatedItem>& items)
{
    QStringList out;
    for (const auto& i : items)
        out << i.id();
    return out;
}

TEST(LatestRows, EpisodesCollapseIntoSeriesCardsInFirstSeenOrder)
{
    const std::vector<AggregatedItem> items = {
        rec(R"({"Id":"e1","Type":"Episode","SeriesId":"s1","SeriesName":"One","IndexNumber":1,"ParentIndexNumber":1,
               "SeriesPrimaryImageTag":"sp","ParentThumbItemId":"s1","ParentThumbImageTag":"th",
               "ParentBackdropItemId":"s1","ParentBackdropImageTags":["b1"],"BackdropImageTags":["eb"],
               "ImageTags":{"Primary":"ep","Logo":"lg"}})"),
        rec(R"({"Id":"e2","Type":"Episode","SeriesId":"s2","SeriesName":"Two"})"),
        rec(R"({"Id":"e3","Type":"Episode","SeriesId":"s1","SeriesName":"One"})"),
        rec(R"({"Id":"se","Type":"Season","SeriesId":"s3","SeriesName":"Three","ParentPrimaryImageTag":"pp"})"),
        rec(R"({"Id":"e4","Type":"Episode","SeriesId":"s4","SeriesName":"   "})"),
    };
    const auto collapsed = normalizeLatestMediaItems(items, 10, QStringLiteral("TVShows"));
    EXPECT_EQ(ids(collapsed), (QStringList{"s1", "s2", "s3", "e4"}));
    const Json& card = collapsed[0].rawData();
    EXPECT_EQ(card["Type"], "Series");
    EXPECT_EQ(card["Name"], "One");
    EXPECT_EQ(card.count("IndexNumber"), 0u);
    EXPECT_EQ(card["ImageTags"].dump(), R"({"Primary":"sp","Logo":"lg","Thumb":"th"})");
    EXPECT_EQ(card["PrimaryImageTag"], "sp");
    EXPECT_EQ(card["PrimaryImageItemId"], "s1");
    EXPECT_EQ(card["BackdropImageTags"].dump(), R"(["b1"])");
    EXPECT_EQ(collapsed[0].serverId(), QStringLiteral("srv"));
    // A season card falls back to the season's parent primary; an episode card without one has
    // no primary at all but still points its image item at the series.
    EXPECT_EQ(collapsed[2].rawData()["ImageTags"]["Primary"], "pp");
    EXPECT_EQ(collapsed[1].rawData()["ImageTags"].count("Primary"), 0u);
    EXPECT_EQ(collapsed[1].rawData()["PrimaryImageItemId"], "s2");
    EXPECT_EQ(collapsed[1].rawData().count("BackdropImageTags"), 0u);
    // The source items are untouched.
    EXPECT_EQ(items[0].type(), QStringLiteral("Episode"));

    EXPECT_EQ(ids(normalizeLatestMediaItems(items, 1, QStringLiteral("tvshows"))), QStringList{"s1"});
    // Without a collection type one episode among films collapses; duplicate films keep the first.
    const std::vector<AggregatedItem> mixed = {rec(R"({"Id":"m1","Type":"Movie","Name":"a"})"),
                                               rec(R"({"Id":"e9","Type":"Episode","SeriesId":"s9","SeriesName":"N"})"),
                                               rec(R"({"Id":"m1","Type":"Movie","Name":"b"})")};
    const auto out = normalizeLatestMediaItems(mixed, 10);
    EXPECT_EQ(ids(out), (QStringList{"m1", "s9"}));
    EXPECT_EQ(out[0].name(), QStringLiteral("a"));
    EXPECT_EQ(ids(normalizeLatestMediaItems(mixed, 10, QStringLiteral("movies"))), (QStringList{"m1", "e9", "m1"}));

    int asked = 0;
    auto season = [&] {
        ++asked;
        return RecentlyReleasedSeriesType::season;
    };
    EXPECT_EQ(recentlyReleasedItemTypesFor(QStringLiteral("TVShows"), season), QStringList{"Season"});
    EXPECT_EQ(recentlyReleasedItemTypesFor(QStringLiteral("movies"), season), QStringList{"Movie"});
    EXPECT_EQ(recentlyReleasedItemTypesFor(QStringLiteral("audiobooks"), season), (QStringList{"AudioBook", "Audio"}));
    EXPECT_EQ(recentlyReleasedItemTypesFor(QStringLiteral("homevideos"), season), std::nullopt);
    EXPECT_EQ(asked, 1);
}

TEST(GenreRules, CountsTypesAndBorrowedArtwork)
{
    const QStringList filmsAndSeries{QStringLiteral("Movie"), QStringLiteral("Series")};
    EXPECT_FALSE(mayHaveBrowsableItems(Json{{"MovieCount", 0}, {"SeriesCount", 0}}, filmsAndSeries));
    EXPECT_TRUE(mayHaveBrowsableItems(Json{{"Name", "x"}}, filmsAndSeries));
    EXPECT_EQ(browsableGenreCount(Json{{"ChildCount", 5}}, filmsAndSeries), 5);
    EXPECT_EQ(browsableGenreCount(Json{{"MovieCount", "3"}, {"SeriesCount", 2.9}, {"ChildCount", 50}}, filmsAndSeries), 5);
    EXPECT_EQ(normalizeBrowsableGenreItemTypes(QStringList{"Series", " Movie ", "Book", "Series"}),
              (QStringList{"Movie", "Series"}));
    EXPECT_EQ(normalizeBrowsableGenreItemTypes(std::nullopt), (QStringList{"Movie", "Series", "Audio", "MusicAlbum"}));

    const Json backdropSource = {{"Id", "b"}, {"ImageTags", {{"Thumb", "bt"}}}, {"BackdropImageTags", {"", "bb", 3}}};
    const Json merged = mergeGenreWithRepresentativeItem(
        Json{{"Id", "g"}, {"Name", "Drama"}}, 12, Json{{"Id", 5}, {"ImageTags", {{"Primary", "rp"}}}}, &backdropSource);
    EXPECT_EQ(merged.dump(),
              R"({"Id":"g","Name":"Drama","ChildCount":12,"PrimaryImageItemId":"5","PrimaryImageTag":"rp",)"
              R"("ParentThumbItemId":"b","ParentThumbImageTag":"bt","ParentBackdropItemId":"b","ParentBackdropImageTags":["bb"]})");
}

TEST(BoundedConcurrency, NeverMoreThanTheLimitPendingAndResultsInInputOrder)
{
    int pending = 0;
    int peak = 0;
    std::vector<int> input(10);
    std::iota(input.begin(), input.end(), 0);
    auto mapper = [&](const int& n) -> QCoro::Task<int> {
        ++pending;
        peak = std::max(peak, pending);
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(std::chrono::milliseconds((10 - n) % 4));
        co_await timer;
        --pending;
        co_return n * n;
    };
    const auto out = runTask(mapBounded<int, int>(input, 3, mapper));
    EXPECT_EQ(peak, 3);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[i], i * i);

    auto failing = [](const int& n) -> QCoro::Task<int> {
        if (n == 4)
            throw std::runtime_error("four");
        co_return n;
    };
    EXPECT_EQ(messageOf(failureOf(mapBounded<int, int>(input, 6, failing))), "four");
}

TEST(BlockedRatings, FiltersFollowTheBlockList)
{
    std::vector<AggregatedItem> items = {rec(R"({"Id":"pg","OfficialRating":"PG"})"),
                                         rec(R"({"Id":"ma","OfficialRating":" TV-MA "})"),
                                         rec(R"({"Id":"none"})")};
    setBlockedRatingsSource({});
    EXPECT_EQ(ids(withoutBlockedItems(items)), (QStringList{"pg", "ma", "none"}));
    QString list = QStringLiteral("R");
    setBlockedRatingsSource([&] { return list; });
    EXPECT_EQ(ids(withoutBlockedItems(items)), (QStringList{"pg", "none"}));
    EXPECT_EQ(ids(withoutUnratedOrBlockedItems(items)), QStringList{"pg"});
    EXPECT_EQ(ids(withoutBlockedItems(items, QStringLiteral("R"))), QStringList{"pg"});
    list = QString();
    EXPECT_EQ(withoutUnratedOrBlockedItems(items).size(), 3u);
    setBlockedRatingsSource({});
}

class ServerSideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.setDefaultResponse(Response::json(R"({"Items":[],"TotalRecordCount":0})"));
        client = signedInJellyfin(server);
    }
    void TearDown() override { setBlockedRatingsSource({}); }
    std::size_t count(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& r : server.requests())
            n += r.path == path;
        return n;
    }

    FakeHttpServer server;
    std::shared_ptr<JellyfinMediaServerClient> client;
};

const char* kViews = R"({"Items":[
    {"Id":"movies1","Name":"Films","CollectionType":"movies"},
    {"Id":"tv1","Name":"Shows","CollectionType":"tvshows"},
    {"Id":"mixed","Name":"Home videos"},
    {"Id":"music1","Name":"Music","CollectionType":"music"},
    {"Id":"hidden1","Name":"Old films","CollectionType":"movies"}],"TotalRecordCount":5})";

TEST_F(ServerSideTest, UserViewsShareRequestsAndHonourExclusions)
{
    server.on("GET", "/UserViews").respond(Response::json(kViews));
    server.on("GET", "/Users/Me").respond(Response::json(
        R"({"Id":"u1","Configuration":{"MyMediaExcludes":["hidden1"]},
            "Policy":{"EnableAllFolders":false,"EnabledFolders":["movies1","tv1","mixed","hidden1",""],"BlockedMediaFolders":["tv1"]}})"));
    auto views = std::make_shared<UserViewsRepository>(client);
    std::vector<AggregatedLibrary> a;
    std::vector<AggregatedLibrary> b;
    auto both = [&]() -> QCoro::Task<void> {
        SharedRequest<std::vector<AggregatedLibrary>> first(views->getUserViews());
        SharedRequest<std::vector<AggregatedLibrary>> second(views->getUserViews());
        a = co_await first.wait();
        b = co_await second.wait();
    };
    runTask(both());
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(b.size(), 4u);
    EXPECT_EQ(count("/Users/Me"), 1u);
    EXPECT_EQ(count("/UserViews"), 1u);
    EXPECT_EQ(server.requests()[1].queryValue("includeHidden"), "true");

    LibraryScopeService scope(client, views);
    const auto visible = runTask(scope.visibleLibraryIds(QStringList{QStringLiteral("Movie"), QStringLiteral("Series")}));
    ASSERT_TRUE(visible);
    // Films and the mixed folder: the TV library is blocked by policy, music is another kind.
    EXPECT_EQ(*visible, (QStringList{"movies1", "mixed"}));
    const auto permitted = runTask(scope.permittedLibraryIds());
    ASSERT_TRUE(permitted);
    EXPECT_EQ(*permitted, (QSet<QString>{"movies1", "mixed", "hidden1"}));

    const Json response = runTask(views->getVisibleViewsResponse());
    EXPECT_EQ(response["Items"].size(), 4u);
    EXPECT_EQ(response["TotalRecordCount"], 5);

    int notified = 0;
    QObject::connect(views.get(), &UserViewsRepository::viewsInvalidated, [&] { ++notified; });
    server.on("POST", "/Users/Configuration").respond(Response::status(500));
    UserConfiguration config;
    EXPECT_EQ(statusOf(failureOf(views->updateUserConfiguration(config))), 500);
    EXPECT_EQ(notified, 0);
    server.on("POST", "/Users/Configuration").respond(Response::status(204));
    runTask(views->updateUserConfiguration(config));
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(runTask(views->getMyMediaExcludes()).isEmpty());
}

TEST_F(ServerSideTest, FailedConfigurationMeansPlainViewsAndNoScoping)
{
    server.on("GET", "/UserViews").respond(Response::json(kViews));
    server.on("GET", "/Users/Me").respond(Response::status(500));
    auto views = std::make_shared<UserViewsRepository>(client);
    EXPECT_EQ(runTask(views->getUserViews()).size(), 5u);
    EXPECT_FALSE(server.lastRequest()->queryValue("includeHidden"));
    EXPECT_TRUE(runTask(views->getMyMediaExcludes()).isEmpty());
    LibraryScopeService scope(client, views);
    EXPECT_FALSE(runTask(scope.visibleLibraryIds(QStringList{QStringLiteral("Movie")})));
    // A failed user lookup means every library, and is not asked again.
    EXPECT_FALSE(runTask(scope.permittedLibraryIds()));
    const auto asked = count("/Users/Me");
    EXPECT_FALSE(runTask(scope.permittedLibraryIds()));
    EXPECT_EQ(count("/Users/Me"), asked);
}

TEST_F(ServerSideTest, GateLooksUpTheSeriesOnceAndRemembersBlockedSeries)
{
    server.on("GET", "/Users/u1/Items/ser1").respond(Response::json(R"({"Id":"ser1","Type":"Series","OfficialRating":"R"})"));
    QString blockList = QStringLiteral("R");
    setBlockedRatingsSource([&] { return blockList; });
    QString remembered;
    RememberedSeriesStore store{[&] { return remembered; },
                                [&](QString value) -> QCoro::Task<void> {
                                    remembered = value;
                                    co_return;
                                }};
    BlockedContentGate gate(client, store);
    const AggregatedItem episode = rec(R"({"Id":"ep","Type":"Episode","SeriesId":"ser1"})");

    std::vector<bool> verdicts;
    auto ten = [&]() -> QCoro::Task<void> {
        std::vector<std::shared_ptr<SharedRequest<bool>>> calls;
        for (int i = 0; i < 10; ++i)
            calls.push_back(std::make_shared<SharedRequest<bool>>(gate.isBlocked(episode)));
        for (auto& call : calls)
            verdicts.push_back(co_await call->wait());
    };
    runTask(ten());
    EXPECT_EQ(std::count(verdicts.begin(), verdicts.end(), true), 10);
    EXPECT_EQ(count("/Users/u1/Items/ser1"), 1u);
    EXPECT_EQ(remembered, QStringLiteral("ser1"));
    EXPECT_TRUE(gate.isBlockedNow(episode));
    EXPECT_FALSE(gate.isBlockedNow(rec(R"({"Id":"x","OfficialRating":"PG","SeriesId":"ser1"})")));

    // The remembered set wins over a cached allowed rating, and survives a failed lookup.
    gate.observe(rec(R"({"Id":"ser1","Type":"Series","OfficialRating":"PG"})"));
    EXPECT_TRUE(gate.isBlockedNow(episode));
    server.on("GET", "/Users/u1/Items/ser2").respond(Response::status(503));
    BlockedContentGate fresh(client, store);
    remembered = QStringLiteral("ser2");
    EXPECT_TRUE(runTask(fresh.isBlocked(rec(R"({"Id":"e","SeriesId":"ser2"})"))));
    EXPECT_FALSE(runTask(fresh.isBlocked(rec(R"({"Id":"e","SeriesId":"ser3"})"))));

    // Unblocking the rating: the next successful lookup takes the series out of the set.
    blockList = QString();
    remembered = QStringLiteral("ser1");
    BlockedContentGate later(client, store);
    EXPECT_FALSE(runTask(later.isBlocked(episode)));
    EXPECT_EQ(remembered, QString());
}

TEST_F(ServerSideTest, NextUpEpisodesTakeTheRecencyOfTheirSeries)
{
    server.onMatch([](const RecordedRequest& r) { return r.queryValue("Filters") == "IsPlayed"; })
        .respond(Response::json(R"({"Items":[
            {"SeriesId":"s1","UserData":{"LastPlayedDate":"2024-05-02T08:00:00.0000000Z"}},
            {"SeriesId":"s1","UserData":{"LastPlayedDate":"2024-04-01T08:00:00Z"}}]})"));
    server.onMatch([](const RecordedRequest& r) { return r.queryValue("Ids") == "s2"; })
        .respond(Response::json(R"({"Items":[{"Id":"s2","UserData":{"LastPlayedDate":"2024-01-01T00:00:00Z"}}]})"));
    std::vector<AggregatedItem> items = {
        rec(R"({"Id":"e1","SeriesId":"s1","DateCreated":"2024-03-01T00:00:00Z","UserData":{"Played":false}})"),
        rec(R"({"Id":"e2","SeriesId":"s2","DateCreated":"2024-02-10T12:30:00.5Z"})"),
        rec(R"({"Id":"m","Name":"no series"})")};
    auto pending = std::make_shared<SharedRequest<std::optional<SeriesLastPlayed>>>(fetchSeriesLastPlayed(client));
    const auto out = runTask(enrichNextUpItemsWithSeriesLastPlayed(items, client, pending));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].rawData()["UserData"].dump(), R"({"Played":false,"LastPlayedDate":"2024-05-02T08:00:00.000Z"})");
    // Added after its series was last played: the episode's own date.
    EXPECT_EQ(out[1].rawData()["UserData"]["LastPlayedDate"], "2024-02-10T12:30:00.500Z");
    EXPECT_EQ(out[2].rawData().count("UserData"), 0u);
    EXPECT_EQ(items[0].rawData()["UserData"].count("LastPlayedDate"), 0u);
}

TEST_F(ServerSideTest, PlaylistCategoriesFromTheirEntries)
{
    server.on("GET", "/Playlists/mv/Items").respond(Response::json(R"({"Items":[{"Type":"MusicVideo"},{"Type":"Audio"}]})"));
    server.on("GET", "/Playlists/films/Items").respond(Response::json(R"({"Items":[{"Type":"Movie"},{"Type":"Episode"}]})"));
    server.on("GET", "/Playlists/mixed/Items").respond(Response::json(R"({"Items":[{"Type":"Movie"},{"Type":"Audio"}]})"));
    server.on("GET", "/Playlists/broken/Items").respond(Response::status(500));
    struct Case {
        const char* json;
        const char* category;
    };
    for (const Case& c : {Case{R"({"Id":"mv","Type":"Playlist","ChildCount":2})", "MusicVideo"},
                          Case{R"({"Id":"films","Type":"Playlist","ChildCount":2})", "Video"},
                          Case{R"({"Id":"mixed","Type":"Playlist","RecursiveItemCount":2})", "Mixed"},
                          Case{R"({"Id":"broken","Type":"Playlist","ChildCount":2,"MediaType":"Audio"})", "Audio"},
                          Case{R"({"Id":"empty","Type":"Playlist","ChildCount":0})", "Mixed"},
                          Case{R"({"Id":"x","Type":"Episode"})", "Video"}})
        EXPECT_EQ(runTask(resolvePlaylistCategory(client, rec(c.json), false)), QString::fromLatin1(c.category)) << c.json;

    const auto kept = runTask(filterBrowsablePlaylists(
        client, {rec(R"({"Id":"films","Type":"Playlist","ChildCount":2})"), rec(R"({"Id":"movie","Type":"Movie"})"),
                 rec(R"({"Id":"broken","Type":"Playlist","ChildCount":2,"MediaType":"Audio"})"),
                 rec(R"({"Id":"unknown","Type":"Playlist"})")}));
    EXPECT_EQ(ids(kept), (QStringList{"films", "movie"}));
    EXPECT_EQ(ids(runTask(filterBrowsablePlaylists(client, {rec(R"({"Id":"broken","Type":"Playlist","ChildCount":2,"MediaType":"Audio"})")},
                                                   QStringLiteral("Audio")))),
              QStringList{"broken"});
}

TEST_F(ServerSideTest, GenreTileArtwork)
{
    ImageApi& images = client->imageApi();
    const GenreArtwork landscape =
        resolveGenreOwnArtwork(Json{{"Id", "g"}, {"PrimaryImageTag", "p"}, {"PrimaryImageAspectRatio", 1.78}}, images, 400);
    EXPECT_FALSE(landscape.hasOwnArtwork);
    EXPECT_FALSE(landscape.image);
    const GenreArtwork portrait = resolveGenreOwnArtwork(
        Json{{"Id", "g"}, {"PrimaryImageTag", "p"}, {"PrimaryImageAspectRatio", 0.67}, {"BackdropImageTags", {"b"}}}, images, 400);
    EXPECT_TRUE(portrait.hasOwnArtwork);
    EXPECT_EQ(portrait.image, images.getPrimaryImageUrl(QStringLiteral("g"), 400, std::nullopt, QStringLiteral("p")));
    EXPECT_EQ(portrait.backdrop, images.getBackdropImageUrl(QStringLiteral("g"), 960, 0, QStringLiteral("b")));

    const std::vector<Json> items = {Json{{"Id", "a"}, {"BackdropImageTags", {"ba"}}},
                                     Json{{"Id", "b"}, {"BackdropImageTags", {"bb"}}},
                                     Json{{"Id", "c"}, {"PrimaryImageTag", "pc"}}};
    EXPECT_EQ(resolveGenreFallbackArtwork({}, images, items, 300).sourceItemId, QStringLiteral("a"));
    const GenreArtwork second = resolveGenreFallbackArtwork({QStringLiteral("a")}, images, items, 300);
    EXPECT_EQ(second.sourceItemId, QStringLiteral("b"));
    EXPECT_EQ(second.backdrop, images.getBackdropImageUrl(QStringLiteral("a"), 960, 0, QStringLiteral("ba")));
    const GenreArtwork single = resolveGenreFallbackArtwork({}, images, {items[0]}, 300);
    EXPECT_EQ(single.backdrop, images.getBackdropImageUrl(QStringLiteral("a"), 960, 0, QStringLiteral("ba")));
}

TEST(LibraryUtils, AlphabetBucketsAndBadges)
{
    EXPECT_EQ(alphabetBucketOf(rec(R"({"Name":"\u00c9cole"})")), QStringLiteral("E"));
    EXPECT_EQ(alphabetBucketOf(rec(R"({"Name":"zebra","SortName":"9 lives"})")), QStringLiteral("#"));
    EXPECT_TRUE(matchesAlphabetBucket(rec(R"({"Name":"The End"})"), QStringLiteral("th")));
    EXPECT_FALSE(matchesAlphabetBucket(rec(R"({"Name":"  "})"), QStringLiteral("#")));
    const std::vector<AggregatedItem> films = {rec(R"({"SeerrMediaType":"movie"})"), rec(R"({"SeerrMediaType":"MOVIE"})")};
    EXPECT_FALSE(showsMediaTypeBadges(MediaTypeBadgeBehavior::mixedRowsOnly, films));
    EXPECT_TRUE(showsMediaTypeBadges(MediaTypeBadgeBehavior::mixedRowsOnly,
                                     {films[0], rec(R"({"SeerrMediaType":"tv"})")}));
    EXPECT_TRUE(showsMediaTypeBadges(MediaTypeBadgeBehavior::always, {}));
    EXPECT_TRUE(hasPlaylistEntryId(rec(R"({"PlaylistItemId":17})")));
    EXPECT_FALSE(hasPlaylistEntryId(rec(R"({"PlaylistItemId":""})")));
}

} // namespace
} // namespace orvane

// "Volver a ver" and the "Porque viste" rows against a loopback fake Jellyfin server: which
// watched titles seed the rows, episodes standing for their series, server recommendations
// filtered by watched state and rating, the stored complete list, and which series and
// collections count as fully watched.
#include <gtest/gtest.h>

#include "app/data/services/row_data_source.h"
#include "app/data/tests/signed_in_client.h"
#include "app/data/tests/preference_fixture.h"

#include <clock/virtual_clock.h>

#include <nlohmann/json.hpp>


namespace orvane {
namespace {

using namespace testing;

class WatchedRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RowDataSource::clearRecommendationCache();
        server.setDefaultResponse(Response::json(R"({"Items":[],"TotalRecordCount":0})"));
        client = signedInJellyfin(server);
        RowDataSourceContext context;
        context.clock = &clock;
        context.preferences = [this] { return prefs.get(); };
        source = std::make_unique<RowDataSource>(client, context);
    }
    void TearDown() override { RowDataSource::clearRecommendationCache(); }

    TestPreferences prefs;
    FakeHttpServer server;
    VirtualClock clock;
    std::shared_ptr<JellyfinMediaServerClient> client;
    std::unique_ptr<RowDataSource> source;
};

TEST_F(WatchedRowsTest, EpisodesSeedAsTheirSeriesAndServerRecommendationsAreFiltered)
{
    runTask(prefs->set(UserPreferences::sinceYouWatchedSourceType(), SinceYouWatchedSourceType::both));
    runTask(prefs->set(UserPreferences::sinceYouWatchedSource(), SinceYouWatchedSource::server));
    server.on("GET", "/Users/u1/Items").handle([](const RecordedRequest& r) {
        if (r.queryValue("Ids") == "show")
            return Response::json(R"({"Items":[{"Id":"show","Name":"The Show","Type":"Series","OfficialRating":"TV-PG"}]})");
        return Response::json(R"({"Items":[
            {"Id":"e3","Type":"Episode","SeriesId":"show","UserData":{"LastPlayedDate":"2025-03-03"}},
            {"Id":"e2","Type":"Episode","SeriesId":"show","UserData":{"LastPlayedDate":"2025-03-02"}},
            {"Id":"e1","Type":"Episode","SeriesId":"show","UserData":{"LastPlayedDate":"2025-03-01"}},
            {"Id":"mv","Name":"Film","Type":"Movie","UserData":{"LastPlayedDate":"2025-02-01"}}]})");
    });
    server.on("GET", "/Items/show/Similar").respond(Response::json(R"({"Items":[
        {"Id":"s1","Name":"Kept","OfficialRating":"TV-PG"},
        {"Id":"s2","Name":"Seen","OfficialRating":"TV-PG","UserData":{"Played":true}},
        {"Id":"s3","Name":"Harsher","OfficialRating":"TV-MA"}]})"));
    const HomeRow row = runTask(source->loadSinceYouWatchedRow(QStringLiteral("S"), 1));
    EXPECT_EQ(row.id, QStringLiteral("sinceYouWatched1"));
    EXPECT_EQ(row.title, QStringLiteral("Porque viste \"The Show\""));
    ASSERT_EQ(row.items.size(), 1u);
    EXPECT_EQ(row.items[0].id(), QStringLiteral("s1"));
    EXPECT_EQ(row.totalCount, 1);
    const auto similar = server.requests().back();
    EXPECT_EQ(similar.queryValue("Limit"), "100");

    const HomeRow second = runTask(source->loadSinceYouWatchedRow(QStringLiteral("S"), 2));
    EXPECT_EQ(second.title, QStringLiteral("Porque viste \"Film\""));
    const HomeRow third = runTask(source->loadSinceYouWatchedRow(QStringLiteral("S"), 3));
    EXPECT_EQ(third.title, QStringLiteral("Porque viste"));
    EXPECT_TRUE(third.items.empty());
    EXPECT_EQ(third.totalCount, 0);
    EXPECT_FALSE(RowDataSource::scoredRecommendations(QStringLiteral("sinceYouWatched3")));
}

TEST_F(WatchedRowsTest, AllRecommendationsAreKeptForPagingWhileTheRowShowsFifteen)
{
    runTask(prefs->set(UserPreferences::sinceYouWatchedSource(), SinceYouWatchedSource::server));
    server.on("GET", "/Users/u1/Items").respond(Response::json(R"({"Items":[{"Id":"m","Name":"Seed","Type":"Movie"}]})"));
    Json similar = Json::array();
    for (int i = 0; i < 40; ++i)
        similar.push_back({{"Id", "r" + std::to_string(i)}});
    server.on("GET", "/Items/m/Similar").respond(Response::json(Json{{"Items", similar}}.dump()));
    const HomeRow row = runTask(source->loadSinceYouWatchedRow(QStringLiteral("S"), 1));
    EXPECT_EQ(row.items.size(), 15u);
    EXPECT_EQ(row.totalCount, 40);
    const auto cached = RowDataSource::scoredRecommendations(QStringLiteral("sinceYouWatched1"));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->size(), 40u);
}

TEST_F(WatchedRowsTest, RewatchOffersOnlyFullyWatchedSeriesAndCollectionsAndShowsASeriesAsItsFirstEpisode)
{
    server.on("GET", "/Users/u1/Items").handle([](const RecordedRequest& r) {
        const auto types = r.queryValue("IncludeItemTypes").value_or("");
        const auto parent = r.queryValue("ParentId").value_or("");
        if (r.queryValue("Ids"))
            return Response::json(R"({"Items":[
                {"Id":"done","Name":"Done","Type":"Series","UserData":{"Played":true}},
                {"Id":"open","Name":"Open","Type":"Series","UserData":{"Played":true}}]})");
        if (parent == "done" && r.queryValue("Filters") == "IsUnplayed")
            return Response::json(R"({"Items":[],"TotalRecordCount":0})");
        if (parent == "open" && r.queryValue("Filters") == "IsUnplayed")
            return Response::json(R"({"Items":[{"Id":"x"}],"TotalRecordCount":1})");
        if (parent == "done")
            return Response::json(R"({"Items":[{"Id":"done-e1","Type":"Episode"}]})");
        if (parent == "boxA")
            return Response::json(R"({"Items":[{"Id":"c1","UserData":{"Played":true,"LastPlayedDate":"2025-06-01"}}]})");
        if (parent == "boxB")
            return Response::json(R"({"Items":[{"Id":"c2","UserData":{"Played":true}},{"Id":"c3","UserData":{"Played":false}}]})");
        if (types == "Movie")
            return Response::json(R"({"Items":[{"Id":"mv","Type":"Movie","UserData":{"LastPlayedDate":"2025-01-01"}}]})");
        if (types == "Episode")
            return Response::json(R"({"Items":[
                {"Id":"a","SeriesId":"done","UserData":{"LastPlayedDate":"2025-05-01"}},
                {"Id":"b","SeriesId":"open","UserData":{"LastPlayedDate":"2025-04-01"}}]})");
        if (types == "BoxSet")
            return Response::json(R"({"Items":[{"Id":"boxA","Type":"BoxSet"},{"Id":"boxB","Type":"BoxSet"},{"Id":"boxC","Type":"BoxSet"}]})");
        return Response::json(R"({"Items":[]})");
    });
    const HomeRow row = runTask(source->loadRewatchRow(QStringLiteral("S")));
    EXPECT_EQ(row.id, QStringLiteral("rewatch"));
    EXPECT_EQ(row.title, QStringLiteral("Volver a ver"));
    EXPECT_EQ(row.totalCount, 0);
    QStringList ids;
    for (const auto& item : row.items)
        ids << item.id();
    // the collection watched in June, the series (as its first episode) in May, the movie in January
    EXPECT_EQ(ids, (QStringList{"boxA", "done-e1", "mv"}));

    runTask(prefs->set(UserPreferences::rewatchIncludeMovies(), false));
    runTask(prefs->set(UserPreferences::rewatchIncludeShows(), false));
    runTask(prefs->set(UserPreferences::rewatchIncludeCollections(), false));
    EXPECT_TRUE(runTask(source->loadRewatchRow(QStringLiteral("S"))).items.empty());
}

} // namespace
} // namespace orvane

// The recommendation engine's pure rules (title likeness, scoring, the 64-key search cache) and
// its searches against a loopback fake Jellyfin server; the direct TMDB query against a loopback
// fake TMDB, whose failures are logged without the API key.
#include <gtest/gtest.h>

#include "app/data/services/row_data_source.h"
#include "app/data/tests/signed_in_client.h"
#include "app/data/tests/preference_fixture.h"

#include <clock/virtual_clock.h>

#include <nlohmann/json.hpp>


namespace orvane {
namespace {

using namespace testing;

TEST(RecommendationTitles, SequelAndSimilarTitleRule)
{
    struct Case {
        const char* seed;
        const char* candidate;
        bool match;
    };
    const Case cases[] = {
        {"Alien", "Alien Resurrection", true},       // every key word of one in the other
        {"Alien", "Aliens", true},                   // one word each, at most 2 letters longer
        {"Aliens", "Alien", true},                   // either direction
        {"Toy Story", "Toy Story 2", true},           // both reduce to "story"
        {"Up", "Up", false},                         // no key words
        {"Star Wars", "Wars of the Roses", false},   // two words against two, no containment
        {"Rock", "Rocketman", false},                // prefix but 5 letters longer
        {"Matrix", "The Matrix Reloaded", true},     // "the" is a stop word
        {"Saw", "Saw II", false},                    // "saw" is too short
        {"Frozen", "FROZEN: Part II", true},         // case and punctuation ignored
        {"Hero", "Heroes", true},
        {"Heroes", "Hero", true},
        {"Batman Begins", "Batman", true},
        {"Chapter Part", "Chapter Part", false},     // only stop words
        {"Cars", "Scars", false},                    // not a prefix
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowDataSource::isSequelOrSimilarTitle(QString::fromUtf8(c.seed), QString::fromUtf8(c.candidate)), c.match)
            << c.seed << " / " << c.candidate;
}

TEST(RecommendationScoring, PartsAreCappedAndAdded)
{
    const Json seed = Json::parse(R"({"Id":"s","Name":"Heat","Genres":["A","B","C","D","E","F"],"Tags":["t"],
        "People":[{"Name":"a1","Type":"Actor"},{"Name":"a2","Type":"Actor"},{"Name":"a3","Type":"Actor"},
                  {"Name":"a4","Type":"Actor"},{"Name":"d1","Type":"Director"},"junk"],
        "Studios":[{"Name":"S1"},"S2"],"ProductionYear":2000,"CommunityRating":7.0})");
    const auto profile = RowDataSource::seedProfile(seed);
    EXPECT_EQ(profile.peopleIds().size(), 5);
    struct Case {
        const char* name;
        const char* candidate;
        double score;
    };
    const Case cases[] = {
        {"six shared genres count five", R"({"Genres":["A","B","C","D","E","F"]})", 35},
        {"four shared actors count like three", R"({"People":[{"Name":"a1","Type":"Actor"},{"Name":"a2","Type":"Actor"},
            {"Name":"a3","Type":"Actor"},{"Name":"a4","Type":"Actor"}]})", 20},
        {"one director, one tag", R"({"People":[{"Name":"d1","Type":"Director"}],"Tags":["t"]})", 19},
        {"two studios", R"({"Studios":["S1",{"Name":"S2"}]})", 20},
        {"one year apart", R"({"ProductionYear":2001})", (1.0 - 1.0 / 15.0) * 10.0},
        {"fifteen years apart", R"({"ProductionYear":2015})", 0},
        {"similar title", R"({"Name":"Heat Wave"})", 25},
        {"rating near the seed's", R"({"CommunityRating":8.0})", 9},
        {"case matters", R"({"Genres":["a"]})", 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(RowDataSource::scoreCandidate(Json::parse(c.candidate), profile), c.score, 1e-9) << c.name;
    const auto unrated = RowDataSource::seedProfile(Json::parse(R"({"Name":"x"})"));
    EXPECT_DOUBLE_EQ(RowDataSource::scoreCandidate(Json::parse(R"({"CommunityRating":8.0})"), unrated), 8.0);
}

TEST(RecommendationCache, The65thKeyEvictsTheOldestAndStoringAgainRefreshes)
{
    RowDataSource::clearRecommendationCache();
    for (int i = 0; i < 64; ++i)
        RowDataSource::cacheRecommendations(QStringLiteral("k%1").arg(i), {Json{{"Id", std::to_string(i)}}});
    EXPECT_TRUE(RowDataSource::cachedRecommendations(QStringLiteral("k0")));
    RowDataSource::cacheRecommendations(QStringLiteral("k0"), {}); // k0 becomes the newest
    RowDataSource::cacheRecommendations(QStringLiteral("k64"), {});
    EXPECT_TRUE(RowDataSource::cachedRecommendations(QStringLiteral("k0")));
    EXPECT_FALSE(RowDataSource::cachedRecommendations(QStringLiteral("k1")));
    EXPECT_EQ(RowDataSource::recommendationCacheKeys().size(), 64);
    RowDataSource::cacheRecommendations(QStringLiteral("k65"), {});
    EXPECT_FALSE(RowDataSource::cachedRecommendations(QStringLiteral("k2")));
    EXPECT_TRUE(RowDataSource::cachedRecommendations(QStringLiteral("k3")));
    RowDataSource::clearRecommendationCache();
    EXPECT_TRUE(RowDataSource::recommendationCacheKeys().isEmpty());
}

class RecommendationServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RowDataSource::clearRecommendationCache();
        server.setDefaultResponse(Response::json(R"({"Items":[],"TotalRecordCount":0})"));
        client = signedInJellyfin(server);
        RowDataSourceContext context;
        context.clock = &clock;
        context.preferences = [this] { return prefs.get(); };
        context.tmdbApiBaseUrl = QString::fromStdString(tmdb.origin()) + QStringLiteral("/3/");
        context.devLog = [this](const QString& line) { log << line; };
        source = std::make_unique<RowDataSource>(client, context);
    }
    void TearDown() override { RowDataSource::clearRecommendationCache(); }

    TestPreferences prefs;
    FakeHttpServer server;
    FakeHttpServer tmdb;
    VirtualClock clock;
    std::shared_ptr<JellyfinMediaServerClient> client;
    std::unique_ptr<RowDataSource> source;
    QStringList log;
};

TEST_F(RecommendationServerTest, LocalModeScoresFiltersAndCachesEachSearch)
{
    server.on("GET", "/Users/u1/Items").handle([](const RecordedRequest& r) {
        if (r.queryValue("Genres") == "Drama")
            return Response::json(R"({"Items":[
                {"Id":"seed","Name":"Seed","Genres":["Drama"]},
                {"Id":"w","Name":"Watched","Genres":["Drama"],"UserData":{"Played":true}},
                {"Id":"r","Name":"Adult","Genres":["Drama"],"OfficialRating":"R"},
                {"Id":"u","Name":"Unrated","Genres":["Drama"]},
                {"Id":"g1","Name":"Plain","Genres":["Drama"],"OfficialRating":"PG","PremiereDate":"2001-01-01"},
                {"Id":"g2","Name":"Later","Genres":["Drama"],"OfficialRating":"PG","PremiereDate":"2010-01-01"},
                {"Id":"","Name":"No id","Genres":["Drama"]}]})");
        return Response::json(R"({"Items":[]})");
    });
    const Json seed = Json::parse(R"({"Id":"seed","Name":"Seed","Type":"Movie","Genres":["Drama"],"OfficialRating":"PG-13"})");
    const auto items = runTask(source->getRecommendations(AggregatedItem::fromServer(seed, QStringLiteral("S")), true, 2,
                                                          QStringLiteral("S")));
    // the seed itself, the watched title, the one rated above the seed and the unrated one go
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id(), QStringLiteral("g2")); // equal scores: the later premiere first
    EXPECT_EQ(items[1].id(), QStringLiteral("g1"));
    EXPECT_EQ(items[0].serverId(), QStringLiteral("S"));
    const auto keys = RowDataSource::recommendationCacheKeys();
    EXPECT_TRUE(keys.contains(QStringLiteral("S::genres:Movie:Drama"))) << keys.join(' ').toStdString();
    const auto first = server.requests().size();
    runTask(source->getRecommendations(AggregatedItem::fromServer(seed, QStringLiteral("S")), true, 2, QStringLiteral("S")));
    EXPECT_EQ(server.requests().size(), first); // every search answered from the cache
    const auto request = server.requests().front();
    EXPECT_EQ(request.queryValue("Fields"), RowDataSource::kCandidateFields.toStdString());
    EXPECT_EQ(request.queryValue("Limit"), "40");
}

TEST_F(RecommendationServerTest, DirectTmdbQueryMapsResultsAndLogsFailuresWithoutTheKey)
{
    runTask(prefs->set(UserPreferences::tmdbApiKey(), QStringLiteral("SECRETKEY123")));
    tmdb.on("GET", "/3/movie/550/recommendations")
        .respond(Response::json(R"({"results":[{"id":1,"title":"One","release_date":"1999-10-15","poster_path":"/p.jpg"},
                                              {"id":2,"name":"Two","media_type":"tv","first_air_date":"20"}]})"))
        .respond(Response::status(500));
    const Json seed = Json::parse(R"({"Id":"m","Name":"Fight","Type":"Movie","ProviderIds":{"Tmdb":"550"}})");
    const auto items = runTask(source->getRecommendations(AggregatedItem::fromServer(seed, QStringLiteral("S")), false, 10,
                                                          QStringLiteral("S")));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id(), QStringLiteral("1"));
    EXPECT_EQ(items[0].serverId(), QStringLiteral("seerr"));
    EXPECT_EQ(items[0].rawData()["ProductionYear"], 1999);
    EXPECT_EQ(items[0].rawData()["SeerrMediaType"], "movie");
    EXPECT_EQ(items[1].rawData()["Type"], "Series");
    EXPECT_FALSE(items[1].rawData().contains("ProductionYear"));
    const auto request = tmdb.requests().front();
    EXPECT_EQ(request.queryValue("api_key"), "SECRETKEY123");
    EXPECT_EQ(request.queryValue("language"), "en-US");
    EXPECT_EQ(request.queryValue("page"), "1");

    const auto none = runTask(source->getRecommendations(AggregatedItem::fromServer(seed, QStringLiteral("S")), false, 10,
                                                         QStringLiteral("S")));
    EXPECT_TRUE(none.empty());
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("[RowDataSource] Direct TMDB recommendation query failed: ")));
    EXPECT_FALSE(log[0].contains(QStringLiteral("SECRETKEY123"))) << log[0].toStdString();
}

TEST_F(RecommendationServerTest, OnlineModeWithoutATmdbIdAsksNoTmdb)
{
    runTask(prefs->set(UserPreferences::tmdbApiKey(), QStringLiteral("k")));
    server.on("GET", "/Users/u1/Items/m").respond(Response::json(R"({"Id":"m","ProviderIds":{}})"));
    const Json seed = Json::parse(R"({"Id":"m","Name":"x","Type":"Movie"})");
    EXPECT_TRUE(runTask(source->getRecommendations(AggregatedItem::fromServer(seed, QStringLiteral("S")), false, 10,
                                                   QStringLiteral("S"))).empty());
    EXPECT_TRUE(tmdb.requests().empty());
}

} // namespace
} // namespace orvane

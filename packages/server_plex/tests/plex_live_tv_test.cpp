// Live TV on Plex: channels from DVRs and the free-guide service, the guide with its per-day
// grid cache, three requests in flight and the 429 back-off on the injected clock, and
// recording through media subscriptions.
#include <gtest/gtest.h>
#include <orvane/testing/run_task.h>

#include <clock/virtual_clock.h>

#include "server_plex/api/plex_live_ids.h"
#include "server_plex/api/plex_live_tv_api.h"
#include "server_plex/plex_media_server_client.h"
#include "plex_test_support.h"

namespace orvane {
namespace {

using namespace plextest;
using orvane::testing::runTask;
using orvane::testing::VirtualClock;
using orvane::testing::waitUntil;

const QDateTime kNight(QDate(2025, 3, 1), QTime(23, 30), Qt::UTC);

std::int64_t secs(const QDateTime& t)
{
    return t.toSecsSinceEpoch();
}

Json airing(const char* title, std::int64_t begins, std::int64_t ends, Json extra = Json::object())
{
    Json media{{"beginsAt", begins}, {"endsAt", ends}};
    for (auto& [k, v] : extra.items())
        media[k] = v;
    return Json{{"type", "movie"}, {"title", title}, {"Media", Json::array({media})}};
}

class PlexLiveTvTest : public ::testing::Test {
protected:
    PlexLiveTvTest()
        : client(origin(server), device(), PlexServiceAddresses{QString(), QString(), origin(guide)}, &clock)
    {
        server.setDefaultResponse(Response::status(200));
        server.on("GET", "/livetv/dvrs").respond(container(Json::parse(R"({"Dvr": [
            {"key": 7, "epgIdentifier": "tv.plex.providers.epg.cloud:7"}, {"key": 8}]})")));
        server.on("GET", "/tv.plex.providers.epg.cloud:7/lineups/dvr/channels").respond(container(Json::parse(R"({"Channel": [
            {"id": "5.1", "title": "News", "vcn": "5.1", "thumb": "/t/5"}, {"id": "6", "callSign": "KSIX"}]})")));
        guide.on("GET", "/lineups/plex/channels").respond(container(Json::parse(R"({"Channel": [
            {"id": "abc-a1", "title": "Free A"}, {"id": "abc-b2", "title": "Free B"}, {"id": "abc-c3", "title": "Locked", "drm": true}]})")));
    }
    PlexLiveTvApi& live() { return client.liveTvApi(); }

    VirtualClock clock{kNight};
    FakeHttpServer server;
    FakeHttpServer guide;
    PlexMediaServerClient client;
};

TEST_F(PlexLiveTvTest, ChannelsFromBothSources)
{
    LiveTvChannelsQuery query;
    const Json all = runTask(live().getChannels(query));
    EXPECT_EQ(all["TotalRecordCount"], 4);
    EXPECT_EQ(all["Items"][0], Json::parse(R"({"Id": "channel-7-5.1", "Name": "News", "Type": "TvChannel",
        "ChannelNumber": "5.1", "ImageTags": {"Primary": "/t/5"}, "UserData": {"IsFavorite": false}})"));
    EXPECT_FALSE(all["Items"][1].contains("ChannelNumber"));
    EXPECT_EQ(all["Items"][1]["Name"], "KSIX");
    EXPECT_EQ(all["Items"][3]["Id"], "channel-plex-abc-b2");
    EXPECT_EQ(guide.requests()[0].header("X-Plex-Provider-Version"), "7.2");

    query.limit = 1;
    const Json limited = runTask(live().getChannels(query));
    EXPECT_EQ(limited["Items"].size(), 1u);
    EXPECT_EQ(limited["TotalRecordCount"], 4);
    // Both lists are read once per client.
    EXPECT_EQ(server.requestsTo("/livetv/dvrs").size(), 1u);
    EXPECT_EQ(guide.requestsTo("/lineups/plex/channels").size(), 1u);

    const auto ref = plexAiringOf(plexAiringId(QStringLiteral("plex"), 100, QStringLiteral("abc-a1")));
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->channel, QStringLiteral("abc-a1"));
}

TEST_F(PlexLiveTvTest, FreeGuideAcrossMidnightThreeAtATimeAndCached)
{
    const QDateTime end = kNight.addSecs(3600);
    guide.onPrefix("GET", "/grid").handle([&](const RecordedRequest& r) {
        Response response = container({{"Metadata", Json::array({airing(("Show " + *r.queryValue("channelGridKey")).c_str(),
                                                                        secs(kNight) + 600, secs(kNight) + 1200),
                                                                 airing("Outside", secs(kNight) - 7200, secs(kNight) - 3600)})}});
        response.stallBeforeHead = true;
        return response;
    });
    const QStringList channels{QStringLiteral("channel-plex-abc-a1"), QStringLiteral("channel-plex-abc-b2")};
    bool done = false;
    Json result;
    [](PlexLiveTvApi& api, QStringList ids, QDateTime a, QDateTime b, bool& done, Json& out) -> QCoro::Task<void> {
        out = co_await api.getGuide(ids, b, QString(), a, std::nullopt);
        done = true;
    }(live(), channels, kNight, end, done, result);

    ASSERT_TRUE(guide.waitForStalled(3, std::chrono::seconds(5)));
    EXPECT_EQ(guide.requestCount(), 3u);
    guide.releaseStalls();
    // The fourth grid is asked for only once the first three have answered.
    ASSERT_TRUE(waitUntil([&] { return guide.requestCount() == 4 && guide.stalledCount() == 1; }));
    guide.releaseStalls();
    ASSERT_TRUE(waitUntil([&] { return done; }));

    const auto grids = guide.requestsTo("/grid");
    ASSERT_EQ(grids.size(), 4u);
    // The first three are in flight together (any arrival order); the fourth follows them.
    std::vector<Pairs> firstBatch{ownQuery(grids[0]), ownQuery(grids[1]), ownQuery(grids[2])};
    std::sort(firstBatch.begin(), firstBatch.end());
    EXPECT_EQ(firstBatch, (std::vector<Pairs>{{{"channelGridKey", "a1"}, {"date", "2025-03-01"}},
                                              {{"channelGridKey", "a1"}, {"date", "2025-03-02"}},
                                              {{"channelGridKey", "b2"}, {"date", "2025-03-01"}}}));
    EXPECT_EQ(ownQuery(grids[3]), (Pairs{{"channelGridKey", "b2"}, {"date", "2025-03-02"}}));
    EXPECT_TRUE(server.requests().empty()); // free channels only: nothing asked of the server
    ASSERT_EQ(result["Items"].size(), 4u);
    EXPECT_EQ(result["Items"][0]["ChannelId"], "channel-plex-abc-a1");
    EXPECT_EQ(result["Items"][0]["Id"], "airing-plex-" + std::to_string(secs(kNight) + 600) + "-abc-a1");
    EXPECT_EQ(result["Items"][0]["RunTimeTicks"], 6000000000LL);

    // Within ten minutes the same days come from the cache.
    guide.clearRequests();
    clock.advance(std::chrono::minutes(9));
    const Json again = runTask(live().getGuide(channels, end, QString(), kNight, std::nullopt));
    EXPECT_EQ(again["Items"].size(), 4u);
    EXPECT_EQ(guide.requestCount(), 0u);

    EXPECT_EQ(runTask(live().getGuide({}, end, QString(), kNight, std::nullopt)),
              Json::parse(R"({"Items": [], "TotalRecordCount": 0, "StartIndex": 0})"));
}

TEST_F(PlexLiveTvTest, TooManyRequestsBacksOffOnTheClock)
{
    const Response day = container({{"Metadata", Json::array({airing("Late", secs(kNight) + 60, secs(kNight) + 120)})}});
    guide.on("GET", "/grid")
        .respond(Response::status(429))
        .respond(Response::status(429))
        .respond(Response::status(429))
        .respond(day);
    bool done = false;
    Json result;
    [](PlexLiveTvApi& api, bool& done, Json& out) -> QCoro::Task<void> {
        const QStringList channel{QStringLiteral("channel-plex-abc-a1")};
        out = co_await api.getGuide(channel, kNight.addSecs(600), QString(), kNight, std::nullopt);
        done = true;
    }(live(), done, result);

    // The waits run on the injected clock: 1 s, 2 s, then 4 s; nothing is asked early.
    for (const auto& [wait, count] : std::vector<std::pair<int, std::size_t>>{{1000, 2}, {2000, 3}, {4000, 4}}) {
        // The back-off is the one timer due `wait` from now.
        ASSERT_TRUE(waitUntil([&, wait = wait] {
            const auto due = clock.nextDue();
            return due && clock.pendingCount() == 1 && *due - clock.now() == std::chrono::milliseconds(wait);
        }));
        clock.advance(std::chrono::milliseconds(wait - 1));
        QCoreApplication::processEvents();
        EXPECT_EQ(guide.requestCount(), count - 1);
        clock.advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(waitUntil([&] { return guide.requestCount() == count; }));
    }
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(result["Items"].size(), 1u);

    // Another failure gives no programmes at once and is not kept.
    guide.clearRequests();
    guide.on("GET", "/grid").respond(Response::status(404));
    const QDateTime tomorrow = kNight.addDays(2);
    EXPECT_EQ(runTask(live().getGuide({QStringLiteral("channel-plex-abc-a1")}, tomorrow, QString(), tomorrow, std::nullopt))["Items"].size(), 0u);
    EXPECT_EQ(runTask(live().getGuide({QStringLiteral("channel-plex-abc-a1")}, tomorrow, QString(), tomorrow, std::nullopt))["Items"].size(), 0u);
    EXPECT_EQ(guide.requestCount(), 2u);
}

TEST_F(PlexLiveTvTest, DvrGuideTimersAndRecording)
{
    const std::int64_t start = secs(kNight) + 300;
    const Json programme = Json::parse(R"({"type": "episode", "grandparentTitle": "Series", "title": "Ep", "guid": "plex://episode/1",
        "parentIndex": 2, "index": 3, "Media": [{"channelIdentifier": "5.1", "channelTitle": "News", "premiere": "1"}]})");
    Json listed = programme;
    listed["Media"][0]["beginsAt"] = start;
    listed["Media"][0]["endsAt"] = start + 1800;
    server.on("GET", "/tv.plex.providers.epg.cloud:7/grid").respond(container({{"Metadata", Json::array({listed})}}));
    server.on("GET", "/media/subscriptions/scheduled").respond(container({{"MediaGrabOperation", Json::array({
        {{"id", "op-1"}, {"provider", "tv.plex.providers.epg.cloud:7"}, {"status", "scheduled"}, {"mediaSubscriptionID", 55},
         {"Metadata", listed}}})}}));
    server.on("GET", "/media/subscriptions/template").respond(container(Json::parse(R"({"SubscriptionTemplate": [{"MediaSubscription": [
        {"type": 2, "targetLibrarySectionID": 3, "targetSectionLocationID": 4, "parameters": "hints%5Btitle%5D=Series",
         "Setting": [{"id": "onlyNewAirings", "value": "0"}]},
        {"type": 4, "targetLibrarySectionID": 3, "targetSectionLocationID": 4, "parameters": "hints%5Btitle%5D=Ep",
         "Setting": [{"id": "minVideoQuality", "value": "0"}]}]}]})")));

    const QString airingId = plexAiringId(QStringLiteral("7"), start, QStringLiteral("5.1"));
    const Json guideResult = runTask(live().getGuide({QStringLiteral("channel-7-5.1")}, kNight.addSecs(3600), QString(), kNight, std::nullopt));
    ASSERT_EQ(guideResult["Items"].size(), 1u);
    const Json& p = guideResult["Items"][0];
    EXPECT_EQ(p["Id"], airingId.toStdString());
    EXPECT_EQ(p["Name"], "Series");
    EXPECT_EQ(p["EpisodeTitle"], "Ep");
    EXPECT_EQ(p["IsPremiere"], true);
    EXPECT_EQ(p["TimerId"], "op-1");
    EXPECT_TRUE(guide.requests().empty()); // DVR channels only: nothing asked of the free guide

    const Json timers = runTask(live().getTimers());
    EXPECT_EQ(timers["Items"][0]["Status"], "New");
    EXPECT_EQ(timers["Items"][0]["ProgramId"], airingId.toStdString());

    server.clearRequests();
    runTask(live().createTimer(airingId));
    auto posts = server.requestsTo("/media/subscriptions");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(ownQuery(posts[0]), (Pairs{{"hints[title]", "Ep"}, {"targetLibrarySectionID", "3"}, {"targetSectionLocationID", "4"},
                                         {"includeGrabs", "1"}, {"type", "4"}, {"prefs[minVideoQuality]", "0"},
                                         {"prefs[lineupChannel]", "5.1"}, {"prefs[startTimeslot]", std::to_string(start)}}));

    server.clearRequests();
    runTask(live().createSeriesTimer(airingId, Json{{"RecordNewOnly", true}, {"SkipEpisodesInLibrary", false}}));
    posts = server.requestsTo("/media/subscriptions");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(ownQuery(posts[0]), (Pairs{{"hints[title]", "Series"}, {"targetLibrarySectionID", "3"}, {"targetSectionLocationID", "4"},
                                         {"includeGrabs", "1"}, {"type", "2"}, {"prefs[onlyNewAirings]", "1"}}));

    server.clearRequests();
    try {
        runTask(live().createTimer(plexAiringId(QStringLiteral("plex"), start, QStringLiteral("abc-a1"))));
        ADD_FAILURE();
    } catch (const UnsupportedOperationError& e) {
        EXPECT_STREQ(e.what(), "Plex's free channels can't be recorded");
    }
    EXPECT_EQ(server.requestCount(), 0u);

    // A single recording with a subscription is cancelled through the subscription.
    runTask(live().cancelTimer(airingId));
    EXPECT_EQ(server.lastRequest()->method + " " + server.lastRequest()->path, "DELETE /media/subscriptions/55");
    runTask(live().cancelTimer(QStringLiteral("op-9")));
    EXPECT_EQ(server.lastRequest()->path, "/media/grabbers/operations/op-9");

    try {
        runTask(live().getProgram(QStringLiteral("nonsense")));
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("programId"), std::string::npos);
    }
}

} // namespace
} // namespace orvane

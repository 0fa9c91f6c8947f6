// Jellyfin live TV and SyncPlay against the loopback fake server: the guide's GET/POST switch,
// the timer defaults and their fallback, the SyncPlay bodies, and the redirect rule for
// credentials on these requests.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "server_core/tests/server_test_support.h"
#include "server_jellyfin/jellyfin_live_tv_api.h"
#include "server_jellyfin/jellyfin_media_server_client.h"
#include "server_jellyfin/jellyfin_sync_play_api.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

class JellyfinTwoTest : public ServerClientTest<JellyfinMediaServerClient> {
protected:
    void SetUp() override
    {
        answerEmptyItems();
        connect();
        liveTv = std::make_unique<JellyfinLiveTvApi>(client->httpClient());
        syncPlay = std::make_unique<JellyfinSyncPlayApi>(client->httpClient());
    }

    std::unique_ptr<JellyfinLiveTvApi> liveTv;
    std::unique_ptr<JellyfinSyncPlayApi> syncPlay;
};

QStringList idsOfLength(int total)
{
    // Ten-character identifiers joined by "," and a last one that makes up the length.
    QStringList ids;
    int length = 0;
    while (total - length > 11) {
        ids << QStringLiteral("channel%1").arg(ids.size(), 3, 10, QLatin1Char('0'));
        length += 10 + 1;
    }
    ids << QString(total - length, QLatin1Char('z'));
    EXPECT_EQ(ids.join(QLatin1Char(',')).size(), total);
    return ids;
}

} // namespace

TEST_F(JellyfinTwoTest, GuideSwitchesFromGetToPostAfter1800Characters)
{
    const QDateTime start(QDate(2024, 5, 1), QTime(18, 0), Qt::UTC);
    const QDateTime end = start.addSecs(3 * 3600);
    LiveTvGuideFlags flags;
    flags.isMovie = true;
    flags.enableImages = false;

    runTask(liveTv->getGuide({}, end, QStringLiteral("Overview"), start, std::nullopt, flags));
    auto r = last();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/LiveTv/Programs");
    EXPECT_EQ(r.queryKeys(), (Keys{"MinEndDate", "MaxStartDate", "IsMovie", "Fields", "EnableImages"}));
    EXPECT_EQ(r.queryValue("MinEndDate"), "2024-05-01T18:00:00.000Z");
    EXPECT_EQ(r.queryValue("MaxStartDate"), "2024-05-01T21:00:00.000Z");

    const QStringList exact = idsOfLength(1800);
    runTask(liveTv->getGuide(exact, end, QStringLiteral("Overview"), start, QStringLiteral("u1"), flags));
    r = last();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.queryKeys(), (Keys{"MinEndDate", "MaxStartDate", "IsMovie", "Fields", "EnableImages", "UserId", "ChannelIds"}));
    EXPECT_EQ(r.queryValue("ChannelIds")->size(), 1800u);

    const QStringList longer = idsOfLength(1801);
    runTask(liveTv->getGuide(longer, end, QStringLiteral("Overview"), start, QStringLiteral("u1"), flags));
    r = last();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/LiveTv/Programs");
    EXPECT_TRUE(r.rawQuery.empty());
    const Json body = Json::parse(r.body);
    std::vector<std::string> keys;
    for (const auto& [k, v] : body.items())
        keys.push_back(k);
    EXPECT_EQ(keys, (Keys{"MinEndDate", "MaxStartDate", "IsMovie", "Fields", "EnableImages", "UserId", "ChannelIds"}));
    EXPECT_EQ(body["IsMovie"], true);
    EXPECT_EQ(body["EnableImages"], false);
    ASSERT_TRUE(body["ChannelIds"].is_array());
    EXPECT_EQ(body["ChannelIds"].size(), std::size_t(longer.size()));
    EXPECT_EQ(body["ChannelIds"].back(), longer.back().toStdString());

    server.on("GET", "/LiveTv/Programs").respond(Response::json("[]"));
    EXPECT_THROW(runTask(liveTv->getGuide({}, end, QString(), start, std::nullopt)), ResponseTypeError);
}

TEST_F(JellyfinTwoTest, TimerDefaultsAndTheirFallback)
{
    // The server's defaults keep their own "ProgramId"; missing, it is added.
    server.on("GET", "/LiveTv/Timers/Defaults")
        .respond(Response::json(R"({"PrePaddingSeconds":60,"ProgramId":"server-side"})"))
        .respond(Response::json(R"({"PrePaddingSeconds":60,"KeepUntil":"UntilDeleted"})"))
        .respond(Response::json("null"))
        .respond(Response::status(404));
    server.on("POST", "/LiveTv/Timers").respond(Response::status(204));
    server.on("POST", "/LiveTv/SeriesTimers").respond(Response::status(204));

    runTask(liveTv->createTimer(QStringLiteral("p/1")));
    auto defaults = server.requestsTo("/LiveTv/Timers/Defaults");
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_EQ(defaults[0].queryValue("ProgramId"), "p/1");
    EXPECT_EQ(lastBody(), Json::parse(R"({"PrePaddingSeconds":60,"ProgramId":"server-side"})"));

    runTask(liveTv->createSeriesTimer(QStringLiteral("p2"), Json{{"KeepUntil", "UntilSpaceNeeded"}, {"RecordAnyTime", true}}));
    EXPECT_EQ(last().path, "/LiveTv/SeriesTimers");
    EXPECT_EQ(lastBody(),
              Json::parse(R"({"PrePaddingSeconds":60,"KeepUntil":"UntilSpaceNeeded","ProgramId":"p2","RecordAnyTime":true})"));

    runTask(liveTv->createTimer(QStringLiteral("p3")));
    EXPECT_EQ(lastBody(), Json::parse(R"({"ProgramId":"p3"})"));
    // 404 on the defaults: the timer is still created with the bare programme.
    runTask(liveTv->createTimer(QStringLiteral("p4")));
    EXPECT_EQ(last().method, "POST");
    EXPECT_EQ(lastBody(), Json::parse(R"({"ProgramId":"p4"})"));
}

TEST_F(JellyfinTwoTest, LiveTvRequestTable)
{
    struct Case {
        std::function<QCoro::Task<void>()> call;
        std::string method;
        std::string rawPath;
        Keys keys;
    };
    auto run = [](auto task) -> QCoro::Task<void> { co_await std::move(task); };
    const std::vector<Case> cases = {
        {[&] { return run(liveTv->getChannels({.limit = 5, .sortBy = QStringLiteral("SortName"), .userId = QStringLiteral("u1")})); },
         "GET", "/LiveTv/Channels", {"Limit", "SortBy", "UserId"}},
        {[&] { return run(liveTv->getProgram(QStringLiteral("a/b c"), QStringLiteral("u1"))); }, "GET",
         "/LiveTv/Programs/a%2Fb%20c", {"UserId"}},
        {[&] { return run(liveTv->getRecommendedPrograms(9)); }, "GET", "/LiveTv/Programs/Recommended", {"Limit", "IsAiring"}},
        {[&] { return run(liveTv->getRecordings(20, {.fields = QStringLiteral("Overview"), .isKids = false})); }, "GET",
         "/LiveTv/Recordings", {"Limit", "Fields", "IsKids"}},
        {[&] { return run(liveTv->getTimers()); }, "GET", "/LiveTv/Timers", {}},
        {[&] { return run(liveTv->getSeriesTimers()); }, "GET", "/LiveTv/SeriesTimers", {}},
        {[&] { return run(liveTv->getSeriesTimer(QStringLiteral("s1"))); }, "GET", "/LiveTv/SeriesTimers/s1", {}},
        {[&] { return liveTv->cancelTimer(QStringLiteral("t/1")); }, "DELETE", "/LiveTv/Timers/t%2F1", {}},
        {[&] { return liveTv->cancelSeriesTimer(QStringLiteral("s1")); }, "DELETE", "/LiveTv/SeriesTimers/s1", {}},
        {[&] { return liveTv->updateSeriesTimer(QStringLiteral("s1"), Json{{"Id", "s1"}, {"KeepUpTo", 3}}); }, "POST",
         "/LiveTv/SeriesTimers/s1", {}},
    };
    for (const auto& c : cases) {
        runTask(c.call());
        const auto r = last();
        EXPECT_EQ(r.method, c.method) << c.rawPath;
        EXPECT_EQ(r.path, c.rawPath);
        EXPECT_EQ(r.queryKeys(), c.keys) << c.rawPath;
    }
    EXPECT_EQ(lastBody(), Json::parse(R"({"Id":"s1","KeepUpTo":3})"));
    const auto recs = server.requestsTo("/LiveTv/Recordings");
    EXPECT_EQ(recs.back().queryValue("IsKids"), "false");
}

TEST_F(JellyfinTwoTest, SyncPlayBodies)
{
    server.setDefaultResponse(Response::status(204));
    struct Case {
        std::function<QCoro::Task<void>()> call;
        std::string path;
        const char* body; // null: no body
    };
    const QDateTime moment(QDate(2024, 2, 3), QTime(4, 5, 6, 789), QTimeZone(3600));
    const std::vector<Case> cases = {
        {[&] { return syncPlay->createGroup(QStringLiteral("Film night")); }, "/SyncPlay/New", R"({"GroupName":"Film night"})"},
        {[&] { return syncPlay->joinGroup(QStringLiteral("g1")); }, "/SyncPlay/Join", R"({"GroupId":"g1"})"},
        {[&] { return syncPlay->leaveGroup(); }, "/SyncPlay/Leave", nullptr},
        {[&] { return syncPlay->setIgnoreWait(true); }, "/SyncPlay/SetIgnoreWait", R"({"IgnoreWait":true})"},
        {[&] { return syncPlay->setNewQueue({QStringLiteral("a"), QStringLiteral("b")}, 1, 50000); }, "/SyncPlay/SetNewQueue",
         R"({"PlayingQueue":["a","b"],"PlayingItemPosition":1,"StartPositionTicks":50000})"},
        {[&] { return syncPlay->sendReady(true, QStringLiteral("pl1"), 1230000, moment); }, "/SyncPlay/Ready",
         R"({"When":"2024-02-03T03:05:06.789Z","PositionTicks":1230000,"IsPlaying":true,"PlaylistItemId":"pl1"})"},
        {[&] { return syncPlay->sendBuffering(false, QStringLiteral("pl1"), 7, moment); }, "/SyncPlay/Buffering",
         R"({"When":"2024-02-03T03:05:06.789Z","PositionTicks":7,"IsPlaying":false,"PlaylistItemId":"pl1"})"},
        {[&] { return syncPlay->sendPing(42); }, "/SyncPlay/Ping", R"({"Ping":42})"},
        {[&] { return syncPlay->sendSeek(900); }, "/SyncPlay/Seek", R"({"PositionTicks":900})"},
        {[&] { return syncPlay->sendPause(); }, "/SyncPlay/Pause", nullptr},
        {[&] { return syncPlay->sendUnpause(); }, "/SyncPlay/Unpause", nullptr},
        {[&] { return syncPlay->sendStop(); }, "/SyncPlay/Stop", nullptr},
        {[&] { return syncPlay->nextItem(QStringLiteral("pl1")); }, "/SyncPlay/NextItem", R"({"PlaylistItemId":"pl1"})"},
        {[&] { return syncPlay->previousItem(QStringLiteral("pl1")); }, "/SyncPlay/PreviousItem", R"({"PlaylistItemId":"pl1"})"},
        {[&] { return syncPlay->setPlaylistItem(QStringLiteral("pl2")); }, "/SyncPlay/SetPlaylistItem", R"({"PlaylistItemId":"pl2"})"},
        {[&] { return syncPlay->movePlaylistItem(3, QStringLiteral("pl2")); }, "/SyncPlay/MovePlaylistItem",
         R"({"PlaylistItemId":"pl2","NewIndex":3})"},
        {[&] { return syncPlay->removeFromPlaylist({QStringLiteral("pl1")}); }, "/SyncPlay/RemoveFromPlaylist",
         R"({"PlaylistItemIds":["pl1"],"ClearPlaylist":false,"ClearPlayingItem":false})"},
        {[&] { return syncPlay->setShuffleMode(SyncPlayShuffleMode::shuffle); }, "/SyncPlay/SetShuffleMode", R"({"Mode":"Shuffle"})"},
        {[&] { return syncPlay->setShuffleMode(SyncPlayShuffleMode::sorted); }, "/SyncPlay/SetShuffleMode", R"({"Mode":"Sorted"})"},
        {[&] { return syncPlay->setRepeatMode(SyncPlayRepeatMode::repeatNone); }, "/SyncPlay/SetRepeatMode", R"({"Mode":"RepeatNone"})"},
        {[&] { return syncPlay->setRepeatMode(SyncPlayRepeatMode::repeatOne); }, "/SyncPlay/SetRepeatMode", R"({"Mode":"RepeatOne"})"},
        {[&] { return syncPlay->setRepeatMode(SyncPlayRepeatMode::repeatAll); }, "/SyncPlay/SetRepeatMode", R"({"Mode":"RepeatAll"})"},
    };
    for (const auto& c : cases) {
        runTask(c.call());
        const auto r = last();
        EXPECT_EQ(r.method, "POST") << c.path;
        EXPECT_EQ(r.path, c.path);
        if (c.body)
            EXPECT_EQ(r.body, c.body) << c.path; // exact text: key order is part of the body
        else
            EXPECT_TRUE(r.body.empty()) << c.path;
    }

    // Without a moment, "When" is the current UTC time.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    runTask(syncPlay->sendReady(false, QStringLiteral("pl1"), 0));
    const auto when = SyncPlayUtils::tryParseISOToMs(QString::fromStdString(lastBody()["When"].get<std::string>()));
    ASSERT_TRUE(when);
    EXPECT_GE(*when, before - 1);
    EXPECT_LE(*when, QDateTime::currentMSecsSinceEpoch());
    EXPECT_TRUE(QString::fromStdString(lastBody()["When"].get<std::string>()).endsWith(QLatin1Char('Z')));
}

TEST_F(JellyfinTwoTest, SyncPlayReads)
{
    server.on("GET", "/SyncPlay/List")
        .respond(Response::json(R"([{"GroupId":"g1","State":"Idle","Participants":["a"]},3])"))
        .respond(Response::json("null"))
        .respond(Response::json(R"({"GroupId":"g1"})"));
    auto groups = runTask(syncPlay->getGroups());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].state, SyncPlayGroupState::idle);
    EXPECT_TRUE(runTask(syncPlay->getGroups()).empty());
    EXPECT_THROW(runTask(syncPlay->getGroups()), ResponseTypeError);

    server.on("GET", "/SyncPlay/g1").respond(Response::json(R"({"GroupId":"g1","GroupName":"n"})"));
    EXPECT_EQ(runTask(syncPlay->getGroup(QStringLiteral("g1"))).groupName, QStringLiteral("n"));

    server.on("GET", "/GetUtcTime")
        .respond(Response::json(R"({"RequestReceptionTime":"1970-01-01T00:00:01.5Z","ResponseTransmissionTime":"1970-01-01T00:00:02Z"})"))
        .respond(Response::json(R"({"RequestReceptionTime":"yesterday"})"))
        .respond(Response::json(R"({"RequestReceptionTime":12})"));
    auto t = runTask(syncPlay->getUtcTime());
    EXPECT_EQ(t.requestReceptionTime, 1500);
    EXPECT_EQ(t.responseTransmissionTime, 2000);
    t = runTask(syncPlay->getUtcTime());
    EXPECT_EQ(t.requestReceptionTime, -1);
    EXPECT_EQ(t.responseTransmissionTime, -1);
    EXPECT_THROW(runTask(syncPlay->getUtcTime()), ResponseTypeError);
}

TEST_F(JellyfinTwoTest, CredentialsStayOnTheServersOrigin)
{
    // A redirect to another origin loses the authorization header and the body of a write.
    FakeHttpServer elsewhere;
    elsewhere.setDefaultResponse(Response::status(204));
    server.on("POST", "/SyncPlay/Join").respond(Response::redirect(307, elsewhere.url("/SyncPlay/Join")));
    server.on("GET", "/LiveTv/Timers").respond(Response::redirect(302, "/LiveTv/Timers2"));
    server.on("GET", "/LiveTv/Timers2").respond(Response::json(R"({"Items":[]})"));

    runTask(syncPlay->joinGroup(QStringLiteral("g1")));
    ASSERT_EQ(elsewhere.requestCount(), 1u);
    const auto away = *elsewhere.lastRequest();
    EXPECT_FALSE(away.header("Authorization"));

    runTask(liveTv->getTimers());
    const auto same = last();
    EXPECT_EQ(same.path, "/LiveTv/Timers2");
    ASSERT_TRUE(same.header("Authorization"));
    EXPECT_NE(same.header("Authorization")->find("Token=\"tok\""), std::string::npos);
}

// Emby's own live-TV operations against the loopback fake server: programmes on air now with
// their supplement, and the channel tag rows.
#include <gtest/gtest.h>

#include "server_core/tests/server_test_support.h"
#include "server_emby/emby_live_tv_api.h"
#include "server_emby/emby_media_server_client.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

std::string channelsWithCurrent(int withProgramme, int without)
{
    Json items = Json::array();
    for (int i = 0; i < withProgramme; ++i)
        items.push_back({{"Id", "c" + std::to_string(i)},
                         {"Name", "Channel " + std::to_string(i)},
                         {"ChannelNumber", std::to_string(i + 1)},
                         {"ImageTags", {{"Primary", "tag" + std::to_string(i)}}},
                         {"CurrentProgram", {{"Id", "p" + std::to_string(i)}, {"Name", "Show"}}}});
    for (int i = 0; i < without; ++i)
        items.push_back({{"Id", "idle" + std::to_string(i)}});
    return Json{{"Items", items}}.dump();
}

class EmbyLiveTvTest : public ServerClientTest<EmbyMediaServerClient> {
protected:
    void SetUp() override
    {
        connect(QStringLiteral("tok"), std::nullopt);
        api = std::make_unique<EmbyLiveTvApi>(client->httpClient());
    }
    std::unique_ptr<EmbyLiveTvApi> api;
};

} // namespace

TEST_F(EmbyLiveTvTest, AiringProgramsFromChannelsAlone)
{
    server.on("GET", "/LiveTv/Channels").respond(Response::json(channelsWithCurrent(12, 3)));
    const Json result = runTask(api->getAiringPrograms(12, QStringLiteral("u1")));
    ASSERT_EQ(server.requestCount(), 1u);
    const auto r = *server.lastRequest();
    EXPECT_EQ(r.queryKeys(), (Keys{"AddCurrentProgram", "EnableImageTypes", "ImageTypeLimit", "EnableTotalRecordCount",
                                   "Limit", "UserId"}));
    EXPECT_EQ(r.queryValue("Limit"), "48");
    EXPECT_EQ(result["TotalRecordCount"], 12);
    ASSERT_EQ(result["Items"].size(), 12u);
    EXPECT_EQ(result["Items"][0], Json::parse(R"({"Id":"p0","Name":"Show","ChannelId":"c0","ChannelName":"Channel 0",
        "ChannelNumber":"1","ChannelPrimaryImageTag":"tag0"})"));
}

TEST_F(EmbyLiveTvTest, AiringProgramsSupplementOnePerChannel)
{
    server.on("GET", "/LiveTv/Channels")
        .respond(Response::json(channelsWithCurrent(5, 2)))
        .respond(Response::json(R"({"Items":[{"Id":"x1","ImageTags":{"Primary":"tx1"}},{"Id":"x2"}]})"));
    Json airing = Json::array();
    airing.push_back({{"Id", "dup"}, {"ChannelId", "c0"}}); // channel already present
    airing.push_back({{"Id", "a1"}, {"ChannelId", "x1"}, {"ChannelPrimaryImageTag", "old"}});
    airing.push_back({{"Id", "a1b"}, {"ChannelId", "x1"}}); // second on the same channel
    airing.push_back({{"Id", "nochannel"}});
    for (int i = 2; i <= 12; ++i)
        airing.push_back({{"Id", "a" + std::to_string(i)}, {"ChannelId", "x" + std::to_string(i)}});
    server.on("GET", "/LiveTv/Programs").respond(Response::json(Json{{"Items", airing}}.dump()));

    const Json result = runTask(api->getAiringPrograms(12));
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].path, "/LiveTv/Programs");
    EXPECT_EQ(log[1].queryKeys(), (Keys{"IsAiring", "Fields", "EnableTotalRecordCount", "Limit"}));
    EXPECT_EQ(log[1].queryValue("Limit"), "24");
    EXPECT_EQ(log[2].queryValue("Ids"), "x1,x2,x3,x4,x5,x6,x7");
    EXPECT_EQ(log[2].queryKeys(), (Keys{"Ids", "EnableImageTypes", "ImageTypeLimit", "EnableTotalRecordCount"}));
    ASSERT_EQ(result["Items"].size(), 12u);
    EXPECT_EQ(result["TotalRecordCount"], 12);
    EXPECT_EQ(result["Items"][5]["Id"], "a1");
    EXPECT_EQ(result["Items"][5]["ChannelPrimaryImageTag"], "tx1");
    EXPECT_EQ(result["Items"][6]["Id"], "a2");
    EXPECT_FALSE(result["Items"][6].contains("ChannelPrimaryImageTag"));
}

TEST_F(EmbyLiveTvTest, AiringProgramsKeepFirstStepWhenSupplementFails)
{
    Json items = Json::array();
    items.push_back({{"Id", "c1"}, {"Name", "One"}, {"CurrentProgram", {{"Id", "p1"}, {"ChannelNumber", "9"}}}});
    items.push_back({{"Id", "c2"}, {"CurrentProgram", {{"Id", "p2"}}}});
    server.on("GET", "/LiveTv/Channels")
        .respond(Response::json(Json{{"Items", items}}.dump()))
        .respond(Response::status(500));
    server.on("GET", "/LiveTv/Programs").respond(Response::json(R"({"Items":[{"Id":"a","ChannelId":"z"}]})"));
    const Json result = runTask(api->getAiringPrograms(4));
    EXPECT_EQ(result["TotalRecordCount"], 2);
    EXPECT_EQ(result["Items"][0]["ChannelNumber"], "9");
    EXPECT_EQ(result["Items"][0]["ChannelName"], "One");
    EXPECT_FALSE(result["Items"][1].contains("ChannelNumber"));
    EXPECT_TRUE(result["Items"][1]["ChannelName"].is_null());
}

TEST_F(EmbyLiveTvTest, ChannelTagRows)
{
    server.on("GET", "/LiveTv/ChannelTags")
        .respond(Response::json(R"({"Items":[{"Id":"t1"},"x"]})"))
        .respond(Response::json(R"([{"Id":"t2"}])"))
        .respond(Response::json(R"({})"));
    EXPECT_EQ(runTask(api->getChannelTags(QStringLiteral("u1"))).size(), 1u);
    EXPECT_EQ(server.lastRequest()->queryValue("UserId"), "u1");
    EXPECT_EQ(runTask(api->getChannelTags())[0]["Id"], "t2");
    EXPECT_TRUE(runTask(api->getChannelTags()).empty());

    server.on("GET", "/LiveTv/Channels").respond(Response::json(R"({"Items":[{"Id":"c1"}]})"));
    EXPECT_EQ(runTask(api->getChannelsWithTag(QStringLiteral("t1,t2"), 10, QStringLiteral("u1"))).size(), 1u);
    const auto r = *server.lastRequest();
    EXPECT_EQ(r.queryKeys(), (Keys{"TagIds", "AddCurrentProgram", "EnableUserData", "Fields", "EnableImageTypes",
                                   "ImageTypeLimit", "EnableTotalRecordCount", "Limit", "UserId"}));
    EXPECT_EQ(r.queryValue("Fields"), "ImageTags,UserData");
}

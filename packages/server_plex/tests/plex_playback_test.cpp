// Playback on Plex: the client profile text, universal-transcoder decisions (a transcode leads
// to a second decision with burnt-in subtitles), part sessions, reports and live channels.
#include <gtest/gtest.h>
#include <orvane/testing/run_task.h>

#include <QUrlQuery>

#include "server_plex/api/plex_client_profile.h"
#include "server_plex/api/plex_playback_api.h"
#include "server_plex/plex_media_server_client.h"
#include "plex_test_support.h"

namespace orvane {
namespace {

using namespace plextest;
using orvane::testing::runTask;

TEST(PlexClientProfile, WorkedExample)
{
    const Json profile = Json::parse(R"({
      "DirectPlayProfiles": [{"Type": "Video", "Container": "mkv,mp4,ts,m4v", "VideoCodec": "h264,hevc", "AudioCodec": "aac,ac3"}],
      "CodecProfiles": [{"Type": "Video", "Codec": "h264",
                         "Conditions": [{"Condition": "LessThanEqual", "Property": "VideoLevel", "Value": "51", "IsRequired": false}]}],
      "TranscodingProfiles": []})");
    EXPECT_EQ(plexClientProfile(profile).toStdString(),
              "add-settings(DirectPlayStreamSelection=true)+add-direct-play-profile(type=videoProfile&container=mkv,mp4,mpegts&"
              "videoCodec=h264,hevc&audioCodec=aac,ac3)+add-limitation(scope=videoCodec&scopeName=h264&type=upperBound&"
              "name=video.level&value=51)+add-transcode-target(type=videoProfile&context=streaming&protocol=hls&"
              "container=mpegts&videoCodec=h264&audioCodec=aac)+add-transcode-target(type=musicProfile&context=streaming&"
              "protocol=hls&container=mpegts&audioCodec=aac)");
}

TEST(PlexClientProfile, NamesFallbacksAndConditions)
{
    EXPECT_EQ(plexClientProfile(std::nullopt).toStdString(),
              "add-settings(DirectPlayStreamSelection=true)+add-transcode-target(type=videoProfile&context=streaming&"
              "protocol=hls&container=mpegts&videoCodec=h264&audioCodec=aac)+add-transcode-target(type=musicProfile&"
              "context=streaming&protocol=hls&container=mpegts&audioCodec=aac)");
    const Json profile = Json::parse(R"({
      "DirectPlayProfiles": [{"Type": "Video", "Container": " ts , m2ts,,mkv", "VideoCodec": "", "AudioCodec": "dts"},
                             {"Type": "Audio", "Container": "vob,mpeg"}, {"Type": "Photo"}],
      "CodecProfiles": [{"Type": "Video", "Conditions": [
                           {"Condition": "EqualsAny", "Property": "VideoProfile", "Value": "high|main", "IsRequired": true},
                           {"Condition": "NotEquals", "Property": "Width", "Value": "1"},
                           {"Condition": "LessThanEqual", "Property": "VideoFramerate", "Value": "30"}]},
                        {"Type": "Video", "Codec": "hevc", "ApplyConditions": [{"Condition": "Equals"}],
                         "Conditions": [{"Condition": "LessThanEqual", "Property": "Width", "Value": "1920"}]}],
      "TranscodingProfiles": [{"Type": "Video", "Protocol": "hls", "Container": "mp4", "VideoCodec": "hevc"},
                              {"Type": "Audio", "Protocol": "hls", "Container": "ts", "AudioCodec": "mp3,mp3"}]})");
    const QStringList directives = plexClientProfile(profile).split(QLatin1Char('+'));
    ASSERT_EQ(directives.size(), 6);
    EXPECT_EQ(directives[1].toStdString(),
              "add-direct-play-profile(type=videoProfile&container=mpegts,mkv&videoCodec=h264,hevc,mpeg1video,mpeg2video,"
              "mpeg4,vc1,vp8,vp9,av1&audioCodec=dca)");
    EXPECT_EQ(directives[2].toStdString(),
              "add-direct-play-profile(type=musicProfile&container=mpeg,mpeg1video&audioCodec=aac,ac3,eac3,mp3,dca,truehd,"
              "flac,opus,vorbis,pcm)");
    EXPECT_EQ(directives[3].toStdString(),
              "add-limitation(scope=videoCodec&scopeName=*&type=match&name=video.profile&list=high|main&isRequired=true)");
    EXPECT_TRUE(directives[4].contains(QLatin1String("videoCodec=h264&audioCodec=aac")));
    EXPECT_TRUE(directives[5].endsWith(QLatin1String("audioCodec=mp3)")));
}

class PlexPlaybackTest : public ::testing::Test {
protected:
    PlexPlaybackTest()
        : client(origin(server), device(), PlexServiceAddresses{QString(), QString(), QStringLiteral("https://guide.example")})
    {
        server.setDefaultResponse(Response::status(200));
        server.on("GET", "/library/metadata/40").respond(metadata(Json::parse(R"([{"ratingKey": "40", "type": "movie",
          "Media": [{"id": 1, "container": "mkv", "duration": 9000, "Part": [{"id": 901, "key": "/library/parts/901/file.mkv",
            "duration": 9000, "Stream": [
              {"id": 31, "index": 0, "streamType": 1, "codec": "h264"},
              {"id": 32, "index": 1, "streamType": 2, "codec": "aac", "selected": true},
              {"id": 33, "index": 2, "streamType": 2, "codec": "ac3"},
              {"id": 34, "index": 3, "streamType": 3, "codec": "ass"},
              {"id": 35, "streamType": 3, "codec": "srt", "key": "/library/streams/35"}]}]},
            {"id": 2, "container": "mp4", "Part": [{"id": 902, "key": "/library/parts/902/file.mp4"}]}]}])")));
        server.on("GET", "/library/metadata/77").respond(metadata(Json::parse(R"([{"ratingKey": "77", "type": "movie",
          "Media": [{"duration": 3000000, "Part": [{"id": 1, "key": "/p/1", "file": "/m/a.mkv", "duration": 1000000},
                                                  {"id": 2, "key": "/p/2", "file": "/m/b.mkv", "duration": 2000000}]}]}])")));
    }
    PlexPlaybackApi& playback() { return client.plexPlaybackApi(); }
    void decide(const char* first, const char* second = "transcode")
    {
        const auto answer = [](const char* decision) {
            return container({{"generalDecisionText", "Direct play not available"},
                              {"directPlayDecisionText", "Video codec not supported"},
                              {"Metadata", Json::array({{{"Media", Json::array({{{"Part", Json::array({{{"decision", decision}}})}}})}}})}});
        };
        server.on("GET", "/video/:/transcode/universal/decision").respond(answer(first)).respond(answer(second));
    }

    FakeHttpServer server;
    PlexMediaServerClient client;
};

TEST_F(PlexPlaybackTest, TranscodeLeadsToASecondDecisionWithBurntSubtitles)
{
    decide("transcode");
    const Json request = Json::parse(R"({"AudioStreamIndex": 2, "SubtitleStreamIndex": 3, "MaxStreamingBitrate": 8000500,
                                         "EnableDirectPlay": true})");
    const Json info = runTask(playback().getPlaybackInfo(QStringLiteral("40"), request));

    const auto select = server.requestsTo("/library/parts/901");
    ASSERT_EQ(select.size(), 1u);
    EXPECT_EQ(select[0].method, "PUT");
    EXPECT_EQ(ownQuery(select[0]), (Pairs{{"audioStreamID", "33"}, {"subtitleStreamID", "34"}, {"allParts", "1"}}));

    const auto decisions = server.requestsTo("/video/:/transcode/universal/decision");
    ASSERT_EQ(decisions.size(), 2u);
    const std::string session = info["PlaySessionId"].get<std::string>();
    EXPECT_EQ(session.size(), 32u);
    const Pairs firstQuery = ownQuery(decisions[0]);
    ASSERT_GE(firstQuery.size(), 11u);
    EXPECT_EQ(Pairs(firstQuery.begin(), firstQuery.begin() + 10),
              (Pairs{{"path", "/library/metadata/40"}, {"mediaIndex", "0"}, {"partIndex", "0"}, {"protocol", "hls"},
                     {"fastSeek", "1"}, {"directPlay", "1"}, {"directStream", "1"}, {"directStreamAudio", "1"},
                     {"maxVideoBitrate", "8000"}, {"subtitles", "none"}}));
    EXPECT_EQ(decisions[0].queryValue("X-Plex-Platform"), "Generic");
    EXPECT_EQ(decisions[1].queryValue("directPlay"), "0");
    EXPECT_EQ(decisions[1].queryValue("subtitles"), "burn");
    EXPECT_EQ(decisions[1].queryValue("session"), session);
    EXPECT_EQ(decisions[1].queryValue("X-Plex-Session-Identifier"), session);

    const Json& source = info["MediaSources"][0];
    EXPECT_EQ(source["Id"], "40-0");
    EXPECT_EQ(source["Path"], "/library/parts/901/file.mkv");
    EXPECT_EQ(source["SupportsDirectPlay"], false);
    EXPECT_EQ(source["SupportsTranscoding"], true);
    EXPECT_EQ(source["TranscodeReasons"], Json::array({"Video codec not supported"}));
    EXPECT_EQ(source["DefaultAudioStreamIndex"], 2);
    EXPECT_EQ(source["DefaultSubtitleStreamIndex"], 3);
    EXPECT_EQ(source["MediaStreams"][3]["DeliveryMethod"], "Encode");
    EXPECT_FALSE(source["MediaStreams"][4].value("DeliveryMethod", "") == "Encode");

    const QString url = QString::fromStdString(source["TranscodingUrl"].get<std::string>());
    ASSERT_TRUE(url.startsWith(QLatin1String("/video/:/transcode/universal/start.m3u8?X-Plex-Product=Tarsel%20for%20Linux&")));
    const QUrlQuery query(url.section(QLatin1Char('?'), 1));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subtitles")), QStringLiteral("burn"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("session")), QString::fromStdString(session));
    EXPECT_FALSE(url.contains(QLatin1String("X-Plex-Token")));
    EXPECT_TRUE(playback().partSessions().empty());
}

TEST_F(PlexPlaybackTest, DirectPlayKeepsTheStreamsAndAsksOnce)
{
    decide("directplay");
    const Json info = runTask(playback().getPlaybackInfo(QStringLiteral("40"), Json::parse(R"({"MediaSourceId": "40-3",
        "SubtitleStreamIndex": -1, "EnableDirectPlay": false})")));
    const auto decisions = server.requestsTo("/video/:/transcode/universal/decision");
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0].queryValue("directPlay"), "0");
    EXPECT_EQ(decisions[0].queryValue("mediaIndex"), "1");
    EXPECT_EQ(ownQuery(server.requestsTo("/library/parts/902")[0]), (Pairs{{"subtitleStreamID", "0"}, {"allParts", "1"}}));
    const Json& source = info["MediaSources"][0];
    EXPECT_EQ(source["Id"], "40-1");
    EXPECT_EQ(source["SupportsDirectPlay"], true);
    EXPECT_FALSE(source.contains("TranscodingUrl"));
    EXPECT_EQ(source["DefaultSubtitleStreamIndex"], -1);
    EXPECT_TRUE(source["DefaultAudioStreamIndex"].is_null());
}

TEST_F(PlexPlaybackTest, UndecidedAnswerFails)
{
    decide("unknown");
    try {
        runTask(playback().getPlaybackInfo(QStringLiteral("40"), Json::object()));
        ADD_FAILURE();
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(), "Direct play not available");
    }
    server.on("GET", "/library/metadata/41").respond(metadata(Json::parse(R"([{"ratingKey": "41"}])")));
    EXPECT_THROW(runTask(playback().getPlaybackInfo(QStringLiteral("41"), Json::object())), StateError);
    EXPECT_THROW(playback().getStreamUrl(QStringLiteral("41"), QStringLiteral("41-0")), UnsupportedOperationError);
}

TEST_F(PlexPlaybackTest, PartSessionTimelineAndStop)
{
    decide("directplay");
    const Json info = runTask(playback().getPlaybackInfo(QStringLiteral("part-77-0-1"), Json::object()));
    const QString session = QString::fromStdString(info["PlaySessionId"].get<std::string>());
    EXPECT_EQ(info["MediaSources"][0]["Id"], "part-77-0-1");
    EXPECT_EQ(info["MediaSources"][0]["Path"], "/p/2");
    ASSERT_EQ(playback().partSessions().count(session), 1u);
    EXPECT_EQ(playback().partSessions().at(session).offset, 1000000);

    server.clearRequests();
    runTask(playback().reportPlaybackProgress(Json{{"ItemId", "part-77-0-1"}, {"PlaySessionId", session.toStdString()},
                                                   {"PositionTicks", 6000000000LL}, {"IsPaused", true}}));
    runTask(playback().reportPlaybackProgress(Json{{"ItemId", "part-77-0-1"}, {"PlaySessionId", session.toStdString()},
                                                   {"PositionTicks", 60000000000LL}}));
    runTask(playback().reportPlaybackStopped(Json{{"ItemId", "part-77-0-1"}, {"PlaySessionId", session.toStdString()},
                                                  {"PositionTicks", 0}}));
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(ownQuery(log[0]), (Pairs{{"ratingKey", "77"}, {"key", "/library/metadata/77"}, {"state", "paused"},
                                       {"time", "1600000"}, {"duration", "3000000"},
                                       {"X-Plex-Session-Identifier", session.toStdString()}}));
    EXPECT_EQ(log[1].queryValue("time"), "3000000");
    EXPECT_EQ(log[2].queryValue("state"), "stopped");
    EXPECT_TRUE(playback().partSessions().empty());

    // A stop without a session past 90 % marks the item watched instead.
    server.clearRequests();
    runTask(playback().reportPlaybackStopped(Json{{"ItemId", "40"}, {"RunTimeTicks", 10000}, {"PositionTicks", 9000}}));
    runTask(playback().reportPlaybackStopped(Json{{"ItemId", "40"}, {"RunTimeTicks", 10000}, {"PositionTicks", 8999}}));
    const auto stops = server.requests();
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0].path, "/:/scrobble");
    EXPECT_EQ(stops[1].path, "/:/timeline");
    EXPECT_EQ(ownQuery(stops[1]), (Pairs{{"ratingKey", "40"}, {"key", "/library/metadata/40"}, {"state", "stopped"},
                                         {"time", "0"}, {"duration", "1"}}));

    server.clearRequests();
    runTask(playback().stopActiveEncodings(QStringLiteral("d"), std::nullopt));
    runTask(playback().reportPlaybackStart(Json{{"ItemId", "channel-plex-5"}}));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(PlexPlaybackTest, LiveChannels)
{
    const Json free = runTask(playback().getPlaybackInfo(QStringLiteral("channel-plex-abc-1"), Json::object()));
    EXPECT_FALSE(free.contains("PlaySessionId"));
    const std::string url = free["MediaSources"][0]["TranscodingUrl"].get<std::string>();
    EXPECT_EQ(url.rfind("https://guide.example/library/parts/abc-1.m3u8?includeAllStreams=1&X-Plex-Product=", 0), 0u);
    EXPECT_EQ(server.requestCount(), 0u);

    server.on("POST", "/livetv/dvrs/7/channels/5.1/tune").respond(container(Json::parse(R"({"MediaSubscription": [
        {"MediaGrabOperation": [{"Metadata": {"key": "/livetv/sessions/abc", "ratingKey": "900"}}]}]})")));
    const Json dvr = runTask(playback().getPlaybackInfo(QStringLiteral("channel-7-5.1"),
                                                        Json{{"MaxStreamingBitrate", 25000000}}));
    const QString session = QString::fromStdString(dvr["PlaySessionId"].get<std::string>());
    const auto decision = server.requestsTo("/video/:/transcode/universal/decision");
    ASSERT_EQ(decision.size(), 1u);
    EXPECT_EQ(decision[0].queryValue("path"), "/livetv/sessions/abc");
    EXPECT_FALSE(decision[0].queryValue("maxVideoBitrate"));
    EXPECT_EQ(playback().liveSessions().at(session).key, QStringLiteral("/livetv/sessions/abc"));

    server.clearRequests();
    runTask(playback().reportPlaybackStopped(Json{{"ItemId", "channel-7-5.1"}, {"PlaySessionId", session.toStdString()},
                                                  {"PositionTicks", 20000}}));
    EXPECT_EQ(ownQuery(server.requests()[0]), (Pairs{{"ratingKey", "900"}, {"key", "/livetv/sessions/abc"}, {"state", "stopped"},
                                                     {"hasMDE", "1"}, {"time", "2"},
                                                     {"X-Plex-Session-Identifier", session.toStdString()}}));
    EXPECT_TRUE(playback().liveSessions().empty());
}

} // namespace
} // namespace orvane

// The playback-information body on the wire, against the loopback fake server.
#include "orvane_net/http_overrides_io.h"
#include "app/util/playback_info_request.h"

#include <fake_http/fake_http_server.h>
#include <orvane/testing/run_task.h>

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <gtest/gtest.h>

using namespace orvane;
using orvane::testing::FakeHttpServer;
using orvane::testing::Response;

namespace {

std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// Stands in for the server client's playback interface: a real POST through the factory.
DetailPlaybackInfoSource sourceFor(FakeHttpServer& server, QNetworkAccessManager& nam, std::optional<Json> profile)
{
    DetailPlaybackInfoSource source;
    source.userId = "u1";
    source.deviceProfile = std::move(profile);
    const QString origin = QString::fromStdString(server.origin());
    source.getPlaybackInfo = [&nam, origin](QString itemId, Json body, QString userId) -> QCoro::Task<Json> {
        QNetworkRequest request(QUrl(origin + "/Items/" + itemId + "/PlaybackInfo?userId=" + userId));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        std::unique_ptr<QNetworkReply> reply(nam.post(request, QByteArray::fromStdString(body.dump())));
        co_await reply.get();
        if (reply->error() != QNetworkReply::NoError)
            throw std::runtime_error("playback info failed");
        co_return Json::parse(reply->readAll().toStdString());
    };
    return source;
}

} // namespace

TEST(PlaybackInfoRequestBody, KeysAndOrder)
{
    PlaybackInfoRequest bare;
    bare.itemId = "i";
    bare.autoOpenLiveStream = false;
    EXPECT_EQ(keysOf(bare.toJson()),
              (std::vector<std::string>{"EnableDirectPlay", "EnableDirectStream", "EnableTranscoding",
                                        "AllowVideoStreamCopy", "AllowAudioStreamCopy", "AutoOpenLiveStream"}));
    EXPECT_EQ(bare.toJson().dump(),
              R"({"EnableDirectPlay":true,"EnableDirectStream":true,"EnableTranscoding":true,"AllowVideoStreamCopy":true,"AllowAudioStreamCopy":true,"AutoOpenLiveStream":false})");

    PlaybackInfoRequest full;
    full.mediaSourceId = "ms";
    full.startTimeTicks = 600000000;
    full.audioStreamIndex = 1;
    full.subtitleStreamIndex = -1;
    full.maxStreamingBitrate = 120000000;
    full.deviceProfile = Json{{"Name", "p"}};
    full.enableTranscoding = false;
    EXPECT_EQ(keysOf(full.toJson()),
              (std::vector<std::string>{"MediaSourceId", "StartTimeTicks", "AudioStreamIndex", "SubtitleStreamIndex",
                                        "MaxStreamingBitrate", "DeviceProfile", "EnableDirectPlay", "EnableDirectStream",
                                        "EnableTranscoding", "AllowVideoStreamCopy", "AllowAudioStreamCopy",
                                        "AutoOpenLiveStream"}));
}

TEST(DetailPlaybackInfo, PlaceholderTriggersASecondRequestWithoutSourceId)
{
    FakeHttpServer server;
    server.on("POST", "/Items/i1/PlaybackInfo")
        .respond(Response::json(R"({"MediaSources":[{"Id":"ms"}],"PlaySessionId":"first"})"))
        .respond(Response::json(
            R"({"MediaSources":[{"Id":"a","MediaStreams":[{"Type":"Video"}]},{"Id":"b"}],"PlaySessionId":"second","ErrorCode":"NotAllowed"})"));
    auto nam = createHttpClient();
    const Json profile = {{"MaxStreamingBitrate", 120000000.0}, {"Name", "desktop"}};
    const auto result = orvane::testing::runTask(
        fetchDetailPlaybackInfo(sourceFor(server, *nam, profile), 1, false, "i1", QString("ms"), 3));
    ASSERT_EQ(result.mediaSources.size(), 1u);
    EXPECT_EQ(result.playSessionId, QString("second"));
    EXPECT_EQ(result.errorCode, PlaybackErrorCode::notAllowed);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body,
              R"({"MediaSourceId":"ms","AudioStreamIndex":1,"SubtitleStreamIndex":3,"MaxStreamingBitrate":120000000,)"
              R"("DeviceProfile":{"MaxStreamingBitrate":120000000.0,"Name":"desktop"},"EnableDirectPlay":true,)"
              R"("EnableDirectStream":true,"EnableTranscoding":true,"AllowVideoStreamCopy":true,)"
              R"("AllowAudioStreamCopy":true,"AutoOpenLiveStream":true})");
    EXPECT_FALSE(Json::parse(requests[1].body).contains("MediaSourceId"));
    EXPECT_EQ(requests[0].queryValue("userId"), "u1");
}

TEST(DetailPlaybackInfo, SecondAnswerWithoutStreamsOrSeveralSourcesKeepsTheFirst)
{
    FakeHttpServer server;
    server.on("POST", "/Items/i1/PlaybackInfo")
        .respond(Response::json(R"({"MediaSources":[{"Id":"ms"}],"PlaySessionId":"first"})"))
        .respond(Response::json(R"({"MediaSources":[{"Id":"x"}],"PlaySessionId":"second"})"));
    auto nam = createHttpClient();
    auto result = orvane::testing::runTask(
        fetchDetailPlaybackInfo(sourceFor(server, *nam, std::nullopt), {}, false, "i1", QString("ms"), {}));
    EXPECT_EQ(result.playSessionId, QString("first"));
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_FALSE(Json::parse(server.requests()[0].body).contains("MaxStreamingBitrate"));
    EXPECT_EQ(Json::parse(server.requests()[0].body)["DeviceProfile"], Json::object());

    server.clearRequests();
    result = orvane::testing::runTask(
        fetchDetailPlaybackInfo(sourceFor(server, *nam, std::nullopt), {}, true, "i1", QString("ms"), {}));
    EXPECT_EQ(server.requestCount(), 1u); // several sources: never a second request
}

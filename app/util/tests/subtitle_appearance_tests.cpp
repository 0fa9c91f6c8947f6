// Polling for a downloaded subtitle against the loopback fake server (waits are recorded, not slept).
#include "orvane_net/http_overrides_io.h"
#include "app/util/subtitle_appearance_schedule.h"

#include <fake_http/fake_http_server.h>
#include <orvane/testing/run_task.h>

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace orvane;
using orvane::testing::FakeHttpServer;
using orvane::testing::Response;
using namespace std::chrono_literals;

namespace {
const char* kWithout = R"({"Id":"i","MediaStreams":[{"Type":"Subtitle","Index":2}]})";
const char* kWith = R"({"Id":"i","MediaStreams":[{"Type":"Subtitle","Index":2},{"Type":"Subtitle","Index":5,"Language":"eng"}]})";

ItemFetch fetchFrom(FakeHttpServer& server, QNetworkAccessManager& nam)
{
    const QString origin = QString::fromStdString(server.origin());
    return [&nam, origin](QString itemId, QString fields) -> QCoro::Task<Json> {
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(origin + "/Items/" + itemId + "?fields=" + fields))));
        co_await reply.get();
        if (reply->error() != QNetworkReply::NoError)
            throw std::runtime_error("fetch failed");
        co_return Json::parse(reply->readAll().toStdString());
    };
}
} // namespace

TEST(SubtitleAppearance, FoundOnTheSixthProbe)
{
    FakeHttpServer server;
    auto& route = server.on("GET", "/Items/i");
    for (int i = 0; i < 3; ++i)
        route.respond(Response::json(kWithout));
    route.respond(Response::status(500)); // a failed fetch counts as "not yet"
    route.respond(Response::json(kWithout));
    route.respond(Response::json(kWith));
    auto nam = createHttpClient();
    std::vector<std::chrono::milliseconds> waits;
    Sleeper record = [&](std::chrono::milliseconds d) -> QCoro::Task<void> {
        waits.push_back(d);
        co_return;
    };
    const auto found = orvane::testing::runTask(
        awaitNewSubtitleStream(fetchFrom(server, *nam), {2}, "i", [] { return true; }, {}, record));
    ASSERT_TRUE(found);
    EXPECT_EQ(jsonInt(*found, "Index"), 5);
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{300ms, 300ms, 500ms, 700ms, 1000ms}));
    EXPECT_EQ(server.requestCount(), 6u);
    EXPECT_EQ(server.requests()[0].queryValue("fields"), "MediaSources,MediaStreams");
}

TEST(SubtitleAppearance, StopsWhenTheScreenClosesOrAfterThirteenProbes)
{
    FakeHttpServer server;
    server.on("GET", "/Items/i").respond(Response::json(kWithout));
    auto nam = createHttpClient();
    std::vector<std::chrono::milliseconds> waits;
    Sleeper record = [&](std::chrono::milliseconds d) -> QCoro::Task<void> {
        waits.push_back(d);
        co_return;
    };
    EXPECT_FALSE(orvane::testing::runTask(awaitNewSubtitleStream(fetchFrom(server, *nam), {2}, "i", [] { return true; }, {}, record)));
    EXPECT_EQ(server.requestCount(), 13u);
    EXPECT_EQ(waits.size(), 12u);

    server.clearRequests();
    int checks = 0;
    // Active for the first check only: the running probe finishes, then polling stops.
    EXPECT_FALSE(orvane::testing::runTask(
        awaitNewSubtitleStream(fetchFrom(server, *nam), {2}, "i", [&] { return ++checks <= 1; }, {}, record)));
    EXPECT_EQ(server.requestCount(), 1u);
}

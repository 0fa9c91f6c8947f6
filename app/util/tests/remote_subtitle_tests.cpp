#include "orvane_net/http_error.h"
#include "orvane_net/http_overrides_io.h"
#include "app/util/remote_subtitle_search.h"

#include <fake_http/fake_http_server.h>
#include <orvane/testing/run_task.h>

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace orvane;
using orvane::testing::FakeHttpServer;
using orvane::testing::Response;

namespace {
Json stream(const char* lang)
{
    Json s = {{"Type", "Subtitle"}};
    if (lang)
        s["Language"] = lang;
    return s;
}

// Stands in for the server client's item interface: a real GET through the factory.
RemoteSubtitleSearch searchOn(FakeHttpServer& server, QNetworkAccessManager& nam)
{
    const QString origin = QString::fromStdString(server.origin());
    return [&nam, origin](QString itemId, QString language) -> QCoro::Task<std::vector<Json>> {
        std::unique_ptr<QNetworkReply> reply(
            nam.get(QNetworkRequest(QUrl(origin + "/Items/" + itemId + "/RemoteSearch/Subtitles/" + language))));
        co_await reply.get();
        if (reply->error() != QNetworkReply::NoError)
            throw HttpError::fromReply(*reply);
        const auto list = Json::parse(reply->readAll().toStdString());
        co_return std::vector<Json>(list.begin(), list.end());
    };
}
} // namespace

TEST(RemoteSubtitles, Languages)
{
    RemoteSubtitlePreferences p;
    p.subtitleDownloadLanguages = " ENG,fre, eng ,,spa,GER,ita,jpn,kor";
    EXPECT_EQ(remoteSubtitleLanguages({}, {}, p), QStringList({"eng", "fre", "spa", "ger", "ita"}));
    p.subtitleDownloadLanguages = "";
    p.defaultSubtitleLanguage = "auto";
    EXPECT_EQ(remoteSubtitleLanguages({stream(nullptr), stream("fre")}, {}, p), QStringList({"fre"}));
    EXPECT_EQ(remoteSubtitleLanguages({stream(nullptr)}, {stream("  ")}, p), QStringList({"eng"}));
    p.defaultSubtitleLanguage = " SPA ";
    EXPECT_EQ(remoteSubtitleLanguage({stream("fre")}, {}, p), "spa");
}

TEST(RemoteSubtitles, LabelsAndFrameRates)
{
    const auto& en = englishUtilMessages();
    const Json result = {{"ThreeLetterISOLanguageName", "eng"}, {"ProviderName", " Open "}, {"Format", "srt"},
                         {"CommunityRating", 8.26}, {"DownloadCount", 1532.0}, {"FrameRate", 23.976},
                         {"HearingImpaired", true}, {"IsHashMatch", true}, {"Forced", "yes"}};
    EXPECT_EQ(remoteSubtitleDetails(result, en),
              QString::fromUtf8("ENG | Open | SRT | 8.3★ | 1532 downloads | 23.976 fps"));
    EXPECT_EQ(remoteSubtitleSummary(result, en),
              QString::fromUtf8("SDH | Perfect match | ENG | Open | SRT | 8.3★ | 1532 downloads | 23.976 fps"));
    EXPECT_EQ(remoteSubtitleDetails(Json{{"ThreeLetterISOLanguageName", " "}, {"Language", "fr"}}, en), "");
    EXPECT_EQ(remoteSubtitleDetails(Json{{"Language", "fr"}}, en), "FR");
    EXPECT_EQ(frameRateLabel(23.976), "23.976");
    EXPECT_EQ(frameRateLabel(25), "25");
    EXPECT_EQ(frameRateLabel(29.970), "29.97");
    EXPECT_EQ(frameRateLabel(100), "100");
}

TEST(RemoteSubtitles, ErrorMessages)
{
    const auto& en = englishUtilMessages();
    auto http = [](int status, QByteArray body) {
        return std::make_exception_ptr(HttpError(HttpErrorKind::badResponse, "x", status, body));
    };
    EXPECT_EQ(remoteSubtitleErrorMessage(http(403, {}), en, "search"),
              "Remote subtitle search requires the Jellyfin subtitle management permission for this user.");
    EXPECT_EQ(remoteSubtitleErrorMessage(http(500, R"({"Message":"Provider down"})"), en, "search"),
              "Remote subtitle search failed: Provider down");
    EXPECT_EQ(remoteSubtitleErrorMessage(http(502, {}), en, "download"), "Remote subtitle download failed (HTTP 502).");
    EXPECT_EQ(remoteSubtitleErrorMessage(http(500, "  oops "), en, "search"), "Remote subtitle search failed: oops");
    EXPECT_EQ(remoteSubtitleErrorMessage(std::make_exception_ptr(HttpError(HttpErrorKind::receiveTimeout, "t")), en, "search"),
              "Failed to search remote subtitles.");
}

TEST(RemoteSubtitles, SearchesRunTogetherAndHidePartialFailures)
{
    FakeHttpServer server;
    server.on("GET", "/Items/i/RemoteSearch/Subtitles/eng").respond(Response::json(R"([{"Id":"e1"},{"Id":"e2"}])"));
    server.on("GET", "/Items/i/RemoteSearch/Subtitles/fre").respond(Response::status(500));
    server.on("GET", "/Items/i/RemoteSearch/Subtitles/spa")
        .respond(Response::json(R"([{"Id":"s1"}])").delayHead(std::chrono::milliseconds(150)));
    auto nam = createHttpClient();
    const auto results = orvane::testing::runTask(searchRemoteSubtitlesIn(searchOn(server, *nam), "i", {"spa", "fre", "eng"}));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0]["Id"], "s1"); // language order, not arrival order
    EXPECT_EQ(results[1]["Id"], "e1");
    EXPECT_EQ(server.requestCount(), 3u);

    // Every search failing raises the first failure to arrive.
    server.on("GET", "/Items/j/RemoteSearch/Subtitles/eng").respond(Response::status(502).delayHead(std::chrono::milliseconds(150)));
    server.on("GET", "/Items/j/RemoteSearch/Subtitles/fre").respond(Response::status(403));
    try {
        orvane::testing::runTask(searchRemoteSubtitlesIn(searchOn(server, *nam), "j", {"eng", "fre"}));
        ADD_FAILURE() << "must fail";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.status(), 403);
    }
    server.on("GET", "/Items/k/RemoteSearch/Subtitles/eng").respond(Response::json("[]"));
    EXPECT_TRUE(orvane::testing::runTask(searchRemoteSubtitlesIn(searchOn(server, *nam), "k", {"eng"})).empty());
}

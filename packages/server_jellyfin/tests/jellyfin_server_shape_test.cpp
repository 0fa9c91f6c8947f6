// The Jellyfin client against a loopback server that answers the way current servers do:
// display preferences with null custom values, the per-user item route that ignores language
// filters, stop-encodings and playback reports that refuse incomplete requests, remote search
// only for its kinds, "/Studios" without sorting, and artwork that needs a credential.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <nlohmann/json.hpp>

#include "server_core/tests/server_test_support.h"
#include "server_core/models/playback_reports.h"
#include "server_jellyfin/jellyfin_media_server_client.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

const char* const kRemoteSearchKinds[] = {"Movie", "Trailer", "MusicVideo", "Series", "BoxSet",
                                          "Person", "MusicAlbum", "MusicArtist", "Book"};

bool hasTextOf(const Json& body, const char* key) { return body.contains(key) && body[key].is_string(); }

// An item list of three films, one of them with German audio and English subtitles.
Json filmsFiltered(const RecordedRequest& r)
{
    Json items = Json::array();
    const auto audio = r.queryValue("AudioLanguages");
    const auto subtitles = r.queryValue("SubtitleLanguages");
    const Json all = Json::parse(R"([{"Id":"a","Audio":"eng","Subs":"fre"},{"Id":"b","Audio":"ger","Subs":"eng"},
                                     {"Id":"c","Audio":"eng","Subs":"ger"}])");
    for (const Json& item : all) {
        if (audio && item["Audio"] != *audio)
            continue;
        if (subtitles && item["Subs"] != *subtitles)
            continue;
        items.push_back(item);
    }
    return Json{{"Items", items}, {"TotalRecordCount", items.size()}};
}

Response jsonOf(const Json& j) { return Response::json(j.dump()); }

class JellyfinServerShapeTest : public ServerClientTest<JellyfinMediaServerClient> {
protected:
    void SetUp() override
    {
        server.on("GET", "/DisplayPreferences/usersettings")
            .respond(Response::json(R"({"Id":"3ce5b65d","SortBy":"SortName","RememberIndexing":false,
                "CustomPrefs":{"tvhome":null,"dashboardTheme":null,"homesection0":"resume"},"Client":"orvane"})"));
        // The per-user route drops the language lists; "/Items" applies them.
        server.on("GET", "/Users/u1/Items").handle([](const RecordedRequest&) {
            return jsonOf(filmsFiltered(RecordedRequest{}));
        });
        server.on("GET", "/Items").handle([](const RecordedRequest& r) {
            if (!r.queryValue("userId"))
                return Response::status(400);
            return jsonOf(filmsFiltered(r));
        });
        server.on("DELETE", "/Videos/ActiveEncodings").handle([](const RecordedRequest& r) {
            return r.queryValue("deviceId") && r.queryValue("playSessionId") ? Response::status(204)
                                                                            : Response::status(400);
        });
        // The report schemas mark these fields as required.
        server.on("POST", "/Sessions/Playing").handle([](const RecordedRequest& r) {
            const Json body = Json::parse(r.body);
            return body.contains("CanSeek") && hasTextOf(body, "PlayMethod") ? Response::status(204)
                                                                              : Response::status(400);
        });
        server.on("POST", "/Sessions/Playing/Progress").handle([](const RecordedRequest& r) {
            const Json body = Json::parse(r.body);
            return body.contains("CanSeek") && hasTextOf(body, "PlayMethod") && body.contains("IsPaused")
                    && body.contains("IsMuted")
                ? Response::status(204)
                : Response::status(400);
        });
        for (const char* kind : kRemoteSearchKinds)
            server.on("POST", std::string("/Items/RemoteSearch/") + kind).respond(Response::json("[]"));
        // Unsorted, whatever the query asks.
        server.on("GET", "/Studios")
            .respond(Response::json(R"({"Items":[{"Name":"pixar"},{"Name":"A24"},{"Name":"Warner"},{"Name":"blumhouse"}],
                                        "TotalRecordCount":4,"StartIndex":0})"));
        // Trickplay tiles and images: the authorization header or "ApiKey"; the legacy
        // "api_key" is off.
        const auto credentialed = [](const RecordedRequest& r) {
            const auto auth = r.header("Authorization");
            const bool header = auth && auth->find(R"(Token="tok")") != std::string::npos;
            return header || r.queryValue("ApiKey") == "tok" ? Response::text("tile").setStatus(200)
                                                             : Response::status(401);
        };
        server.onPrefix("GET", "/Videos/i/Trickplay/").handle(credentialed);
        server.onPrefix("GET", "/Items/i/Images/").handle(credentialed);
        connect();
    }

    // Fetches an address the way an outside reader would: only the headers given.
    std::pair<int, QByteArray> fetch(const QString& url, const std::vector<std::pair<QString, QString>>& headers = {})
    {
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(url)};
        for (const auto& [name, value] : headers)
            request.setRawHeader(name.toUtf8(), value.toUtf8());
        QNetworkReply* reply = manager.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return {status, body};
    }
};

} // namespace

TEST_F(JellyfinServerShapeTest, NullCustomPreferencesAreAbsent)
{
    const DisplayPreferences prefs =
        runTask(client->displayPreferencesApi().getDisplayPreferences(QStringLiteral("usersettings")));
    ASSERT_EQ(prefs.customPrefs.size(), 1u);
    EXPECT_EQ(prefs.customPrefs[0].first, "homesection0");
    EXPECT_EQ(prefs.customPrefs[0].second, "resume");
    EXPECT_EQ(prefs.toJson()["CustomPrefs"].dump(), R"({"homesection0":"resume"})");
    // A value of another type is still an error.
    server.on("GET", "/DisplayPreferences/bad").respond(Response::json(R"({"CustomPrefs":{"a":3}})"));
    EXPECT_THROW(runTask(client->displayPreferencesApi().getDisplayPreferences(QStringLiteral("bad"))), ResponseTypeError);
}

TEST_F(JellyfinServerShapeTest, LanguageFilteredQueriesGoWhereTheServerAppliesThem)
{
    struct Case {
        const char* name;
        std::optional<QStringList> audio;
        std::optional<QStringList> subtitles;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"audio", QStringList{"ger"}, std::nullopt, {"b"}},
        {"subtitles", std::nullopt, QStringList{"ger"}, {"c"}},
        {"both", QStringList{"eng"}, QStringList{"fre"}, {"a"}},
    };
    for (const Case& c : cases) {
        ItemsQuery q;
        q.audioLanguages = c.audio;
        q.subtitleLanguages = c.subtitles;
        q.limit = 5;
        const Json answer = runTask(client->itemsApi().getItems(q));
        std::vector<std::string> ids;
        for (const Json& item : answer["Items"])
            ids.push_back(item["Id"]);
        EXPECT_EQ(ids, c.ids) << c.name;
        EXPECT_EQ(last().path, "/Items") << c.name;
        EXPECT_EQ(last().queryValue("userId"), "u1") << c.name;
        EXPECT_EQ(last().queryValue("Limit"), "5") << c.name;
    }
    // Without language filters, and with empty lists, the per-user route stays.
    ItemsQuery plain;
    plain.audioLanguages = QStringList{};
    EXPECT_EQ(runTask(client->itemsApi().getItems(plain))["Items"].size(), 3u);
    EXPECT_EQ(last().path, "/Users/u1/Items");
    EXPECT_FALSE(last().queryValue("userId"));
}

TEST_F(JellyfinServerShapeTest, StopEncodingsNeedsAPlaySession)
{
    auto& playback = client->playbackApi();
    for (const std::optional<QString>& session : {std::optional<QString>{}, std::optional<QString>(QString())}) {
        const auto e = failureOf(playback.stopActiveEncodings(QStringLiteral("dev-1"), session));
        ASSERT_TRUE(e);
        EXPECT_NE(messageOf(e).find("play session"), std::string::npos);
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(failureOf(playback.stopActiveEncodings(QStringLiteral("dev-1"), QStringLiteral("ps"))));
    EXPECT_EQ(last().queryKeys(), (Keys{"deviceId", "playSessionId"}));
}

TEST_F(JellyfinServerShapeTest, PlaybackReportsCarryTheRequiredFields)
{
    PlaybackStartReport start;
    start.itemId = QStringLiteral("i");
    start.playMethod = PlayMethod::transcode;
    start.canSeek = false;
    EXPECT_FALSE(failureOf(client->playbackApi().reportPlaybackStart(start.toJson())));
    EXPECT_EQ(lastBody()["CanSeek"], false);
    EXPECT_EQ(lastBody()["PlayMethod"], "Transcode");

    PlaybackProgressReport progress;
    progress.itemId = QStringLiteral("i");
    progress.playMethod = PlayMethod::directStream;
    progress.positionTicks = 10;
    EXPECT_FALSE(failureOf(client->playbackApi().reportPlaybackProgress(progress.toJson())));
    EXPECT_EQ(lastBody()["CanSeek"], true);
    EXPECT_EQ(lastBody()["PlayMethod"], "DirectStream");
}

TEST_F(JellyfinServerShapeTest, RemoteSearchOnlyForTheServersKinds)
{
    auto& items = client->adminItemsApi();
    for (const char* kind : {"movie", "MUSICARTIST", "Book", "BoxSet"})
        EXPECT_FALSE(failureOf(items.searchRemote(QString::fromLatin1(kind), Json::object()))) << kind;
    EXPECT_EQ(server.requests().size(), 4u);
    for (const char* kind : {"Episode", "game", "Season", ""}) {
        const auto e = failureOf(items.searchRemote(QString::fromLatin1(kind), Json::object()));
        ASSERT_TRUE(e) << kind;
        EXPECT_THROW(std::rethrow_exception(e), UnsupportedOperationError) << kind;
    }
    EXPECT_EQ(server.requests().size(), 4u);
}

TEST_F(JellyfinServerShapeTest, StudiosAreSortedHereWhenAnOrderIsAsked)
{
    const auto names = [](const Json& answer) {
        std::vector<std::string> out;
        for (const Json& item : answer["Items"])
            out.push_back(item["Name"]);
        return out;
    };
    StudiosQuery asc;
    asc.sortBy = QStringLiteral("SortName");
    const Json all = runTask(client->itemsApi().getStudios(std::nullopt, asc));
    EXPECT_EQ(names(all), (std::vector<std::string>{"A24", "blumhouse", "pixar", "Warner"}));
    EXPECT_FALSE(last().queryValue("SortBy"));
    EXPECT_FALSE(last().queryValue("Limit"));

    StudiosQuery page;
    page.sortBy = QStringLiteral("SortName");
    page.sortOrder = QStringLiteral("Descending");
    page.startIndex = 1;
    page.limit = 2;
    const Json second = runTask(client->itemsApi().getStudios(QStringLiteral("u1"), page));
    EXPECT_EQ(names(second), (std::vector<std::string>{"pixar", "blumhouse"}));
    EXPECT_EQ(second["TotalRecordCount"], 4);
    EXPECT_EQ(second["StartIndex"], 1);
    EXPECT_EQ(last().queryValue("UserId"), "u1");

    // Past the end: an empty page. Without an order the server's paging stays.
    page.startIndex = 9;
    EXPECT_TRUE(runTask(client->itemsApi().getStudios(std::nullopt, page))["Items"].empty());
    StudiosQuery unsorted;
    unsorted.limit = 2;
    runTask(client->itemsApi().getStudios(std::nullopt, unsorted));
    EXPECT_EQ(last().queryValue("Limit"), "2");
}

TEST_F(JellyfinServerShapeTest, ArtworkAndTilesCarryACredentialTheServerAccepts)
{
    auto& images = client->imageApi();
    const QString tile = images.getTrickplayTileImageUrl(QStringLiteral("i"), 7, std::nullopt, 320);
    const QString primary = images.getPrimaryImageUrl(QStringLiteral("i"));
    for (const QString& url : {tile, primary}) {
        // The address alone is refused, and so is the legacy query key.
        EXPECT_EQ(fetch(url).first, 401) << url.toStdString();
        EXPECT_EQ(fetch(url + (url.contains('?') ? "&" : "?") + "api_key=tok").first, 401);
        // Our own loader adds the header.
        const auto headers = client->artworkRequestHeaders(url);
        ASSERT_EQ(headers.size(), 1u);
        EXPECT_EQ(headers[0].first, "Authorization");
        const auto [status, body] = fetch(url, headers);
        EXPECT_EQ(status, 200);
        EXPECT_EQ(body, "tile");
        // An address that leaves the process carries "ApiKey".
        const QString outside = client->addressForOutsideUse(url);
        EXPECT_TRUE(outside.contains("ApiKey=tok")) << outside.toStdString();
        EXPECT_EQ(fetch(outside).first, 200);
        EXPECT_EQ(client->addressForOutsideUse(outside), outside);
    }
    EXPECT_TRUE(client->addressForOutsideUse(tile).endsWith("/Trickplay/320/7.jpg?ApiKey=tok"));
    EXPECT_TRUE(client->addressForOutsideUse(primary).endsWith("?quality=90&ApiKey=tok"));

    // Another origin, another port, or no session: nothing is added.
    FakeHttpServer other;
    for (const QString& foreign : {QString::fromStdString(other.url("/Items/i/Images/Primary")),
                                   QStringLiteral("https://image.tmdb.org/t/p/w500/a.jpg")}) {
        EXPECT_TRUE(client->artworkRequestHeaders(foreign).empty()) << foreign.toStdString();
        EXPECT_EQ(client->addressForOutsideUse(foreign), foreign);
    }
    client->setAccessToken(std::nullopt);
    EXPECT_TRUE(client->artworkRequestHeaders(tile).empty());
    EXPECT_EQ(client->addressForOutsideUse(tile), tile);
}

TEST_F(JellyfinServerShapeTest, GamesApiIsMadeByTheInstalledMaker)
{
    EXPECT_EQ(client->gamesApi(), nullptr);
    struct Games : GamesApi {
        QString base;
        ServerType type;
    };
    int made = 0;
    setGamesApiMaker([&](HttpClient&, std::function<QString()> baseUrl, std::function<std::optional<QString>()>,
                         ServerType type) -> std::unique_ptr<GamesApi> {
        ++made;
        auto games = std::make_unique<Games>();
        games->base = baseUrl();
        games->type = type;
        return games;
    });
    auto* games = dynamic_cast<Games*>(client->gamesApi());
    setGamesApiMaker({});
    ASSERT_TRUE(games);
    EXPECT_EQ(games->base, QString::fromStdString(server.origin()));
    EXPECT_EQ(games->type, ServerType::jellyfin);
    EXPECT_EQ(client->gamesApi(), games); // kept for the client's life
    EXPECT_EQ(made, 1);
}

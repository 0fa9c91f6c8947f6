// The Jellyfin client against the loopback fake server: the authorization header, redirects,
// the request tables of the items, playback and image areas.
#include <gtest/gtest.h>

#include "server_core/tests/server_test_support.h"
#include "server_core/diagnostics/server_log.h"
#include "server_core/models/playback_reports.h"
#include "server_core/network/auth_header.h"
#include "server_core/network/server_probe.h"
#include "server_core/feature/feature_detector.h"
#include "server_jellyfin/jellyfin_media_server_client.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

const DeviceInfo kDevice = testDevice();

class JellyfinClientTest : public ServerClientTest<JellyfinMediaServerClient> {
protected:
    void SetUp() override
    {
        answerEmptyItems();
        connect();
    }
};

} // namespace

TEST(AuthorizationHeader, ExactValueAndSanitising)
{
    EXPECT_EQ(buildServerAuthorizationHeader(kDevice, kJellyfinAuthScheme, QStringLiteral("abc")),
              R"(MediaBrowser Client="Tarsel for Linux", Device="Living room", DeviceId="dev-1", Version="1.2.3", Token="abc")");
    EXPECT_EQ(buildServerAuthorizationHeader(kDevice, kEmbyAuthScheme),
              R"(Emby Client="Tarsel for Linux", Device="Living room", DeviceId="dev-1", Version="1.2.3")");
    EXPECT_EQ(buildServerAuthorizationHeader(kDevice, kEmbyAuthScheme, QString()),
              buildServerAuthorizationHeader(kDevice, kEmbyAuthScheme));
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("\u00e9\u00e8\u4e2d"), QStringLiteral("Unknown")},
        {QStringLiteral("Tom's, \"big\"\nTV"), QStringLiteral("Tom's big TV")},
        {QStringLiteral("  a\\b   c  "), QStringLiteral("ab c")},
        {QString(), QStringLiteral("Unknown")},
        {QStringLiteral("\t"), QStringLiteral("Unknown")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sanitizeHeaderValue(c.in), c.out) << c.in.toStdString();
}

TEST_F(JellyfinClientTest, EveryRequestCarriesTheHeaderWithTheCurrentToken)
{
    runTask(client->itemsApi().getItems({}));
    EXPECT_EQ(last().header("Authorization"),
              R"(MediaBrowser Client="Tarsel for Linux", Device="Living room", DeviceId="dev-1", Version="1.2.3", Token="tok")");
    EXPECT_TRUE(last().header("User-Agent")->starts_with("Mozilla/5.0 (compatible; Orvane/"));
    client->setAccessToken(std::nullopt);
    runTask(client->itemsApi().getItems({}));
    EXPECT_EQ(last().header("Authorization"),
              R"(MediaBrowser Client="Tarsel for Linux", Device="Living room", DeviceId="dev-1", Version="1.2.3")");
}

TEST_F(JellyfinClientTest, CrossOriginRedirectCarriesNoCredentials)
{
    FakeHttpServer other;
    other.on("GET", "/elsewhere").respond(Response::json(R"({"Items":[],"TotalRecordCount":0})"));
    server.on("GET", "/Users/u1/Items")
        .respond(Response::redirect(302, other.url("/elsewhere?api_key=leak&Keep=1")));
    server.on("POST", "/Users/AuthenticateByName").respond(Response::redirect(307, other.url("/elsewhere")));
    other.on("POST", "/elsewhere").respond(Response::json("{}"));
    ItemsQuery q;
    q.limit = 5;
    runTask(client->itemsApi().getItems(q));
    const auto hop = other.requests().at(0);
    EXPECT_FALSE(hop.header("Authorization"));
    EXPECT_FALSE(hop.queryValue("api_key"));
    EXPECT_EQ(hop.queryValue("Keep"), "1");
    EXPECT_EQ(hop.queryValue("Limit"), "5");

    // A sign-in body does not follow either.
    runTask(client->httpClient().post(QStringLiteral("/Users/AuthenticateByName"), {},
                                      Json{{"Username", "a"}, {"Pw", "secret"}}));
    const auto signIn = other.requests().at(1);
    EXPECT_EQ(signIn.method, "POST");
    EXPECT_TRUE(signIn.body.empty());
    EXPECT_FALSE(signIn.header("Authorization"));

    // Nor does a password-change body.
    server.on("POST", "/Users/u1/Password").respond(Response::redirect(307, other.url("/elsewhere")));
    runTask(client->httpClient().post(QStringLiteral("/Users/u1/Password"), {},
                                      Json{{"CurrentPw", "old"}, {"NewPw", "new"}}));
    const auto change = other.requests().at(2);
    EXPECT_TRUE(change.body.empty());
}

TEST_F(JellyfinClientTest, SameOriginRedirectKeepsTheHeader)
{
    server.on("GET", "/Users/u1/Items").respond(Response::redirect(301, "/moved/Items"));
    server.on("GET", "/moved/Items").respond(Response::json(R"({"Items":[]})"));
    runTask(client->itemsApi().getItems({}));
    EXPECT_TRUE(last().header("Authorization")->ends_with(R"(Token="tok")"));
}

TEST_F(JellyfinClientTest, RefusalCallbackRunsOn403)
{
    int refused = 0;
    JellyfinMediaServerClient guarded(QString::fromStdString(server.origin()), kDevice,
                                      {jellyfinRefusalInterceptor([&] { ++refused; })});
    guarded.setUserId(QStringLiteral("u1"));
    server.on("GET", "/Users/u1/Items").respond(Response::status(403));
    EXPECT_TRUE(failureOf(guarded.itemsApi().getItems({})));
    EXPECT_EQ(refused, 1);
}

TEST_F(JellyfinClientTest, ProgressReportsAreLoggedOneAnswerInTwelve)
{
    ServerLogLines log;
    server.on("POST", "/Sessions/Playing/Progress").respond(Response::status(204));
    for (int i = 0; i < 25; ++i)
        runTask(client->playbackApi().reportPlaybackProgress(PlaybackProgressReport{}.toJson()));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& l : lines)
        EXPECT_TRUE(l.starts_with("← 204 POST")) << l;
}

TEST_F(JellyfinClientTest, GetItemsQueryTable)
{
    ItemsQuery q;
    q.parentId = QStringLiteral("p");
    q.ids = QStringList{};
    q.includeItemTypes = QStringList{"Movie", "Series"};
    q.sortBy = QStringLiteral("SortName");
    q.limit = 10;
    q.recursive = true;
    q.fields = QStringLiteral("Overview");
    q.genres = QStringList{"Drama", "Comedy"};
    q.officialRatings = QStringList{};
    q.years = std::vector<int>{1999, 2001};
    q.isHd = true;
    q.tags = QStringList{"a", "b"};
    runTask(client->itemsApi().getItems(q));
    const auto r = last();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/Users/u1/Items");
    EXPECT_EQ(r.queryKeys(), (Keys{"ParentId", "Ids", "IncludeItemTypes", "SortBy", "Limit", "Recursive", "Fields",
                                   "Genres", "Years", "IsHd", "Tags"}));
    EXPECT_EQ(r.queryValue("Ids"), "");
    EXPECT_EQ(r.queryValue("IncludeItemTypes"), "Movie,Series");
    EXPECT_EQ(r.queryValue("Genres"), "Drama|Comedy");
    EXPECT_EQ(r.queryValue("Years"), "1999,2001");
    EXPECT_EQ(r.queryValue("Recursive"), "true");

    ItemsQuery wide;
    wide.serverWide = true;
    client->setUserId(std::nullopt);
    runTask(client->itemsApi().getItems(wide));
    EXPECT_EQ(last().path, "/Items");
    const auto noUser = failureOf(client->itemsApi().getItems({}));
    EXPECT_EQ(messageOf(noUser), "userId not configured");
}

TEST_F(JellyfinClientTest, GetItemDefaultFieldsAndEncodedId)
{
    server.onPrefix("GET", "/Users/u1/Items/").respond(Response::json(R"({"Id":"x"})"));
    runTask(client->itemsApi().getItem(QStringLiteral("a/b"), std::nullopt, QStringLiteral("ms")));
    auto r = last();
    EXPECT_EQ(r.path, "/Users/u1/Items/a%2Fb");
    EXPECT_EQ(r.queryKeys(), (Keys{"Fields", "mediaSourceId"}));
    EXPECT_EQ(r.queryValue("Fields"), "Chapters,MediaSources,MediaStreams,People,Overview,Genres,UserData,"
                                      "RecursiveItemCount,ChildCount,ParentLogoItemId,ParentLogoImageTag,DateCreated");
    runTask(client->itemsApi().getItem(QStringLiteral("x"), QString()));
    EXPECT_EQ(last().queryValue("Fields"), "");
    server.onPrefix("GET", "/Users/u1/Items/").respond(Response::json("[1]"));
    EXPECT_TRUE(failureOf(client->itemsApi().getItem(QStringLiteral("x"))));
}

TEST_F(JellyfinClientTest, HomeAndSeriesQueries)
{
    NextUpQuery n;
    n.fields = QStringLiteral("Overview");
    n.nextUpDateCutoff = QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC);
    n.imageTypeLimit = 1;
    runTask(client->itemsApi().getNextUp(20, n));
    auto r = last();
    EXPECT_EQ(r.path, "/Shows/NextUp");
    EXPECT_EQ(r.queryKeys(), (Keys{"UserId", "Limit", "Fields", "NextUpDateCutoff", "ImageTypeLimit"}));
    EXPECT_EQ(r.queryValue("NextUpDateCutoff"), "2024-03-01T00:00:00.000Z");

    client->setUserId(std::nullopt);
    runTask(client->itemsApi().getResumeItems(12, ResumeQuery{.parentId = QStringLiteral("lib"), .mediaTypes = QStringLiteral("Video")}));
    r = last();
    EXPECT_EQ(r.path, "/UserItems/Resume");
    EXPECT_EQ(r.queryKeys(), (Keys{"ParentId", "MediaTypes", "Limit"}));
    client->setUserId(QStringLiteral("u1"));

    server.on("GET", "/Users/u1/Items/Latest").respond(Response::json(R"([{"Id":"1"},{"Id":"2"},{"Id":"3"}])"));
    const Json latest = runTask(client->itemsApi().getLatestItems(16, LatestQuery{.includeItemTypes = QStringList{}}));
    EXPECT_EQ(latest["TotalRecordCount"], 3);
    EXPECT_FALSE(latest.contains("StartIndex"));
    EXPECT_EQ(last().queryKeys(), (Keys{"IncludeItemTypes", "Limit"}));
    client->setUserId(QString());
    server.on("GET", "/Items/Latest").respond(Response::json(R"({"Items":[],"X":1})"));
    EXPECT_EQ(runTask(client->itemsApi().getLatestItems(1))["X"], 1);
    client->setUserId(QStringLiteral("u1"));

    runTask(client->itemsApi().getRecentlyReleasedItems(QStringLiteral("Primary"), QStringLiteral("F"), std::nullopt, 5, false));
    r = last();
    EXPECT_EQ(r.queryKeys(), (Keys{"Limit", "Fields", "EnableImageTypes", "SortBy", "SortOrder", "MaxPremiereDate"}));
    EXPECT_TRUE(r.queryValue("MaxPremiereDate")->ends_with("Z"));

    runTask(client->itemsApi().getSeasons(QStringLiteral("s1")));
    EXPECT_EQ(last().path, "/Shows/s1/Seasons");
    EXPECT_EQ(last().queryKeys(), (Keys{"UserId"}));
    runTask(client->itemsApi().getSimilarItems(QStringLiteral("i"), 12, QStringLiteral("orvane")));
    EXPECT_EQ(last().queryKeys(), (Keys{"Limit", "bypass"}));
    runTask(client->itemsApi().getThemeMedia(QStringLiteral("i")));
    EXPECT_EQ(last().queryKeys(), (Keys{"InheritFromParent"}));

    server.on("GET", "/Items/i/Ancestors").respond(Response::json(R"({"Items":[]})"));
    EXPECT_TRUE(failureOf(client->itemsApi().getAncestors(QStringLiteral("i"))));
    server.on("GET", "/Items/i/SpecialFeatures").respond(Response::status(500));
    EXPECT_TRUE(failureOf(client->itemsApi().getSpecialFeatures(QStringLiteral("i"))));
    server.on("GET", "/Users/u1/Items/i/Intros").respond(Response::json(R"([{"Id":"a"}])"));
    EXPECT_EQ(runTask(client->itemsApi().getIntros(QStringLiteral("i"))).size(), 1u);
}

TEST_F(JellyfinClientTest, FacetsAndQueryFilters)
{
    runTask(client->itemsApi().getGenres(GenresQuery{.includeItemTypes = QStringList{}}));
    EXPECT_EQ(last().queryKeys(), (Keys{"UserId"}));
    runTask(client->itemsApi().getStudios(std::nullopt));
    EXPECT_EQ(last().queryKeys(), (Keys{"Recursive"}));

    server.on("GET", "/Items/Filters")
        .respond(Response::json(R"({"Genres":["Drama",""],"OfficialRatings":["PG"],"Tags":["t"],"Years":[1999.7,"x",2001]})"));
    server.on("GET", "/Items/Filters2").respond(Response::status(404));
    auto v = runTask(client->itemsApi().getQueryFilters(QStringList{"Movie"}, QStringLiteral("p")));
    EXPECT_EQ(v.genres, QStringList{"Drama"});
    EXPECT_EQ(v.years, (std::vector<int>{1999, 2001}));
    EXPECT_TRUE(v.audioLanguages.empty());
    EXPECT_EQ(server.requestsTo("/Items/Filters").back().queryKeys(), (Keys{"UserId", "ParentId", "IncludeItemTypes"}));

    server.on("GET", "/Items/Filters").respond(Response::json(R"({"Genres":[]})"));
    server.on("GET", "/Items/Filters2")
        .respond(Response::json(R"({"Genres":[{"Name":"Noir"},3],"AudioLanguages":[{"Value":"fre","Name":""},{"Name":"x"}]})"));
    v = runTask(client->itemsApi().getQueryFilters(std::nullopt, std::nullopt));
    EXPECT_EQ(v.genres, QStringList{"Noir"});
    ASSERT_EQ(v.audioLanguages.size(), 1u);
    EXPECT_EQ(v.audioLanguages[0], (NamedFilterValue{"fre", "fre"}));
}

TEST_F(JellyfinClientTest, PlaylistsAndCollections)
{
    server.on("POST", "/Playlists").respond(Response::json(R"({"Id":"pl"})"));
    runTask(client->itemsApi().createPlaylist(QStringList{"a", "b"}, QStringLiteral("Mix")));
    EXPECT_EQ(Json::parse(last().body), (Json{{"Name", "Mix"}, {"Ids", {"a", "b"}}, {"IsPublic", false}}));
    runTask(client->itemsApi().movePlaylistItem(QStringLiteral("pl"), QStringLiteral("e 1"), 3));
    EXPECT_EQ(last().path, "/Playlists/pl/Items/e%201/Move/3");
    runTask(client->itemsApi().removeFromPlaylist(QStringLiteral("pl"), QStringList{"e1", "e2"}));
    EXPECT_EQ(last().method, "DELETE");
    EXPECT_EQ(last().queryValue("EntryIds"), "e1,e2");

    server.on("POST", "/Collections").respond(Response::status(405)).respond(Response::json(R"({"Id":"c"})"));
    EXPECT_EQ(runTask(client->itemsApi().createCollection(QStringLiteral("Box")))["Id"], "c");
    auto calls = server.requestsTo("/Collections");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].queryKeys(), (Keys{"name", "Name"}));
    EXPECT_TRUE(calls[0].body.empty());
    EXPECT_EQ(Json::parse(calls[1].body), (Json{{"Name", "Box"}}));

    server.on("POST", "/Collections/c/Items").respond(Response::status(400)).respond(Response::status(400)).respond(Response::status(200));
    runTask(client->itemsApi().addToCollection(QStringLiteral("c"), QStringList{"1", "2"}));
    calls = server.requestsTo("/Collections/c/Items");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].queryKeys(), Keys{"Ids"});
    EXPECT_EQ(calls[1].queryKeys(), Keys{"ids"});
    EXPECT_EQ(Json::parse(calls[2].body), (Json{{"Ids", {"1", "2"}}, {"ids", "1,2"}}));

    server.on("POST", "/Collections/d/Items").respond(Response::status(403));
    EXPECT_TRUE(failureOf(client->itemsApi().addToCollection(QStringLiteral("d"), QStringList{"1"})));
    EXPECT_EQ(server.requestsTo("/Collections/d/Items").size(), 1u);
}

TEST_F(JellyfinClientTest, PlaybackInfoFallbackChain)
{
    server.on("POST", "/Items/i1/PlaybackInfo")
        .respond(Response::json(R"({"m":"bad"})", 400))
        .respond(Response::json(R"({"m":"bad"})", 500))
        .respond(Response::text("still no").setStatus(422));
    Json request{{"MediaSourceId", "ms"}, {"audioStreamIndex", 0}, {"DeviceProfile", {{"Name", "p"}}},
                 {"AutoOpenLiveStream", true}};
    const auto failure = failureOf(client->playbackApi().getPlaybackInfo(QStringLiteral("i1"), request, QStringLiteral("u1"), 100));
    EXPECT_EQ(messageOf(failure), "PlaybackInfo failed for item i1: HTTP 422 still no");
    const auto calls = server.requestsTo("/Items/i1/PlaybackInfo");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].queryKeys(), (Keys{"userId", "startTimeTicks", "audioStreamIndex", "mediaSourceId"}));
    EXPECT_EQ(calls[0].queryValue("audioStreamIndex"), "0");
    const Json first = Json::parse(calls[0].body);
    EXPECT_EQ(first.begin().key(), "UserId");
    EXPECT_TRUE(first.contains("DeviceProfile"));
    const Json second = Json::parse(calls[1].body);
    EXPECT_FALSE(second.contains("DeviceProfile"));
    EXPECT_EQ(second["MediaSourceId"], "ms");
    EXPECT_EQ(calls[2].body, R"({"UserId":"u1","AutoOpenLiveStream":true})");
    EXPECT_EQ(calls[2].queryKeys(), calls[0].queryKeys());
}

TEST_F(JellyfinClientTest, PlaybackInfoStopsAtTheFirstSuccessAndKeepsOtherFailures)
{
    server.on("POST", "/Items/a/PlaybackInfo").respond(Response::status(400)).respond(Response::json(R"({"PlaySessionId":"s"})"));
    EXPECT_EQ(runTask(client->playbackApi().getPlaybackInfo(QStringLiteral("a"), Json::object()))["PlaySessionId"], "s");
    EXPECT_EQ(server.requestsTo("/Items/a/PlaybackInfo").size(), 2u);
    server.on("POST", "/Items/b/PlaybackInfo").respond(Response::status(404));
    const auto e = failureOf(client->playbackApi().getPlaybackInfo(QStringLiteral("b"), Json::object()));
    EXPECT_THROW(std::rethrow_exception(e), HttpClientException);
    EXPECT_EQ(server.requestsTo("/Items/b/PlaybackInfo").size(), 1u);
}

TEST_F(JellyfinClientTest, ReportsStopAndClose)
{
    PlaybackStartReport start;
    start.itemId = QStringLiteral("i");
    start.playMethod = PlayMethod::directStream;
    runTask(client->playbackApi().reportPlaybackStart(start.toJson()));
    EXPECT_EQ(last().path, "/Sessions/Playing");
    EXPECT_EQ(last().body, R"({"ItemId":"i","PlayMethod":"DirectStream","CanSeek":true})");
    PlaybackProgressReport progress;
    progress.itemId = QStringLiteral("i");
    progress.positionTicks = 50;
    EXPECT_EQ(progress.toJson().dump(),
              R"({"ItemId":"i","PlayMethod":"DirectPlay","CanSeek":true,"PositionTicks":50,"IsPaused":false,"IsMuted":false})");
    runTask(client->playbackApi().stopActiveEncodings(QStringLiteral("dev"), QStringLiteral("ps")));
    EXPECT_EQ(last().method, "DELETE");
    EXPECT_EQ(last().queryKeys(), (Keys{"deviceId", "playSessionId"}));
    runTask(client->playbackApi().closeLiveStream(QStringLiteral("ls")));
    EXPECT_EQ(last().path, "/LiveStreams/Close");
    EXPECT_EQ(last().queryValue("LiveStreamId"), "ls");
    EXPECT_TRUE(last().body.empty());
}

TEST_F(JellyfinClientTest, StreamAndImageAddressesFollowTheCurrentBaseAndCarryNoToken)
{
    auto& images = client->imageApi();
    auto& playback = client->playbackApi();
    const QString base = QString::fromStdString(server.origin());
    EXPECT_EQ(images.getPrimaryImageUrl(QStringLiteral("i")), base + "/Items/i/Images/Primary?quality=90");
    EXPECT_EQ(images.getBannerImageUrl(QStringLiteral("i"), 900), base + "/Items/i/Images/Banner?maxWidth=900");
    EXPECT_EQ(images.getBackdropImageUrl(QStringLiteral("i"), 1280), base + "/Items/i/Images/Backdrop/0?maxWidth=1280&quality=90");
    EXPECT_EQ(images.getUserImageUrl(QStringLiteral("u")), base + "/Users/u/Images/Primary");
    EXPECT_TRUE(images.getTrickplayTileImageUrl(QStringLiteral("i"), 7, std::nullopt, 320).endsWith("/Trickplay/320/7.jpg"));
    EXPECT_EQ(playback.getStreamUrl(QStringLiteral("i"), QStringLiteral("m")), base + "/Videos/i/stream?MediaSourceId=m&Static=true");
    client->setBaseUrl(QStringLiteral("https://media.example/jf"));
    EXPECT_EQ(images.getThumbImageUrl(QStringLiteral("i"), 300, QStringLiteral("a/b c")),
              "https://media.example/jf/Items/i/Images/Thumb?maxWidth=300&quality=90&tag=a%2Fb%20c");
    EXPECT_EQ(playback.getStreamUrl(QStringLiteral("i"), QStringLiteral("m"), QStringLiteral("l")),
              "https://media.example/jf/Videos/i/stream?MediaSourceId=m&LiveStreamId=l&Static=true");
}

TEST_F(JellyfinClientTest, SegmentsLyricsAndSubtitles)
{
    server.on("GET", "/MediaSegments/i").respond(Response::json(R"({"Items":[{"Type":"Intro"}]})"));
    EXPECT_EQ(runTask(client->itemsApi().getMediaSegments(QStringLiteral("i"))).size(), 1u);
    server.on("GET", "/Audio/i/Lyrics").respond(Response::json(R"({"Lyrics":[{"Start":0,"Text":"la"}]})"));
    EXPECT_EQ(runTask(client->itemsApi().getLyrics(QStringLiteral("i")))["Lyrics"].size(), 1u);
    server.on("GET", "/Items/i/RemoteSearch/Subtitles/eng").respond(Response::json(R"([{"Id":"s1"},{"Id":"s2"},"x"])"));
    EXPECT_EQ(runTask(client->itemsApi().searchRemoteSubtitles(QStringLiteral("i"), QStringLiteral("eng"))).size(), 2u);
    server.on("GET", "/Items/j/RemoteSearch/Subtitles/eng").respond(Response::json("null"));
    EXPECT_TRUE(runTask(client->itemsApi().searchRemoteSubtitles(QStringLiteral("j"), QStringLiteral("eng"))).empty());
}

// --- probing ---

TEST(ServerProbe, EmbyAnswersUnderItsPrefix)
{
    FakeHttpServer server;
    server.on("GET", "/emby/System/Info/Public").respond(Response::json(R"({"ProductName":"Emby Server","Version":"4.8.10.0"})"));
    auto client = createProbeHttpClient();
    const auto result = runTask(probeServerPublicInfo(*client, QString::fromStdString(server.origin()) + "/"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->serverType, ServerType::emby);
    EXPECT_EQ(result->baseUrl, QString::fromStdString(server.origin()) + "/emby");
    EXPECT_EQ(server.requests().at(0).path, "/System/Info/Public");
}

TEST(ServerProbe, FollowsRedirectsAndGivesUpAfterFive)
{
    FakeHttpServer target;
    target.on("GET", "/jf/System/Info/Public").respond(Response::json(R"({"ProductName":"Jellyfin Server","Version":"10.10.3"})"));
    FakeHttpServer front;
    front.on("GET", "/System/Info/Public").respond(Response::redirect(301, target.url("/jf/System/Info/Public")));
    auto client = createProbeHttpClient();
    const auto result = runTask(probeServerPublicInfo(*client, QString::fromStdString(front.origin())));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->baseUrl, QString::fromStdString(target.origin()) + "/jf");
    EXPECT_EQ(result->serverType, ServerType::jellyfin);

    FakeHttpServer loop;
    for (int i = 0; i < 7; ++i)
        loop.on("GET", "/r" + std::to_string(i)).respond(Response::redirect(302, "/r" + std::to_string(i + 1)));
    loop.on("GET", "/System/Info/Public").respond(Response::redirect(302, "/r0"));
    loop.on("GET", "/emby/System/Info/Public").respond(Response::text("not json"));
    loop.on("GET", "/r5").respond(Response::json(R"({"Version":"10.9.0"})"));
    EXPECT_FALSE(runTask(probeServerPublicInfo(*client, QString::fromStdString(loop.origin()))));
}

TEST(ServerProbe, TransportFailuresAreRaised)
{
    std::string origin;
    {
        FakeHttpServer gone;
        origin = gone.origin();
    }
    auto client = createProbeHttpClient();
    EXPECT_THROW(runTask(probeServerPublicInfo(*client, QString::fromStdString(origin))), HttpClientException);
}

TEST(ServerTypeDetection, Cases)
{
    using O = std::optional<QString>;
    EXPECT_EQ(detectServerType(O("EMBY server"), std::nullopt), ServerType::emby);
    EXPECT_EQ(detectServerType(O("Jellyfin Server"), O("4.8.10.0")), ServerType::jellyfin);
    EXPECT_EQ(detectServerType(std::nullopt, O("4.8.10.0")), ServerType::emby);
    EXPECT_EQ(detectServerType(std::nullopt, O("10.10.3")), ServerType::jellyfin);
    EXPECT_EQ(detectServerType(std::nullopt, O("4.8.10")), ServerType::jellyfin);
    EXPECT_EQ(detectServerType(std::nullopt, std::nullopt), ServerType::jellyfin);
    EXPECT_FALSE(FeatureDetector(ServerType::jellyfin, "10.8.13").supportsQuickConnectWebLink());
    EXPECT_TRUE(FeatureDetector(ServerType::jellyfin, "10.9.0").supportsQuickConnectWebLink());
    EXPECT_TRUE(FeatureDetector(ServerType::jellyfin, "11.0").supportsQuickConnectWebLink());
    EXPECT_TRUE(FeatureDetector(ServerType::jellyfin, "").supportsQuickConnectWebLink());
    EXPECT_FALSE(FeatureDetector(ServerType::emby, "").supportsQuickConnectWebLink());
}

// --- user library, views, display preferences, sign-in, sessions, users, client log ---

TEST_F(JellyfinClientTest, UserAreaRequestTable)
{
    auto& lib = client->userLibraryApi();
    server.onPrefix("GET", "/Items/").respond(Response::json(R"({"Id":"i"})"));
    runTask(lib.getItem(QStringLiteral("i")));
    EXPECT_EQ(last().path, "/Items/i");
    EXPECT_EQ(last().queryKeys(), Keys{"Fields"});
    runTask(lib.markFavorite(QStringLiteral("i")));
    EXPECT_EQ(last().method + " " + last().path, "POST /UserFavoriteItems/i");
    runTask(lib.unmarkPlayed(QStringLiteral("i")));
    EXPECT_EQ(last().method + " " + last().path, "DELETE /UserPlayedItems/i");
    runTask(lib.updatePlayedPosition(QStringLiteral("i"), 0));
    const Json body = Json::parse(last().body);
    EXPECT_EQ(last().path, "/UserItems/i/UserData");
    EXPECT_EQ(body["PlaybackPositionTicks"], 0);
    EXPECT_TRUE(body["LastPlayedDate"].get<std::string>().ends_with("Z"));
    runTask(lib.updateNumericUserRating(QStringLiteral("i"), 7.5));
    EXPECT_EQ(last().body, R"({"Rating":7.5})");
    runTask(lib.updateUserRating(QStringLiteral("i"), false));
    EXPECT_EQ(last().path, "/UserItems/i/Rating");
    EXPECT_EQ(last().queryValue("Likes"), "false");

    runTask(client->userViewsApi().getUserViews());
    EXPECT_EQ(last().path, "/UserViews");
    EXPECT_TRUE(last().queryKeys().empty());
    runTask(client->userViewsApi().getUserViews(true));
    EXPECT_EQ(last().queryValue("includeHidden"), "true");

    server.on("GET", "/DisplayPreferences/lib").respond(Response::json(R"({"SortBy":"SortName","CustomPrefs":{"a":"b"}})"));
    const auto prefs = runTask(client->displayPreferencesApi().getDisplayPreferences(QStringLiteral("lib")));
    EXPECT_EQ(last().queryValue("client"), "orvane");
    EXPECT_EQ(prefs.toJson().dump(), R"({"Id":"","SortBy":"SortName","CustomPrefs":{"a":"b"}})");
    server.on("GET", "/DisplayPreferences/bad").respond(Response::json(R"({"CustomPrefs":{"a":[]}})"));
    EXPECT_THROW(runTask(client->displayPreferencesApi().getDisplayPreferences(QStringLiteral("bad"))), ResponseTypeError);

    runTask(client->instantMixApi().getInstantMix(QStringLiteral("i")));
    EXPECT_EQ(last().path, "/Items/i/InstantMix");
    EXPECT_EQ(last().queryValue("Limit"), "25");
}

TEST_F(JellyfinClientTest, SignInSessionsAndUsers)
{
    auto& auth = client->authApi();
    server.on("POST", "/Users/AuthenticateByName").respond(Response::json(R"({"AccessToken":"t"})"));
    runTask(auth.authenticateByName(QStringLiteral("me"), QStringLiteral("pw")));
    EXPECT_EQ(last().body, R"({"Username":"me","Pw":"pw"})");
    server.on("POST", "/QuickConnect/Authorize").respond(Response::json("true")).respond(Response::json("false"));
    EXPECT_TRUE(runTask(auth.authorizeQuickConnect(QStringLiteral("123"), QString())));
    EXPECT_EQ(last().queryKeys(), Keys{"code"});
    EXPECT_FALSE(runTask(auth.authorizeQuickConnect(QStringLiteral("123"), QStringLiteral("u"))));
    EXPECT_EQ(last().queryKeys(), (Keys{"code", "userId"}));

    auto& sessions = client->sessionApi();
    server.on("GET", "/Sessions").respond(Response::json("[]"));
    runTask(sessions.getSessions());
    EXPECT_TRUE(last().queryKeys().empty());
    runTask(sessions.getSessions(60, QStringLiteral("u")));
    EXPECT_EQ(last().queryKeys(), (Keys{"controllableByUserId", "activeWithinSeconds"}));
    runTask(sessions.sendPlayCommand(QStringLiteral("s"), QStringList{"i"}, std::nullopt, std::nullopt, 0));
    EXPECT_EQ(last().queryKeys(), (Keys{"playCommand", "itemIds", "audioStreamIndex"}));
    EXPECT_EQ(last().queryValue("audioStreamIndex"), "0");
    runTask(sessions.sendGeneralCommand(QStringLiteral("s"), QStringLiteral("GoHome")));
    EXPECT_EQ(last().body, R"({"Name":"GoHome"})");
    runTask(sessions.sendMessage(QStringLiteral("s"), QStringLiteral("hi")));
    EXPECT_EQ(last().body, R"({"Text":"hi","TimeoutMs":5000})");

    server.on("GET", "/Users/Me").respond(Response::json(R"({"Id":"u1","Name":"Me"})"));
    const auto config = runTask(client->usersApi().getUserConfiguration());
    EXPECT_TRUE(config.rememberAudioSelections);
    EXPECT_TRUE(config.orderedViews.isEmpty());
    server.on("GET", "/Users/u2").respond(Response::json(R"({"Id":"u2","Policy":{}})"));
    EXPECT_EQ(runTask(client->usersApi().getAccessSchedules(QStringLiteral("u2"))), std::vector<AccessSchedule>{});
    server.on("GET", "/Users/u3").respond(Response::json(R"({"Id":"u3"})"));
    EXPECT_FALSE(runTask(client->usersApi().getAccessSchedules(QStringLiteral("u3"))));

    server.on("POST", "/ClientLog/Document").respond(Response::json(R"({"FileName":"log.txt"})")).respond(Response::json("[]"));
    EXPECT_EQ(runTask(client->clientLogApi()->uploadDocument(QStringLiteral("text"))), QStringLiteral("log.txt"));
    EXPECT_EQ(last().header("Content-Type"), "text/plain");
    EXPECT_EQ(last().body, "text");
    EXPECT_FALSE(runTask(client->clientLogApi()->uploadDocument(QStringLiteral("text"))));
}

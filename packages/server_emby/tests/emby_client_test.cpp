// The Emby client against the loopback fake server: where Emby differs from Jellyfin.
#include <gtest/gtest.h>

#include "server_core/tests/server_test_support.h"
#include "server_core/network/auth_header.h"
#include "server_emby/emby_media_server_client.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

class EmbyClientTest : public ServerClientTest<EmbyMediaServerClient> {
protected:
    void SetUp() override
    {
        answerEmptyItems();
        connect(QStringLiteral("tok en"), QStringLiteral("u1"), testDevice(QStringLiteral("Den")));
    }
};

} // namespace

TEST_F(EmbyClientTest, HeaderUsesTheEmbyScheme)
{
    runTask(client->itemsApi().getItems({}));
    EXPECT_EQ(last().header("Authorization"),
              R"(Emby Client="Tarsel for Linux", Device="Den", DeviceId="dev-1", Version="1.2.3", Token="tok en")");
}

TEST_F(EmbyClientTest, KnownFieldsFilterAndEmbyKeys)
{
    struct Case {
        std::optional<QString> in;
        std::optional<std::string> sent;
    };
    const Case cases[] = {
        {QStringLiteral("ItemCounts"), std::nullopt},
        {QStringLiteral(" ItemCounts , ChildCount ,,"), "ChildCount"},
        {QStringLiteral("ItemCountsTotal, Overview"), "ItemCountsTotal,Overview"},
        {QStringLiteral("A, B"), "A, B"},
    };
    for (const auto& c : cases) {
        ItemsQuery q;
        q.fields = c.in;
        q.isHd = true;
        runTask(client->itemsApi().getItems(q));
        EXPECT_EQ(last().queryValue("Fields"), c.sent) << c.in->toStdString();
        EXPECT_EQ(last().queryValue("IsHD"), "true");
    }
    server.onPrefix("GET", "/Users/u1/Items/").respond(Response::json(R"({"Id":"p"})"));
    runTask(client->itemsApi().getItem(QStringLiteral("p"), QStringLiteral("Chapters"), QStringLiteral("m")));
    EXPECT_EQ(last().queryKeys(), (Keys{"mediaSourceId", "Fields"}));
    runTask(client->itemsApi().getItem(QStringLiteral("p")));
    EXPECT_TRUE(last().queryKeys().empty());
}

TEST_F(EmbyClientTest, HomeQueriesDiffer)
{
    NextUpQuery n;
    n.nextUpDateCutoff = QDateTime::currentDateTimeUtc();
    runTask(client->itemsApi().getNextUp(10, n));
    EXPECT_EQ(last().queryKeys(), (Keys{"UserId", "Limit", "LegacyNextUp"}));
    runTask(client->itemsApi().getNextUp(10, NextUpQuery{.seriesId = QStringLiteral("s")}));
    EXPECT_EQ(last().queryKeys(), (Keys{"UserId", "SeriesId", "Limit"}));
    runTask(client->itemsApi().getResumeItems(5));
    EXPECT_EQ(last().path, "/Users/u1/Items/Resume");
    client->setUserId(std::nullopt);
    EXPECT_THROW(runTask(client->itemsApi().getResumeItems(5)), StateError);
    client->setUserId(QStringLiteral("u1"));
    server.on("GET", "/Users/u1/Items/Latest").respond(Response::json(R"({"Items":[]})"));
    EXPECT_THROW(runTask(client->itemsApi().getLatestItems(5)), ResponseTypeError);
    server.on("GET", "/Items/i/SpecialFeatures").respond(Response::status(500));
    EXPECT_TRUE(runTask(client->itemsApi().getSpecialFeatures(QStringLiteral("i"))).empty());
    server.on("GET", "/Items/i/Ancestors").respond(Response::json(R"({"Items":[]})"));
    EXPECT_TRUE(runTask(client->itemsApi().getAncestors(QStringLiteral("i"))).empty());
    runTask(client->itemsApi().getThemeMedia(QStringLiteral("i")));
    EXPECT_EQ(last().queryKeys(), (Keys{"UserId", "InheritFromParent"}));
    runTask(client->itemsApi().getGenres(GenresQuery{.fields = QStringLiteral("ItemCounts,PrimaryImageTag")}));
    EXPECT_EQ(last().queryValue("Fields"), "PrimaryImageTag");
}

TEST_F(EmbyClientTest, PlaylistsDiffer)
{
    server.on("POST", "/Playlists").respond(Response::json(R"({"Id":"pl"})"));
    runTask(client->itemsApi().createPlaylist(QStringList{"a", "b"}, QStringLiteral("Mix")));
    EXPECT_EQ(last().queryKeys(), (Keys{"Name", "Ids"}));
    EXPECT_EQ(last().queryValue("Ids"), "a,b");
    EXPECT_TRUE(last().body.empty());

    server.on("GET", "/Users/u1/Items/pl").respond(Response::json(R"({"Id":"pl","Name":"A","Type":"Playlist","X":[1]})"));
    runTask(client->itemsApi().renamePlaylist(QStringLiteral("pl"), QStringLiteral("B")));
    EXPECT_EQ(last().method, "POST");
    EXPECT_EQ(last().path, "/Items/pl");
    EXPECT_EQ(last().body, R"({"Id":"pl","Name":"B","Type":"Playlist","X":[1]})");
}

TEST_F(EmbyClientTest, SegmentsFromChapterMarkers)
{
    server.on("GET", "/Users/u1/Items/v").respond(Response::json(R"({
        "RunTimeTicks": 60000000000,
        "Chapters": [
          {"StartPositionTicks": 0, "MarkerType": "IntroStart"},
          {"StartPositionTicks": 900000000, "MarkerType": "Chapter"},
          {"StartPositionTicks": 50000000000, "MarkerType": " creditsstart "}
        ]})"));
    const auto segments = runTask(client->itemsApi().getMediaSegments(QStringLiteral("v")));
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0], (Json{{"Id", "emby-intro-v"}, {"ItemId", "v"}, {"Type", "Intro"}, {"StartTicks", 0}, {"EndTicks", 900000000}}));
    EXPECT_EQ(segments[1]["Type"], "Outro");
    EXPECT_EQ(segments[1]["EndTicks"], 60000000000LL);
    EXPECT_EQ(last().queryValue("Fields"), "Chapters");

    server.on("GET", "/Users/u1/Items/w").respond(Response::json(R"({"Chapters":[
          {"StartPositionTicks": 500, "MarkerType": 2}, {"StartPositionTicks": 100, "MarkerType": 1},
          {"StartPositionTicks": 700, "MarkerType": 7}]})"));
    const auto numeric = runTask(client->itemsApi().getMediaSegments(QStringLiteral("w")));
    ASSERT_EQ(numeric.size(), 1u);
    EXPECT_EQ(numeric[0]["StartTicks"], 100);
    EXPECT_EQ(numeric[0]["EndTicks"], 500);

    server.on("GET", "/Users/u1/Items/x").respond(Response::status(500));
    EXPECT_TRUE(runTask(client->itemsApi().getMediaSegments(QStringLiteral("x"))).empty());
    const auto requests = server.requestCount();
    EXPECT_EQ(runTask(client->itemsApi().getLyrics(QStringLiteral("x"))), (Json{{"Lyrics", Json::array()}}));
    EXPECT_EQ(server.requestCount(), requests);
}

TEST_F(EmbyClientTest, ImageAndStreamAddressesUseTheCurrentBaseAndToken)
{
    auto& images = client->imageApi();
    const QString base = QString::fromStdString(server.origin());
    EXPECT_EQ(images.getPrimaryImageUrl(QStringLiteral("i")), base + "/Items/i/Images/Primary?quality=90&api_key=tok%20en");
    EXPECT_EQ(images.getThumbImageUrl(QStringLiteral("i"), 300, QStringLiteral("a/b c")),
              base + "/Items/i/Images/Thumb?maxWidth=300&quality=90&tag=a%2Fb%20c&api_key=tok%20en");
    EXPECT_EQ(imageCacheKey(images.getPrimaryImageUrl(QStringLiteral("i"))), base + "/Items/i/Images/Primary?quality=90");
    client->setAccessToken(std::nullopt);
    EXPECT_EQ(images.getUserImageUrl(QStringLiteral("u")), base + "/Users/u/Images/Primary");
    client->setBaseUrl(QStringLiteral("https://e.example/emby"));
    EXPECT_EQ(client->playbackApi().getStreamUrl(QStringLiteral("i"), QStringLiteral("m s")),
              "https://e.example/emby/Videos/i/stream?MediaSourceId=m+s&Static=true");
    client->setAccessToken(QStringLiteral("t"));
    EXPECT_EQ(client->trickplayApi()->getFrameImageUrl(QStringLiteral("i"), QStringLiteral("tag"), QString(), 10, 320),
              "https://e.example/emby/Items/i/Images/Thumbnail?maxWidth=320&tag=tag&PositionTicks=10&quality=90&api_key=t");
}

TEST_F(EmbyClientTest, ThumbnailSet)
{
    server.on("GET", "/Items/i/ThumbnailSet")
        .respond(Response::json(R"({"AspectRatio":1.78,"Thumbnails":[{"PositionTicks":0,"ImageTag":" a "},{"PositionTicks":-1,"ImageTag":"b"},3]})"));
    const auto set = runTask(client->trickplayApi()->getThumbnailSet(QStringLiteral("i"), QStringLiteral("ms")));
    ASSERT_TRUE(set);
    ASSERT_EQ(set->frames.size(), 1u);
    EXPECT_EQ(set->frames[0].imageTag, "a");
    EXPECT_EQ(last().queryKeys(), (Keys{"Width", "MediaSourceId"}));
    server.on("GET", "/Items/j/ThumbnailSet").respond(Response::status(404));
    EXPECT_FALSE(runTask(client->trickplayApi()->getThumbnailSet(QStringLiteral("j"))));
    server.on("GET", "/Items/k/ThumbnailSet").respond(Response::status(500));
    EXPECT_THROW(runTask(client->trickplayApi()->getThumbnailSet(QStringLiteral("k"))), HttpClientException);
}

// --- user library, views, display preferences, sign-in, sessions, users ---

TEST_F(EmbyClientTest, UserLibraryPathsAndCompanionRatings)
{
    auto& lib = client->userLibraryApi();
    runTask(lib.markPlayed(QStringLiteral("i")));
    EXPECT_EQ(last().method + " " + last().path, "POST /Users/u1/PlayedItems/i");
    runTask(lib.setHiddenFromResume(QStringLiteral("i")));
    EXPECT_EQ(last().path, "/Users/u1/Items/i/HideFromResume");
    EXPECT_EQ(last().queryValue("Hide"), "true");
    server.on("POST", "/Orvane/UserRatings/i").respond(Response::status(404)).respond(Response::status(200)).respond(Response::status(500));
    runTask(lib.updateUserRating(QStringLiteral("i"), true));
    runTask(lib.updateNumericUserRating(QStringLiteral("i"), 8));
    EXPECT_EQ(last().queryValue("Rating"), "8.0");
    EXPECT_THROW(runTask(lib.updateUserRating(QStringLiteral("i"), true)), HttpClientException);
}

TEST_F(EmbyClientTest, ViewsAreCachedAndHiddenViewsAddedInSavedOrder)
{
    server.on("GET", "/Users/u1/Views").respond(Response::json(R"({"Items":[{"Id":"a"},{"Id":"b"}],"TotalRecordCount":2})"));
    server.on("GET", "/Users/u1")
        .respond(Response::json(R"({"Id":"u1","Configuration":{"MyMediaExcludes":["h1","h2","a"],"OrderedViews":["h2","b"]}})"));
    server.on("GET", "/Users/u1/Items").respond(Response::json(R"({"Items":[{"Id":"h1","Name":""},{"Id":"h2","Name":"Hidden"}]})"));
    const Json first = runTask(client->userViewsApi().getUserViews());
    EXPECT_EQ(runTask(client->userViewsApi().getUserViews()), first);
    EXPECT_EQ(runTask(client->userViewsApi().getUserViews()), first);
    EXPECT_EQ(server.requestsTo("/Users/u1/Views").size(), 1u);
    EXPECT_EQ(first["TotalRecordCount"], 2);

    const Json withHidden = runTask(client->userViewsApi().getUserViews(true));
    EXPECT_EQ(server.requestsTo("/Users/u1/Views").size(), 2u);
    EXPECT_EQ(server.requestsTo("/Users/u1/Items").back().queryValue("Ids"), "h1,h2");
    EXPECT_EQ(withHidden["TotalRecordCount"], 3);
    std::vector<std::string> ids;
    for (const auto& v : withHidden["Items"])
        ids.push_back(v["Id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"h2", "b", "a"}));

    server.on("POST", "/Users/u1/Configuration").respond(Response::status(204));
    runTask(client->usersApi().updateUserConfiguration(UserConfiguration::fromJson(Json::object())));
    runTask(client->userViewsApi().getUserViews());
    EXPECT_EQ(server.requestsTo("/Users/u1/Views").size(), 3u);
}

TEST_F(EmbyClientTest, SavedDisplayPreferencesAnswerLaterReads)
{
    DisplayPreferences prefs;
    prefs.id = QStringLiteral("lib");
    prefs.customPrefs = {{QStringLiteral("imageType"), QStringLiteral("Thumb")}};
    server.on("POST", "/DisplayPreferences/lib").respond(Response::status(204));
    runTask(client->displayPreferencesApi().saveDisplayPreferences(QStringLiteral("lib"), prefs));
    EXPECT_EQ(runTask(client->displayPreferencesApi().getDisplayPreferences(QStringLiteral("lib"))), prefs);
    EXPECT_TRUE(server.requestsTo("/DisplayPreferences/lib").size() == 1u);
}

TEST_F(EmbyClientTest, QuickConnectIsUnsupportedAndSessionKeysArePascalCase)
{
    const auto before = server.requestCount();
    EXPECT_THROW(runTask(client->authApi().initiateQuickConnect()), UnsupportedOperationError);
    EXPECT_EQ(server.requestCount(), before);
    server.on("GET", "/Sessions").respond(Response::json("[]"));
    runTask(client->sessionApi().getSessions(60, QStringLiteral("u")));
    EXPECT_EQ(last().queryKeys(), (Keys{"ControllableByUserId", "ActiveWithinSeconds"}));
    EXPECT_EQ(runTask(client->usersApi().getAccessSchedules(QStringLiteral("u"))), std::vector<AccessSchedule>{});
    EXPECT_EQ(server.requestCount(), before + 1);
    server.on("POST", "/Orvane/ClientLog/Document").respond(Response::json(R"({"FileName":"x"})"));
    runTask(client->clientLogApi()->uploadDocument(QStringLiteral("doc")));
    EXPECT_EQ(last().header("Content-Type"), "text/plain; charset=utf-8");
}

// The Plex server client against a loopback fake server: identity parameters, the token as a
// header only, redirects that never carry the token to another origin, images and the
// container reader.
#include <gtest/gtest.h>
#include <orvane/testing/run_task.h>

#include <functional>

#include "server_plex/api/plex_admin_items_api.h"
#include "server_plex/api/plex_items_api.h"
#include "server_plex/api/plex_live_tv_api.h"
#include "server_plex/api/plex_trickplay_api.h"
#include "server_plex/plex_media_server_client.h"
#include "plex_test_support.h"
#include "server_core/api/image_api.h"
#include "server_core/network/configure_server_client.h"

namespace orvane {
namespace {

using namespace plextest;
using orvane::testing::runTask;

TEST(PlexClient, IdentityParametersOnEveryRequestAndTheTokenOnlyAsAHeader)
{
    FakeHttpServer server;
    server.on("GET", "/identity").respond(container({{"machineIdentifier", "m1"}, {"version", "1.40.1.8227-c0dd5a73e"}}));
    PlexMediaServerClient client(origin(server), device());

    HttpRequestOptions own;
    own.path = QStringLiteral("/identity");
    own.query = {{QStringLiteral("X-Plex-Product"), QStringLiteral("Other")}, {QStringLiteral("a"), QStringLiteral("b")}};
    runTask(client.httpClient().fetch(own));
    client.setAccessToken(QStringLiteral("secret-token"));
    const Json info = runTask(client.systemApi().getPublicSystemInfo());
    EXPECT_EQ(info, Json::parse(R"({"Id": "m1", "Version": "1.40.1.8227", "ProductName": "Plex Media Server"})"));

    const auto log = server.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(queryOf(log[0]), (Pairs{{"X-Plex-Product", "Tarsel for Linux"}, {"a", "b"}, {"X-Plex-Version", "1.2.3"},
                                      {"X-Plex-Client-Identifier", "device-1"}, {"X-Plex-Device-Name", "Test Box"}}));
    EXPECT_FALSE(log[0].header("X-Plex-Token"));
    EXPECT_EQ(log[0].header("Accept"), "application/json");
    EXPECT_EQ(log[1].header("X-Plex-Token"), "secret-token");
    EXPECT_EQ(log[1].rawQuery.find("secret-token"), std::string::npos);
}

TEST(PlexClient, RedirectsKeepTheTokenOnTheServersOwnOrigin)
{
    FakeHttpServer server;
    FakeHttpServer elsewhere;
    server.on("GET", "/library/sections").respond(Response::redirect(302, "/library/sections2"));
    server.on("GET", "/library/sections2").respond(Response::redirect(307, elsewhere.url("/library/sections")));
    elsewhere.on("GET", "/library/sections").respond(container({{"Directory", Json::array()}}));
    PlexMediaServerClient client(origin(server), device());
    client.setAccessToken(QStringLiteral("secret-token"));

    const Json views = runTask(client.userViewsApi().getUserViews());
    EXPECT_EQ(views["Items"].size(), 1u); // only the Live TV view

    const auto own = server.requests();
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[1].header("X-Plex-Token"), "secret-token");
    const auto foreign = elsewhere.requests();
    ASSERT_EQ(foreign.size(), 1u);
    EXPECT_FALSE(foreign[0].header("X-Plex-Token"));
    EXPECT_EQ(foreign[0].rawQuery.find("secret-token"), std::string::npos);
    EXPECT_EQ(foreign[0].queryValue("X-Plex-Client-Identifier"), "device-1");
}

TEST(PlexClient, ContainerReaderVersionAndLazyApis)
{
    FakeHttpServer server;
    server.on("GET", "/empty").respond(Response::json("{}"));
    server.on("GET", "/wrong").respond(Response::json(R"({"MediaContainer": [1]})"));
    PlexMediaServerClient client(origin(server), device());
    EXPECT_EQ(runTask(plexContainer(client.httpClient(), QStringLiteral("/empty"))), Json::object());
    EXPECT_THROW(runTask(plexContainer(client.httpClient(), QStringLiteral("/wrong"))), ResponseTypeError);

    EXPECT_EQ(plexVersion(Json(5)), std::nullopt);
    EXPECT_EQ(plexVersion(Json("1.2.3")), QStringLiteral("1.2.3"));

    PlexUserLibraryApi& library = client.userLibraryApi();
    (void)library;
    EXPECT_EQ(&client.itemsApi(), static_cast<ItemsApi*>(&client.plexItemsApi()));
    EXPECT_EQ(&client.adminItemsApi(), &client.adminItemsApi());
    EXPECT_THROW(client.requireUserId(), StateError);
    EXPECT_EQ(client.clientLogApi(), nullptr);
    // No games library on Plex, even with a games API maker installed.
    setGamesApiMaker([](HttpClient&, auto, auto, ServerType) { return std::make_unique<GamesApi>(); });
    EXPECT_EQ(client.gamesApi(), nullptr);
    setGamesApiMaker({});
    EXPECT_EQ(client.serverType(), ServerType::plex);
}

TEST(PlexClient, ImageAddresses)
{
    PlexMediaServerClient client(QStringLiteral("http://plex.local:32400"), device());
    ImageApi& images = client.imageApi();
    const QString path = QStringLiteral("/library/metadata/5/thumb/99");
    EXPECT_EQ(images.getPrimaryImageUrl(QStringLiteral("5"), {}, {}, path), QStringLiteral("http://plex.local:32400") + path);

    client.setAccessToken(QStringLiteral("tok"));
    EXPECT_EQ(images.getPrimaryImageUrl(QStringLiteral("5"), 300, {}, path),
              QStringLiteral("http://plex.local:32400/photo/:/transcode?width=300&height=1200&url=%2Flibrary%2Fmetadata%2F5%2Fthumb%2F99&X-Plex-Token=tok"));
    EXPECT_EQ(images.getBackdropImageUrl(QStringLiteral("5"), 100, 2), images.getBackdropImageUrl(QStringLiteral("5"), 100, 0));
    EXPECT_EQ(images.getLogoImageUrl(QStringLiteral("5"), 200),
              QStringLiteral("http://plex.local:32400/photo/:/transcode?width=200&height=800&url=%2Flibrary%2Fmetadata%2F5%2FclearLogo&X-Plex-Token=tok"));

    // A third-party address is handed out unchanged, never with the token.
    const QString foreign = QStringLiteral("https://images.example/poster.jpg");
    EXPECT_EQ(images.getPrimaryImageUrl(QStringLiteral("5"), 300, 200, foreign), foreign);
    EXPECT_EQ(images.getChapterImageUrl(QStringLiteral("5"), 1, 300, foreign), foreign);

    client.setBaseUrl(QStringLiteral("https://remote.example:443"));
    EXPECT_TRUE(images.getPrimaryImageUrl(QStringLiteral("5")).startsWith(QStringLiteral("https://remote.example:443/library/metadata/5/thumb?X-Plex-Token=tok")));

    TrickplayApi* trickplay = client.trickplayApi();
    ASSERT_NE(trickplay, nullptr);
    client.setAccessToken(std::nullopt);
    EXPECT_TRUE(trickplay->getFrameImageUrl(QStringLiteral("5"), QStringLiteral("601"), {}, 123456789, 320)
                    .endsWith(QStringLiteral("/library/parts/601/indexes/sd/12345")));
}

TEST(PlexClient, TrickplayFromSdIndexes)
{
    FakeHttpServer server;
    server.on("GET", "/library/metadata/12").respond(metadata(Json::parse(R"([{"ratingKey": "12", "Media": [
        {"aspectRatio": 1.78, "Part": [{"id": 601, "duration": 25000, "indexes": "sd"}, {"id": 602, "duration": 5000}]}]}])")));
    PlexMediaServerClient client(origin(server), device());
    const auto set = runTask(client.trickplayApi()->getThumbnailSet(QStringLiteral("12")));
    ASSERT_TRUE(set);
    EXPECT_DOUBLE_EQ(set->aspectRatio, 1.78);
    ASSERT_EQ(set->frames.size(), 3u);
    EXPECT_EQ(set->frames[2].positionTicks, 200000000);
    EXPECT_EQ(set->frames[2].imageTag, QStringLiteral("601"));
    EXPECT_FALSE(runTask(client.trickplayApi()->getThumbnailSet(QStringLiteral("part-12-0-1"))));
}

TEST(PlexClient, UserStateRequests)
{
    FakeHttpServer server;
    server.setDefaultResponse(Response::status(200));
    PlexMediaServerClient client(origin(server), device());
    PlexUserLibraryApi& library = client.userLibraryApi();
    runTask(library.markPlayed(QStringLiteral("part-12-0-1")));
    runTask(library.updatePlayedPosition(QStringLiteral("part-12-0-1"), 123456789));
    runTask(library.unmarkFavorite(QStringLiteral("12")));
    runTask(library.setHiddenFromResume(QStringLiteral("12")));
    EXPECT_THROW(runTask(library.updateUserRating(QStringLiteral("12"), true)), UnsupportedOperationError);

    const auto log = server.requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].method + " " + log[0].path, "GET /:/scrobble");
    EXPECT_EQ(ownQuery(log[0]), (Pairs{{"key", "12"}, {"identifier", "com.plexapp.plugins.library"}}));
    EXPECT_EQ(log[1].method + " " + log[1].path, "PUT /:/progress");
    EXPECT_EQ(ownQuery(log[1]), (Pairs{{"key", "part-12-0-1"}, {"identifier", "com.plexapp.plugins.library"},
                                       {"time", "12345"}, {"state", "stopped"}}));
    EXPECT_EQ(log[2].queryValue("rating"), "-1");
    EXPECT_EQ(log[3].method + " " + log[3].path, "PUT /actions/removeFromContinueWatching");
    EXPECT_EQ(ownQuery(log[3]), (Pairs{{"ratingKey", "12"}}));
}

TEST(PlexClient, CurrentUserPolicyFromOwnership)
{
    FakeHttpServer server;
    server.on("GET", "/").respond(container({{"allowMediaDeletion", true}, {"allowSync", false}}));
    server.on("GET", "/myplex/account").respond(Response::status(403));
    PlexMediaServerClient client(origin(server), device());
    client.setUserId(QStringLiteral("u1"));
    const ServerUser user = runTask(client.usersApi().getCurrentUser());
    ASSERT_TRUE(user.policy);
    EXPECT_FALSE(user.policy->isAdministrator);
    EXPECT_FALSE(user.policy->enableContentDeletion);
    EXPECT_FALSE(user.policy->enableContentDownloading);
    EXPECT_EQ(user.id, QStringLiteral("u1"));

    server.on("GET", "/myplex/account").respond(container(Json::object()));
    const ServerUser owner = runTask(client.usersApi().getCurrentUser());
    EXPECT_TRUE(owner.policy->isAdministrator);
    EXPECT_TRUE(owner.policy->enableContentDeletion);
    EXPECT_TRUE(client.canDeleteContent());

    server.on("GET", "/myplex/account").respond(Response::status(500));
    EXPECT_THROW(runTask(client.usersApi().getCurrentUser()), HttpClientException);
}

TEST(PlexClient, ViewsHideHiddenSectionsAndEndWithLiveTv)
{
    FakeHttpServer server;
    server.on("GET", "/library/sections").respond(container({{"Directory", Json::parse(R"([
        {"key": "1", "title": "Films", "type": "movie"},
        {"key": "2", "title": "Hidden", "type": "show", "hidden": 1},
        {"key": "3", "title": "Music", "type": "artist", "hidden": 0}])")}}));
    PlexMediaServerClient client(origin(server), device());
    const Json views = runTask(client.userViewsApi().getUserViews());
    ASSERT_EQ(views["Items"].size(), 3u);
    EXPECT_EQ(views["Items"][1]["Id"], "section-3");
    EXPECT_EQ(views["Items"][2]["Id"], "livetv");
    EXPECT_EQ(views["TotalRecordCount"], 3);
    EXPECT_EQ(runTask(client.userViewsApi().getUserViews(true))["Items"].size(), 4u);
}

TEST(PlexClient, AdminArtworkAndRefresh)
{
    FakeHttpServer server;
    server.setDefaultResponse(Response::status(200));
    server.on("GET", "/library/metadata/5/posters").respond(metadata(Json::parse(R"([
        {"ratingKey": "https://art.example/p1.jpg", "thumb": "https://art.example/p1_small.jpg", "provider": "tmdb"},
        {"ratingKey": 4}])")));
    PlexMediaServerClient client(origin(server), device());
    PlexAdminItemsApi& admin = client.adminItemsApi();
    const Json images = runTask(admin.getRemoteImages(QStringLiteral("5"), ServerImageType::primary));
    EXPECT_EQ(images, Json::parse(R"({"Images": [{"Url": "https://art.example/p1.jpg",
        "ThumbnailUrl": "https://art.example/p1_small.jpg", "ProviderName": "tmdb", "Type": "Primary"}],
        "TotalRecordCount": 1})"));
    EXPECT_EQ(runTask(admin.getRemoteImages(QStringLiteral("5"), ServerImageType::banner))["TotalRecordCount"], 0);
    try {
        runTask(admin.uploadItemImage(QStringLiteral("5"), "x", QStringLiteral("image/png"), ServerImageType::banner));
        ADD_FAILURE();
    } catch (const UnsupportedOperationError& e) {
        EXPECT_STREQ(e.what(), "Plex doesn't keep banner artwork");
    }
    // Only a full metadata refresh or replacing all metadata forces; the other options are not sent.
    RefreshOptions plain;
    plain.recursive = true;
    plain.replaceAllImages = true;
    plain.regenerateTrickplay = true;
    plain.imageRefreshMode = MetadataRefreshMode::fullRefresh;
    RefreshOptions full;
    full.metadataRefreshMode = MetadataRefreshMode::fullRefresh;
    RefreshOptions replace;
    replace.replaceAllMetadata = true;
    runTask(admin.refreshItem(QStringLiteral("5"), plain));
    runTask(admin.refreshItem(QStringLiteral("5"), full));
    runTask(admin.refreshItem(QStringLiteral("5"), replace));
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1].method + " " + log[1].path, "PUT /library/metadata/5/refresh");
    EXPECT_EQ(ownQuery(log[1]), Pairs{});
    EXPECT_EQ(ownQuery(log[2]), (Pairs{{"force", "1"}}));
    EXPECT_EQ(ownQuery(log[3]), (Pairs{{"force", "1"}}));

    // Operations Plex has no counterpart for fail without a request.
    const auto failsWith = [](auto task, const char* text) {
        try {
            runTask(std::move(task));
            ADD_FAILURE() << text;
        } catch (const UnsupportedOperationError& e) {
            EXPECT_STREQ(e.what(), text);
        }
    };
    failsWith(admin.deleteItemImage(QStringLiteral("5"), ServerImageType::backdrop, 2), "Plex can't delete artwork, only pick another");
    failsWith(admin.getMetadataEditor(QStringLiteral("5")), "Plex metadata can't be edited here yet");
    failsWith(admin.updateItem(QStringLiteral("5"), Json::object()), "Plex metadata can't be edited here yet");
    failsWith(admin.updateContentType(QStringLiteral("5"), QStringLiteral("movies")), "Plex metadata can't be edited here yet");
    failsWith(admin.downloadRemoteImage(QStringLiteral("5"), ServerImageType::boxRear, QStringLiteral("k")),
              "Plex doesn't keep boxRear artwork");
    EXPECT_EQ(server.requests().size(), 4u);
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

using namespace plextest;
using orvane::testing::runTask;

TEST(PlexClient, AreasPlexDoesNotOffer)
{
    FakeHttpServer server;
    PlexMediaServerClient client(origin(server), device(), PlexServiceAddresses{QStringLiteral("https://account.example")});
    try {
        runTask(client.authApi().authenticateByName(QStringLiteral("a"), QStringLiteral("b")));
        ADD_FAILURE();
    } catch (const UnsupportedOperationError& e) {
        EXPECT_STREQ(e.what(), "Plex servers sign in through account.example");
    }
    EXPECT_THROW(runTask(client.sessionApi().sendMessage(QStringLiteral("s"), QStringLiteral("hi"))), UnsupportedOperationError);
    EXPECT_EQ(runTask(client.sessionApi().getSessions()), Json::array());
    EXPECT_EQ(client.imageApi().getUserImageUrl(QStringLiteral("u 1")), QStringLiteral("https://account.example/users/u%201/avatar"));

    DisplayPreferencesApi& prefs = client.displayPreferencesApi();
    const DisplayPreferences fresh = runTask(prefs.getDisplayPreferences(QStringLiteral("home")));
    EXPECT_EQ(fresh.id, QStringLiteral("home"));
    EXPECT_FALSE(fresh.sortBy);
    DisplayPreferences saved = fresh;
    saved.sortBy = QStringLiteral("SortName");
    runTask(prefs.saveDisplayPreferences(QStringLiteral("home"), saved));
    EXPECT_EQ(runTask(prefs.getDisplayPreferences(QStringLiteral("home"))), saved);
    EXPECT_EQ(runTask(client.usersApi().getAccessSchedules(QStringLiteral("u"))), std::vector<AccessSchedule>{});
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(PlexClient, SystemInfoAndMetadataMatches)
{
    FakeHttpServer server;
    server.setDefaultResponse(Response::status(200));
    server.on("GET", "/").respond(container({{"machineIdentifier", "m1"}, {"friendlyName", "Home"},
                                             {"version", "1.41.0.1-abc"}, {"platform", "Linux"}}));
    server.on("GET", "/library/metadata/5/matches").respond(container(Json::parse(R"({"SearchResult": [
        {"guid": "plex://movie/1", "name": "Film", "year": 1999, "thumb": "https://art.example/t.jpg"}, {"name": "no guid"}]})")));
    PlexMediaServerClient client(origin(server), device());
    EXPECT_EQ(runTask(client.systemApi().getSystemInfo()),
              Json::parse(R"({"Id": "m1", "ServerName": "Home", "Version": "1.41.0.1", "OperatingSystem": "Linux",
                              "ProductName": "Plex Media Server"})"));

    PlexAdminItemsApi& admin = client.adminItemsApi();
    const std::vector<Json> results = runTask(admin.searchRemote(
        QStringLiteral("Movie"), Json::parse(R"({"ItemId": "5", "SearchInfo": {"Name": "Film", "Year": 1999}})")));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], Json::parse(R"({"Name": "Film", "ProductionYear": 1999, "ImageUrl": "https://art.example/t.jpg",
                                          "SearchProviderName": "Plex", "PlexGuid": "plex://movie/1"})"));
    EXPECT_EQ(ownQuery(server.lastRequest().value()), (Pairs{{"manual", "1"}, {"title", "Film"}, {"year", "1999"}}));
    runTask(admin.applyRemoteSearchResult(QStringLiteral("5"), results[0], false));
    EXPECT_EQ(server.lastRequest()->method + " " + server.lastRequest()->path, "PUT /library/metadata/5/match");
    EXPECT_EQ(ownQuery(*server.lastRequest()), (Pairs{{"guid", "plex://movie/1"}, {"name", "Film"}, {"year", "1999"}}));
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

using namespace plextest;
using orvane::testing::runTask;

// Callers hold the common client interface; a Plex client must answer every area from it.
TEST(PlexClient, CommonInterfaceReachesLiveTvAndMetadataAdministration)
{
    FakeHttpServer server;
    server.setDefaultResponse(Response::status(200));
    server.on("GET", "/media/subscriptions").respond(container(Json::parse(R"({"MediaSubscription": [
        {"key": 9, "type": 2, "Directory": {"title": "News"}}]})")));
    server.on("GET", "/library/metadata/5/arts").respond(metadata(Json::parse(R"([{"ratingKey": "a1", "thumb": "/t/a1"}])")));
    PlexMediaServerClient plex(origin(server), device());
    MediaServerClient& client = plex;

    EXPECT_EQ(&client.liveTvApi(), static_cast<LiveTvApi*>(&plex.liveTvApi()));
    EXPECT_EQ(&client.adminItemsApi(), static_cast<AdminItemsApi*>(&plex.adminItemsApi()));

    const Json timers = runTask(client.liveTvApi().getSeriesTimers());
    ASSERT_EQ(timers["Items"].size(), 1u);
    EXPECT_EQ(timers["Items"][0]["Name"], "News");
    ASSERT_EQ(server.requests().size(), 1u);

    const Json images = runTask(client.adminItemsApi().getRemoteImages(QStringLiteral("5"), ServerImageType::backdrop,
                                                                       RemoteImagesQuery{0, 24, QStringLiteral("tmdb"), true}));
    EXPECT_EQ(images["TotalRecordCount"], 1);
    EXPECT_EQ(images["Images"][0]["Url"], "a1");
    EXPECT_EQ(images["Images"][0]["Type"], "Backdrop");
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].method + " " + log[1].path, "GET /library/metadata/5/arts");
    EXPECT_EQ(ownQuery(log[1]), Pairs{});

    runTask(client.adminItemsApi().downloadRemoteImage(QStringLiteral("5"), ServerImageType::backdrop, QStringLiteral("a1")));
    EXPECT_EQ(server.lastRequest()->method + " " + server.lastRequest()->path, "PUT /library/metadata/5/art");
    EXPECT_EQ(ownQuery(*server.lastRequest()), (Pairs{{"url", "a1"}}));

    EXPECT_EQ(client.syncPlayApi(), nullptr);
    EXPECT_EQ(client.embyAdminApi(), nullptr);
    EXPECT_EQ(client.clientLogApi(), nullptr);

    // Every other administration getter fails when it is read.
    const std::vector<std::function<void()>> adminGetters = {
        [&] { client.adminSystemApi(); },   [&] { client.adminUsersApi(); },   [&] { client.adminApiKeysApi(); },
        [&] { client.adminTasksApi(); },    [&] { client.adminBackupApi(); },  [&] { client.adminLibraryApi(); },
        [&] { client.adminPluginsApi(); },  [&] { client.adminLiveTvApi(); },  [&] { client.adminEnvironmentApi(); },
        [&] { client.adminDevicesApi(); },
    };
    for (std::size_t i = 0; i < adminGetters.size(); ++i) {
        try {
            adminGetters[i]();
            ADD_FAILURE() << "getter " << i;
        } catch (const UnsupportedOperationError& e) {
            EXPECT_STREQ(e.what(), "Admin isn't supported on Plex") << "getter " << i;
        }
    }
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST(PlexClient, ImageTagsWithQueryOrFragmentLeaveNoTokenInKeysOrLogLines)
{
    PlexMediaServerClient client(QStringLiteral("http://plex.local:32400"), device());
    client.setAccessToken(QStringLiteral("CANARYTOK"));
    ImageApi& images = client.imageApi();
    for (const QString& tag : {QStringLiteral("/library/metadata/5/thumb/99?t=1"), QStringLiteral("/library/metadata/5/thumb/99#x"),
                              QStringLiteral("/library/metadata/5/thumb/99?t=1#x?y"), QStringLiteral("/photo?a=b#c&d")}) {
        const QString address = images.getPrimaryImageUrl(QStringLiteral("5"), {}, {}, tag);
        EXPECT_TRUE(QUrl(address).query().contains(QStringLiteral("X-Plex-Token=CANARYTOK"))) << address.toStdString();
        for (const QString& shown : {imageCacheKey(address), logSafeUrl(QUrl(address))})
            EXPECT_FALSE(shown.contains(QStringLiteral("CANARY"))) << tag.toStdString() << " -> " << shown.toStdString();
    }
}

} // namespace
} // namespace orvane

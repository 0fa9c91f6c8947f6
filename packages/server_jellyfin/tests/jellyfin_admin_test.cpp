// Jellyfin administration against the loopback fake server: the request table of every area,
// the fallbacks (plug-in versions, user posts) and the readers of typed answers.
#include <gtest/gtest.h>

#include "server_core/tests/request_table.h"
#include "server_core/tests/server_test_support.h"
#include "server_jellyfin/jellyfin_admin_apis.h"
#include "server_jellyfin/jellyfin_admin_backup_api.h"
#include "server_jellyfin/jellyfin_media_server_client.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

class JellyfinAdminTest : public ServerClientTest<JellyfinMediaServerClient> {
protected:
    void SetUp() override { connect(); }
};

} // namespace

TEST_F(JellyfinAdminTest, RequestTable)
{
    JellyfinAdminSystemApi system(MediaBrowserFlavour::jellyfin, http());
    JellyfinAdminUsersApi users(MediaBrowserFlavour::jellyfin, http());
    JellyfinAdminApiKeysApi keys(MediaBrowserFlavour::jellyfin, http());
    JellyfinAdminTasksApi tasks(MediaBrowserFlavour::jellyfin, http());
    JellyfinAdminBackupApi backup(http());
    JellyfinAdminLibraryApi library(MediaBrowserFlavour::jellyfin, http());
    JellyfinAdminItemsApi items(MediaBrowserFlavour::jellyfin, http());
    JellyfinAdminPluginsApi plugins(MediaBrowserFlavour::jellyfin, http());
    JellyfinAdminLiveTvApi liveTv(MediaBrowserFlavour::jellyfin, http());
    JellyfinAdminEnvironmentApi environment(MediaBrowserFlavour::jellyfin, http());
    JellyfinAdminDevicesApi devices(MediaBrowserFlavour::jellyfin, http());
    const QDateTime since(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const QString id = QStringLiteral("a/b");

    const std::vector<RequestCase> cases = {
        // System, logs and activity.
        {"config", [&] { return discard(system.getServerConfiguration()); }, "GET", "/System/Configuration", {}},
        {"config save", [&] { return system.updateServerConfiguration(Json{{"ServerName", "x"}}); }, "POST",
         "/System/Configuration", {}, R"({"ServerName":"x"})"},
        {"named", [&] { return discard(system.getNamedConfiguration(QStringLiteral("branding"))); }, "GET",
         "/System/Configuration/branding", {}},
        {"named save", [&] { return system.updateNamedConfiguration(QStringLiteral("encoding"), Json{{"A", 1}}); }, "POST",
         "/System/Configuration/encoding", {}, R"({"A":1})"},
        {"auth providers", [&] { return discard(system.getAuthProviders()); }, "GET", "/Auth/Providers", {}, {}, "[]"},
        {"reset providers", [&] { return discard(system.getPasswordResetProviders()); }, "GET",
         "/Auth/PasswordResetProviders", {}, {}, "[]"},
        {"ratings", [&] { return discard(system.getParentalRatings()); }, "GET", "/Localization/ParentalRatings", {}, {}, "[]"},
        {"options", [&] { return discard(system.getLocalizationOptions()); }, "GET", "/Localization/Options", {}, {}, "[]"},
        {"countries", [&] { return discard(system.getCountries()); }, "GET", "/Localization/Countries", {}, {}, "[]"},
        {"cultures", [&] { return discard(system.getCultures()); }, "GET", "/Localization/Cultures", {}, {}, "[]"},
        {"logs", [&] { return discard(system.getLogFiles()); }, "GET", "/System/Logs", {}, {}, "[]"},
        {"log", [&] { return discard(system.getLogFileContent(QStringLiteral("log 1.txt"))); }, "GET", "/System/Logs/Log",
         {"name"}},
        {"activity", [&] { return discard(system.getActivityLog({.startIndex = 0, .limit = 25})); }, "GET",
         "/System/ActivityLog/Entries", {"startIndex", "limit"}},
        {"activity all",
         [&] {
             return discard(system.getActivityLog({.startIndex = 4, .limit = 7, .hasUserId = true, .minDate = since,
                                                   .maxDate = since, .severity = QStringLiteral("Error"),
                                                   .username = QStringLiteral("ann")}));
         },
         "GET", "/System/ActivityLog/Entries", {"startIndex", "limit", "hasUserId", "minDate", "maxDate", "severity", "username"}},
        {"storage", [&] { return discard(system.getStorageInfo()); }, "GET", "/System/Info/Storage", {}},
        {"counts", [&] { return discard(system.getItemCounts()); }, "GET", "/Items/Counts", {}},
        {"splash", [&] { return system.uploadSplashscreen(QByteArray("\x89PNG", 4), QStringLiteral("image/png")); }, "POST",
         "/Branding/Splashscreen", {}},
        {"splash delete", [&] { return system.deleteSplashscreen(); }, "DELETE", "/Branding/Splashscreen", {}},
        {"restart", [&] { return system.restartServer(); }, "POST", "/System/Restart", {}, ""},
        {"shutdown", [&] { return system.shutdownServer(); }, "POST", "/System/Shutdown", {}, ""},
        // Users, keys, tasks, backups.
        {"users", [&] { return discard(users.getUsers()); }, "GET", "/Users", {}, {}, "[]"},
        {"user", [&] { return discard(users.getUserById(id)); }, "GET", "/Users/a%2Fb", {}},
        {"create", [&] { return discard(users.createUser(QStringLiteral("ann"))); }, "POST", "/Users/New", {}, R"({"Name":"ann"})",
         R"({"Id":"n1"})"},
        {"create pw", [&] { return discard(users.createUser(QStringLiteral("ann"), QStringLiteral("pw"))); }, "POST",
         "/Users/New", {}, R"({"Name":"ann","Password":"pw"})", R"({"Id":"n1"})"},
        {"update", [&] { return users.updateUser(QStringLiteral("u2"), Json{{"Name", "bob"}}); }, "POST", "/Users", {"userId"},
         R"({"Name":"bob"})"},
        {"password", [&] { return users.updateUserPassword(QStringLiteral("u2"), {.resetPassword = true}); }, "POST",
         "/Users/Password", {"userId"}, R"({"ResetPassword":true})"},
        {"password change",
         [&] {
             return users.updateUserPassword(QStringLiteral("u2"), {QStringLiteral("old"), QStringLiteral("new"), false});
         },
         "POST", "/Users/Password", {"userId"}, R"({"CurrentPw":"old","NewPw":"new","ResetPassword":false})"},
        {"policy", [&] { return users.updateUserPolicy(QStringLiteral("u2"), Json{{"IsAdministrator", false}}); }, "POST",
         "/Users/u2/Policy", {}, R"({"IsAdministrator":false})"},
        {"delete user", [&] { return users.deleteUser(QStringLiteral("u2")); }, "DELETE", "/Users/u2", {}},
        {"channels", [&] { return discard(users.getChannels(true)); }, "GET", "/Channels", {"supportsMediaDeletion"}},
        {"keys", [&] { return discard(keys.getApiKeys()); }, "GET", "/Auth/Keys", {}},
        {"key create", [&] { return keys.createApiKey(QStringLiteral("My app")); }, "POST", "/Auth/Keys", {"app"}, ""},
        {"key revoke", [&] { return keys.revokeApiKey(QStringLiteral("k/1")); }, "DELETE", "/Auth/Keys/k%2F1", {}},
        {"tasks", [&] { return discard(tasks.getTasks(false)); }, "GET", "/ScheduledTasks", {"isHidden"}, {}, "[]"},
        {"task", [&] { return discard(tasks.getTask(QStringLiteral("t1"))); }, "GET", "/ScheduledTasks/t1", {}},
        {"task start", [&] { return tasks.startTask(QStringLiteral("t1")); }, "POST", "/ScheduledTasks/Running/t1", {}, ""},
        {"task stop", [&] { return tasks.stopTask(QStringLiteral("t1")); }, "DELETE", "/ScheduledTasks/Running/t1", {}},
        {"triggers", [&] { return tasks.updateTaskTriggers(QStringLiteral("t1"), Json::parse(R"([{"Type":"DailyTrigger"}])")); },
         "POST", "/ScheduledTasks/t1/Triggers", {}, R"([{"Type":"DailyTrigger"}])"},
        {"backups", [&] { return discard(backup.getBackups()); }, "GET", "/Backup", {}, {}, "[]"},
        {"manifest", [&] { return discard(backup.getBackupManifest(QStringLiteral("/b/1.zip"))); }, "GET", "/Backup/Manifest",
         {"path"}},
        {"backup create", [&] { return discard(backup.createBackup(Json{{"Metadata", true}})); }, "POST", "/Backup/Create", {},
         R"({"Metadata":true})"},
        {"backup restore", [&] { return backup.restoreBackup(QStringLiteral("1.zip")); }, "POST", "/Backup/Restore", {},
         R"({"ArchiveFileName":"1.zip"})"},
        // Libraries.
        {"folders", [&] { return discard(library.getVirtualFolders()); }, "GET", "/Library/VirtualFolders", {}, {}, "[]"},
        {"media folders", [&] { return discard(library.getMediaFolders()); }, "GET", "/Library/MediaFolders", {"isHidden"}},
        {"available", [&] { return discard(library.getAvailableLibraryOptions(QString())); }, "GET",
         "/Libraries/AvailableOptions", {"isNewLibrary"}},
        {"available typed", [&] { return discard(library.getAvailableLibraryOptions(QStringLiteral("movies"))); }, "GET",
         "/Libraries/AvailableOptions", {"libraryContentType", "isNewLibrary"}},
        {"add library", [&] { return library.addVirtualFolder({}, Json{{"EnableRealtimeMonitor", true}}, QStringLiteral("Mixed"), {}); },
         "POST", "/Library/VirtualFolders", {"name", "refreshLibrary"}, R"({"LibraryOptions":{"EnableRealtimeMonitor":true}})"},
        {"add library paths",
         [&] {
             return library.addVirtualFolder(QStringLiteral("movies"), Json{{"PathInfos", Json::array()}}, QStringLiteral("Films"),
                                             {QStringLiteral("/m/1"), QStringLiteral("/m/2")});
         },
         "POST", "/Library/VirtualFolders", {"name", "collectionType", "refreshLibrary"},
         R"({"LibraryOptions":{"PathInfos":[{"Path":"/m/1"},{"Path":"/m/2"}]}})"},
        {"rename", [&] { return library.renameVirtualFolder(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("id1")); },
         "POST", "/Library/VirtualFolders/Name", {"name", "newName", "refreshLibrary"}, ""},
        {"remove", [&] { return library.removeVirtualFolder(QStringLiteral("A"), QStringLiteral("id1")); }, "DELETE",
         "/Library/VirtualFolders", {"name", "refreshLibrary"}},
        {"add path", [&] { return library.addMediaPath(QStringLiteral("A"), QStringLiteral("/m"), QStringLiteral("id1")); }, "POST",
         "/Library/VirtualFolders/Paths", {"refreshLibrary"}, R"({"Name":"A","Path":"/m"})"},
        {"remove path", [&] { return library.removeMediaPath(QStringLiteral("A"), QStringLiteral("/m"), QStringLiteral("id1")); },
         "DELETE", "/Library/VirtualFolders/Paths", {"name", "path", "refreshLibrary"}},
        {"lib options", [&] { return library.updateLibraryOptions(QStringLiteral("id1"), Json{{"X", 1}}); }, "POST",
         "/Library/VirtualFolders/LibraryOptions", {}, R"({"Id":"id1","LibraryOptions":{"X":1}})"},
        {"scan", [&] { return library.refreshLibrary(); }, "POST", "/Library/Refresh", {}, ""},
        // Metadata.
        {"editor", [&] { return discard(items.getMetadataEditor(QStringLiteral("i1"))); }, "GET", "/Items/i1/MetadataEditor", {}},
        {"save item", [&] { return items.updateItem(QStringLiteral("i1"), Json{{"Tags", {"a"}}}); }, "POST", "/Items/i1", {},
         R"({"Tags":["a"]})"},
        {"content type", [&] { return items.updateContentType(QStringLiteral("i1"), QStringLiteral("movies")); }, "POST",
         "/Items/i1/ContentType", {"ContentType"}, ""},
        {"external ids", [&] { return discard(items.getExternalIdInfos(QStringLiteral("i1"))); }, "GET",
         "/Items/i1/ExternalIdInfos", {}, {}, "[]"},
        {"search movie", [&] { return discard(items.searchRemote(QStringLiteral("MOVIE"), Json{{"SearchInfo", Json::object()}})); },
         "POST", "/Items/RemoteSearch/Movie", {}, R"({"SearchInfo":{}})", "[]"},
        {"apply", [&] { return items.applyRemoteSearchResult(QStringLiteral("i1"), Json{{"Name", "n"}}, true); }, "POST",
         "/Items/RemoteSearch/Apply/i1", {"replaceAllImages"}, R"({"Name":"n"})"},
        {"remote images",
         [&] {
             return discard(items.getRemoteImages(QStringLiteral("i1"), ServerImageType::backdrop,
                                                  {.startIndex = 24, .limit = 24, .providerName = QString(), .includeAllLanguages = true}));
         },
         "GET", "/Items/i1/RemoteImages", {"Type", "StartIndex", "Limit", "IncludeAllLanguages"}},
        {"download image",
         [&] { return items.downloadRemoteImage(QStringLiteral("i1"), ServerImageType::logo, QStringLiteral("https://x/y.png")); },
         "POST", "/Items/i1/RemoteImages/Download", {"Type", "ImageUrl"}, ""},
        {"upload image",
         [&] { return items.uploadItemImage(QStringLiteral("i1"), QByteArray("img"), QStringLiteral("image/jpeg"), ServerImageType::primary); },
         "POST", "/Items/i1/Images/Primary", {}},
        {"delete image", [&] { return items.deleteItemImage(QStringLiteral("i1"), ServerImageType::backdrop, 2); }, "DELETE",
         "/Items/i1/Images/Backdrop", {"ImageIndex"}},
        {"refresh",
         [&] {
             return items.refreshItem(QStringLiteral("i1"), {MetadataRefreshMode::fullRefresh, MetadataRefreshMode::fullRefresh});
         },
         "POST", "/Items/i1/Refresh", {"MetadataRefreshMode", "ImageRefreshMode"}, ""},
        {"refresh all",
         [&] {
             return items.refreshItem(QStringLiteral("i1"), {MetadataRefreshMode::fullRefresh, MetadataRefreshMode::defaultRefresh,
                                                             true, false, true, true});
         },
         "POST", "/Items/i1/Refresh",
         {"Recursive", "MetadataRefreshMode", "ImageRefreshMode", "ReplaceAllMetadata", "ReplaceAllImages", "RegenerateTrickplay"}},
        // Plug-ins.
        {"plugins", [&] { return discard(plugins.getInstalledPlugins()); }, "GET", "/Plugins", {}, {}, "[]"},
        {"pages", [&] { return discard(plugins.getConfigurationPages()); }, "GET", "/web/ConfigurationPages", {}, {}, "[]"},
        {"packages", [&] { return discard(plugins.getAvailablePackages()); }, "GET", "/Packages", {}, {}, "[]"},
        {"install",
         [&] {
             return plugins.installPackage(QStringLiteral("Open Subs"), QStringLiteral("g1"), QStringLiteral("https://repo"),
                                           QStringLiteral("Release"), QStringLiteral("2.0"));
         },
         "POST", "/Packages/Installed/Open%20Subs", {"assemblyGuid", "version", "repositoryUrl"}, ""},
        {"repos", [&] { return discard(plugins.getRepositories()); }, "GET", "/Repositories", {}, {}, "[]"},
        {"repos save",
         [&] { return plugins.setRepositories({{QStringLiteral("Main"), QStringLiteral("https://r"), false}}); }, "POST",
         "/Repositories", {}, R"([{"Name":"Main","Url":"https://r","Enabled":false}])"},
        // Live-TV administration.
        {"tuner types", [&] { return discard(liveTv.getTunerHostTypes()); }, "GET", "/LiveTv/TunerHosts/Types", {}},
        {"discover", [&] { return discard(liveTv.discoverTuners()); }, "GET", "/LiveTv/Tuners/Discover", {"NewDevicesOnly"}},
        {"add tuner", [&] { return discard(liveTv.addTunerHost(Json{{"Type", "hdhomerun"}})); }, "POST", "/LiveTv/TunerHosts", {},
         R"({"Type":"hdhomerun"})"},
        {"remove tuner", [&] { return liveTv.removeTunerHost(QStringLiteral("t1")); }, "DELETE", "/LiveTv/TunerHosts", {"id"}},
        {"default provider", [&] { return discard(liveTv.getDefaultListingProvider()); }, "GET",
         "/LiveTv/ListingProviders/Default", {}},
        {"add provider", [&] { return discard(liveTv.addListingProvider(Json{{"Type", "xmltv"}})); }, "POST",
         "/LiveTv/ListingProviders", {}, R"({"Type":"xmltv"})"},
        {"add provider validated", [&] { return discard(liveTv.addListingProvider(Json::object(), true, true)); }, "POST",
         "/LiveTv/ListingProviders", {"ValidateLogin", "ValidateListings"}},
        {"remove provider", [&] { return liveTv.removeListingProvider(QStringLiteral("p1")); }, "DELETE",
         "/LiveTv/ListingProviders", {"id"}},
        {"lineups", [&] { return discard(liveTv.getListingProviderLineups(QStringLiteral("USA"), QStringLiteral("10001"), QString())); },
         "GET", "/LiveTv/ListingProviders/Lineups", {"Location", "Country"}},
        {"lineups id", [&] { return discard(liveTv.getListingProviderLineups(QStringLiteral("USA"), QStringLiteral("10001"), QStringLiteral("p1"))); },
         "GET", "/LiveTv/ListingProviders/Lineups", {"Id", "Location", "Country"}},
        {"sd countries", [&] { return discard(liveTv.getSchedulesDirectCountries()); }, "GET",
         "/LiveTv/ListingProviders/SchedulesDirect/Countries", {}},
        {"mapping options", [&] { return discard(liveTv.getChannelMappingOptions(QStringLiteral("p1"))); }, "GET",
         "/LiveTv/ChannelMappingOptions", {"providerId"}},
        {"mapping", [&] { return discard(liveTv.setChannelMapping(QStringLiteral("p1"), QStringLiteral("t1"), QStringLiteral("c1"))); },
         "POST", "/LiveTv/ChannelMappings", {}, R"({"ProviderId":"p1","TunerChannelId":"t1","ProviderChannelId":"c1"})"},
        {"livetv config", [&] { return discard(liveTv.liveTvConfigurationLoader()()); }, "GET", "/System/Configuration/livetv", {}},
        {"livetv save", [&] { return liveTv.liveTvConfigurationSaver()(Json{{"ListingProviders", Json::array()}}); }, "POST",
         "/System/Configuration/livetv", {}, R"({"ListingProviders":[]})"},
        // Environment and devices.
        {"drives", [&] { return discard(environment.getDrives()); }, "GET", "/Environment/Drives", {}, {}, "[]"},
        {"dir", [&] { return discard(environment.getDirectoryContents(QStringLiteral("/media"), false)); }, "GET",
         "/Environment/DirectoryContents", {"path", "includeFiles", "includeDirectories"}, {}, "[]"},
        {"parent", [&] { return discard(environment.getParentPath(QStringLiteral("/media/x"))); }, "GET",
         "/Environment/ParentPath", {"path"}, {}, "\"/media\""},
        {"validate", [&] { return environment.validatePath(QStringLiteral("/m"), std::nullopt, true); }, "POST",
         "/Environment/ValidatePath", {}, R"({"ValidateWritable":true,"Path":"/m"})"},
        {"validate file", [&] { return environment.validatePath(QStringLiteral("/m/a.mkv"), true, false); }, "POST",
         "/Environment/ValidatePath", {}, R"({"ValidateWritable":false,"Path":"/m/a.mkv","IsFile":true})"},
        {"devices", [&] { return discard(devices.getDevices()); }, "GET", "/Devices", {}, {}, R"({"Items":[]})"},
        {"device delete", [&] { return devices.deleteDevice(QStringLiteral("d1")); }, "DELETE", "/Devices", {"id"}},
        {"device options", [&] { return devices.updateDeviceOptions(QStringLiteral("d1"), DeviceOptionsDto{}); }, "POST",
         "/Devices/Options", {"id"}, R"({"CustomName":null})"},
    };
    checkRequestTable(server, cases);

    // Spot checks of values the table does not show.
    server.clearRequests();
    runTask(system.uploadSplashscreen(QByteArray("\x89PNG", 4), QStringLiteral("image/png")));
    EXPECT_EQ(server.lastRequest()->body, QByteArray("\x89PNG", 4).toBase64().toStdString());
    EXPECT_EQ(server.lastRequest()->header("Content-Type"), "image/png");
    runTask(system.getLogFileContent(QStringLiteral("log 1.txt")));
    EXPECT_EQ(server.lastRequest()->queryValue("name"), "log 1.txt");
    runTask(system.getActivityLog({.startIndex = 0, .limit = 25, .hasUserId = false, .minDate = since}));
    EXPECT_EQ(server.lastRequest()->queryValue("minDate"), "2024-01-02T03:04:05.000Z");
    EXPECT_EQ(server.lastRequest()->queryValue("hasUserId"), "false");
}

TEST_F(JellyfinAdminTest, PluginVersionFallback)
{
    JellyfinAdminPluginsApi plugins(MediaBrowserFlavour::jellyfin, http());
    server.on("POST", "/Plugins/p%2F1/1.4.0.0-beta2/Enable").respond(Response::status(404));
    server.on("POST", "/Plugins/p%2F1/1.4.0.0/Enable").respond(Response::status(204));
    runTask(plugins.enablePlugin(QStringLiteral("p/1"), QStringLiteral("1.4.0.0-beta2")));
    EXPECT_EQ(requestLines(), (Keys{"POST /Plugins/p%2F1/1.4.0.0-beta2/Enable", "POST /Plugins/p%2F1/1.4.0.0/Enable"}));

    // A 500 on the first form ends the call.
    server.clearRequests();
    server.on("POST", "/Plugins/p2/1.4.0.0-beta2/Disable").respond(Response::status(500));
    EXPECT_EQ(statusOf(failureOf(plugins.disablePlugin(QStringLiteral("p2"), QStringLiteral("1.4.0.0-beta2")))), 500);
    EXPECT_EQ(server.requestCount(), 1u);

    // Only 404s: the last one is raised; a padded version gives one candidate.
    server.clearRequests();
    server.setDefaultResponse(Response::status(404));
    EXPECT_EQ(statusOf(failureOf(plugins.uninstallPlugin(QStringLiteral("p3"), QStringLiteral("2.0.1 ")))), 404);
    EXPECT_EQ(requestLines(), (Keys{"DELETE /Plugins/p3/2.0.1"}));
    server.clearRequests();
    EXPECT_EQ(statusOf(failureOf(plugins.uninstallPlugin(QStringLiteral("p3"), QStringLiteral("1.2.3.4.5")))), 404);
    EXPECT_EQ(requestLines(), (Keys{"DELETE /Plugins/p3/1.2.3.4.5", "DELETE /Plugins/p3/1.2.3.4"}));

    struct Case {
        const char* version;
        QStringList candidates;
    };
    for (const Case& c : {Case{"7", {QStringLiteral("7")}},
                          Case{"1.4.0.0-beta2", {QStringLiteral("1.4.0.0-beta2"), QStringLiteral("1.4.0.0")}},
                          Case{" 10.9 ", {QStringLiteral("10.9")}},
                          Case{"   ", {QStringLiteral("   ")}},
                          Case{"v1.2", {QStringLiteral("v1.2")}}})
        EXPECT_EQ(AdminPluginsApi::pluginVersionCandidates(QLatin1String(c.version)), c.candidates) << c.version;
}

TEST_F(JellyfinAdminTest, UserPostFallbacks)
{
    JellyfinAdminUsersApi users(MediaBrowserFlavour::jellyfin, http());
    server.on("POST", "/Users").respond(Response::status(404));
    server.on("POST", "/Users/u2").respond(Response::status(204));
    runTask(users.updateUser(QStringLiteral("u2"), Json{{"Name", "bob"}}));
    auto log = server.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].target, "/Users/u2");
    EXPECT_EQ(log[1].body, R"({"Name":"bob"})");

    server.clearRequests();
    server.on("POST", "/Users").respond(Response::status(500));
    EXPECT_EQ(statusOf(failureOf(users.updateUser(QStringLiteral("u2"), Json::object()))), 500);
    EXPECT_EQ(server.requestCount(), 1u);

    server.clearRequests();
    server.on("POST", "/Users/Password").respond(Response::status(405));
    server.on("POST", "/Users/u2/Password").respond(Response::status(204));
    runTask(users.updateUserPassword(QStringLiteral("u2"), {.newPassword = QStringLiteral("s3cret")}));
    EXPECT_EQ(requestLines(), (Keys{"POST /Users/Password?userId=u2", "POST /Users/u2/Password"}));
}

TEST_F(JellyfinAdminTest, PasswordBodiesNeverFollowARedirect)
{
    FakeHttpServer elsewhere;
    elsewhere.setDefaultResponse(Response::status(204));
    server.on("POST", "/Users/Password").respond(Response::redirect(307, elsewhere.url("/Users/Password")));
    JellyfinAdminUsersApi users(MediaBrowserFlavour::jellyfin, http());
    EXPECT_EQ(statusOf(failureOf(users.updateUserPassword(QStringLiteral("u2"), {.newPassword = QStringLiteral("s3cret")}))), 307);
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

TEST_F(JellyfinAdminTest, Readers)
{
    JellyfinAdminSystemApi system(MediaBrowserFlavour::jellyfin, http());
    server.on("GET", "/System/ActivityLog/Entries")
        .respond(Response::json(R"({"Items":[
            {"Id":5,"Name":"Login","Type":"AuthenticationSucceeded","Date":"2024-01-01T10:00:00Z","UserId":"u1","ItemId":""},
            {"Id":"6","Date":"2024-01-01T10:00:00.1234567Z","Severity":"Warn","ItemId":"i9"},
            {"Id":"7","Date":"2024-01-01T10:00:00Z","Severity":"Error"}],"TotalRecordCount":40})"))
        .respond(Response::json(R"({})"))
        .respond(Response::json(R"({"Items":[{"Id":"1"}]})"));
    auto log = runTask(system.getActivityLog({}));
    ASSERT_EQ(log.items.size(), 3u);
    EXPECT_EQ(log.totalRecordCount, 40);
    EXPECT_EQ(log.items[0].id, QStringLiteral("5"));
    EXPECT_EQ(log.items[0].severity, QStringLiteral("Information"));
    EXPECT_FALSE(log.items[0].itemId);
    EXPECT_EQ(log.items[1].severity, QStringLiteral("Warning"));
    EXPECT_EQ(log.items[1].itemId, QStringLiteral("i9"));
    EXPECT_EQ(log.items[2].severity, QStringLiteral("Error"));
    log = runTask(system.getActivityLog({}));
    EXPECT_TRUE(log.items.empty());
    EXPECT_EQ(log.totalRecordCount, 0);
    EXPECT_THROW(runTask(system.getActivityLog({})), ResponseTypeError); // no date

    server.on("GET", "/System/Info/Storage")
        .respond(Response::json(R"({"ProgramDataFolder":{"Path":"/config","FreeSpace":10.7,"UsedSpace":5},
            "ProgramDataPath":"   ","cacheFolder":{"path":"/cache"},"cachePath":"/cache2",
            "LogPath":{"Path":"/logs"},"transcodingTempPath":{"path":"/tmp/t"}})"));
    const StorageInfo s = runTask(system.getStorageInfo());
    ASSERT_TRUE(s.programDataFolder);
    EXPECT_EQ(s.programDataFolder->freeSpace, 10);
    EXPECT_EQ(s.programDataPath, QStringLiteral("/config"));
    ASSERT_TRUE(s.cacheFolder);
    EXPECT_EQ(s.cacheFolder->path, QStringLiteral("/cache"));
    EXPECT_EQ(s.cachePath, QStringLiteral("/cache2"));
    EXPECT_EQ(s.logPath, QStringLiteral("/logs"));
    EXPECT_EQ(s.transcodingTempPath, QStringLiteral("/tmp/t"));
    EXPECT_FALSE(s.webFolder);
    EXPECT_TRUE(s.internalMetadataPath.isEmpty());

    JellyfinAdminDevicesApi devices(MediaBrowserFlavour::jellyfin, http());
    server.on("GET", "/Devices")
        .respond(Response::json(R"({"Items":[{"Id":"d1","Name":"TV","DateLastActivity":"0001-01-01T00:00:00Z"},
            {"Id":"d2","DateLastActivity":"2024-05-01T00:00:00Z"}]})"))
        .respond(Response::json(R"({})"));
    const auto list = runTask(devices.getDevices());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(list[0].dateLastActivity);
    EXPECT_TRUE(list[1].dateLastActivity);
    EXPECT_THROW(runTask(devices.getDevices()), ResponseTypeError); // Jellyfin needs "Items"

    JellyfinAdminLibraryApi library(MediaBrowserFlavour::jellyfin, http());
    server.on("GET", "/Library/VirtualFolders")
        .respond(Response::json(R"([{"Name":"Films","ItemId":"","Id":"f1","Locations":"nope","CollectionType":"movies"},{"Name":"Mixed"}])"));
    const auto folders = runTask(library.getVirtualFolders());
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].itemId, QStringLiteral("f1"));
    EXPECT_TRUE(folders[0].locations.isEmpty());
    EXPECT_EQ(folders[0].collectionType, QStringLiteral("movies"));
    EXPECT_TRUE(folders[1].itemId.isEmpty());
    EXPECT_FALSE(folders[1].collectionType);

    JellyfinAdminPluginsApi plugins(MediaBrowserFlavour::jellyfin, http());
    server.on("GET", "/Plugins").respond(Response::json(R"([{"Name":"A","Version":1.5,"ImageTag":"t","Status":"Superceded"},
        {"Name":"B","Status":"Weird","HasImage":false}])"));
    const auto installed = runTask(plugins.getInstalledPlugins());
    EXPECT_EQ(installed[0].version, QStringLiteral("1.5"));
    EXPECT_TRUE(installed[0].hasImage);
    EXPECT_EQ(installed[0].status, PluginStatus::superseded);
    EXPECT_FALSE(installed[1].hasImage);
    EXPECT_EQ(installed[1].status, PluginStatus::active);
    server.on("GET", "/Packages").respond(Response::json(R"([{"name":"P","shortDescription":"short","thumbImage":"https://i",
        "guid":"ABC-DEF","versions":[{"versionStr":"1.0","description":"notes"}]}])"));
    const auto packages = runTask(plugins.getAvailablePackages());
    EXPECT_EQ(packages[0].description, QStringLiteral("short"));
    EXPECT_EQ(packages[0].imageUrl, QStringLiteral("https://i"));
    EXPECT_EQ(packages[0].guid, QStringLiteral("abc-def"));
    EXPECT_EQ(packages[0].versions[0].version, QStringLiteral("1.0"));
    EXPECT_EQ(packages[0].versions[0].changelog, QStringLiteral("notes"));
    server.on("GET", "/Repositories").respond(Response::json(R"([{"Name":"R","Url":"u"}])"));
    EXPECT_TRUE(runTask(plugins.getRepositories())[0].enabled);

    JellyfinAdminApiKeysApi keys(MediaBrowserFlavour::jellyfin, http());
    server.on("GET", "/Auth/Keys").respond(Response::json(R"([{"AccessToken":"k"}])")).respond(Response::json("7"));
    EXPECT_EQ(runTask(keys.getApiKeys()), Json::parse(R"({"Items":[{"AccessToken":"k"}]})"));
    EXPECT_EQ(runTask(keys.getApiKeys()), Json::parse(R"({"Items":[]})"));

    JellyfinAdminBackupApi backup(http());
    server.on("GET", "/Backup").respond(Response::json(R"([{"Path":"a"},3])"));
    EXPECT_EQ(runTask(backup.getBackups()).size(), 1u);
    server.on("GET", "/Backup/Manifest").respond(Response::json("[]"));
    EXPECT_EQ(runTask(backup.getBackupManifest(QStringLiteral("x"))), Json::object());

    JellyfinAdminItemsApi items(MediaBrowserFlavour::jellyfin, http());
    server.on("POST", "/Items/RemoteSearch/Movie").respond(Response::json(R"({"Results":[{"Name":"m"},1]})"));
    EXPECT_EQ(runTask(items.searchRemote(QStringLiteral("movie"), Json::object())).size(), 1u);
    server.on("GET", "/Items/i1/RemoteImages")
        .respond(Response::json(R"({"Images":[{"Url":"u"}],"Providers":["A","",3],"TotalRecordCount":9})"))
        .respond(Response::json("[]"));
    EXPECT_EQ(runTask(items.getRemoteImages(QStringLiteral("i1"), ServerImageType::primary)),
              Json::parse(R"({"Images":[{"Url":"u"}],"Providers":["A","3"],"TotalRecordCount":9})"));
    EXPECT_EQ(runTask(items.getRemoteImages(QStringLiteral("i1"), ServerImageType::primary)),
              Json::parse(R"({"Images":[],"Providers":[],"TotalRecordCount":0})"));

    JellyfinAdminLiveTvApi liveTv(MediaBrowserFlavour::jellyfin, http());
    server.on("GET", "/LiveTv/ListingProviders/SchedulesDirect/Countries")
        .respond(Response::json(R"({"North America":[{"fullName":"United States"},{"fullName":"Canada"}],
            "ZZZ":[{"fullName":"Aardvark"}],"Europe":[{"fullName":"Germany"},"x"],"Bad":5})"));
    const auto countries = runTask(liveTv.getSchedulesDirectCountries());
    std::vector<std::string> names;
    for (const auto& c : countries)
        names.push_back(c["fullName"].get<std::string>());
    EXPECT_EQ(names, (Keys{"Canada", "Germany", "United States"}));
    server.on("GET", "/System/Configuration/livetv").respond(Response::json("null"));
    EXPECT_EQ(runTask(liveTv.getLiveTvConfiguration()), Json::object());
}

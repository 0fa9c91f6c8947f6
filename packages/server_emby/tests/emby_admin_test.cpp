// Emby administration against the loopback fake server: the requests where Emby differs from
// Jellyfin, the Emby-only extras, the operations Emby lacks, and user creation with a password.
#include <gtest/gtest.h>

#include "server_core/tests/request_table.h"
#include "server_core/tests/server_test_support.h"
#include "server_emby/emby_admin_apis.h"
#include "server_emby/emby_media_server_client.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

class EmbyAdminTest : public ServerClientTest<EmbyMediaServerClient> {
protected:
    void SetUp() override { connect(QStringLiteral("tok"), std::nullopt); }
};

} // namespace

TEST_F(EmbyAdminTest, RequestTable)
{
    EmbyAdminSystemApi system(MediaBrowserFlavour::emby, http());
    EmbyAdminUsersApi users(MediaBrowserFlavour::emby, http());
    EmbyAdminApiKeysApi keys(MediaBrowserFlavour::emby, http());
    EmbyAdminTasksApi tasks(MediaBrowserFlavour::emby, http());
    EmbyAdminLibraryApi library(MediaBrowserFlavour::emby, http());
    EmbyAdminItemsApi items(MediaBrowserFlavour::emby, http());
    EmbyAdminPluginsApi plugins(MediaBrowserFlavour::emby, http());
    EmbyAdminLiveTvApi liveTv(MediaBrowserFlavour::emby, http());
    EmbyAdminEnvironmentApi environment(MediaBrowserFlavour::emby, http());
    EmbyAdminDevicesApi devices(MediaBrowserFlavour::emby, http());
    EmbyAdminExtrasApi extras(http());

    const std::vector<RequestCase> cases = {
        {"logs", [&] { return discard(system.getLogFiles()); }, "GET", "/System/Logs/Query", {}},
        {"log", [&] { return discard(system.getLogFileContent(QStringLiteral("server log.txt"))); }, "GET",
         "/System/Logs/server%20log.txt", {}},
        {"activity", [&] { return discard(system.getActivityLog({.startIndex = 0, .limit = 25, .severity = QStringLiteral("x")})); },
         "GET", "/System/ActivityLog/Entries", {"StartIndex", "Limit"}},
        {"storage", [&] { return discard(system.getStorageInfo()); }, "GET", "/System/Info", {}},
        {"users", [&] { return discard(users.getUsers()); }, "GET", "/Users/Query", {}},
        {"update", [&] { return users.updateUser(QStringLiteral("u2"), Json{{"Name", "bob"}}); }, "POST", "/Users/u2", {},
         R"({"Name":"bob"})"},
        {"password", [&] { return users.updateUserPassword(QStringLiteral("u2"), {}); }, "POST", "/Users/u2/Password", {},
         R"({"ResetPassword":false})"},
        {"channels", [&] { return discard(users.getChannels(false)); }, "GET", "/Channels", {"SupportsMediaDeletion"}},
        {"key create", [&] { return keys.createApiKey(QStringLiteral("App")); }, "POST", "/Auth/Keys", {"App"}, ""},
        {"tasks", [&] { return discard(tasks.getTasks(true)); }, "GET", "/ScheduledTasks", {"IsHidden"}, {}, "[]"},
        {"folders", [&] { return discard(library.getVirtualFolders()); }, "GET", "/Library/VirtualFolders/Query", {}},
        {"media folders", [&] { return discard(library.getMediaFolders()); }, "GET", "/Library/SelectableMediaFolders", {}, {}, "[]"},
        {"available", [&] { return discard(library.getAvailableLibraryOptions(QStringLiteral("tvshows"))); }, "GET",
         "/Libraries/AvailableOptions", {"LibraryContentType", "IsNewLibrary"}},
        {"rename", [&] { return library.renameVirtualFolder(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("id1")); },
         "POST", "/Library/VirtualFolders/Name", {"name", "newName", "Id", "refreshLibrary"}, ""},
        {"remove", [&] { return library.removeVirtualFolder(QStringLiteral("A"), QStringLiteral("id1")); }, "DELETE",
         "/Library/VirtualFolders", {"name", "Id", "refreshLibrary"}},
        {"add path", [&] { return library.addMediaPath(QStringLiteral("A"), QStringLiteral("/m"), QStringLiteral("id1")); }, "POST",
         "/Library/VirtualFolders/Paths", {"refreshLibrary"}, R"({"Name":"A","PathInfo":{"Path":"/m"},"Id":"id1"})"},
        {"remove path", [&] { return library.removeMediaPath(QStringLiteral("A"), QStringLiteral("/m"), QStringLiteral("id1")); },
         "DELETE", "/Library/VirtualFolders/Paths", {"name", "path", "Id", "refreshLibrary"}},
        {"save item", [&] { return items.updateItem(QStringLiteral("i1"), Json{{"Name", "n"}, {"Tags", {"a", "b"}}}); }, "POST",
         "/Items/i1", {}, R"({"Name":"n","Tags":["a","b"],"TagItems":[{"Name":"a"},{"Name":"b"}]})"},
        {"search game", [&] { return discard(items.searchRemote(QStringLiteral("game"), Json::object())); }, "POST",
         "/Items/RemoteSearch/Game", {}},
        {"apply", [&] { return items.applyRemoteSearchResult(QStringLiteral("i1"), Json::object(), false); }, "POST",
         "/Items/RemoteSearch/Apply/i1", {"ReplaceAllImages"}},
        {"delete image", [&] { return items.deleteItemImage(QStringLiteral("i1"), ServerImageType::backdrop, 2); }, "DELETE",
         "/Items/i1/Images/Backdrop", {"Index"}},
        {"refresh",
         [&] {
             return items.refreshItem(QStringLiteral("i1"), {MetadataRefreshMode::defaultRefresh,
                                                             MetadataRefreshMode::defaultRefresh, {}, {}, {}, true});
         },
         "POST", "/Items/i1/Refresh", {"MetadataRefreshMode", "ImageRefreshMode"}, ""},
        {"pages", [&] { return discard(plugins.getConfigurationPages()); }, "GET", "/web/ConfigurationPages", {"PageType"}, {}, "[]"},
        {"packages", [&] { return discard(plugins.getAvailablePackages()); }, "GET", "/Packages",
         {"TargetSystems", "IsAdult", "PackageType"}, {}, "[]"},
        {"install", [&] { return plugins.installPackage(QStringLiteral("P"), QStringLiteral("g"), QStringLiteral("https://r"), {}, QStringLiteral("1.0")); },
         "POST", "/Packages/Installed/P", {"AssemblyGuid", "Version"}, ""},
        {"install class", [&] { return plugins.installPackage(QStringLiteral("P"), QStringLiteral("g"), {}, QStringLiteral("Beta"), QStringLiteral("1.0")); },
         "POST", "/Packages/Installed/P", {"AssemblyGuid", "Version", "UpdateClass"}, ""},
        {"uninstall", [&] { return plugins.uninstallPlugin(QStringLiteral("p/1"), QStringLiteral("1.0-beta")); }, "POST",
         "/Plugins/p%2F1/Delete", {}, ""},
        {"discover", [&] { return discard(liveTv.discoverTuners()); }, "GET", "/LiveTv/Tuners/Discover", {}},
        {"remove tuner", [&] { return liveTv.removeTunerHost(QStringLiteral("t1")); }, "POST", "/LiveTv/TunerHosts/Delete", {"Id"}, ""},
        {"remove provider", [&] { return liveTv.removeListingProvider(QStringLiteral("p1")); }, "POST",
         "/LiveTv/ListingProviders/Delete", {"Id"}, ""},
        {"add provider", [&] { return discard(liveTv.addListingProvider(Json::object())); }, "POST", "/LiveTv/ListingProviders", {}},
        {"lineups", [&] { return discard(liveTv.getListingProviderLineups(QStringLiteral("USA"), QStringLiteral("10001"), QString())); },
         "GET", "/LiveTv/ListingProviders/Lineups", {"Type", "Location", "Country"}},
        {"mapping options", [&] { return discard(liveTv.getChannelMappingOptions(QStringLiteral("p1"))); }, "GET",
         "/LiveTv/ChannelMappingOptions", {"ProviderId"}},
        {"mapping", [&] { return discard(liveTv.setChannelMapping(QStringLiteral("p1"), QStringLiteral("t1"), QStringLiteral("c1"))); },
         "POST", "/LiveTv/ChannelMappings", {"ProviderId"}, R"({"TunerChannelId":"t1","ProviderChannelId":"c1"})"},
        {"dir", [&] { return discard(environment.getDirectoryContents(QStringLiteral("/media"), true)); }, "GET",
         "/Environment/DirectoryContents", {"Path", "IncludeFiles", "IncludeDirectories"}, {}, "[]"},
        {"parent", [&] { return discard(environment.getParentPath(QStringLiteral("/media/x"))); }, "GET",
         "/Environment/ParentPath", {"Path"}},
        {"validate", [&] { return environment.validatePath(QStringLiteral("/m"), std::nullopt, true); }, "POST",
         "/Environment/ValidatePath", {}, R"({"ValidateWriteable":true,"Path":"/m"})"},
        {"device delete", [&] { return devices.deleteDevice(QStringLiteral("d1")); }, "DELETE", "/Devices", {"Id"}},
        {"device options", [&] { return devices.updateDeviceOptions(QStringLiteral("d1"), {QStringLiteral("Den TV")}); }, "POST",
         "/Devices/Options", {"Id"}, R"({"CustomName":"Den TV"})"},
        // Emby-only extras.
        {"conversions", [&] { return discard(extras.getSyncJobs(true)); }, "GET", "/Sync/Jobs", {"IncludeProviders"}},
        {"sync jobs", [&] { return discard(extras.getSyncJobs(false)); }, "GET", "/Sync/Jobs", {"ExcludeProviders"}},
        {"cancel job", [&] { return extras.cancelSyncJob(QStringLiteral("j/1")); }, "POST", "/Sync/Jobs/j%2F1/Delete", {}, ""},
        {"link", [&] { return discard(extras.linkConnectUser(QStringLiteral("u1"), QStringLiteral("ann@example.org"))); }, "POST",
         "/Users/u1/Connect/Link", {"ConnectUsername"}, ""},
        {"unlink", [&] { return extras.unlinkConnectUser(QStringLiteral("u1")); }, "POST", "/Users/u1/Connect/Link/Delete", {}, ""},
        {"backup info", [&] { return discard(extras.getBackupInfo()); }, "GET", "/BackupRestore/BackupInfo", {}},
        {"restore", [&] { return extras.restoreBackup(std::nullopt, true); }, "POST", "/BackupRestore/Restore", {},
         R"({"RestoreServerId":true,"UseFiles":null})"},
        {"tone map", [&] { return discard(extras.getToneMapOptions()); }, "GET", "/Encoding/FullToneMapOptions", {}},
        {"codecs", [&] { return discard(extras.getVideoCodecInformation()); }, "GET", "/Encoding/CodecInformation/Video", {}},
        {"managed", [&] { return discard(extras.getManagedChannels(0)); }, "GET", "/LiveTv/Manage/Channels",
         {"StartIndex", "Limit", "SortBy", "SortOrder"}},
        {"sort index", [&] { return extras.setChannelSortIndex(QStringLiteral("c 1"), QStringLiteral("m1"), 4); }, "POST",
         "/LiveTv/Manage/Channels/c%201/SortIndex", {"ManagementId", "NewIndex"}, ""},
        {"disabled", [&] { return extras.setChannelDisabled(QStringLiteral("c1"), true, QStringLiteral("m1")); }, "POST",
         "/LiveTv/Manage/Channels/c1/Disabled", {"ManagementId", "Disabled"}, ""},
        {"providers", [&] { return discard(extras.getAvailableListingProviders()); }, "GET", "/LiveTv/ListingProviders/Available", {}},
    };
    checkRequestTable(server, cases);

    server.clearRequests();
    runTask(extras.getManagedChannels(0));
    EXPECT_EQ(server.lastRequest()->rawQuery, "StartIndex=0&Limit=100&SortBy=DefaultChannelOrder&SortOrder=Ascending");
    runTask(extras.getSyncJobs(true));
    EXPECT_EQ(server.lastRequest()->queryValue("IncludeProviders"), "ConvertSyncProvider");
}

TEST_F(EmbyAdminTest, OperationsEmbyLacksFailWithoutARequest)
{
    EmbyAdminSystemApi system(MediaBrowserFlavour::emby, http());
    EmbyAdminItemsApi items(MediaBrowserFlavour::emby, http());
    EmbyAdminPluginsApi plugins(MediaBrowserFlavour::emby, http());
    EmbyAdminLiveTvApi liveTv(MediaBrowserFlavour::emby, http());
    struct Case {
        std::function<std::exception_ptr()> call;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[&] { return failureOf(system.uploadSplashscreen(QByteArray("x"), QStringLiteral("image/png"))); },
         "Emby has no login splashscreen"},
        {[&] { return failureOf(system.deleteSplashscreen()); }, "Emby has no login splashscreen"},
        {[&] { return failureOf(items.updateContentType(QStringLiteral("i"), QStringLiteral("movies"))); },
         "Emby has no per-item content type"},
        {[&] { return failureOf(plugins.enablePlugin(QStringLiteral("p"), QStringLiteral("1"))); },
         "Emby plugins cannot be enabled or disabled"},
        {[&] { return failureOf(plugins.disablePlugin(QStringLiteral("p"), QStringLiteral("1"))); },
         "Emby plugins cannot be enabled or disabled"},
        {[&] { return failureOf(plugins.setRepositories({})); }, "Emby has no plugin repositories"},
        {[&] { return failureOf(liveTv.getSchedulesDirectCountries()); }, "Emby has no Schedules Direct provider"},
    };
    for (const Case& c : cases) {
        const auto failure = c.call();
        EXPECT_EQ(messageOf(failure), c.message);
        try {
            std::rethrow_exception(failure);
        } catch (const UnsupportedOperationError&) {
        } catch (...) {
            ADD_FAILURE() << "not an unsupported-operation failure: " << c.message;
        }
    }
    EXPECT_TRUE(runTask(system.getPasswordResetProviders()).empty());
    EXPECT_TRUE(runTask(plugins.getRepositories()).empty());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(EmbyAdminTest, CreateUserWithPassword)
{
    EmbyAdminUsersApi users(MediaBrowserFlavour::emby, http());
    server.on("POST", "/Users/New").respond(Response::json(R"({"Id":"n1","Name":"ann"})"));
    server.on("POST", "/Users/n1/Password").respond(Response::status(204));
    server.on("GET", "/Users/n1").respond(Response::json(R"({"Id":"n1","Name":"ann","Policy":{"IsAdministrator":false}})"));

    // No password (or an empty one): one request.
    EXPECT_EQ(runTask(users.createUser(QStringLiteral("ann"), QString())).id, QStringLiteral("n1"));
    EXPECT_EQ(requestLines(), (Keys{"POST /Users/New"}));
    EXPECT_EQ(server.lastRequest()->body, R"({"Name":"ann"})");

    server.clearRequests();
    const ServerUser created = runTask(users.createUser(QStringLiteral("ann"), QStringLiteral("s3cret")));
    EXPECT_TRUE(created.policy.has_value());
    EXPECT_EQ(requestLines(), (Keys{"POST /Users/New", "POST /Users/n1/Password", "GET /Users/n1"}));
    EXPECT_EQ(server.requests()[0].body, R"({"Name":"ann"})");
    EXPECT_EQ(server.requests()[1].body, R"({"NewPw":"s3cret","ResetPassword":false})");

    // The password is refused: the new user is deleted again and the refusal reported.
    server.clearRequests();
    server.on("POST", "/Users/n1/Password").respond(Response::status(400));
    server.on("DELETE", "/Users/n1").respond(Response::status(204));
    const auto failure = failureOf(users.createUser(QStringLiteral("ann"), QStringLiteral("short")));
    try {
        std::rethrow_exception(failure);
    } catch (const HttpClientException& e) {
        EXPECT_EQ(e.status(), 400);
    } catch (...) {
        ADD_FAILURE() << "not the password failure";
    }
    EXPECT_EQ(requestLines(), (Keys{"POST /Users/New", "POST /Users/n1/Password", "DELETE /Users/n1"}));

    // Also when the clean-up itself fails, the password failure is what the caller sees.
    server.clearRequests();
    server.on("DELETE", "/Users/n1").respond(Response::status(500));
    try {
        runTask(users.createUser(QStringLiteral("ann"), QStringLiteral("short")));
        ADD_FAILURE() << "no failure";
    } catch (const HttpClientException& e) {
        EXPECT_EQ(e.status(), 400);
    }
}

TEST_F(EmbyAdminTest, Readers)
{
    EmbyAdminSystemApi system(MediaBrowserFlavour::emby, http());
    server.on("GET", "/System/Logs/Query")
        .respond(Response::json(R"({"Items":[{"Name":"a.txt","Size":12,"DateModified":"2024-01-01T00:00:00Z"}]})"))
        .respond(Response::json(R"({})"))
        .respond(Response::json(R"({"Items":[{"Name":"b.txt"}]})"));
    const auto files = runTask(system.getLogFiles());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].size, 12);
    EXPECT_TRUE(runTask(system.getLogFiles()).empty());
    EXPECT_THROW(runTask(system.getLogFiles()), ResponseTypeError);
    server.on("GET", "/System/Logs/a.txt").respond(Response::text("line 1\nline 2\n"));
    EXPECT_EQ(runTask(system.getLogFileContent(QStringLiteral("a.txt"))), QStringLiteral("line 1\nline 2\n"));

    EmbyAdminEnvironmentApi environment(MediaBrowserFlavour::emby, http());
    server.on("GET", "/Environment/ParentPath").respond(Response::text("")).respond(Response::text("/media"));
    EXPECT_EQ(runTask(environment.getParentPath(QStringLiteral("/"))), std::nullopt);
    EXPECT_EQ(runTask(environment.getParentPath(QStringLiteral("/media/x"))), QStringLiteral("/media"));
    server.on("GET", "/Environment/Drives").respond(Response::json(R"({"Items":[]})"));
    EXPECT_THROW(runTask(environment.getDrives()), ResponseTypeError);

    EmbyAdminDevicesApi devices(MediaBrowserFlavour::emby, http());
    server.on("GET", "/Devices").respond(Response::json(R"({})")).respond(Response::json(R"({"Items":[{"Id":"d","Name":5}]})"));
    EXPECT_TRUE(runTask(devices.getDevices()).empty());
    EXPECT_THROW(runTask(devices.getDevices()), ResponseTypeError);

    EmbyAdminLibraryApi library(MediaBrowserFlavour::emby, http());
    server.on("GET", "/Library/SelectableMediaFolders")
        .respond(Response::json(R"([{"Name":"Films","Guid":"g1","Id":"i1"},{"Name":"Hidden","IsUserAccessConfigurable":false},
            {"Name":"Shows","Id":"i2","IsUserAccessConfigurable":true}])"));
    const auto folders = runTask(library.getMediaFolders());
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].itemId, QStringLiteral("g1"));
    EXPECT_EQ(folders[1].itemId, QStringLiteral("i2"));

    EmbyAdminItemsApi items(MediaBrowserFlavour::emby, http());
    server.on("POST", "/Items/RemoteSearch/Movie")
        .respond(Response::json(R"({"Results":[{"Name":"m"}]})"))
        .respond(Response::json(R"([{"Name":"m"},2])"));
    EXPECT_TRUE(runTask(items.searchRemote(QStringLiteral("Movie"), Json::object())).empty()); // Emby reads only "Items"
    EXPECT_EQ(runTask(items.searchRemote(QStringLiteral("Movie"), Json::object())).size(), 1u);
    server.on("GET", "/Items/i1/RemoteImages").respond(Response::json(R"({"Images":[],"Providers":"x"})"));
    EXPECT_THROW(runTask(items.getRemoteImages(QStringLiteral("i1"), ServerImageType::primary)), ResponseTypeError);

    EmbyAdminExtrasApi extras(http());
    server.on("GET", "/Encoding/CodecInformation/Video").respond(Response::json(R"({"not":"a list"})"));
    EXPECT_TRUE(runTask(extras.getVideoCodecInformation()).empty());
    server.on("GET", "/BackupRestore/BackupInfo").respond(Response::json("[1]"));
    EXPECT_EQ(runTask(extras.getBackupInfo()), Json::object());
}

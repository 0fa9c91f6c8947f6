// The live-TV, SyncPlay and administration areas reached through a Jellyfin client's
// MediaServerClient interface: one request per area against the loopback fake server, which
// areas exist, and that the kept API objects follow a change of the base address.
#include <gtest/gtest.h>

#include "server_core/tests/request_table.h"
#include "server_core/tests/server_test_support.h"
#include "server_jellyfin/jellyfin_media_server_client.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// One call per area, made through the common interface, and the Jellyfin request it sends.
std::vector<RequestCase> areaCases(MediaServerClient& c)
{
    return {
        {"liveTvApi", [&c] { return discard(c.liveTvApi().getTimers()); }, "GET", "/LiveTv/Timers", {}},
        {"syncPlayApi", [&c] { return discard(c.syncPlayApi()->getGroups()); }, "GET", "/SyncPlay/List", {}, {}, "[]"},
        {"adminSystemApi", [&c] { return discard(c.adminSystemApi().getLogFiles()); }, "GET", "/System/Logs", {}, {}, "[]"},
        {"adminUsersApi", [&c] { return discard(c.adminUsersApi().getUsers()); }, "GET", "/Users", {}, {}, "[]"},
        {"adminApiKeysApi", [&c] { return c.adminApiKeysApi().createApiKey(QStringLiteral("App")); }, "POST", "/Auth/Keys",
         {"app"}, ""},
        {"adminTasksApi", [&c] { return discard(c.adminTasksApi().getTasks(false)); }, "GET", "/ScheduledTasks",
         {"isHidden"}, {}, "[]"},
        {"adminBackupApi", [&c] { return discard(c.adminBackupApi().getBackups()); }, "GET", "/Backup", {}, {}, "[]"},
        {"adminLibraryApi", [&c] { return discard(c.adminLibraryApi().getVirtualFolders()); }, "GET",
         "/Library/VirtualFolders", {}, {}, "[]"},
        {"adminItemsApi", [&c] { return discard(c.adminItemsApi().searchRemote(QStringLiteral("game"), Json::object())); },
         "POST", "/Items/RemoteSearch/game", {}, {}, "[]"},
        {"adminPluginsApi", [&c] { return discard(c.adminPluginsApi().getConfigurationPages()); }, "GET",
         "/web/ConfigurationPages", {}, {}, "[]"},
        {"adminLiveTvApi", [&c] { return discard(c.adminLiveTvApi().discoverTuners()); }, "GET", "/LiveTv/Tuners/Discover",
         {"NewDevicesOnly"}, {}, "[]"},
        {"adminEnvironmentApi", [&c] { return discard(c.adminEnvironmentApi().getDrives()); }, "GET", "/Environment/Drives",
         {}, {}, "[]"},
        {"adminDevicesApi", [&c] { return c.adminDevicesApi().deleteDevice(QStringLiteral("d1")); }, "DELETE", "/Devices",
         {"id"}},
    };
}

class JellyfinClientAreasTest : public ServerClientTest<JellyfinMediaServerClient> {
protected:
    void SetUp() override { connect(); }
};

} // namespace

TEST_F(JellyfinClientAreasTest, EachAreaReachesItsEndpoint)
{
    MediaServerClient& c = *client;
    checkRequestTable(server, areaCases(c));
}

TEST_F(JellyfinClientAreasTest, AreasOfAJellyfinServer)
{
    MediaServerClient& c = *client;
    ASSERT_NE(c.syncPlayApi(), nullptr);
    EXPECT_EQ(c.embyAdminApi(), nullptr);
    EXPECT_EQ(c.trickplayApi(), nullptr);
    // Made once and kept for the life of the client.
    EXPECT_EQ(c.syncPlayApi(), c.syncPlayApi());
    EXPECT_EQ(&c.liveTvApi(), &c.liveTvApi());
    EXPECT_EQ(&c.adminBackupApi(), &c.adminBackupApi());
    EXPECT_EQ(&c.adminItemsApi(), &c.adminItemsApi());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(JellyfinClientAreasTest, KeptObjectsFollowABaseAddressChange)
{
    MediaServerClient& c = *client;
    FakeHttpServer moved;
    checkRequestTableAcrossMove(server, moved, areaCases(c), [&c](const QString& url) { c.setBaseUrl(url); });

    // A path prefix in the new address is kept in front of every area's path.
    c.setBaseUrl(QString::fromStdString(moved.origin()) + QStringLiteral("/jf"));
    moved.clearRequests();
    moved.setDefaultResponse(Response::json("[]"));
    runTask(c.adminSystemApi().getLogFiles());
    runTask(c.syncPlayApi()->getGroups());
    ASSERT_EQ(moved.requestCount(), 2u);
    EXPECT_EQ(moved.requests()[0].path, "/jf/System/Logs");
    EXPECT_EQ(moved.requests()[1].path, "/jf/SyncPlay/List");
}

// The live-TV and administration areas reached through an Emby client's MediaServerClient
// interface: one request per area against the loopback fake server, the areas Emby lacks or
// alone has, and that the kept API objects follow a change of the base address.
#include <gtest/gtest.h>

#include "server_core/tests/request_table.h"
#include "server_core/tests/server_test_support.h"
#include "server_emby/emby_media_server_client.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// One call per area, made through the common interface, and the Emby request it sends.
std::vector<RequestCase> areaCases(MediaServerClient& c)
{
    return {
        {"liveTvApi", [&c] { return discard(c.liveTvApi().getTimers()); }, "GET", "/LiveTv/Timers", {}},
        {"embyAdminApi", [&c] { return discard(c.embyAdminApi()->getToneMapOptions()); }, "GET",
         "/Encoding/FullToneMapOptions", {}},
        {"adminSystemApi", [&c] { return discard(c.adminSystemApi().getLogFiles()); }, "GET", "/System/Logs/Query", {}},
        {"adminUsersApi", [&c] { return discard(c.adminUsersApi().getUsers()); }, "GET", "/Users/Query", {}},
        {"adminApiKeysApi", [&c] { return c.adminApiKeysApi().createApiKey(QStringLiteral("App")); }, "POST", "/Auth/Keys",
         {"App"}, ""},
        {"adminTasksApi", [&c] { return discard(c.adminTasksApi().getTasks(false)); }, "GET", "/ScheduledTasks",
         {"IsHidden"}, {}, "[]"},
        {"adminLibraryApi", [&c] { return discard(c.adminLibraryApi().getVirtualFolders()); }, "GET",
         "/Library/VirtualFolders/Query", {}},
        {"adminItemsApi", [&c] { return discard(c.adminItemsApi().searchRemote(QStringLiteral("game"), Json::object())); },
         "POST", "/Items/RemoteSearch/Game", {}},
        {"adminPluginsApi", [&c] { return discard(c.adminPluginsApi().getConfigurationPages()); }, "GET",
         "/web/ConfigurationPages", {"PageType"}, {}, "[]"},
        {"adminLiveTvApi", [&c] { return discard(c.adminLiveTvApi().discoverTuners()); }, "GET", "/LiveTv/Tuners/Discover",
         {}, {}, "[]"},
        {"adminEnvironmentApi", [&c] { return discard(c.adminEnvironmentApi().getDrives()); }, "GET", "/Environment/Drives",
         {}, {}, "[]"},
        {"adminDevicesApi", [&c] { return c.adminDevicesApi().deleteDevice(QStringLiteral("d1")); }, "DELETE", "/Devices",
         {"Id"}},
    };
}

class EmbyClientAreasTest : public ServerClientTest<EmbyMediaServerClient> {
protected:
    void SetUp() override { connect(QStringLiteral("tok"), QStringLiteral("u1"), testDevice(QStringLiteral("Den"))); }
};

} // namespace

TEST_F(EmbyClientAreasTest, EachAreaReachesItsEndpoint)
{
    MediaServerClient& c = *client;
    checkRequestTable(server, areaCases(c));
}

TEST_F(EmbyClientAreasTest, AreasOfAnEmbyServer)
{
    MediaServerClient& c = *client;
    EXPECT_EQ(c.syncPlayApi(), nullptr);
    ASSERT_NE(c.embyAdminApi(), nullptr);
    EXPECT_EQ(c.embyAdminApi(), c.embyAdminApi());
    // The live-TV object is the Emby one, whose airing programmes and tag rows callers test for.
    EXPECT_NE(dynamic_cast<EmbyLiveTvApi*>(&c.liveTvApi()), nullptr);
    EXPECT_EQ(&c.liveTvApi(), &c.liveTvApi());

    // Backups: a failure of its own kind and text, every time, and no request.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            c.adminBackupApi();
            ADD_FAILURE() << "adminBackupApi answered on Emby";
        } catch (const UnsupportedOperationError& e) {
            EXPECT_STREQ(e.what(), "Emby has no built-in backups");
        }
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(EmbyClientAreasTest, KeptObjectsFollowABaseAddressChange)
{
    MediaServerClient& c = *client;
    FakeHttpServer moved;
    checkRequestTableAcrossMove(server, moved, areaCases(c), [&c](const QString& url) { c.setBaseUrl(url); });

    // A path prefix in the new address is kept in front of every area's path.
    c.setBaseUrl(QString::fromStdString(moved.origin()) + QStringLiteral("/emby"));
    moved.clearRequests();
    moved.setDefaultResponse(Response::json("{}"));
    runTask(c.liveTvApi().getTimers());
    runTask(c.embyAdminApi()->getToneMapOptions());
    ASSERT_EQ(moved.requestCount(), 2u);
    EXPECT_EQ(moved.requests()[0].path, "/emby/LiveTv/Timers");
    EXPECT_EQ(moved.requests()[1].path, "/emby/Encoding/FullToneMapOptions");
}

// The live-TV, SyncPlay and administration areas reached through the MediaServerClient
// interface of a Jellyfin and of an Emby client: one table of calls with the request each
// server receives, checked against the loopback fake server; which areas each server has; and
// that the kept API objects follow a change of the base address, path prefix included.
#include <gtest/gtest.h>

#include "server_core/tests/request_table.h"
#include "server_core/tests/server_test_support.h"
#include "server_emby/emby_media_server_client.h"
#include "server_jellyfin/jellyfin_media_server_client.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// The request one server receives for an area's call.
struct Sent {
    std::string method;
    std::string path;
    std::vector<std::string> queryKeys;
    std::optional<std::string> body = std::nullopt;
    std::string answer = "{}";
};

// One call per area, made through the common interface; an area a server lacks has no request.
struct AreaRow {
    std::string area;
    std::function<QCoro::Task<void>(MediaServerClient&)> call;
    std::optional<Sent> jellyfin;
    std::optional<Sent> emby;
};

const std::vector<AreaRow>& areaRows()
{
    static const std::vector<AreaRow> rows = {
        {"liveTvApi", [](MediaServerClient& c) { return discard(c.liveTvApi().getTimers()); },
         Sent{"GET", "/LiveTv/Timers", {}}, Sent{"GET", "/LiveTv/Timers", {}}},
        {"syncPlayApi", [](MediaServerClient& c) { return discard(c.syncPlayApi()->getGroups()); },
         Sent{"GET", "/SyncPlay/List", {}, {}, "[]"}, std::nullopt},
        {"embyAdminApi", [](MediaServerClient& c) { return discard(c.embyAdminApi()->getToneMapOptions()); },
         std::nullopt, Sent{"GET", "/Encoding/FullToneMapOptions", {}}},
        {"adminSystemApi", [](MediaServerClient& c) { return discard(c.adminSystemApi().getLogFiles()); },
         Sent{"GET", "/System/Logs", {}, {}, "[]"}, Sent{"GET", "/System/Logs/Query", {}}},
        {"adminUsersApi", [](MediaServerClient& c) { return discard(c.adminUsersApi().getUsers()); },
         Sent{"GET", "/Users", {}, {}, "[]"}, Sent{"GET", "/Users/Query", {}}},
        {"adminApiKeysApi", [](MediaServerClient& c) { return c.adminApiKeysApi().createApiKey(QStringLiteral("App")); },
         Sent{"POST", "/Auth/Keys", {"app"}, ""}, Sent{"POST", "/Auth/Keys", {"App"}, ""}},
        {"adminTasksApi", [](MediaServerClient& c) { return discard(c.adminTasksApi().getTasks(false)); },
         Sent{"GET", "/ScheduledTasks", {"isHidden"}, {}, "[]"}, Sent{"GET", "/ScheduledTasks", {"IsHidden"}, {}, "[]"}},
        {"adminBackupApi", [](MediaServerClient& c) { return discard(c.adminBackupApi().getBackups()); },
         Sent{"GET", "/Backup", {}, {}, "[]"}, std::nullopt},
        {"adminLibraryApi", [](MediaServerClient& c) { return discard(c.adminLibraryApi().getVirtualFolders()); },
         Sent{"GET", "/Library/VirtualFolders", {}, {}, "[]"}, Sent{"GET", "/Library/VirtualFolders/Query", {}}},
        {"adminItemsApi",
         [](MediaServerClient& c) { return discard(c.adminItemsApi().searchRemote(QStringLiteral("musicAlbum"), Json::object())); },
         Sent{"POST", "/Items/RemoteSearch/MusicAlbum", {}, {}, "[]"}, Sent{"POST", "/Items/RemoteSearch/MusicAlbum", {}}},
        {"adminPluginsApi", [](MediaServerClient& c) { return discard(c.adminPluginsApi().getConfigurationPages()); },
         Sent{"GET", "/web/ConfigurationPages", {}, {}, "[]"}, Sent{"GET", "/web/ConfigurationPages", {"PageType"}, {}, "[]"}},
        {"adminLiveTvApi", [](MediaServerClient& c) { return discard(c.adminLiveTvApi().discoverTuners()); },
         Sent{"GET", "/LiveTv/Tuners/Discover", {"NewDevicesOnly"}, {}, "[]"},
         Sent{"GET", "/LiveTv/Tuners/Discover", {}, {}, "[]"}},
        {"adminEnvironmentApi", [](MediaServerClient& c) { return discard(c.adminEnvironmentApi().getDrives()); },
         Sent{"GET", "/Environment/Drives", {}, {}, "[]"}, Sent{"GET", "/Environment/Drives", {}, {}, "[]"}},
        {"adminDevicesApi", [](MediaServerClient& c) { return c.adminDevicesApi().deleteDevice(QStringLiteral("d1")); },
         Sent{"DELETE", "/Devices", {"id"}}, Sent{"DELETE", "/Devices", {"Id"}}},
    };
    return rows;
}

// The table for the client's server, each path behind `prefix`.
std::vector<RequestCase> areaCases(MediaServerClient& c, const std::string& prefix = {})
{
    std::vector<RequestCase> cases;
    for (const AreaRow& row : areaRows()) {
        const std::optional<Sent>& sent = c.serverType() == ServerType::emby ? row.emby : row.jellyfin;
        if (!sent)
            continue;
        cases.push_back({row.area, [&c, call = row.call] { return call(c); }, sent->method, prefix + sent->path,
                         sent->queryKeys, sent->body, sent->answer});
    }
    return cases;
}

template <typename Client>
class ClientAreasTest : public ServerClientTest<Client> {
protected:
    void SetUp() override { this->connect(QStringLiteral("tok"), QStringLiteral("u1"), testDevice(QStringLiteral("Den"))); }
};

using MediaBrowserClients = ::testing::Types<JellyfinMediaServerClient, EmbyMediaServerClient>;
TYPED_TEST_SUITE(ClientAreasTest, MediaBrowserClients);

using JellyfinClientAreasTest = ClientAreasTest<JellyfinMediaServerClient>;
using EmbyClientAreasTest = ClientAreasTest<EmbyMediaServerClient>;

} // namespace

TYPED_TEST(ClientAreasTest, EachAreaReachesItsEndpoint)
{
    MediaServerClient& c = *this->client;
    checkRequestTable(this->server, areaCases(c));
}

TYPED_TEST(ClientAreasTest, KeptObjectsFollowABaseAddressChange)
{
    MediaServerClient& c = *this->client;
    FakeHttpServer moved;
    checkRequestTableAcrossMove(this->server, moved, areaCases(c), [&c](const QString& url) { c.setBaseUrl(url); });

    // A path prefix in the new address is kept in front of every area's path.
    c.setBaseUrl(QString::fromStdString(moved.origin()) + QStringLiteral("/media"));
    checkRequestTable(moved, areaCases(c, "/media"));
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

TEST_F(EmbyClientAreasTest, AreasOfAnEmbyServer)
{
    MediaServerClient& c = *client;
    EXPECT_EQ(c.syncPlayApi(), nullptr);
    ASSERT_NE(c.embyAdminApi(), nullptr);
    // The games API comes from the installed maker, for an Emby server.
    EXPECT_EQ(c.gamesApi(), nullptr);
    std::optional<ServerType> madeFor;
    setGamesApiMaker([&](HttpClient&, auto, auto, ServerType type) {
        madeFor = type;
        return std::make_unique<GamesApi>();
    });
    EXPECT_NE(c.gamesApi(), nullptr);
    setGamesApiMaker({});
    EXPECT_EQ(madeFor, ServerType::emby);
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

// The Emby Connect addresses of a linked server and the connection attempts over them, and the
// Plex account's LAN addresses put ahead of its connections.
#include "session_test_support.h"

#include "app/auth/repositories/emby_connect_repository.h"
#include "app/auth/repositories/plex_repository.h"

#include "app/auth/services/server_discovery_service_io.h"

#include <clock/virtual_clock.h>
#include <fake_http/fake_http_server.h>
#include <orvane/testing/wait_until.h>

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace orvane {
namespace {

using testing::FakeHttpServer;
using testing::Response;
using testing::runTask;
using testing::SessionWorld;

EmbyConnectServer linked(std::optional<QString> url, std::optional<QString> local)
{
    EmbyConnectServer s;
    s.accessKey = QStringLiteral("key");
    s.name = QStringLiteral("Attic");
    s.remoteAddress = std::move(url);
    s.localAddress = std::move(local);
    return s;
}

TEST(EmbyConnectTest, CandidateAddresses)
{
    EXPECT_EQ(embyConnectCandidateAddresses(linked("https://Remote.example:8920/", "http://192.168.1.4:8096")),
              (QStringList{"https://remote.example:8920", "http://192.168.1.4:8096"}));
    EXPECT_EQ(embyConnectCandidateAddresses(linked(std::nullopt, "192.168.1.4:8096")),
              (QStringList{"https://192.168.1.4:8096", "http://192.168.1.4:8096"}));
    EXPECT_EQ(embyConnectCandidateAddresses(linked("https://a.example", "HTTPS://A.EXAMPLE")),
              (QStringList{"https://a.example"}));
    EXPECT_TRUE(embyConnectCandidateAddresses(linked(std::nullopt, "  ")).isEmpty());
}

TEST(EmbyConnectTest, SignInAndExchangeFailuresBecomeResults)
{
    FakeHttpServer connect;
    auto service = std::make_shared<EmbyConnectService>(testing::authTestDevice(),
                                                        QString::fromStdString(connect.url("/service/")));
    SessionWorld w;
    EmbyConnectRepository repo(service, w.servers, w.store, w.sessions);

    connect.onPrefix("", "/service/user/authenticate").respond(Response::status(401));
    auto result = runTask(repo.authenticateAndLoadServers("ann", "pw"));
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->reason, EmbyConnectFailureReason::invalidCredentials);
    EXPECT_EQ(result.failure->statusCode, 401);

    connect.onPrefix("", "/service/user/authenticate").respond(Response::status(503));
    result = runTask(repo.authenticateAndLoadServers("ann", "pw"));
    EXPECT_EQ(result.failure->reason, EmbyConnectFailureReason::network);
    EXPECT_EQ(result.failure->statusCode, 503);

    // No address: nothing is asked.
    const std::size_t before = connect.requests().size();
    const auto none = runTask(repo.connectToServer("ann", linked(std::nullopt, std::nullopt), {"cu", {}}));
    EXPECT_EQ(none.failure->reason, EmbyConnectFailureReason::noReachableAddress);
    EXPECT_EQ(connect.requests().size(), before);

    // A server that answers the exchange with 404 everywhere does not support it.
    FakeHttpServer media;
    const auto unsupported = runTask(
        repo.connectToServer("ann", linked(QString::fromStdString(media.origin()), std::nullopt), {"cu", {}}));
    ASSERT_TRUE(unsupported.failure);
    EXPECT_EQ(unsupported.failure->reason, EmbyConnectFailureReason::exchangeUnsupported);
    EXPECT_EQ(unsupported.failure->statusCode, 404);
}

TEST(EmbyConnectTest, ExchangeAtTheSecondAddressAddsTheServerAndStartsTheSession)
{
    FakeHttpServer closed;
    const QString unreachable = QString::fromStdString(closed.origin());
    closed.stop();
    FakeHttpServer media;
    media.on("GET", "/Connect/Exchange").respond(Response::json(R"({"LocalUserId":"lu-1","AccessToken":"local-tok"})"));
    media.on("GET", "/System/Info/Public")
        .respond(Response::json(R"({"ServerName":"Attic","Version":"4.8.0.0","ProductName":"Emby Server","Id":"e"})"));
    auto service = std::make_shared<EmbyConnectService>(testing::authTestDevice(), QStringLiteral("http://127.0.0.1:1/service/"));
    SessionWorld w;
    EmbyConnectRepository repo(service, w.servers, w.store, w.sessions);

    const auto result = runTask(repo.connectToServer(
        "ann@example.com", linked(unreachable, QString::fromStdString(media.origin())), {"connect-user", {}}));
    ASSERT_TRUE(result.success) << (result.failure ? embyConnectFailureReasonText(result.failure->reason).toStdString() : "");
    EXPECT_TRUE(result.success->sessionStarted);
    const auto server = w.servers->getServer(result.success->serverId);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->serverType, ServerType::emby);
    const auto user = w.store->getUser(server->id, "lu-1");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->name, "ann@example.com");
    EXPECT_EQ(user->accessToken, "local-tok");
    const auto exchange = *media.requests().front().queryValue("ConnectUserId");
    EXPECT_EQ(exchange, "connect-user");
    EXPECT_EQ(media.requests().front().header("X-Emby-Token"), std::optional<std::string>("key"));
}

TEST(PlexRepositoryTest, LanAddressesComeFirst)
{
    PlexPin pin;
    pin.code = QStringLiteral("AB12");
    EXPECT_EQ(plexPinLinkUrl(PlexServiceAddresses{}, pin), "https://plex.tv/link/?pin=AB12");

    PlexServer server;
    server.clientIdentifier = QStringLiteral("m1");
    server.connections = {{QStringLiteral("1.2.3.4:32400"), QStringLiteral("https://1-2-3-4.plex.direct:32400")}};
    const PlexServer withLan = plexServerWithLanUris(server, {QStringLiteral("http://192.168.1.9:32400")});
    ASSERT_EQ(withLan.connections.size(), 2u);
    EXPECT_EQ(withLan.connections[0].address, "192.168.1.9:32400");
    EXPECT_EQ(withLan.connections[0].uri, "http://192.168.1.9:32400");
    EXPECT_EQ(withLan.connections[1].uri, "https://1-2-3-4.plex.direct:32400");
}

TEST(PlexRepositoryTest, TypedAndDiscoveredAddressesComeFirstAndConnectStartsTheSession)
{
    FakeHttpServer account;
    account.on("GET", "/api/v2/resources")
        .respond(Response::json(R"([{"clientIdentifier":"m1","name":"Loft","productVersion":"1.40.0-abc",)"
                                R"("accessToken":"srv-tok","provides":"server","connections":[)"
                                R"({"uri":"https://127.0.0.1:1","address":"127.0.0.1","port":1,"local":false}]}])"));
    account.on("GET", "/api/v2/user").respond(Response::json(R"({"uuid":"acc-1","title":"Ann"})"));
    FakeHttpServer media;
    media.on("GET", "/identity").respond(Response::json(R"({"MediaContainer":{"machineIdentifier":"m1"}})"));
    const QString typed = QString::fromStdString(media.origin());

    // A Plex server answering discovery on the LAN.
    QUdpSocket gdm;
    ASSERT_TRUE(gdm.bind(QHostAddress(QStringLiteral("127.0.0.4")), 0));
    int asked = 0;
    QObject::connect(&gdm, &QUdpSocket::readyRead, [&] {
        while (gdm.hasPendingDatagrams()) {
            const QNetworkDatagram d = gdm.receiveDatagram();
            ++asked;
            gdm.writeDatagram("HTTP/1.0 200 OK\r\nContent-Type: plex/media-server\r\nResource-Identifier: m1\r\n"
                              "Port: 32499\r\n\r\n",
                              d.senderAddress(), d.senderPort());
        }
    });
    testing::VirtualClock clock;
    DiscoveryTargets targets;
    targets.broadcastAddresses = {QStringLiteral("127.0.0.4")};
    targets.mediaBrowserPort = gdm.localPort();
    targets.plexPort = gdm.localPort();

    PlexServiceAddresses addresses;
    addresses.account = QString::fromStdString(account.origin());
    addresses.resources = addresses.account;
    auto service = std::make_shared<PlexTvService>(testing::authTestDevice(), addresses);
    SessionWorld w;
    PlexRepository repo(service, w.servers, w.store, w.sessions,
                        [&] { return std::make_unique<ServerDiscoveryService>(&clock, targets); });

    auto loading = repo.loadServers(QStringLiteral("acc-token"), typed);
    ASSERT_TRUE(testing::waitUntil([&] { return asked > 0; }));
    testing::processPendingEvents();
    clock.advance(std::chrono::milliseconds(2500));
    const std::vector<PlexServer> servers = runTask(std::move(loading));
    ASSERT_EQ(servers.size(), 1u);
    QStringList uris;
    for (const PlexConnection& c : servers[0].connections)
        uris.push_back(c.uri);
    EXPECT_EQ(uris, (QStringList{typed, "http://127.0.0.4:32499", "https://127.0.0.1:1"}));

    EXPECT_TRUE(runTask(repo.connect(servers[0], QStringLiteral("acc-token"))));
    const auto stored = w.store->getServer("m1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->address, typed);
    EXPECT_EQ(stored->candidateAddresses, uris);
    EXPECT_EQ(stored->serverType, ServerType::plex);
    EXPECT_EQ(stored->version, "1.40.0");
    const auto user = w.store->getUser("m1", "acc-1");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->accessToken, "srv-tok");
    EXPECT_EQ(user->plexToken, QStringLiteral("acc-token"));
    EXPECT_EQ(w.sessions->currentServerId(), QStringLiteral("m1"));
}

TEST(PlexRepositoryTest, AccountTokenIsTheMostRecentUsersPlexToken)
{
    SessionWorld w;
    auto account = std::make_shared<PlexTvService>(testing::authTestDevice());
    PlexRepository repo(account, w.servers, w.store, w.sessions, nullptr);
    EXPECT_FALSE(repo.accountTokenFor("s1"));
    PrivateUser old = testing::AuthWorld::user("s1", "a", "Old", "old-access");
    old.lastUsed = QDateTime::currentDateTime().addDays(-2);
    old.plexToken = QStringLiteral("old-plex");
    PrivateUser recent = testing::AuthWorld::user("s1", "b", "Recent", "recent-access");
    runTask(w.store->putUser(old));
    runTask(w.store->putUser(recent));
    EXPECT_EQ(repo.accountTokenFor("s1"), QStringLiteral("recent-access"));
    EXPECT_THROW(runTask(repo.homeUserToken("nowhere", "h", std::nullopt)), StateError);
}

} // namespace
} // namespace orvane

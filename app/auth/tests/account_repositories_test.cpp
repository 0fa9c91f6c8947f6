// The Emby Connect addresses of a linked server and the connection attempts over them, and the
// Plex account's LAN addresses put ahead of its connections.
#include "session_test_support.h"

#include "app/auth/repositories/emby_connect_repository.h"
#include "app/auth/repositories/plex_repository.h"

#include <fake_http/fake_http_server.h>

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

TEST(PlexRepositoryTest, LanAddressesComeFirst)
{
    PlexServer server;
    server.clientIdentifier = QStringLiteral("m1");
    server.connections = {{QStringLiteral("1.2.3.4:32400"), QStringLiteral("https://1-2-3-4.plex.direct:32400")}};
    const PlexServer withLan = plexServerWithLanUris(server, {QStringLiteral("http://192.168.1.9:32400")});
    ASSERT_EQ(withLan.connections.size(), 2u);
    EXPECT_EQ(withLan.connections[0].address, "192.168.1.9:32400");
    EXPECT_EQ(withLan.connections[0].uri, "http://192.168.1.9:32400");
    EXPECT_EQ(withLan.connections[1].uri, "https://1-2-3-4.plex.direct:32400");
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

// Adding servers by address: the candidate addresses, probing against a loopback server, one
// endpoint kept once, and what a deleted server takes with it.
#include "auth_test_support.h"

#include "app/auth/repositories/server_repository.h"
#include "app/auth/store/client_certificate_store.h"

#include <fake_http/fake_http_server.h>
#include <fake_http/test_certificates.h>
#include <orvane_net/http_overrides_io.h>
#include <orvane_net/server_url.h>

#include <QSignalSpy>

namespace orvane {
namespace {

using testing::AuthWorld;
using testing::FakeHttpServer;
using testing::Response;
using testing::runTask;

TEST(ServerCandidatesTest, OrderOfTheAddressesTried)
{
    struct Case {
        const char* typed;
        QStringList expected;
    };
    const Case cases[] = {
        {"media.local",
         {"https://media.local", "http://media.local", "https://media.local:8096", "https://media.local:8920",
          "http://media.local:8096", "http://media.local:8920"}},
        {"http://media.local",
         {"http://media.local", "https://media.local", "http://media.local:8096", "http://media.local:8920",
          "https://media.local:8096", "https://media.local:8920"}},
        {"https://media.local:8920", {"https://media.local:8920", "http://media.local:8920"}},
        {"media.local/jf",
         {"https://media.local/jf", "http://media.local/jf", "https://media.local:8096/jf", "https://media.local:8920/jf",
          "http://media.local:8096/jf", "http://media.local:8920/jf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(ServerRepository::buildCandidates(normalizeServerBaseUrl(QString::fromLatin1(c.typed))), c.expected);
    }
}

TEST(ServerCandidatesTest, EndpointIdentityIgnoresTheSchemeButNotTheDefaultPort)
{
    using R = ServerRepository;
    EXPECT_EQ(R::endpointIdentity("https://Media.Local:8096/jf"), "media.local:8096/jf");
    EXPECT_EQ(R::endpointIdentity("http://media.local:8096/jf"), R::endpointIdentity("https://media.local:8096/jf"));
    EXPECT_NE(R::endpointIdentity("http://media.local"), R::endpointIdentity("https://media.local"));
    EXPECT_EQ(R::endpointIdentity("media.local"), "media.local:443");
}

class ServerRepositoryTest : public ::testing::Test {
protected:
    ServerRepositoryTest()
    {
        server.on("GET", "/System/Info/Public")
            .respond(Response::json(R"({"ServerName":"Den","Version":"10.9.1","ProductName":"Jellyfin Server","Id":"x"})"));
    }
    QString hostPort() const { return QString::fromStdString(server.host() + ":" + std::to_string(server.port())); }

    AuthWorld w;
    std::shared_ptr<ClientCertificateStore> certificates = createClientCertificateStore(w.secrets);
    ServerRepository repo{w.store, w.clients, certificates, w.credentials};
    FakeHttpServer server;
};

TEST_F(ServerRepositoryTest, ProbeFindsTheServerAndTheSameEndpointIsRefreshedNotAdded)
{
    QSignalSpy states(&repo, &ServerRepository::additionState);
    const auto added = runTask(repo.addServer("http://" + hostPort()));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->address, "http://" + hostPort());
    EXPECT_EQ(added->name, "Den");
    EXPECT_EQ(added->version, "10.9.1");
    EXPECT_EQ(added->serverType, ServerType::jellyfin);
    ASSERT_EQ(states.count(), 2);
    EXPECT_EQ(states[1][0].value<ServerAdditionState>().serverId, added->id);
    EXPECT_EQ(w.store->getServer(added->id)->address, added->address);

    EXPECT_EQ(server.requests().front().path, "/System/Info/Public");

    // The same host and port stored with the other scheme is the same endpoint: it is refreshed
    // and keeps its id and stored address.
    Server stored = AuthWorld::server("old", "https://" + hostPort());
    stored.dateLastAccessed = QDateTime::currentDateTime().addDays(-3);
    runTask(repo.deleteServer(added->id));
    runTask(repo.saveServer(stored));
    const auto again = runTask(repo.addServer("http://" + hostPort()));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, "old");
    EXPECT_EQ(again->address, "https://" + hostPort());
    EXPECT_GT(again->dateLastAccessed, stored.dateLastAccessed);
    EXPECT_EQ(repo.servers().size(), 1u);
}

TEST_F(ServerRepositoryTest, UnreachableAddressReportsEveryCandidateAndKeepsTheLastFailure)
{
    const QString closed = hostPort();
    server.stop();
    EXPECT_FALSE(runTask(repo.addServer(closed)));
    ASSERT_TRUE(repo.lastFailure());
    const ServerUnableToConnect& f = *repo.lastFailure();
    EXPECT_EQ(f.candidates, (QStringList{"https://" + closed, "http://" + closed}));
    EXPECT_EQ(f.lastAddress, "http://" + closed);
    EXPECT_EQ(f.errorType, "connectionError");
    EXPECT_FALSE(f.statusCode);
    EXPECT_FALSE(f.reachableHttpsAddress); // refused: no host answered
    // A blank address changes nothing.
    EXPECT_FALSE(runTask(repo.addServer("   ")));
    EXPECT_EQ(repo.lastFailure()->lastAddress, "http://" + closed);
}

TEST_F(ServerRepositoryTest, LoadingDropsASecondServerOnTheSameEndpoint)
{
    runTask(w.store->putServer(AuthWorld::server("a", "https://Media.local/")));
    runTask(w.store->putServer(AuthWorld::server("b", "https://media.local")));
    runTask(repo.loadStoredServers());
    ASSERT_EQ(repo.servers().size(), 1u);
    EXPECT_EQ(repo.servers()[0].address, "https://media.local");
    EXPECT_FALSE(w.store->getServer("b"));
}

TEST_F(ServerRepositoryTest, DeletingAServerDeletesItsUsersAndItsToken)
{
    runTask(repo.saveServer(AuthWorld::server("s1", "https://a.example")));
    runTask(w.store->putUser(AuthWorld::user("s1", "u1", "Ann", "t")));
    w.secrets->values.insert(serverTokenKey("s1"), "server-token");
    runTask(repo.deleteServer("s1"));
    EXPECT_TRUE(repo.servers().empty());
    EXPECT_TRUE(w.store->getUsers("s1").empty());
    EXPECT_TRUE(w.secrets->values.isEmpty());
}

// The probe accepts a self-signed server only with the allow switch on and that certificate
// pinned for its host and port.
TEST(ServerRepositoryTlsTest, PinnedSelfSignedServerIsAdded)
{
    using testing::TestCertificates;
    const auto& certs = TestCertificates::get();
    FakeHttpServer tls(certs.selfSignedTls());
    tls.on("GET", "/System/Info/Public")
        .respond(Response::json(R"({"ServerName":"Den","Version":"10.9.1","ProductName":"Jellyfin Server","Id":"x"})"));
    AuthWorld w;
    ServerRepository repo{w.store, w.clients, createClientCertificateStore(w.secrets), w.credentials};
    const QString address = QStringLiteral("https://localhost:%1").arg(tls.port());
    EXPECT_FALSE(runTask(repo.addServer(address)));
    ASSERT_TRUE(repo.lastFailure());
    EXPECT_EQ(repo.lastFailure()->untrustedCertificateAddress, address);
    SelfSignedCertificatePins::pin(QStringLiteral("localhost"), tls.port(),
                                   QByteArray::fromStdString(TestCertificates::sha256Fingerprint(certs.selfSignedCert)));
    setAllowSelfSignedCertificates(true);
    const auto added = runTask(repo.addServer(address));
    // A pin for another port accepts nothing here.
    SelfSignedCertificatePins::clear();
    SelfSignedCertificatePins::pin(QStringLiteral("localhost"), tls.port() + 1,
                                   QByteArray::fromStdString(TestCertificates::sha256Fingerprint(certs.selfSignedCert)));
    const auto elsewhere = runTask(repo.addServer(address));
    setAllowSelfSignedCertificates(false);
    SelfSignedCertificatePins::clear();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->name, QStringLiteral("Den"));
    EXPECT_FALSE(elsewhere);
}

} // namespace
} // namespace orvane

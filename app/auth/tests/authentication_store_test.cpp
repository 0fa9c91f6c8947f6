// The stored servers and users: the document's form and order, the tokens kept out of it, and
// the certificate and token stores.
#include "auth_test_support.h"

#include "app/auth/store/client_certificate_store.h"

#include <nlohmann/json.hpp>
#include <orvane/testing/qt_message_capture.h>

namespace orvane {
namespace {

using testing::AuthWorld;
using testing::runTask;

Json storedDocument(AuthWorld& w)
{
    return Json::parse(w.preferences->getString(kAuthenticationStoreKey).value_or(QString()).toStdString());
}

TEST(AuthenticationStoreTest, DocumentHoldsVersionTwoAndNoTokens)
{
    AuthWorld w;
    runTask(w.store->putServer(AuthWorld::server("s1", "https://a.example")));
    PrivateUser u = AuthWorld::user("s1", "u1", "Ann", "secret-token");
    u.plexToken = QStringLiteral("plex-secret");
    runTask(w.store->putUser(u));

    const Json doc = storedDocument(w);
    EXPECT_EQ(doc["version"], 2);
    std::vector<std::string> keys;
    for (const auto& [k, v] : doc["servers"]["s1"].items())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "address", "displayAddress", "candidateAddresses", "version",
                                              "serverType", "loginDisclaimer", "splashscreenEnabled", "setupCompleted",
                                              "dateAdded", "dateLastAccessed", "users"}));
    const Json& stored = doc["servers"]["s1"]["users"]["u1"];
    EXPECT_FALSE(stored.contains("accessToken"));
    EXPECT_FALSE(stored.contains("plexToken"));
    EXPECT_TRUE(stored["imageTag"].is_null());
    EXPECT_FALSE(w.preferences->getString(kAuthenticationStoreKey)->contains(QStringLiteral("secret")));

    // The tokens come back from the secret store at the next start.
    w.reopen();
    const auto again = w.store->getUser("s1", "u1");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->accessToken, "secret-token");
    EXPECT_EQ(again->plexToken, QStringLiteral("plex-secret"));
}

TEST(AuthenticationStoreTest, RefusedSecretStoreKeepsTheTokenInMemoryOnlyAndRaisesTheFlag)
{
    AuthWorld w;
    w.secrets->durable = false;
    runTask(w.store->putUser(AuthWorld::user("s1", "u1", "Ann", "secret-token")));
    // Usable for this process, never written in the clear, and the start-up screen is told.
    EXPECT_EQ(w.store->getUser("s1", "u1")->accessToken, "secret-token");
    EXPECT_FALSE(w.preferences->getString(kAuthenticationStoreKey)->contains(QStringLiteral("secret-token")));
    EXPECT_TRUE(w.credentials->consumeSecureStorageUnavailable());
    EXPECT_FALSE(w.credentials->consumeSecureStorageUnavailable());
}

TEST(AuthenticationStoreTest, TokensLeftInAnOlderDocumentMoveToTheSecretStore)
{
    AuthWorld w;
    runTask(w.preferences->set(Preference<QString>(kAuthenticationStoreKey, {}),
                               QStringLiteral(R"({"version":2,"servers":{"s1":{"name":"A","users":{"u1":{"name":"Ann","accessToken":"old"}}}}})")));
    w.reopen();
    EXPECT_EQ(w.store->getUser("s1", "u1")->accessToken, "old");
    runTask(w.store->putServer(*w.store->getServer("s1")));
    EXPECT_FALSE(storedDocument(w)["servers"]["s1"]["users"]["u1"].contains("accessToken"));
    EXPECT_TRUE(w.secrets->values.value(userTokensKey("s1", "u1")).contains(QStringLiteral("old")));
}

TEST(AuthenticationStoreTest, ReadingRules)
{
    testing::QtMessageCapture messages;
    messages.expect("unreadable");
    struct Case {
        const char* name;
        const char* document;
        std::size_t servers;
    };
    const Case cases[] = {
        {"version 1", R"({"version":1,"servers":{"s1":{}}})", 0},
        {"no version", R"({"servers":{"s1":{}}})", 0},
        {"not an object", R"([1,2])", 0},
        {"damaged servers", R"({"version":2,"servers":[]})", 0},
        {"version 2", R"({"version":2,"servers":{"s1":{},"s2":{}}})", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AuthWorld w;
        runTask(w.preferences->set(Preference<QString>(kAuthenticationStoreKey, {}), QString::fromLatin1(c.document)));
        w.reopen();
        EXPECT_EQ(w.store->getServers().size(), c.servers);
    }
    AuthWorld w;
    runTask(w.preferences->set(
        Preference<QString>(kAuthenticationStoreKey, {}),
        QStringLiteral(R"({"version":2,"servers":{"s1":{"serverType":"tivo","candidateAddresses":["a",1,null,"b"],)"
                       R"("dateAdded":"2024-05-01T10:00:00.000"}}})")));
    w.reopen();
    const Server s = w.store->getServers().at(0);
    EXPECT_EQ(s.serverType, ServerType::jellyfin);
    EXPECT_TRUE(s.setupCompleted);
    EXPECT_FALSE(s.splashscreenEnabled);
    EXPECT_EQ(s.candidateAddresses, (QStringList{"a", "b"}));
    EXPECT_EQ(s.dateLastAccessed, s.dateAdded);
}

TEST(AuthenticationStoreTest, PutServerKeepsUsersAndPlaceAndRemovalTakesTokens)
{
    AuthWorld w;
    runTask(w.store->putServer(AuthWorld::server("s1", "https://a")));
    runTask(w.store->putServer(AuthWorld::server("s2", "https://b")));
    runTask(w.store->putUser(AuthWorld::user("s1", "u1", "Ann", "t1")));
    Server renamed = AuthWorld::server("s1", "https://a");
    renamed.name = QStringLiteral("Renamed");
    runTask(w.store->putServer(renamed));
    ASSERT_EQ(w.store->getServers().size(), 2u);
    EXPECT_EQ(w.store->getServers()[0].name, "Renamed");
    EXPECT_EQ(w.store->getUsers("s1").size(), 1u);

    runTask(w.store->removeServer("s1"));
    EXPECT_FALSE(w.store->getServer("s1"));
    EXPECT_FALSE(w.secrets->values.contains(userTokensKey("s1", "u1")));
}

TEST(ServerRecordTest, CopyWithClearDisplayAddressWins)
{
    Server s = AuthWorld::server("s1", "https://a");
    s.displayAddress = QStringLiteral("https://ä");
    Server::Changes changes;
    changes.displayAddress = QStringLiteral("https://other");
    changes.clearDisplayAddress = true;
    EXPECT_FALSE(s.copyWith(changes).displayAddress);
}

TEST(ClientCertificateStoreTest, IndexFollowsSavesAndRemoves)
{
    auto secrets = std::make_shared<testing::MemorySecretStore>();
    ClientCertificateStoreImpl store(secrets);
    StoredClientCertificate a{QStringLiteral("a.example"), QStringLiteral("CHAIN"), QStringLiteral("KEY"),
                              QStringLiteral("CN=a"), QStringLiteral("2030-01-01T00:00:00.000Z")};
    StoredClientCertificate b = a;
    b.host = QStringLiteral("b.example");
    // Two saves started back to back both reach the index.
    auto first = store.save(a);
    auto second = store.save(b);
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(secrets->values.value("mtls_client_cert_hosts"), R"(["a.example","b.example"])");
    const auto all = runTask(store.getAll());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].chainPem, "CHAIN");

    runTask(store.remove(QStringLiteral("nowhere")));
    EXPECT_EQ(secrets->values.value("mtls_client_cert_hosts"), R"(["a.example","b.example"])");
    runTask(store.remove(QStringLiteral("a.example")));
    EXPECT_EQ(secrets->values.value("mtls_client_cert_hosts"), R"(["b.example"])");
    EXPECT_FALSE(runTask(store.get(QStringLiteral("a.example"))));

    secrets->values.insert("mtls_client_cert_hosts", R"([7,"b.example"])");
    secrets->values.insert("client_cert_7", R"({"chainPem":"X"})");
    const auto mixed = runTask(store.getAll());
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0].host, "7");
    EXPECT_EQ(mixed[0].notAfter, "1970-01-01T00:00:00.000Z");
}

} // namespace
} // namespace orvane

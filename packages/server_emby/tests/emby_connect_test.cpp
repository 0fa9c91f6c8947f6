// Emby Connect against the loopback fake server: the sign-in form, the server list shapes and
// the token exchange with its second address.
#include <gtest/gtest.h>

#include "server_core/tests/server_test_support.h"
#include "server_core/network/auth_header.h"
#include "server_emby/emby_connect_service.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

const DeviceInfo kDevice = testDevice();

class EmbyConnectTest : public ::testing::Test {
protected:
    FakeHttpServer connect;
    FakeHttpServer server;
    EmbyConnectService service{kDevice, QString::fromStdString(connect.url("/service/"))};
    QString serverAddress = QString::fromStdString(server.origin());
};

} // namespace

TEST_F(EmbyConnectTest, SignInIsAPostFormWithoutThePasswordInTheAddress)
{
    connect.on("POST", "/service/user/authenticate")
        .respond(Response::json(R"({"AccessToken":"ctok","User":{"Id":42,"Name":"ann"}})"));
    const auto result = runTask(service.authenticate(QStringLiteral("p&ss=w rd%"), QStringLiteral("ann@example.org")));
    EXPECT_EQ(result.accessToken, QStringLiteral("ctok"));
    EXPECT_EQ(result.user.id, QStringLiteral("42"));
    EXPECT_EQ(result.user.name, QStringLiteral("ann"));

    const auto r = *connect.lastRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_TRUE(r.rawQuery.empty());
    EXPECT_EQ(r.target.find("rawpw"), std::string::npos);
    EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.header("X-Application"), "Tarsel for Linux/1.2.3");
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.body, "nameOrEmail=ann%40example.org&rawpw=p%26ss%3Dw+rd%25");
}

TEST_F(EmbyConnectTest, SignInAnswerShapes)
{
    connect.on("POST", "/service/user/authenticate")
        .respond(Response::text(R"(  {"accessToken":"t","Id":"u7","Username":"bob"}  )"))
        .respond(Response::text("   "))
        .respond(Response::json(R"([1])"))
        .respond(Response::json(R"({"AccessToken":null,"ConnectAccessToken":"c2","user":"x"})"))
        .respond(Response::status(401));
    auto r = runTask(service.authenticate(QStringLiteral("pw"), QStringLiteral("bob")));
    EXPECT_EQ(r.accessToken, QStringLiteral("t"));
    EXPECT_EQ(r.user.id, QStringLiteral("u7"));
    EXPECT_EQ(r.user.name, QStringLiteral("bob"));
    for (int i = 0; i < 2; ++i) {
        try {
            runTask(service.authenticate(QStringLiteral("pw"), QStringLiteral("bob")));
            ADD_FAILURE() << "no failure";
        } catch (const EmbyConnectFormatError& e) {
            EXPECT_STREQ(e.what(), "Invalid Emby Connect authenticate response: expected JSON object");
        }
    }
    EXPECT_THROW(runTask(service.authenticate(QStringLiteral("pw"), QStringLiteral("bob"))), ResponseTypeError);
    try {
        runTask(service.authenticate(QStringLiteral("pw"), QStringLiteral("bob")));
        ADD_FAILURE() << "no failure";
    } catch (const HttpClientException& e) {
        EXPECT_EQ(e.status(), 401);
    }
}

TEST_F(EmbyConnectTest, ServerListShapes)
{
    connect.on("GET", "/service/servers")
        .respond(Response::json(R"([{"Name":"Home","AccessKey":"k1","Url":"https://r.example","LocalAddress":"http://10.0.0.2:8096"},5])"))
        .respond(Response::json(R"({"Items":null,"Servers":[{"ConnectAccessKey":"k2","Address":"http://a","LocalAddress1":"http://b"}]})"))
        .respond(Response::json(R"({"Items":{}})"));
    auto servers = runTask(service.getServers(QStringLiteral("ctok"), QStringLiteral("cu1")));
    const auto r = *connect.lastRequest();
    EXPECT_EQ(r.path, "/service/servers");
    EXPECT_EQ(r.queryKeys(), Keys{"userId"});
    EXPECT_EQ(r.queryValue("userId"), "cu1");
    EXPECT_EQ(r.header("X-Connect-UserToken"), "ctok");
    EXPECT_EQ(r.header("X-Application"), "Tarsel for Linux/1.2.3");
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].accessKey, QStringLiteral("k1"));
    EXPECT_EQ(servers[0].candidateAddresses(),
              (QStringList{QStringLiteral("https://r.example"), QStringLiteral("http://10.0.0.2:8096")}));

    servers = runTask(service.getServers(QStringLiteral("ctok"), QStringLiteral("cu1")));
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].accessKey, QStringLiteral("k2"));
    EXPECT_EQ(servers[0].candidateAddresses(), (QStringList{QStringLiteral("http://a"), QStringLiteral("http://b")}));
    try {
        runTask(service.getServers(QStringLiteral("ctok"), QStringLiteral("cu1")));
        ADD_FAILURE() << "no failure";
    } catch (const EmbyConnectFormatError& e) {
        EXPECT_STREQ(e.what(), "Invalid Emby Connect servers response: expected JSON array");
    }
}

TEST_F(EmbyConnectTest, ExchangeFallsBackToTheEmbyPath)
{
    server.on("GET", "/Connect/Exchange").respond(Response::status(404));
    server.on("GET", "/emby/Connect/Exchange").respond(Response::json(R"({"LocalUserId":"lu","AccessToken":"stok"})"));
    const auto result = runTask(service.exchange(QStringLiteral("key1"), QStringLiteral("cu1"), serverAddress));
    EXPECT_EQ(result.localUserId, QStringLiteral("lu"));
    EXPECT_EQ(result.accessToken, QStringLiteral("stok"));
    EXPECT_EQ(result.serverBaseUrl, serverAddress + QStringLiteral("/emby"));

    const auto log = server.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/Connect/Exchange");
    EXPECT_EQ(log[1].path, "/emby/Connect/Exchange");
    for (const auto& r : log) {
        EXPECT_EQ(r.queryKeys(), (Keys{"format", "ConnectUserId"}));
        EXPECT_EQ(r.queryValue("format"), "json");
        EXPECT_EQ(r.queryValue("ConnectUserId"), "cu1");
        EXPECT_EQ(r.header("X-Emby-Token"), "key1");
        EXPECT_EQ(r.header("X-Application"), "Tarsel for Linux/1.2.3");
        EXPECT_EQ(r.header("X-Emby-Authorization"), buildServerAuthorizationHeader(kDevice, kEmbyAuthScheme).toStdString());
        EXPECT_FALSE(r.header("Authorization"));
    }
}

TEST_F(EmbyConnectTest, ExchangeAddressesAndFailures)
{
    // A server address with a path keeps it; an answer from the first address gives that base.
    server.on("GET", "/emby/Connect/Exchange").respond(Response::json(R"({"localUserId":"lu","accessToken":"t"})"));
    auto result = runTask(service.exchange(QStringLiteral("k"), QStringLiteral("c"), serverAddress + QStringLiteral("/emby")));
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(result.serverBaseUrl, serverAddress + QStringLiteral("/emby"));

    server.clearRequests();
    server.on("GET", "/Connect/Exchange").respond(Response::json(R"({"LocalUserId":"x","AccessToken":"y"})"));
    result = runTask(service.exchange(QStringLiteral("k"), QStringLiteral("c"), serverAddress + QStringLiteral("/?a=1")));
    EXPECT_EQ(result.serverBaseUrl, serverAddress);
    EXPECT_EQ(server.lastRequest()->queryKeys(), (Keys{"format", "ConnectUserId"})); // resolving drops the query

    // 404 first, format error second: the HTTP failure is what the caller sees.
    server.clearRoutes();
    server.on("GET", "/Connect/Exchange").respond(Response::status(404));
    server.on("GET", "/emby/Connect/Exchange").respond(Response::json("[]"));
    const auto failure = failureOf(service.exchange(QStringLiteral("k"), QStringLiteral("c"), serverAddress));
    try {
        std::rethrow_exception(failure);
    } catch (const HttpClientException& e) {
        EXPECT_EQ(e.status(), 404);
    } catch (...) {
        ADD_FAILURE() << "not the HTTP failure";
    }
    // Both format errors: the last one.
    server.on("GET", "/Connect/Exchange").respond(Response::text("nope"));
    EXPECT_THROW(runTask(service.exchange(QStringLiteral("k"), QStringLiteral("c"), serverAddress)), EmbyConnectFormatError);

    EXPECT_EQ(EmbyConnectService::exchangeCandidates(QStringLiteral("http://h:8096/emby")),
              (QList<QUrl>{QUrl(QStringLiteral("http://h:8096/emby/Connect/Exchange")),
                           QUrl(QStringLiteral("http://h:8096/emby/Connect/Exchange"))}));
}

TEST(EmbyConnectFailure, ReasonsAndMessages)
{
    EXPECT_EQ(embyConnectFailureReasonText(EmbyConnectFailureReason::exchangeUnsupported),
              QStringLiteral("EmbyConnectFailureReason.exchangeUnsupported"));
    EXPECT_EQ(embyConnectFailureMessage(EmbyConnectFailureReason::network, 503),
              QStringLiteral("Network error while contacting Emby Connect or the selected server (HTTP 503)"));
    EXPECT_EQ(embyConnectFailureMessage(EmbyConnectFailureReason::unableToConnectServer, {}, QStringLiteral("http://a")),
              QStringLiteral("Unable to connect to http://a"));
    EXPECT_EQ(embyConnectFailureMessage(EmbyConnectFailureReason::unknown),
              QStringLiteral("Network error while contacting Emby Connect or the selected server"));
}

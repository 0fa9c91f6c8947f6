// The tenant panel call against a loopback fake panel: what is sent, and how every answer maps
// onto a result (an unusable answer is always "unavailable", never a failure).
#include "app/tarsel/tarsel_panel.h"

#include <fake_http/fake_http_server.h>
#include <orvane/testing/run_task.h>
#include <server_core/models/device_info.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using testing::FakeHttpServer;
using testing::Response;
using Kind = TarselPanelResult::Kind;

DeviceInfo device() { return {QStringLiteral("d1"), QStringLiteral("Desk"), QStringLiteral("Tarsel for Linux"), QStringLiteral("2.3.0")}; }

TEST(TarselPanelTest, SendsNameAndPasswordUnchangedWithTheAppIdentity)
{
    FakeHttpServer panel;
    panel.on("POST", "/api/app/login").respond(Response::json(R"({"address":"https://media.example.net:8920"})"));
    const auto result = testing::runTask(tarselPanelLogin(QString::fromStdString(panel.origin()), device(),
                                                           QStringLiteral(" Sam "), QStringLiteral(" pw ")));
    EXPECT_EQ(result.kind, Kind::TarselPanelServer);
    EXPECT_EQ(result.address, QStringLiteral("https://media.example.net:8920"));
    ASSERT_EQ(panel.requests().size(), 1u);
    const auto body = nlohmann::ordered_json::parse(panel.requests().front().body);
    EXPECT_EQ(body.dump(), R"({"username":" Sam ","password":" pw ","appName":"Tarsel for Linux","appVersion":"2.3.0"})");
}

TEST(TarselPanelTest, StatusesAndBodiesMapOntoResults)
{
    struct Case {
        int status;
        std::string body;
        Kind kind;
        QString message;
    };
    const std::vector<Case> cases = {
        {200, R"({"address":""})", Kind::TarselPanelUnavailable, {}},
        {200, R"({"address":null})", Kind::TarselPanelUnavailable, {}},
        {200, R"({"address":7})", Kind::TarselPanelUnavailable, {}},
        {200, R"(["address"])", Kind::TarselPanelUnavailable, {}},
        {400, "", Kind::TarselPanelInvalidCredentials, {}},
        {401, R"({"error":"bad"})", Kind::TarselPanelInvalidCredentials, {}},
        {426, R"({"message":"Please update"})", Kind::TarselPanelOutdatedApp, QStringLiteral("Please update")},
        {426, R"({})", Kind::TarselPanelOutdatedApp, {}},
        {426, R"({"message":5})", Kind::TarselPanelUnavailable, {}},
        {429, "", Kind::TarselPanelTooManyAttempts, {}},
        {500, R"({"address":"https://x"})", Kind::TarselPanelUnavailable, {}},
    };
    for (const Case& c : cases) {
        FakeHttpServer panel;
        panel.on("POST", "/api/app/login").respond(Response::text(c.body).setStatus(c.status).setHeader("Content-Type", "application/json"));
        const auto result = testing::runTask(
            tarselPanelLogin(QString::fromStdString(panel.origin()), device(), QStringLiteral("u"), QStringLiteral("p")));
        EXPECT_EQ(result.kind, c.kind) << c.status << " " << c.body;
        EXPECT_EQ(result.message, c.message) << c.status << " " << c.body;
    }
}

TEST(TarselPanelTest, UnreachableOrUnconfiguredPanelIsUnavailable)
{
    std::string origin;
    {
        FakeHttpServer gone;
        origin = gone.origin();
    }
    EXPECT_EQ(testing::runTask(tarselPanelLogin(QString::fromStdString(origin), device(), QStringLiteral("u"), QStringLiteral("p"))).kind,
              Kind::TarselPanelUnavailable);
    EXPECT_EQ(testing::runTask(tarselPanelLogin(QString(), device(), QStringLiteral("u"), QStringLiteral("p"))).kind,
              Kind::TarselPanelUnavailable);
}

TEST(TarselPanelTest, CacheKeyAndPublicAddress)
{
    EXPECT_EQ(tarselServerCacheKey(QStringLiteral("  Sam.Smith ")), QStringLiteral("tarsel_server_sam.smith"));
    // No tenant: every reported address stands as it is.
    EXPECT_EQ(tarselPublicAddress(QStringLiteral("http://10.0.0.5:8096")), QStringLiteral("http://10.0.0.5:8096"));
    EXPECT_EQ(tarselPublicAddress(QStringLiteral("not a url ::")), QStringLiteral("not a url ::"));
}

} // namespace
} // namespace orvane

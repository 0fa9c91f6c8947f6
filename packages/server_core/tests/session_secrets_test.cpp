// A scripted Quick Connect sign-in and a browse against the loopback server with canary
// secrets: neither the token, the Quick Connect secret nor an API key being revoked shows in a
// log line, an exception text or an image cache key.
#include <gtest/gtest.h>

#include <QUrl>

#include "orvane_net/session_secrets.h"
#include "server_core/api/image_api.h"
#include "server_core/network/configure_server_client.h"
#include "server_core/tests/server_test_support.h"
#include "server_emby/emby_media_server_client.h"
#include "server_jellyfin/jellyfin_media_server_client.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

const std::string kToken = "CANARYTOKENa1b2c3d4e5f6";
const std::string kSecret = "CANARYSECRET9f8e7d6c5b4a";
const std::string kApiKey = "CANARYAPIKEY0011223344";

// Every log line, message and detail, while it lives.
class AllLogText {
public:
    AllLogText()
    {
        ServerLog::setSink([this](const QString&, ServerLogLevel, const QString& message, const std::optional<QString>& error) {
            lines.push_back(message.toStdString() + " | " + error.value_or(QString()).toStdString());
        });
    }
    ~AllLogText() { ServerLog::clearSink(); }
    std::vector<std::string> lines;
};

std::vector<std::string> leaksIn(const std::vector<std::string>& texts)
{
    std::vector<std::string> out;
    for (const auto& text : texts)
        if (text.find("CANARY") != std::string::npos)
            out.push_back(text);
    return out;
}

} // namespace

TEST(SessionSecrets, ScriptedSignInAndBrowseLeaveNoCanaryAnywhere)
{
    FakeHttpServer server;
    FakeHttpServer elsewhere;
    elsewhere.setDefaultResponse(Response::json(R"({"AccessToken":"not-for-us"})"));
    server.on("POST", "/QuickConnect/Initiate")
        .respond(Response::json(R"({"Secret":")" + kSecret + R"(","Code":"123456","Authenticated":false})"));
    server.on("GET", "/QuickConnect/Connect").respond(Response::json(R"({"Authenticated":true})"));
    server.on("POST", "/Users/AuthenticateWithQuickConnect")
        .respond(Response::redirect(307, elsewhere.url("/Users/AuthenticateWithQuickConnect")))
        .respond(Response::json(R"({"User":{"Id":"u1"},"AccessToken":")" + kToken + R"("})"));
    server.on("GET", "/Items/truncated").respond(Response::json(R"({"Id":"9","AccessToken":")" + kToken));
    server.on("GET", "/Items/broken").respond(Response::status(500).body("token " + kToken));
    server.setDefaultResponse(Response::json(R"({"Items":[],"TotalRecordCount":0})"));

    AllLogText log;
    std::vector<std::string> texts;
    {
        JellyfinMediaServerClient client(QString::fromStdString(server.origin()), testDevice());
        const Json started = runTask(client.authApi().initiateQuickConnect());
        const QString secret = QString::fromStdString(started["Secret"].get<std::string>());
        runTask(client.authApi().checkQuickConnect(secret));
        // The first answer sends the secret's body to another origin: it goes without it.
        const auto moved = failureOf(client.authApi().authenticateWithQuickConnect(secret));
        if (moved)
            texts.push_back(messageOf(moved));
        ASSERT_EQ(elsewhere.requestCount(), 1u);
        EXPECT_EQ(elsewhere.lastRequest()->body.find(kSecret), std::string::npos);
        EXPECT_FALSE(elsewhere.lastRequest()->header("Authorization"));

        const Json signedIn = runTask(client.authApi().authenticateWithQuickConnect(secret));
        client.setAccessToken(QString::fromStdString(signedIn["AccessToken"].get<std::string>()));
        client.setUserId(QStringLiteral("u1"));

        runTask(client.itemsApi().getItems({}));
        // A truncated answer and an error status, both quoting the token in their bodies.
        for (auto failure : {failureOf(client.httpClient().get(QStringLiteral("/Items/truncated"))),
                             failureOf(client.httpClient().get(QStringLiteral("/Items/broken")))}) {
            ASSERT_TRUE(failure);
            texts.push_back(messageOf(failure));
        }
        // An absolute address on another origin (a key a server hands out) gets no credentials.
        runTask(client.httpClient().get(QString::fromStdString(elsewhere.url("/Items/elsewhere"))));
        EXPECT_EQ(elsewhere.lastRequest()->path, "/Items/elsewhere");
        EXPECT_FALSE(elsewhere.lastRequest()->header("Authorization"));
        runTask(client.adminApiKeysApi().revokeApiKey(QString::fromStdString(kApiKey)));
        EXPECT_EQ(server.lastRequest()->path, "/Auth/Keys/" + kApiKey);
        EXPECT_NE(server.lastRequest()->header("Authorization")->find(kToken), std::string::npos);
    }
    {
        // Emby image addresses carry the token: their cache keys and log forms do not.
        EmbyMediaServerClient emby(QString::fromStdString(server.origin()), testDevice());
        emby.setAccessToken(QString::fromStdString(kToken));
        const QString image = emby.imageApi().getPrimaryImageUrl(QStringLiteral("9"), 300, {}, QStringLiteral("t#x?y"));
        EXPECT_NE(image.toStdString().find(kToken), std::string::npos);
        texts.push_back(imageCacheKey(image).toStdString());
        texts.push_back(logSafeUrl(QUrl(image)).toStdString());
        const auto failure = failureOf(emby.httpClient().get(QStringLiteral("/Items/broken")));
        texts.push_back(messageOf(failure));
    }
    EXPECT_GE(log.lines.size(), 10u);
    EXPECT_EQ(leaksIn(log.lines), std::vector<std::string>{});
    EXPECT_EQ(leaksIn(texts), std::vector<std::string>{});
    EXPECT_EQ(SessionSecrets::mask(QString::fromStdString(kToken)), QString::fromStdString(kToken))
        << "the token stays registered after its client is gone";
}

TEST(SessionSecrets, RegistrationsAreCountedMaskedInEveryFormAndForwarded)
{
    std::vector<std::string> forwarded;
    SessionSecrets::setForwarders([&](const std::string& s) { forwarded.push_back("+" + s); },
                                  [&](const std::string& s) { forwarded.push_back("-" + s); });
    SessionSecrets::add(QStringLiteral("a b/c"));
    SessionSecrets::add(QStringLiteral("a b/c"));
    EXPECT_EQ(SessionSecrets::mask(QStringLiteral("x=a b/c&y=a%20b%2Fc&z=a+b%2fc")),
              QStringLiteral("x=<redacted>&y=<redacted>&z=<redacted>"));
    SessionSecrets::remove(QStringLiteral("a b/c"));
    EXPECT_EQ(SessionSecrets::mask(QStringLiteral("a b/c")), QStringLiteral("<redacted>"));
    SessionSecrets::replace(QStringLiteral("a b/c"), QStringLiteral("next"));
    EXPECT_EQ(SessionSecrets::mask(QStringLiteral("a b/c next")), QStringLiteral("a b/c <redacted>"));
    SessionSecrets::remove(QStringLiteral("next"));
    SessionSecrets::setForwarders({}, {});
    EXPECT_EQ(forwarded, (std::vector<std::string>{"+a b/c", "+a b/c", "-a b/c", "+next", "-a b/c", "-next"}));
}

// Opening, restoring and ending sessions against a loopback server: the order of the switch,
// the token a session runs on, the capability report and the way back to sign-in.
#include "session_test_support.h"

#include "app/util/artwork_credentials.h"

#include <fake_http/fake_http_server.h>
#include <orvane/testing/qt_message_capture.h>
#include <orvane/testing/wait_until.h>

#include <QSignalSpy>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <QWebSocket>
#include <QWebSocketServer>

#include <clock/virtual_clock.h>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

using testing::FakeHttpServer;
using testing::Response;
using testing::runTask;
using testing::SessionWorld;
using testing::waitUntil;

class SessionRepositoryTest : public ::testing::Test {
protected:
    SessionRepositoryTest()
    {
        server.on("GET", "/Users/Me")
            .respond(Response::json(R"({"Id":"u1","Name":"A B","Policy":{"IsAdministrator":true}})"));
        server.on("POST", "/Sessions/Capabilities/Full").respond(Response::status(204));
        server.on("POST", "/Sessions/Logout").respond(Response::status(204));
    }
    QString origin() const { return QString::fromStdString(server.origin()); }
    std::size_t hits(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& r : server.requests())
            n += r.path == path;
        return n;
    }

    FakeHttpServer server;
    SessionWorld w;
};

TEST_F(SessionRepositoryTest, RestoreWithARejectedTokenEndsOnTheLoginRoute)
{
    testing::QtMessageCapture messages;
    messages.expect("rejected the stored token");
    server.on("GET", "/Users/Me").respond(Response::status(401));
    w.addServerAndUser(origin(), "A B", "stale");
    runTask(w.authPreferences->setLastServerId("s1"));
    runTask(w.authPreferences->setLastUserId("u1"));
    QSignalSpy states(w.sessions.get(), &SessionRepository::stateChanged);
    QSignalSpy routes(w.sessions.get(), &SessionRepository::navigationRequested);

    EXPECT_FALSE(runTask(w.sessions->restoreSession()));
    EXPECT_EQ(w.sessions->loginRedirect(), QStringLiteral("/login?serverId=s1&username=A%20B"));
    ASSERT_EQ(routes.count(), 1);
    EXPECT_EQ(routes[0][0].toString(), "/login?serverId=s1&username=A%20B");
    EXPECT_EQ(w.sessions->state(), SessionState::ready);
    EXPECT_EQ(states.first()[0].value<SessionState>(), SessionState::restoring);
    EXPECT_FALSE(w.store->getUser("s1", "u1"));
    EXPECT_FALSE(w.sessions->currentServerId());
    EXPECT_EQ(hits("/Sessions/Logout"), 0u); // a token known to be invalid is not used to log out
    EXPECT_EQ(w.authPreferences->savedLastServerId(), "");
}

TEST_F(SessionRepositoryTest, RestoreHonoursAlwaysAuthenticateAndTheDisabledBehaviour)
{
    w.addServerAndUser(origin(), "Ann", "tok");
    runTask(w.authPreferences->setLastServerId("s1"));
    runTask(w.authPreferences->setLastUserId("u1"));
    runTask(w.preferences->set(AuthenticationPreferences::alwaysAuthenticate(), true));
    EXPECT_FALSE(runTask(w.sessions->restoreSession()));
    runTask(w.preferences->set(AuthenticationPreferences::alwaysAuthenticate(), false));
    runTask(w.preferences->set(AuthenticationPreferences::autoLoginUserBehavior(), UserSelectBehavior::disabled));
    EXPECT_FALSE(runTask(w.sessions->restoreSession()));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(w.sessions->state(), SessionState::ready);
}

TEST_F(SessionRepositoryTest, SwitchRunsItsStepsInOrderAndReportsTheCapabilities)
{
    w.addServerAndUser(origin(), "Ann", "tok");
    SessionRepository::SwitchOptions options;
    options.validateToken = true;
    EXPECT_TRUE(runTask(w.sessions->switchCurrentSession("s1", "u1", options)));
    EXPECT_EQ(*w.steps, (std::vector<QString>{"activeClient", "userScopedReset", "resolver", "socket:" + origin(),
                                              "userData:u1"}));
    EXPECT_EQ(w.sessions->currentServerId(), QStringLiteral("s1"));
    EXPECT_EQ(w.users->currentUser()->id, "u1");
    EXPECT_EQ(w.authPreferences->savedLastUserId(), "u1");

    ASSERT_TRUE(waitUntil([&] { return hits("/Sessions/Capabilities/Full") == 1; }, std::chrono::seconds(3)))
        << [&] {
               std::string all;
               for (const auto& r : server.requests())
                   all += r.method + " " + r.target + "\n";
               return all;
           }();
    std::optional<testing::RecordedRequest> report;
    for (const auto& r : server.requests()) {
        if (r.path == "/Sessions/Capabilities/Full")
            report = r;
    }
    EXPECT_EQ(report->body,
              R"({"PlayableMediaTypes":["Audio","Video"],"SupportsMediaControl":true,"SupportedCommands":)"
              R"(["DisplayMessage","SetVolume","Mute","Unmute","ToggleMute","SetAudioStreamIndex",)"
              R"("SetSubtitleStreamIndex","SetRepeatMode","SetShuffleQueue","GoHome","GoToSearch","SendString",)"
              R"("VolumeUp","VolumeDown","MoveUp","MoveDown","MoveLeft","MoveRight","Select","Back","ToggleFullscreen"]})");
    bool carriesToken = false;
    for (const auto& h : report->headers)
        carriesToken = carriesToken || h.value.find("\"tok\"") != std::string::npos;
    EXPECT_TRUE(carriesToken);

    // The rights the server reports replace the stored ones.
    ASSERT_TRUE(waitUntil([&] { return w.users->currentUser()->isAdministrator; }));
    EXPECT_TRUE(w.store->getUser("s1", "u1")->isAdministrator);

    // Each new socket connection reports again.
    emit w.socket->connected();
    EXPECT_TRUE(waitUntil([&] { return hits("/Sessions/Capabilities/Full") == 2; }));
}

TEST_F(SessionRepositoryTest, ASessionRunsOnTheChosenUsersOwnToken)
{
    testing::QtMessageCapture messages;
    messages.expect("No access token available for user u2 on server s1");
    messages.expect("User nobody not found for server s1");
    messages.expect("Server nowhere not found in stored servers");
    runTask(w.servers->saveServer(testing::AuthWorld::server("s1", origin())));
    runTask(w.store->putUser(testing::AuthWorld::user("s1", "u1", "Ann", "ann-token")));
    runTask(w.store->putUser(testing::AuthWorld::user("s1", "u2", "Bob", "")));
    w.secrets->values.insert(serverTokenKey("s1"), "ann-token");
    // Bob has no token of his own; the server's entry may be Ann's, so it is not used for him.
    EXPECT_FALSE(runTask(w.sessions->switchCurrentSession("s1", "u2")));
    EXPECT_TRUE(w.steps->empty());

    // A server's only user falls back to the server's token entry.
    runTask(w.store->removeUser("s1", "u1"));
    EXPECT_TRUE(runTask(w.sessions->switchCurrentSession("s1", "u2")));
    EXPECT_EQ(w.clients->getClientIfExists("s1")->accessToken(), QStringLiteral("ann-token"));
    EXPECT_FALSE(runTask(w.sessions->switchCurrentSession("s1", "nobody")));
    EXPECT_FALSE(runTask(w.sessions->switchCurrentSession("nowhere", "u2")));
}

TEST_F(SessionRepositoryTest, SignOutLogsOutAndDropsTheUserAndTheToken)
{
    w.addServerAndUser(origin(), "Ann", "tok");
    runTask(w.store->putUser(testing::AuthWorld::user("s1", "u2", "Bob", "bob")));
    w.secrets->values.insert(serverTokenKey("s1"), "tok");
    ASSERT_TRUE(runTask(w.sessions->switchCurrentSession("s1", "u1")));
    // While the session lasts, its server's artwork is fetched with its authorization.
    const auto artworkHeaders = [&](const QString& url) {
        QHash<QString, QString> headers;
        addArtworkCredentials(url, headers);
        return headers;
    };
    const QString artwork = origin() + QStringLiteral("/Items/i/Images/Primary");
    EXPECT_TRUE(artworkHeaders(artwork).value(QStringLiteral("Authorization")).contains(QStringLiteral("Token=\"tok\"")));
    EXPECT_TRUE(artworkHeaders(QStringLiteral("https://image.tmdb.org/t/p/w500/a.jpg")).isEmpty());
    w.steps->clear();
    runTask(w.sessions->destroyCurrentSession());
    EXPECT_TRUE(artworkHeaders(artwork).isEmpty()) << "no credentials after sign-out";
    EXPECT_EQ(hits("/Sessions/Logout"), 1u);
    EXPECT_EQ(*w.steps, (std::vector<QString>{"socket:disconnect", "clearActiveServer"}));
    EXPECT_FALSE(w.store->getUser("s1", "u1"));
    EXPECT_TRUE(w.store->getUser("s1", "u2"));
    EXPECT_FALSE(w.secrets->values.contains(serverTokenKey("s1")));
    EXPECT_FALSE(w.clients->getClientIfExists("s1"));
    EXPECT_FALSE(w.users->currentUser());
    EXPECT_EQ(w.authPreferences->savedLastServerId(), "");
}

TEST_F(SessionRepositoryTest, DeactivatingClosesTheSessionHereButKeepsTheAccount)
{
    w.addServerAndUser(origin(), "Ann", "tok");
    w.secrets->values.insert(serverTokenKey("s1"), "tok");
    runTask(w.preferences->set(AuthenticationPreferences::autoLoginUserBehavior(), UserSelectBehavior::lastUser));
    ASSERT_TRUE(runTask(w.sessions->switchCurrentSession("s1", "u1")));
    w.steps->clear();
    runTask(w.sessions->deactivateSession());
    EXPECT_FALSE(w.sessions->currentUserId());
    EXPECT_FALSE(w.sessions->currentServerId());
    EXPECT_FALSE(w.users->currentUser());
    EXPECT_FALSE(w.clients->getClientIfExists("s1")) << "no client left that carries the user's token";
    EXPECT_EQ(*w.steps, (std::vector<QString>{"socket:disconnect", "clearActiveServer"}));
    EXPECT_EQ(hits("/Sessions/Logout"), 0u) << "no sign-out on the server";
    EXPECT_TRUE(w.store->getUser("s1", "u1"));
    EXPECT_EQ(w.secrets->values.value(serverTokenKey("s1")), QStringLiteral("tok"));
    EXPECT_EQ(w.authPreferences->savedLastServerId(), "s1");
    EXPECT_EQ(w.authPreferences->savedLastUserId(), "u1");
}

TEST_F(SessionRepositoryTest, SignOutKeepsTheAutoLoginTargetOnlyForAChosenUser)
{
    for (UserSelectBehavior behavior : {UserSelectBehavior::currentUser, UserSelectBehavior::lastUser}) {
        SCOPED_TRACE(enumName(behavior).toStdString());
        SessionWorld world;
        world.addServerAndUser(origin(), "Ann", "tok");
        runTask(world.preferences->set(AuthenticationPreferences::autoLoginUserBehavior(), behavior));
        ASSERT_TRUE(runTask(world.sessions->switchCurrentSession("s1", "u1")));
        runTask(world.sessions->applyAutoLoginForBehavior(UserSelectBehavior::currentUser));
        EXPECT_TRUE(world.sessions->activeUserIsAutoLoginTarget());
        EXPECT_EQ(world.sessions->autoLoginTargetDisplayName(), QStringLiteral("Ann"));
        runTask(world.sessions->destroyCurrentSession());
        EXPECT_EQ(world.authPreferences->savedAutoLoginUserId(),
                  behavior == UserSelectBehavior::currentUser ? "u1" : "");
    }
}

TEST_F(SessionRepositoryTest, ValidatingAgainstAnUnreachableServerStillOpensTheSession)
{
    const QString address = origin();
    server.stop();
    w.addServerAndUser(address, "Ann", "tok");
    SessionRepository::SwitchOptions options;
    options.validateToken = true;
    EXPECT_TRUE(runTask(w.sessions->switchCurrentSession("s1", "u1", options)));
    EXPECT_FALSE(w.sessions->loginRedirect());
}

TEST(BestAddressTest, ASlowProbeLetsTheSwitchGoOnAndStillStoresTheBetterAddress)
{
    FakeHttpServer closed;
    const QString stored = QString::fromStdString(closed.origin());
    closed.stop();
    // The LAN address answers only when the test lets it.
    std::atomic<bool> asked{false};
    // The server's thread holds the answer until the test lets it go.
    struct Gate {
        std::mutex lock;
        std::condition_variable changed;
        bool open = false;
        void release()
        {
            {
                std::lock_guard guard(lock);
                open = true;
            }
            changed.notify_all();
        }
        void wait()
        {
            std::unique_lock guard(lock);
            changed.wait(guard, [this] { return open; });
        }
    } answer;
    FakeHttpServer lan;
    lan.on("GET", "/identity").handle([&](const testing::RecordedRequest&) {
        asked = true;
        answer.wait();
        return Response::json(R"({"MediaContainer":{"machineIdentifier":"m1"}})");
    });
    struct Release {
        Gate& gate;
        ~Release() { gate.release(); } // never leaves the server's thread waiting
    } release{answer};
    const QString better = QString::fromStdString(lan.origin());

    testing::VirtualClock clock;
    auto plex = std::make_shared<PlexTvService>(testing::authTestDevice());
    SessionWorld w(nullptr, &clock, plex);
    Server server = testing::AuthWorld::server("m1", stored, ServerType::plex);
    server.candidateAddresses = {better, stored};
    runTask(w.servers->saveServer(server));
    runTask(w.store->putUser(testing::AuthWorld::user("m1", "u1", "Ann", "tok")));

    auto switching = w.sessions->switchCurrentSession("m1", "u1");
    ASSERT_TRUE(waitUntil([&] { return asked.load(); }));
    clock.advance(std::chrono::milliseconds(1999));
    testing::processPendingEvents();
    EXPECT_EQ(w.sessions->state(), SessionState::switching);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(runTask(std::move(switching)));
    EXPECT_EQ(w.clients->getClientIfExists("m1")->baseUrl(), stored);

    answer.release();
    EXPECT_TRUE(waitUntil([&] { return w.store->getServer("m1")->address == better; }));
    EXPECT_EQ(w.servers->getServer("m1")->address, better);
}

TEST(BestAddressTest, OneCandidateIsNeverProbed)
{
    FakeHttpServer lan;
    auto plex = std::make_shared<PlexTvService>(testing::authTestDevice());
    SessionWorld w(nullptr, nullptr, plex);
    Server server = testing::AuthWorld::server("m1", QString::fromStdString(lan.origin()), ServerType::plex);
    server.candidateAddresses = {QString::fromStdString(lan.origin())};
    runTask(w.servers->saveServer(server));
    runTask(w.store->putUser(testing::AuthWorld::user("m1", "u1", "Ann", "tok")));
    EXPECT_TRUE(runTask(w.sessions->switchCurrentSession("m1", "u1")));
    testing::processPendingEvents();
    for (const auto& r : lan.requests())
        EXPECT_NE(r.path, "/identity");
}

TEST(SocketHandlerTest, ConnectsToTheServerSocketAndTypesItsMessages)
{
    QWebSocketServer wsServer(QStringLiteral("fake"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(wsServer.listen(QHostAddress::LocalHost, 0));
    QWebSocket* peer = nullptr;
    // The server's end of each connection belongs to the test; the server frees them when it goes.
    QObject::connect(&wsServer, &QWebSocketServer::newConnection, [&] {
        peer = wsServer.nextPendingConnection();
        peer->setParent(&wsServer);
    });

    auto client = std::make_shared<JellyfinMediaServerClient>(
        QStringLiteral("http://127.0.0.1:%1").arg(wsServer.serverPort()), testing::authTestDevice());
    client->setAccessToken(QStringLiteral("tok"));
    SocketHandler handler;
    QSignalSpy connected(&handler, &SocketHandler::connected);
    QSignalSpy messages(&handler, &SocketHandler::messageReceived);
    handler.connectTo(client);
    ASSERT_TRUE(waitUntil([&] { return peer && connected.count() == 1; }));
    EXPECT_EQ(peer->requestUrl().path(), "/socket");
    EXPECT_EQ(peer->requestUrl().query(), "api_key=tok&deviceId=dev-1");

    peer->sendTextMessage(R"({"MessageType":"Playstate","Data":{"Command":"Seek","SeekPositionTicks":50000000}})");
    peer->sendTextMessage(R"(not json)");
    peer->sendTextMessage(R"({"MessageType":"OrvaneEvent","Data":{"Kind":"themes"}})");
    ASSERT_TRUE(waitUntil([&] { return messages.count() == 2; }));
    const auto seek = messages[0][0].value<ServerWebSocketMessage>();
    EXPECT_EQ(seek.type, ServerWebSocketMessage::Type::playstate);
    EXPECT_EQ(ticksToMilliseconds(seek.seekPositionTicks), 5000);
    const auto event = messages[1][0].value<ServerWebSocketMessage>();
    EXPECT_EQ(event.messageType, "OrvaneEvent");
    EXPECT_EQ(event.data.value("Kind").toString(), "themes");

    // A dropped connection is opened again when asked.
    peer->close();
    ASSERT_TRUE(waitUntil([&] { return !handler.isConnected(); }));
    peer = nullptr;
    handler.retryNow();
    EXPECT_TRUE(waitUntil([&] { return peer && connected.count() == 2; }));
    handler.disconnect();
}

TEST(SocketHandlerTest, SocketAddressCarriesTheTokenForJellyfinAndEmby)
{
    JellyfinMediaServerClient jellyfin(QStringLiteral("https://media.example/jf"), testing::authTestDevice());
    jellyfin.setAccessToken(QStringLiteral("t k"));
    EXPECT_EQ(SocketHandler::socketUrl(jellyfin)->toString(QUrl::FullyEncoded),
              "wss://media.example/jf/socket?api_key=t+k&deviceId=dev-1");
    EmbyMediaServerClient emby(QStringLiteral("http://10.0.0.2:8096"), testing::authTestDevice());
    emby.setAccessToken(QStringLiteral("tok"));
    EXPECT_EQ(SocketHandler::socketUrl(emby)->toString(), "ws://10.0.0.2:8096/embywebsocket?api_key=tok&deviceId=dev-1");
}

} // namespace
} // namespace orvane

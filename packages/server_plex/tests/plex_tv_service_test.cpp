// The Plex account and resources services against two loopback fakes: PIN sign-in polling,
// password sign-in with a verification code, Home user switching, the account's servers and
// the first-answering choice among a server's addresses (timed on a virtual clock).
#include <gtest/gtest.h>
#include <orvane/testing/run_task.h>

#include <clock/virtual_clock.h>

#include "server_core/tests/server_test_support.h"
#include "server_plex/plex_tv_service.h"
#include "plex_test_support.h"

namespace orvane {
namespace {

using namespace plextest;
using orvane::testing::processPendingEvents;
using orvane::testing::runTask;
using orvane::testing::ServerLogLines;
using orvane::testing::VirtualClock;
using orvane::testing::waitUntil;

// A coroutine left running while the test moves the clock and the fakes.
template <typename T>
struct Pending {
    std::optional<T> value;
    bool done = false;
};
template <typename T>
std::shared_ptr<Pending<T>> start(QCoro::Task<T> task)
{
    auto pending = std::make_shared<Pending<T>>();
    [](QCoro::Task<T> t, std::shared_ptr<Pending<T>> p) -> QCoro::Task<void> {
        p->value = co_await std::move(t);
        p->done = true;
    }(std::move(task), pending);
    return pending;
}

// Whether the server log has a response line from the server: its answer has been handled.
bool hasLineStarting(const ServerLogLines& log, const QString& start)
{
    const auto lines = log.lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start.toStdString()); });
}

bool answered(const ServerLogLines& log, const FakeHttpServer& server)
{
    return hasLineStarting(log, QStringLiteral("← 200 GET ") + origin(server));
}

bool failed(const ServerLogLines& log, const FakeHttpServer& server)
{
    return hasLineStarting(log, QStringLiteral("✗ GET ") + origin(server));
}

Response identityOf(const std::string& machine)
{
    return container({{"machineIdentifier", machine}});
}

Response stalled(Response r)
{
    r.stallBeforeHead = true;
    return r;
}

class PlexTvTest : public ::testing::Test {
protected:
    PlexTvTest()
        : service(device(), PlexServiceAddresses{origin(account), origin(resources), QString()}, &clock)
    {
    }
    FakeHttpServer account;
    FakeHttpServer resources;
    VirtualClock clock{QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC)};
    PlexTvService service;
};

TEST_F(PlexTvTest, PinSignInPolling)
{
    account.on("POST", "/api/v2/pins").respond(Response::json(R"({"id": 4242, "code": "ABCD", "expiresIn": 900})", 201));
    account.on("GET", "/api/v2/pins/4242")
        .respond(Response::json(R"({"id": 4242, "code": "ABCD", "authToken": null})"))
        .respond(Response::json(R"({"id": 4242, "code": "ABCD"})"))
        .respond(Response::json(R"({"id": 4242, "code": "ABCD", "authToken": "account-token"})"));

    const PlexPin pin = runTask(service.createPin());
    EXPECT_EQ(pin.id, 4242);
    EXPECT_EQ(pin.code, QStringLiteral("ABCD"));
    EXPECT_EQ(pin.expiresAt.toUTC(), QDateTime(QDate(2025, 1, 1), QTime(12, 15), Qt::UTC));

    EXPECT_EQ(runTask(service.checkPin(pin.id)), std::nullopt);
    EXPECT_EQ(runTask(service.checkPin(pin.id)), std::nullopt);
    EXPECT_EQ(runTask(service.checkPin(pin.id)), QStringLiteral("account-token"));

    const auto log = account.requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].queryValue("X-Plex-Client-Identifier"), "device-1");
    EXPECT_EQ(log[0].queryValue("X-Plex-Product"), "Tarsel for Linux");
    EXPECT_EQ(log[0].header("Accept"), "application/json");
    EXPECT_FALSE(log[1].header("X-Plex-Token"));

    account.on("POST", "/api/v2/pins").respond(Response::json(R"({"id": 1, "code": "X"})", 201));
    EXPECT_THROW(runTask(service.createPin()), ResponseTypeError);
}

TEST_F(PlexTvTest, PasswordSignInAsksForAVerificationCode)
{
    account.on("POST", "/api/v2/users/signin").handle([](const RecordedRequest& r) {
        if (r.body.find("verificationCode=123456") != std::string::npos)
            return Response::json(R"({"authToken": "two-factor-token"})", 201);
        return Response::json(R"({"errors": [{"code": 1029, "message": "Please enter the verification code", "status": 401}]})", 401);
    });
    try {
        runTask(service.signIn(QStringLiteral("ann@example.org"), QStringLiteral("p&ss word")));
        ADD_FAILURE() << "sign-in without a code succeeded";
    } catch (const std::exception& e) {
        EXPECT_TRUE(PlexTvService::plexNeedsVerificationCode(e));
        EXPECT_FALSE(PlexTvService::plexWrongPin(e));
        EXPECT_EQ(PlexTvService::plexErrorCode(e), 1029);
    }
    EXPECT_EQ(runTask(service.signIn(QStringLiteral("ann@example.org"), QStringLiteral("p&ss word"), QStringLiteral("123456"))),
              QStringLiteral("two-factor-token"));
    const auto log = account.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(log[0].body, "login=ann%40example.org&password=p%26ss+word&rememberMe=true");
    EXPECT_EQ(log[1].body, "login=ann%40example.org&password=p%26ss+word&rememberMe=true&verificationCode=123456");

    // Failures without an account-service code carry none.
    EXPECT_FALSE(PlexTvService::plexErrorCode(std::runtime_error("x")));
    account.on("POST", "/api/v2/users/signin").respond(Response::json(R"({"errors": [{"code": "1029"}]})", 401));
    try {
        runTask(service.signIn(QStringLiteral("a"), QStringLiteral("b")));
    } catch (const std::exception& e) {
        EXPECT_FALSE(PlexTvService::plexNeedsVerificationCode(e));
    }
}

TEST_F(PlexTvTest, HomeUsersAndSwitch)
{
    account.on("GET", "/api/v2/home/users").respond(Response::json(R"({"users": [
        {"uuid": "u1", "title": "Ann", "protected": true}, {"uuid": "u2", "title": "Kid"}, {"uuid": "u3"}, "x"]})"));
    account.on("POST", "/api/v2/home/users/u1/switch").handle([](const RecordedRequest& r) {
        if (r.queryValue("pin") == "1234")
            return Response::json(R"({"authToken": "ann-token"})", 201);
        return Response::json(R"({"errors": [{"code": 1041, "message": "Invalid PIN"}]})", 403);
    });
    account.on("POST", "/api/v2/home/users/u2/switch").respond(Response::status(500));

    const auto users = runTask(service.getHomeUsers(QStringLiteral("owner-token")));
    ASSERT_EQ(users.size(), 2u);
    EXPECT_TRUE(users[0].hasPin);
    EXPECT_EQ(users[1].name, QStringLiteral("Kid"));
    EXPECT_FALSE(users[1].hasPin);

    EXPECT_EQ(runTask(service.switchHomeUser(QStringLiteral("owner-token"), QStringLiteral("u1"), QStringLiteral("1234"))),
              QStringLiteral("ann-token"));
    EXPECT_EQ(runTask(service.switchHomeUser(QStringLiteral("owner-token"), QStringLiteral("u1"), QStringLiteral("9999"))),
              std::nullopt);
    EXPECT_THROW(runTask(service.switchHomeUser(QStringLiteral("owner-token"), QStringLiteral("u2"))), HttpClientException);

    const auto switches = account.requestsTo("/api/v2/home/users/u1/switch");
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[0].header("X-Plex-Token"), "owner-token");
    EXPECT_TRUE(switches[0].body.empty());
}

TEST_F(PlexTvTest, AccountServersAndTheTokenOnRedirects)
{
    FakeHttpServer elsewhere;
    account.on("GET", "/api/v2/user").respond(Response::redirect(302, elsewhere.url("/api/v2/user")));
    elsewhere.on("GET", "/api/v2/user").respond(Response::json(R"({"uuid": "acc-1", "username": "ann"})"));
    const PlexAccount me = runTask(service.getAccount(QStringLiteral("owner-token")));
    EXPECT_EQ(me.id, QStringLiteral("acc-1"));
    EXPECT_EQ(me.name, QStringLiteral("ann"));
    EXPECT_EQ(account.requests()[0].header("X-Plex-Token"), "owner-token");
    ASSERT_EQ(elsewhere.requestCount(), 1u);
    EXPECT_FALSE(elsewhere.requests()[0].header("X-Plex-Token"));

    resources.on("GET", "/api/v2/resources").respond(Response::json(R"([
      {"name": "Phone", "provides": "player"},
      {"name": "Home", "clientIdentifier": "m1", "productVersion": "1.40.1.8227-c0dd5a73e", "accessToken": "srv",
       "provides": "server,client", "httpsRequired": false, "connections": [
         {"uri": "https://relay.example:8443", "address": "9.9.9.9", "port": 8443, "relay": true},
         {"uri": "https://1-2-3-4.abc.plex.direct:32400", "address": "1.2.3.4", "port": 32400, "local": false},
         {"uri": "https://192-168-1-5.abc.plex.direct:32400", "address": "192.168.1.5", "port": 32400, "local": true},
         "junk"]}])"));
    const auto servers = runTask(service.getServers(QStringLiteral("owner-token")));
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].version, QStringLiteral("1.40.1.8227"));
    QStringList uris;
    for (const auto& c : servers[0].connections)
        uris << c.uri;
    EXPECT_EQ(uris, (QStringList{QStringLiteral("https://192-168-1-5.abc.plex.direct:32400"),
                                 QStringLiteral("http://192.168.1.5:32400"), QStringLiteral("https://1-2-3-4.abc.plex.direct:32400"),
                                 QStringLiteral("https://relay.example:8443")}));
    EXPECT_EQ(ownQuery(resources.requests()[0]), (Pairs{{"includeHttps", "1"}, {"includeRelay", "1"}}));
}

TEST_F(PlexTvTest, FirstAnsweringAddressWithinTheGraceWindow)
{
    // The answer's log line is written before the walk resumes and starts its grace timer: wait
    // for the timer itself (the earliest one due, one second from now), so the clock moves past it.
    const auto graceTimerScheduled = [&] {
        const auto due = clock.nextDue();
        return due && *due - clock.now() == std::chrono::seconds(1);
    };
    ServerLogLines lines;
    FakeHttpServer preferred;
    FakeHttpServer fallback;
    preferred.on("GET", "/identity").respond(stalled(identityOf("m1")));
    fallback.on("GET", "/identity").respond(identityOf("m1"));
    const QStringList candidates{origin(preferred), origin(fallback)};

    // The preferred address answers late, but inside the grace period: it wins.
    auto choice = start(service.findReachableUri(candidates, QStringLiteral("m1")));
    ASSERT_TRUE(waitUntil([&] {
        return answered(lines, fallback) && preferred.stalledCount() == 1 && graceTimerScheduled();
    }));
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(choice->done);
    preferred.releaseStalls();
    ASSERT_TRUE(waitUntil([&] { return choice->done; }));
    EXPECT_EQ(*choice->value, origin(preferred));

    // Once the grace period is over, the later address that answered is taken.
    lines.clear();
    choice = start(service.findReachableUri(candidates, QStringLiteral("m1")));
    ASSERT_TRUE(waitUntil([&] {
        return answered(lines, fallback) && preferred.stalledCount() == 1 && graceTimerScheduled();
    }));
    clock.advance(std::chrono::milliseconds(999));
    processPendingEvents();
    EXPECT_FALSE(choice->done);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return choice->done; }));
    EXPECT_EQ(*choice->value, origin(fallback));
    preferred.releaseStalls();
    ASSERT_TRUE(waitUntil([&] { return answered(lines, preferred); }));
}

TEST_F(PlexTvTest, WrongServerAndSilentAddressesAreSkipped)
{
    ServerLogLines lines;
    FakeHttpServer other;
    FakeHttpServer silent;
    other.on("GET", "/identity").respond(identityOf("someone-else"));
    silent.on("GET", "/identity").respond(stalled(identityOf("m1")));
    auto choice = start(service.findReachableUri({origin(other), origin(silent)}, QStringLiteral("m1")));
    ASSERT_TRUE(waitUntil([&] { return silent.stalledCount() == 1 && other.requestCount() == 1; }));
    // Each probe is bounded by 4 s on the clock.
    clock.advance(std::chrono::seconds(4));
    ASSERT_TRUE(waitUntil([&] { return choice->done; }));
    ASSERT_TRUE(choice->value);
    EXPECT_EQ(*choice->value, std::nullopt);
    EXPECT_EQ(runTask(service.findReachableUri({}, QStringLiteral("m1"))), std::nullopt);
    // The silent probe's own request timed out on the same clock.
    ASSERT_TRUE(waitUntil([&] { return failed(lines, silent); }));
    silent.releaseStalls();
}

TEST(PlexTvCandidates, AddressCandidates)
{
    EXPECT_EQ(PlexTvService::plexAddressCandidates(QStringLiteral("192.168.1.5")),
              (QStringList{QStringLiteral("http://192.168.1.5:32400"), QStringLiteral("http://192.168.1.5")}));
    EXPECT_EQ(PlexTvService::plexAddressCandidates(QStringLiteral("192.168.1.5:8080")),
              QStringList{QStringLiteral("http://192.168.1.5:8080")});
    EXPECT_EQ(PlexTvService::plexAddressCandidates(QStringLiteral("https://plex.example:443")),
              (QStringList{QStringLiteral("https://plex.example:32400"), QStringLiteral("https://plex.example")}));
    EXPECT_TRUE(PlexTvService::plexAddressCandidates(QString()).isEmpty());
}

TEST_F(PlexTvTest, ServerAtATypedAddress)
{
    FakeHttpServer server;
    server.on("GET", "/identity").respond(identityOf("m7"));
    const QString typed = QStringLiteral("127.0.0.1:%1").arg(server.port());
    EXPECT_EQ(runTask(service.findServerAt(typed)), QStringLiteral("http://") + typed);
    EXPECT_EQ(runTask(service.findServerAt(QString())), std::nullopt);
}

} // namespace
} // namespace orvane

// Plex and Emby Connect sign-in against loopback fakes of the Plex account service, Emby
// Connect and an Emby server: the link code's life, what the forms send, and where each
// outcome leads.
#include "sign_in_test_support.h"

#include "app/auth/repositories/emby_connect_repository.h"
#include "app/auth/repositories/plex_repository.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_app_locale.h"
#include "app/ui/screens/auth/emby_connect_view_model.h"
#include "app/ui/screens/auth/plex_sign_in_view_model.h"

#include <clock/virtual_clock.h>
#include <server_emby/emby_connect_service.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::FakeHttpServer;
using testing::Response;
using testing::runTask;
using testing::SignInWorld;
using testing::waitUntil;

QString tr(const char* key) { return currentAppLocalizations().tr(QString::fromLatin1(key)); }

class PlexSignInTest : public ::testing::Test {
protected:
    PlexSignInTest()
    {
        PlexServiceAddresses addresses;
        addresses.account = QString::fromStdString(plexTv.origin());
        addresses.resources = QString::fromStdString(plexTv.origin());
        account = std::make_shared<PlexTvService>(testing::authTestDevice(), addresses, &clock);
        repository = std::make_shared<PlexRepository>(account, w.servers, w.store, w.sessions, PlexRepository::DiscoveryFactory{});
        plexTv.on("POST", "/api/v2/pins")
            .respond(Response::json(R"({"id":1,"code":"AAAA","expiresIn":3})"))
            .respond(Response::json(R"({"id":2,"code":"BBBB","expiresIn":600})"));
        plexTv.onPrefix("GET", "/api/v2/pins/").respond(Response::json(R"({"id":1})"));
        plexTv.on("GET", "/api/v2/resources").respond(Response::json("[]"));
    }
    std::unique_ptr<PlexSignInViewModel> make()
    {
        SignInServices services = w.services();
        services.clock = &clock;
        services.plexAccount = account;
        services.plex = repository;
        auto vm = std::make_unique<PlexSignInViewModel>(services, std::nullopt);
        vm->start();
        EXPECT_TRUE(waitUntil([&] { return !vm->code().isEmpty() || vm->view() == QLatin1String("error"); }));
        return vm;
    }
    std::size_t checks(const std::string& id) const
    {
        std::size_t n = 0;
        for (const auto& r : plexTv.requests())
            n += r.path == "/api/v2/pins/" + id;
        return n;
    }
    // One tick of the poll timer, and the answer it waits for.
    void tick(const PlexSignInViewModel& vm, std::size_t pinChecksBefore, const std::string& id)
    {
        clock.advance(1000ms);
        EXPECT_TRUE(waitUntil([&] { return checks(id) > pinChecksBefore; }, 10s));
        EXPECT_TRUE(waitUntil([&] { return !vm.checking(); }, 10s));
    }

    testing::VirtualClock clock;
    FakeHttpServer plexTv;
    SignInWorld w;
    std::shared_ptr<PlexTvService> account;
    std::shared_ptr<PlexRepository> repository;
};

TEST_F(PlexSignInTest, AnExpiredCodeIsReplacedAndPollingGoesOnWithTheNewOne)
{
    auto vm = make();
    EXPECT_EQ(vm->code(), QStringLiteral("AAAA"));
    EXPECT_EQ(vm->view(), QStringLiteral("pin"));
    for (int i = 0; i < 3; ++i)
        tick(*vm, checks("1"), "1");
    EXPECT_EQ(checks("1"), 3u);
    clock.advance(1000ms); // past the expiry: a new PIN
    ASSERT_TRUE(waitUntil([&] { return vm->code() == QLatin1String("BBBB"); }));
    tick(*vm, 0, "2");
    EXPECT_EQ(checks("2"), 1u);
    EXPECT_EQ(checks("1"), 3u);
}

TEST_F(PlexSignInTest, ServerTroubleIsRetriedAndOtherRefusalsStopWithTryAgain)
{
    plexTv.onPrefix("GET", "/api/v2/pins/")
        .respond(Response::status(503))
        .respond(Response::status(429))
        .respond(Response::status(404));
    auto vm = make();
    tick(*vm, 0, "1");
    tick(*vm, 1, "1");
    EXPECT_EQ(vm->view(), QStringLiteral("pin"));
    EXPECT_TRUE(vm->polling());
    tick(*vm, 2, "1");
    ASSERT_TRUE(waitUntil([&] { return vm->view() == QLatin1String("error"); }));
    EXPECT_FALSE(vm->polling());
    vm->retry();
    ASSERT_TRUE(waitUntil([&] { return vm->code() == QLatin1String("BBBB"); }));
    EXPECT_EQ(vm->view(), QStringLiteral("pin"));
}

TEST_F(PlexSignInTest, ASlowCheckIsNotJoinedByAnother)
{
    plexTv.onPrefix("GET", "/api/v2/pins/").respond(Response::stall());
    auto vm = make();
    clock.advance(1000ms);
    ASSERT_TRUE(plexTv.waitForStalled(1, 5s));
    for (int i = 0; i < 4; ++i) {
        clock.advance(1000ms);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(checks("1"), 1u);
    plexTv.releaseStalls();
}

TEST_F(PlexSignInTest, AnApprovedCodeLoadsTheServersAndBackFollowsTheView)
{
    auto vm = make();
    vm->showPasswordForm();
    EXPECT_EQ(vm->view(), QStringLiteral("password"));
    vm->setLogin(QStringLiteral("   "));
    vm->signInWithPassword();
    EXPECT_FALSE(vm->formLoading());
    vm->back(); // back to the code
    EXPECT_EQ(vm->view(), QStringLiteral("pin"));
    EXPECT_TRUE(w.locations->empty());

    // The code approved while the password form is open still signs in.
    vm->showPasswordForm();
    plexTv.onPrefix("GET", "/api/v2/pins/").respond(Response::json(R"({"id":1,"authToken":"acct"})"));
    tick(*vm, checks("1"), "1");
    ASSERT_TRUE(waitUntil([&] { return vm->view() == QLatin1String("noServers"); }));
    vm->back();
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/server-select"));
}

TEST_F(PlexSignInTest, AVerificationCodeIsAskedOnceAndSent)
{
    plexTv.on("POST", "/api/v2/users/signin")
        .respond(Response::json(R"({"errors":[{"code":1029,"message":"Please enter the verification code"}]})", 401))
        .respond(Response::json(R"({"errors":[{"code":1030,"message":"Invalid code"}]})", 401));
    auto vm = make();
    vm->showPasswordForm();
    vm->setLogin(QStringLiteral(" ann@example.com "));
    vm->setPassword(QStringLiteral(" pw"));
    vm->signInWithPassword();
    ASSERT_TRUE(waitUntil([&] { return vm->codeAsked() && !vm->formLoading(); }));
    EXPECT_FALSE(vm->formError().isEmpty());
    vm->setVerificationCode(QStringLiteral(" 123456 "));
    vm->signInWithPassword();
    ASSERT_TRUE(waitUntil([&] { return !vm->formLoading(); }));
    EXPECT_TRUE(vm->codeAsked());
    std::vector<std::string> bodies;
    for (const auto& r : plexTv.requests())
        if (r.path == "/api/v2/users/signin")
            bodies.push_back(r.body);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], "login=ann%40example.com&password=+pw&rememberMe=true");
    EXPECT_EQ(bodies[1], "login=ann%40example.com&password=+pw&rememberMe=true&verificationCode=123456");
}

class EmbyConnectTest : public ::testing::Test {
protected:
    EmbyConnectTest()
    {
        auto service = std::make_shared<EmbyConnectService>(testing::authTestDevice(),
                                                            QString::fromStdString(connect.url("/service/")));
        repository = std::make_shared<EmbyConnectRepository>(service, w.servers, w.store, w.sessions);
        connect.onPrefix("", "/service/user/authenticate")
            .respond(Response::json(R"({"AccessToken":"ct","User":{"Id":"cu","Name":"ann"}})"));
        media.on("GET", "/System/Info/Public")
            .respond(Response::json(R"({"ServerName":"Attic","Version":"4.8.0.0","ProductName":"Emby Server","Id":"e"})"));
        media.on("GET", "/Connect/Exchange").respond(Response::json(R"({"LocalUserId":"lu-1","AccessToken":"local-tok"})"));
        media.on("GET", "/Users/Me").respond(Response::json(R"({"Id":"lu-1","Name":"ann"})"));
        media.on("POST", "/Sessions/Capabilities/Full").respond(Response::status(204));
    }
    std::unique_ptr<EmbyConnectViewModel> make()
    {
        SignInServices services = w.services();
        services.embyConnect = repository;
        return std::make_unique<EmbyConnectViewModel>(services);
    }
    void linkServers(const std::string& json) { connect.onPrefix("", "/service/servers").respond(Response::json(json)); }
    std::string server(const std::string& name, const std::string& url) const
    {
        return R"({"Name":")" + name + R"(","Url":")" + url + R"(","AccessKey":"key"})";
    }

    FakeHttpServer connect;
    FakeHttpServer media;
    SignInWorld w;
    std::shared_ptr<EmbyConnectRepository> repository;
};

TEST_F(EmbyConnectTest, ABlankNameIsIgnoredAndAWrongPasswordKeepsWhatWasTyped)
{
    auto vm = make();
    vm->setName(QStringLiteral("  "));
    vm->signIn();
    EXPECT_EQ(vm->phase(), QStringLiteral("credentials"));
    EXPECT_TRUE(connect.requests().empty());

    connect.onPrefix("", "/service/user/authenticate").respond(Response::status(401));
    vm->setName(QStringLiteral(" ann "));
    vm->setPassword(QStringLiteral(" pw "));
    vm->signIn();
    EXPECT_EQ(vm->phase(), QStringLiteral("authenticating"));
    vm->back(); // inert while signing in
    ASSERT_TRUE(waitUntil([&] { return vm->phase() == QLatin1String("credentials"); }));
    EXPECT_TRUE(w.locations->empty());
    EXPECT_EQ(vm->errorText(), tr("invalidEmbyConnectLogin"));
    EXPECT_EQ(vm->name(), QStringLiteral(" ann "));
    EXPECT_EQ(vm->password(), QStringLiteral(" pw "));
    EXPECT_EQ(connect.requests().front().body, "nameOrEmail=ann&rawpw=+pw+");
}

TEST_F(EmbyConnectTest, FailureTexts)
{
    using R = EmbyConnectFailureReason;
    const QString network = tr("embyConnectNetworkError");
    EXPECT_EQ(embyConnectFailureText(EmbyConnectFailure{R::network, 503, {}}), network + QStringLiteral(" (HTTP 503)"));
    EXPECT_EQ(embyConnectFailureText(EmbyConnectFailure{R::network, {}, {}}), network);
    EXPECT_EQ(embyConnectFailureText(EmbyConnectFailure{R::unableToConnectServer, {}, QStringLiteral("http://10.0.0.2")}, QStringLiteral("Attic")),
              QStringLiteral("Unable to connect to http://10.0.0.2"));
    EXPECT_EQ(embyConnectFailureText(EmbyConnectFailure{R::unableToConnectServer, {}, {}}, QStringLiteral("Attic")),
              QStringLiteral("Unable to connect to Attic"));
    EXPECT_EQ(embyConnectFailureText(EmbyConnectFailure{R::unknown, 500, QStringLiteral("boom")}), QStringLiteral("boom"));
    EXPECT_EQ(embyConnectFailureText(std::nullopt, QStringLiteral("Attic")), QStringLiteral("Unable to connect to Attic"));
    EXPECT_NE(embyConnectFailureText(EmbyConnectFailure{R::invalidCredentials, 401, {}}),
              embyConnectFailureText(EmbyConnectFailure{R::invalidAuthResponse, {}, {}}));
}

TEST_F(EmbyConnectTest, OneLinkedServerIsConnectedAtOnceAndOpensTheSession)
{
    linkServers("[" + server("Attic", media.origin()) + "]");
    auto vm = make();
    vm->setName(QStringLiteral("ann"));
    vm->setPassword(QStringLiteral("pw"));
    vm->signIn();
    ASSERT_TRUE(waitUntil([&] { return !w.locations->empty(); }, 20s));
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/home"));
    EXPECT_EQ(w.sessions->currentUserId(), QStringLiteral("lu-1"));
}

TEST_F(EmbyConnectTest, AFailedConnectionStaysOnTheListWithItsText)
{
    FakeHttpServer gone;
    const std::string dead = gone.origin();
    gone.stop();
    linkServers("[" + server("Attic", dead) + "," + server("Den", media.origin()) + "]");
    auto vm = make();
    vm->setName(QStringLiteral("ann"));
    vm->signIn();
    ASSERT_TRUE(waitUntil([&] { return vm->phase() == QLatin1String("serverList"); }));
    ASSERT_EQ(vm->servers().size(), 2);
    vm->connectTo(0);
    EXPECT_EQ(vm->phase(), QStringLiteral("connectingToServer"));
    vm->back(); // inert while connecting
    ASSERT_TRUE(waitUntil([&] { return vm->phase() == QLatin1String("serverList"); }, 30s));
    EXPECT_TRUE(vm->errorText().startsWith(QLatin1String("Unable to connect to ")) || vm->errorText().startsWith(tr("embyConnectNetworkError")))
        << vm->errorText().toStdString();
    EXPECT_TRUE(w.locations->empty());
    vm->retry();
    EXPECT_TRUE(vm->errorText().isEmpty());
    EXPECT_EQ(vm->phase(), QStringLiteral("serverList"));
}

} // namespace
} // namespace orvane

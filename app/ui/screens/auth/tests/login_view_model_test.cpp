// The login screen against a loopback Jellyfin server (and a fake tenant panel): what is sent,
// which mode it opens in, and where the user lands after a sign-in, a refusal or the PIN check.
#include "sign_in_test_support.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/current_app_locale.h"
#include "app/tarsel/tarsel_panel.h"
#include "app/ui/screens/auth/login_view_model.h"

#include <clock/virtual_clock.h>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::FakeHttpServer;
using testing::FakeJellyfin;
using testing::Response;
using testing::runTask;
using testing::SignInWorld;
using testing::waitUntil;

QString tr(const char* key) { return currentAppLocalizations().tr(QString::fromLatin1(key)); }

class LoginViewModelTest : public ::testing::Test {
protected:
    LoginViewModelTest()
    {
        Server s = SignInWorld::server(QStringLiteral("s1"), server.origin());
        s.name = QStringLiteral("Den");
        s.version = QStringLiteral("10.9.2");
        runTask(w.servers->saveServer(s));
    }
    std::unique_ptr<LoginViewModel> make(QVariantMap args = {})
    {
        if (!args.contains(QStringLiteral("serverId")))
            args.insert(QStringLiteral("serverId"), QStringLiteral("s1"));
        auto vm = std::make_unique<LoginViewModel>(w.services(), LoginRoute::fromArgs(args));
        vm->start();
        return vm;
    }
    // A Jellyfin screen switched to the password mode once Quick Connect has its code.
    std::unique_ptr<LoginViewModel> makeInPasswordMode(QVariantMap args = {})
    {
        auto vm = make(std::move(args));
        EXPECT_TRUE(waitUntil([&] { return !vm->quickConnectCode().isEmpty(); }));
        vm->selectPassword();
        return vm;
    }
    std::string lastSignInBody() const
    {
        const auto sent = server.requestsTo("/Users/AuthenticateByName");
        return sent.empty() ? std::string() : sent.back().body;
    }

    FakeJellyfin server;
    SignInWorld w;
};

TEST_F(LoginViewModelTest, PasswordSignInSendsTheTrimmedNameAndTheTypedPasswordAndGoesHome)
{
    auto vm = makeInPasswordMode();
    EXPECT_EQ(vm->subtitle(), QStringLiteral("Connecting to Den"));
    vm->setUsername(QStringLiteral("  Ann "));
    vm->setPassword(QStringLiteral(" secret"));
    vm->signIn();
    ASSERT_TRUE(waitUntil([&] { return !vm->loading(); }));
    // The password goes as typed: " secret" is not "secret".
    EXPECT_EQ(nlohmann::json::parse(lastSignInBody())["Pw"], " secret");
    EXPECT_EQ(nlohmann::json::parse(lastSignInBody())["Username"], "Ann");
    EXPECT_FALSE(vm->errorMessage().isEmpty());
    EXPECT_EQ(vm->password(), QStringLiteral(" secret")); // kept for another try
    EXPECT_TRUE(w.locations->empty());

    vm->setPassword(QStringLiteral("secret"));
    vm->signIn();
    ASSERT_TRUE(waitUntil([&] { return w.lastLocation() == QLatin1String("/home"); }));
    EXPECT_EQ(w.sessions->currentUserId(), QStringLiteral("u1"));
}

TEST_F(LoginViewModelTest, ABlankNameSendsNothingAndShowsNothing)
{
    auto vm = makeInPasswordMode();
    vm->setUsername(QStringLiteral("   "));
    vm->setPassword(QStringLiteral("secret"));
    vm->signIn();
    EXPECT_FALSE(vm->loading());
    EXPECT_TRUE(vm->errorMessage().isEmpty());
    // A route that names an empty user hides the field and has nobody to sign in.
    auto named = make({{QStringLiteral("username"), QString()}});
    EXPECT_FALSE(named->showUsernameField());
    ASSERT_TRUE(waitUntil([&] { return !named->quickConnectCode().isEmpty(); }));
    named->selectPassword();
    named->signIn();
    QCoreApplication::processEvents();
    EXPECT_EQ(server.hits("POST", "/Users/AuthenticateByName"), 0u);
}

TEST_F(LoginViewModelTest, QuickConnectRefusedAtTheStartOpensThePasswordModeSilently)
{
    server.http.on("POST", "/QuickConnect/Initiate").respond(Response::text("Quick connect is disabled").setStatus(401));
    auto vm = make();
    ASSERT_TRUE(waitUntil([&] { return !vm->quickConnectSelected(); }));
    EXPECT_TRUE(vm->quickConnectAvailable());
    EXPECT_TRUE(vm->errorMessage().isEmpty());
    vm->selectQuickConnect();
    ASSERT_TRUE(waitUntil([&] { return !vm->errorMessage().isEmpty(); }));
    EXPECT_EQ(vm->errorMessage(), tr("quickConnectDisabled"));
    EXPECT_TRUE(vm->quickConnectSelected());
}

TEST_F(LoginViewModelTest, EmbyHasNoQuickConnect)
{
    FakeJellyfin embyServer("Emby");
    Server emby = SignInWorld::server(QStringLiteral("e1"), embyServer.origin(), ServerType::emby);
    runTask(w.servers->saveServer(emby));
    auto vm = make({{QStringLiteral("serverId"), QStringLiteral("e1")}});
    ASSERT_TRUE(waitUntil([&] { return !vm->resolving(); }));
    EXPECT_FALSE(vm->quickConnectAvailable());
    EXPECT_FALSE(vm->quickConnectSelected());
    EXPECT_EQ(embyServer.hits("POST", "/QuickConnect/Initiate"), 0u);
}

TEST_F(LoginViewModelTest, QuickConnectShowsTheCodeAndPollsEveryFiveSecondsUntilApproved)
{
    testing::VirtualClock clock;
    SignInServices services = w.services();
    services.clock = &clock;
    LoginViewModel vm(services, LoginRoute::fromArgs({{QStringLiteral("serverId"), QStringLiteral("s1")}}));
    vm.start();
    ASSERT_TRUE(waitUntil([&] { return !vm.quickConnectCode().isEmpty(); }));
    EXPECT_EQ(vm.quickConnectCode(), QStringLiteral("123 456"));
    EXPECT_TRUE(vm.quickConnectApprovalAddress().contains(QStringLiteral("123456")));
    clock.advance(4999ms);
    EXPECT_EQ(server.hits("GET", "/QuickConnect/Connect"), 0u);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return server.hits("GET", "/QuickConnect/Connect") == 1; }));
    EXPECT_EQ(server.requestsTo("/QuickConnect/Connect").front().queryValue("Secret"), "qc-secret");

    server.http.on("GET", "/QuickConnect/Connect").respond(Response::json(R"({"Authenticated":true})"));
    clock.advance(5000ms);
    ASSERT_TRUE(waitUntil([&] { return w.lastLocation() == QLatin1String("/home"); }));
    EXPECT_EQ(nlohmann::json::parse(server.requestsTo("/Users/AuthenticateWithQuickConnect").front().body)["Secret"],
              "qc-secret");
    EXPECT_FALSE(vm.quickConnectPolling());
    EXPECT_TRUE(vm.quickConnectCode().isEmpty());
}

TEST_F(LoginViewModelTest, AServerBelowTenNineGetsNoApprovalAddress)
{
    FakeJellyfin older("Older");
    Server s = SignInWorld::server(QStringLiteral("old"), older.origin());
    s.version = QStringLiteral("10.8.13");
    runTask(w.servers->saveServer(s));
    auto vm = make({{QStringLiteral("serverId"), QStringLiteral("old")}});
    ASSERT_TRUE(waitUntil([&] { return !vm->quickConnectCode().isEmpty(); }));
    EXPECT_TRUE(vm->quickConnectApprovalAddress().isEmpty());
}

TEST_F(LoginViewModelTest, CodesOfOtherLengthsAreShownAsTheyCame)
{
    EXPECT_EQ(formatQuickConnectCode(QStringLiteral("ABCDE")), QStringLiteral("ABCDE"));
    EXPECT_EQ(formatQuickConnectCode(QStringLiteral("ABCDEF")), QStringLiteral("ABC DEF"));
    EXPECT_EQ(formatQuickConnectCode(QStringLiteral("ABCDEFG")), QStringLiteral("ABCDEFG"));
}

TEST_F(LoginViewModelTest, AUserWithoutPasswordCannotClearAForgottenPin)
{
    w.pins->withPin.insert(QStringLiteral("u2"));
    w.pins->answer = {false, true}; // the dialog's forgot-PIN action
    auto vm = makeInPasswordMode({{QStringLiteral("username"), QStringLiteral("Kid")}, {QStringLiteral("hasPassword"), false}});
    EXPECT_FALSE(vm->showPasswordField());
    vm->setPassword(QStringLiteral("typed but hidden"));
    vm->signIn();
    ASSERT_TRUE(waitUntil([&] { return !w.locations->empty(); }));
    EXPECT_EQ(nlohmann::json::parse(lastSignInBody())["Pw"], "");
    EXPECT_EQ(w.pins->dialogs, std::vector<QString>{QStringLiteral("u2")});
    EXPECT_TRUE(w.pins->resets.empty());
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/login?serverId=s1"));
}

TEST_F(LoginViewModelTest, ResetPinWithAPasswordClearsThePinWithoutTheDialog)
{
    w.pins->withPin.insert(QStringLiteral("u1"));
    auto vm = makeInPasswordMode({{QStringLiteral("username"), QStringLiteral("Ann")}, {QStringLiteral("resetPin"), true}});
    vm->setPassword(QStringLiteral("secret"));
    vm->signIn();
    ASSERT_TRUE(waitUntil([&] { return !w.locations->empty(); }));
    EXPECT_TRUE(w.pins->dialogs.empty());
    EXPECT_EQ(w.pins->resets, std::vector<QString>{QStringLiteral("u1")});
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/home"));

    // A reset the server refuses ends with its message and no navigation.
    w.locations->clear();
    w.pins->resetAnswer = false;
    auto again = makeInPasswordMode({{QStringLiteral("username"), QStringLiteral("Ann")}, {QStringLiteral("resetPin"), true}});
    again->setPassword(QStringLiteral("secret"));
    again->signIn();
    ASSERT_TRUE(waitUntil([&] { return !again->errorMessage().isEmpty(); }));
    EXPECT_EQ(again->errorMessage(), tr("pinResetFailed"));
    EXPECT_TRUE(w.locations->empty());
}

TEST_F(LoginViewModelTest, UnknownServerAndBackChooseTheirWay)
{
    auto missing = make({{QStringLiteral("serverId"), QStringLiteral("nope")}});
    ASSERT_TRUE(waitUntil([&] { return !w.locations->empty(); }));
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/server-select"));

    auto vm = make();
    ASSERT_TRUE(waitUntil([&] { return !vm->resolving(); }));
    vm->back();
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/server?serverId=s1"));
    auto noUsers = make({{QStringLiteral("noUsers"), true}});
    ASSERT_TRUE(waitUntil([&] { return !noUsers->resolving(); }));
    noUsers->back();
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/server-select"));
}

class TenantLoginTest : public LoginViewModelTest {
protected:
    std::unique_ptr<LoginViewModel> makeTenant(const std::string& panelOrigin)
    {
        runTask(w.preferences->setVariant(QString::fromLatin1(kTarselPanelAddressKey), QString::fromStdString(panelOrigin)));
        auto vm = std::make_unique<LoginViewModel>(
            w.services(), LoginRoute::fromArgs({{QStringLiteral("tenantMode"), true}, {QStringLiteral("hasPassword"), true}}));
        vm->start();
        return vm;
    }
    QString cached(const QString& user) const
    {
        return w.preferences->getString(tarselServerCacheKey(user)).value_or(QString());
    }
    static std::string deadOrigin()
    {
        FakeHttpServer gone;
        return gone.origin();
    }
    FakeHttpServer panel;
};

TEST_F(TenantLoginTest, ThePanelsServerIsAddedSignedInAndRemembered)
{
    panel.on("POST", "/api/app/login").respond(Response::json(R"({"address":")" + server.http.origin() + R"("})"));
    auto vm = makeTenant(panel.origin());
    EXPECT_FALSE(vm->showBack());
    EXPECT_TRUE(vm->showUsernameField());
    EXPECT_FALSE(vm->quickConnectAvailable());
    vm->setUsername(QStringLiteral("Ann"));
    vm->setPassword(QStringLiteral("secret"));
    vm->signIn();
    ASSERT_TRUE(waitUntil([&] { return w.lastLocation() == QLatin1String("/home"); }));
    EXPECT_EQ(cached(QStringLiteral("ann")), server.origin());
    EXPECT_EQ(w.preferences->getString(QString::fromLatin1(kTarselLastUsernameKey)), QStringLiteral("Ann"));
    // The next sign-in goes straight to the remembered server.
    w.locations->clear();
    auto again = makeTenant(panel.origin());
    EXPECT_EQ(again->username(), QStringLiteral("Ann"));
    again->setPassword(QStringLiteral("secret"));
    again->signIn();
    ASSERT_TRUE(waitUntil([&] { return w.lastLocation() == QLatin1String("/home"); }));
    EXPECT_EQ(panel.requests().size(), 1u);
}

TEST_F(TenantLoginTest, ARefusalOfTheRememberedServerStandsWhenThePanelIsUnreachable)
{
    runTask(w.preferences->setVariant(tarselServerCacheKey(QStringLiteral("Ann")), server.origin()));
    auto vm = makeTenant(deadOrigin());
    vm->setUsername(QStringLiteral("Ann"));
    vm->setPassword(QStringLiteral("wrong"));
    vm->signIn();
    ASSERT_TRUE(waitUntil([&] { return !vm->loading(); }));
    EXPECT_FALSE(vm->errorMessage().isEmpty());
    EXPECT_NE(vm->errorMessage(), tr("tarselPanelUnavailable"));
    EXPECT_TRUE(w.locations->empty());

    // Without a remembered server the unreachable panel is what the user hears about.
    auto other = makeTenant(deadOrigin());
    other->setUsername(QStringLiteral("Bob"));
    other->setPassword(QStringLiteral("pw"));
    other->signIn();
    ASSERT_TRUE(waitUntil([&] { return !other->loading(); }));
    EXPECT_EQ(other->errorMessage(), tr("tarselPanelUnavailable"));
}

TEST_F(TenantLoginTest, PanelRefusalsShowTheirTextsAndInvalidCredentialsForgetTheServer)
{
    runTask(w.preferences->setVariant(tarselServerCacheKey(QStringLiteral("ann")), QStringLiteral("http://127.0.0.1:1")));
    struct Case {
        int status;
        std::string body;
        QString shown;
    };
    const std::vector<Case> cases = {{401, "{}", tr("tarselInvalidCredentials")},
                                     {429, "{}", tr("tarselTooManyAttempts")},
                                     {426, R"({"message":"Update now"})", QStringLiteral("Update now")},
                                     {426, "{}", tr("tarselAppOutdated")}};
    for (const Case& c : cases) {
        panel.on("POST", "/api/app/login").respond(Response::json(c.body, c.status));
        auto vm = makeTenant(panel.origin());
        vm->setUsername(QStringLiteral("Ann"));
        vm->setPassword(QStringLiteral("pw"));
        vm->signIn();
        ASSERT_TRUE(waitUntil([&] { return !vm->loading(); }, 30s)) << c.status;
        EXPECT_EQ(vm->errorMessage(), c.shown) << c.status;
        if (c.status == 401) {
            EXPECT_EQ(cached(QStringLiteral("ann")), QString());
        }
    }
    EXPECT_TRUE(w.locations->empty());
}

} // namespace
} // namespace orvane

// The sign-in screens the first run does not pass through, drawn offscreen in the default theme
// over loopback fakes (Plex account service, Emby Connect, tenant panel) and saved for review
// under the build folder's screenshots/signin: the Plex link code and password form, Emby
// Connect, the tenant sign-in, the add-server dialog's notice and the account switcher.
#include "sign_in_scene.h"
#include "sign_in_test_support.h"

#include "app/auth/repositories/emby_connect_repository.h"
#include "app/auth/repositories/plex_repository.h"
#include "app/l10n/app_localizations_qml.h"
#include "app/l10n/current_app_locale.h"
#include "app/tarsel/tarsel_panel.h"
#include "app/ui/screens/auth/sign_in_screens.h"

#include <orvane/testing/qt_message_capture.h>
#include <server_emby/emby_connect_service.h>

#include <QBuffer>
#include <QQmlEngine>
#include <QQuickItem>

namespace orvane {

// The design system's QML registration (its header's theme type shares a name with the
// settings' theme enumeration that the preference store brings in).
void registerDesignQmlTypes();

namespace {

using testing::FakeHttpServer;
using testing::Response;
using testing::runTask;
using testing::SignInWorld;
using testing::waitUntil;

class SignInScenesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerDesignQmlTypes();
        l10n = std::make_unique<AppLocalizationsQml>(currentAppLocalizations());
        registerAppLocalizationsQml(l10n.get());
        plexTv.on("POST", "/api/v2/pins").respond(Response::json(R"({"id":7,"code":"K3Q9","expiresIn":600})"));
        plexTv.onPrefix("GET", "/api/v2/pins/").respond(Response::json(R"({"id":7})"));
        PlexServiceAddresses addresses;
        addresses.account = QString::fromStdString(plexTv.origin());
        addresses.resources = addresses.account;
        auto plexAccount = std::make_shared<PlexTvService>(testing::authTestDevice(), addresses);
        SignInServices services = w.services();
        services.plexAccount = plexAccount;
        services.plex = std::make_shared<PlexRepository>(plexAccount, w.servers, w.store, w.sessions, PlexRepository::DiscoveryFactory{});
        services.embyConnect = std::make_shared<EmbyConnectRepository>(
            std::make_shared<EmbyConnectService>(testing::authTestDevice(), QString::fromStdString(connect.url("/service/"))),
            w.servers, w.store, w.sessions);
        screens = std::make_unique<SignInScreens>(services, StartupNetwork{});
        registerSignInQml(screens.get());
        scene = testing::SignInScene::open(engine);
        ASSERT_TRUE(scene);
    }

    QQuickItem* show(const QString& file, const QVariantMap& args = {}) { return scene->show(file, args); }
    QQuickItem* showWith(const QString& file, const QVariantMap& properties) { return scene->showWith(file, properties); }
    void shoot(const char* name) { scene->shoot(name); }

    testing::FakeJellyfin server;
    FakeHttpServer plexTv;
    FakeHttpServer connect;
    SignInWorld w;
    std::unique_ptr<AppLocalizationsQml> l10n;
    std::unique_ptr<SignInScreens> screens;
    QQmlEngine engine;
    std::unique_ptr<testing::SignInScene> scene;
};

TEST_F(SignInScenesTest, AccountScreensDialogsAndTheTenantSignIn)
{
    QQuickItem* plex = show(QStringLiteral("PlexSignInScreen.qml"));
    ASSERT_TRUE(plex);
    QObject* plexVm = plex->property("vm").value<QObject*>();
    ASSERT_TRUE(waitUntil([&] { return plexVm->property("code").toString() == QLatin1String("K3Q9"); }));
    shoot("20_plex_link_code.png");
    QMetaObject::invokeMethod(plexVm, "showPasswordForm");
    shoot("21_plex_password.png");

    QQuickItem* emby = show(QStringLiteral("EmbyConnectScreen.qml"));
    ASSERT_TRUE(emby);
    shoot("22_emby_connect.png");
    connect.onPrefix("", "/service/user/authenticate").respond(Response::status(401));
    QObject* embyVm = emby->property("vm").value<QObject*>();
    embyVm->setProperty("name", QStringLiteral("ann@example.com"));
    embyVm->setProperty("password", QStringLiteral("pw"));
    QMetaObject::invokeMethod(embyVm, "signIn");
    ASSERT_TRUE(waitUntil([&] { return !embyVm->property("errorText").toString().isEmpty(); }));
    shoot("23_emby_connect_refused.png");

    runTask(w.preferences->setVariant(QString::fromLatin1(kTarselPanelAddressKey), QStringLiteral("https://panel.example")));
    show(QStringLiteral("LoginScreen.qml"), {{QStringLiteral("tenantMode"), true}, {QStringLiteral("hasPassword"), true}});
    shoot("24_tenant_login.png");

    QQuickItem* list = show(QStringLiteral("ServerSelectScreen.qml"));
    ASSERT_TRUE(list);
    QMetaObject::invokeMethod(list, "openDialog");
    QQuickItem* dialog = list->findChild<QQuickItem*>(QStringLiteral("addServerDialog"));
    ASSERT_TRUE(dialog);
    QObject* dialogVm = dialog->property("vm").value<QObject*>();
    FakeHttpServer gone;
    const QString dead = QString::fromStdString(gone.origin());
    gone.stop();
    dialogVm->setProperty("address", dead);
    QMetaObject::invokeMethod(dialogVm, "submit");
    ASSERT_TRUE(waitUntil([&] { return dialogVm->property("failure").toString() == QLatin1String("unreachable"); }, std::chrono::seconds(30)));
    shoot("25_add_server_unreachable.png");

    Server den = SignInWorld::server(QStringLiteral("s1"), server.origin());
    den.name = QStringLiteral("Den");
    runTask(w.servers->saveServer(den));
    runTask(w.store->putUser(SignInWorld::user("s1", "u1", "Ann", "tok-ann")));
    runTask(w.store->putUser(SignInWorld::user("s1", "u2", "Kid", "")));
    ASSERT_TRUE(runTask(w.sessions->switchCurrentSession(QStringLiteral("s1"), QStringLiteral("u1"))));
    server.serveAvatar("u1", QColor(0xC4, 0x6A, 0x3B));
    QQuickItem* switcher = showWith(QStringLiteral("AccountSwitcherDialog.qml"), {});
    ASSERT_TRUE(switcher);
    QObject* switcherVm = switcher->property("vm").value<QObject*>();
    ASSERT_TRUE(waitUntil([&] { return switcherVm->property("accounts").toList().size() == 2; }));
    shoot("26_account_switcher.png");
}

} // namespace
} // namespace orvane

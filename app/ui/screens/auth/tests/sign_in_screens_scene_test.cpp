// The sign-in screens drawn offscreen in the default theme over loopback fakes (Jellyfin, Plex
// account service, Emby Connect, tenant panel) and saved for review under the build folder's
// screenshots/signin: the Plex link code and password form, Emby Connect, the tenant sign-in,
// the add-server dialog's notice and the account switcher; and the TV layout of every screen
// driven by keys alone (arrows, Enter, Back): each screen's key table reaches its actions, and a
// name and password typed on the on-screen keyboard sign in against the fake Jellyfin.
#include "sign_in_scene.h"
#include "sign_in_test_support.h"

#include "app/auth/repositories/emby_connect_repository.h"
#include "app/auth/repositories/plex_repository.h"
#include "app/l10n/app_localizations_qml.h"
#include "app/l10n/current_app_locale.h"
#include "app/tarsel/tarsel_panel.h"
#include "app/ui/screens/auth/sign_in_screens.h"
#include "app/router/back_handling.h"

#include <custom_tv_text_field/custom_keyboard_state.h>
#include <custom_tv_text_field/tv_text_field_state.h>
#include <orvane/testing/quick_scene.h>
#include <orvane/testing/tv_keyboard_typing.h>

#include <orvane/testing/qt_message_capture.h>
#include <server_emby/emby_connect_service.h>

#include <QBuffer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>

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

// The shell's Back: a Back key goes to the inline Back handlers before any control sees it.
class ShellBack : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        return (key == Qt::Key_Escape || key == Qt::Key_Back) && InlineBackInterceptor::handleBack();
    }
};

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
        screens->setTvLayout(tvLayout());
        screens->setKeyboardStyle([] { return int(TvKeyboardStyle::classic); });
        registerSignInQml(screens.get());
        scene = testing::SignInScene::open(engine);
        ASSERT_TRUE(scene);
        scene->window->installEventFilter(&shellBack);
        scene->window->requestActivate();
    }
    virtual bool tvLayout() const { return false; }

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
    ShellBack shellBack;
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


// The TV layout, driven by keys alone.
class SignInTvTest : public SignInScenesTest {
protected:
    bool tvLayout() const override { return true; }

    // A key as a user presses it: on the screen as last laid out.
    void key(int k)
    {
        QQuickTest::qWaitForPolish(scene->window.get());
        testing::sendKey(*scene->window, k);
    }
    QString focused() const
    {
        // The nearest named item around the focus (fields focus their inner TV input).
        for (QQuickItem* item = scene->window->activeFocusItem(); item; item = item->parentItem()) {
            const QString name = item->objectName();
            if (!name.isEmpty() && name != QLatin1String("tvInput") && !name.startsWith(QLatin1String("page:")))
                return name;
        }
        return {};
    }
    // The on-screen keyboard of the field named `field`, when open.
    CustomKeyboardState* keyboardOf(const QString& field) const
    {
        QQuickItem* item = testing::findItem(*scene->window, field);
        QQuickItem* input = item ? testing::findItem(item, QStringLiteral("tvInput")) : nullptr;
        auto* state = input ? qobject_cast<CustomTVTextFieldState*>(input->property("field").value<QObject*>()) : nullptr;
        return state && state->overlayShowing() ? state->keyboard() : nullptr;
    }
    // Types on the open keyboard with the arrows and Enter only, then presses DONE.
    void typeOnKeyboard(const QString& field, const QString& text)
    {
        CustomKeyboardState* keyboard = keyboardOf(field);
        ASSERT_TRUE(keyboard) << field.toStdString() << ": no keyboard open";
        ASSERT_NO_FATAL_FAILURE(testing::typeOnTvKeyboard(*keyboard, text, [&](int k) { key(k); }));
        ASSERT_TRUE(waitUntil([&] { return !keyboardOf(field); }));
    }
    // One row of a screen's key table: the key, then where focus is (none: not checked) and
    // the last location the router was sent to (none: not checked).
    struct Step {
        int key;
        const char* focus;
        const char* location = nullptr;
    };
    void walk(std::initializer_list<Step> table)
    {
        int row = 0;
        for (const Step& step : table) {
            ++row;
            key(step.key);
            if (step.focus)
                EXPECT_EQ(focused().toStdString(), std::string(step.focus)) << "row " << row;
            if (step.location)
                EXPECT_EQ(w.lastLocation().toStdString(), std::string(step.location)) << "row " << row;
        }
    }
    // From the focused name field: its keyboard, the name, DONE (which moves on to the
    // password field), the password's keyboard, the password, DONE (which signs in).
    void typeCredentials(const QString& nameField, const QString& name, const QString& passwordField, const QString& password)
    {
        key(Qt::Key_Return);
        typeOnKeyboard(nameField, name);
        ASSERT_EQ(focused().toStdString(), passwordField.toStdString());
        key(Qt::Key_Return);
        typeOnKeyboard(passwordField, password);
    }
    QObject* vmOf(QQuickItem* screen) const { return screen->property("vm").value<QObject*>(); }
    void savedJellyfin()
    {
        Server den = SignInWorld::server(QStringLiteral("s1"), server.origin());
        den.name = QStringLiteral("Den");
        runTask(w.servers->saveServer(den));
    }
};

TEST_F(SignInTvTest, TenantSignInTypedOnTheOnScreenKeyboard)
{
    FakeHttpServer panel;
    panel.on("POST", "/api/app/login").respond(Response::json(R"({"address":")" + server.http.origin() + R"("})"));
    runTask(w.preferences->setVariant(QString::fromLatin1(kTarselPanelAddressKey), QString::fromStdString(panel.origin())));
    QQuickItem* login = show(QStringLiteral("LoginScreen.qml"), {{QStringLiteral("tenantMode"), true}, {QStringLiteral("hasPassword"), true}});
    ASSERT_TRUE(login);
    ASSERT_TRUE(waitUntil([&] { return focused() == QLatin1String("usernameField"); }));
    key(Qt::Key_Return);
    ASSERT_TRUE(keyboardOf(QStringLiteral("usernameField")));
    shoot("tv_login_keyboard.png");
    // Back with the keyboard open only closes it, even in tenant mode where the screen has no Back.
    key(Qt::Key_Escape);
    EXPECT_FALSE(keyboardOf(QStringLiteral("usernameField")));
    EXPECT_EQ(focused().toStdString(), std::string("usernameField"));
    key(Qt::Key_Return);
    typeOnKeyboard(QStringLiteral("usernameField"), QStringLiteral("Ann"));
    // DONE on the name moves on to the password.
    ASSERT_EQ(focused().toStdString(), std::string("passwordField"));
    walk({{Qt::Key_Right, "revealButton"}, {Qt::Key_Left, "passwordField"}});
    key(Qt::Key_Return);
    typeOnKeyboard(QStringLiteral("passwordField"), QStringLiteral("secret"));
    ASSERT_TRUE(waitUntil([&] { return w.lastLocation() == QLatin1String("/home"); }));
    EXPECT_EQ(vmOf(login)->property("username").toString(), QStringLiteral("Ann"));
}

TEST_F(SignInTvTest, ServerLoginQuickConnectBesideAndTheKeyTable)
{
    savedJellyfin();
    runTask(w.store->putUser(SignInWorld::user("s1", "u1", "Ann", "tok-ann")));
    QQuickItem* login = show(QStringLiteral("LoginScreen.qml"), {{QStringLiteral("serverId"), QStringLiteral("s1")}});
    ASSERT_TRUE(login);
    ASSERT_TRUE(waitUntil([&] { return !vmOf(login)->property("quickConnectCode").toString().isEmpty(); }));
    // On a TV the QR code stands beside the form even on a 1280 by 720 window.
    EXPECT_TRUE(login->property("qrBeside").toBool());
    ASSERT_TRUE(waitUntil([&] { return focused() == QLatin1String("modeQuickConnect"); }));
    shoot("tv_login_quick_connect.png");
    walk({
        {Qt::Key_Right, "modePassword"},
        {Qt::Key_Return, "usernameField"}, // password mode: the name field takes focus
        {Qt::Key_Down, "passwordField"},
        {Qt::Key_Right, "revealButton"},
        {Qt::Key_Down, "signInButton"},
        {Qt::Key_Left, "backButton"},
        {Qt::Key_Up, "passwordField"},
        {Qt::Key_Up, "usernameField"},
        {Qt::Key_Up, "modePassword"},
        {Qt::Key_Left, "modeQuickConnect"},
        {Qt::Key_Right, "modePassword"},
        {Qt::Key_Return, "usernameField"},
    });
    key(Qt::Key_Return);
    ASSERT_TRUE(keyboardOf(QStringLiteral("usernameField")));
    // The server's stored user names are offered on the keyboard.
    QStringList chips;
    for (const KeyboardChip& chip : keyboardOf(QStringLiteral("usernameField"))->contextChips())
        chips << chip.label;
    EXPECT_TRUE(chips.contains(QStringLiteral("Ann"))) << chips.join(QLatin1Char(',')).toStdString();
    key(Qt::Key_Escape);
    EXPECT_TRUE(w.locations->empty()) << "the first Back only closed the keyboard";
    key(Qt::Key_Escape);
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/server?serverId=s1"));
    ASSERT_EQ(focused().toStdString(), std::string("usernameField"));
    typeCredentials(QStringLiteral("usernameField"), QStringLiteral("Ann"), QStringLiteral("passwordField"), QStringLiteral("x"));
    ASSERT_TRUE(waitUntil([&] { return !vmOf(login)->property("errorMessage").toString().isEmpty(); }));
    EXPECT_EQ(focused().toStdString(), std::string("passwordField")) << "a refusal returns to the password";
    shoot("tv_login_password.png");

    // On a lower window the field being edited scrolls above the keyboard, and back on closing.
    scene->window->resize(1280, 600);
    key(Qt::Key_Return);
    ASSERT_TRUE(keyboardOf(QStringLiteral("passwordField")));
    QQuickItem* field = testing::findItem(*scene->window, QStringLiteral("passwordField"));
    QQuickItem* scroll = testing::findItem(*scene->window, QStringLiteral("loginScroll"));
    ASSERT_TRUE(field && scroll);
    const auto fieldBottom = [&] { return field->mapToScene(QPointF(0, field->height())).y(); };
    EXPECT_TRUE(waitUntil([&] { return fieldBottom() <= scene->window->height() - 280 && fieldBottom() > 0; }))
        << fieldBottom();
    EXPECT_GT(scroll->property("contentY").toReal(), 0);
    shoot("tv_login_password_keyboard.png");
    key(Qt::Key_Escape);
    ASSERT_FALSE(keyboardOf(QStringLiteral("passwordField")));
    EXPECT_TRUE(waitUntil([&] { return scroll->property("contentY").toReal() == 0; }))
        << scroll->property("contentY").toReal();
}

TEST_F(SignInTvTest, ServerListUserPickerAndStartup)
{
    savedJellyfin();
    runTask(w.store->putUser(SignInWorld::user("s1", "u1", "Ann", "tok-ann")));
    QQuickItem* list = show(QStringLiteral("ServerSelectScreen.qml"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return focused() == QLatin1String("savedServer:Den"); }));
    walk({{Qt::Key_Down, "addServerButton"}});
    shoot("tv_server_select.png");
    walk({{Qt::Key_Up, "savedServer:Den"}, {Qt::Key_Return, "savedServer:Den", "/server?serverId=s1"}});

    server.serveAvatar("u1", QColor(0xC4, 0x6A, 0x3B));
    QQuickItem* picker = show(QStringLiteral("ServerScreen.qml"), {{QStringLiteral("serverId"), QStringLiteral("s1")}});
    ASSERT_TRUE(picker);
    ASSERT_TRUE(waitUntil([&] { return focused() == QLatin1String("user:Ann"); }));
    walk({{Qt::Key_Right, "user:Kid"}});
    shoot("tv_server_users.png");
    walk({
        {Qt::Key_Down, "addUserButton"},
        {Qt::Key_Right, "selectServerButton"},
        {Qt::Key_Return, "selectServerButton", "/server-select"},
        {Qt::Key_Left, "addUserButton"},
        {Qt::Key_Return, "addUserButton", "/login?serverId=s1"},
        {Qt::Key_Up, "user:Kid"},
    });
    w.locations->clear();
    walk({{Qt::Key_Escape, nullptr, "/server-select"}});

    // The start-up screen's one action: the keychain warning's OK, focused when it shows.
    w.locations->clear();
    w.credentials->markSecureStorageUnavailable();
    show(QStringLiteral("StartupScreen.qml"));
    ASSERT_TRUE(waitUntil([&] { return focused() == QLatin1String("secureStorageOk"); }, std::chrono::seconds(20)));
    shoot("tv_startup_keychain_warning.png");
    EXPECT_TRUE(w.locations->empty());
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !w.locations->empty(); }));
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/tarsel-login"));
}

TEST_F(SignInTvTest, PlexAndEmbyConnect)
{
    QQuickItem* plex = show(QStringLiteral("PlexSignInScreen.qml"));
    ASSERT_TRUE(plex);
    ASSERT_TRUE(waitUntil([&] { return vmOf(plex)->property("code").toString() == QLatin1String("K3Q9"); }));
    // The first focus lands on the first focusable element: Back while the code loads, else the
    // password sign-in (a TV has no link button).
    ASSERT_TRUE(waitUntil([&] { return !focused().isEmpty(); }));
    if (focused() == QLatin1String("plexBack"))
        key(Qt::Key_Up);
    EXPECT_EQ(focused().toStdString(), "plexUsePassword");
    EXPECT_TRUE(plex->property("qrShown").toBool());
    shoot("tv_plex_link_code.png");
    walk({
        {Qt::Key_Down, "plexBack"},
        {Qt::Key_Up, "plexUsePassword"},
        {Qt::Key_Return, "plexLogin"}, // the password form, its login field focused
        {Qt::Key_Down, "plexPassword"},
        {Qt::Key_Down, "plexSignIn"},
        {Qt::Key_Up, "plexPassword"},
    });
    key(Qt::Key_Return);
    ASSERT_TRUE(keyboardOf(QStringLiteral("plexPassword")));
    EXPECT_TRUE(plex->property("keyboardOpen").toBool());
    shoot("tv_plex_password.png");
    key(Qt::Key_Escape);
    EXPECT_EQ(vmOf(plex)->property("view").toString(), QStringLiteral("password")) << "Back only closed the keyboard";
    key(Qt::Key_Escape);
    EXPECT_EQ(vmOf(plex)->property("view").toString(), QStringLiteral("pin"));
    key(Qt::Key_Escape);
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/server-select"));

    w.locations->clear();
    QQuickItem* emby = show(QStringLiteral("EmbyConnectScreen.qml"));
    ASSERT_TRUE(emby);
    ASSERT_TRUE(waitUntil([&] { return focused() == QLatin1String("embyName"); }));
    connect.onPrefix("", "/service/user/authenticate").respond(Response::status(401));
    typeCredentials(QStringLiteral("embyName"), QStringLiteral("ann"), QStringLiteral("embyPassword"), QStringLiteral("pw"));
    ASSERT_TRUE(waitUntil([&] { return !vmOf(emby)->property("errorText").toString().isEmpty(); }));
    EXPECT_EQ(vmOf(emby)->property("name").toString(), QStringLiteral("ann"));
    walk({{Qt::Key_Down, "embySignIn"}, {Qt::Key_Left, "embyBack"}, {Qt::Key_Up, "embyPassword"}, {Qt::Key_Up, "embyName"}});
    shoot("tv_emby_connect.png");
    key(Qt::Key_Escape);
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/server-select"));
}

TEST_F(SignInTvTest, AccountSwitcher)
{
    savedJellyfin();
    runTask(w.store->putUser(SignInWorld::user("s1", "u1", "Ann", "tok-ann")));
    runTask(w.store->putUser(SignInWorld::user("s1", "u2", "Kid", "")));
    ASSERT_TRUE(runTask(w.sessions->switchCurrentSession(QStringLiteral("s1"), QStringLiteral("u1"))));
    server.serveAvatar("u1", QColor(0x3B, 0x8F, 0xC4));
    QQuickItem* switcher = showWith(QStringLiteral("AccountSwitcherDialog.qml"), {{QStringLiteral("tvLayout"), true}});
    ASSERT_TRUE(switcher);
    QObject* vm = vmOf(switcher);
    ASSERT_TRUE(waitUntil([&] { return vm->property("accounts").toList().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return focused().startsWith(QLatin1String("account:")); }));
    const QString first = focused();
    shoot("tv_account_switcher.png");
    key(Qt::Key_Right);
    EXPECT_TRUE(focused().startsWith(QLatin1String("account:")) && focused() != first) << focused().toStdString();
    walk({{Qt::Key_Right, "addUserCard"}, {Qt::Key_Down, "signOutButton"}});
    QSignalSpy closed(switcher, SIGNAL(closeRequested()));
    key(Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
}

} // namespace
} // namespace orvane

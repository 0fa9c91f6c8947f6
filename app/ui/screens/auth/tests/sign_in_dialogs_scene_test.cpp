// The sign-in dialogs as the running app shows them: the login screen with the shell's dialog
// layer above it, over a loopback Jellyfin server, the real PIN gate and store and the dialog
// host. A user with a profile PIN reaches "/home" only after typing the right PIN; a wrong PIN
// is refused with its text; cancelling ends the new session and returns to a fresh sign-in
// page. The add-server dialog's certificate fixes run through the same host against loopback
// TLS servers: a self-signed server is pinned and added, a client certificate is imported from
// a PKCS#12 file and the server that demands one is added.
#include "sign_in_scene.h"

#include "sign_in_test_support.h"

#include "app/auth/store/client_certificate_store.h"
#include "app/l10n/app_localizations_qml.h"
#include "app/l10n/current_app_locale.h"
#include "app/ui/screens/auth/account_switcher_view_model.h"
#include "app/ui/screens/auth/add_server_dialog_view_model.h"
#include "app/ui/screens/auth/client_certificate_import.h"
#include "app/ui/screens/auth/profile_pin_gate.h"
#include "app/ui/screens/auth/server_certificate_trust.h"
#include "app/ui/screens/auth/sign_in_dialog_host.h"
#include "app/ui/screens/auth/sign_in_screens.h"
#include "app/util/pin/pin_code_util.h"
#include "app/util/pin/pin_entry_dialog.h"

#include "app/preference/user_preferences.h"
#include "app/ui/components/kit_facade.h"

#include <custom_tv_text_field/tv_text_field_state.h>
#include <fake_http/test_certificates.h>
#include <orvane/testing/qt_message_capture.h>
#include <orvane_net/client_certificates.h>
#include <orvane_net/http_overrides_io.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace orvane {

void registerDesignQmlTypes();

namespace {

using testing::FakeHttpServer;
using testing::Response;
using testing::runTask;
using testing::SignInWorld;
using testing::TestCertificates;
using testing::waitUntil;

QString tr(const char* key) { return currentAppLocalizations().tr(QString::fromLatin1(key)); }


class SignInDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setAllowSelfSignedCertificates(false);
        SelfSignedCertificatePins::clear();
        ClientCertificateRegistry::clear();
        Server s = SignInWorld::server(QStringLiteral("s1"), server.origin());
        s.name = QStringLiteral("Den");
        runTask(w.servers->saveServer(s));
        services = w.services();
        pinStores = std::make_shared<PinCodeStores>(w.preferences);
        services.pins = std::make_shared<ProfilePinGate>(pinStores);
        trust = std::make_shared<ServerCertificateTrust>(w.preferences);
        certificates = createClientCertificateStore(w.secrets);
        connectSignInDialogs(services, host, trust, certificates);
        SignInDialogHost::install(&host);
    }
    void TearDown() override
    {
        SignInDialogHost::install(nullptr);
        setAllowSelfSignedCertificates(false);
        SelfSignedCertificatePins::clear();
        ClientCertificateRegistry::clear();
    }

    void openScene()
    {
        registerDesignQmlTypes();
        l10n = std::make_unique<AppLocalizationsQml>(currentAppLocalizations());
        registerAppLocalizationsQml(l10n.get());
        screens = std::make_unique<SignInScreens>(services, StartupNetwork{});
        registerSignInQml(screens.get());
        scene = testing::SignInScene::open(engine);
        ASSERT_TRUE(scene);
        window = scene->window.get();
    }
    QQuickItem* showLogin()
    {
        return scene->show(QStringLiteral("LoginScreen.qml"),
                           {{QStringLiteral("serverId"), QStringLiteral("s1")}, {QStringLiteral("username"), QStringLiteral("Ann")}});
    }
    // Digits typed on the keyboard into whatever has focus.
    void type(const char* digits)
    {
        for (const char* d = digits; *d; ++d)
            QTest::keyClick(window, Qt::Key(Qt::Key_0 + (*d - '0')));
    }
    void shoot(const char* name) { scene->shoot(name); }
    QQuickItem* findItem(QQuickItem* root, const QString& name) const { return scene->find(name, root); }
    PinEntryDialog* shownPin() const { return qobject_cast<PinEntryDialog*>(host.pinDialog()); }
    // Signs Ann in with her password from the login screen; the PIN dialog follows.
    QObject* signInAnn()
    {
        login = showLogin();
        EXPECT_TRUE(login);
        QObject* vm = login ? login->property("vm").value<QObject*>() : nullptr;
        EXPECT_TRUE(vm);
        if (!vm)
            return nullptr;
        EXPECT_TRUE(waitUntil([&] { return !vm->property("resolving").toBool(); }));
        QMetaObject::invokeMethod(vm, "selectPassword");
        vm->setProperty("username", QStringLiteral("Ann"));
        vm->setProperty("password", QStringLiteral("secret"));
        QMetaObject::invokeMethod(vm, "signIn");
        EXPECT_TRUE(waitUntil([&] { return shownPin() != nullptr; }));
        return vm;
    }

    testing::FakeJellyfin server;
    SignInWorld w;
    SignInServices services;
    std::shared_ptr<PinCodeStores> pinStores;
    std::shared_ptr<ServerCertificateTrust> trust;
    std::shared_ptr<ClientCertificateStore> certificates;
    SignInDialogHost host{nullptr};
    std::unique_ptr<AppLocalizationsQml> l10n;
    std::unique_ptr<SignInScreens> screens;
    QQmlEngine engine;
    std::unique_ptr<testing::SignInScene> scene;
    QQuickWindow* window = nullptr;
    QQuickItem* login = nullptr;
};

TEST_F(SignInDialogsTest, APinUserIsSignedInOnlyWithTheRightPin)
{
    runTask(pinStores->profile(QStringLiteral("u1")).setPin(QStringLiteral("4711")));
    openScene();
    ASSERT_TRUE(signInAnn());
    QQuickItem* layer = findItem(window->contentItem(), QStringLiteral("layer"));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->property("host").value<QObject*>(), &host);
    EXPECT_TRUE(layer->property("showing").toBool());
    QQuickItem* dialog = findItem(window->contentItem(), QStringLiteral("signInPinDialog"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->hasActiveFocus(); }));
    shoot("30_pin_over_login.png");
    EXPECT_TRUE(w.locations->empty());

    type("1234");
    ASSERT_TRUE(waitUntil([&] { return shownPin() && shownPin()->errorMessage() == tr("pinIncorrect"); }));
    EXPECT_EQ(tr("pinIncorrect"), QStringLiteral("Incorrect PIN"));
    shoot("31_pin_wrong.png");
    EXPECT_TRUE(w.locations->empty());

    type("4711");
    ASSERT_TRUE(waitUntil([&] { return w.lastLocation() == QLatin1String("/home"); }));
    EXPECT_EQ(w.sessions->currentUserId(), QStringLiteral("u1"));
    EXPECT_EQ(host.pinDialog(), nullptr);
}

TEST_F(SignInDialogsTest, EscapeCancelsThePinAndLeavesTheUserSignedOut)
{
    runTask(pinStores->profile(QStringLiteral("u1")).setPin(QStringLiteral("4711")));
    openScene();
    ASSERT_TRUE(signInAnn());
    QQuickItem* dialog = findItem(window->contentItem(), QStringLiteral("signInPinDialog"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->hasActiveFocus(); }));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return w.lastLocation() == QLatin1String("/login?serverId=s1"); }));
    EXPECT_FALSE(w.sessions->currentUserId());
    EXPECT_EQ(host.pinDialog(), nullptr);
    EXPECT_FALSE(findItem(window->contentItem(), QStringLiteral("signInPinDialog")));
    // The focus is back on the login screen.
    QQuickItem* focused = window->activeFocusItem();
    while (focused && focused != login)
        focused = focused->parentItem();
    EXPECT_EQ(focused, login);
}

TEST_F(SignInDialogsTest, PinDialogsAreShownOneAtATimeAndAGoneDialogIsSkipped)
{
    PinEntryDialog::Callbacks callbacks;
    callbacks.onVerify = [](const QString& pin) { return pin == QLatin1String("0000"); };
    auto* first = new PinEntryDialog(PinEntryMode::verify, callbacks, defaultClock(), {}, &host);
    auto* gone = new PinEntryDialog(PinEntryMode::verify, callbacks, defaultClock(), {}, &host);
    auto* third = new PinEntryDialog(PinEntryMode::verify, callbacks, defaultClock(), {}, &host);
    host.showPin(first);
    host.showPin(gone);
    host.showPin(third);
    EXPECT_EQ(host.pinDialog(), first);
    delete gone;
    first->cancel();
    EXPECT_EQ(host.pinDialog(), third);
    third->cancel();
    EXPECT_EQ(host.pinDialog(), nullptr);
}

TEST_F(SignInDialogsTest, ASelfSignedServerIsAddedOnceItsCertificateIsAllowedAndPinned)
{
    const auto& certs = TestCertificates::get();
    FakeHttpServer tls(certs.selfSignedTls());
    tls.on("GET", "/System/Info/Public")
        .respond(Response::json(R"({"ServerName":"Attic","Version":"10.9.1","ProductName":"Jellyfin Server","Id":"a"})"));
    openScene();
    AddServerDialogViewModel dialog(services);
    const QString address = QStringLiteral("https://localhost:%1").arg(tls.port());
    dialog.setAddress(address);
    dialog.submit();
    ASSERT_TRUE(waitUntil([&] { return !dialog.connecting(); }, std::chrono::seconds(30)));
    ASSERT_EQ(dialog.failure(), QStringLiteral("untrusted"));

    // Declined: nothing is pinned or switched on.
    dialog.retryUntrusted();
    ASSERT_TRUE(waitUntil([&] { return host.confirming(); }));
    QQuickItem* confirmation = findItem(window->contentItem(), QStringLiteral("selfSignedConfirmation"));
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(host.confirmationTitle(), QStringLiteral("Allow Self-Signed Certificates"));
    EXPECT_EQ(host.confirmationText(), tr("settingsAllowSelfSignedCertsSubtitle"));
    shoot("32_allow_self_signed.png");
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !host.confirming(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog.connecting());
    EXPECT_FALSE(allowSelfSignedCertificates());
    EXPECT_FALSE(SelfSignedCertificatePins::pinned(QStringLiteral("localhost"), tls.port()));

    // Confirmed: the certificate the server presents is pinned (and kept), and the retry adds it.
    dialog.retryUntrusted();
    ASSERT_TRUE(waitUntil([&] { return host.confirming(); }));
    host.answerConfirmation(true);
    ASSERT_TRUE(waitUntil([&] { return dialog.step() == QLatin1String("found"); }, std::chrono::seconds(30)));
    EXPECT_EQ(dialog.found().value(QStringLiteral("name")).toString(), QStringLiteral("Attic"));
    const QByteArray expected = QByteArray::fromStdString(TestCertificates::sha256Fingerprint(certs.selfSignedCert));
    EXPECT_EQ(SelfSignedCertificatePins::pinned(QStringLiteral("localhost"), tls.port()), expected);
    EXPECT_TRUE(allowSelfSignedCertificates());
    EXPECT_TRUE(w.preferences->getBool(QStringLiteral("pref_allow_self_signed_certs")).value_or(false));
    // The pin outlives the process: a restart restores it from the preferences.
    SelfSignedCertificatePins::clear();
    ServerCertificateTrust(w.preferences).restorePins();
    EXPECT_EQ(SelfSignedCertificatePins::pinned(QStringLiteral("localhost"), tls.port()), expected);
    // Another self-signed server on another port is still refused.
    FakeHttpServer other(certs.selfSignedTls());
    other.on("GET", "/System/Info/Public").respond(Response::json(R"({"ServerName":"Other","Version":"10.9.1"})"));
    EXPECT_FALSE(runTask(w.servers->addServer(QStringLiteral("https://localhost:%1").arg(other.port()))));
    EXPECT_TRUE(w.servers->lastFailure()->untrustedCertificateAddress);
}

TEST_F(SignInDialogsTest, AClientCertificateIsImportedFromItsFileAndTheServerIsAdded)
{
    const auto& certs = TestCertificates::get();
    FakeHttpServer mtls(certs.mutualTls());
    mtls.on("GET", "/System/Info/Public")
        .respond(Response::json(R"({"ServerName":"Vault","Version":"10.9.1","ProductName":"Jellyfin Server","Id":"v"})"));
    // The fake's certificate is signed by the test CA: trust it for this connection the way a
    // private CA would be trusted, through the pin.
    SelfSignedCertificatePins::pin(QStringLiteral("localhost"), mtls.port(),
                                   QByteArray::fromStdString(TestCertificates::sha256Fingerprint(certs.serverCert)));
    setAllowSelfSignedCertificates(true);
    openScene();
    AddServerDialogViewModel dialog(services);
    dialog.setAddress(QStringLiteral("https://localhost:%1").arg(mtls.port()));
    dialog.submit();
    ASSERT_TRUE(waitUntil([&] { return !dialog.connecting(); }, std::chrono::seconds(30)));
    ASSERT_EQ(dialog.failure(), QStringLiteral("clientCert"));

    dialog.retryWithClientCertificate();
    ASSERT_TRUE(waitUntil([&] { return host.certificateImport() != nullptr; }));
    auto* import = qobject_cast<ClientCertificateImport*>(host.certificateImport());
    ASSERT_TRUE(import);
    EXPECT_EQ(import->host(), QStringLiteral("localhost"));
    EXPECT_EQ(import->subtitle(), QStringLiteral("Certificate for localhost"));
    import->chooseFile(QUrl::fromLocalFile(QString::fromStdString(certs.clientP12Modern.string())));
    import->setPassword(QStringLiteral("not-it"));
    shoot("33_client_certificate_import.png");
    import->importCertificate();
    ASSERT_TRUE(waitUntil([&] { return !import->busy(); }));
    EXPECT_EQ(import->error(), QStringLiteral("Wrong password"));
    shoot("34_client_certificate_wrong_password.png");
    EXPECT_FALSE(runTask(certificates->get(QStringLiteral("localhost"))));

    import->setPassword(QString::fromStdString(certs.p12Password));
    import->importCertificate();
    ASSERT_TRUE(waitUntil([&] { return dialog.step() == QLatin1String("found"); }, std::chrono::seconds(30)));
    EXPECT_EQ(dialog.found().value(QStringLiteral("name")).toString(), QStringLiteral("Vault"));
    EXPECT_EQ(host.certificateImport(), nullptr);
    const auto stored = runTask(certificates->get(QStringLiteral("localhost")));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->keyPem.contains(QLatin1String("PRIVATE KEY")));
    // Neither the password nor the key is kept outside the keychain.
    const QString everything = w.preferences->getString(QStringLiteral("authentication_store_json")).value_or(QString());
    EXPECT_FALSE(everything.contains(QString::fromStdString(certs.p12Password)));
    EXPECT_FALSE(everything.contains(QLatin1String("PRIVATE KEY")));
    EXPECT_FALSE(mtls.requests().empty());
}

TEST_F(SignInDialogsTest, CancellingTheImportChangesNothing)
{
    openScene();
    bool answered = false;
    bool imported = true;
    [](SignInServices s, bool* answered, bool* imported) -> QCoro::Task<void> {
        *imported = co_await s.importClientCertificate(QStringLiteral("Media.Example."));
        *answered = true;
    }(services, &answered, &imported);
    ASSERT_TRUE(waitUntil([&] { return host.certificateImport() != nullptr; }));
    auto* import = qobject_cast<ClientCertificateImport*>(host.certificateImport());
    EXPECT_EQ(import->host(), QStringLiteral("media.example"));
    QQuickItem* shown = findItem(window->contentItem(), QStringLiteral("clientCertificateDialog"));
    ASSERT_TRUE(shown);
    ASSERT_TRUE(waitUntil([&] { return shown->hasActiveFocus(); }));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_FALSE(imported);
    EXPECT_TRUE(runTask(certificates->getAll()).empty());
}

// The TV layout's add-server dialog: the address is typed on the on-screen keyboard, the D-pad
// moves between the field and Connect, and closing the keyboard with Back submits the address.
TEST_F(SignInDialogsTest, TheAddServerDialogIsDrivenWithTheDpadOnTv)
{
    KitFacade::instance()->setLayout(KitLayout::tv);
    struct Restore {
        ~Restore() { KitFacade::instance()->setLayout(KitLayout::desktop); }
    } restore;
    // The on-screen keyboard of the classic style (the native one hands input to the platform).
    runTask(w.preferences->set(UserPreferences::keyboardStyle(), KeyboardStyle::classic));
    openScene();
    QQuickItem* list = scene->showWith(QStringLiteral("ServerSelectScreen.qml"), {});
    ASSERT_TRUE(list);
    QMetaObject::invokeMethod(list, "openDialog");
    QQuickItem* dialog = findItem(list, QStringLiteral("addServerDialog"));
    ASSERT_TRUE(dialog);
    auto* vm = qobject_cast<AddServerDialogViewModel*>(dialog->property("vm").value<QObject*>());
    ASSERT_TRUE(vm);
    QQuickItem* field = findItem(dialog, QStringLiteral("addServerAddressTv"));
    QQuickItem* connect = findItem(dialog, QStringLiteral("addServerConnectTv"));
    ASSERT_TRUE(field && connect);
    EXPECT_FALSE(findItem(dialog, QStringLiteral("addServerAddress"))->isVisible());
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    shoot("35_add_server_tv.png");

    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_TRUE(connect->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Up);
    EXPECT_TRUE(field->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return vm->addressField().isKeyboardVisible(); }));
    // Typed on the keyboard (here through the field's text), submitted by closing it.
    FakeHttpServer gone;
    const QString dead = QString::fromStdString(gone.origin());
    gone.stop();
    vm->addressField().setText(dead);
    EXPECT_EQ(vm->address(), dead);
    shoot("36_add_server_tv_keyboard.png");
    vm->addressField().closeKeyboard(true);
    ASSERT_TRUE(waitUntil([&] { return vm->failure() == QLatin1String("unreachable"); }, std::chrono::seconds(30)));
    // After an unreachable address the focus rests on Connect.
    ASSERT_TRUE(waitUntil([&] { return connect->hasActiveFocus(); }));
    shoot("37_add_server_tv_unreachable.png");
}

// The account switcher asks for the PIN of a protected account through the same layer: typed
// wrong the switch waits, typed right it switches; Escape leaves the current session as it was.
TEST_F(SignInDialogsTest, SwitchingToAPinProtectedAccountGoesThroughThePinDialog)
{
    runTask(w.store->putUser(SignInWorld::user("s1", "u1", "Ann", "tok-ann")));
    runTask(pinStores->profile(QStringLiteral("u1")).setPin(QStringLiteral("2468")));
    openScene();
    AccountSwitcherViewModel switcher(services);
    switcher.load();
    ASSERT_TRUE(waitUntil([&] { return !switcher.storedAccounts().empty(); }));

    switcher.switchAccount(0);
    ASSERT_TRUE(waitUntil([&] { return shownPin() != nullptr; }));
    QQuickItem* dialog = findItem(window->contentItem(), QStringLiteral("signInPinDialog"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->hasActiveFocus(); }));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !switcher.busy(); }));
    EXPECT_FALSE(w.sessions->currentUserId());
    EXPECT_TRUE(w.locations->empty());

    switcher.switchAccount(0);
    ASSERT_TRUE(waitUntil([&] { return shownPin() != nullptr; }));
    dialog = findItem(window->contentItem(), QStringLiteral("signInPinDialog"));
    ASSERT_TRUE(dialog && waitUntil([&] { return dialog->hasActiveFocus(); }));
    type("1111");
    ASSERT_TRUE(waitUntil([&] { return shownPin() && shownPin()->errorMessage() == tr("pinIncorrect"); }));
    EXPECT_FALSE(w.sessions->currentUserId());
    type("2468");
    ASSERT_TRUE(waitUntil([&] { return w.lastLocation() == QLatin1String("/?bootstrap=1"); }));
    EXPECT_EQ(w.sessions->currentUserId(), QStringLiteral("u1"));
}

} // namespace
} // namespace orvane

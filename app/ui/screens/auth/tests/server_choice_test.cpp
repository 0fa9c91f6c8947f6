// The server list, the add-server dialog and the user picker against loopback servers: which
// server is kept, which users are offered, what is sent for a user and where the user lands.
#include "sign_in_test_support.h"

#include "app/auth/store/authentication_preferences.h"
#include "app/ui/screens/auth/add_server_dialog_view_model.h"
#include "app/ui/screens/auth/server_screen_view_model.h"
#include "app/ui/screens/auth/server_select_view_model.h"

#include <QSignalSpy>

#include <fake_http/test_certificates.h>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

using testing::FakeHttpServer;
using testing::FakeJellyfin;
using testing::Response;
using testing::runTask;
using testing::SignInWorld;
using testing::waitUntil;

std::string deadOrigin()
{
    FakeHttpServer gone;
    return gone.origin();
}

class AddServerTest : public ::testing::Test {
protected:
    FakeJellyfin server;
    SignInWorld w;
};

TEST_F(AddServerTest, AFoundServerContinuesToItsUserPickerAndTheListDoesNotNavigateMeanwhile)
{
    ServerSelectViewModel list(w.services());
    list.start();
    ASSERT_TRUE(list.openDialog());
    EXPECT_FALSE(list.openDialog()); // one dialog at a time
    AddServerDialogViewModel dialog(w.services());
    QSignalSpy saved(&dialog, &AddServerDialogViewModel::saved);
    dialog.setAddress(QStringLiteral("  ") + server.origin() + QStringLiteral(" "));
    dialog.submit();
    EXPECT_TRUE(dialog.connecting());
    EXPECT_EQ(dialog.note(), QStringLiteral("Checking ") + server.origin());
    ASSERT_TRUE(waitUntil([&] { return dialog.step() == QLatin1String("found"); }));
    EXPECT_EQ(dialog.found().value("name").toString(), QStringLiteral("Den"));
    EXPECT_EQ(dialog.found().value("chips").toStringList(), (QStringList{"Jellyfin", "Version 10.9.2"}));
    EXPECT_TRUE(w.locations->empty()); // the dialog shows its own result
    dialog.continueWithServer();
    ASSERT_EQ(saved.count(), 1);
    const QString id = saved[0][0].toString();
    list.dialogSaved(id);
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/server?serverId=") + id);
    EXPECT_EQ(list.savedServers().size(), 1);
}

TEST_F(AddServerTest, AnUnreachableAddressExplainsItselfAndKeepsTheDialogOpen)
{
    AddServerDialogViewModel dialog(w.services());
    dialog.setAddress(QString::fromStdString(deadOrigin()));
    dialog.submit();
    ASSERT_TRUE(waitUntil([&] { return !dialog.connecting(); }, std::chrono::seconds(30)));
    EXPECT_EQ(dialog.failure(), QStringLiteral("unreachable"));
    EXPECT_EQ(dialog.step(), QStringLiteral("address"));
    EXPECT_FALSE(dialog.isClosed());
    // An empty address is not tried.
    dialog.setAddress(QStringLiteral("   "));
    dialog.submit();
    EXPECT_FALSE(dialog.connecting());
}

TEST_F(AddServerTest, ADifferentAddressRemovesOnlyAServerThisDialogAdded)
{
    AddServerDialogViewModel dialog(w.services());
    dialog.setAddress(server.origin());
    dialog.submit();
    ASSERT_TRUE(waitUntil([&] { return dialog.step() == QLatin1String("found"); }));
    dialog.useDifferentAddress();
    ASSERT_TRUE(waitUntil([&] { return dialog.step() == QLatin1String("address"); }));
    EXPECT_TRUE(w.servers->servers().empty());
    EXPECT_EQ(dialog.address(), server.origin()); // kept for editing

    // Already saved: the attempt refreshes it, and going back leaves it saved.
    ASSERT_TRUE(runTask(w.servers->addServer(server.origin())));
    dialog.submit();
    ASSERT_TRUE(waitUntil([&] { return dialog.step() == QLatin1String("found"); }));
    dialog.back();
    ASSERT_TRUE(waitUntil([&] { return dialog.step() == QLatin1String("address"); }));
    EXPECT_EQ(w.servers->servers().size(), 1u);
    EXPECT_EQ(dialog.recentAddresses(), QStringList{server.origin()});
}

TEST_F(AddServerTest, APlexAddressEndsInThePlexSignInWithTheAddressEncoded)
{
    const QString plex = QString::fromStdString(deadOrigin());
    AddServerDialogViewModel dialog(w.services(), [plex](QString typed) -> QCoro::Task<std::optional<QString>> {
        co_return typed == plex ? std::optional<QString>(QStringLiteral("http://plex.local:32400/")) : std::nullopt;
    });
    QSignalSpy plexSpy(&dialog, &AddServerDialogViewModel::plexSignIn);
    dialog.setAddress(plex);
    dialog.submit();
    ASSERT_TRUE(waitUntil([&] { return plexSpy.count() == 1; }, std::chrono::seconds(30)));
    ServerSelectViewModel list(w.services());
    list.dialogPlexSignIn(plexSpy[0][0].toString());
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/plex-sign-in?address=http%3A%2F%2Fplex.local%3A32400%2F"));
}

TEST_F(AddServerTest, DiscoveredServersAreOfferedUnlessSavedAndConnectOpensTheUserPicker)
{
    ASSERT_TRUE(runTask(w.servers->addServer(server.origin())));
    ServerSelectViewModel list(w.services());
    list.start();
    ASSERT_TRUE(waitUntil([&] { return list.savedServers().size() == 1; }));
    FakeJellyfin other("Attic");
    list.onDiscovered({QStringLiteral("x"), QStringLiteral("Same"), w.servers->servers().front().address, ServerType::jellyfin});
    list.onDiscovered({QStringLiteral("y"), QStringLiteral("Attic"), other.origin(), ServerType::jellyfin});
    list.onDiscovered({QStringLiteral("z"), QStringLiteral("Plex"), QStringLiteral("http://10.0.0.9:32400"), ServerType::plex});
    ASSERT_EQ(list.discoveredServers().size(), 2);
    list.connectToDiscovered(1);
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/plex-sign-in"));
    list.connectToDiscovered(0);
    EXPECT_TRUE(list.connecting());
    ASSERT_TRUE(waitUntil([&] { return w.lastLocation().startsWith(QLatin1String("/server?serverId=")); }));
    EXPECT_FALSE(list.connecting());

    // A long press removes a saved server.
    const QString id = w.servers->servers().front().id;
    EXPECT_EQ(list.removeConfirmation(id), QStringLiteral("Remove \"Den\" from your servers?"));
    list.removeServer(id);
    ASSERT_TRUE(waitUntil([&] { return !w.servers->getServer(id); }));
}

TEST_F(AddServerTest, AnUntrustedServerIsRetriedOnlyOnceTheUserAllowedIt)
{
    FakeHttpServer tls(testing::TestCertificates::get().selfSignedTls());
    bool allow = false;
    int asked = 0;
    SignInServices services = w.services();
    services.confirmAllowSelfSigned = [&](QString) -> QCoro::Task<bool> {
        ++asked;
        co_return allow;
    };
    AddServerDialogViewModel dialog(services);
    dialog.setAddress(QString::fromStdString(tls.url("", "localhost")));
    dialog.submit();
    ASSERT_TRUE(waitUntil([&] { return !dialog.connecting(); }, std::chrono::seconds(30)));
    ASSERT_EQ(dialog.failure(), QStringLiteral("untrusted"));
    ASSERT_TRUE(w.servers->lastFailure()->untrustedCertificateAddress);

    QSignalSpy attempts(w.servers.get(), &ServerRepository::additionState);
    dialog.retryUntrusted(); // declined
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(attempts.count(), 0);
    allow = true;
    dialog.retryUntrusted(); // allowed: the untrusted candidate is tried again
    ASSERT_TRUE(waitUntil([&] { return attempts.count() > 0; }));
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(waitUntil([&] { return !dialog.connecting(); }, std::chrono::seconds(30)));
    // Without the confirmation (the component kit's) nothing is retried.
    AddServerDialogViewModel bare(w.services());
    bare.retryUntrusted();
    EXPECT_FALSE(bare.connecting());
}

class ServerScreenTest : public ::testing::Test {
protected:
    ServerScreenTest()
    {
        Server s = SignInWorld::server(QStringLiteral("s1"), server.origin());
        s.name = QStringLiteral("Den");
        runTask(w.servers->saveServer(s));
    }
    std::unique_ptr<ServerScreenViewModel> load()
    {
        auto vm = std::make_unique<ServerScreenViewModel>(w.services(), QStringLiteral("s1"));
        vm->start();
        EXPECT_TRUE(waitUntil([&] { return !vm->loading() || !w.locations->empty(); }));
        return vm;
    }
    void storeAnn() { runTask(w.store->putUser(SignInWorld::user("s1", "u1", "Ann", "tok-ann"))); }
    QString nameOf(const ServerScreenViewModel& vm, int i) const { return vm.users()[i].toMap().value("name").toString(); }

    FakeJellyfin server;
    SignInWorld w;
};

TEST_F(ServerScreenTest, NoUsersAtAllGoesStraightToTheLogin)
{
    server.http.on("GET", "/Users/Public").respond(Response::json("[]"));
    auto vm = load();
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/login?serverId=s1&noUsers=true"));
}

TEST_F(ServerScreenTest, AStoredUserIsListedOnceFirstAndOpensTheStoredSession)
{
    storeAnn();
    auto vm = load();
    ASSERT_EQ(vm->mergedUsers().size(), 2u);
    EXPECT_EQ(nameOf(*vm, 0), QStringLiteral("Ann"));
    EXPECT_TRUE(vm->mergedUsers()[0].stored);
    EXPECT_TRUE(vm->mergedUsers()[0].hasPassword);
    EXPECT_FALSE(vm->mergedUsers()[1].stored);
    vm->chooseUser(0);
    ASSERT_TRUE(waitUntil([&] { return !w.locations->empty(); }));
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/home"));
    EXPECT_EQ(w.sessions->currentUserId(), QStringLiteral("u1"));
    EXPECT_EQ(server.hits("POST", "/Users/AuthenticateByName"), 0u);
}

TEST_F(ServerScreenTest, AlwaysAuthenticateSendsAStoredUserToTheLogin)
{
    storeAnn();
    runTask(w.preferences->set(AuthenticationPreferences::alwaysAuthenticate(), true));
    auto vm = load();
    vm->chooseUser(0);
    ASSERT_TRUE(waitUntil([&] { return !w.locations->empty(); }));
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/login?serverId=s1&username=Ann"));
    EXPECT_FALSE(w.sessions->currentUserId());
}

TEST_F(ServerScreenTest, APasswordlessUserSignsInWithAnEmptyPasswordOrFallsBackToTheLogin)
{
    server.http.on("POST", "/Users/AuthenticateByName").respond(Response::status(401));
    auto refused = load();
    ASSERT_EQ(refused->mergedUsers().size(), 2u);
    EXPECT_EQ(refused->users()[0].toMap().value("image").toString(), server.origin() + QStringLiteral("/Users/u1/Images/Primary?tag=t1"));
    refused->chooseUser(1);
    ASSERT_TRUE(waitUntil([&] { return !w.locations->empty(); }));
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/login?serverId=s1&username=Kid&hasPassword=false"));

    w.locations->clear();
    server.http.on("POST", "/Users/AuthenticateByName").handle([](const testing::RecordedRequest& r) {
        return r.body.find(R"("Pw":"")") != std::string::npos
                   ? Response::json(R"({"AccessToken":"tok-kid","User":{"Id":"u2","Name":"Kid","Policy":{}}})")
                   : Response::status(401);
    });
    auto vm = load();
    vm->chooseUser(1);
    ASSERT_TRUE(waitUntil([&] { return !w.locations->empty(); }));
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/home"));
    EXPECT_EQ(w.sessions->currentUserId(), QStringLiteral("u2"));
}

TEST_F(ServerScreenTest, ForgotPinOpensTheLoginWithResetAndAClosedDialogStaysOnThePicker)
{
    w.pins->withPin.insert(QStringLiteral("u2"));
    w.pins->answer = {false, true};
    auto vm = load();
    vm->chooseUser(1);
    ASSERT_TRUE(waitUntil([&] { return !w.locations->empty(); }));
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/login?serverId=s1&username=Kid&hasPassword=false&resetPin=1"));
    w.locations->clear();
    w.pins->answer = {false, false};
    ASSERT_TRUE(waitUntil([&] { return !vm->busy(); }));
    vm->chooseUser(1);
    ASSERT_TRUE(waitUntil([&] { return !vm->busy(); }));
    EXPECT_TRUE(w.locations->empty());
    EXPECT_EQ(w.pins->dialogs.size(), 2u);
}

TEST_F(ServerScreenTest, ASecondTapWhileTheFirstIsHandledIsDropped)
{
    storeAnn();
    auto vm = load();
    vm->chooseUser(0); // opens the stored session over the network
    vm->chooseUser(0);
    vm->chooseUser(1);
    ASSERT_TRUE(waitUntil([&] { return !w.locations->empty() && !vm->busy(); }));
    EXPECT_EQ(w.pins->asked, 1);
    EXPECT_EQ(*w.locations, std::vector<QString>{QStringLiteral("/home")});
}

TEST_F(ServerScreenTest, AnUnknownServerGoesBackToTheList)
{
    ServerScreenViewModel vm(w.services(), QStringLiteral("missing"));
    vm.start();
    ASSERT_TRUE(waitUntil([&] { return !w.locations->empty(); }));
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/server-select"));
}

} // namespace
} // namespace orvane

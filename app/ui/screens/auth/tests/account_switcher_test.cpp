// The account switcher over stored users of two loopback servers: what it lists, what it asks
// and where switching, adding and signing out lead.
#include "sign_in_test_support.h"

#include "app/ui/screens/auth/account_switcher_view_model.h"
#include "app/ui/components/image_cache_index.h"
#include "app/ui/components/image_cache_manager.h"
#include "app/util/artwork_credentials.h"
#include "app/util/bounded_image_file_service.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <QSignalSpy>

namespace orvane {
namespace {

using testing::FakeJellyfin;
using testing::runTask;
using testing::SignInWorld;
using testing::waitUntil;

class AccountSwitcherTest : public ::testing::Test {
protected:
    void storeAccounts()
    {
        Server den = SignInWorld::server(QStringLiteral("s1"), den_.origin());
        den.name = QStringLiteral("Den");
        Server attic = SignInWorld::server(QStringLiteral("s2"), attic_.origin(), ServerType::emby);
        attic.name = QStringLiteral("Attic");
        runTask(w.servers->saveServer(den));
        runTask(w.servers->saveServer(attic));
        PrivateUser ann = SignInWorld::user("s1", "u1", "Ann B", "tok-ann");
        ann.imageTag = QStringLiteral("img");
        runTask(w.store->putUser(ann));
        PrivateUser kid = SignInWorld::user("s2", "u2", "Kid", "");
        runTask(w.store->putUser(kid));
    }
    std::unique_ptr<AccountSwitcherViewModel> open()
    {
        auto vm = std::make_unique<AccountSwitcherViewModel>(w.services());
        vm->load();
        waitUntil([&] { return !vm->storedAccounts().empty(); }, std::chrono::milliseconds(500));
        return vm;
    }

    FakeJellyfin den_;
    FakeJellyfin attic_{"Attic"};
    SignInWorld w;
};

TEST_F(AccountSwitcherTest, WithoutUsersOnlyTheAddUserCardIsOffered)
{
    auto vm = open();
    EXPECT_TRUE(vm->accounts().isEmpty());
    EXPECT_EQ(vm->focusIndex(), -1);
    EXPECT_FALSE(vm->offerSignOutAll());
    QSignalSpy closed(vm.get(), &AccountSwitcherViewModel::closeRequested);
    vm->addUser();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/tarsel-login"));
}

TEST_F(AccountSwitcherTest, CardsCarryNameServerAvatarAndTheActiveMark)
{
    storeAccounts();
    ASSERT_TRUE(runTask(w.sessions->switchCurrentSession(QStringLiteral("s1"), QStringLiteral("u1"))));
    auto vm = open();
    ASSERT_EQ(vm->accounts().size(), 2);
    const QVariantMap ann = vm->accounts()[0].toMap();
    EXPECT_EQ(ann.value("subtitle").toString(), QStringLiteral("Den"));
    EXPECT_EQ(ann.value("avatar").toString(),
              den_.origin() + QStringLiteral("/Users/u1/Images/Primary?quality=90&maxHeight=180&tag=img"));
    EXPECT_TRUE(ann.value("active").toBool());
    EXPECT_FALSE(vm->accounts()[1].toMap().value("active").toBool());
    EXPECT_EQ(vm->accounts()[1].toMap().value("avatar").toString(), QString()); // no token, no picture
    EXPECT_TRUE(vm->offerSignOutAll());
    EXPECT_EQ(vm->focusIndex(), 0);

    // The active card only closes the dialog.
    QSignalSpy closed(vm.get(), &AccountSwitcherViewModel::closeRequested);
    w.locations->clear();
    vm->switchAccount(0);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(w.locations->empty());
}

TEST_F(AccountSwitcherTest, AvatarRequestsCarryTheirAccountsTokenAndTheAddressNone)
{
    storeAccounts();
    runTask(w.store->putUser(SignInWorld::user("s2", "u3", "Em", "tok-em")));
    // Like current servers: the picture only for a request with the account's authorization.
    const auto authorizedAvatar = [](FakeJellyfin& server, const std::string& userId, const std::string& expected) {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        server.http.on("GET", "/Users/" + userId + "/Images/Primary")
            .handle([png = png.toStdString(), expected](const testing::RecordedRequest& r) {
                const auto authorization = r.header("Authorization");
                return authorization && authorization->find(expected) != std::string::npos
                           ? testing::Response::bytes(png, "image/png")
                           : testing::Response::status(401);
            });
    };
    authorizedAvatar(den_, "u1", "Token=\"tok-ann\"");
    authorizedAvatar(attic_, "u3", "Token=\"tok-em\"");
    auto vm = open();
    QStringList avatars;
    for (const QVariant& account : vm->accounts())
        avatars << account.toMap().value(QStringLiteral("avatar")).toString();
    ASSERT_EQ(avatars.size(), 3);
    for (const QString& avatar : avatars) {
        EXPECT_FALSE(avatar.contains(QStringLiteral("tok"))) << avatar.toStdString();
        EXPECT_FALSE(avatar.contains(QStringLiteral("ApiKey")) || avatar.contains(QStringLiteral("api_key")));
    }
    const QString annAvatar = den_.origin() + QStringLiteral("/Users/u1/Images/Primary?quality=90&maxHeight=180&tag=img");
    const QString emAvatar = attic_.origin() + QStringLiteral("/Users/u3/Images/Primary?quality=90&maxHeight=180");
    ASSERT_TRUE(avatars.contains(annAvatar));
    ASSERT_TRUE(avatars.contains(emAvatar));

    // The artwork loader over the real HTTP stack.
    QTemporaryDir folder;
    QNetworkAccessManager network;
    BoundedImageFileService files(&network);
    ImageCacheIndex index(folder.path());
    ImageCacheManager manager(ImageDiskCacheConfig{}, files, index);
    EXPECT_TRUE(QFileInfo::exists(runTask(manager.getSingleFile(annAvatar))));
    EXPECT_TRUE(QFileInfo::exists(runTask(manager.getSingleFile(emAvatar))));
    const auto sent = [](FakeJellyfin& server, const std::string& path) {
        return server.requestsTo(path).back().header("Authorization").value_or("");
    };
    EXPECT_EQ(sent(den_, "/Users/u1/Images/Primary").rfind("MediaBrowser ", 0), 0u);
    EXPECT_EQ(sent(attic_, "/Users/u3/Images/Primary").rfind("Emby ", 0), 0u);

    // The signed-in session's authorization does not replace another account's on its server.
    ASSERT_TRUE(runTask(w.sessions->switchCurrentSession(QStringLiteral("s1"), QStringLiteral("u1"))));
    runTask(w.store->putUser(SignInWorld::user("s1", "u4", "Bob", "tok-bob")));
    vm->load();
    ASSERT_TRUE(waitUntil([&] { return vm->storedAccounts().size() == 4; }));
    QHash<QString, QString> bob;
    addArtworkCredentials(den_.origin() + QStringLiteral("/Users/u4/Images/Primary?quality=90&maxHeight=180"), bob);
    EXPECT_TRUE(bob.value(QStringLiteral("Authorization")).contains(QStringLiteral("Token=\"tok-bob\"")));
    runTask(w.sessions->destroyCurrentSession());

    // Once the dialog is gone its accounts' tokens go with no request.
    vm.reset();
    QHash<QString, QString> headers;
    addArtworkCredentials(emAvatar, headers);
    EXPECT_TRUE(headers.isEmpty());
}

TEST_F(AccountSwitcherTest, APinIsAskedFirstAndItsForgotActionOpensTheResetSignIn)
{
    storeAccounts();
    w.pins->withPin.insert(QStringLiteral("u1"));
    w.pins->answer = {false, false};
    auto vm = open();
    vm->switchAccount(0);
    ASSERT_TRUE(waitUntil([&] { return !vm->busy(); }));
    EXPECT_EQ(w.pins->dialogs.size(), 1u);
    EXPECT_FALSE(w.sessions->currentUserId()); // cancelled: nothing changed
    EXPECT_TRUE(w.locations->empty());

    w.pins->answer = {false, true};
    vm->switchAccount(0);
    ASSERT_TRUE(waitUntil([&] { return !w.locations->empty(); }));
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/login?serverId=s1&username=Ann%20B&resetPin=1"));
}

TEST_F(AccountSwitcherTest, ASwitchRestartsAtTheStartUpRoute)
{
    storeAccounts();
    auto vm = open();
    vm->switchAccount(0);
    EXPECT_TRUE(vm->busy());
    vm->signOutCurrent(); // ignored while busy
    ASSERT_TRUE(waitUntil([&] { return !w.locations->empty(); }));
    EXPECT_EQ(*w.locations, std::vector<QString>{QStringLiteral("/?bootstrap=1")});
    EXPECT_EQ(w.sessions->currentUserId(), QStringLiteral("u1"));
}

TEST_F(AccountSwitcherTest, SignOutOfAllUsersForgetsEveryServer)
{
    storeAccounts();
    ASSERT_TRUE(runTask(w.sessions->switchCurrentSession(QStringLiteral("s1"), QStringLiteral("u1"))));
    auto vm = open();
    vm->signOutAll();
    ASSERT_TRUE(waitUntil([&] { return !w.locations->empty(); }));
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/tarsel-login"));
    EXPECT_TRUE(w.servers->servers().empty());
    EXPECT_FALSE(w.sessions->currentUserId());
}

} // namespace
} // namespace orvane

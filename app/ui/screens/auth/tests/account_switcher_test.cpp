// The account switcher over stored users of two loopback servers: what it lists, what it asks
// and where switching, adding and signing out lead.
#include "sign_in_test_support.h"

#include "app/ui/screens/auth/account_switcher_view_model.h"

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
              den_.origin() + QStringLiteral("/Users/u1/Images/Primary?quality=90&maxHeight=180&ApiKey=tok-ann&tag=img"));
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

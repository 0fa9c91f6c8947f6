// The start-up sequence on a virtual clock: when it restores, when it asks for the PIN, how long
// it waits for the intro and the network, and where it goes.
#include "sign_in_test_support.h"

#include "app/ui/screens/auth/startup_view_model.h"

#include <clock/virtual_clock.h>

#include <QCoreApplication>
#include <QSignalSpy>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::FakeJellyfin;
using testing::runTask;
using testing::SignInWorld;
using testing::VirtualClock;
using testing::waitUntil;

class StartupViewModelTest : public ::testing::Test {
protected:
    // Lets the sequence's non-timed steps (store reads, HTTP) run.
    static void settle()
    {
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
    }
    // Advances the clock in 10 ms steps, letting the event loop run between them, until the
    // sequence navigates or `limit` of virtual time has passed; answers the virtual time then.
    Clock::Duration runUntilNavigation(Clock::Duration limit)
    {
        const auto start = clock.elapsed();
        settle();
        while (w.locations->empty() && clock.elapsed() - start < limit) {
            clock.advance(10ms);
            settle();
        }
        return clock.elapsed();
    }
    void storeRestorableSession()
    {
        w.addServerAndUser(server.origin(), QStringLiteral("Ann"), QStringLiteral("tok"));
        runTask(w.authPreferences->setLastServerId(QStringLiteral("s1")));
        runTask(w.authPreferences->setLastUserId(QStringLiteral("u1")));
    }
    std::unique_ptr<StartupViewModel> make(bool bootstrap = false)
    {
        StartupViewModel::Network network;
        network.isOnline = [this] {
            if (!networkAsked)
                networkAsked = clock.elapsed();
            return online;
        };
        return std::make_unique<StartupViewModel>(w.services(), bootstrap, network);
    }

    VirtualClock clock;
    FakeJellyfin server;
    SignInWorld w{&clock};
    bool online = true;
    std::optional<Clock::Duration> networkAsked; // when the network wait began
};

TEST_F(StartupViewModelTest, EarliestNavigationIsThreePointOneSecondsAfterTheLogoWait)
{
    // Logos loaded at once: 2.5 s of intro and 0.6 s of pause.
    auto vm = make();
    vm->start();
    vm->logosLoaded();
    settle();
    clock.advance(3099ms);
    settle();
    EXPECT_TRUE(w.locations->empty());
    EXPECT_FALSE(vm->loadingBarVisible());
    clock.advance(1ms);
    settle();
    EXPECT_EQ(*w.locations, std::vector<QString>{QStringLiteral("/tarsel-login")});
    EXPECT_TRUE(vm->loadingBarVisible());

    // Logos that never report: their 2 s wait comes first.
    w.locations->clear();
    auto late = make();
    const auto begin = clock.elapsed();
    late->start();
    EXPECT_EQ(runUntilNavigation(10s) - begin, 5100ms);
}

TEST_F(StartupViewModelTest, AlwaysAuthenticateAndAPinOnTheAutoLoginUserSkipTheRestore)
{
    storeRestorableSession();
    runTask(w.preferences->set(AuthenticationPreferences::alwaysAuthenticate(), true));
    auto vm = make();
    vm->start();
    vm->logosLoaded();
    runUntilNavigation(10s);
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/tarsel-login"));
    EXPECT_FALSE(w.sessions->currentUserId());

    runTask(w.preferences->set(AuthenticationPreferences::alwaysAuthenticate(), false));
    w.pins->withPin.insert(QStringLiteral("u1"));
    w.locations->clear();
    auto pinned = make();
    pinned->start();
    pinned->logosLoaded();
    runUntilNavigation(10s);
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/tarsel-login"));
    EXPECT_FALSE(w.sessions->currentUserId());
    EXPECT_TRUE(w.pins->dialogs.empty());
    EXPECT_EQ(server.hits("GET", "/Users/Me"), 0u);
}

TEST_F(StartupViewModelTest, ARefusedPinClosesTheRestoredSessionButKeepsTheAccount)
{
    // The user's PIN turns up only after the restore began (set from another device meanwhile),
    // so the PIN is asked of the restored session.
    for (const bool forgot : {false, true}) {
        SCOPED_TRACE(forgot ? "forgot PIN" : "refused");
        storeRestorableSession();
        w.pins->withPin.clear();
        w.pins->dialogs.clear();
        w.pins->answer = {false, forgot};
        w.locations->clear();
        const int askedBefore = w.pins->asked;
        auto vm = make();
        vm->start();
        vm->logosLoaded();
        ASSERT_TRUE(waitUntil([&] { return w.pins->asked > askedBefore; }));
        w.pins->withPin.insert(QStringLiteral("u1"));
        runUntilNavigation(20s);
        EXPECT_EQ(w.pins->dialogs, std::vector<QString>{QStringLiteral("u1")});
        EXPECT_EQ(w.lastLocation(), QStringLiteral("/tarsel-login"));
        EXPECT_FALSE(w.sessions->currentUserId()) << "the session must not stay open without the PIN";
        EXPECT_FALSE(w.clients->getClientIfExists(QStringLiteral("s1")));
        EXPECT_EQ(server.hits("POST", "/Sessions/Logout"), 0u);
        EXPECT_TRUE(w.store->getUser(QStringLiteral("s1"), QStringLiteral("u1")));
        EXPECT_EQ(w.authPreferences->savedLastUserId(), QStringLiteral("u1"));
    }
}

TEST_F(StartupViewModelTest, ARestoredSessionGoesHomeAndConsumesTheKeychainFlagSilently)
{
    storeRestorableSession();
    w.credentials->markSecureStorageUnavailable();
    auto vm = make();
    vm->start();
    vm->logosLoaded();
    runUntilNavigation(20s);
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/home"));
    EXPECT_EQ(w.sessions->currentUserId(), QStringLiteral("u1"));
    EXPECT_FALSE(vm->secureStorageWarning());
    EXPECT_FALSE(w.credentials->consumeSecureStorageUnavailable()); // consumed
}

TEST_F(StartupViewModelTest, WithoutASessionTheKeychainWarningHoldsTheWayOnUntilClosed)
{
    w.credentials->markSecureStorageUnavailable();
    auto vm = make();
    vm->start();
    vm->logosLoaded();
    runUntilNavigation(10s);
    EXPECT_TRUE(vm->secureStorageWarning());
    EXPECT_TRUE(w.locations->empty());
    vm->closeSecureStorageWarning();
    settle();
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/tarsel-login"));
}

TEST_F(StartupViewModelTest, BootstrapWithAnActiveSessionNeitherRestoresNorAsksForThePin)
{
    storeRestorableSession();
    ASSERT_TRUE(runTask(w.sessions->switchCurrentSession(QStringLiteral("s1"), QStringLiteral("u1"))));
    w.pins->withPin.insert(QStringLiteral("u1"));
    QSignalSpy states(w.sessions.get(), &SessionRepository::stateChanged);
    auto vm = make(true);
    vm->start();
    vm->logosLoaded();
    runUntilNavigation(10s);
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/home"));
    EXPECT_TRUE(w.pins->dialogs.empty());
    for (const auto& state : states)
        EXPECT_NE(state[0].value<SessionState>(), SessionState::restoring);
}

TEST_F(StartupViewModelTest, OfflineTheNetworkWaitEndsAfterFiveSeconds)
{
    storeRestorableSession();
    online = false;
    auto vm = make();
    vm->start();
    vm->logosLoaded();
    // The restore runs on the server; the wait for the network starts once it is done.
    const auto navigated = runUntilNavigation(30s);
    ASSERT_TRUE(networkAsked);
    const auto restored = *networkAsked;
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/home"));
    EXPECT_GE(navigated - restored, 4990ms);
    EXPECT_LE(navigated - restored, 5020ms);
    EXPECT_GT(navigated, 3100ms);

    // Coming online ends the wait at once.
    w.locations->clear();
    auto again = make(true);
    const auto begin = clock.elapsed();
    again->start();
    again->logosLoaded();
    settle();
    clock.advance(3100ms);
    settle();
    EXPECT_TRUE(w.locations->empty());
    online = true;
    again->networkCameOnline();
    settle();
    EXPECT_EQ(w.lastLocation(), QStringLiteral("/home"));
    EXPECT_LT(clock.elapsed() - begin, 3200ms);
}

TEST_F(StartupViewModelTest, AScreenGoneBeforeTheIntroEndsNeverNavigates)
{
    auto vm = make();
    vm->start();
    vm->logosLoaded();
    settle();
    clock.advance(1000ms);
    vm.reset();
    clock.advance(5000ms);
    settle();
    EXPECT_TRUE(w.locations->empty());
}

} // namespace
} // namespace orvane

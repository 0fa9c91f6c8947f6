#include "router_fixture.h"

#include "app/router/play_launcher.h"

#include <clock/virtual_clock.h>

#include <orvane/testing/wait_until.h>

#include <QSignalSpy>

namespace orvane {
namespace {

struct FakePlayback : PlaybackLaunchControl {
    testing::FakeSession* session = nullptr;
    bool isPreparing = false;
    bool started = false;
    bool externalHandoff = false;
    QStringList calls;

    void beginPlaybackPreparation() override { calls << QStringLiteral("begin"); isPreparing = true; }
    void cancelPlaybackPreparation() override { calls << QStringLiteral("cancel"); isPreparing = false; }
    void skipExternalRoutingOnce() override { session->skipExternalOnce = true; }
    bool consumeSkipExternalRoutingOnce() override { return std::exchange(session->skipExternalOnce, false); }
    bool preparing() const override { return isPreparing; }
    bool playbackStarted() const override { return started; }
    bool consumePendingExternalHandoff() override { return std::exchange(externalHandoff, false); }
    QCoro::Task<void> stop(bool userInitiated) override
    {
        calls << QStringLiteral("stop %1").arg(userInitiated);
        started = false;
        co_return;
    }
};

class PlayLauncherTest : public testing::RouterFixture {
protected:
    testing::VirtualClock clock;
    FakePlayback playback;
    std::unique_ptr<PlayLauncher> launcher;

    void SetUp() override
    {
        RouterFixture::SetUp();
        signIn();
        fake.externalPolicy = true; // the launcher's own push must still reach the video player
        playback.session = &fake;
        launcher = std::make_unique<PlayLauncher>(*router, playback);
        launcher->setEndOfFrame([]() -> QCoro::Task<void> { co_return; });
        router->go(QStringLiteral("/item/x"));
    }

    // Starts a launch; the result lands in `out` when it completes.
    void launch(const QString& route, PlayLauncher::Start start, std::optional<bool>& out)
    {
        [](PlayLauncher* l, QString r, PlayLauncher::Start s, std::optional<bool>* o) -> QCoro::Task<void> {
            *o = co_await l->launchPlayerWhilePreparing(r, std::move(s));
        }(launcher.get(), route, std::move(start), &out);
    }

    // A start action that works for a second of virtual time, then starts playback.
    PlayLauncher::Start slowStart(bool ok = true)
    {
        return [this, ok](std::shared_ptr<PlaybackLaunchSession> session) -> QCoro::Task<bool> {
            co_await sleep(clock, std::chrono::seconds(1));
            try {
                ensureLaunchStillWanted(session);
            } catch (const PlaybackStartupRecoveryAbortedException&) {
                co_return false; // the start chain's own answer to an abandoned launch
            }
            co_return co_await session->runIfActive<bool>([this, ok]() -> QCoro::Task<bool> {
                playback.started = ok;
                playback.isPreparing = !ok;
                co_return ok;
            });
        };
    }
};

TEST_F(PlayLauncherTest, OpensThePlayerAtOnceAndAnswersWhenItCloses)
{
    std::optional<bool> result;
    launch(QStringLiteral("/player/video"), slowStart(), result);
    EXPECT_EQ(router->currentPath(), QStringLiteral("/player/video")); // not diverted to the external player
    EXPECT_FALSE(fake.skipExternalOnce);
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(result);
    router->pop();
    ASSERT_TRUE(testing::waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_FALSE(launcher->activeLaunch());
}

TEST_F(PlayLauncherTest, SecondPressWhileThePlayerShowsIsRefused)
{
    std::optional<bool> first, second;
    launch(QStringLiteral("/player/video"), slowStart(), first);
    launch(QStringLiteral("/player/video"), slowStart(), second);
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second);
    EXPECT_EQ(router->pages().size(), 2u);
    clock.advance(std::chrono::seconds(1));
    router->pop();
    ASSERT_TRUE(testing::waitUntil([&] { return first.has_value(); }));
    EXPECT_EQ(first, true);
}

TEST_F(PlayLauncherTest, ClosingThePlayerDuringTheStartStopsTheLaunch)
{
    std::optional<bool> result;
    launch(QStringLiteral("/player/video"), slowStart(), result);
    router->pop(); // the user closes the player while the start prepares
    EXPECT_TRUE(playback.calls.contains(QStringLiteral("cancel")));
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(testing::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, false);
    EXPECT_FALSE(playback.started);
    EXPECT_EQ(router->currentPath(), QStringLiteral("/item/x"));
}

TEST_F(PlayLauncherTest, PlaybackStartedForAnAbandonedLaunchIsStopped)
{
    std::optional<bool> result;
    launch(QStringLiteral("/player/video"), [this](std::shared_ptr<PlaybackLaunchSession>) -> QCoro::Task<bool> {
        playback.started = true; // playItems began
        co_await sleep(clock, std::chrono::seconds(1));
        co_return true;
    }, result);
    router->pop();
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(testing::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, false);
    EXPECT_TRUE(playback.calls.contains(QStringLiteral("stop 1")));
}

TEST_F(PlayLauncherTest, SuccessWithoutPlaybackClosesThePlayerWithAWarning)
{
    QSignalSpy warnings(launcher.get(), &PlayLauncher::warning);
    std::optional<bool> result;
    launch(QStringLiteral("/player/video"), [](std::shared_ptr<PlaybackLaunchSession>) -> QCoro::Task<bool> {
        co_return true;
    }, result);
    EXPECT_EQ(result, false);
    EXPECT_EQ(warnings.count(), 1);
    EXPECT_EQ(router->currentPath(), QStringLiteral("/item/x"));
    EXPECT_FALSE(playback.calls.contains(QStringLiteral("stop 1")));
}

TEST_F(PlayLauncherTest, OtherRoutesOpenOnlyAfterASuccessfulStart)
{
    std::optional<bool> result;
    launch(QStringLiteral("/player/audio"), [](std::shared_ptr<PlaybackLaunchSession> s) -> QCoro::Task<bool> {
        EXPECT_FALSE(s);
        co_return false;
    }, result);
    EXPECT_EQ(result, false);
    EXPECT_EQ(router->currentPath(), QStringLiteral("/item/x"));
    result.reset();
    launch(QStringLiteral("/player/audio"), [](std::shared_ptr<PlaybackLaunchSession>) -> QCoro::Task<bool> {
        co_return true;
    }, result);
    EXPECT_EQ(router->currentPath(), QStringLiteral("/player/audio"));
    router->pop();
    ASSERT_TRUE(testing::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, true);
}

} // namespace
} // namespace orvane

#include "app/background/background_entry_points.h"

#include "app/di/service_locator.h"
#include "app/platform/secure_storage.h"

#include <server_core/api/media_server_client.h>
#include <server_core/client/media_server_client_factory.h>

#include <orvane/testing/memory_secret_store.h>
#include <orvane/testing/run_task.h>
#include <toolkit/method_channel.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::testing::runTask;

namespace {

class BackgroundTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    BinaryMessenger messenger;
    ServiceLocator locator;
    QStringList console;
    std::vector<std::pair<QString, ChannelValue>> calls;
    std::unique_ptr<MethodChannel> host;

    void hostAnswers(const char* channel)
    {
        host = std::make_unique<MethodChannel>(QString::fromLatin1(channel), &messenger);
        host->setMethodCallHandler([this](const MethodCall& call, MethodResultReply reply) {
            calls.emplace_back(call.method, call.arguments);
            if (call.method == QStringLiteral("getBudget"))
                reply.success(ChannelValue(qint64(30)));
            else
                reply.success();
        });
    }

    BackgroundRun run()
    {
        BackgroundRun r;
        r.locator = &locator;
        r.messenger = &messenger;
        r.dependencies.preferencesFile = dir.path() + QStringLiteral("/p.json");
        r.dependencies.secrets = std::make_shared<orvane::testing::MemorySecretStore>();
        r.console = [this](const QString& line) { console.append(line); };
        return r;
    }

    ChannelValue completion(bool ok, bool permanent)
    {
        return ChannelMap{{"ok", ok}, {"permanent", permanent}};
    }
};

TEST_F(BackgroundTest, AutoDownloadWithoutAStoredSignInEndsPermanently)
{
    hostAnswers(kAutoDownloadChannel);
    runTask(autoDownloadBackgroundMain(run()));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, QStringLiteral("getBudget"));
    EXPECT_EQ(calls[1], std::make_pair(QStringLiteral("backgroundComplete"), completion(false, true)));
    ASSERT_EQ(console.size(), 1);
    EXPECT_TRUE(console[0].startsWith(QStringLiteral("[AutoDownload] background: no session ("))) << console[0].toStdString();
    EXPECT_TRUE(locator.isRegistered<DeviceInfo>()); // the reduced service set
}

TEST_F(BackgroundTest, AutoDownloadWithASessionRunsTheCheckAsABackgroundSwitch)
{
    hostAnswers(kAutoDownloadChannel);
    auto r = run();
    std::shared_ptr<MediaServerClient> restored;
    r.restoreSession = [&](ServiceLocator& l, bool orThrow, bool ignoreAutoLogin) -> QCoro::Task<std::shared_ptr<MediaServerClient>> {
        EXPECT_TRUE(orThrow);
        EXPECT_TRUE(ignoreAutoLogin);
        restored = l.get<MediaServerClientFactory>().getClient(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("s"),
                                                               ServerType::emby);
        std::shared_ptr<MediaServerClient> copy = restored; // co_return may move from what it names
        co_return copy;
    };
    runTask(autoDownloadBackgroundMain(r));
    EXPECT_EQ(locator.getShared<MediaServerClient>(), restored);
    EXPECT_EQ(calls.back(), std::make_pair(QStringLiteral("backgroundComplete"), completion(true, false)));
    EXPECT_EQ(console, QStringList{QStringLiteral("[AutoDownload] background check finished, ok=true")});
}

TEST_F(BackgroundTest, AHostWithoutTheChannelStillGetsNoErrorAndTheRunEnds)
{
    EXPECT_NO_THROW(runTask(autoDownloadBackgroundMain(run())));
    EXPECT_NO_THROW(runTask(watchNextBackgroundMain(run())));
}

TEST_F(BackgroundTest, WatchNextWithoutASessionEndsPermanently)
{
    hostAnswers(kWatchNextChannel);
    runTask(watchNextBackgroundMain(run()));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(QStringLiteral("backgroundComplete"), completion(false, true)));
}

TEST_F(BackgroundTest, ForegroundServicesAreReused)
{
    hostAnswers(kWatchNextChannel);
    runTask(configureDependencies(locator, run().dependencies));
    const auto before = locator.registrationLog();
    runTask(watchNextBackgroundMain(run()));
    EXPECT_EQ(locator.registrationLog(), before);
}

} // namespace

#include "app/startup/platform_facades.h"

#include <orvane/testing/run_task.h>
#include <toolkit/method_channel.h>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::testing::runTask;

namespace {

TEST(PlatformFacadesTest, WithoutAHandlerTheyAnswerNothingAndDoNotFail)
{
    BinaryMessenger messenger;
    DeviceStorage storage(&messenger);
    BackgroundRefresh refresh(&messenger);
    EXPECT_EQ(runTask(storage.freeBytes(QStringLiteral("/data"))), std::nullopt);
    EXPECT_NO_THROW(runTask(refresh.configure(true, true)));
    EXPECT_EQ(runTask(refresh.refreshStatus()), QStringLiteral("unknown"));
}

TEST(PlatformFacadesTest, AnswersAndPlatformErrors)
{
    BinaryMessenger messenger;
    MethodChannel storageHost(QString::fromLatin1(DeviceStorage::kChannel), &messenger);
    std::vector<ChannelValue> seen;
    storageHost.setMethodCallHandler([&](const MethodCall& call, MethodResultReply reply) {
        seen.push_back(call.arguments);
        if (call.argument("path").toString() == QStringLiteral("/bad"))
            reply.error(QStringLiteral("io"), QStringLiteral("no volume"));
        else
            reply.success(ChannelValue(qint64(123456789)));
    });
    MethodChannel refreshHost(QString::fromLatin1(BackgroundRefresh::kChannel), &messenger);
    refreshHost.setMethodCallHandler([&](const MethodCall& call, MethodResultReply reply) {
        seen.push_back(call.arguments);
        reply.error(QStringLiteral("denied"), QStringLiteral("no"));
    });
    DeviceStorage storage(&messenger);
    BackgroundRefresh refresh(&messenger);
    EXPECT_EQ(runTask(storage.freeBytes(QStringLiteral("/data"))), 123456789);
    EXPECT_EQ(runTask(storage.freeBytes(QStringLiteral("/bad"))), std::nullopt);
    EXPECT_THROW(runTask(refresh.configure(true, false)), PlatformChannelError);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], ChannelValue(ChannelMap{{"path", "/data"}}));
    EXPECT_EQ(seen[2], ChannelValue(ChannelMap{{"enabled", true}, {"wifiOnly", false}}));
}

TEST(PlatformFacadesTest, AutoPipOwnerRules)
{
    PipService pip;
    QObject a, b;
    runTask(pip.enableAutoPiP(true, &a));
    runTask(pip.enableAutoPiP(false, &b));
    EXPECT_EQ(pip.owner(), &a); // B cannot switch off what A switched on
    runTask(pip.enableAutoPiP(false, &a));
    EXPECT_EQ(pip.owner(), nullptr);
    runTask(pip.enableAutoPiP(true, &b));
    runTask(pip.enableAutoPiP(false));
    EXPECT_EQ(pip.owner(), nullptr);
}

} // namespace

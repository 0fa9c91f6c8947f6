#include "app/startup/capability_probes.h"
#include "app/startup/platform_detection.h"

#include "app/preference/preference_platform.h"

#include <jellyfin_preference/store/preference_store.h>
#include <orvane/testing/run_task.h>
#include <toolkit/method_channel.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::testing::runTask;

namespace {

class CapabilityTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    BinaryMessenger messenger;
    std::unique_ptr<MethodChannel> engine;
    int calls = 0;

    void SetUp() override { PlatformDetection::resetForTesting(); }
    void TearDown() override
    {
        PlatformDetection::resetForTesting();
        setProcessFormFactor({});
    }

    // The host's side of the engine control channel, answering with `answer`.
    void engineAnswers(std::function<void(MethodResultReply)> answer)
    {
        engine = std::make_unique<MethodChannel>(QString::fromLatin1(kEngineControlChannel), &messenger);
        engine->setMethodCallHandler([this, answer](const MethodCall& call, MethodResultReply reply) {
            ++calls;
            EXPECT_EQ(call.method, QStringLiteral("getCapabilities"));
            EXPECT_TRUE(call.arguments.isNull());
            answer(reply);
        });
    }
    void engineSilent() { engine.reset(); }

    void detect(CapabilityCache& cache, const QString& mark)
    {
        const EngineCapabilityQuery query{&messenger, &cache, mark};
        runTask(detectAndSetEngineCapabilities(query));
    }
};

TEST_F(CapabilityTest, EngineAnswerThenCacheForTheSameOsThenFallback)
{
    CapabilityCache cache(dir.path() + QStringLiteral("/caps"));
    engineAnswers([](MethodResultReply reply) {
        reply.success(ChannelMap{{"supportsHevc", "TRUE "}, {"hevcMainLevel", "153"}, {"supportsAv1", false},
                                 {"supportsDvP7", 1}, {"maxResolutionHevc", ChannelMap{{"width", 3840.0}, {"height", "2160"}}},
                                 {"deviceModel", "  AFTKA "}});
    });
    detect(cache, QStringLiteral("Debian 12 6.1"));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(PlatformDetection::supportsHevc());
    EXPECT_EQ(PlatformDetection::hevcMainLevel(), 153);
    EXPECT_FALSE(PlatformDetection::supportsAv1());
    EXPECT_TRUE(PlatformDetection::supportsDvP7());
    EXPECT_FALSE(PlatformDetection::supportsDvP5()); // absent key
    EXPECT_EQ(PlatformDetection::maxResolutionHevcWidth(), 3840);
    EXPECT_EQ(PlatformDetection::maxResolutionHevcHeight(), 2160);
    EXPECT_EQ(PlatformDetection::capabilityString(), QStringLiteral("AFTKA"));

    // The engine does not answer: the map cached under the same operating system is used.
    PlatformDetection::resetForTesting();
    engineSilent();
    detect(cache, QStringLiteral("Debian 12 6.1"));
    EXPECT_EQ(PlatformDetection::hevcMainLevel(), 153);
    EXPECT_FALSE(PlatformDetection::supportsAv1());

    // The engine fails: the same.
    PlatformDetection::resetForTesting();
    engineAnswers([](MethodResultReply reply) { reply.error(QStringLiteral("engine_unavailable")); });
    detect(cache, QStringLiteral("Debian 12 6.1"));
    EXPECT_EQ(PlatformDetection::hevcMainLevel(), 153);

    // After an operating-system update the cached answer no longer counts: the fixed map.
    PlatformDetection::resetForTesting();
    engineSilent();
    detect(cache, QStringLiteral("Debian 13 6.12"));
    EXPECT_EQ(PlatformDetection::mediaCodecCapabilities(), fallbackCodecCapabilities());
    EXPECT_TRUE(PlatformDetection::supportsAv1());
    EXPECT_EQ(PlatformDetection::hevcMainLevel(), 153);
    EXPECT_EQ(PlatformDetection::maxResolutionAv1Width(), 1920);
    EXPECT_FALSE(PlatformDetection::supportsHevcHdr10Plus());
    EXPECT_FALSE(PlatformDetection::capabilityString().has_value());
}

TEST_F(CapabilityTest, AnAnswerThatIsNoMapFallsBack)
{
    CapabilityCache cache(dir.path() + QStringLiteral("/caps"));
    engineAnswers([](MethodResultReply reply) { reply.success(ChannelList{1, 2}); });
    detect(cache, QStringLiteral("os"));
    EXPECT_EQ(PlatformDetection::mediaCodecCapabilities(), fallbackCodecCapabilities());
    EXPECT_FALSE(cache.read(QString::fromLatin1(kVideoCapabilityCacheKey)).has_value());
}

TEST_F(CapabilityTest, CacheFilesArePrivate)
{
    CapabilityCache cache(dir.path() + QStringLiteral("/caps"));
    ASSERT_TRUE(cache.write(QStringLiteral("k"), QVariantMap{{QStringLiteral("a"), 1}}, QStringLiteral("m")));
    const QFileInfo file(dir.path() + QStringLiteral("/caps/k.json"));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_EQ(cache.read(QStringLiteral("k"), QStringLiteral("m"))->value(QStringLiteral("a")).toInt(), 1);
    EXPECT_FALSE(cache.read(QStringLiteral("k"), QStringLiteral("other")).has_value());
    EXPECT_TRUE(cache.read(QStringLiteral("k")).has_value()); // no mark asked: any
}

TEST_F(CapabilityTest, AudioCapabilitiesAreSeededFromTheirCacheWithoutAnOsCheck)
{
    CapabilityCache cache(dir.path() + QStringLiteral("/caps"));
    cache.write(QString::fromLatin1(kAudioCapabilityCacheKey), QVariantMap{{QStringLiteral("maxChannels"), 8}},
                QStringLiteral("older os"));
    seedCapabilitiesFromCache(cache);
    EXPECT_TRUE(PlatformDetection::hasAudioCapabilities());
}

TEST_F(CapabilityTest, LayoutOverrideFromThePreferences)
{
    struct Case {
        std::optional<QString> stored;
        bool tv, mobile, desktop, offline;
    };
    const Case cases[] = {
        {QStringLiteral("phone"), false, true, false, true},
        {QStringLiteral("tv"), true, false, false, false},
        {QStringLiteral("desktop"), false, false, true, true},
        {QStringLiteral("sofa"), false, false, true, true}, // names no layout: automatic
        {std::nullopt, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<none>")).toStdString());
        QTemporaryDir folder;
        const QString file = folder.path() + QStringLiteral("/p.json");
        {
            PreferenceStore store(file);
            runTask(store.init());
            if (c.stored)
                store.setString(QStringLiteral("pref_interface_layout"), *c.stored);
            runTask(store.flushPendingWrites());
        }
        runTask(applyInterfaceLayoutOverride(file));
        EXPECT_EQ(PlatformDetection::isTV(), c.tv);
        EXPECT_EQ(PlatformDetection::useMobileUi(), c.mobile);
        EXPECT_EQ(PlatformDetection::useDesktopUi(), c.desktop);
        EXPECT_EQ(PlatformDetection::supportsOfflineDownloads(), c.offline);
        EXPECT_EQ(processFormFactor().tv, c.tv);
        EXPECT_EQ(processFormFactor().phone, c.mobile);
    }
}

TEST_F(CapabilityTest, PerformanceModeDecidesTheTier)
{
    QTemporaryDir folder;
    const QString file = folder.path() + QStringLiteral("/p.json");
    runTask(readPerformanceModeOverride(file));
    EXPECT_EQ(PlatformDetection::resolvedTier(), DevicePerformanceTier::standard);
    {
        PreferenceStore store(file);
        runTask(store.init());
        store.setString(QStringLiteral("pref_performance_mode"), QStringLiteral("reduced"));
        runTask(store.flushPendingWrites());
    }
    runTask(readPerformanceModeOverride(file));
    EXPECT_EQ(PlatformDetection::resolvedTier(), DevicePerformanceTier::reduced);
}

TEST_F(CapabilityTest, LenientReadsAndDisplayTypes)
{
    PlatformDetection::setMediaCodecCapabilities(QVariantMap{
        {QStringLiteral("maxResolutionAvc"), 3840},
        {QStringLiteral("maxResolutionAv1"), QVariantMap{{QStringLiteral("width"), QStringLiteral("4k")}}},
        {QStringLiteral("deviceModel"), QStringLiteral("NULL")},
        {QStringLiteral("supportsVc1"), QStringLiteral("yes")},
        {QStringLiteral("avcMainLevel"), 51.9},
    });
    EXPECT_EQ(PlatformDetection::maxResolutionAvcWidth(), 0);
    EXPECT_EQ(PlatformDetection::maxResolutionAv1Width(), 0);
    EXPECT_FALSE(PlatformDetection::capabilityString().has_value());
    EXPECT_FALSE(PlatformDetection::supportsVc1());
    EXPECT_EQ(PlatformDetection::avcMainLevel(), 51);

    EXPECT_FALSE(PlatformDetection::displayHdrTypesProbed());
    PlatformDetection::setDisplayHdrTypes({QStringLiteral("  hdr10 "), QString(), QStringLiteral("HDR10")});
    EXPECT_EQ(PlatformDetection::displayHdrTypesSnapshot(), QStringList{QStringLiteral("HDR10")});
    EXPECT_TRUE(PlatformDetection::supportsHdr10());
    EXPECT_FALSE(PlatformDetection::supportsDolbyVision());
    EXPECT_TRUE(PlatformDetection::displayHdrTypesProbed());
    EXPECT_EQ(PlatformDetection::osMajor(), PlatformDetection::osMajor());
}

} // namespace

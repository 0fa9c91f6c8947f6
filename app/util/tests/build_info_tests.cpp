#include "app/util/build_info.h"

#include <QSysInfo>
#include <gtest/gtest.h>

using namespace orvane;

TEST(BuildInfo, BetaManifestSection)
{
    struct Case {
        const char* manifest;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"name: x\norvane:\n  beta: true\n  beta_number: 7\n", 7},
        {"orvane:\n  beta: TRUE\n", 1},
        {"orvane:\n  beta: false\n  beta_number: 7\n", std::nullopt},
        {"other:\n  beta: true\n", std::nullopt},
        {"beta: true\norvane:\n  x: 1\n", std::nullopt},
        {"orvane:\r\n  beta: true # comment\r\n  beta_number: x\r\n", 1},
        {"orvane:\n  beta : true\n", std::nullopt},
        {"orvane:\n\tbeta: true\n", std::nullopt}, // a tab starts a top-level key
        {"orvane:\n  beta: true\nnext:\n  beta_number: 4\n", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppBeta::parseBetaNumber(c.manifest), c.expected) << c.manifest;

    AppBeta::load("/nonexistent/manifest.yaml");
    EXPECT_EQ(AppBeta::label("1.4.0"), "1.4.0");
    AppBeta::setNumber(3);
    EXPECT_EQ(AppBeta::label("1.4.0"), "1.4.0 beta 3");
    AppBeta::setNumber(std::nullopt);
}

TEST(BuildInfo, DistributionAndPlatformConstants)
{
    EXPECT_EQ(AppDistribution::channelFor("  MACOS_DMG "), DistributionChannel::macosDmg);
    EXPECT_EQ(AppDistribution::channelFor("macos"), DistributionChannel::unknown);
    EXPECT_FALSE(AppDistribution::supportsInAppUpdatesFor(DistributionChannel::unknown));
    EXPECT_TRUE(AppDistribution::supportsInAppUpdatesFor(DistributionChannel::windows));
    EXPECT_EQ(AppDistribution::channel(), DistributionChannel::linux);
    EXPECT_FALSE(AppDistribution::supportsInAppUpdates());
    EXPECT_EQ(platform::clientName(), "Tarsel for Linux");
    EXPECT_FALSE(platform::deviceName().isEmpty());
    if (!QSysInfo::machineHostName().isEmpty()) {
        EXPECT_EQ(platform::deviceName(), QSysInfo::machineHostName());
    }
    EXPECT_TRUE(platform::isDesktopIdiom());
}

TEST(BuildInfo, PerformanceTierAndOsVersion)
{
    EXPECT_TRUE(deviceMemoryLooksLow({{"totalMem", qlonglong(1073741824)}}));
    EXPECT_FALSE(deviceMemoryLooksLow({{"totalMem", qlonglong(2147483648)}}));
    EXPECT_FALSE(deviceMemoryLooksLow({{"totalMem", 0}}));
    EXPECT_FALSE(deviceMemoryLooksLow({{"totalMem", -5}}));
    EXPECT_FALSE(deviceMemoryLooksLow({{"totalMem", "1000"}}));
    EXPECT_TRUE(deviceMemoryLooksLow({{"lowRam", true}}));
    EXPECT_EQ(resolveDevicePerformanceTierFor(DevicePerformanceMode::auto_, {}), DevicePerformanceTier::standard);
    EXPECT_EQ(resolveDevicePerformanceTierFor(DevicePerformanceMode::reduced, {}), DevicePerformanceTier::reduced);
    EXPECT_EQ(resolveDevicePerformanceTierFor(DevicePerformanceMode::auto_, {{"lowRam", true}}),
              DevicePerformanceTier::reduced);
    EXPECT_EQ(osMajorVersionOf("Version 15.1 (Build 24B83)"), 15);
    EXPECT_EQ(osMajorVersionOf("none"), 0);
    AutoHdrSwitcher switcher;
    EXPECT_FALSE(switcher.restore());
}

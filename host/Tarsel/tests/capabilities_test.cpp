#include "capabilities.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zerivu {
namespace {

using orvane::ChannelMap;
using orvane::ChannelValue;

const QStringList kHdrKeys = {"supportsHevcDolbyVision", "supportsHevcDolbyVisionEl", "supportsHevcHdr10",
                              "supportsHevcHdr10Plus", "supportsDvP5", "supportsDvP7", "supportsDvP8"};

TEST(Capabilities, ReportHasTheFixedEntriesInOrder)
{
    CapabilityProbes all{false, false, true, true, true, true};
    const ChannelValue report = buildCapabilities(all);
    ASSERT_TRUE(report.isMap());
    const QStringList expectedKeys = {
        "supportsAvc", "avcMainLevel", "supportsAvcHigh10", "avcHigh10Level", "supportsHevc", "hevcMainLevel",
        "supportsHevcMain10", "hevcMain10Level", "supportsHevcDolbyVision", "supportsHevcDolbyVisionEl",
        "supportsHevcHdr10", "supportsHevcHdr10Plus", "supportsDvP5", "supportsDvP7", "supportsDvP8",
        "knownHevcDoviHdr10PlusBug", "supportsVc1", "supportsAv1", "supportsAv1Main10", "supportsAv1Hdr10",
        "supportsAv1Hdr10Plus", "supportsAv1DolbyVision", "maxResolutionAvc", "maxResolutionHevc",
        "maxResolutionAv1", "maxResolutionVc1", "deviceModel"};
    EXPECT_EQ(report.toMap().stringKeys(), expectedKeys);

    // Levels are integers, never doubles; sizes are {"width", "height"} integer maps.
    EXPECT_EQ(report["avcMainLevel"], ChannelValue(52));
    EXPECT_EQ(report["avcHigh10Level"], ChannelValue(52));
    EXPECT_EQ(report["hevcMainLevel"], ChannelValue(153));
    EXPECT_EQ(report["hevcMain10Level"], ChannelValue(153));
    const ChannelValue uhd = ChannelMap{{"width", 3840}, {"height", 2160}};
    const ChannelValue hd = ChannelMap{{"width", 1920}, {"height", 1080}};
    EXPECT_EQ(report["maxResolutionAvc"], uhd);
    EXPECT_EQ(report["maxResolutionHevc"], uhd);
    EXPECT_EQ(report["maxResolutionVc1"], hd);
    EXPECT_EQ(report["maxResolutionAv1"], hd);
    EXPECT_EQ(report["deviceModel"], ChannelValue("Linux"));
    EXPECT_EQ(report["knownHevcDoviHdr10PlusBug"], ChannelValue(false));
    EXPECT_EQ(report["supportsAv1Hdr10Plus"], ChannelValue(false));
    EXPECT_EQ(report["supportsAv1DolbyVision"], ChannelValue(false));
}

TEST(Capabilities, ProbesDecideTheVariableEntries)
{
    struct Case {
        const char* name;
        CapabilityProbes probes;
        bool hdr;
        bool av1Hdr10;
        bool av1Uhd;
    };
    const Case cases[] = {
        {"no display range, no AV1 hardware", {false, false, true, true, true, true}, false, false, false},
        {"AV1 hardware without display range", {false, true, true, true, true, true}, false, false, true},
        {"display range without AV1 hardware", {true, false, true, true, true, true}, true, false, false},
        {"both", {true, true, true, true, true, true}, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChannelValue report = buildCapabilities(c.probes);
        for (const QString& key : kHdrKeys)
            EXPECT_EQ(report[key], ChannelValue(c.hdr)) << key.toStdString();
        EXPECT_EQ(report["supportsAv1Hdr10"], ChannelValue(c.av1Hdr10));
        EXPECT_EQ(report["maxResolutionAv1"]["width"], ChannelValue(c.av1Uhd ? 3840 : 1920));
        EXPECT_EQ(report["supportsAv1"], ChannelValue(true));
        EXPECT_EQ(report["supportsAv1Main10"], ChannelValue(true));
    }

    // A decoder the machine lacks is not claimed.
    const ChannelValue noHevc = buildCapabilities({true, false, true, false, false, true});
    EXPECT_EQ(noHevc["supportsHevc"], ChannelValue(false));
    EXPECT_EQ(noHevc["supportsHevcMain10"], ChannelValue(false));
    EXPECT_EQ(noHevc["supportsHevcHdr10"], ChannelValue(false));
    EXPECT_EQ(noHevc["supportsAv1"], ChannelValue(false));
    EXPECT_EQ(noHevc["supportsVc1"], ChannelValue(true));
}

// The report for this machine agrees with what the ffmpeg command lists as decoders.
TEST(Capabilities, ThisMachineMatchesTheInstalledDecoders)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-decoders")});
    ASSERT_TRUE(ffmpeg.waitForFinished(30000));
    const QString listing = QString::fromUtf8(ffmpeg.readAllStandardOutput());
    const auto listed = [&](const char* name) {
        return listing.contains(QRegularExpression(QStringLiteral("^ V\\S* %1 ").arg(QLatin1String(name)),
                                                   QRegularExpression::MultilineOption));
    };
    const ChannelValue report = buildCapabilities();
    EXPECT_EQ(report.toMap().size(), 27);
    EXPECT_EQ(report["supportsAvc"], ChannelValue(listed("h264")));
    EXPECT_EQ(report["supportsHevc"], ChannelValue(listed("hevc")));
    EXPECT_EQ(report["supportsVc1"], ChannelValue(listed("vc1")));
    EXPECT_EQ(report["supportsAv1"], ChannelValue(listed("libdav1d") || listed("libaom-av1")));
    for (const QString& key : kHdrKeys)
        EXPECT_EQ(report[key], ChannelValue(false)) << key.toStdString();
    EXPECT_EQ(report["supportsAv1Hdr10"], ChannelValue(false));
    EXPECT_EQ(report["maxResolutionAv1"], ChannelValue(ChannelMap{{"width", 1920}, {"height", 1080}}));
}

} // namespace
} // namespace zerivu

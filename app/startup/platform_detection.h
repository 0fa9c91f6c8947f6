#pragma once
// PlatformDetection: what the device can do and which interface layout this process uses. The
// answers are process-wide and gathered once at start-up (layout, performance mode, the codec
// map of the playback engine, display and audio capabilities); afterwards they change only
// through the setters. Every answer is a plain read that never waits and never fails.
#include "app/preference_constants/preference_constants.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <optional>

namespace orvane {

class PlatformDetection {
public:
    // ---- layout (fixed for the process once start-up has read the preference) ----
    static InterfaceLayout interfaceLayout();
    static void setInterfaceLayout(InterfaceLayout layout);
    static bool isTV();
    static bool hasMobileFormFactor();
    static bool useMobileUi();
    static bool useDesktopUi();
    static bool supportsOfflineDownloads();
    static bool isFlatpak();

    // ---- performance ----
    static DevicePerformanceMode startupPerformanceMode();
    static void setStartupPerformanceMode(DevicePerformanceMode mode);
    static DevicePerformanceTier resolvedTier();

    // ---- codec capability map (the playback engine's report) ----
    static void setMediaCodecCapabilities(const QVariantMap& map);
    static QVariantMap mediaCodecCapabilities();
    static bool capabilityBool(const QString& key);
    static qint64 capabilityInt(const QString& key);
    // The "deviceModel" entry trimmed; none when empty or "null" in any letter case.
    static std::optional<QString> capabilityString();
    // A dimension ("width", "height") of a resolution entry such as "maxResolutionHevc".
    static qint64 resolutionInt(const QString& codecKey, const QString& dimension);
    static bool supportsDvP5();
    static bool supportsDvP7();
    static bool supportsDvP8();

    static bool supportsAvc() { return capabilityBool(QStringLiteral("supportsAvc")); }
    static qint64 avcMainLevel() { return capabilityInt(QStringLiteral("avcMainLevel")); }
    static bool supportsAvcHigh10() { return capabilityBool(QStringLiteral("supportsAvcHigh10")); }
    static qint64 avcHigh10Level() { return capabilityInt(QStringLiteral("avcHigh10Level")); }
    static bool supportsHevc() { return capabilityBool(QStringLiteral("supportsHevc")); }
    static qint64 hevcMainLevel() { return capabilityInt(QStringLiteral("hevcMainLevel")); }
    static bool supportsHevcMain10() { return capabilityBool(QStringLiteral("supportsHevcMain10")); }
    static qint64 hevcMain10Level() { return capabilityInt(QStringLiteral("hevcMain10Level")); }
    static bool supportsHevcDolbyVision() { return capabilityBool(QStringLiteral("supportsHevcDolbyVision")); }
    static bool supportsHevcDolbyVisionEl() { return capabilityBool(QStringLiteral("supportsHevcDolbyVisionEl")); }
    static bool supportsHevcHdr10() { return capabilityBool(QStringLiteral("supportsHevcHdr10")); }
    static bool supportsHevcHdr10Plus() { return capabilityBool(QStringLiteral("supportsHevcHdr10Plus")); }
    static bool supportsAv1() { return capabilityBool(QStringLiteral("supportsAv1")); }
    static bool supportsAv1Main10() { return capabilityBool(QStringLiteral("supportsAv1Main10")); }
    static bool offersHevcSoftwareDecode() { return capabilityBool(QStringLiteral("offersHevcSoftwareDecode")); }
    static bool supportsVc1() { return capabilityBool(QStringLiteral("supportsVc1")); }
    static bool supportsAv1Hdr10() { return capabilityBool(QStringLiteral("supportsAv1Hdr10")); }
    static bool supportsAv1Hdr10Plus() { return capabilityBool(QStringLiteral("supportsAv1Hdr10Plus")); }
    static bool supportsAv1DolbyVision() { return capabilityBool(QStringLiteral("supportsAv1DolbyVision")); }
    static bool knownHevcDoviHdr10PlusBug() { return capabilityBool(QStringLiteral("knownHevcDoviHdr10PlusBug")); }
    static qint64 maxResolutionAvcWidth() { return resolutionInt(QStringLiteral("maxResolutionAvc"), QStringLiteral("width")); }
    static qint64 maxResolutionAvcHeight() { return resolutionInt(QStringLiteral("maxResolutionAvc"), QStringLiteral("height")); }
    static qint64 maxResolutionHevcWidth() { return resolutionInt(QStringLiteral("maxResolutionHevc"), QStringLiteral("width")); }
    static qint64 maxResolutionHevcHeight() { return resolutionInt(QStringLiteral("maxResolutionHevc"), QStringLiteral("height")); }
    static qint64 maxResolutionAv1Width() { return resolutionInt(QStringLiteral("maxResolutionAv1"), QStringLiteral("width")); }
    static qint64 maxResolutionAv1Height() { return resolutionInt(QStringLiteral("maxResolutionAv1"), QStringLiteral("height")); }
    static qint64 maxResolutionVc1Width() { return resolutionInt(QStringLiteral("maxResolutionVc1"), QStringLiteral("width")); }
    static qint64 maxResolutionVc1Height() { return resolutionInt(QStringLiteral("maxResolutionVc1"), QStringLiteral("height")); }

    // ---- operating system ----
    // The first number of the operating system's version text, read once per process.
    static int osMajor();

    // ---- display ----
    static void setDisplayHdrTypes(const QStringList& types);
    static bool displayHdrTypesProbed();
    static QStringList displayHdrTypesSnapshot();
    static bool supportsDolbyVision();
    static bool supportsHdr10PlusDisplay();
    static bool supportsHdr10();
    static bool supportsAnyHdr();

    // ---- audio and memory ----
    static void setAudioCapabilities(const QVariantMap& map);
    static QVariantMap audioCapabilitiesSnapshot();
    static bool hasAudioCapabilities();
    static QVariantMap deviceMemory(); // nothing fills it here
    static std::optional<std::chrono::microseconds> systemUptime(); // not measured here

    // Lenient reading of native values.
    static bool asBool(const QVariant& value);
    static qint64 asInt(const QVariant& value);

    static void resetForTesting();
};

} // namespace orvane

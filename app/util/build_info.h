#pragma once
// Build, distribution and device information: beta number, distribution channel, device
// performance tier, operating-system version, the HDR switcher (a no-op here) and the
// platform constants of this build.
#include <QString>
#include <QVariantMap>
#include <optional>

#include "app/preference_constants/preference_constants.h"

namespace orvane {

// ---- beta ----
class AppBeta {
public:
    // Reads the build manifest (a YAML text among the application's resources) and keeps its
    // beta number; none when the manifest cannot be read.
    static void load(const QString& manifestPath = QStringLiteral(":/orvane/build_manifest.yaml"));
    static std::optional<int> number();
    static void setNumber(std::optional<int> number); // for start-up wiring and tests
    // Line-based reading of the "orvane:" section: beta and beta_number.
    static std::optional<int> parseBetaNumber(const QString& manifest);
    // "1.4.0 beta 3", or the version unchanged for a release build.
    static QString label(const QString& version);
};

// ---- distribution ----
// GNU dialects predefine the old `linux` macro; the channel member carries that name.
#ifdef linux
#undef linux
#endif
enum class DistributionChannel {
    apk, aab, androidTvApk, androidTvAab, macosDmg, macosPkg, windows, microsoftStore, linux, linuxAur,
    iosSigned, iosUnsigned, unknown,
};

class AppDistribution {
public:
    // The distribution text this build was made with ("linux").
    static QString buildText();
    static DistributionChannel channelFor(const QString& text);
    static bool supportsInAppUpdatesFor(DistributionChannel channel);
    static DistributionChannel channel() { return channelFor(buildText()); }
    static bool supportsInAppUpdates() { return supportsInAppUpdatesFor(channel()); }
};

// ---- device performance (DevicePerformanceMode and DevicePerformanceTier are settings enums) ----
bool deviceMemoryLooksLow(const QVariantMap& memory);
DevicePerformanceTier resolveDevicePerformanceTierFor(DevicePerformanceMode mode, const QVariantMap& memory);

// ---- operating system ----
// The first run of decimal digits in the version text, 0 when there is none.
int osMajorVersionOf(const QString& versionText);
int osMajorVersion();

// Never switches the display on this platform.
class AutoHdrSwitcher {
public:
    bool restore(); // always false
    bool switched() const { return switched_; }

private:
    bool switched_ = false;
    bool modeSaved_ = false;
    bool pending_ = false;
};

// ---- platform constants of this build ----
namespace platform {
QString clientName();          // "Tarsel for Linux"
QString deviceName();          // the host name; "Linux" when it is empty
bool isDesktopIdiom();         // true: the desktop look
} // namespace platform

} // namespace orvane

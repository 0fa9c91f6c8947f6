#include "app/startup/platform_detection.h"

#include "app/util/build_info.h"

#include <QFile>

#include <cmath>

namespace orvane {
namespace {

struct State {
    InterfaceLayout layout = InterfaceLayout::automatic;
    bool tvDetected = false; // no TV detection on this platform
    DevicePerformanceMode performanceMode = DevicePerformanceMode::auto_;
    QVariantMap codecs;
    bool dvP5 = false, dvP7 = false, dvP8 = false;
    QStringList hdrTypes; // insertion order, no duplicates
    bool hdrProbed = false;
    QVariantMap audio;
    QVariantMap memory;
    std::optional<int> osMajor;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

InterfaceLayout PlatformDetection::interfaceLayout() { return state().layout; }
void PlatformDetection::setInterfaceLayout(InterfaceLayout layout) { state().layout = layout; }

bool PlatformDetection::isTV()
{
    switch (state().layout) {
    case InterfaceLayout::tv: return true;
    case InterfaceLayout::desktop:
    case InterfaceLayout::phone: return false;
    case InterfaceLayout::automatic: break;
    }
    return state().tvDetected;
}

bool PlatformDetection::hasMobileFormFactor() { return state().layout == InterfaceLayout::phone; }
bool PlatformDetection::useMobileUi() { return hasMobileFormFactor() && !isTV(); }
bool PlatformDetection::useDesktopUi() { return !hasMobileFormFactor() && !isTV(); }
bool PlatformDetection::supportsOfflineDownloads() { return !isTV(); }
bool PlatformDetection::isFlatpak() { return QFile::exists(QStringLiteral("/.flatpak-info")); }

DevicePerformanceMode PlatformDetection::startupPerformanceMode() { return state().performanceMode; }
void PlatformDetection::setStartupPerformanceMode(DevicePerformanceMode mode) { state().performanceMode = mode; }

DevicePerformanceTier PlatformDetection::resolvedTier()
{
    return resolveDevicePerformanceTierFor(state().performanceMode, state().memory);
}

bool PlatformDetection::asBool(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble() != 0.0;
    case QMetaType::QString: {
        const QString text = value.toString().trimmed().toLower();
        return text == QLatin1String("true") || text == QLatin1String("1");
    }
    default: return false;
    }
}

qint64 PlatformDetection::asInt(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        return std::isfinite(number) ? static_cast<qint64>(std::trunc(number)) : 0;
    }
    case QMetaType::QString: {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        return ok ? parsed : 0;
    }
    default: return 0;
    }
}

void PlatformDetection::setMediaCodecCapabilities(const QVariantMap& map)
{
    State& s = state();
    s.codecs = map;
    s.dvP5 = capabilityBool(QStringLiteral("supportsDvP5"));
    s.dvP7 = capabilityBool(QStringLiteral("supportsDvP7"));
    s.dvP8 = capabilityBool(QStringLiteral("supportsDvP8"));
}

QVariantMap PlatformDetection::mediaCodecCapabilities() { return state().codecs; }
bool PlatformDetection::capabilityBool(const QString& key) { return asBool(state().codecs.value(key)); }
qint64 PlatformDetection::capabilityInt(const QString& key) { return asInt(state().codecs.value(key)); }

std::optional<QString> PlatformDetection::capabilityString()
{
    const QVariant value = state().codecs.value(QStringLiteral("deviceModel"));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty() || text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return text;
}

qint64 PlatformDetection::resolutionInt(const QString& codecKey, const QString& dimension)
{
    const QVariant entry = state().codecs.value(codecKey);
    if (entry.typeId() != QMetaType::QVariantMap)
        return 0;
    return asInt(entry.toMap().value(dimension));
}

bool PlatformDetection::supportsDvP5() { return state().dvP5; }
bool PlatformDetection::supportsDvP7() { return state().dvP7; }
bool PlatformDetection::supportsDvP8() { return state().dvP8; }

int PlatformDetection::osMajor()
{
    State& s = state();
    if (!s.osMajor)
        s.osMajor = osMajorVersion();
    return *s.osMajor;
}

void PlatformDetection::setDisplayHdrTypes(const QStringList& types)
{
    State& s = state();
    s.hdrProbed = true;
    s.hdrTypes.clear();
    for (const QString& type : types) {
        const QString normalised = type.trimmed().toUpper();
        if (!normalised.isEmpty() && !s.hdrTypes.contains(normalised))
            s.hdrTypes.append(normalised);
    }
}

bool PlatformDetection::displayHdrTypesProbed() { return state().hdrProbed; }
QStringList PlatformDetection::displayHdrTypesSnapshot() { return state().hdrTypes; }
bool PlatformDetection::supportsDolbyVision() { return state().hdrTypes.contains(QStringLiteral("DOLBY_VISION")); }
bool PlatformDetection::supportsHdr10PlusDisplay() { return state().hdrTypes.contains(QStringLiteral("HDR10_PLUS")); }
bool PlatformDetection::supportsHdr10()
{
    return state().hdrTypes.contains(QStringLiteral("HDR10")) || supportsHdr10PlusDisplay();
}
bool PlatformDetection::supportsAnyHdr() { return !state().hdrTypes.isEmpty(); }

void PlatformDetection::setAudioCapabilities(const QVariantMap& map) { state().audio = map; }
QVariantMap PlatformDetection::audioCapabilitiesSnapshot() { return state().audio; }
bool PlatformDetection::hasAudioCapabilities() { return !state().audio.isEmpty(); }
QVariantMap PlatformDetection::deviceMemory() { return state().memory; }
std::optional<std::chrono::microseconds> PlatformDetection::systemUptime() { return std::nullopt; }

void PlatformDetection::resetForTesting() { state() = State{}; }

} // namespace orvane

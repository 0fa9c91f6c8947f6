#include "app/util/build_info.h"

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

#include <cmath>

namespace orvane {
namespace {
std::optional<int> g_betaNumber;
}

void AppBeta::load(const QString& manifestPath)
{
    QFile file(manifestPath);
    if (!file.open(QIODevice::ReadOnly)) {
        g_betaNumber = std::nullopt;
        return;
    }
    g_betaNumber = parseBetaNumber(QString::fromUtf8(file.readAll()));
}

std::optional<int> AppBeta::number()
{
    return g_betaNumber;
}

void AppBeta::setNumber(std::optional<int> number)
{
    g_betaNumber = number;
}

std::optional<int> AppBeta::parseBetaNumber(const QString& manifest)
{
    bool beta = false;
    int number = 1;
    bool inSection = false;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString& rawLine : manifest.split(lineBreak)) {
        QString line = rawLine;
        const auto hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (!line.startsWith(QLatin1Char(' '))) {
            inSection = trimmed == QLatin1String("orvane:");
            continue;
        }
        if (!inSection)
            continue;
        const auto colon = trimmed.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString key = trimmed.left(colon);
        const QString value = trimmed.mid(colon + 1).trimmed();
        if (key == QLatin1String("beta")) {
            beta = value.toLower() == QLatin1String("true");
        } else if (key == QLatin1String("beta_number")) {
            bool ok = false;
            const int parsed = value.toInt(&ok);
            if (ok)
                number = parsed;
        }
    }
    if (!beta)
        return std::nullopt;
    return number;
}

QString AppBeta::label(const QString& version)
{
    if (!g_betaNumber)
        return version;
    return version + QStringLiteral(" beta ") + QString::number(*g_betaNumber);
}

QString AppDistribution::buildText()
{
    return QStringLiteral("linux");
}

DistributionChannel AppDistribution::channelFor(const QString& text)
{
    const QString t = text.trimmed().toLower();
    static const std::pair<const char*, DistributionChannel> table[] = {
        {"apk", DistributionChannel::apk},
        {"aab", DistributionChannel::aab},
        {"android_tv_apk", DistributionChannel::androidTvApk},
        {"android_tv_aab", DistributionChannel::androidTvAab},
        {"macos_dmg", DistributionChannel::macosDmg},
        {"macos_pkg", DistributionChannel::macosPkg},
        {"windows", DistributionChannel::windows},
        {"msstore", DistributionChannel::microsoftStore},
        {"linux", DistributionChannel::linux},
        {"linux_aur", DistributionChannel::linuxAur},
        {"ios_signed", DistributionChannel::iosSigned},
        {"ios_unsigned", DistributionChannel::iosUnsigned},
    };
    for (const auto& [name, channel] : table)
        if (t == QLatin1String(name))
            return channel;
    return DistributionChannel::unknown;
}

bool AppDistribution::supportsInAppUpdatesFor(DistributionChannel channel)
{
    switch (channel) {
    case DistributionChannel::apk:
    case DistributionChannel::androidTvApk:
    case DistributionChannel::macosDmg:
    case DistributionChannel::windows:
    case DistributionChannel::iosUnsigned:
        return true;
    // The Linux build is installed from its package and never replaces itself.
    case DistributionChannel::linux:
    default:
        return false;
    }
}

bool deviceMemoryLooksLow(const QVariantMap& memory)
{
    const QVariant lowRam = memory.value(QStringLiteral("lowRam"));
    if (lowRam.typeId() == QMetaType::Bool && lowRam.toBool())
        return true;
    const QVariant total = memory.value(QStringLiteral("totalMem"));
    switch (total.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double whole = std::trunc(total.toDouble());
        return whole > 0 && whole < 1181116006.0;
    }
    default:
        return false;
    }
}

DevicePerformanceTier resolveDevicePerformanceTierFor(DevicePerformanceMode mode, const QVariantMap& memory)
{
    switch (mode) {
    case DevicePerformanceMode::reduced: return DevicePerformanceTier::reduced;
    case DevicePerformanceMode::standard: return DevicePerformanceTier::standard;
    case DevicePerformanceMode::auto_:
        return deviceMemoryLooksLow(memory) ? DevicePerformanceTier::reduced : DevicePerformanceTier::standard;
    }
    return DevicePerformanceTier::standard;
}

int osMajorVersionOf(const QString& versionText)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const auto m = digits.match(versionText);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const int v = m.captured(0).toInt(&ok);
    return ok ? v : 0;
}

int osMajorVersion()
{
    return osMajorVersionOf(QSysInfo::productVersion());
}

bool AutoHdrSwitcher::restore()
{
    if (switched_) {
        switched_ = false;
        modeSaved_ = false;
    }
    return false;
}

namespace platform {

QString clientName()
{
    return QStringLiteral("Tarsel for Linux");
}

QString deviceName()
{
    const QString host = QSysInfo::machineHostName().trimmed();
    return host.isEmpty() ? QStringLiteral("Linux") : host;
}

bool isDesktopIdiom()
{
    return true;
}

} // namespace platform
} // namespace orvane

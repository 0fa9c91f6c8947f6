#include "app/startup/capability_probes.h"

#include "app/preference/user_preferences.h"
#include "app/startup/platform_detection.h"

#include <jellyfin_preference/store/preference_store.h>
#include <toolkit/method_channel.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>

namespace orvane {
namespace {

QString fileFor(const QString& directory, const QString& key)
{
    QString safe;
    for (QChar c : key)
        safe.append(c.isLetterOrNumber() || c == QLatin1Char('_') ? c : QLatin1Char('_'));
    return directory + QLatin1Char('/') + safe + QStringLiteral(".json");
}

QVariantMap stringKeyed(const ChannelValue& value)
{
    QVariantMap out;
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::QVariantMap)
        out = variant.toMap();
    return out;
}

} // namespace

CapabilityCache::CapabilityCache(QString directory)
    : directory_(std::move(directory))
{
    if (directory_.isEmpty())
        directory_ = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                     QStringLiteral("/orvane/capabilities");
}

std::optional<QVariantMap> CapabilityCache::read(const QString& key, const std::optional<QString>& buildMark) const
{
    QFile file(fileFor(directory_, key));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (buildMark && object.value(QStringLiteral("build")).toString() != *buildMark)
        return std::nullopt;
    const QJsonValue map = object.value(QStringLiteral("map"));
    if (!map.isObject())
        return std::nullopt;
    return map.toObject().toVariantMap();
}

bool CapabilityCache::write(const QString& key, const QVariantMap& map, const QString& buildMark)
{
    if (!QDir().mkpath(directory_))
        return false;
    QFile::setPermissions(directory_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QJsonObject object;
    object.insert(QStringLiteral("build"), buildMark);
    object.insert(QStringLiteral("map"), QJsonObject::fromVariantMap(map));
    QSaveFile file(fileFor(directory_, key));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return file.commit();
}

QVariantMap fallbackCodecCapabilities()
{
    auto resolution = [](int width, int height) {
        return QVariantMap{{QStringLiteral("width"), width}, {QStringLiteral("height"), height}};
    };
    return QVariantMap{
        {QStringLiteral("supportsAvc"), true},
        {QStringLiteral("avcMainLevel"), 52},
        {QStringLiteral("supportsAvcHigh10"), true},
        {QStringLiteral("avcHigh10Level"), 52},
        {QStringLiteral("supportsHevc"), true},
        {QStringLiteral("hevcMainLevel"), 153},
        {QStringLiteral("supportsHevcMain10"), true},
        {QStringLiteral("hevcMain10Level"), 153},
        {QStringLiteral("supportsHevcDolbyVision"), true},
        {QStringLiteral("supportsHevcHdr10"), true},
        {QStringLiteral("supportsDvP5"), true},
        {QStringLiteral("supportsDvP7"), true},
        {QStringLiteral("supportsDvP8"), true},
        {QStringLiteral("supportsAv1"), true},
        {QStringLiteral("supportsAv1Main10"), true},
        {QStringLiteral("maxResolutionAvc"), resolution(3840, 2160)},
        {QStringLiteral("maxResolutionHevc"), resolution(3840, 2160)},
        {QStringLiteral("maxResolutionAv1"), resolution(1920, 1080)},
    };
}

namespace {

// A preference read before any service exists, from a store opened for it alone; the
// declaration's default when the store cannot be opened.
template <typename E>
QCoro::Task<E> readStartupPreference(QString preferencesFile, EnumPreference<E> preference)
{
    try {
        PreferenceStore store(preferencesFile);
        co_await store.init();
        co_return store.get(preference);
    } catch (...) {
    }
    co_return preference.defaultValue();
}

} // namespace

QCoro::Task<void> applyInterfaceLayoutOverride(QString preferencesFile)
{
    const EnumPreference<InterfaceLayout> preference = UserPreferences::interfaceLayout();
    const InterfaceLayout layout = co_await readStartupPreference(preferencesFile, preference);
    PlatformDetection::setInterfaceLayout(layout);
    setProcessFormFactor(FormFactor{PlatformDetection::isTV(), PlatformDetection::useMobileUi()});
}

QCoro::Task<void> readPerformanceModeOverride(QString preferencesFile)
{
    const EnumPreference<DevicePerformanceMode> preference = UserPreferences::performanceMode();
    const DevicePerformanceMode mode = co_await readStartupPreference(preferencesFile, preference);
    PlatformDetection::setStartupPerformanceMode(mode);
}

void seedCapabilitiesFromCache(const CapabilityCache& cache)
{
    if (auto audio = cache.read(QString::fromLatin1(kAudioCapabilityCacheKey)))
        PlatformDetection::setAudioCapabilities(*audio);
}

QCoro::Task<std::optional<QVariantMap>> queryEngineVideoCapabilities(EngineCapabilityQuery query)
{
    const QString cacheKey = QString::fromLatin1(kVideoCapabilityCacheKey);
    std::optional<QVariantMap> answer;
    try {
        MethodChannel channel(QString::fromLatin1(kEngineControlChannel), query.messenger);
        const MethodResult result = co_await channel.invoke(QStringLiteral("getCapabilities"));
        if (result.isSuccess() && result.value().isMap())
            answer = stringKeyed(result.value());
    } catch (...) {
        answer.reset();
    }
    if (answer) {
        if (query.cache)
            query.cache->write(cacheKey, *answer, query.buildMark);
        co_return answer;
    }
    if (query.cache)
        co_return query.cache->read(cacheKey, query.buildMark);
    co_return std::nullopt;
}

QCoro::Task<void> detectAndSetEngineCapabilities(EngineCapabilityQuery query)
{
    const std::optional<QVariantMap> answer = co_await queryEngineVideoCapabilities(query);
    PlatformDetection::setMediaCodecCapabilities(answer ? *answer : fallbackCodecCapabilities());
}

QString operatingSystemBuildMark()
{
    return QSysInfo::prettyProductName() + QLatin1Char(' ') + QSysInfo::kernelVersion();
}

} // namespace orvane

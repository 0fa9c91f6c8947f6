#include "app/di/device_identity.h"

#include "app/util/build_info.h"

#include <server_core/models/device_info.h>
#include <jellyfin_preference/store/preference_store.h>

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QUuid>

namespace orvane {

DeviceIdentitySource DeviceIdentitySource::system()
{
    DeviceIdentitySource source;
    source.packageVersion = [] { return QCoreApplication::applicationVersion(); };
    source.deviceDetails = [] {
        QString model;
        QFile product(QStringLiteral("/sys/devices/virtual/dmi/id/product_name"));
        if (product.open(QIODevice::ReadOnly))
            model = QString::fromUtf8(product.readAll()).trimmed();
        return std::make_pair(QSysInfo::machineHostName(), model);
    };
    return source;
}

QString newDeviceId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool isUuidV4(const QString& text)
{
    if (text.size() != 36)
        return false;
    const QUuid uuid = QUuid::fromString(text);
    return !uuid.isNull() && uuid.version() == QUuid::Random && uuid.variant() == QUuid::DCE &&
           uuid.toString(QUuid::WithoutBraces) == text.toLower();
}

QCoro::Task<QString> readOrCreateDeviceId(PreferenceStore& store, bool persist)
{
    const QString key = QString::fromLatin1(kDeviceIdKey);
    if (auto stored = store.getString(key))
        co_return *stored;
    const QString id = newDeviceId();
    if (persist) {
        WriteCompletion write = store.setString(key, id);
        const bool ok = co_await write.wait();
        if (!ok)
            throw PreferenceWriteError(("Could not store the device identifier: " + write.error()).toStdString());
    }
    co_return id;
}

QString joinNonEmpty(const QStringList& values)
{
    QStringList kept;
    for (const QString& value : values) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    return kept.join(QLatin1Char(' '));
}

QString fallbackIfEmpty(const QString& text, const QString& fallback)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

QString identityClientName()
{
    return platform::clientName();
}

QString resolveAppVersion(const DeviceIdentitySource& source)
{
    try {
        if (source.packageVersion)
            return fallbackIfEmpty(source.packageVersion(), QStringLiteral("0.1.0"));
    } catch (...) {
    }
    return QStringLiteral("0.1.0");
}

QString resolveDeviceName(const DeviceIdentitySource& source)
{
    try {
        if (!source.deviceDetails)
            return identityClientName();
        const auto [computer, model] = source.deviceDetails();
        return fallbackIfEmpty(joinNonEmpty({computer, model}), QStringLiteral("Linux"));
    } catch (...) {
        return identityClientName();
    }
}

DeviceInfo makeDeviceInfo(const QString& deviceId, const DeviceIdentitySource& source)
{
    DeviceInfo info;
    info.deviceId = deviceId;
    info.clientName = identityClientName();
    info.deviceName = resolveDeviceName(source);
    info.clientVersion = resolveAppVersion(source);
    return info;
}

} // namespace orvane

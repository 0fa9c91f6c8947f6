#pragma once
// The identity this installation presents to media servers: the device identifier kept under
// "device_id" (a random version-4 UUID made on the first start), the device name, the client
// name and the application version.
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvane {

class PreferenceStore;
struct DeviceInfo;

inline constexpr const char* kDeviceIdKey = "device_id";

// What the identity is read from; tests replace the machine's answers.
struct DeviceIdentitySource {
    // The application's version text; throws when it cannot be read.
    std::function<QString()> packageVersion;
    // The computer's name and its model identifier; throws when the facility fails.
    std::function<std::pair<QString, QString>()> deviceDetails;

    static DeviceIdentitySource system();
};

// A new random version-4 UUID in its 36-character text form.
QString newDeviceId();
bool isUuidV4(const QString& text);

// The stored identifier, or a new one; with `persist` a new one is stored (and awaited).
QCoro::Task<QString> readOrCreateDeviceId(PreferenceStore& store, bool persist);

QString joinNonEmpty(const QStringList& values);
QString fallbackIfEmpty(const QString& text, const QString& fallback);
QString identityClientName(); // "Tarsel for Linux"
QString resolveAppVersion(const DeviceIdentitySource& source); // "0.1.0" when blank or failing
QString resolveDeviceName(const DeviceIdentitySource& source);

DeviceInfo makeDeviceInfo(const QString& deviceId, const DeviceIdentitySource& source);

} // namespace orvane

#pragma once
// Browsing the server's file system for folder pickers, and the devices known to the server.
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"

namespace orvane {

class AdminEnvironmentApi {
public:
    virtual ~AdminEnvironmentApi() = default;

    virtual QCoro::Task<std::vector<Json>> getDrives() = 0;
    virtual QCoro::Task<std::vector<Json>> getDirectoryContents(QString path, bool includeFiles) = 0;
    virtual QCoro::Task<std::optional<QString>> getParentPath(QString path) = 0;
    // `isFile`: true or none. A path the server refuses arrives as an HTTP failure.
    virtual QCoro::Task<void> validatePath(QString path, std::optional<bool> isFile, bool validateWritable) = 0;
};

// One device as the server lists it.
struct DeviceInfoDto {
    QString id;
    std::optional<QString> name;
    std::optional<QString> customName;
    std::optional<QString> appName;
    std::optional<QString> appVersion;
    std::optional<QString> lastUserName;
    std::optional<QDateTime> dateLastActivity;
    std::optional<QString> reportedDeviceId;

    // Throws ResponseTypeError when the entry is no object or a text field holds another type.
    static DeviceInfoDto fromJson(const Json& json);
};

// The editable options of a device.
struct DeviceOptionsDto {
    std::optional<QString> customName;
    // {"CustomName": name}, null when none.
    Json toJson() const;
};

class AdminDevicesApi {
public:
    virtual ~AdminDevicesApi() = default;

    virtual QCoro::Task<std::vector<DeviceInfoDto>> getDevices() = 0;
    virtual QCoro::Task<void> deleteDevice(QString deviceId) = 0;
    virtual QCoro::Task<void> updateDeviceOptions(QString deviceId, DeviceOptionsDto options) = 0;
};

} // namespace orvane

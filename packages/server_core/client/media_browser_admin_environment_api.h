#pragma once
// File-system browsing and device administration over the Jellyfin and Emby HTTP API; the
// servers differ in query key spellings and in how the parent path comes back.
#include "packages/server_core/api/admin_environment_api.h"
#include "packages/server_core/network/http_client.h"

namespace orvane {

class MediaBrowserAdminEnvironmentApi : public AdminEnvironmentApi {
public:
    MediaBrowserAdminEnvironmentApi(bool emby, HttpClient& http) : emby_(emby), http_(http) {}

    QCoro::Task<std::vector<Json>> getDrives() override;
    QCoro::Task<std::vector<Json>> getDirectoryContents(QString path, bool includeFiles) override;
    QCoro::Task<std::optional<QString>> getParentPath(QString path) override;
    QCoro::Task<void> validatePath(QString path, std::optional<bool> isFile, bool validateWritable) override;

private:
    bool emby_;
    HttpClient& http_;
};

class MediaBrowserAdminDevicesApi : public AdminDevicesApi {
public:
    MediaBrowserAdminDevicesApi(bool emby, HttpClient& http) : emby_(emby), http_(http) {}

    QCoro::Task<std::vector<DeviceInfoDto>> getDevices() override;
    QCoro::Task<void> deleteDevice(QString deviceId) override;
    QCoro::Task<void> updateDeviceOptions(QString deviceId, DeviceOptionsDto options) override;

private:
    bool emby_;
    HttpClient& http_;
};

} // namespace orvane

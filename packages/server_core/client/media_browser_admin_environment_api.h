#pragma once
// File-system browsing and device administration over the Jellyfin and Emby HTTP API; the
// servers differ in query key spellings and in how the parent path comes back.
#include "server_core/api/admin_environment_api.h"
#include "server_core/network/http_client.h"
#include "server_core/client/media_browser_flavour.h"

namespace orvane {

class MediaBrowserAdminEnvironmentApi : public AdminEnvironmentApi {
public:
    MediaBrowserAdminEnvironmentApi(MediaBrowserFlavour flavour, HttpClient& http) : flavour_(flavour), http_(http) {}

    QCoro::Task<std::vector<Json>> getDrives() override;
    QCoro::Task<std::vector<Json>> getDirectoryContents(QString path, bool includeFiles) override;
    QCoro::Task<std::optional<QString>> getParentPath(QString path) override;
    QCoro::Task<void> validatePath(QString path, std::optional<bool> isFile, bool validateWritable) override;

private:
    MediaBrowserFlavour flavour_;
    HttpClient& http_;
};

class MediaBrowserAdminDevicesApi : public AdminDevicesApi {
public:
    MediaBrowserAdminDevicesApi(MediaBrowserFlavour flavour, HttpClient& http) : flavour_(flavour), http_(http) {}

    QCoro::Task<std::vector<DeviceInfoDto>> getDevices() override;
    QCoro::Task<void> deleteDevice(QString deviceId) override;
    QCoro::Task<void> updateDeviceOptions(QString deviceId, DeviceOptionsDto options) override;

private:
    MediaBrowserFlavour flavour_;
    HttpClient& http_;
};

} // namespace orvane

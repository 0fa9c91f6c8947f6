#pragma once
// Library administration over the Jellyfin and Emby HTTP API.
#include "packages/server_core/api/admin_library_api.h"
#include "packages/server_core/network/http_client.h"

namespace orvane {

class MediaBrowserAdminLibraryApi : public AdminLibraryApi {
public:
    MediaBrowserAdminLibraryApi(bool emby, HttpClient& http) : emby_(emby), http_(http) {}

    QCoro::Task<std::vector<VirtualFolderInfo>> getVirtualFolders() override;
    QCoro::Task<std::vector<VirtualFolderInfo>> getMediaFolders() override;
    QCoro::Task<Json> getAvailableLibraryOptions(std::optional<QString> libraryContentType = {}) override;
    QCoro::Task<void> addVirtualFolder(std::optional<QString> collectionType, Json libraryOptions, QString name,
                                       QStringList paths) override;
    QCoro::Task<void> renameVirtualFolder(QString name, QString newName, QString libraryId) override;
    QCoro::Task<void> removeVirtualFolder(QString name, QString libraryId) override;
    QCoro::Task<void> addMediaPath(QString libraryName, QString path, QString libraryId) override;
    QCoro::Task<void> removeMediaPath(QString libraryName, QString path, QString libraryId) override;
    QCoro::Task<void> updateLibraryOptions(QString libraryId, Json options) override;
    QCoro::Task<void> refreshLibrary() override;

private:
    bool emby_;
    HttpClient& http_;
};

} // namespace orvane

#pragma once
// Library administration over the Jellyfin and Emby HTTP API.
#include "server_core/api/admin_library_api.h"
#include "server_core/network/http_client.h"
#include "server_core/client/media_browser_flavour.h"

namespace orvane {

class MediaBrowserAdminLibraryApi : public AdminLibraryApi {
public:
    MediaBrowserAdminLibraryApi(MediaBrowserFlavour flavour, HttpClient& http) : flavour_(flavour), http_(http) {}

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
    MediaBrowserFlavour flavour_;
    HttpClient& http_;
};

} // namespace orvane

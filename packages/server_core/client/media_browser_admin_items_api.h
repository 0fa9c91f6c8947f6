#pragma once
// Metadata administration over the Jellyfin and Emby HTTP API.
#include "server_core/api/admin_items_api.h"
#include "server_core/network/http_client.h"
#include "server_core/client/media_browser_flavour.h"

namespace orvane {

class MediaBrowserAdminItemsApi : public AdminItemsApi {
public:
    MediaBrowserAdminItemsApi(MediaBrowserFlavour flavour, HttpClient& http) : flavour_(flavour), http_(http) {}

    QCoro::Task<Json> getMetadataEditor(QString itemId) override;
    QCoro::Task<void> updateItem(QString itemId, Json item) override;
    QCoro::Task<void> updateContentType(QString itemId, QString contentType) override;
    QCoro::Task<std::vector<Json>> getExternalIdInfos(QString itemId) override;
    QCoro::Task<std::vector<Json>> searchRemote(QString itemKind, Json searchQuery) override;
    QCoro::Task<void> applyRemoteSearchResult(QString itemId, Json searchResult, bool replaceAllImages) override;
    QCoro::Task<Json> getRemoteImages(QString itemId, ServerImageType type, RemoteImagesQuery query = {}) override;
    QCoro::Task<void> downloadRemoteImage(QString itemId, ServerImageType type, QString imageUrl) override;
    QCoro::Task<void> uploadItemImage(QString itemId, QByteArray image, QString contentType, ServerImageType type) override;
    QCoro::Task<void> deleteItemImage(QString itemId, ServerImageType type, std::optional<int> imageIndex = {}) override;
    QCoro::Task<void> refreshItem(QString itemId, RefreshOptions options) override;

    // The server's type name for an item kind of a remote search (any letter case).
    QString normalizedItemKind(const QString& kind) const;
    // Whether a normalised kind is one the server can search remote metadata for.
    static bool isRemoteSearchKind(const QString& normalizedKind);
    // The result objects of a list answer, read the way this server shapes them.
    std::vector<Json> resultObjects(const Json& answer) const;

private:
    MediaBrowserFlavour flavour_;
    HttpClient& http_;
};

} // namespace orvane

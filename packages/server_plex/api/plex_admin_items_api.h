#pragma once
// Metadata administration of one item on a Plex server: artwork lists, picks and uploads,
// refresh and matching. Plex keeps only poster, background and logo artwork; the metadata
// editor, per-item content types and deleting artwork have no Plex counterpart and fail with
// UnsupportedOperationError.
#include <QByteArray>
#include <QString>

#include "server_core/api/admin_items_api.h"
#include "server_core/network/http_client.h"

namespace orvane {

class PlexImageApi;

class PlexAdminItemsApi : public AdminItemsApi {
public:
    PlexAdminItemsApi(HttpClient& http, PlexImageApi& images) : http_(http), images_(images) {}

    QCoro::Task<Json> getMetadataEditor(QString itemId) override;
    QCoro::Task<void> updateItem(QString itemId, Json item) override;
    QCoro::Task<void> updateContentType(QString itemId, QString contentType) override;
    // Always empty: Plex lists no external id kinds.
    QCoro::Task<std::vector<Json>> getExternalIdInfos(QString itemId) override;
    // The item is the search query's "ItemId"; the item kind is not used.
    QCoro::Task<std::vector<Json>> searchRemote(QString itemKind, Json searchQuery) override;
    QCoro::Task<void> applyRemoteSearchResult(QString itemId, Json searchResult, bool replaceAllImages) override;
    // {"Images": [...], "TotalRecordCount"}; the paging and provider filters are not used.
    QCoro::Task<Json> getRemoteImages(QString itemId, ServerImageType type, RemoteImagesQuery query = {}) override;
    QCoro::Task<void> downloadRemoteImage(QString itemId, ServerImageType type, QString imageUrl) override;
    QCoro::Task<void> uploadItemImage(QString itemId, QByteArray image, QString contentType, ServerImageType type) override;
    QCoro::Task<void> deleteItemImage(QString itemId, ServerImageType type, std::optional<int> imageIndex = {}) override;
    // Only a forced or not forced refresh exists: forced for a full metadata refresh or when all
    // metadata is to be replaced.
    QCoro::Task<void> refreshItem(QString itemId, RefreshOptions options) override;

private:
    QCoro::Task<void> send(QByteArray method, QString path, QueryPairs query);
    HttpClient& http_;
    PlexImageApi& images_;
};

} // namespace orvane

#pragma once
// Metadata administration: the metadata editor, saving items, content types, external ids,
// remote metadata search and identify, remote images, item images and refreshes.
#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"
#include "server_core/models/metadata_refresh_mode.h"
#include "server_core/models/server_image_type.h"

namespace orvane {

struct RemoteImagesQuery {
    std::optional<int> startIndex{};
    std::optional<int> limit{};
    std::optional<QString> providerName{};
    std::optional<bool> includeAllLanguages{};
};

struct RefreshOptions {
    MetadataRefreshMode metadataRefreshMode = MetadataRefreshMode::defaultRefresh;
    MetadataRefreshMode imageRefreshMode = MetadataRefreshMode::defaultRefresh;
    std::optional<bool> recursive{};
    std::optional<bool> replaceAllImages{};
    std::optional<bool> replaceAllMetadata{};
    std::optional<bool> regenerateTrickplay{};
};

class AdminItemsApi {
public:
    virtual ~AdminItemsApi() = default;

    virtual QCoro::Task<Json> getMetadataEditor(QString itemId) = 0;
    virtual QCoro::Task<void> updateItem(QString itemId, Json item) = 0;
    virtual QCoro::Task<void> updateContentType(QString itemId, QString contentType) = 0;
    virtual QCoro::Task<std::vector<Json>> getExternalIdInfos(QString itemId) = 0;
    virtual QCoro::Task<std::vector<Json>> searchRemote(QString itemKind, Json searchQuery) = 0;
    virtual QCoro::Task<void> applyRemoteSearchResult(QString itemId, Json searchResult, bool replaceAllImages) = 0;
    virtual QCoro::Task<Json> getRemoteImages(QString itemId, ServerImageType type, RemoteImagesQuery query = {}) = 0;
    virtual QCoro::Task<void> downloadRemoteImage(QString itemId, ServerImageType type, QString imageUrl) = 0;
    virtual QCoro::Task<void> uploadItemImage(QString itemId, QByteArray image, QString contentType, ServerImageType type) = 0;
    virtual QCoro::Task<void> deleteItemImage(QString itemId, ServerImageType type, std::optional<int> imageIndex = {}) = 0;
    virtual QCoro::Task<void> refreshItem(QString itemId, RefreshOptions options) = 0;
};

} // namespace orvane

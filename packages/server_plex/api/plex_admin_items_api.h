#pragma once
// Metadata administration of one item on a Plex server: artwork lists, picks and uploads,
// refresh and matching. Image types and refresh modes are the servers' own names ("Primary",
// "Backdrop", "Logo", ...; "FullRefresh", "Default", ...).
#include <QByteArray>
#include <QString>

#include "packages/server_core/network/http_client.h"

namespace orvane {

class PlexImageApi;

class PlexAdminItemsApi {
public:
    PlexAdminItemsApi(HttpClient& http, PlexImageApi& images) : http_(http), images_(images) {}

    // {"Images": [...], "TotalRecordCount"}.
    QCoro::Task<Json> getRemoteImages(QString itemId, QString imageType);
    QCoro::Task<void> downloadRemoteImage(QString itemId, QString imageType, QString url);
    QCoro::Task<void> uploadItemImage(QString itemId, QByteArray bytes, QString mimeType, QString imageType);
    QCoro::Task<void> deleteItemImage(QString itemId, QString imageType);
    QCoro::Task<void> refreshItem(QString itemId, QString metadataRefreshMode, QString imageRefreshMode,
                                  bool replaceAllMetadata, bool replaceAllImages);
    QCoro::Task<std::vector<Json>> searchRemote(QString itemType, Json searchQuery);
    QCoro::Task<void> applyRemoteSearchResult(QString itemId, Json result, bool replaceAllImages);
    QCoro::Task<std::vector<Json>> getExternalIdInfos(QString itemId);
    QCoro::Task<Json> getMetadataEditor(QString itemId);
    QCoro::Task<void> updateContentType(QString itemId, QString contentType);

private:
    QCoro::Task<void> send(QByteArray method, QString path, QueryPairs query);
    HttpClient& http_;
    PlexImageApi& images_;
};

} // namespace orvane

#pragma once
// Image and trickplay addresses of Jellyfin and Emby servers. Both read the client's current
// base address on every call; Emby addresses carry the token as "api_key" (last parameter).
#include <functional>
#include <optional>

#include "server_core/api/image_api.h"
#include "server_core/network/http_client.h"

namespace orvane {

using TokenProvider = std::function<std::optional<QString>()>;

class MediaBrowserImageApi : public ImageApi {
public:
    // `token` is empty for Jellyfin (its image addresses carry no token).
    MediaBrowserImageApi(std::function<QString()> baseUrl, TokenProvider token);

    QString getPrimaryImageUrl(const QString& itemId, std::optional<int> maxWidth = {}, std::optional<int> maxHeight = {},
                               const std::optional<QString>& tag = {}) override;
    QString getBackdropImageUrl(const QString& itemId, int maxWidth, int index = 0,
                                const std::optional<QString>& tag = {}) override;
    QString getThumbImageUrl(const QString& itemId, int maxWidth, const std::optional<QString>& tag = {}) override;
    QString getBannerImageUrl(const QString& itemId, int maxWidth, const std::optional<QString>& tag = {}) override;
    QString getLogoImageUrl(const QString& itemId, int maxWidth, const std::optional<QString>& tag = {}) override;
    QString getChapterImageUrl(const QString& itemId, int chapterIndex, int maxWidth,
                               const std::optional<QString>& tag = {}) override;
    QString getUserImageUrl(const QString& userId) override;
    QString getTrickplayTileImageUrl(const QString& itemId, int tileIndex, const std::optional<QString>& mediaSourceId,
                                     int tileWidth) override;

private:
    QString build(const QString& path, QueryPairs query) const;
    std::function<QString()> baseUrl_;
    TokenProvider token_;
};

class EmbyTrickplayApi : public TrickplayApi {
public:
    EmbyTrickplayApi(HttpClient& http, std::function<QString()> baseUrl, TokenProvider token);
    QCoro::Task<std::optional<TrickplayThumbnailSet>> getThumbnailSet(QString itemId,
                                                                      std::optional<QString> mediaSourceId = {}) override;
    QString getFrameImageUrl(const QString& itemId, const QString& imageTag, const std::optional<QString>& mediaSourceId,
                             std::int64_t positionTicks, int maxWidth) override;

private:
    HttpClient& http_;
    std::function<QString()> baseUrl_;
    TokenProvider token_;
};

// URI-component encoding (letters, digits and -_.!~*'() kept; space as %20).
QString uriComponentEncode(const QString& text);
// base + path + query (api_key last when a token is given); used by both address builders.
QString buildImageAddress(const QString& base, const QString& path, QueryPairs query, const std::optional<QString>& token);

} // namespace orvane

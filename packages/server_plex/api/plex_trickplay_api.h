#pragma once
// Seek thumbnails from the index images a Plex server keeps for a file part ("sd" indexes,
// one image every 10 s).
#include <functional>

#include "server_core/api/image_api.h"
#include "server_core/network/http_client.h"

namespace orvane {

class PlexTrickplayApi : public TrickplayApi {
public:
    PlexTrickplayApi(HttpClient& http, std::function<QString()> baseUrl, std::function<std::optional<QString>()> token);

    QCoro::Task<std::optional<TrickplayThumbnailSet>> getThumbnailSet(QString itemId,
                                                                      std::optional<QString> mediaSourceId = {}) override;
    QString getFrameImageUrl(const QString& itemId, const QString& imageTag, const std::optional<QString>& mediaSourceId,
                             std::int64_t positionTicks, int maxWidth) override;

private:
    HttpClient& http_;
    std::function<QString()> baseUrl_;
    std::function<std::optional<QString>()> token_;
};

} // namespace orvane

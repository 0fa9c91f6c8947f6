#pragma once
#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"

namespace orvane {

class ImageApi {
public:
    virtual ~ImageApi() = default;
    virtual QString getPrimaryImageUrl(const QString& itemId, std::optional<int> maxWidth = {},
                                       std::optional<int> maxHeight = {}, const std::optional<QString>& tag = {}) = 0;
    virtual QString getBackdropImageUrl(const QString& itemId, int maxWidth, int index = 0,
                                        const std::optional<QString>& tag = {}) = 0;
    virtual QString getThumbImageUrl(const QString& itemId, int maxWidth, const std::optional<QString>& tag = {}) = 0;
    virtual QString getBannerImageUrl(const QString& itemId, int maxWidth, const std::optional<QString>& tag = {}) = 0;
    virtual QString getLogoImageUrl(const QString& itemId, int maxWidth, const std::optional<QString>& tag = {}) = 0;
    virtual QString getChapterImageUrl(const QString& itemId, int chapterIndex, int maxWidth,
                                       const std::optional<QString>& tag = {}) = 0;
    virtual QString getUserImageUrl(const QString& userId) = 0;
    virtual QString getTrickplayTileImageUrl(const QString& itemId, int tileIndex,
                                             const std::optional<QString>& mediaSourceId, int tileWidth) = 0;
};

// A frame of a server's thumbnail set.
struct TrickplayFrame {
    std::int64_t positionTicks = 0;
    QString imageTag;
};

struct TrickplayThumbnailSet {
    double aspectRatio = 0;
    std::vector<TrickplayFrame> frames;
    // None when the answer holds no usable frames.
    static std::optional<TrickplayThumbnailSet> fromJson(const Json& json);
};

class TrickplayApi {
public:
    virtual ~TrickplayApi() = default;
    virtual QCoro::Task<std::optional<TrickplayThumbnailSet>> getThumbnailSet(
        QString itemId, std::optional<QString> mediaSourceId = {}) = 0;
    virtual QString getFrameImageUrl(const QString& itemId, const QString& imageTag,
                                     const std::optional<QString>& mediaSourceId, std::int64_t positionTicks,
                                     int maxWidth) = 0;
};

// Removes token query values from an image or stream address: the form used as a cache key
// and in log lines.
QString imageCacheKey(const QString& url);

} // namespace orvane

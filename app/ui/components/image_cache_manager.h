#pragma once
// The image disk cache: artwork files under $XDG_CACHE_HOME/orvane/libCachedImageData (folder
// 0700, files 0600), their records in ImageCacheIndex, fetched through the bounded artwork file
// service. Records and file names are keyed by the address without its credentials; the
// request itself still carries them. A fresh file is answered from disk; a stale one is
// revalidated with its eTag; objects beyond the tier's limit or untouched for 14 days go.
// Requests for an artwork already being fetched wait for that fetch; downloaded files are
// written (and synced) on a writer thread, never on the caller's.
#include "app/preference_constants/preference_constants.h"
#include "app/ui/components/image_cache_index.h"

#include <orvane_core/clock.h>

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QThreadPool;

namespace orvane {

class ArtworkRequestScheduler;
class BoundedImageFileService;
template <typename T>
class SharedRequest;

struct ImageDiskCacheConfig {
    QString key = QStringLiteral("libCachedImageData");
    std::chrono::hours stalePeriod{24 * 14};
    int maxNrOfCacheObjects = 8000;
};

// The per-tier sizes of the disk cache and its downloads.
struct ImageDiskCacheTierSettings {
    int maxObjects;
    int maxInFlight;
    int queueBound;
};
ImageDiskCacheTierSettings imageDiskCacheSettingsFor(DevicePerformanceTier tier);

// Removes credential query values (api_key, ApiKey, X-Plex-Token, access_token, ...) from an
// artwork address: the form kept on disk and used as the cache key.
QString credentialFreeImageUrl(const QString& url);

class ImageCacheManager {
public:
    ImageCacheManager(ImageDiskCacheConfig config, BoundedImageFileService& fileService, ImageCacheIndex& index,
                      Clock& clock = defaultClock());
    ~ImageCacheManager();

    // The local file of the artwork at `url`, downloading it when needed. Fails with HttpError
    // when the server does not give the file.
    QCoro::Task<QString> getSingleFile(QString url, QHash<QString, QString> headers = {});
    // Drops every file and record.
    void emptyCache();

    const ImageDiskCacheConfig& config() const { return config_; }
    ImageCacheIndex& index() { return index_; }
    QString directory() const { return index_.directory(); }

private:
    QString absolutePath(const CacheObject& object) const;
    // Downloads the artwork (revalidating the cached file when there is one) and stores it.
    QCoro::Task<QString> fetch(QString url, QHash<QString, QString> headers, QString key,
                               std::optional<CacheObject> cached, QDateTime now);
    void cleanUpIfDue();

    ImageDiskCacheConfig config_;
    BoundedImageFileService& fileService_;
    ImageCacheIndex& index_;
    Clock& clock_;
    bool opened_ = false;
    std::optional<Clock::TimePoint> lastCleanUp_;
    QHash<QString, std::shared_ptr<SharedRequest<QString>>> inFlight_; // by key
    std::unique_ptr<QThreadPool> writer_;
    // Cleared when the manager goes: a download still running then ends without touching it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The cache manager network images use by default (none before start-up configured it).
ImageCacheManager* defaultImageCacheManager();
void setDefaultImageCacheManager(ImageCacheManager* manager);

// Everything start-up builds for the disk cache: the scheduler, the HTTP client, the file
// service, the index and the manager, for the device's tier. The index becomes the process-wide
// one and the manager the default one; the scheduler is the artwork promotion hook.
class ImageDiskCache {
public:
    ImageDiskCache(DevicePerformanceTier tier, QString cacheRoot, Clock& clock = defaultClock());
    ~ImageDiskCache();

    ImageCacheManager& manager() { return *manager_; }
    ArtworkRequestScheduler& scheduler() { return *scheduler_; }
    ImageCacheIndex& index() { return *index_; }
    QString cacheRoot() const { return cacheRoot_; }

private:
    QString cacheRoot_;
    std::unique_ptr<ArtworkRequestScheduler> scheduler_;
    std::unique_ptr<QNetworkAccessManager> http_;
    std::unique_ptr<BoundedImageFileService> fileService_;
    std::unique_ptr<ImageCacheIndex> index_;
    std::unique_ptr<ImageCacheManager> manager_;
};

// Builds the process-wide disk cache for the tier (under orvaneCacheRoot() unless a root is
// given). Failures leave no default manager; network images then fetch without a disk cache.
ImageDiskCache* configureImageDiskCache(DevicePerformanceTier tier, const QString& cacheRoot = {});
ImageDiskCache* imageDiskCache();
void shutDownImageDiskCache();

} // namespace orvane

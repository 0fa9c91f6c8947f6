#include "app/ui/components/image_cache_manager.h"

#include "app/util/artwork_credentials.h"

#include "app/data/utils/task_helpers.h"

#include "app/ui/components/artwork_request_scheduler.h"
#include "app/ui/components/image_cache_budget.h"
#include "app/ui/components/private_files.h"
#include "app/util/bounded_image_file_service.h"
#include "orvane_net/http_error.h"
#include "orvane_net/http_overrides_io.h"
#include "server_core/api/image_api.h"
#include "server_core/network/server_user_agent.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>


namespace orvane {

namespace {

ImageCacheManager* g_defaultManager = nullptr;
std::unique_ptr<ImageDiskCache> g_diskCache;

constexpr std::chrono::seconds kCleanUpInterval{10};
constexpr std::chrono::hours kDefaultValidity{24 * 7};
// A write waits for its sync; two writers keep one slow sync from holding up the next file.
constexpr int kWriterThreads = 2;

QString headerValue(const QList<QNetworkReply::RawHeaderPair>& headers, const QByteArray& name)
{
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(v);
    return {};
}

QString extensionFor(const QString& contentType)
{
    const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed();
    if (type.isEmpty())
        return {};
    const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
    const QString suffix = mime.isValid() ? mime.preferredSuffix() : QString();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

QDateTime validTillFrom(const QList<QNetworkReply::RawHeaderPair>& headers, const QDateTime& now)
{
    static const QRegularExpression maxAge(QStringLiteral("max-age=(\\d+)"));
    const auto match = maxAge.match(headerValue(headers, "Cache-Control"));
    if (match.hasMatch())
        return now.addSecs(match.captured(1).toLongLong());
    return now.addSecs(std::chrono::duration_cast<std::chrono::seconds>(kDefaultValidity).count());
}

bool writePrivateFile(const QString& path, const QByteArray& bytes)
{
    const QString temp = path + QStringLiteral(".part");
    if (writePrivateFileVia(temp, path, bytes))
        return true;
    QFile::remove(temp);
    return false;
}

} // namespace

ImageDiskCacheTierSettings imageDiskCacheSettingsFor(DevicePerformanceTier tier)
{
    if (tier == DevicePerformanceTier::reduced)
        return {4000, 2, 4096};
    return {8000, 4, 4096};
}

QString credentialFreeImageUrl(const QString& url)
{
    return imageCacheKey(url);
}

ImageCacheManager::ImageCacheManager(ImageDiskCacheConfig config, BoundedImageFileService& fileService,
                                     ImageCacheIndex& index, Clock& clock)
    : config_(std::move(config)), fileService_(fileService), index_(index), clock_(clock),
      writer_(std::make_unique<QThreadPool>())
{
    writer_->setMaxThreadCount(kWriterThreads);
}

ImageCacheManager::~ImageCacheManager()
{
    *alive_ = false;
    if (g_defaultManager == this)
        g_defaultManager = nullptr;
    if (opened_)
        index_.close();
}

QString ImageCacheManager::absolutePath(const CacheObject& object) const
{
    if (index_.directory().isEmpty() || object.relativePath.isEmpty())
        return {};
    return index_.directory() + QLatin1Char('/') + object.relativePath;
}

QCoro::Task<QString> ImageCacheManager::getSingleFile(QString url, QHash<QString, QString> headers)
{
    if (!opened_) {
        opened_ = true;
        index_.open();
    }
    if (index_.directory().isEmpty())
        throw HttpError(HttpErrorKind::unknown, QStringLiteral("no cache folder"));
    const QString key = credentialFreeImageUrl(url);
    const QDateTime now = clock_.wallNow().toLocalTime();
    std::optional<CacheObject> cached = index_.get(key);
    if (cached && cached->validTill > now && QFileInfo::exists(absolutePath(*cached))) {
        auto touched = index_.update(*cached);
        co_return absolutePath(*touched);
    }
    // One fetch per artwork at a time: a request for an artwork on its way waits for it.
    std::shared_ptr<SharedRequest<QString>> request = inFlight_.value(key);
    if (!request || request->isDone()) {
        request = std::make_shared<SharedRequest<QString>>(fetch(url, headers, key, cached, now));
        inFlight_.insert(key, request);
    }
    const std::shared_ptr<bool> alive = alive_;
    try {
        QString path = co_await request->wait();
        if (*alive && inFlight_.value(key) == request)
            inFlight_.remove(key);
        co_return path;
    } catch (...) {
        if (*alive && inFlight_.value(key) == request)
            inFlight_.remove(key);
        throw;
    }
}

QCoro::Task<QString> ImageCacheManager::fetch(QString url, QHash<QString, QString> headers, QString key,
                                              std::optional<CacheObject> cached, QDateTime now)
{
    const bool haveFile = cached && QFileInfo::exists(absolutePath(*cached));
    if (haveFile && cached->eTag)
        headers.insert(QStringLiteral("If-None-Match"), *cached->eTag);
    if (!headers.contains(QStringLiteral("User-Agent")))
        headers.insert(QStringLiteral("User-Agent"), serverUserAgent());
    addArtworkCredentials(url, headers);

    const std::shared_ptr<bool> alive = alive_;
    const auto gone = [] { return HttpError(HttpErrorKind::unknown, QStringLiteral("the artwork cache is closed")); };
    auto response = co_await fileService_.get(QUrl(url), headers);
    if (!*alive)
        throw gone();
    const int status = response->statusCode();
    if (status == 304 && haveFile) {
        CacheObject refreshed = *cached;
        refreshed.validTill = validTillFrom(response->headers(), now);
        auto stored = index_.update(refreshed);
        co_return absolutePath(*stored);
    }
    if (status != 200 && status != 202)
        throw HttpError(HttpErrorKind::badResponse, QStringLiteral("Invalid statusCode: %1").arg(status), status, QByteArray(),
                        QUrl(key));
    const QByteArray body = co_await response->readAll();
    if (!*alive)
        throw gone();

    CacheObject object;
    if (cached)
        object = *cached;
    object.url = key;
    object.key = key;
    if (object.relativePath.isEmpty())
        object.relativePath = QUuid::createUuid().toString(QUuid::WithoutBraces)
            + extensionFor(headerValue(response->headers(), "Content-Type"));
    const QString eTag = headerValue(response->headers(), "ETag");
    object.eTag = eTag.isEmpty() ? std::nullopt : std::optional<QString>(eTag);
    object.validTill = validTillFrom(response->headers(), now);
    object.length = body.size();
    // The sync of a write can take long on a busy disk: it runs on the writer, not here.
    const QString folder = index_.directory();
    const QString target = absolutePath(object);
    QFuture<bool> write = QtConcurrent::run(writer_.get(), [folder, target, body] {
        return ensurePrivateFolder(folder) && writePrivateFile(target, body);
    });
    const bool written = co_await write;
    if (!*alive)
        throw gone();
    if (!written)
        throw HttpError(HttpErrorKind::unknown, QStringLiteral("could not store the artwork"));
    auto stored = index_.updateOrInsert(object);
    cleanUpIfDue();
    co_return absolutePath(*stored);
}

void ImageCacheManager::cleanUpIfDue()
{
    const auto now = clock_.now();
    if (lastCleanUp_ && now - *lastCleanUp_ < kCleanUpInterval)
        return;
    lastCleanUp_ = now;
    std::vector<std::int64_t> ids;
    for (const auto& o : index_.getObjectsOverCapacity(config_.maxNrOfCacheObjects))
        ids.push_back(*o.id);
    for (const auto& o : index_.getOldObjects(config_.stalePeriod))
        ids.push_back(*o.id);
    index_.deleteAll(ids);
}

void ImageCacheManager::emptyCache()
{
    std::vector<std::int64_t> ids;
    for (const auto& o : index_.getAllObjects())
        ids.push_back(*o.id);
    index_.deleteAll(ids);
}

ImageCacheManager* defaultImageCacheManager()
{
    return g_defaultManager;
}

void setDefaultImageCacheManager(ImageCacheManager* manager)
{
    g_defaultManager = manager;
}

ImageDiskCache::ImageDiskCache(DevicePerformanceTier tier, QString cacheRoot, Clock& clock)
    : cacheRoot_(std::move(cacheRoot))
{
    const auto settings = imageDiskCacheSettingsFor(tier);
    scheduler_ = std::make_unique<ArtworkRequestScheduler>(settings.maxInFlight, clock);
    setArtworkPromotionScheduler(scheduler_.get());
    http_ = createHttpClient();
    fileService_ = std::make_unique<BoundedImageFileService>(http_.get(), scheduler_.get(), settings.queueBound,
                                                             BoundedImageFileService::Timeouts(), clock);
    index_ = std::make_unique<ImageCacheIndex>(cacheRoot_.isEmpty() ? QString() : imageCacheDirectoryIn(cacheRoot_),
                                               clock);
    setImageCacheIndex(index_.get());
    ImageDiskCacheConfig config;
    config.maxNrOfCacheObjects = settings.maxObjects;
    manager_ = std::make_unique<ImageCacheManager>(config, *fileService_, *index_, clock);
    setDefaultImageCacheManager(manager_.get());
}

ImageDiskCache::~ImageDiskCache()
{
    manager_.reset();
    if (imageCacheIndex() == index_.get())
        setImageCacheIndex(nullptr);
    index_.reset();
    fileService_.reset();
    if (artworkPromotionScheduler() == scheduler_.get())
        setArtworkPromotionScheduler(nullptr);
}

ImageDiskCache* configureImageDiskCache(DevicePerformanceTier tier, const QString& cacheRoot)
{
    try {
        g_diskCache.reset();
        g_diskCache = std::make_unique<ImageDiskCache>(tier, cacheRoot.isEmpty() ? orvaneCacheRoot() : cacheRoot);
    } catch (...) {
        g_diskCache.reset();
    }
    return g_diskCache.get();
}

ImageDiskCache* imageDiskCache()
{
    return g_diskCache.get();
}

void shutDownImageDiskCache()
{
    if (g_diskCache)
        g_diskCache->index().flush();
    g_diskCache.reset();
}

} // namespace orvane

#include "app/ui/components/artwork_image_provider.h"

#include "app/ui/components/artwork_request_scheduler.h"
#include "app/ui/components/decoded_image_cache.h"
#include "app/ui/components/image_cache_manager.h"
#include "app/util/artwork_decode.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <functional>

namespace orvane {

namespace {

struct Decoded {
    QImage image;
    QString error;
};

Decoded decodeFile(const QString& path, QSize requested)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && (requested.width() > 0 || requested.height() > 0)) {
        QSize target = requested;
        if (target.width() <= 0)
            target.setWidth(full.width() * target.height() / std::max(1, full.height()));
        if (target.height() <= 0)
            target.setHeight(full.height() * target.width() / std::max(1, full.width()));
        // Never scale up; keep the aspect inside the requested box.
        if (target.width() < full.width() || target.height() < full.height())
            reader.setScaledSize(full.scaled(target.boundedTo(full), Qt::KeepAspectRatio));
    }
    Decoded out;
    out.image = reader.read();
    if (out.image.isNull())
        out.error = reader.errorString();
    return out;
}

ImageFetchPriority priorityNamed(const QString& name)
{
    if (name == QLatin1String("high"))
        return ImageFetchPriority::high;
    if (name == QLatin1String("low"))
        return ImageFetchPriority::low;
    return ImageFetchPriority::normal;
}

QString priorityText(ImageFetchPriority p)
{
    switch (p) {
    case ImageFetchPriority::high: return QStringLiteral("high");
    case ImageFetchPriority::low: return QStringLiteral("low");
    case ImageFetchPriority::normal: break;
    }
    return QStringLiteral("normal");
}

// Lives on the image reader's thread until it emits finished (also after a cancel); the work
// runs on the UI thread and touches it only to hand over the result.
class ArtworkResponse : public QQuickImageResponse {
public:
    QQuickTextureFactory* textureFactory() const override { return QQuickTextureFactory::textureFactoryForImage(image_); }
    QString errorString() const override { return error_; }
    void cancel() override { cancelled_ = true; }

    void finish(QImage image, QString error)
    {
        image_ = std::move(image);
        error_ = std::move(error);
        emit finished();
    }
    bool cancelled() const { return cancelled_; }

private:
    QImage image_;
    QString error_;
    std::atomic<bool> cancelled_{false};
};

// The decoded artwork at the requested size: from the memory cache, or fetched through the disk
// cache and decoded on a worker thread. `cancelled` is asked before decoding.
QCoro::Task<Decoded> decodedArtwork(QString url, ImageFetchPriority priority, QSize requested, ImageCacheManager* manager,
                                    std::function<bool()> cancelled)
{
    // An unset side (0 or -1) is one key and one decode.
    requested = QSize(std::max(0, requested.width()), std::max(0, requested.height()));
    const QString address = credentialFreeImageUrl(url);
    const QString key = DecodedImageCache::keyFor(address, requested.width(), requested.height());
    ArtworkDecode::rememberBound(address, requested.width() > 0 ? std::optional<int>(requested.width()) : std::nullopt,
                                 requested.height() > 0 ? std::optional<int>(requested.height()) : std::nullopt);
    Decoded out;
    if (auto hit = DecodedImageCache::instance().find(key)) {
        out.image = *hit;
        co_return out;
    }
    if (!manager)
        manager = defaultImageCacheManager();
    if (!manager) {
        out.error = QStringLiteral("no image cache");
        co_return out;
    }
    QString path;
    try {
        QHash<QString, QString> headers = artworkFetchHeaders(url, priority);
        path = co_await manager->getSingleFile(url, headers);
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
        co_return out;
    }
    if (cancelled && cancelled()) {
        out.error = QStringLiteral("cancelled");
        co_return out;
    }
    out = co_await QtConcurrent::run(decodeFile, path, requested);
    if (!out.image.isNull())
        DecodedImageCache::instance().insert(key, out.image);
    co_return out;
}

QCoro::Task<void> load(ArtworkResponse* response, ImageCacheManager* manager, QString url, ImageFetchPriority priority,
                       QSize requested)
{
    std::function<bool()> cancelled = [response] { return response->cancelled(); };
    const Decoded decoded = co_await decodedArtwork(url, priority, requested, manager, cancelled);
    response->finish(decoded.image, decoded.error);
}

} // namespace

QQuickImageResponse* ArtworkImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    auto* response = new ArtworkResponse;
    const int slash = id.indexOf(QLatin1Char('/'));
    const ImageFetchPriority priority = priorityNamed(slash < 0 ? QString() : id.left(slash));
    const QString url = QString::fromUtf8(QByteArray::fromBase64(id.mid(slash + 1).toLatin1(),
                                                                 QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    ImageCacheManager* manager = manager_;
    // The cache, the scheduler and the network live on the UI thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [=] { load(response, manager, url, priority, requestedSize); },
                              Qt::QueuedConnection);
    return response;
}

QCoro::Task<bool> precacheArtwork(QString url, int decodeWidth, ImageFetchPriority priority, ImageCacheManager* manager)
{
    const QSize requested(decodeWidth, 0);
    std::function<bool()> never;
    const Decoded decoded = co_await decodedArtwork(url, priority, requested, manager, never);
    co_return !decoded.image.isNull();
}

void evictArtwork(const QString& url)
{
    DecodedImageCache::instance().evictAddress(credentialFreeImageUrl(url));
}

bool isLocalImagePath(const QString& text)
{
    return !text.isEmpty() && !text.startsWith(QLatin1String("http"));
}

QString artworkImageSource(const QString& url, ImageFetchPriority priority)
{
    if (isLocalImagePath(url))
        return QUrl::fromLocalFile(url).toString();
    // Promotes a waiting request of the same address as the image is (re)built.
    artworkFetchHeaders(url, priority);
    return QStringLiteral("image://%1/%2/%3")
        .arg(ArtworkImageProvider::kProviderId, priorityText(priority),
             QString::fromLatin1(url.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
}

QString ArtworkSources::source(const QString& url, const QString& priority) const
{
    return artworkImageSource(url, priorityNamed(priority));
}

int ArtworkSources::cacheWidthFor(double logicalWidth, double devicePixelRatio) const
{
    return ArtworkDecode::widthFor(logicalWidth, devicePixelRatio, std::nullopt, 1024, 64, 1.0);
}

int ArtworkSources::decodeWidthFor(double logicalWidth, double devicePixelRatio, int minimum, int maximum,
                                   double scale) const
{
    return ArtworkDecode::widthFor(logicalWidth, devicePixelRatio, std::nullopt, maximum, minimum, scale);
}

} // namespace orvane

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
    if (full.isValid() && requested.isValid() && (requested.width() > 0 || requested.height() > 0)) {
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

QCoro::Task<void> load(ArtworkResponse* response, ImageCacheManager* manager, QString url, ImageFetchPriority priority,
                       QSize requested)
{
    const QString address = credentialFreeImageUrl(url);
    const QString key = DecodedImageCache::keyFor(address, requested.width(), requested.height());
    if (auto hit = DecodedImageCache::instance().find(key)) {
        response->finish(*hit, QString());
        co_return;
    }
    if (!manager)
        manager = defaultImageCacheManager();
    if (!manager) {
        response->finish(QImage(), QStringLiteral("no image cache"));
        co_return;
    }
    QString path;
    try {
        QHash<QString, QString> headers = artworkFetchHeaders(url, priority);
        path = co_await manager->getSingleFile(url, headers);
    } catch (const std::exception& e) {
        response->finish(QImage(), QString::fromUtf8(e.what()));
        co_return;
    }
    if (response->cancelled()) {
        response->finish(QImage(), QStringLiteral("cancelled"));
        co_return;
    }
    const Decoded decoded = co_await QtConcurrent::run(decodeFile, path, requested);
    if (!decoded.image.isNull())
        DecodedImageCache::instance().insert(key, decoded.image);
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

#pragma once
// Artwork for QML: "image://artwork/<priority>/<address in URL-safe Base64>" loads the address
// through the default image disk cache (downloading it when needed), decodes it at the
// requested size off the UI thread and keeps the decoded image in the memory cache.
// `Artwork.source(url, priority)` makes such a source (a local path gives a file URL).
#include "app/util/bounded_image_file_service.h"

#include <QCoroTask>
#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvane {

class ImageCacheManager;

class ArtworkImageProvider : public QQuickAsyncImageProvider {
public:
    static inline const QString kProviderId = QStringLiteral("artwork");
    // `manager` none: the default manager of the moment.
    explicit ArtworkImageProvider(ImageCacheManager* manager = nullptr) : manager_(manager) {}
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

private:
    ImageCacheManager* manager_;
};

// True when the text is not empty and does not start with "http".
bool isLocalImagePath(const QString& text);
// The image source of an artwork address for QML.
QString artworkImageSource(const QString& url, ImageFetchPriority priority = ImageFetchPriority::normal);

// Loads and decodes an artwork into the memory cache ahead of use (low priority by default).
QCoro::Task<bool> precacheArtwork(QString url, int decodeWidth, ImageFetchPriority priority = ImageFetchPriority::low,
                                  ImageCacheManager* manager = nullptr);
// Drops every decoded size of an artwork from the memory cache.
void evictArtwork(const QString& url);

// The QML face of the artwork helpers.
class ArtworkSources : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Artwork)
    QML_SINGLETON
public:
    explicit ArtworkSources(QObject* parent = nullptr) : QObject(parent) {}
    // priority: "high", "normal" or "low".
    Q_INVOKABLE QString source(const QString& url, const QString& priority = QStringLiteral("normal")) const;
    Q_INVOKABLE bool isLocalPath(const QString& url) const { return isLocalImagePath(url); }
    // The decode width of a bounded image: 64 to 1024 physical pixels in steps of 20.
    Q_INVOKABLE int cacheWidthFor(double logicalWidth, double devicePixelRatio) const;
    Q_INVOKABLE int decodeWidthFor(double logicalWidth, double devicePixelRatio, int minimum, int maximum,
                                   double scale) const;
};

} // namespace orvane

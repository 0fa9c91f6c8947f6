#pragma once
// The artwork downloads of the image disk cache: at most 20 s for a response head, a body
// that stalls for 20 s fails, one retry unless the head timed out, and a scheduler slot held
// from admission until the body has been read (or nobody reads it for 20 s). Every limit runs
// on the service's clock.
#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "app/util/artwork_timings.h"

#include <orvane_core/clock.h>

namespace orvane {

enum class ImageFetchPriority { high, normal, low };

// Removes "x-orvane-image-priority" from the headers and gives its priority (normal when
// absent or unknown).
ImageFetchPriority takeImageFetchPriority(QHash<QString, QString>& headers);

// The artwork request scheduler's slots.
class ArtworkSlotScheduler {
public:
    virtual ~ArtworkSlotScheduler() = default;
    struct Admission {
        int batch = 0;
        int queueDepth = 0;
    };
    virtual QCoro::Task<Admission> acquire(QUrl url, ImageFetchPriority priority) = 0;
    virtual void release() = 0;
    // Expires with the scheduler: a fetch still running when the cache that owns the scheduler
    // is torn down gives its slot back only while the scheduler exists.
    std::weak_ptr<const bool> lifetime() const { return lifetime_; }

private:
    std::shared_ptr<const bool> lifetime_ = std::make_shared<const bool>(true);
};

class BoundedImageResponse {
public:
    struct Shared;
    explicit BoundedImageResponse(std::shared_ptr<Shared> shared);
    ~BoundedImageResponse();

    int statusCode() const;
    QList<QNetworkReply::RawHeaderPair> headers() const;
    std::int64_t contentLength() const; // -1 when unknown

    // The next piece of the body; none at its end. A body that sends nothing for the stall
    // time-out fails with an HttpError of kind receiveTimeout.
    QCoro::Task<std::optional<QByteArray>> readChunk();
    QCoro::Task<QByteArray> readAll();
    void cancel();

private:
    std::shared_ptr<Shared> shared_;
};

struct BoundedImageTimeouts {
    std::chrono::milliseconds header{20000};
    std::chrono::milliseconds stall{20000};
};

class BoundedImageFileService {
public:
    using Timeouts = BoundedImageTimeouts;

    BoundedImageFileService(QNetworkAccessManager* client, ArtworkSlotScheduler* scheduler = nullptr,
                            int concurrentFetches = 10, Timeouts timeouts = Timeouts(),
                            Clock& clock = defaultClock());

    int concurrentFetches() const { return concurrentFetches_; }

    // Statuses other than 200 and 202 come back as an empty response of that status.
    QCoro::Task<std::unique_ptr<BoundedImageResponse>> get(QUrl url, QHash<QString, QString> headers);

private:
    QPointer<QNetworkAccessManager> client_;
    ArtworkSlotScheduler* scheduler_;
    int concurrentFetches_;
    Timeouts timeouts_;
    Clock& clock_;
};

} // namespace orvane

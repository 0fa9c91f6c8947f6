#include "app/util/bounded_image_file_service.h"

#include <QPointer>

#include <QCoroSignal>

#include "orvane_net/http_error.h"

namespace orvane {

ImageFetchPriority takeImageFetchPriority(QHash<QString, QString>& headers)
{
    QString value;
    for (auto it = headers.begin(); it != headers.end();) {
        if (it.key().compare(QLatin1String("x-orvane-image-priority"), Qt::CaseInsensitive) == 0) {
            value = it.value();
            it = headers.erase(it);
        } else {
            ++it;
        }
    }
    if (value == QLatin1String("high"))
        return ImageFetchPriority::high;
    if (value == QLatin1String("low"))
        return ImageFetchPriority::low;
    return ImageFetchPriority::normal;
}

namespace {

// Emits settled(true) once a reply's head, more of its body or its end has arrived, or
// settled(false) when the limit passes on the clock first or the reply is destroyed (its manager
// went), so the wait never outlives the reply.
class ReplyWatcher : public QObject {
    Q_OBJECT
public:
    ReplyWatcher(QNetworkReply* reply, Clock& clock, std::chrono::milliseconds limit)
    {
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                emit settled(true);
        });
        connect(reply, &QNetworkReply::readyRead, this, [this] { emit settled(true); });
        connect(reply, &QNetworkReply::finished, this, [this] { emit settled(true); });
        connect(reply, &QObject::destroyed, this, [this] { emit settled(false); });
        limit_ = clock.schedule(limit, this, [this] { emit settled(false); });
    }
Q_SIGNALS:
    void settled(bool arrived);

private:
    ScopedTimer limit_;
};

// True when the reply moved on before the limit.
QCoro::Task<bool> replyMoves(QNetworkReply* reply, Clock& clock, std::chrono::milliseconds limit)
{
    ReplyWatcher watcher(reply, clock, limit);
    co_return co_await qCoro(&watcher, &ReplyWatcher::settled);
}

bool headArrived(QNetworkReply* reply)
{
    return reply->isFinished() || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// Reads and drops a body until its end, its first error, or the limit.
void discardBody(QNetworkReply* reply, Clock& clock, std::chrono::milliseconds limit)
{
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->readAll(); });
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QObject::connect(reply, &QNetworkReply::errorOccurred, reply, [reply] { reply->deleteLater(); });
    clock.schedule(limit, reply, [reply] {
        reply->abort();
        reply->deleteLater();
    });
    if (reply->isFinished())
        reply->deleteLater();
    else
        reply->readAll();
}

QString failureKindOf(const HttpError& error, bool headersArrived)
{
    switch (error.kind()) {
    case HttpErrorKind::receiveTimeout:
    case HttpErrorKind::sendTimeout:
        return headersArrived ? QStringLiteral("stall") : QStringLiteral("headerTimeout");
    case HttpErrorKind::badCertificate: return QStringLiteral("tls");
    case HttpErrorKind::connectionTimeout: return QStringLiteral("connectTimeout");
    case HttpErrorKind::connectionError: return QStringLiteral("socket");
    default: return QStringLiteral("HttpError");
    }
}

struct HeadTimeout : HttpError {
    HeadTimeout()
        : HttpError(HttpErrorKind::receiveTimeout, QStringLiteral("no response head in time"))
    {
    }
};

} // namespace

struct BoundedImageResponse::Shared {
    int status = 0;
    QList<QNetworkReply::RawHeaderPair> headers;
    std::int64_t contentLength = -1;
    QPointer<QNetworkReply> reply; // none for an empty response
    std::shared_ptr<ArtworkTiming> timing;
    std::function<void()> release;
    std::chrono::milliseconds stall{20000};
    Clock* clock = nullptr;
    ScopedTimer unclaimed;
    bool reading = false;
    bool finished = false;

    void finish(const std::optional<QString>& failureKind = std::nullopt)
    {
        if (finished)
            return;
        finished = true;
        unclaimed.cancel();
        if (timing && failureKind)
            timing->failed(*failureKind);
        ArtworkTimings::finish(timing);
        if (release)
            release();
        release = nullptr;
    }
};

BoundedImageResponse::BoundedImageResponse(std::shared_ptr<Shared> shared)
    : shared_(std::move(shared))
{
}

BoundedImageResponse::~BoundedImageResponse()
{
    // A response dropped unread must not keep its slot.
    if (shared_ && !shared_->finished) {
        shared_->finish();
        if (shared_->reply) {
            shared_->reply->abort();
            shared_->reply->deleteLater();
        }
    }
}

int BoundedImageResponse::statusCode() const
{
    return shared_->status;
}

QList<QNetworkReply::RawHeaderPair> BoundedImageResponse::headers() const
{
    return shared_->headers;
}

std::int64_t BoundedImageResponse::contentLength() const
{
    return shared_->contentLength;
}

QCoro::Task<std::optional<QByteArray>> BoundedImageResponse::readChunk()
{
    auto shared = shared_;
    if (!shared->reading) {
        shared->reading = true;
        shared->unclaimed.cancel();
    }
    QNetworkReply* reply = shared->reply;
    if (!reply)
        co_return std::nullopt;
    while (true) {
        if (!shared->reply)
            co_return std::nullopt;
        if (reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(reply->bytesAvailable());
            if (shared->timing)
                shared->timing->chunk(chunk.size());
            co_return chunk;
        }
        if (reply->isFinished()) {
            if (reply->error() != QNetworkReply::NoError) {
                HttpError error = HttpError::fromReply(*reply);
                shared->finish(failureKindOf(error, true));
                reply->deleteLater();
                shared->reply = nullptr;
                throw error;
            }
            shared->finish();
            reply->deleteLater();
            shared->reply = nullptr;
            co_return std::nullopt;
        }
        if (shared->finished) // cancelled, or finished unread
            co_return std::nullopt;
        if (!co_await replyMoves(reply, *shared->clock, shared->stall)) {
            shared->finish(QStringLiteral("stall"));
            if (shared->reply) {
                shared->reply->abort();
                shared->reply->deleteLater();
                shared->reply = nullptr;
            }
            throw HttpError(HttpErrorKind::receiveTimeout, QStringLiteral("artwork body stalled"));
        }
    }
}

QCoro::Task<QByteArray> BoundedImageResponse::readAll()
{
    QByteArray all;
    while (auto chunk = co_await readChunk())
        all += *chunk;
    co_return all;
}

void BoundedImageResponse::cancel()
{
    shared_->finish();
    if (shared_->reply) {
        shared_->reply->abort();
        shared_->reply->deleteLater();
        shared_->reply = nullptr;
    }
}

BoundedImageFileService::BoundedImageFileService(QNetworkAccessManager* client, ArtworkSlotScheduler* scheduler,
                                                 int concurrentFetches, Timeouts timeouts, Clock& clock)
    : client_(client)
    , scheduler_(scheduler)
    , concurrentFetches_(concurrentFetches)
    , timeouts_(timeouts)
    , clock_(clock)
{
}

QCoro::Task<std::unique_ptr<BoundedImageResponse>> BoundedImageFileService::get(QUrl url, QHash<QString, QString> headers)
{
    const ImageFetchPriority priority = takeImageFetchPriority(headers);
    auto timing = ArtworkTimings::begin(url.toString(), clock_);
    ArtworkSlotScheduler* scheduler = scheduler_;
    if (scheduler) {
        const auto admission = co_await scheduler->acquire(url, priority);
        if (timing)
            timing->admitted(admission.batch, admission.queueDepth);
    } else if (timing) {
        timing->admitted(0, 0);
    }
    auto released = std::make_shared<bool>(false);
    std::weak_ptr<const bool> schedulerLives;
    if (scheduler)
        schedulerLives = scheduler->lifetime();
    auto release = [scheduler, schedulerLives, released] {
        if (!*released && scheduler && !schedulerLives.expired()) {
            *released = true;
            scheduler->release();
        }
    };
    const Timeouts timeouts = timeouts_;
    Clock& clock = clock_;
    QPointer<QNetworkAccessManager> client = client_;

    auto send = [&]() -> QCoro::Task<QNetworkReply*> {
        if (!client)
            throw HttpError(HttpErrorKind::unknown, QStringLiteral("HTTP client is gone"));
        QNetworkRequest request(url);
        for (auto it = headers.cbegin(); it != headers.cend(); ++it)
            request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
        QNetworkReply* reply = client->get(request);
        QPointer<QNetworkReply> alive(reply);
        if (!headArrived(reply)) {
            const bool moved = co_await replyMoves(reply, clock, timeouts.header);
            // The manager that owns the reply may be gone by the time the wait ends.
            if (!alive)
                throw HttpError(HttpErrorKind::unknown, QStringLiteral("HTTP client is gone"));
            if (!moved) {
                discardBody(reply, clock, timeouts.stall); // the late answer is drained, its errors ignored
                throw HeadTimeout();
            }
        }
        if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            // Finished without a response: a transport failure.
            HttpError error = HttpError::fromReply(*reply);
            reply->deleteLater();
            throw error;
        }
        co_return reply;
    };

    QNetworkReply* reply = nullptr;
    std::exception_ptr failure;
    bool headTimedOut = false;
    try {
        reply = co_await send();
    } catch (const HeadTimeout&) {
        headTimedOut = true;
        failure = std::current_exception();
    } catch (const HttpError&) {
        failure = std::current_exception();
    }
    if (!reply && !headTimedOut) {
        // One more attempt; the slot stays held.
        try {
            reply = co_await send();
            failure = nullptr;
        } catch (const HttpError&) {
            failure = std::current_exception();
        }
    }
    if (!reply) {
        try {
            std::rethrow_exception(failure);
        } catch (const HttpError& error) {
            if (timing)
                timing->failed(failureKindOf(error, false));
        }
        ArtworkTimings::finish(timing);
        release();
        std::rethrow_exception(failure);
    }

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (timing)
        timing->headers(status);
    auto shared = std::make_shared<BoundedImageResponse::Shared>();
    shared->status = status;
    shared->headers = reply->rawHeaderPairs();
    shared->timing = timing;
    shared->stall = timeouts.stall;
    shared->clock = &clock;
    if (status == 200 || status == 202) {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        shared->contentLength = length.isValid() ? length.toLongLong() : -1;
        shared->reply = reply;
        shared->release = release;
        std::weak_ptr<BoundedImageResponse::Shared> weak = shared;
        shared->unclaimed = clock.schedule(timeouts.stall, [weak] {
            if (auto s = weak.lock(); s && !s->reading)
                s->finish();
        });
        co_return std::make_unique<BoundedImageResponse>(shared);
    }
    discardBody(reply, clock, timeouts.stall);
    shared->contentLength = 0;
    shared->finish();
    release();
    co_return std::make_unique<BoundedImageResponse>(shared);
}

} // namespace orvane

#include "bounded_image_file_service.moc"

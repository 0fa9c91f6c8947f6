#include "app/ui/components/artwork_request_scheduler.h"

#include "app/util/artwork_decode.h"

namespace orvane {

QString imageFetchPriorityName(ImageFetchPriority priority)
{
    switch (priority) {
    case ImageFetchPriority::high: return QStringLiteral("ImageFetchPriority.high");
    case ImageFetchPriority::normal: return QStringLiteral("ImageFetchPriority.normal");
    case ImageFetchPriority::low: return QStringLiteral("ImageFetchPriority.low");
    }
    return {};
}

struct ArtworkRequestScheduler::Completer {
    std::optional<Admission> value;
    std::coroutine_handle<> waiting;

    void complete(Admission admission)
    {
        if (value)
            return;
        value = admission;
        if (auto h = std::exchange(waiting, {}))
            h.resume();
    }

    struct Awaiter {
        explicit Awaiter(std::shared_ptr<Completer> c) : completer(std::move(c)) {}
        std::shared_ptr<Completer> completer;
        bool await_ready() const noexcept { return completer->value.has_value(); }
        void await_suspend(std::coroutine_handle<> h) noexcept { completer->waiting = h; }
        Admission await_resume() const { return *completer->value; }
    };
};

namespace {

int rank(ImageFetchPriority p)
{
    return static_cast<int>(p);
}

ArtworkRequestScheduler* g_promotionScheduler = nullptr;

} // namespace

ArtworkRequestScheduler::ArtworkRequestScheduler(int maxInFlight, Clock& clock)
    : maxInFlight_(maxInFlight), clock_(clock)
{
}

void ArtworkRequestScheduler::touchBatch(Clock::TimePoint now)
{
    if (!lastTouch_ || now - *lastTouch_ > kBatchWindow)
        ++currentBatch_;
    lastTouch_ = now;
}

void ArtworkRequestScheduler::enqueue(const std::shared_ptr<Waiter>& waiter)
{
    queues_[rank(waiter->priority)][waiter->batch].push_back(waiter);
    waitersByUrl_.insert(waiter->url, waiter);
}

void ArtworkRequestScheduler::dequeue(const std::shared_ptr<Waiter>& waiter)
{
    auto& batches = queues_[rank(waiter->priority)];
    auto it = batches.find(waiter->batch);
    if (it != batches.end()) {
        std::erase(it->second, waiter);
        if (it->second.empty())
            batches.erase(it);
    }
    auto byUrl = waitersByUrl_.find(waiter->url);
    if (byUrl != waitersByUrl_.end())
        waitersByUrl_.erase(byUrl);
}

std::shared_ptr<ArtworkRequestScheduler::Waiter> ArtworkRequestScheduler::nextWaiter() const
{
    for (const auto& batches : queues_) {
        if (batches.empty())
            continue;
        const auto& oldest = batches.begin()->second.front();
        if (clock_.now() - oldest->enqueuedAt >= kStarvationAge)
            return oldest;
        return batches.rbegin()->second.front();
    }
    return nullptr;
}

void ArtworkRequestScheduler::admitWaiters()
{
    while (inFlight_ < maxInFlight_) {
        auto waiter = nextWaiter();
        if (!waiter)
            return;
        dequeue(waiter);
        ++inFlight_;
        waiter->completer->complete(Admission{waiter->batch, waiter->queueDepth});
    }
}

std::shared_ptr<ArtworkRequestScheduler::Completer> ArtworkRequestScheduler::place(const QUrl& url,
                                                                                ImageFetchPriority priority)
{
    const auto now = clock_.now();
    touchBatch(now);
    auto waiter = std::make_shared<Waiter>(Waiter{url.toString(QUrl::FullyEncoded), priority, currentBatch_,
                                                  waitingCount(), now, std::make_shared<Completer>()});
    bool anyQueued = false;
    for (const auto& q : queues_)
        anyQueued = anyQueued || !q.empty();
    if (inFlight_ < maxInFlight_ && !anyQueued) {
        ++inFlight_;
        waiter->completer->complete(Admission{waiter->batch, waiter->queueDepth});
    } else {
        enqueue(waiter);
    }
    return waiter->completer;
}

QCoro::Task<ArtworkSlotScheduler::Admission> ArtworkRequestScheduler::acquire(QUrl url, ImageFetchPriority priority)
{
    // Waiters are made outside the coroutine body: GCC 12 may destroy a braced temporary in a
    // coroutine twice.
    const std::shared_ptr<Completer> completer = place(url, priority);
    Completer::Awaiter awaiter(completer);
    const Admission admission = co_await awaiter;
    co_return admission;
}

void ArtworkRequestScheduler::release()
{
    if (inFlight_ > 0)
        --inFlight_;
    admitWaiters();
}

void ArtworkRequestScheduler::promote(const QString& url, ImageFetchPriority priority)
{
    auto it = waitersByUrl_.find(url);
    if (it == waitersByUrl_.end())
        return;
    auto waiter = *it;
    touchBatch(clock_.now());
    const bool moreUrgent = rank(priority) < rank(waiter->priority);
    if (!moreUrgent && waiter->batch == currentBatch_)
        return;
    dequeue(waiter);
    auto moved = std::make_shared<Waiter>(*waiter);
    moved->priority = moreUrgent ? priority : waiter->priority;
    moved->batch = currentBatch_;
    enqueue(moved);
}

std::optional<std::pair<ImageFetchPriority, int>> ArtworkRequestScheduler::waiterPlace(const QString& url) const
{
    auto it = waitersByUrl_.find(url);
    if (it == waitersByUrl_.end())
        return std::nullopt;
    return std::make_pair((*it)->priority, (*it)->batch);
}

void setArtworkPromotionScheduler(ArtworkRequestScheduler* scheduler)
{
    g_promotionScheduler = scheduler;
}

ArtworkRequestScheduler* artworkPromotionScheduler()
{
    return g_promotionScheduler;
}

QHash<QString, QString> artworkFetchHeaders(const QString& url, ImageFetchPriority priority)
{
    if (priority != ImageFetchPriority::low && g_promotionScheduler)
        g_promotionScheduler->promote(QUrl(url).toString(QUrl::FullyEncoded), priority);
    switch (priority) {
    case ImageFetchPriority::high: return {{QStringLiteral("x-orvane-image-priority"), QStringLiteral("high")}};
    case ImageFetchPriority::low: return {{QStringLiteral("x-orvane-image-priority"), QStringLiteral("low")}};
    case ImageFetchPriority::normal: break;
    }
    return {};
}

int artworkRequestStep(ArtworkShape shape)
{
    // Posters come in narrow widths, backdrops and thumbnails in wide ones; coarser steps for
    // wide shapes keep the number of distinct server renditions small.
    return shape == ArtworkShape::poster ? 40 : 80;
}

int artworkRequestWidth(ArtworkShape shape, double logicalWidth, double devicePixelRatio)
{
    const int step = artworkRequestStep(shape);
    const int pixels = artworkPhysicalPixels(logicalWidth, devicePixelRatio);
    if (pixels < 1)
        return step;
    return (pixels + step - 1) / step * step;
}

} // namespace orvane

#pragma once
// The order in which waiting artwork requests get one of the few download slots: requests made
// within 8 ms of each other form a batch (one layout pass); the newest batch of the most urgent
// priority goes first, unless the first request of that priority's oldest batch has waited 5 s,
// which then goes before it. A waiting request asked for again with more urgency is promoted.
#include "app/util/bounded_image_file_service.h"

#include <orvane_core/clock.h>

#include <QHash>
#include <QString>

#include <array>
#include <chrono>
#include <coroutine>
#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace orvane {

// The text form of a priority: "ImageFetchPriority." and the value's name.
QString imageFetchPriorityName(ImageFetchPriority priority);

class ArtworkRequestScheduler : public ArtworkSlotScheduler {
public:
    static constexpr std::chrono::microseconds kBatchWindow{8000};
    static constexpr std::chrono::seconds kStarvationAge{5};

    explicit ArtworkRequestScheduler(int maxInFlight, Clock& clock = defaultClock());

    QCoro::Task<Admission> acquire(QUrl url, ImageFetchPriority priority) override;
    void release() override;
    // Moves a waiting request for `url` into the current batch, never lowering its priority.
    void promote(const QString& url, ImageFetchPriority priority);

    int maxInFlight() const { return maxInFlight_; }
    int inFlight() const { return inFlight_; }
    int currentBatch() const { return currentBatch_; }
    int waitingCount() const { return static_cast<int>(waitersByUrl_.size()); }
    // Where the waiting request of `url` is queued (priority and batch), for diagnostics.
    std::optional<std::pair<ImageFetchPriority, int>> waiterPlace(const QString& url) const;

    // The completion a waiting request is suspended on; shared by a waiter and its promotion.
    struct Completer;

private:
    struct Waiter {
        QString url;
        ImageFetchPriority priority;
        int batch;
        int queueDepth;
        Clock::TimePoint enqueuedAt;
        std::shared_ptr<Completer> completer;
    };
    using Queue = std::deque<std::shared_ptr<Waiter>>;

    std::shared_ptr<Completer> place(const QUrl& url, ImageFetchPriority priority);
    void touchBatch(Clock::TimePoint now);
    void enqueue(const std::shared_ptr<Waiter>& waiter);
    void dequeue(const std::shared_ptr<Waiter>& waiter);
    std::shared_ptr<Waiter> nextWaiter() const;
    void admitWaiters();

    int maxInFlight_;
    Clock& clock_;
    int inFlight_ = 0;
    int currentBatch_ = 0;
    std::optional<Clock::TimePoint> lastTouch_;
    std::array<std::map<int, Queue>, 3> queues_; // by priority: high, normal, low
    QHash<QString, std::shared_ptr<Waiter>> waitersByUrl_;
};

// The process-wide promotion hook: the scheduler of the artwork file service, once built.
void setArtworkPromotionScheduler(ArtworkRequestScheduler* scheduler);
ArtworkRequestScheduler* artworkPromotionScheduler();

// The extra request headers for a priority ("x-orvane-image-priority" for high and low),
// promoting a waiting request of the same url unless the priority is low.
QHash<QString, QString> artworkFetchHeaders(const QString& url, ImageFetchPriority priority);

enum class ArtworkShape { poster, landscape };
// Requested widths are rounded up to multiples of the shape's step.
int artworkRequestStep(ArtworkShape shape);
int artworkRequestWidth(ArtworkShape shape, double logicalWidth, double devicePixelRatio);

} // namespace orvane

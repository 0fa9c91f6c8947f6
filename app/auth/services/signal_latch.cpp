#include "app/auth/services/signal_latch.h"

#include <orvane_core/clock.h>

#include <QPointer>

#include <memory>
#include <qcorosignal.h>

namespace orvane {

QCoro::Task<bool> SignalLatch::waitWithin(Clock& clock, std::chrono::milliseconds limit)
{
    if (released_)
        co_return true;
    QPointer<SignalLatch> self(this);
    auto timedOut = std::make_shared<bool>(false);
    ScopedTimer timer = clock.schedule(limit, this, [this, timedOut] {
        *timedOut = true;
        wake();
    });
    ++timedWaits_;
    while (self && !released_ && !*timedOut) {
        waiting_ = true;
        co_await qCoro(this, &SignalLatch::changed);
    }
    if (!self)
        co_return false;
    --timedWaits_;
    co_return released_;
}

} // namespace orvane

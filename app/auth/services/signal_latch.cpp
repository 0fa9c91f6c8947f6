#include "app/auth/services/signal_latch.h"

#include <orvane_core/clock.h>

#include <QPointer>
#include <qcorosignal.h>

namespace orvane {

QCoro::Task<bool> SignalLatch::waitWithin(Clock& clock, std::chrono::milliseconds limit)
{
    if (released_)
        co_return true;
    QPointer<SignalLatch> self(this);
    ScopedTimer timer = clock.schedule(limit, this, [this] { emit changed(); });
    co_await qCoro(this, &SignalLatch::changed);
    co_return self && released_;
}

} // namespace orvane

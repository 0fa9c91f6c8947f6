#include "app/auth/services/signal_latch.h"

#include <orvane_core/clock.h>

#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

namespace orvane {

struct SignalLatch::Sleep {
    SignalLatch* latch;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { latch->sleepers_.push_back(handle); }
    void await_resume() const noexcept {}
};

SignalLatch::~SignalLatch()
{
    wake();
}

void SignalLatch::wake()
{
    for (auto handle : std::exchange(sleepers_, {}))
        QTimer::singleShot(0, [handle] { handle.resume(); });
}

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
    while (self && !released_ && !*timedOut) {
        Sleep sleep{this};
        co_await sleep;
    }
    if (!self)
        co_return false;
    co_return released_;
}

} // namespace orvane

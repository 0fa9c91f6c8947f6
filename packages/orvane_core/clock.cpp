#include "clock.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace orvane {

void TimerHandle::cancel()
{
    if (!state_ || state_->cancelled.exchange(true))
        return;
    state_->finished = true;
    if (!state_->cancelRan.exchange(true) && state_->onCancel)
        state_->onCancel();
}

bool TimerHandle::isActive() const
{
    return state_ && !state_->cancelled && !state_->finished;
}

ScopedTimer& ScopedTimer::operator=(ScopedTimer&& other) noexcept
{
    if (this != &other) {
        handle_.cancel();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

ScopedTimer& ScopedTimer::operator=(TimerHandle handle)
{
    handle_.cancel();
    handle_ = std::move(handle);
    return *this;
}

namespace {

Clock::Callback guarded(const QObject* context, Clock::Callback callback)
{
    if (!context)
        return callback;
    return [guard = QPointer<const QObject>(context), callback = std::move(callback)] {
        if (guard)
            callback();
    };
}

} // namespace

TimerHandle Clock::schedule(Duration delay, Callback callback)
{
    return schedule(delay, nullptr, std::move(callback));
}

TimerHandle Clock::schedule(Duration delay, const QObject* context, Callback callback)
{
    auto state = std::make_shared<TimerHandle::State>();
    start(std::max(delay, Duration::zero()), false, guarded(context, std::move(callback)), state);
    return TimerHandle(state);
}

TimerHandle Clock::scheduleRepeating(Duration interval, Callback callback)
{
    return scheduleRepeating(interval, nullptr, std::move(callback));
}

TimerHandle Clock::scheduleRepeating(Duration interval, const QObject* context, Callback callback)
{
    auto state = std::make_shared<TimerHandle::State>();
    start(std::max(interval, Duration(1)), true, guarded(context, std::move(callback)), state);
    return TimerHandle(state);
}

Clock::Duration Clock::elapsedSince(TimePoint start) const
{
    return std::chrono::duration_cast<Duration>(now() - start);
}

SystemClock::SystemClock() = default;

Clock::TimePoint SystemClock::now() const
{
    // CLOCK_MONOTONIC, the same source QElapsedTimer reads.
    return std::chrono::steady_clock::now();
}

QDateTime SystemClock::wallNow() const
{
    return QDateTime::currentDateTimeUtc();
}

SystemClock& SystemClock::instance()
{
    static SystemClock clock;
    return clock;
}

void SystemClock::start(Duration delay, bool repeating, Callback callback,
                        const std::shared_ptr<TimerHandle::State>& state)
{
    // The timer lives in the scheduling thread and runs the callback from its event loop. On the
    // application's thread it is a child of the application object, so a timer still pending at
    // exit is destroyed with it rather than leaked.
    QObject* owner = nullptr;
    if (auto* app = QCoreApplication::instance(); app && app->thread() == QThread::currentThread())
        owner = app;
    auto* timer = new QTimer(owner);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeating);
    timer->setInterval(static_cast<int>(std::min<Duration::rep>(delay.count(), std::numeric_limits<int>::max())));
    // The timer owns the state, so dropping every handle leaves it running.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, repeating, state, callback = std::move(callback)] {
        if (state->cancelled) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (!repeating) {
            state->finished = true;
            timer->deleteLater();
        }
        callback();
    });
    QPointer<QTimer> guard(timer);
    QThread* home = QThread::currentThread();
    state->onCancel = [guard, home] {
        // From another thread the timer cannot be touched: it sees the flag when it next fires.
        if (QThread::currentThread() == home && guard) {
            guard->stop();
            guard->deleteLater();
        }
    };
    timer->start();
}

namespace {
std::atomic<Clock*> overrideClock{nullptr};
}

Clock& defaultClock()
{
    Clock* clock = overrideClock.load();
    return clock ? *clock : SystemClock::instance();
}

void setDefaultClock(Clock* clock)
{
    overrideClock.store(clock);
}

ScopedDefaultClock::ScopedDefaultClock(Clock& clock) : previous_(overrideClock.exchange(&clock)) {}

ScopedDefaultClock::~ScopedDefaultClock()
{
    overrideClock.store(previous_);
}

struct OwnedSleepAwaitable::Wait {
    std::coroutine_handle<> awaiting;
    bool resumed = false;
    bool elapsed = false;
    TimerHandle timer;
    QMetaObject::Connection ownerGone;

    // The first of the time-out and the owner's end resumes the coroutine; the other is dropped.
    void resume(bool timeElapsed)
    {
        if (resumed)
            return;
        resumed = true;
        elapsed = timeElapsed;
        timer.cancel();
        QObject::disconnect(ownerGone);
        awaiting.resume();
    }
};

OwnedSleepAwaitable::~OwnedSleepAwaitable()
{
    if (!wait_)
        return;
    wait_->timer.cancel();
    QObject::disconnect(wait_->ownerGone);
}

void OwnedSleepAwaitable::await_suspend(std::coroutine_handle<> awaiting)
{
    wait_ = std::make_shared<Wait>();
    wait_->awaiting = awaiting;
    // Neither callback keeps the wait alive: it is the awaitable's, which lives in the suspended
    // coroutine's frame until the coroutine has resumed.
    std::weak_ptr<Wait> wait = wait_;
    wait_->ownerGone = QObject::connect(owner_.data(), &QObject::destroyed, [wait] {
        if (auto w = wait.lock())
            w->resume(false);
    });
    wait_->timer = clock_.schedule(delay_, [wait] {
        if (auto w = wait.lock())
            w->resume(true);
    });
}

bool OwnedSleepAwaitable::await_resume() const noexcept
{
    return wait_ && wait_->elapsed;
}

} // namespace orvane

#pragma once
// Clock: the injectable source of time and timers for application code.
//
// Include <orvane_core/clock.h>, link orvane_core.
//
// Code that waits, retries, debounces or polls takes a Clock& (or uses defaultClock()) instead of
// calling QTimer or QDateTime directly, so tests can swap in a VirtualClock and advance time
// without sleeping.
//
//   auto handle = clock.schedule(std::chrono::seconds(5), this, [this] { retry(); });
//   handle.cancel();                                   // never runs
//   co_await orvane::sleep(clock, std::chrono::milliseconds(250));
//
// Callbacks run on the clock's terms: SystemClock runs them from the Qt event loop of the thread
// that scheduled them; a VirtualClock runs them inside advance(). A callback scheduled with a
// context object does not run once that object is destroyed.
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

namespace orvane {

// A non-owning handle to a scheduled callback. Copies refer to the same timer. Dropping the
// handle leaves the timer running; cancel() stops it (thread-safe; a no-op once it has fired).
class TimerHandle {
public:
    struct State {
        std::atomic<bool> cancelled{false};
        std::atomic<bool> finished{false}; // single-shot fired, or cancelled
        std::function<void()> onCancel;     // set by the clock, run once by cancel()
        std::atomic<bool> cancelRan{false};
    };

    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void cancel();
    // True while the callback may still run (scheduled and neither fired nor cancelled).
    bool isActive() const;
    bool isValid() const { return state_ != nullptr; }

private:
    std::shared_ptr<State> state_;
};

// Owns a timer: cancels it when destroyed or when another handle is assigned.
class ScopedTimer {
public:
    ScopedTimer() = default;
    ScopedTimer(TimerHandle handle) : handle_(std::move(handle)) {} // NOLINT: implicit on purpose
    ~ScopedTimer() { handle_.cancel(); }
    ScopedTimer(ScopedTimer&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    ScopedTimer& operator=(ScopedTimer&& other) noexcept;
    ScopedTimer& operator=(TimerHandle handle);
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;

    void cancel() { handle_.cancel(); }
    bool isActive() const { return handle_.isActive(); }
    TimerHandle handle() const { return handle_; }

private:
    TimerHandle handle_;
};

class Clock {
public:
    using Duration = std::chrono::milliseconds;
    using TimePoint = std::chrono::steady_clock::time_point;
    using Callback = std::function<void()>;

    virtual ~Clock() = default;

    // Monotonic time: only differences mean anything.
    virtual TimePoint now() const = 0;
    // Wall-clock time (UTC).
    virtual QDateTime wallNow() const = 0;

    // Runs `callback` once after `delay` (0 or negative: as soon as the clock gets to it).
    TimerHandle schedule(Duration delay, Callback callback);
    TimerHandle schedule(Duration delay, const QObject* context, Callback callback);
    // Runs `callback` every `interval` (at least 1 ms) until cancelled.
    TimerHandle scheduleRepeating(Duration interval, Callback callback);
    TimerHandle scheduleRepeating(Duration interval, const QObject* context, Callback callback);

    // Milliseconds elapsed between a time point and now.
    Duration elapsedSince(TimePoint start) const;

protected:
    // Implementations run `callback` after `delay`, again every `delay` when repeating, until
    // state->cancelled is set; they fill state->onCancel to release their resources early and set
    // state->finished when a single-shot timer has fired.
    virtual void start(Duration delay, bool repeating, Callback callback,
                       const std::shared_ptr<TimerHandle::State>& state) = 0;
};

// Real time over QElapsedTimer / QDateTime / QTimer.
class SystemClock final : public Clock {
public:
    SystemClock();
    TimePoint now() const override;
    QDateTime wallNow() const override;

    // The process-wide instance.
    static SystemClock& instance();

protected:
    void start(Duration delay, bool repeating, Callback callback,
               const std::shared_ptr<TimerHandle::State>& state) override;
};

// The clock application code uses when none is passed in. SystemClock::instance() unless a
// test replaced it.
Clock& defaultClock();
// Replaces the default clock (nullptr restores the system clock). The caller keeps ownership
// and must restore it before the clock is destroyed; prefer ScopedDefaultClock.
void setDefaultClock(Clock* clock);

class ScopedDefaultClock {
public:
    explicit ScopedDefaultClock(Clock& clock);
    ~ScopedDefaultClock();
    ScopedDefaultClock(const ScopedDefaultClock&) = delete;
    ScopedDefaultClock& operator=(const ScopedDefaultClock&) = delete;

private:
    Clock* previous_;
};

// co_await sleep(clock, d): resumes the coroutine from the clock's callback after d. Destroying
// the suspended coroutine cancels the timer.
class SleepAwaitable {
public:
    SleepAwaitable(Clock& clock, Clock::Duration delay) : clock_(clock), delay_(delay) {}
    ~SleepAwaitable() { timer_.cancel(); }
    // Movable (the timer only starts on suspension, and its callback holds no pointer to this).
    SleepAwaitable(SleepAwaitable&& other) noexcept
        : clock_(other.clock_), delay_(other.delay_), timer_(std::exchange(other.timer_, {})) {}
    SleepAwaitable& operator=(SleepAwaitable&&) = delete;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        timer_ = clock_.schedule(delay_, [awaiting] { awaiting.resume(); });
    }
    void await_resume() const noexcept {}

private:
    Clock& clock_;
    Clock::Duration delay_;
    TimerHandle timer_;
};

inline SleepAwaitable sleep(Clock& clock, Clock::Duration delay) { return SleepAwaitable(clock, delay); }
inline SleepAwaitable sleep(Clock::Duration delay) { return SleepAwaitable(defaultClock(), delay); }

// co_await sleep(clock, d, owner): a sleep on behalf of `owner` that also ends when the owner is
// destroyed, so a wait still outstanding when its object (or the process) goes does not stay
// suspended forever. Yields true when the time has passed, false when the owner went (or was
// already gone); in that case the coroutine resumes inside the owner's destruction and must
// touch nothing of it (check the liveness guard after the await, as with any owner).
class OwnedSleepAwaitable {
public:
    OwnedSleepAwaitable(Clock& clock, Clock::Duration delay, const QObject* owner)
        : clock_(clock), delay_(delay), owner_(owner)
    {
    }
    ~OwnedSleepAwaitable();
    OwnedSleepAwaitable(OwnedSleepAwaitable&& other) noexcept
        : clock_(other.clock_), delay_(other.delay_), owner_(other.owner_),
          wait_(std::exchange(other.wait_, {}))
    {
    }
    OwnedSleepAwaitable& operator=(OwnedSleepAwaitable&&) = delete;

    bool await_ready() const noexcept { return !owner_; }
    void await_suspend(std::coroutine_handle<> awaiting);
    bool await_resume() const noexcept;

private:
    struct Wait;
    Clock& clock_;
    Clock::Duration delay_;
    QPointer<const QObject> owner_;
    std::shared_ptr<Wait> wait_;
};

inline OwnedSleepAwaitable sleep(Clock& clock, Clock::Duration delay, const QObject* owner)
{
    return OwnedSleepAwaitable(clock, delay, owner);
}

} // namespace orvane

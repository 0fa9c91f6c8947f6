#pragma once
// VirtualClock: a Clock that moves only when the test says so.
//
//   #include <clock/virtual_clock.h>           (link orvane_testkit_clock)
//   orvane::testing::VirtualClock clock;
//   orvane::ScopedDefaultClock useIt(clock);        // code that calls defaultClock() sees it
//   auto handle = clock.schedule(std::chrono::seconds(30), [&] { fired = true; });
//   clock.advance(std::chrono::seconds(29));         // nothing
//   clock.advance(std::chrono::seconds(1));          // fires, inside advance()
//
// advance() runs every callback that falls due within the span, in due-time order (ties in the
// order they were scheduled), with now() set to each callback's due time while it runs. Callbacks
// scheduled by callbacks are run too when they fall due within the span; a repeating timer fires
// once per elapsed interval. No real time passes and no event loop is needed.
#include <orvane_core/clock.h>

#include <QDateTime>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace orvane::testing {

class VirtualClock final : public Clock {
public:
    // Wall-clock time starts at `wallStart` (UTC) and moves with advance().
    explicit VirtualClock(QDateTime wallStart = QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC));
    ~VirtualClock() override;

    TimePoint now() const override;
    QDateTime wallNow() const override;
    // Moves the wall clock only (as when the user changes the system time); timers are unaffected.
    void setWallNow(QDateTime wall);

    // Returns how many callbacks ran.
    std::size_t advance(Duration by);
    std::size_t advanceTo(TimePoint when);
    // Runs what is due now (zero-delay callbacks).
    std::size_t runDue() { return advance(Duration::zero()); }
    // Jumps to the next pending timer and runs everything due then; 0 when nothing is pending.
    std::size_t advanceToNext();

    // Timers that may still fire (cancelled ones are not counted).
    std::size_t pendingCount() const;
    std::optional<TimePoint> nextDue() const;
    // Time advanced since construction.
    Duration elapsed() const;

protected:
    void start(Duration delay, bool repeating, Callback callback,
               const std::shared_ptr<TimerHandle::State>& state) override;

private:
    struct Entry {
        Duration interval;
        bool repeating = false;
        Callback callback;
        std::shared_ptr<TimerHandle::State> state;
    };
    using Key = std::pair<TimePoint, std::uint64_t>;

    mutable std::mutex mutex_;
    TimePoint origin_;
    TimePoint now_;
    QDateTime wallOrigin_;
    std::map<Key, Entry> timers_;
    std::uint64_t sequence_ = 0;

    void dropCancelledLocked();
};

} // namespace orvane::testing
